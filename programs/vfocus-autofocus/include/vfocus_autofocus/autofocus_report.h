#pragma once

#include "autofocus/focus_run.h"
#include "autofocus/plan.h"

#include <nlohmann/json.hpp>

#include <string>
#include <vector>

namespace vfocus_autofocus {

/// What a finished run prints: best focus ± sigma, the model, where the focuser is, the check
/// frame's width beside the curve's, then a table of the frames.
std::string outcomeText(const autofocus::Outcome &outcome);

/// The outcome as one JSON object: best_focus, sigma, model, final_position, check_width,
/// curve_width, start_position, frames [{position, width, error, stars, file}], and on a
/// failure error {message, focuser}. `keptFiles` says whether the frames' files stay.
nlohmann::ordered_json outcomeJson(const autofocus::Outcome &outcome, bool keptFiles);

/// The line told as a frame has been measured: "frame 3 at 49800: width 2.9134 ± 0.0213
/// (212 stars); best focus 50010 ± 40", or the frame's message when it has no width.
std::string frameLine(const std::vector<autofocus::Frame> &frames,
                      const std::optional<fit::Fit> &fit);

/// The plan as text, or as JSON with positions, moves, frames_at_most, seconds.
std::string planText(const autofocus::Plan &plan, const autofocus::Settings &settings, long start);
nlohmann::ordered_json planJson(const autofocus::Plan &plan, long start);

} // namespace vfocus_autofocus
