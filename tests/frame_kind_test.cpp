/*
 * Checks that a frame is recognised by its leading bytes alone, first on byte strings in memory
 * and then on files written to the temporary folder. The second part adds what only a path can
 * bring: a folder, and a file that does not exist.
 */
#include "measure/frame_kind.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <string_view>

namespace {

using namespace std::string_view_literals;

TEST(FrameKind, TellsFramesByTheirFirstBytes)
{
    // The sv suffix keeps the zero bytes: as a plain C string "MMOR\0\0\0\x08" would end after
    // four bytes instead of eight.
    const struct {
        std::string_view start;
        bool frame;
    } cases[] = {
        {"SIMPLE  =                    T"sv, true},
        {"II*\0\x08\0\0\0"sv, true},              // TIFF-based raw, little-endian
        {"MM\0*\0\0\0\x08"sv, true},              // ... and big-endian
        {"\0\0\0\030ftypcrx \0\0\0\x01"sv, true}, // Canon CR3
        {"FUJIFILMCCD-RAW 0201"sv, true},         // Fujifilm RAF
        {"IIRO\x08\0\0\0"sv, true},               // Olympus ORF
        {"IIRS\x08\0\0\0"sv, true},
        {"MMOR\0\0\0\x08"sv, true},
        {"IIU\0\x08\0\0\0"sv, true}, // Panasonic RW2
        {"SIMPLE ="sv, false},       // a card cut short
        {"1000,5\n1100,4\n"sv, false},
        {"{\"AutoFocuserName\": 1}"sv, false},
        {"II*"sv, false},
        {"\0\0\0\030ftypheic"sv, false}, // another ISO media file
        {""sv, false},
    };
    for (const auto &[start, frame] : cases)
        EXPECT_EQ(measure::beginsAsFrame(start), frame) << std::string(start);
    EXPECT_TRUE(measure::beginsAsFits("SIMPLE  =                    T"sv));
    // The FITS check is the narrower one: a TIFF start is a frame above but not FITS.
    EXPECT_FALSE(measure::beginsAsFits("II*\0"sv));
}

TEST(FrameKind, ReadsTheStartOfAFile)
{
    const std::filesystem::path folder = testing::TempDir();
    const std::filesystem::path frame = folder / "frame_kind_test.cr2";
    const std::filesystem::path text = folder / "frame_kind_test.csv";
    // The unnamed stream is destroyed at the end of the statement, which flushes and closes the
    // file before it is read.
    std::ofstream(frame, std::ios::binary) << "II*\0\x10\0\0\0CR\x02\0"sv;
    std::ofstream(text) << "1000,5\n"sv;
    EXPECT_TRUE(measure::isFrameFile(frame.string()));
    EXPECT_FALSE(measure::isFrameFile(text.string()));
    EXPECT_FALSE(measure::isFrameFile(folder.string()));
    EXPECT_FALSE(measure::isFrameFile((folder / "frame_kind_test.missing").string()));
    std::filesystem::remove(frame);
    std::filesystem::remove(text);
}

} // namespace
