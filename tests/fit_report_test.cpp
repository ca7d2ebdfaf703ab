// How vfocus-fit and vfocus-run show best focus and its sigma: fixed notation at any size, sigma
// to two significant digits, best focus close enough to trust to a tenth of sigma.

#include "fit/number_text.h"
#include "report/sigma_text.h"

#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <string>
#include <utility>
#include <vector>

namespace {

struct ShownCase {
    double value, sigma;
    std::string text;
};

TEST(FitReport, BestFocusAndSigmaAreShownInFixedNotation)
{
    const std::vector<ShownCase> cases{
        {37761.93, 1.2689, "37761.9 ± 1.3"},
        {1000000.00006, 8e-8, "1000000.000060000 ± 0.000000080"},
        {1e15 + 0.25, 3, "1000000000000000.2 ± 3.0"},
        {-0.3125, 0.00042, "-0.31250 ± 0.00042"},
        {4137.4, 1234, "4137 ± 1200"},
        {5231.14, 9.96, "5231 ± 10"},
        {5231.14, 0.0996, "5231.14 ± 0.10"},
        {1300, 0, "1300 ± 0"},
        // Sigma within a few units of best focus's last place is rounding, not a spread.
        {1300, 1e-13, "1300 ± 0"},
        {1320, std::nan(""), "1320 (sigma unknown)"},
        {1319.9999999999998, std::nan(""), "1320 (sigma unknown)"},
        {1e15, std::nan(""), "1000000000000000 (sigma unknown)"},
    };
    for (const ShownCase &row : cases)
        EXPECT_EQ(report::valueWithSigma(row.value, row.sigma), row.text)
            << row.value << " ± " << row.sigma;
}

// Warnings print their fitted numbers as the report prints a number without a sigma.
TEST(FitReport, ANumberInAMessageHasTheReportsDigits)
{
    const std::vector<std::pair<double, std::string>> cases{
        {1320.0000000000002, "1320"},
        {11.414083577734901, "11.414084"},
        {-0.000123456789, "-0.00012345679"},
        {9500, "9500"},
        {0, "0"},
        {INFINITY, "inf"},
        {-INFINITY, "-inf"},
        {std::nan(""), "nan"},
    };
    for (const auto &[value, text] : cases) {
        EXPECT_EQ(fit::significantText(value), text) << value;
        EXPECT_EQ(report::shownText(value, std::nullopt), text) << value;
    }
}

TEST(FitReport, TheValueShownIsWithinATenthOfSigma)
{
    std::mt19937_64 random(7);
    std::uniform_real_distribution<double> exponent(-9, 15);
    for (int i = 0; i < 20000; ++i) {
        const double value = std::pow(10.0, exponent(random)) * (i % 2 ? 1 : -1);
        const double sigma = std::abs(value) * std::pow(10.0, exponent(random) - 15);
        const std::string text = report::valueWithSigma(value, sigma);
        ASSERT_EQ(text.find('e'), std::string::npos) << text;
        const std::size_t plusMinus = text.find(" ± ");
        if (text.substr(plusMinus) == " ± 0")
            continue;
        const double shownValue = std::stod(text.substr(0, plusMinus));
        const double shownSigma = std::stod(text.substr(plusMinus + 4));
        EXPECT_LE(std::abs(shownValue - value), sigma / 10) << text << " for " << value;
        // Two significant digits: sigma rounded at its second digit, 10 to 99 of that place.
        const double place = std::pow(10.0, std::floor(std::log10(shownSigma)) - 1);
        const double digits = shownSigma / place;
        EXPECT_NEAR(digits, std::round(digits), 1e-6) << text;
        EXPECT_TRUE(digits > 9.5 && digits < 99.5) << text;
        EXPECT_LE(std::abs(shownSigma - sigma), place / 2 * (1 + 1e-9)) << text;
    }
}

} // namespace
