// The calculation under floating-point control words that a library loaded into the process may
// have left behind: lower x87 precision, another rounding mode, flush-to-zero, traps. The results
// must be those of the defined environment, and the caller's words must be as it left them.

#include "exact_model/case_generator.h"
#include "exact_model/exact_model.h"

#include "focus/calculate_focus.h"
#include "focus/errors.h"
#include "focus/focus_estimate.h"
#include "focus/number_readers.h"

#include <gtest/gtest.h>

#include <array>
#include <cfenv>
#include <cstdint>
#include <cstring>
#include <fpu_control.h>
#include <functional>
#include <string>
#include <variant>
#include <vector>
#include <xmmintrin.h>

namespace {

using exact_model::describe;
using exact_model::Failure;
using exact_model::Outcome;
using focus::TFocusField;

struct Disturbance {
    const char *name;
    fpu_control_t precision; // _FPU_SINGLE, _FPU_DOUBLE or _FPU_EXTENDED
    int rounding;            // for both the x87 unit and SSE
    bool flushToZero;        // MXCSR's flush-to-zero and denormals-are-zero
    int traps;               // exceptions unmasked, as feenableexcept takes them
};

const Disturbance disturbances[] = {
    {"53-bit precision", _FPU_DOUBLE, FE_TONEAREST, false, 0},
    {"53-bit precision rounding upward", _FPU_DOUBLE, FE_UPWARD, false, 0},
    {"rounding downward", _FPU_EXTENDED, FE_DOWNWARD, false, 0},
    {"rounding toward zero", _FPU_EXTENDED, FE_TOWARDZERO, false, 0},
    {"24-bit precision with flush-to-zero", _FPU_SINGLE, FE_TONEAREST, true, 0},
    {"traps on invalid, division by zero and overflow", _FPU_EXTENDED, FE_TONEAREST, false,
     FE_INVALID | FE_DIVBYZERO | FE_OVERFLOW},
};

struct ControlWords {
    fpu_control_t x87;
    unsigned sse;
    int flags;
    bool operator==(const ControlWords &) const = default;
};

ControlWords currentControlWords()
{
    fpu_control_t x87 = 0;
    _FPU_GETCW(x87);
    return {x87, _mm_getcsr(), std::fetestexcept(FE_ALL_EXCEPT)};
}

// Runs `call` under the disturbance and returns what it gave, or the error it threw. Nothing
// else runs while the words are disturbed: the test's own arithmetic would be disturbed too.
// `after` receives the words as `call` left them, to compare with `before`.
template <class T>
Outcome<T> runDisturbed(const Disturbance &d, const std::function<T()> &call, ControlWords &before,
                        ControlWords &after)
{
    std::fenv_t saved;
    std::fegetenv(&saved);
    std::feclearexcept(FE_ALL_EXCEPT);
    std::fesetround(d.rounding);
    fpu_control_t x87 = 0;
    _FPU_GETCW(x87);
    x87 = static_cast<fpu_control_t>((x87 & ~_FPU_EXTENDED) | d.precision);
    _FPU_SETCW(x87);
    if (d.flushToZero)
        _mm_setcsr(_mm_getcsr() | 0x8040);
    if (d.traps != 0)
        feenableexcept(d.traps);
    before = currentControlWords();

    const Outcome<T> outcome = exact_model::coreOutcome<T>(call);
    after = currentControlWords();
    std::fesetenv(&saved);
    return outcome;
}

std::string describeAll(const std::vector<Outcome<focus::TCalculateOutcome>> &outcomes)
{
    std::string text;
    for (const auto &outcome : outcomes)
        text += (text.empty() ? "" : " or ") + describe(outcome);
    return text;
}

template <class T>
void expectUndisturbed(const Disturbance &d, const std::string &input,
                       const std::function<T()> &call, const std::vector<Outcome<T>> &allowed)
{
    ControlWords before{}, after{};
    const Outcome<T> core = runDisturbed(d, call, before, after);
    EXPECT_TRUE(exact_model::allowedByModel(core, allowed))
        << d.name << ": " << input << " gave " << describe(core) << ", not "
        << describe(allowed.front());
    EXPECT_EQ(after, before) << d.name << ": " << input << " changed the control words from x87 "
                             << std::hex << before.x87 << ", MXCSR " << before.sse << " to x87 "
                             << after.x87 << ", MXCSR " << after.sse << ", flags " << after.flags;
}

focus::TFocusTexts textsByRow(const std::array<const char *, 6> &row)
{
    focus::TFocusTexts texts;
    for (std::size_t i = 0; i < row.size(); ++i)
        texts[focus::focusFieldsByRow[i]] = row[i];
    return texts;
}

TEST(FloatingPointEnvironment, CalculationsThatTheDisturbedWordsWouldChange)
{
    // Each row, read and estimated under the disturbed words without care, gives a best focus or
    // an uncertainty one off in one of the disturbances; the results here are the exact ones.
    struct Row {
        std::array<const char *, 6> readings; // Distance 1, FWHM 1, ... as typed
        const char *bestFocus, *uncertainty;
    };
    const Row rows[] = {
        {{"1000", "5.000000000000001", "1300", "3.0", "1388", "0.3000000000000004"}, "1546", "406"},
        {{"1080", "2.4999999999999996", "1224", "1.9999999999999998", "1282", "1.4999999999999991"},
         "1325",
         "950"},
        {{"1001", "3.9999999999999996", "1007", "4.999999999999998", "1578", "3.000000000000001"},
         "1292",
         "535"},
        {{"1099", "4.999999999999999", "1271", "3.9999999999999982", "1229", "3"}, "1335", "1245"},
        {{"1165", "2.5", "924", "1.9999999999999996", "1579", "1.5"}, "1613", "1513"},
        {{"841", "3.999999999999999", "1190", "4.999999999999999", "1452", "3"}, "1320", "1831"},
    };
    for (const Disturbance &d : disturbances) {
        for (const Row &row : rows) {
            const focus::TFocusTexts texts = textsByRow(row.readings);
            focus::TCalculateOutcome exact;
            exact.Kind = focus::TCalculateOutcome::Results;
            exact.BestFocusText = row.bestFocus;
            exact.UncertaintyText = row.uncertainty;
            std::string input;
            for (const char *reading : row.readings)
                input += std::string(input.empty() ? "" : " ") + reading;
            expectUndisturbed<focus::TCalculateOutcome>(
                d, input, [&] { return focus::CalculateFocus(texts, "."); }, {exact});
        }
    }
}

TEST(FloatingPointEnvironment, WidthsAndErrorsThatTheDisturbedWordsWouldChange)
{
    // 0.1 and 2.675 lie between two doubles, so a directed rounding mode reads the other one;
    // rounding toward zero or downward would turn the overflow into the largest double; an error
    // thrown while the words are held leaves them restored all the same.
    const std::pair<const char *, Outcome<double>> widths[] = {
        {"0.1", 0.1},
        {"2.675", 2.675},
        {"-7.1e-3", -7.1e-3},
        {"4.9406564584124654e-324", 0x1p-1074},
        {"1e0500", Failure{"EOverflow", "Floating point overflow"}},
        {"-1.8e308", Failure{"EOverflow", "Floating point overflow"}},
        {"x", Failure{"EConvertError", "'x' is not a valid floating point value"}},
    };
    const std::pair<focus::TFocusReadings, Outcome<double>> estimates[] = {
        {{1000, 1100, 1400, 4, 4, 3}, Failure{"EZeroDivide", "Floating point division by zero"}},
        {{1000, 1000, 1400, 4, 4, 3}, Failure{"EInvalidOp", "Invalid floating point operation"}},
        {{0, 1000, 0, 4.9e-324, 0, 0}, Failure{"EOverflow", "Floating point overflow"}},
        {{0, 1, 0, 1e-300, 0, 1e300}, Failure{"EOverflow", "Floating point overflow"}},
        // One third: its last bit depends on the precision and on the rounding.
        {{0, 100, 0, 3, 0, 0}, 100.0 / 3.0},
    };
    for (const Disturbance &d : disturbances) {
        for (const auto &[text, exact] : widths)
            expectUndisturbed<double>(d, std::string("ReadWidth ") + text,
                                      [&] { return focus::ReadWidth(text, "."); }, {exact});
        for (const auto &[readings, exact] : estimates)
            expectUndisturbed<double>(d, "EstimateFocus " + describe(readings),
                                      [&] { return focus::EstimateFocus(readings).Slope; },
                                      {exact});
    }
}

TEST(FloatingPointEnvironment, GeneratedCasesGiveTheExactModelsResults)
{
    // The model runs in the defined environment, before the words are disturbed.
    exact_model::CaseGenerator generator(20260901);
    for (const Disturbance &d : disturbances) {
        for (int i = 0; i < 2000; ++i) {
            focus::TFocusReadings readings;
            switch (generator.below(4)) {
            case 0: readings = generator.perturbedWorkedExample(); break;
            case 1: readings = generator.nearEqualWidths(); break;
            case 2: readings = generator.nearOverflow(); break;
            default: readings = generator.extremes(); break;
            }
            expectUndisturbed<focus::TFocusEstimate>(d, "EstimateFocus " + describe(readings),
                                                     [&] { return focus::EstimateFocus(readings); },
                                                     {exact_model::estimateFocus(readings)});

            const std::string separator = generator.chance(0.5) ? "." : ",";
            focus::TFocusTexts texts;
            texts[TFocusField::edPos1] = std::to_string(readings.P1);
            texts[TFocusField::edPos2] = std::to_string(readings.P2);
            texts[TFocusField::edPos3] = std::to_string(readings.P3);
            texts[TFocusField::edFWHM1] = generator.typedWidth(readings.F1, separator);
            texts[TFocusField::edFWHM2] = generator.boundaryWidthText(separator);
            texts[TFocusField::edFWHM3] = generator.typedWidth(readings.F3, separator);
            std::string input = "CalculateFocus with separator " + separator + ":";
            for (const TFocusField field : focus::allFocusFields)
                input += " " + exact_model::quote(texts[field]);
            const auto allowed = exact_model::calculateFocus(texts, separator);
            ControlWords before{}, after{};
            const auto core = runDisturbed<focus::TCalculateOutcome>(
                d, [&] { return focus::CalculateFocus(texts, separator); }, before, after);
            EXPECT_TRUE(exact_model::allowedByModel(core, allowed))
                << d.name << ": " << input << " gave " << describe(core) << ", not "
                << describeAll(allowed);
            EXPECT_EQ(after, before) << d.name << ": " << input;
        }
    }
}

} // namespace
