#pragma once

#include "frame_run.h"

#include <nlohmann/json.hpp>

#include <string>

namespace cli {

/// The run as vfocus-fit reads it: "position,width,error,stars,temperature,file", then one line
/// a frame that gives a reading.
std::string runCsv(const FrameRun &run);

/// Every figure of every frame, those left out too (with the reason as "problem").
nlohmann::ordered_json runJson(const FrameRun &run, WidthKind kind);

/// Every star of every frame: "file,x,y,hfr,fwhm,beta,flux,peak,ellipticity,ring,radius,sky,
/// rejection".
std::string starsCsv(const FrameRun &run);

/// `text` as one CSV cell: quoted, with its quotes doubled, when it holds a comma, a quote or a
/// line break.
std::string csvCell(const std::string &text);

} // namespace cli
