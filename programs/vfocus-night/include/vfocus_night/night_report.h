#pragma once

#include "vfocus_night/night_sources.h"

#include "fit/fit.h"
#include "fit/model.h"
#include "night/night_fit.h"

#include <nlohmann/json.hpp>

#include <optional>
#include <string>
#include <vector>

namespace cli {

/// One run of the night and what came of fitting it.
struct RunOutcome {
    /// The run as found, without its readings once fitted.
    SourceRun run;
    /// Its fit, for a completed run that could be fitted.
    std::optional<fit::Fit> fit;
    /// Its best focus and sigma in the night: its fit's, or the writer's own result (sigma
    /// unknown) for a run whose source keeps no readings; nothing for a run without either.
    std::optional<double> bestFocus;
    double sigma = 0;
    bool writersResult = false;
    /// Why a completed run could not be fitted, located ("night.json:12: run 4: ..."), and the
    /// line it is about.
    std::string error;
    std::size_t errorLine = 0;
    /// What the source and the fit warn about, located.
    std::vector<std::string> warnings;
    /// Its index among the runs the night is fitted to.
    std::optional<std::size_t> nightIndex;
};

/// Everything vfocus-night reports.
struct NightReport {
    fit::Model model = fit::Model::hyperbola;
    std::vector<RunOutcome> runs;
    /// What the sources warn about as a whole, located.
    std::vector<std::string> sourceWarnings;
    /// The night's fit; nothing when it cannot be made, and `error` then says why.
    std::optional<night::NightFit> night;
    std::string error;
};

/// Numbers the sources' runs from 1 over all of them in order, fits every completed run with
/// `model`, then the night to the runs that have a best focus.
NightReport nightReport(std::vector<Source> sources, fit::Model model,
                        const std::optional<std::string> &reference);

/// The text form for stdout: the table of runs, the coefficient, the offsets, outlying runs.
std::string nightText(const NightReport &report);
/// The warnings for stderr, in order: the sources', each run's, then the night's.
std::vector<std::string> nightWarnings(const NightReport &report);
/// The JSON form.
nlohmann::ordered_json nightJson(const NightReport &report);

/// The run's outlying entry in the night's fit; null when it is not outlying.
const night::OutlyingRun *outlierOf(const NightReport &report, const RunOutcome &outcome);
/// How a filter is shown: its name, or "(none)" for runs whose source names none.
std::string filterShown(const std::string &filter);
/// "-23.4 ± 0.6 steps/°C", or "none" without a coefficient.
std::string coefficientText(const night::NightFit &night);
/// "+35.0 ± 3.3", "−18.4 ± 3.1", or "0" for the reference filter.
std::string offsetText(const night::FilterFocus &filter, const std::string &reference);

} // namespace cli
