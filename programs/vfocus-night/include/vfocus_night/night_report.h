#pragma once

#include "vfocus_night/night_sources.h"

#include "fit/fit.h"
#include "fit/model.h"
#include "night/night_fit.h"
#include "night/night_runs.h"

#include <nlohmann/json.hpp>

#include <optional>
#include <string>
#include <vector>

namespace vfocus_night {

/// The text form for stdout: the table of runs, the coefficient, the offsets, outlying runs.
std::string nightText(const night::NightReport &report);
/// The warnings for stderr, in order: the sources', each run's, then the night's.
std::vector<std::string> nightWarnings(const night::NightReport &report);
/// The JSON form.
nlohmann::ordered_json nightJson(const night::NightReport &report);

/// For a night of several trains: the model, then for each train "Train NAME, N runs:", its
/// table of runs and its fit.
std::string trainsText(const std::vector<night::TrainNight> &trains);
/// Each train's warnings in turn, the night's own named with their train.
std::vector<std::string> trainsWarnings(const std::vector<night::TrainNight> &trains);
/// {"model", "runs": every run, "trains": [{"name", "runs": their numbers, and the rest of
/// nightJson's keys}]}.
nlohmann::ordered_json trainsJson(const std::vector<night::TrainNight> &trains);

/// How a filter is shown: its name, or "(none)" for runs whose source names none.
std::string filterShown(const std::string &filter);
/// "-23.4 ± 0.6 steps/°C", or "none" without a coefficient.
std::string coefficientText(const night::NightFit &night);
/// "+35.0 ± 3.3", "−18.4 ± 3.1", or "0" for the reference filter.
std::string offsetText(const night::FilterFocus &filter, const std::string &reference);

} // namespace vfocus_night
