#pragma once

#include "measure/frame.h"

#include <array>
#include <cstddef>
#include <optional>
#include <string>
#include <vector>

namespace measure {

/// Why a detection is not used as a star.
enum class Rejection {
    none,
    /// A pixel at or above the frame's saturation level.
    saturated,
    /// Its measuring circle leaves the frame.
    edge,
    /// Split from a neighbour by deblending, another detection inside its measuring circle, or
    /// alone in a crowded field where it is stars run together.
    blended,
    /// Smaller than a star can be, or its light in a few sharp pixels however far apart: hot
    /// pixels and cosmic rays.
    tiny,
    /// Its flux is less than minimumSignalToNoise times the noise in its measuring circle.
    faint,
    /// Far wider than the frame's stars, which share one half-flux radius: a galaxy, a nebula.
    extended,
};

/// The reason's name ("saturated", "at the edge", ...).
const char *rejectionName(Rejection rejection) noexcept;

/// The reasons a star is rejected for, in the order messages and reports give them.
inline constexpr std::array rejections{Rejection::saturated, Rejection::edge,  Rejection::blended,
                                       Rejection::tiny,      Rejection::faint, Rejection::extended};

inline constexpr double minimumSignalToNoise = 15;

/// One detection, measured at the frame's full resolution. Positions are in pixels from the
/// centre of the first pixel.
struct Star {
    double x = 0;
    double y = 0;
    /// Half-flux radius: the radius about the centre that holds half the flux inside the
    /// measuring circle (`radius`).
    double hfr = 0;
    /// FWHM of the fitted Moffat profile, when the star is no ring and the fit converged.
    std::optional<double> fwhm;
    /// Moffat β of that fit.
    std::optional<double> beta;
    /// Background-subtracted flux in the measuring circle, and the highest pixel above the sky.
    double flux = 0;
    double peak = 0;
    /// 1 - b/a of the light's second moments.
    double ellipticity = 0;
    /// The radius of the measuring circle, and the sky's level about the star.
    double radius = 0;
    double sky = 0;
    /// A defocused star: brighter in a ring than at its centre.
    bool ring = false;
    Rejection rejection = Rejection::none;
};

/// How many of `stars` each reason rejects, in the order of `rejections`.
std::array<std::size_t, rejections.size()> rejectionCounts(const std::vector<Star> &stars);

/// A width over a frame's accepted stars.
struct FrameWidth {
    /// The median.
    double value = 0;
    /// Its standard error: the robust spread (1.4826 · MAD) over √n.
    double error = 0;
    std::size_t stars = 0;
};

struct FrameMeasurement {
    std::string file;
    int width = 0;
    int height = 0;
    FrameHeader header;
    std::vector<std::string> notes;
    /// The sky's median level and its noise per pixel.
    double background = 0;
    double backgroundRms = 0;
    /// The level the stars were held to, when one is known.
    std::optional<SaturationLevel> saturation;
    /// Every detection, accepted or not.
    std::vector<Star> stars;
    std::size_t accepted = 0;
    /// Over the accepted stars; nothing when none is accepted (or none has a FWHM).
    std::optional<FrameWidth> hfr;
    std::optional<FrameWidth> fwhm;
    /// Why no star can be measured, when none is accepted.
    std::optional<std::string> problem;
};

/// Which stars' Moffat profiles are fitted. A run that tells half-flux radii alone needs only
/// those that decide a star's rejection (light within a pixel of its centre, see
/// frame_measurement.cpp): its stars and its half-flux radii are the same, and no FWHM is known.
enum class Profiles {
    fitted,
    forRejectionOnly,
};

/// What the user sets for measuring every frame, and what the run needs told.
struct MeasureSettings {
    /// The saturation level, in place of the header's or the data's.
    std::optional<double> saturation;
    Profiles profiles = Profiles::fitted;
};

/// Finds and measures the stars of one frame. Throws measure::Error when star detection fails
/// (out of memory, an object too large for the pixel stack).
FrameMeasurement measureFrame(const Frame &frame, const MeasureSettings &settings = {});

/// The median and robust error of `values` (which it reorders); nothing for none.
std::optional<FrameWidth> robustWidth(std::vector<double> values);

} // namespace measure
