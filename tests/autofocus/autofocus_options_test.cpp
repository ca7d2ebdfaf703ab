// vfocus-autofocus's command line: what each option sets, and every value it refuses.
#include "cli/usage_error.h"
#include "vfocus_autofocus/autofocus_options.h"

#include <gtest/gtest.h>

namespace {

using vfocus_autofocus::parseAutofocusOptions;

// Hands argument lists to the parser as plain strings and checks what comes back, either the
// filled options or the exact text of the usage error. The first test compares an empty command
// line's defaults, then a line that sets most groups of options at once; the second walks a table
// of bad arguments, each with its message. The messages spell out the accepted limits, so changing
// a limit or its wording in the parser means changing the table too.
TEST(AutofocusOptions, SetTheRunAndTheConnection)
{
    const auto defaults = parseAutofocusOptions({});
    EXPECT_EQ(defaults.connection.host, "localhost");
    EXPECT_EQ(defaults.connection.port, 7624u);
    EXPECT_EQ(defaults.settings.points, 9u);
    EXPECT_EQ(defaults.settings.model, fit::Model::hyperbola);
    EXPECT_EQ(defaults.settings.timeouts.move, std::chrono::milliseconds(60'000));

    // Both ways of giving a value are mixed here, "--port=7700" in one argument and "--host"
    // followed by its value in the next. The flags at the end take no value: "--json" after
    // "--stay" is an option of its own.
    const auto options = parseAutofocusOptions(
        {"--host",  "scope.local", "--port=7700", "--camera",  "CCD A",    "--focuser",
         "EAF",     "--exposure",  "2.5",         "--step",    "40",       "--points",
         "11",      "--backlash",  "300",         "--binning", "2",        "--roi",
         "400x300", "--width",     "fwhm",        "--model",   "parabola", "--timeout",
         "7.5",     "--stay",      "--json",      "--dry-run"});
    EXPECT_EQ(options.connection.host, "scope.local");
    EXPECT_EQ(options.connection.port, 7700u);
    EXPECT_EQ(options.connection.camera, "CCD A");
    EXPECT_EQ(options.connection.focuser, "EAF");
    // Exact comparison works because 2.5 has an exact binary form.
    EXPECT_EQ(options.settings.exposure, 2.5);
    EXPECT_EQ(options.settings.step, 40);
    EXPECT_EQ(options.settings.points, 11u);
    EXPECT_EQ(options.settings.backlash, 300);
    EXPECT_EQ(options.connection.binning, 2);
    EXPECT_EQ(options.connection.roiWidth, 400);
    EXPECT_EQ(options.connection.roiHeight, 300);
    EXPECT_EQ(options.width, measure::WidthKind::fwhm);
    EXPECT_EQ(options.settings.model, fit::Model::parabola);
    // One --timeout sets both waits, and its fraction survives: 7.5 seconds become 7500 ms for
    // moves and for images.
    EXPECT_EQ(options.settings.timeouts.move, std::chrono::milliseconds(7500));
    EXPECT_EQ(options.settings.timeouts.image, std::chrono::milliseconds(7500));
    EXPECT_TRUE(options.stay && options.json && options.dryRun);
}

TEST(AutofocusOptions, RefuseValuesOutOfRange)
{
    // Several values sit just outside a limit, such as 4 points where 5 is the least and binning
    // 17 where 16 is the most. "80x" must be refused whole, not read as 80, and "nan" needs care
    // because it compares false with both bounds.
    const std::pair<std::vector<std::string>, std::string> cases[] = {
        {{"--port", "0"}, "--port takes a whole number from 1 to 65535, not '0'"},
        {{"--port", "80x"}, "--port takes a whole number from 1 to 65535, not '80x'"},
        {{"--step", "0"}, "--step takes a whole number from 1 to 2147483647, not '0'"},
        {{"--points", "4"}, "--points takes a whole number from 5 to 99, not '4'"},
        {{"--backlash", "-1"}, "--backlash takes a whole number from 0 to 2147483647, not '-1'"},
        {{"--binning", "17"}, "--binning takes a whole number from 1 to 16, not '17'"},
        {{"--exposure", "0"},
         "--exposure takes seconds, a number above 0 and up to 86400, not "
         "'0'"},
        {{"--exposure", "nan"},
         "--exposure takes seconds, a number above 0 and up to 86400, "
         "not 'nan'"},
        {{"--timeout", "1e9"},
         "--timeout takes seconds, a number above 0 and up to 86400, not "
         "'1e9'"},
        {{"--roi", "400"}, "--roi takes WIDTHxHEIGHT in pixels, each from 16 up, not '400'"},
        {{"--roi", "8x300"}, "--roi takes WIDTHxHEIGHT in pixels, each from 16 up, not '8x300'"},
        {{"--model", "all"}, "--model takes v, trend, hyperbola or parabola, not 'all'"},
        {{"--host", ""}, "--host takes a host name or address, not ''"},
        {{"--save", ""}, "--save takes a folder, not ''"},
        {{"--", "extra"}, "vfocus-autofocus takes no operands, not 'extra'"},
    };
    for (const auto &[arguments, message] : cases) {
        try {
            parseAutofocusOptions(arguments);
            ADD_FAILURE() << arguments[0] << ": no usage error";
        } catch (const cli::UsageError &error) {
            EXPECT_EQ(std::string(error.what()), message) << arguments[0];
        }
    }
}

} // namespace
