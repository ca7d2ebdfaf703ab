#pragma once

#include "plot/grey_picture.h"

#include <optional>
#include <string>
#include <vector>

// The picture of a measured frame with its stars circled, drawn by the drawing module
// (plot/draw/) so that the programs that ask for it link no Qt.

namespace plot {

/// A star on a frame's picture: where it is, in the frame's pixels from the centre of the first,
/// the radius it was measured in, and whether it was measured or rejected, with the letter of
/// the reason.
struct FrameMark {
    double x = 0;
    double y = 0;
    double radius = 0;
    bool accepted = true;
    /// The reason a rejected star is rejected, as one letter beside its circle.
    char reason = 0;
    /// The star's half-flux radius and the FWHM of its fitted profile when it has one, in the
    /// frame's pixels, for a window to name; the picture file draws neither.
    double hfr = 0;
    std::optional<double> fwhm;
};

/// The least radius, in pixels of the picture, a star's circle is drawn with: a star of a pixel
/// or two still gets a circle one can see.
inline constexpr double smallestStarCircle = 4;

/// A frame's picture: its pixels in grey (greyPicture), its stars, and a line of text at the top.
struct FramePicture {
    GreyPicture grey;
    std::vector<FrameMark> marks;
    std::string caption;
};

/// Writes `picture` as a PNG file at `path`, the grey frame at its own size with each star
/// circled in its colour (palette.h: measuredStarRgb, rejectedStarRgb), the letter of each
/// rejected star's reason beside it, and the caption. The file is replaced only once the whole
/// picture is written, and no display is needed. The drawing is done in the drawing module
/// `vfocus-plot.so`, found and loaded as writePlotWithModule does (plot_module.h), in the
/// calling thread; a process draws from one thread only.
///
/// Throws plot::Error: "cannot write the picture 'PATH': REASON" when the file cannot be
/// written, "the frame's picture has no pixels" for an empty one, and the loader's errors.
void writeFramePictureWithModule(const FramePicture &picture, const std::string &path);

/// The module's entry point for writeFramePictureWithModule, exported under
/// writeFramePictureEntryName: the error's message in `error` and false in place of the
/// exception, which is not to cross the module's boundary.
using WriteFramePictureEntry = bool(const FramePicture &picture, const std::string &path,
                                    std::string &error) noexcept;
inline constexpr const char *writeFramePictureEntryName = "vfocus_write_frame_picture";

} // namespace plot
