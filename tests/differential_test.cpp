// The core against the exact model, on generated cases. The run is seeded: the seed is printed,
// and VFOCUS_MODEL_SEED=<number> repeats a run. VFOCUS_MODEL_CASES=<number> sets the cases per
// test (a sanitizer build may want fewer).

#include "exact_model/case_generator.h"
#include "exact_model/exact_model.h"

#include "focus/calculate_focus.h"
#include "focus/errors.h"
#include "focus/focus_estimate.h"
#include "focus/number_readers.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <functional>
#include <iostream>
#include <map>
#include <random>
#include <string>

namespace {

using exact_model::CaseGenerator;
using exact_model::coreOutcome;
using exact_model::describe;
using exact_model::Failure;
using exact_model::Outcome;
using exact_model::quote;

// An unset or empty variable gives the fallback. Base 0 lets the text be decimal, hexadecimal with
// 0x or octal with a leading 0, so "010" means 8; text that does not start with a number reads as
// 0.
std::uint64_t environmentNumber(const char *name, std::uint64_t fallback)
{
    const char *text = std::getenv(name);
    return text != nullptr && *text != '\0' ? std::strtoull(text, nullptr, 0) : fallback;
}

std::uint64_t runSeed()
{
    // Static, so the seed is settled once per process: the generators, the printed line and the
    // failure message all name the same one. Two 32-bit draws fill the upper and lower halves of
    // the 64 bits.
    static const std::uint64_t seed =
        environmentNumber("VFOCUS_MODEL_SEED",
                          (std::uint64_t{std::random_device{}()} << 32) | std::random_device{}());
    return seed;
}

// The variable replaces the count of each generated test, whether its usual one is 30000 or 20000.
std::size_t casesPerTest(std::size_t usual)
{
    return static_cast<std::size_t>(environmentNumber("VFOCUS_MODEL_CASES", usual));
}

// Each test draws from its own stream, so a failing test repeats alone with the same seed.
CaseGenerator generatorFor(const char *testName)
{
    const std::uint64_t seed = runSeed();
    // Printed before the first case is drawn, so the output of a passing run names its seed too.
    std::cout << "seed " << seed << " (VFOCUS_MODEL_SEED=" << seed << " repeats this run)\n";
    // The xor gives tests with different names different starting points from one run seed.
    // Repeating a run relies on std::hash giving the same value for the same name from one process
    // to the next, so a renamed test draws other cases.
    return CaseGenerator(seed ^ std::hash<std::string>{}(testName));
}

// Counts differences and keeps the first few, each with its input, for the failure message.
class Differences {
public:
    // Takes the core's outcome as right if it matches one of those the model allows. Matches are
    // only tallied; a difference is also counted and, up to the limit, written down with its
    // input. Nothing fails here: the destructor reports.
    template <class T>
    void check(const std::string &input, const Outcome<T> &core,
               const std::vector<Outcome<T>> &allowed)
    {
        ++compared_;
        ++seen_[kindOf(core)];
        // Tallied on top of the outcome's own kind, so the printed tallies can add up to more than
        // the number of cases.
        if (allowed.size() > 1)
            ++seen_["(either rounding allowed)"];
        if (exact_model::allowedByModel(core, allowed))
            return;
        // The count goes on past the limit, so the total stays right: the 12th difference is still
        // written out, the 13th only counted.
        if (++count_ > shownLimit)
            return;
        shown_ += "\n  " + input + "\n    core:  " + describe(core);
        for (const Outcome<T> &model : allowed)
            shown_ += "\n    model: " + describe(model);
    }

    // Reports when the object goes out of scope, so it has to be a local of the test body, where a
    // failed expectation still belongs to the running test. EXPECT_EQ is needed here, since the
    // ASSERT macros return from the function and cannot be used in a destructor.
    ~Differences()
    {
        std::cout << compared_ << " cases compared; the core gave";
        for (const auto &[kind, count] : seen_)
            std::cout << " " << kind << " " << count;
        std::cout << "\n";
        EXPECT_EQ(count_, 0u) << "the core differs from the model in " << count_ << " of "
                              << compared_ << " cases (seed " << runSeed() << "):" << shown_;
    }

private:
    // An outcome holds either a result or a Failure; get_if gives null for a result, which is
    // tallied as "value".
    template <class T> static std::string kindOf(const Outcome<T> &outcome)
    {
        const Failure *failure = std::get_if<Failure>(&outcome);
        return failure == nullptr ? "value" : failure->kind;
    }

