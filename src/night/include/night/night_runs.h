#pragma once

#include "fit/fit.h"
#include "fit/model.h"
#include "fit/reading.h"
#include "fit/readings.h"
#include "night/night_fit.h"

#include <cstddef>
#include <optional>
#include <string>
#include <vector>

// A night's runs as their sources give them, and the rules by which they are fitted and enter
// the night's fit.

namespace night {

/// One focus run found in a source of the night.
struct SourceRun {
    /// The source as messages name it: the file as given, or "<stdin>".
    std::string source;
    /// Its place among the runs of its source, from 1; in the night's report, among every run
    /// of the night's sources.
    std::size_t number = 0;
    /// When it started, as its source gives it, with the time zone where it names one;
    /// nothing when the source does not say.
    std::optional<std::string> time;
    /// Whether `time` is when the run ended, for a run whose start its source does not give.
    bool timeAtEnd = false;
    std::optional<std::string> filter;
    /// The optical train or focuser it was made with, as its source names it; empty for none.
    std::string train;
    /// °C
    std::optional<double> temperature;
    /// False for a run its writer stopped before the end, which is listed but not fitted.
    bool completed = true;
    /// None for a source that keeps only each run's result.
    fit::Readings readings;
    /// What the source says about the run, such as readings left out.
    std::vector<fit::Note> warnings;
    /// The best focus the writer itself found, where it gives one.
    std::optional<double> writerFocus;
    /// Why the run cannot be used (a point of its log that is not a number), on its line: it is
    /// listed, and neither fitted nor in the night's fit.
    std::optional<fit::Note> unusable;
};

/// What one source holds.
struct Source {
    /// Its runs in their order there, numbered from 1.
    std::vector<SourceRun> runs;
    /// About the source as a whole, located ("night.analyze:12: ...").
    std::vector<std::string> warnings;
};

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
    fit::Model model = fit::defaultModel;
    std::vector<RunOutcome> runs;
    /// What the sources warn about as a whole, located.
    std::vector<std::string> sourceWarnings;
    /// The night's fit; nothing when it cannot be made, and `error` then says why.
    std::optional<NightFit> night;
    std::string error;
};

/// Numbers the sources' runs from 1 over all of them in order, fits every completed run with
/// `model`, then the night to the runs that have a best focus.
NightReport nightReport(std::vector<Source> sources, fit::Model model,
                        const std::optional<std::string> &reference);

/// The runs of one train of the night, fitted on their own: two focusers focus thousands of
/// steps apart, and one line through both says nothing of either.
struct TrainNight {
    /// As the sources name it; empty for runs whose source names none.
    std::string name;
    /// Its runs keep their numbers among every run of the night.
    NightReport report;
};

/// Numbers the sources' runs from 1 over all of them in order, and makes a report of each
/// train's runs as nightReport does, in the order of the trains' first runs; a night of one
/// train gives one report, the sources' warnings in the first. Runs whose source names no train
/// are of the one train the others name, or a train of their own, "", beside several. With
/// `train`, only that train's runs. Throws night::Error when no run is on `train`.
std::vector<TrainNight> trainNights(std::vector<Source> sources, fit::Model model,
                                    const std::optional<std::string> &reference,
                                    const std::optional<std::string> &train = std::nullopt);

/// The run's outlying entry in the night's fit; null when it is not outlying.
const OutlyingRun *outlierOf(const NightReport &report, const RunOutcome &outcome);

/// "run 4": the run as messages name it.
std::string runName(const SourceRun &run);

} // namespace night
