#pragma once

#include "measure/frame_run.h"

#include <nlohmann/json.hpp>

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace vfocus_measure {

/// The run as vfocus-fit reads it: "position,width,error,stars,temperature,file", then one line
/// a frame that gives a reading.
std::string runCsv(const measure::FrameRun &run);

/// Every figure of every frame, those left out too (with the reason as "problem"), and the file
/// of its picture as "picture" when `pictures` (one a frame, or none) has one.
nlohmann::ordered_json runJson(const measure::FrameRun &run, measure::WidthKind kind,
                               const std::vector<std::optional<std::string>> &pictures = {});

/// The first line of starsCsv.
inline constexpr std::string_view starsCsvHeader =
    "file,x,y,hfr,fwhm,beta,flux,peak,ellipticity,ring,radius,sky,rejection";

/// Every star of every frame: starsCsvHeader, then a line a star.
std::string starsCsv(const measure::FrameRun &run);

} // namespace vfocus_measure
