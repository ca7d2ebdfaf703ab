#pragma once

// Seeded generators of readings and field texts for the differential tests and the fuzzers'
// seed corpus: values near every boundary the estimate and the readers have.

#include "focus/focus_estimate.h"

#include <cstdint>
#include <random>
#include <string>
#include <string_view>

namespace exact_model {

class CaseGenerator {
public:
    explicit CaseGenerator(std::uint64_t seed) : random_(seed) {}

    std::uint64_t bits() { return random_(); }
    /// 0 ... n - 1.
    std::uint64_t below(std::uint64_t n) { return random_() % n; }
    bool chance(double probability)
    {
        return std::uniform_real_distribution<double>(0, 1)(random_) < probability;
    }
    template <class T, std::size_t N> const T &pick(const T (&choices)[N])
    {
        return choices[below(N)];
    }

    /// Any finite double, every bit pattern as likely: mostly huge or tiny magnitudes.
    double anyFiniteDouble();
    /// A double whose binary exponent is uniform over the whole range, subnormals included.
    double anyMagnitude();
    /// `value` moved by up to `ulps` representable steps either way.
    double nudge(double value, int ulps);
    /// A position: the ends of the range, small values, or any 32-bit value.
    std::int32_t position();

    /// Readings of each kind the estimate must survive.
    focus::TFocusReadings perturbedWorkedExample();
    focus::TFocusReadings nearEqualWidths();
    focus::TFocusReadings nearOverflow();
    focus::TFocusReadings near32BitBounds();
    focus::TFocusReadings extremes();
    /// Slope exactly 1 and crossings whose magnitudes differ by up to 2^60, where the order of
    /// the operations forming the best focus shows in its last bit.
    focus::TFocusReadings farApartCrossings();

    /// A position text: mostly of the accepted form, sometimes with one character changed.
    std::string positionText();
    /// A width text built from the grammar's parts with `separator`; with `mutate`, one
    /// character is inserted, removed or replaced afterwards.
    std::string widthText(std::string_view separator, bool mutate);
    /// A width text on or next to a rounding or range boundary of the double or extended format.
    std::string boundaryWidthText(std::string_view separator);
    /// A decimal text of `value` as a user might type it, with `separator`.
    std::string typedWidth(double value, std::string_view separator);

private:
    std::string digitRun(std::size_t count);
    std::string spaces();
    void mutateText(std::string &text);

    std::mt19937_64 random_;
};

} // namespace exact_model
