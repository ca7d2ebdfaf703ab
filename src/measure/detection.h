#pragma once

#include "measure/frame.h"

#include "sep_api.h"

#include <memory>
#include <optional>
#include <vector>

namespace measure {

/// A detection, in full-resolution pixels.
struct Detection {
    double x = 0;
    double y = 0;
    int xmin = 0, xmax = 0, ymin = 0, ymax = 0;
    /// The flux SEP found above the threshold, for telling faint neighbours from bright ones.
    double flux = 0;
    /// Split from a neighbour by deblending.
    bool deblended = false;
};

/// The detection's reach from its centre to the farthest side of its box, at least a pixel.
double extentOf(const Detection &detection);

struct BackgroundFree {
    void operator()(sep_bkg *background) const noexcept { sep_bkg_free(background); }
};

/// The sky and the detections of a frame.
struct Detections {
    std::vector<Detection> list;
    /// The sky's map, over the detection image.
    std::unique_ptr<sep_bkg, BackgroundFree> sky;
    /// The detection image's pixels span this many frame pixels a side.
    int binning = 1;
    /// The sky's median level, and its noise per frame pixel.
    double level = 0;
    double rms = 0;
    /// The level at and above which the frame's pixels are saturated, when it is known.
    std::optional<SaturationLevel> saturation;

    /// The sky's level at frame pixel (x, y).
    double skyAt(double x, double y) const;
};

/// Sets SEP's process-wide limits, once for the process: sep_extract reads them on every call
/// from every thread, so they are set before any frame is measured and never changed.
void configureDetection();

/// The detection threshold, in units of the sky's noise per frame pixel, on the detection image
/// smoothed by SEP's default 3 × 3 kernel, and the least number of pixels a detection has.
inline constexpr float detectionThreshold = 2.0f;
inline constexpr int detectionMinimumArea = 5;

/// Maps the sky and finds the objects above it. Frames of a megapixel and more are binned 2 × 2
/// for both, which leaves a quarter of the pixels to search and loses no star a width can be
/// measured on; the stars are measured at full resolution.
Detections detect(const Frame &frame);

} // namespace measure
