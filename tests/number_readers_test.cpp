/*
 * Runs ReadPosition and ReadWidth over tables of texts and checks the value read or, for a refused
 * text, the kind of exception and its exact message. Small builder functions make the rows, and
 * nameOf turns a row's text into the name of its test. Tests beside the tables cover texts too
 * long to spell out as rows, and the part of an error's message that quotedText points at.
 */
#include "focus_error_assertions.h"

#include "focus/errors.h"
#include "focus/number_readers.h"

#include <gtest/gtest.h>

#include <cctype>
#include <cfloat>
#include <cmath>
#include <cstdio>
#include <string>

namespace {

using focus::ReadPosition;
using focus::ReadWidth;

// A table row's name spelt from its text, so that a failing row names its input: "-2.5e3" is
// "Minus2Dot5e3", " 250" is "Space250", "" is "Empty".
std::string nameOf(std::string_view text)
{
    if (text.empty())
        return "Empty";
    std::string name;
    for (const char c : text) {
        // std::isalnum is undefined for a negative char, and %02X would print one sign-extended.
        // As an unsigned byte, 0xD9 becomes "_D9_" and a zero byte "_00_"; each takes five of the
        // eight places in hex, terminator included.
        const auto byte = static_cast<unsigned char>(c);
        switch (c) {
        case ' ': name += "Space"; break;
        case '\t': name += "Tab"; break;
        case '-': name += "Minus"; break;
        case '+': name += "Plus"; break;
        case '.': name += "Dot"; break;
        case ',': name += "Comma"; break;
        case '$': name += "Dollar"; break;
        default:
            if (std::isalnum(byte)) {
                name += c;
            } else {
                char hex[8];
                std::snprintf(hex, sizeof hex, "_%02X_", byte);
                name += hex;
            }
        }
    }
    return name;
}

// A row of a reader table: the text, and either the value it reads as or the error kind it
// raises (the message is checked for every error row).
struct PositionCase {
    std::string text;
    std::int32_t value;
    bool fails;
};

void PrintTo(const PositionCase &c, std::ostream *os)
{
    *os << "'" << c.text << "'";
}

class ReadPositionTest : public testing::TestWithParam<PositionCase> {};

TEST_P(ReadPositionTest, ReadsOrRejects)
{
    const PositionCase &c = GetParam();
    if (c.fails)
        EXPECT_FOCUS_ERROR(ReadPosition(c.text), "EConvertError",
                           "'" + c.text + "' is not a valid integer value");
    else
        EXPECT_EQ(ReadPosition(c.text), c.value);
}

PositionCase position(std::string text, std::int32_t value)
{
    return {std::move(text), value, false};
}
PositionCase badPosition(std::string text)
{
    return {std::move(text), 0, true};
}

// Spaces may lead but not trail. The limits are symmetric: -2147483648 is refused although it fits
// a std::int32_t, so -2147483647 is the lowest value read. The last row gives its length
// explicitly to keep the zero byte in the text; a reader that stopped there would accept it as 1.
INSTANTIATE_TEST_SUITE_P(
    Table, ReadPositionTest,
    testing::Values(position("250", 250), position(" 250", 250), position("   -3", -3),
                    position("+7", 7), position("-0", 0), position("2147483647", 2147483647),
                    position("-2147483647", -2147483647), position("000000000000000000000042", 42),
                    badPosition("250 "), badPosition("-2147483648"), badPosition("2147483648"),
                    badPosition("99999999999999999999999"), badPosition(""), badPosition("-"),
                    badPosition(" "), badPosition("12.5"), badPosition("\t5"), badPosition("- 3"),
                    badPosition("+-1"), badPosition("1 2"), badPosition("1e3"), badPosition("0x10"),
                    badPosition("$10"), badPosition("x10"), badPosition("abc"),
                    badPosition(std::string("1\0", 2))),
    [](const auto &row) { return nameOf(row.param.text); });

struct WidthCase {
    std::string text;
    std::string separator;
    double value;
    std::string errorKind; // empty when the text reads as `value`
};

void PrintTo(const WidthCase &c, std::ostream *os)
{
    *os << "'" << c.text << "' with separator '" << c.separator << "'";
}

class ReadWidthTest : public testing::TestWithParam<WidthCase> {};

TEST_P(ReadWidthTest, ReadsOrRejects)
{
    const WidthCase &c = GetParam();
    if (c.errorKind.empty()) {
        const double read = ReadWidth(c.text, c.separator);
        EXPECT_EQ(read, c.value);
        // -0.0 == 0.0 holds, so the equality check alone would accept a lost sign for "-0" or
        // "-1e-400".
        EXPECT_EQ(std::signbit(read), std::signbit(c.value));
    } else {
        EXPECT_FOCUS_ERROR(ReadWidth(c.text, c.separator), c.errorKind,
                           c.errorKind == "EOverflow"
                               ? "Floating point overflow"
                               : "'" + c.text + "' is not a valid floating point value");
    }
}

// Named after the text, and after the separator where it is not ".".
std::string widthRowName(const testing::TestParamInfo<WidthCase> &row)
{
    const WidthCase &c = row.param;
    // Without the suffix, "2,5" read with "," and with "." would both be "2Comma5" in one table,
    // and GoogleTest needs distinct names. The first becomes "2Comma5_WithComma".
    return c.separator == "." ? nameOf(c.text) : nameOf(c.text) + "_With" + nameOf(c.separator);
}

WidthCase width(std::string text, double value, std::string separator = ".")
{
    return {std::move(text), std::move(separator), value, ""};
}
WidthCase badWidth(std::string text, std::string separator = ".")
{
    return {std::move(text), std::move(separator), 0, "EConvertError"};
}
WidthCase overflowing(std::string text)
{
    return {std::move(text), ".", 0, "EOverflow"};
}

// Unlike a position, a width may have trailing spaces. Digits may be missing on either side of the
// separator or on both, so "." is 0. An exponent mark without digits counts for nothing, so "2e+"
// is 2. Spaces inside the number are refused, as are "inf", "nan" and the hexadecimal form, which
// strtod would take.
INSTANTIATE_TEST_SUITE_P(
    Forms, ReadWidthTest,
    testing::Values(width("2.5", 2.5), width(" 2.5 ", 2.5), width("+4", 4), width("-.5", -0.5),
                    width("5.", 5), width(".", 0), width("-.", -0.0), width("-0", -0.0),
                    width("1e3", 1000), width("1E3", 1000), width(".5e1", 5), width(".e5", 0),
                    width("2e", 2), width("2e+", 2), width("2E-", 2), width("2e-1 ", 0.2),
                    width("0.1", 0.1), width("000000000000000000003.25", 3.25), badWidth(""),
                    badWidth(" "), badWidth("-"), badWidth("+"), badWidth("e5"), badWidth("--1"),
                    badWidth("1.2.3"), badWidth("1 e5"), badWidth("1e 5"), badWidth("1e--5"),
                    badWidth("\t1"), badWidth("1\t"), badWidth("2.5x"), badWidth("abc"),
                    badWidth("inf"), badWidth("nan"), badWidth("0x1p3"), badWidth("1,000.5"),
                    badWidth(std::string("1\0", 2))),
    widthRowName);

// U+066B takes two bytes in UTF-8, D9 AB. The last row holds just the first of them, so the
// separator has to be matched whole.
INSTANTIATE_TEST_SUITE_P(Separators, ReadWidthTest,
                         testing::Values(width("2,5", 2.5, ","), badWidth("2.5", ","),
                                         badWidth("2,5", "."), width(",", 0, ","),
                                         width("2\u066b5", 2.5, "\u066b"),
                                         badWidth("2\u066b5", "."), badWidth("2\xd9", "\u066b")),
                         widthRowName);

// In "1e4999" the exponent is 499 before the last digit, so that digit is still taken. In
// "1e-5000" it has already reached 500, the last 0 is left over and the text is refused. A zero
// mantissa does not help, as "0e5000" shows.
INSTANTIATE_TEST_SUITE_P(
    Exponents, ReadWidthTest,
    testing::Values(
        // Exponent digits are taken while the exponent is below 500; leading zeros are free.
        width("1e0001", 10), width("1e00000000000000000003", 1000), width("1e-4999", 0),
        badWidth("1e-5000"), badWidth("0e5000"), badWidth("1e49999"), overflowing("1e0500"),
        overflowing("1e499"),
        // Beyond the extended range the text is not a value at all; within it but beyond the
        // double range, the value overflows when it is stored.
        badWidth("1e4999"), badWidth("1.2e4932"), overflowing("1.1e4932"), overflowing("1.8e308"),
        width("1.7976931348623157e308", DBL_MAX), width("4.9406564584124654e-324", 4.9e-324),
        width("1e-400", 0), width("-1e-400", -0.0), width("1e-4951", 0)),
    widthRowName);

TEST(ReadWidthTest, ExponentOfManyDigitsStillTracksItsMantissa)
{
    // The mantissa's own digits move the decimal point: 0.(1000 zeros)1e4999 is 1e3998, which
    // is within the extended range but beyond the double range.
    EXPECT_THROW(ReadWidth("0." + std::string(1000, '0') + "1e4999", "."), focus::EOverflow);
    // The 1 stands at decimal place 5001, so the value is 10^(4999 - 5001) = 1e-2, although
    // neither 1e-5001 nor 1e4999 fits a double.
    EXPECT_EQ(ReadWidth("0." + std::string(5000, '0') + "1e4999", "."), 1e-2);
    EXPECT_THROW(ReadWidth(std::string(5000, '9'), "."), focus::EConvertError);
}

TEST(ReadWidthTest, LongTextsAreReadWhole)
{
    const std::string million(1'000'000, '0');
    EXPECT_EQ(ReadWidth(" " + million + "25.5" + million + " ", "."), 25.5);
    EXPECT_EQ(ReadWidth("0." + million + "1", "."), 0);
    EXPECT_EQ(ReadPosition(std::string(999'998, ' ') + "+7"), 7);
}

// The error box needs to know which part of the message is the field's text, to show it safely.
TEST(ConversionErrorTest, KnowsTheTextItQuotes)
{
    // The third text imitates the message's own wording, so searching the message for quotes would
    // cut it short. The fourth literal is split because a hex escape takes every hex digit that
    // follows and would swallow the 5.
    for (const std::string &text : {std::string("abc"), std::string(), std::string("' is not '"),
                                    std::string("1\n2\xE2\x80\xAE"
                                                "5"),
                                    std::string(70'000, '7')}) {
        for (const bool position : {true, false}) {
            try {
                position ? static_cast<void>(ReadPosition(text))
                         : static_cast<void>(ReadWidth(text, "."));
                FAIL() << "'" << text << "' was read";
            } catch (const focus::EConvertError &error) {
                // Checks a copy because the quoted text is a view: it must point into the message
                // that the copy itself returns, one character in, just after the opening quote.
                const focus::EConvertError copy = error;
                ASSERT_TRUE(copy.quotedText().has_value());
                EXPECT_EQ(*copy.quotedText(), text);
                EXPECT_EQ(copy.quotedText()->data(), copy.message().data() + 1);
            }
        }
    }
    // The message is not parsed: an error built from a message alone reports no quoted text, even
    // when the wording matches.
    EXPECT_FALSE(focus::EConvertError("'abc' is not a valid integer value").quotedText());
}

} // namespace
