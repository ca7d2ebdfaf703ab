#pragma once

#include "fit/fit.h"
#include "fit/run.h"
#include "fit/scaled_curve.h"

#include <optional>
#include <span>
#include <string_view>

namespace fit {

/// The model vfocus-fit, vfocus-run and vfocus-night fit unless told otherwise: star widths
/// follow a hyperbola, whose rounded bottom the V misreads (it names the sharpest reading an
/// outlier). The three-reading calculation keeps its V.
inline constexpr Model defaultModel = Model::hyperbola;

/// Every model, in the order reports list them.
std::span<const Model> allModels() noexcept;

/// "v", "trend", "hyperbola" or "parabola".
std::string_view modelName(Model model) noexcept;
/// The model of that name, or nothing.
std::optional<Model> modelNamed(std::string_view name) noexcept;
/// One line saying what curve the model is and where its best focus lies.
std::string_view modelDescription(Model model) noexcept;
/// The names of Fit::parameters for the model, in their order.
std::span<const std::string_view> parameterNames(Model model) noexcept;

/// Fits `model` to the run. Throws fit::Error when the fit cannot be made: too few readings for
/// the model, no V with slopes of the right signs, a hyperbola that does not converge, a parabola
/// that opens downwards.
Fit fitModel(Model model, const Run &run);

/// Fits `model`, then fits it again without the readings named outliers (Fit::outliers), at
/// most three rounds, never leaving fewer than two positions on a side of best focus. The fit
/// returned lists the readings it left out in Fit::rejected, and Fit::readings counts those it
/// kept. Throws fit::Error only when the first fit cannot be made.
Fit fitModelRejectingOutliers(Model model, const Run &run);

/// Which of several fits of one run the readings support best, and how strongly.
struct Support {
    /// The index of the fit in the list given.
    std::size_t fit = 0;
    /// Its Akaike weight: exp(-ΔAICc/2) over the sum of those of the fits compared, the support
    /// the readings give it relative to the others; not the chance that its shape is the run's.
    double akaikeWeight = 0;
};

/// The fit of least AICc = N·ln(SSE/N) + 2k + 2k(k + 1)/(N - k - 1), k its parameters, among
/// those made from the same readings (where rejecting outliers left out different readings in
/// different fits, those that share theirs with the most others) and with N > k + 1; nothing
/// when no fit qualifies.
std::optional<Support> bestSupported(std::span<const Fit> fits);

/// The width the fitted curve gives at `position`: for v and trend the higher of the two lines,
/// which is the V itself.
double widthAt(const Fit &fit, double position) noexcept;

} // namespace fit
