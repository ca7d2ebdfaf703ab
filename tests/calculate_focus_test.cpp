/*
 * Checks CalculateFocus from the six typed texts to its outcome, which is an empty field, a pair
 * of result texts or an error passed on. The case tables build their texts through rows(), and
 * each table feeds one parameterised test body. Together they pin the order of the work: empty
 * fields are looked for first, then widths are read before positions, and the arithmetic comes
 * last. Two plain tests cover the field captions and the full stop that closes a message.
 */
#include "focus_error_assertions.h"

#include "focus/calculate_focus.h"
#include "focus/error_text.h"
#include "focus/errors.h"

#include <gtest/gtest.h>

#include <string>

namespace {

using focus::CalculateFocus;
using focus::TCalculateOutcome;
using focus::TFocusField;
using focus::TFocusTexts;

// The six texts in the window's row order: distance and FWHM of reading 1, then 2, then 3.
TFocusTexts rows(const std::string &p1, const std::string &f1, const std::string &p2,
                 const std::string &f2, const std::string &p3, const std::string &f3)
{
    TFocusTexts texts;
    // Index i ties a text to its field, so this list must keep the order of focusFieldsByRow;
    // swapping two entries would type a distance into a width field.
    const std::string byRow[] = {p1, f1, p2, f2, p3, f3};
    for (std::size_t i = 0; i < 6; ++i)
        texts[focus::focusFieldsByRow[i]] = byRow[i];
    return texts;
}

struct EmptyCase {
    const char *name;
    TFocusTexts texts;
    TFocusField field;
};

// Rows print as their name, not as the bytes of their fields.
void PrintTo(const EmptyCase &row, std::ostream *os)
{
    *os << row.name;
}

class EmptyFieldTest : public testing::TestWithParam<EmptyCase> {};

TEST_P(EmptyFieldTest, NamesTheFirstEmptyFieldInCheckOrder)
{
    const TCalculateOutcome outcome = CalculateFocus(GetParam().texts, ".");
    EXPECT_EQ(outcome.Kind, TCalculateOutcome::EmptyField);
    EXPECT_EQ(outcome.Field, GetParam().field);
    // An empty field ends the calculation before there is a result, so the result text must still
    // be empty.
    EXPECT_EQ(outcome.BestFocusText, "");
}

// The lambda puts the row's name into the test's name, where GoogleTest takes only letters, digits
// and underscores, so a new row must be named without spaces. In PositionBeforeWidth both FWHM 1
// and distance 3 are empty, and distance 3 is reported although it stands lower in the window.
INSTANTIATE_TEST_SUITE_P(
    Table, EmptyFieldTest,
    testing::Values(EmptyCase{"AllEmpty", rows("", "", "", "", "", ""), TFocusField::edPos1},
                    // Emptiness is looked at before any text is read, and the positions come first.
                    EmptyCase{"OnlyLastWidthEmptyOthersInvalid",
                              rows("x", "abc", "y", "z", "q", ""), TFocusField::edFWHM3},
                    EmptyCase{"PositionBeforeWidth", rows("1", "", "2", "3", "", "4"),
                              TFocusField::edPos3},
                    EmptyCase{"OnlyThirdPosition", rows("1000", "5", "1100", "4", "", "3"),
                              TFocusField::edPos3}),
    [](const auto &row) { return std::string(row.param.name); });

struct ResultCase {
    const char *name;
    TFocusTexts texts;
    std::string separator;
    // Compared as text, so a result written as "-0" would not pass for "0".
    std::string bestFocus, uncertainty;
};

void PrintTo(const ResultCase &row, std::ostream *os)
{
    *os << row.name;
}

class ResultsTest : public testing::TestWithParam<ResultCase> {};

TEST_P(ResultsTest, WritesBothResultsInDecimal)
{
    const ResultCase &c = GetParam();
    const TCalculateOutcome outcome = CalculateFocus(c.texts, c.separator);
    EXPECT_EQ(outcome.Kind, TCalculateOutcome::Results);
    EXPECT_EQ(outcome.BestFocusText, c.bestFocus);
    EXPECT_EQ(outcome.UncertaintyText, c.uncertainty);
}

// WorkedExample: the slope is |1100 - 1000| / |4 - 5| = 100, the crossings are 1000 + 100 * 5 =
// 1500 and 1400 - 100 * 3 = 1100, their middle is 1300 and their distance 400. NegativeBestFocus
// has crossings -501 and -900, whose middle -700.5 is cut towards zero to -700. MinusHalfIsZero
// has crossings 0 and -1, and the middle -0.5 must show as 0 without a sign.
INSTANTIATE_TEST_SUITE_P(
    Table, ResultsTest,
    testing::Values(
        ResultCase{"WorkedExample", rows("1000", "5", "1100", "4", "1400", "3"), ".", "1300",
                   "400"},
        ResultCase{"NegativeBestFocus", rows("-1001", "5", "-901", "4", "-600", "3"), ".", "-700",
                   "399"},
        ResultCase{"CommaSeparator", rows("1000", "2,5", "1100", "2", "1450", "1,5"), ",", "1325",
                   "350"},
        ResultCase{"SpacesWhereAllowed", rows(" 1000", " 5 ", "  1100", "4  ", "1400", "   3"), ".",
                   "1300", "400"},
        ResultCase{"MinusHalfIsZero", rows("-1", "1", "0", "0", "0", "1"), ".", "0", "1"}),
    [](const auto &row) { return std::string(row.param.name); });

struct ErrorCase {
    const char *name;
    TFocusTexts texts;
    std::string separator;
    std::string kind, message;
};

void PrintTo(const ErrorCase &row, std::ostream *os)
{
    *os << row.name;
}

class CommandErrorTest : public testing::TestWithParam<ErrorCase> {};

TEST_P(CommandErrorTest, PassesTheFirstErrorOn)
{
    const ErrorCase &c = GetParam();
    EXPECT_FOCUS_ERROR(CalculateFocus(c.texts, c.separator), c.kind, c.message);
}

// EqualWidths divides 100 by 0, while EqualReadings divides 0 by 0, which is a different error.
// BestFocusOutOfRange has slope 1 and crossings 2147483649 and 2147483647; their middle,
// 2147483648, is one more than a signed 32-bit number holds.
INSTANTIATE_TEST_SUITE_P(
    Table, CommandErrorTest,
    testing::Values(
        // Widths are read before positions, in field order.
        ErrorCase{"WidthBeforePosition", rows("x", "5", "1100", "abc", "1400", "3"), ".",
                  "EConvertError", "'abc' is not a valid floating point value"},
        ErrorCase{"FirstBadWidthWins", rows("1", "5", "2", "a", "3", "b"), ".", "EConvertError",
                  "'a' is not a valid floating point value"},
        ErrorCase{"FractionalPosition", rows("1000", "5", "12.5", "4", "1400", "3"), ".",
                  "EConvertError", "'12.5' is not a valid integer value"},
        ErrorCase{"TrailingSpaceInPosition", rows("250 ", "5", "1100", "4", "1400", "3"), ".",
                  "EConvertError", "'250 ' is not a valid integer value"},
        ErrorCase{"TypedDotsAndMinuses", rows("1000", "1-.2.-", "1100", "4", "1400", "3"), ".",
                  "EConvertError", "'1-.2.-' is not a valid floating point value"},
        ErrorCase{"DotWithCommaSeparator", rows("1000", "2.5", "1100", "2", "1450", "1,5"), ",",
                  "EConvertError", "'2.5' is not a valid floating point value"},
        ErrorCase{"WidthOverflowBeforeBadPosition", rows("x", "1e0500", "1100", "4", "1400", "3"),
                  ".", "EOverflow", "Floating point overflow"},
        ErrorCase{"EqualWidths", rows("1000", "4", "1100", "4", "1400", "3"), ".", "EZeroDivide",
                  "Floating point division by zero"},
        ErrorCase{"EqualReadings", rows("1000", "4", "1000", "4", "1400", "3"), ".", "EInvalidOp",
                  "Invalid floating point operation"},
        ErrorCase{"BestFocusOutOfRange",
                  rows("2147483647", "2", "2147483646", "1", "2147483647", "0"), ".", "ERangeError",
                  "Best focus is out of range"}),
    [](const auto &row) { return std::string(row.param.name); });

TEST(FocusFieldTest, CaptionsFollowTheLayout)
{
    std::string captions;
    for (const TFocusField field : focus::focusFieldsByRow)
        captions += std::string(focus::focusFieldCaption(field)) + ";";
    EXPECT_EQ(captions, "Distance 1;FWHM 1;Distance 2;FWHM 2;Distance 3;FWHM 3;");
}

// The full stop is added when the last byte is greater than '.': '/' comes right after it and gets
// one, '-' comes right before it and gets none. The bytes of an accented letter count as greater
// only if they are compared as unsigned, and an empty message stays empty.
TEST(ClosingFullStopTest, IsAddedAfterCharactersAboveTheFullStop)
{
    const std::pair<std::string, std::string> table[] = {
        {"Floating point overflow", "Floating point overflow."},
        {"error 42", "error 42."},
        {"done.", "done."},
        {"'x'", "'x'"},
        {"(x)", "(x)"},
        {"a-", "a-"},
        {"a/", "a/."},
        {"", ""},
        {"caf\u00e9", "caf\u00e9."},
    };
    for (const auto &[message, shown] : table)
        EXPECT_EQ(focus::withClosingFullStop(message), shown) << "message '" << message << "'";
}

} // namespace
