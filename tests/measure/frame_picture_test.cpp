#include "measure/frame_marks.h"

#include <gtest/gtest.h>

#include <optional>
#include <set>
#include <string>
#include <vector>

namespace {

using measure::Rejection;

// Each frame's picture is named after it, and no two frames get the same file.
TEST(PictureFiles, NameEachFrameAfterItsFileWithoutOverwritingAnother)
{
    const std::vector<std::pair<std::vector<std::string>, std::vector<std::string>>> cases{
        {{"focus_01.fits", "night/focus_02.FIT"}, {"out/focus_01.png", "out/focus_02.png"}},
        // fpack's and gzip's endings go with the frame's own.
        {{"packed.fits.fz", "zipped.fits.gz", "raw.CR2", "bare"},
         {"out/packed.png", "out/zipped.png", "out/raw.png", "out/bare.png"}},
        // The same name in two folders, or with two endings, or given twice; a later frame
        // whose own name an earlier one took.
        {{"a/f.fits", "b/f.fits", "f.cr2", "f-2.fits", "a/f.fits"},
         {"out/f.png", "out/f-2.png", "out/f-3.png", "out/f-2-2.png", "out/f-4.png"}},
        {{"dots.in.name.fits"}, {"out/dots.in.name.png"}},
    };
    for (const auto &[frames, pictures] : cases) {
        const std::vector<std::string> named = measure::pictureFiles(frames, "out");
        EXPECT_EQ(named, pictures) << frames.front();
        EXPECT_EQ(std::set<std::string>(named.begin(), named.end()).size(), named.size());
    }
}

// The marks carry the measured stars' places, measuring radii, and their reasons as letters;
// the caption counts them by reason.
TEST(FramePicture, MarksEveryStarWithItsReason)
{
    measure::Frame frame;
    frame.file = "night/focus_03.fits";
    frame.width = 40;
    frame.height = 30;
    frame.pixels.assign(40 * 30, 100.f);
    measure::FrameMeasurement measured;
    measured.file = frame.file;
    for (const auto &[x, rejection] : {std::pair{5.0, Rejection::none},
                                       {10.0, Rejection::saturated},
                                       {15.0, Rejection::edge},
                                       {20.0, Rejection::blended},
                                       {25.0, Rejection::tiny},
                                       {30.0, Rejection::faint},
                                       {35.0, Rejection::tiny}}) {
        measure::Star star;
        star.x = x;
        star.y = 7;
        star.radius = 3;
        star.hfr = x / 10;
        if (rejection == Rejection::none)
            star.fwhm = 2.5;
        star.rejection = rejection;
        measured.stars.push_back(star);
    }
    const plot::FramePicture picture = measure::framePicture(frame, measured);
    EXPECT_EQ(picture.grey.width, 40);
    EXPECT_EQ(picture.grey.height, 30);
    std::string letters;
    for (const plot::FrameMark &mark : picture.marks) {
        EXPECT_EQ(mark.y, 7);
        EXPECT_EQ(mark.radius, 3);
        // Each star's widths, for a window to name.
        EXPECT_EQ(mark.hfr, mark.x / 10);
        EXPECT_EQ(mark.fwhm, mark.accepted ? std::optional(2.5) : std::nullopt);
        letters += mark.accepted ? '.' : mark.reason;
    }
    EXPECT_EQ(letters, ".SEBTFT");
    EXPECT_EQ(picture.caption, "focus_03.fits: 1 star measured (green), none with a FWHM, 6 "
                               "rejected (red): 1 S saturated, 1 E at the edge, 1 B blended, 2 T "
                               "too small, 1 F too faint");
    measured.fwhm = measure::FrameWidth{2.5, 0.1, 1};
    EXPECT_TRUE(measure::framePicture(frame, measured)
                    .caption.starts_with("focus_03.fits: 1 star measured (green), 1 with a "
                                         "FWHM, 6 rejected (red): "));
}

} // namespace
