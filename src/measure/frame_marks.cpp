/*
 * Turns a measured frame into what is drawn of it: a grey image, a mark for each star whether
 * accepted or not, and a caption that sums up the counts. The caption and the marks share the
 * rejection letters, so a letter in the picture can be looked up in the text. Naming the picture
 * files is separate and needs only the frames' paths.
 */
#include "measure/frame_marks.h"

#include <array>
#include <filesystem>
#include <set>
#include <strings.h>

namespace measure {
namespace {

/// "focus_07.fits: 48 stars measured (green), 40 with a FWHM, 12 rejected (red): 2 S saturated,
/// 10 T too small": the stars each width was taken over.
std::string caption(const FrameMeasurement &measurement)
{
    const auto counts = rejectionCounts(measurement.stars);
    std::size_t rejected = 0;
    for (const std::size_t count : counts)
        rejected += count;
    // Accepted stars are what the counts leave over, which holds as long as rejections does not
    // list none.
    const std::size_t accepted = measurement.stars.size() - rejected;
    // Can be below the accepted count, since measureFrame fits only the brightest stars and some
    // fits give no width.
    const std::size_t fitted = measurement.fwhm ? measurement.fwhm->stars : 0;
    std::string text = std::filesystem::path(measurement.file).filename().string();
    text.append(": ").append(std::to_string(accepted));
    text.append(accepted == 1 ? " star measured (green), " : " stars measured (green), ");
    text.append(fitted > 0 ? std::to_string(fitted) : std::string("none")).append(" with a FWHM, ");
    text.append(std::to_string(rejected)).append(" rejected (red)");
    const char *separator = ": ";
    // The counts stand in the order of rejections, so one index serves both. Reasons with no stars
    // are left out, and without any rejected star the text ends at "(red)".
    for (std::size_t i = 0; i < rejections.size(); ++i) {
        if (counts[i] == 0)
            continue;
        text.append(separator).append(std::to_string(counts[i])).append(" ");
        text.append(1, rejectionLetter(rejections[i])).append(" ");
        text.append(rejectionName(rejections[i]));
        separator = ", ";
    }
    return text;
}

/// The frame's file name without its ending; fpack's and gzip's endings go with the one they
/// wrap (focus.fits.fz: focus).
std::string pictureStem(const std::string &frame)
{
    std::filesystem::path name = std::filesystem::path(frame).filename();
    const std::string ending = name.extension().string();
    name = name.stem();
    // Only a wrapper's ending costs the name a second one, in either case of letters: M1.FIT.GZ
    // gives M1, but run.v2.fits gives run.v2.
    if (strcasecmp(ending.c_str(), ".fz") == 0 || strcasecmp(ending.c_str(), ".gz") == 0)
        name = name.stem();
    return name.string();
}

} // namespace

char rejectionLetter(Rejection rejection) noexcept
{
    switch (rejection) {
    // The null character, standing for no letter, not the digit.
    case Rejection::none: return 0;
    case Rejection::saturated: return 'S';
    case Rejection::edge: return 'E';
    case Rejection::blended: return 'B';
    case Rejection::tiny: return 'T';
    case Rejection::faint: return 'F';
    case Rejection::extended: return 'X';
    }
    return 0;
}

std::vector<plot::FrameMark> frameMarks(const std::vector<Star> &stars)
{
    std::vector<plot::FrameMark> marks;
    marks.reserve(stars.size());
    for (const Star &star : stars)
        marks.push_back({star.x, star.y, star.radius, star.rejection == Rejection::none,
                         rejectionLetter(star.rejection), star.hfr, star.fwhm});
    return marks;
}

// Both arguments must belong to the same frame, as the marks are placed by the measurement's star
// positions.
plot::FramePicture framePicture(const Frame &frame, const FrameMeasurement &measurement)
{
    plot::FramePicture picture;
    picture.grey =
        plot::greyPicture(frame.pixels.data(), frame.pixels.size(), frame.width, frame.height);
    picture.marks = frameMarks(measurement.stars);
    picture.caption = caption(measurement);
    return picture;
}

std::vector<std::string> pictureFiles(const std::vector<std::string> &frames,
                                      const std::string &folder)
{
    std::vector<std::string> files;
    files.reserve(frames.size());
    std::set<std::string> taken;
    for (const std::string &frame : frames) {
        const std::string stem = pictureStem(frame);
        std::string name = stem + ".png";
        // A failed insert means the name is taken, so the next number is tried. a/focus.fits and
        // b/focus.fits give focus.png and focus-2.png; a later focus-2.fits then becomes
        // focus-2-2.png. The result keeps one path per frame, in the frames' order.
        for (int number = 2; !taken.insert(name).second; ++number)
            name = stem + "-" + std::to_string(number) + ".png";
        files.push_back((std::filesystem::path(folder) / name).string());
    }
    return files;
}

} // namespace measure