    static constexpr std::size_t shownLimit = 12;
    std::map<std::string, std::size_t> seen_;
    std::size_t compared_ = 0;
    std::size_t count_ = 0;
    std::string shown_;
};

// The core's call is passed on as a lambda, so it runs inside coreOutcome and its result or
// failure comes back as an Outcome the model's can be compared with. The model gives exactly one
// outcome here.
void compareEstimate(const focus::TFocusReadings &readings, Differences &differences)
{
    differences.check<focus::TFocusEstimate>(
        "EstimateFocus " + describe(readings),
        coreOutcome<focus::TFocusEstimate>([&] { return focus::EstimateFocus(readings); }),
        {exact_model::estimateFocus(readings)});
}

// The model's list is passed on as it is, since it may hold two outcomes where the last bit can
// round either way.
void compareWidth(const std::string &text, const std::string &separator, Differences &differences)
{
    differences.check<double>(
        "ReadWidth " + quote(text) + " with separator " + quote(separator),
        coreOutcome<double>([&] { return focus::ReadWidth(text, separator); }),
        exact_model::readWidth(text, separator));
}

// Whole numbers have no rounding to choose, so the list of allowed outcomes has one entry.
void comparePosition(const std::string &text, Differences &differences)
{
    differences.check<std::int32_t>("ReadPosition " + quote(text), coreOutcome<std::int32_t>([&] {
                                        return focus::ReadPosition(text);
                                    }),
                                    {exact_model::readPosition(text)});
}

std::string separatorFor(CaseGenerator &generator)
{
    return generator.chance(0.5) ? "." : ",";
}

TEST(ExactModel, GivesTheWorkedExamplesAndErrors)
{
    // The model is only worth comparing against if it reproduces the stated results itself.
    struct Row {
        // Listed as P1, P2, P3, F1, F2, F3: three positions, then the widths measured at them.
        focus::TFocusReadings readings;
        double high, low;
        std::int32_t best, uncertainty;
    };
    // The first row by hand: the width falls from 5 to 4 over 100 steps, so a width of 5 at 1000
    // reaches zero 500 further on, at 1500. The third width, 3 at 1400, reaches zero 300 back, at
    // 1100. Best focus lies midway, at 1300, and the uncertainty is the distance, 400.
    const Row rows[] = {
        {{1000, 1100, 1400, 5, 4, 3}, 1100, 1500, 1300, 400},
        {{1000, 1100, 1401, 5, 4, 3}, 1101, 1500, 1300, 399},
        {{1000, 1100, 1450, 2.5, 2, 1.5}, 1150, 1500, 1325, 350},
        {{1000, 1100, 1400, 4, 5, 3}, 1100, 1400, 1250, 300},
        {{-1001, -901, -600, 5, 4, 3}, -900, -501, -700, 399},
        {{10, 10, 20, 3, 2, 1}, 20, 10, 15, 10},
        {{1000, 1100, 0, -5, -4, 0}, 0, 500, 250, 500},
        {{-2147483647, 2147483647, 0, 1, 0, 0}, 0, 2147483647, 1073741823, 2147483647},
    };
    for (const Row &row : rows) {
        const auto outcome = exact_model::estimateFocus(row.readings);
        // An ASSERT, because std::get below would throw on a Failure.
        ASSERT_TRUE(std::holds_alternative<focus::TFocusEstimate>(outcome))
            << describe(row.readings) << " gave " << describe(outcome);
        const auto &e = std::get<focus::TFocusEstimate>(outcome);
        // Compared without a tolerance: the crossings of these rows are whole numbers that a
        // double holds exactly.
        EXPECT_EQ(e.HighSideZero, row.high) << describe(row.readings);
        EXPECT_EQ(e.LowSideZero, row.low) << describe(row.readings);
        // The shown value drops the fraction towards zero: crossings -900 and -501 have their
        // middle at -700.5, which shows as -700, not -701.
        EXPECT_EQ(e.BestFocusShown, row.best) << describe(row.readings);
        EXPECT_EQ(e.UncertaintyShown, row.uncertainty) << describe(row.readings);
    }
    // Equal widths at different positions divide 1 by 0.
    EXPECT_EQ(describe(exact_model::estimateFocus({1, 2, 3, 4, 4, 5})),
              "EZeroDivide \"Floating point division by zero\"");
    // Equal widths at equal positions divide 0 by 0, which is a different error.
    EXPECT_EQ(describe(exact_model::estimateFocus({2, 2, 3, 4, 4, 5})),
              "EInvalidOp \"Invalid floating point operation\"");
    // A best focus of -0.5 shows as 0: P1 = P2 = -1, P3 = 0.
    EXPECT_EQ(std::get<focus::TFocusEstimate>(exact_model::estimateFocus({-1, -1, 0, 1, 0, 0}))
                  .BestFocusShown,
              0);
}

TEST(ExactModel, ReadsTheStatedTexts)
{
    struct Row {
        const char *text;
        const char *separator;
        // The text describe() gives: a value in hexadecimal, which shows its exact bits, and in
        // decimal, or the error's kind and message.
        const char *expected;
    };
    // The exponent rows mark where one outcome gives way to another: 1e-4999 is read as 0 but
    // 1e-5000 is refused as text, even 0e5000 is refused although its value would be 0, and 1e0500
    // is accepted as a number and then overflows a double.
    const Row rows[] = {
        {".", ".", "0x0p+0 (0)"},
        {" 2.5 ", ".", "0x1.4p+1 (2.5)"},
        {"1e3", ".", "0x1.f4p+9 (1000)"},
        {"2e", ".", "0x1p+1 (2)"},
        {"2E-", ".", "0x1p+1 (2)"},
        {"1e-4999", ".", "0x0p+0 (0)"},
        {"2,5", ",", "0x1.4p+1 (2.5)"},
        {"-", ".", "EConvertError \"'-' is not a valid floating point value\""},
        {"", ".", "EConvertError \"'' is not a valid floating point value\""},
        {"1e-5000", ".", "EConvertError \"'1e-5000' is not a valid floating point value\""},
        {"0e5000", ".", "EConvertError \"'0e5000' is not a valid floating point value\""},
        {"1e4933", ".", "EConvertError \"'1e4933' is not a valid floating point value\""},
        {"1e0500", ".", "EOverflow \"Floating point overflow\""},
        {"2.5", ",", "EConvertError \"'2.5' is not a valid floating point value\""},
        {"1,000.5", ".", "EConvertError \"'1,000.5' is not a valid floating point value\""},
    };
    for (const Row &row : rows) {
        const auto outcomes = exact_model::readWidth(row.text, row.separator);
        // An ASSERT, because front() needs an entry; one entry also says that both ways of
        // rounding agree on these texts.
        ASSERT_EQ(outcomes.size(), 1u) << row.text;
        EXPECT_EQ(describe(outcomes.front()), row.expected) << row.text;
    }
    // Both roundings of the last bit are allowed where they differ: this decimal lies a hair
    // above the midpoint of 1 and the next double, and rounds to the midpoint in extended
    // precision, which then ties to even (down) when rounded to double.
    EXPECT_EQ(exact_model::readWidth("1.00000000000000011102230246251565404236316680908203126", ".")
                  .size(),
              2u);

    // A space is accepted before the number but not after it, and a tab not at all. The range is
    // symmetric: -2147483648 is refused although 32 bits could hold it.
    const std::pair<const char *, const char *> positions[] = {
        {" 250", "250"},
        {"-0", "0"},
        {"+0000000000002147483647", "2147483647"},
        {"-2147483647", "-2147483647"},
        {"-2147483648", "EConvertError \"'-2147483648' is not a valid integer value\""},
        {"2147483648", "EConvertError \"'2147483648' is not a valid integer value\""},
        {"250 ", "EConvertError \"'250 ' is not a valid integer value\""},
        {"\t250", "EConvertError \"'\t250' is not a valid integer value\""},
        {"12.5", "EConvertError \"'12.5' is not a valid integer value\""},
        {"+", "EConvertError \"'+' is not a valid integer value\""},
        {"$10", "EConvertError \"'$10' is not a valid integer value\""},
    };
    for (const auto &[text, expected] : positions)
        EXPECT_EQ(describe(exact_model::readPosition(text)), expected) << text;
}

// With P1 = P2 and different widths the first crossing falls on P1 itself, which lets a row place
// its crossings outright. {-2147483647, -2147483647, 1, 1, 0, 0} puts them at -2147483647 and 1, a
// distance of 2147483648, one more than a signed 32-bit number holds.
TEST(Differential, HandPickedReadings)
{
    // Readings whose results hinge on one detail of the steps; each row names it.
    const std::pair<const char *, focus::TFocusReadings> rows[] = {
        // Low - (Low - High) / 2 and (Low + High) / 2 differ in the last bit of BestFocus here:
        // slope 1, LowSideZero 0x1.6c03686ffd93p-2, HighSideZero 0x1.80ebad51964cp+23.
        {"best focus formed from the low crossing",
         {-1, 0, 0, 1 + 0x1.6c03686ffd93p-2, 0x1.6c03686ffd93p-2, -0x1.80ebad51964cp+23}},
        {"positions at the ends of their range", {-2147483647, 2147483647, 0, 1, 0, 0}},
        {"widths equal, positions not", {1, 2, 3, 4, 4, 5}},
        {"widths and positions equal", {2, 2, 3, 4, 4, 5}},
        {"widths +0 and -0 are equal", {1, 2, 3, 0.0, -0.0, 5}},
        {"best focus -0.5 truncates to 0", {-1, -1, 0, 1, 0, 0}},
        {"slope overflows the double range", {0, 2147483647, 0, 0x1p-1074, 0, 0}},
        {"third crossing overflows", {0, 2, 0, 2, 1, -0x1.fffffffffffffp+1023}},
        {"best focus just inside the range", {2147483647, 2147483647, 2147483646, 1, 0, 0}},
        {"uncertainty just outside the range", {-2147483647, -2147483647, 1, 1, 0, 0}},
        {"uncertainty of 2^32 - 2", {-2147483647, -2147483647, 2147483647, 1, 0, 0}},
    };
    // Declared outside the loop, so all rows share one tally and one report at the end of the
    // test.
    Differences differences;
    for (const auto &[name, readings] : rows) {
        SCOPED_TRACE(name);
        compareEstimate(readings, differences);
    }
}

// Texts of either separator read with either, valid and mutated.
void compareGrammarTexts(CaseGenerator &generator, Differences &differences)
{
    const std::string separator = separatorFor(generator);
    // The text's separator is the reader's in 80 % of cases and drawn anew in the rest, where half
    // agree by chance: about one text in ten is written with the other separator.
    const std::string textSeparator = generator.chance(0.8) ? separator : separatorFor(generator);
    compareWidth(generator.widthText(textSeparator, generator.chance(0.3)), separator, differences);
}

// Makes two comparisons per call, so the usual 30000 calls compare 60000 texts.
void compareBoundaryTexts(CaseGenerator &generator, Differences &differences)
{
    const std::string separator = separatorFor(generator);
    compareWidth(generator.boundaryWidthText(separator), separator, differences);
    compareWidth(generator.typedWidth(generator.anyMagnitude(), separator), separator, differences);
}

// Goes the whole way from typed fields to outcome: readings are drawn, written out as a user would
// type them, sometimes spoilt, and then given as the same texts to the core and the model.
void compareTypedTexts(CaseGenerator &generator, Differences &differences)
{
    using focus::TFocusField;
    const std::string separator = separatorFor(generator);
    focus::TFocusReadings readings;
    // The three generators are those the estimate tests also use, here reached through text.
    switch (generator.below(3)) {
    case 0: readings = generator.perturbedWorkedExample(); break;
    case 1: readings = generator.near32BitBounds(); break;
    default: readings = generator.nearEqualWidths(); break;
    }
    focus::TFocusTexts texts;
    texts[TFocusField::edPos1] = std::to_string(readings.P1);
    texts[TFocusField::edPos2] = std::to_string(readings.P2);
    texts[TFocusField::edPos3] = std::to_string(readings.P3);
    // Written with the separator that CalculateFocus is given below; with another one most widths
    // with a fraction would be refused before anything was calculated.
    texts[TFocusField::edFWHM1] = generator.typedWidth(readings.F1, separator);
    texts[TFocusField::edFWHM2] = generator.typedWidth(readings.F2, separator);
    texts[TFocusField::edFWHM3] = generator.typedWidth(readings.F3, separator);
    // Now and then a field is replaced: empty, or any text of its kind.
    for (const TFocusField field : focus::allFocusFields) {
        // A field is emptied in 3 % of cases and replaced in 5 % of the others, so it keeps its
        // text with a chance of 0.97 * 0.95, about 92 %. That leaves many cases with all fields
        // intact. The choice of replacement relies on the enumeration listing the position fields
        // up to edPos3 before the width fields.
        if (generator.chance(0.03))
            texts[field].clear();
        else if (generator.chance(0.05))
            texts[field] = field <= TFocusField::edPos3
                               ? generator.positionText()
                               : generator.widthText(separator, generator.chance(0.5));
    }
    // Names the separator and each field's final text, so a reported difference can be repeated by
    // hand.
    std::string input = "CalculateFocus with separator " + quote(separator) + ":";
    for (const TFocusField field : focus::allFocusFields)
        input += " " + quote(texts[field]);
    differences.check<focus::TCalculateOutcome>(input, coreOutcome<focus::TCalculateOutcome>([&] {
                                                    return focus::CalculateFocus(texts, separator);
                                                }),
                                                exact_model::calculateFocus(texts, separator));
}

// Each row draws its cases from a stream of its own, seeded with the run's seed and the row's
// name, so a failing row repeats alone with the same seed.
struct GeneratedCases {
    // Serves as the test's name and as part of its seed: it must be unique and made of letters,
    // digits and underscores, and changing it changes the cases drawn.
    const char *name;
    std::size_t usualCount;
    // A plain function pointer: the table's lambdas convert to it only as long as they capture
    // nothing.
    void (*compareOne)(CaseGenerator &generator, Differences &differences);
};

void PrintTo(const GeneratedCases &cases, std::ostream *os)
{
    *os << cases.name;
}

class GeneratedCasesTest : public testing::TestWithParam<GeneratedCases> {};

TEST_P(GeneratedCasesTest, CoreAgreesWithTheModel)
{
    CaseGenerator generator = generatorFor(GetParam().name);
    Differences differences;
    // Counts down from a number read once, so the comparison runs exactly that many times, and not
    // at all for 0.
    for (std::size_t i = casesPerTest(GetParam().usualCount); i-- > 0;)
        GetParam().compareOne(generator, differences);
}

// clang-format off
INSTANTIATE_TEST_SUITE_P(Differential, GeneratedCasesTest, testing::Values(
    GeneratedCases{"EstimateOfPerturbedWorkedExamples", 30000, [](CaseGenerator &g, Differences &d) { compareEstimate(g.perturbedWorkedExample(), d); }},
    GeneratedCases{"EstimateWithNearlyEqualWidths", 30000, [](CaseGenerator &g, Differences &d) { compareEstimate(g.nearEqualWidths(), d); }},
    GeneratedCases{"EstimateNearTheDoubleOverflow", 30000, [](CaseGenerator &g, Differences &d) { compareEstimate(g.nearOverflow(), d); }},
    GeneratedCases{"EstimateNearThe32BitBounds", 30000, [](CaseGenerator &g, Differences &d) { compareEstimate(g.near32BitBounds(), d); }},
    GeneratedCases{"EstimateOfExtremeMagnitudesAndPositions", 30000, [](CaseGenerator &g, Differences &d) { compareEstimate(g.extremes(), d); }},
    GeneratedCases{"EstimateWithCrossingsFarApartInMagnitude", 30000, [](CaseGenerator &g, Differences &d) { compareEstimate(g.farApartCrossings(), d); }},
    GeneratedCases{"ReadPositionTexts", 30000, [](CaseGenerator &g, Differences &d) { comparePosition(g.positionText(), d); }},
    GeneratedCases{"ReadWidthGrammarTexts", 30000, compareGrammarTexts},
    GeneratedCases{"ReadWidthAtRoundingAndRangeBoundaries", 30000, compareBoundaryTexts},
    GeneratedCases{"CalculateFocusOfTypedTexts", 20000, compareTypedTexts}),
    [](const auto &row) { return std::string(row.param.name); });
// clang-format on

} // namespace
