/*
 * Checks which warnings are given for three focus readings that do not fit the model's
 * assumptions. Each case is first passed to EstimateFocus, and readingWarnings gets both the
 * readings and that estimate, since one of the warnings is about where the best focus lies. The
 * whole list is compared, so the wording, the order and the absence of further warnings all count.
 */
#include "focus/focus_estimate.h"
#include "focus/reading_checks.h"

#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

namespace {

const std::string notRising = "the distances do not rise from reading 1 to 2 to 3; the model "
                              "takes readings 1 and 2 below focus and reading 3 above it";
const std::string notFalling = "the FWHM does not fall from reading 1 to 2; the model takes "
                               "readings 1 and 2 below focus";

// The six numbers of a case are the three positions followed by the three widths.
struct ReadingsCase {
    const char *name;
    focus::TFocusReadings readings;
    std::vector<std::string> warnings;
};

void PrintTo(const ReadingsCase &row, std::ostream *out)
{
    *out << row.name;
}

class ReadingWarningsTest : public testing::TestWithParam<ReadingsCase> {};

TEST_P(ReadingWarningsTest, NameWhatTheModelWillMisread)
{
    const focus::TFocusReadings &readings = GetParam().readings;
    EXPECT_EQ(focus::readingWarnings(readings, focus::EstimateFocus(readings)),
              GetParam().warnings);
}

// Positions must rise strictly, so equal ones warn. The last check includes its bounds and takes
// them in either order: with readings 2 and 3 at 1400 and 1200, only the rise is warned of. Names
// with spaces cannot be gtest parameter names, so the cases are numbered and PrintTo supplies the
// name.
INSTANTIATE_TEST_SUITE_P(
    Cases, ReadingWarningsTest,
    testing::Values(
        ReadingsCase{"as the model takes them", {1000, 1100, 1400, 5, 4, 3}, {}},
        ReadingsCase{"best focus on reading 2 counts as between", {1000, 1100, 1400, 5, 4, 7}, {}},
        ReadingsCase{"best focus on reading 3 counts as between", {1000, 1100, 1300, 5, 4, 2}, {}},
        ReadingsCase{"positions falling",
                     {1400, 1100, 1000, 5, 4, 3},
                     {notRising, "the best focus 1500 does not lie between readings 2 and 3"}},
        ReadingsCase{"first two positions equal", {1000, 1000, 1400, 5, 4, 3}, {notRising}},
        ReadingsCase{"reading 3 below reading 2, best focus between them",
                     {1000, 1400, 1200, 5, 1, 1},
                     {notRising}},
        ReadingsCase{"widths rising", {1000, 1100, 1400, 4, 5, 3}, {notFalling}},
        ReadingsCase{"best focus beyond reading 3",
                     {1000, 1100, 1150, 5, 4, 0.5},
                     {"the best focus 1300 does not lie between readings 2 and 3"}},
        ReadingsCase{"best focus below reading 2, shown truncated",
                     {1000, 1100, 1400, 5, 4, 7.49},
                     {"the best focus 1075 does not lie between readings 2 and 3"}},
        ReadingsCase{
            "everything wrong",
            {1400, 1100, 1000, 4, 5, 3},
            {notRising, notFalling, "the best focus 1350 does not lie between readings 2 and 3"}}));

} // namespace
