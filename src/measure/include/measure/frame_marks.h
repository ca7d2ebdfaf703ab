#pragma once

#include "measure/frame.h"
#include "measure/measurement.h"
#include "plot/frame_picture.h"

#include <string>
#include <vector>

namespace measure {

/// The letter a rejected star is marked with on its frame's picture: S saturated, E at the edge,
/// B blended, T too small, F too faint, X extended.
char rejectionLetter(Rejection rejection) noexcept;

/// Each of `stars` as its frame's picture marks it: where it was measured, the radius, and
/// whether it was measured or rejected, with the letter of the reason, and its widths.
std::vector<plot::FrameMark> frameMarks(const std::vector<Star> &stars);

/// What a person is to see of a measured frame: its pixels in grey, scaled down, each star
/// circled where it was measured, and a caption that names the frame and counts its stars by
/// what became of them.
plot::FramePicture framePicture(const Frame &frame, const FrameMeasurement &measurement);

/// The pictures' files of `frames` in `folder`: each frame's file name without its ending (.fits,
/// .fits.fz, .cr2 ...) and ".png". A name an earlier frame has taken (frames of the same name in
/// other folders, or of other endings) gets "-2", "-3" ... before ".png", so that no picture
/// writes over another.
std::vector<std::string> pictureFiles(const std::vector<std::string> &frames,
                                      const std::string &folder);

} // namespace measure
