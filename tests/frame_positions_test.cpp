// Where a frame's focuser position comes from: --positions, its header, else its file name by
// --position-from-name's pattern, which is outside input and so is refused when it cannot be
// used and matched in bounded time when it can.

#include "measure/frame_positions.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

namespace {

using measure::NamePosition;
using measure::PositionSources;

// Leaves the --positions list unset, so only the header and the name compete. A pattern that the
// constructor refuses would throw here, while the case table is still being built.
PositionSources fromName(const std::string &pattern)
{
    PositionSources sources;
    sources.fromName.emplace(pattern);
    return sources;
}

TEST(FramePositions, EachFrameTakesItsPositionFromTheFirstSourceThatGivesOne)
{
    struct Case {
        const char *name;
        PositionSources sources;
        std::string file;
        std::optional<double> header;
        std::optional<double> position;
        std::string problem;
        std::optional<std::string> warning;
        // Rows that leave the hint out expect an empty one; only the row with neither a position
        // nor a pattern expects advice.
        std::string hint = "";
    };
    // Of the two groups the first gives the position and the extension's is ignored:
    // "focus_10100.dng" gives 10100. The optional minus sign lets "focus_-250.fits" give -250.
    const std::string digits = "_(-?\\d+)\\.(fits|dng)$";
    // Each problem message begins with this, and the rows with a pattern append why the name did
    // not help either.
    const std::string noPosition = "no focuser position: the header has no FOCUSPOS or FOCPOS";
    // The row with "run_7/focus.fits" would give 7 if the whole path were searched, so it pins the
    // search to the file name. Where header and name disagree, the warning quotes the name's text
    // as it was matched, which also works for 'x', which is no number.
    const std::vector<Case> cases{
        {"the header's", {}, "a/f_100.fits", 9800, 9800, "", std::nullopt},
        {"none without a header",
         {},
         "f_100.fits",
         std::nullopt,
         std::nullopt,
         noPosition,
         std::nullopt,
         "give every frame's position with --positions P1,P2,... or take it from the file names "
         "with --position-from-name REGEX"},
        {"--positions' over the header's",
         {std::vector<double>{7, 8}, std::nullopt},
         "f.fits",
         9800,
         8,
         "",
         std::nullopt},
        {"the name's", fromName(digits), "night/focus_10100.dng", std::nullopt, 10100, "",
         std::nullopt},
        {"a negative name's", fromName(digits), "focus_-250.fits", std::nullopt, -250, "",
         std::nullopt},
        {"the folder's digits are not the name's", fromName("(\\d+)"), "run_7/focus.fits",
         std::nullopt, std::nullopt,
         noPosition + ", and the file name does not match --position-from-name's pattern "
                      "'(\\d+)'",
         std::nullopt},
        {"a name that is no number", fromName("focus_([^.]*)"), "focus_ten.fits", std::nullopt,
         std::nullopt,
         noPosition + ", and what the file name gives, 'ten' (the first group of "
                      "--position-from-name's pattern), is not a number",
         std::nullopt},
        {"a header and a name that agree", fromName(digits), "focus_9800.fits", 9800, 9800, "",
         std::nullopt},
        {"a header and a name that disagree", fromName(digits), "focus_9900.fits", 9800.5, 9800.5,
         "", "the header's position 9800.5 and the name's '9900' disagree; the header's is taken"},
        {"a header and a name that is no number", fromName("focus_([a-z]+)"), "focus_x.fits", 9800,
         9800, "", "the header's position 9800 and the name's 'x' disagree; the header's is taken"},
        {"a header and a name that does not match", fromName(digits), "focus.fits", 9800, 9800, "",
         std::nullopt},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // The frame's index counts from zero, so index 1 takes the 8 from the list 7, 8, ahead of
        // the header's 9800.
        const measure::FramePosition got = measure::framePosition(c.sources, 1, c.file, c.header);
        EXPECT_EQ(got.position, c.position);
        EXPECT_EQ(got.problem, c.problem);
        EXPECT_EQ(got.warning, c.warning);
        EXPECT_EQ(got.hint, c.hint);
    }
}

TEST(FramePositions, APatternThatCannotBeUsedIsRefusedWithItsReason)
{
    struct Case {
        const char *name;
        std::string pattern;
        std::string message;
    };
    // The last row has 256 letters and two parentheses, hence the 258 in its message: the limit
    // counts the whole pattern, not just the group.
    const std::vector<Case> cases{
        {"unclosed group", "(\\d+",
         "--position-from-name's pattern '(\\d+' is not a regular expression it can use: "},
        {"no group", "\\d+",
         "--position-from-name's pattern '\\d+' has no group: put the position's digits in "
         "parentheses, as in '_(\\d+)\\.fits'"},
        {"a group that captures nothing", "(?:\\d+)",
         "--position-from-name's pattern '(?:\\d+)' has no group: put the position's digits in "
         "parentheses, as in '_(\\d+)\\.fits'"},
        {"a back-reference", "(\\d)\\1",
         "--position-from-name's pattern '(\\d)\\1' is not a regular expression it can use: it "
         "has a back-reference, which a name's position needs not and which could take "
         "unbounded time"},
        {"repeats too large", "(a{1000}){1000}",
         "--position-from-name's pattern '(a{1000}){1000}' is not a regular expression it can "
         "use: it is too large to compile (its repeat counts are too large)"},
        {"too long", "(" + std::string(256, 'a') + ")",
         "--position-from-name takes a pattern of at most 256 characters, not 258"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        try {
            NamePosition rule(c.pattern);
            // Reached only when the constructor accepts the pattern; an exception of another type
            // leaves the loop and fails the test as well.
            ADD_FAILURE() << "taken: " << c.pattern;
        } catch (const measure::NamePatternError &error) {
            // Only the beginning is compared, because the unclosed group's message goes on after
            // the colon with a reason that the table does not fix.
            EXPECT_EQ(error.message().substr(0, c.message.size()), c.message);
        }
    }
    // 254 letters and two parentheses make 256, the longest pattern accepted.
    EXPECT_NO_THROW(NamePosition("(" + std::string(254, 'a') + ")"));
}

// Each would take longer than the universe's age in a backtracking search.
TEST(FramePositions, CatastrophicPatternsEndOnTheLongestNames)
{
    // One short of the limit, so that the "!" added below brings the name to exactly the longest
    // length. A longer name would give no match whatever the pattern, and the search would not be
    // put to the test. The "!" also defeats the three patterns anchored at both ends, and the
    // fourth finds no b.
    const std::string name(NamePosition::longestName - 1, 'a');
    for (const std::string pattern : {"^(a+)+$", "^(a|aa)+$", "^((a*)*)*$", "(a|a?)+b"}) {
        SCOPED_TRACE(pattern);
        const measure::NameMatch match = NamePosition(pattern).of(name + "!");
        EXPECT_EQ(match.text, std::nullopt);
    }
    const std::string longest(NamePosition::longestName, '1');
    // One digit over the limit gives no text at all, not a shortened one. The next line shows that
    // the folder is not counted: "d/" and the name are together two characters over the limit, yet
    // the name matches in full.
    EXPECT_EQ(NamePosition("(\\d+)").of("d/" + longest + "1").text, std::nullopt);
    EXPECT_EQ(NamePosition("(\\d+)").of("d/" + longest).text, longest);
}

} // namespace
