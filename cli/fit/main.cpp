#include "cli/json_output.h"
#include "cli/program_output.h"
#include "cli/terminal_text.h"
#include "cli/usage_error.h"
#include "fit_options.h"
#include "fit_plot.h"
#include "fit_report.h"
#include "frame_run.h"
#include "measure/frame.h"

#include "fit/error.h"
#include "fit/model.h"
#include "fit/run.h"
#include "plot/error.h"
#include "runfile/location.h"
#include "runfile/run_file.h"

#include <algorithm>
#include <nlohmann/json.hpp>

#include <iostream>
#include <malloc.h>
#include <optional>
#include <string>
#include <vector>

namespace {

using Json = nlohmann::ordered_json;

std::vector<std::string> locatedAll(const std::string &source, const std::vector<fit::Note> &notes)
{
    std::vector<std::string> located;
    located.reserve(notes.size());
    for (const fit::Note &note : notes)
        located.push_back(runfile::located(source, note.line, note.text));
    return located;
}

/// Reads and fits the run; fills `report` and `run` and returns the exit status. Throws
/// runfile::Error when the file cannot be read and fit::Error when the run cannot be fitted by
/// any model; a model that cannot be fitted is reported in its place.
int fitRun(const cli::FitOptions &options, bool frames, const std::string &source,
           cli::FitReport &report, std::optional<fit::Run> &run)
{
    if (frames) {
        const cli::FrameRun measured = cli::measureRun(options.files, options.width, {});
        for (const std::string &message : measured.messages)
            std::cerr << "vfocus-fit: " << cli::escapeControls(message) << '\n';
        std::vector<fit::Reading> readings;
        for (const cli::FrameReading &frame : measured.readings)
            readings.push_back({frame.position, frame.width.value, frame.width.error, 0});
        run.emplace(std::move(readings));
    } else {
        runfile::RunFile file = runfile::readRun(options.file);
        report.fileWarnings = locatedAll(source, file.warnings);
        report.report = file.report;
        run.emplace(std::move(file.readings));
    }

    int status = 0;
    for (const fit::Model model : options.models) {
        cli::ModelOutcome outcome;
        outcome.model = model;
        try {
            outcome.fit = options.rejectOutliers ? fit::fitModelRejectingOutliers(model, *run)
                                                 : fit::fitModel(model, *run);
            report.fitWarnings.push_back(locatedAll(source, outcome.fit->warnings));
            // The run's own warnings come first in every fit; the text lists them once.
        } catch (const fit::Error &error) {
            outcome.error = runfile::located(source, error.line(), error.message());
            outcome.errorLine = error.line();
            report.fitWarnings.emplace_back();
            status = 1;
        }
        report.outcomes.push_back(std::move(outcome));
    }
    return status;
}

// What a plot request comes to when no fit could be made to draw.
constexpr const char *noPlotWritten = "no plot written";

/// Draws the fits that could be made into the requested picture. Returns why no picture was
/// written, or nothing when it was.
std::optional<std::string> drawFits(const cli::PlotRequest &request, const fit::Run &run,
                                    const cli::FitReport &report)
{
    if (std::none_of(report.outcomes.begin(), report.outcomes.end(),
                     [](const cli::ModelOutcome &outcome) { return outcome.fit.has_value(); }))
        return noPlotWritten;
    try {
        cli::writeFitPlot(request, run, report.outcomes);
    } catch (const plot::Error &error) {
        // The file's error, or the drawing module's.
        return error.message();
    }
    return std::nullopt;
}

/// With --json, what became of the picture: {"file": ...}, and "error" when none was written.
void addPlotJson(Json &object, const cli::PlotRequest &request,
                 const std::optional<std::string> &error)
{
    Json plotted{{"file", request.file}};
    if (error)
        plotted["error"] = Json{{"message", *error}};
    object["plot"] = plotted;
}

void reportPlotError(const std::string &error)
{
    std::cerr << "vfocus-fit: " << cli::escapeControls(error) << '\n';
}

int run(const cli::FitOptions &options, bool frames)
{
    const std::string source = frames                ? "frames"
                               : options.file == "-" ? std::string(runfile::standardInputName)
                                                     : options.file;
    cli::FitReport report;
    std::optional<fit::Run> fittedRun;
    int status = 0;
    try {
        status = fitRun(options, frames, source, report, fittedRun);
    } catch (const fit::Error &error) {
        // A file that cannot be read (runfile::Error) or a run no model can use.
        const std::string message = runfile::located(source, error.line(), error.message());
        if (options.json) {
            Json object = cli::errorJson(message, error.line());
            if (options.plot)
                addPlotJson(object, *options.plot, noPlotWritten);
            cli::printJson(object);
        } else {
            std::cerr << cli::escapeControls(message) << '\n';
            if (options.plot)
                reportPlotError(noPlotWritten);
        }
        return 1;
    }
    if (!options.json) {
        std::cout << cli::reportText(report);
        for (const cli::ModelOutcome &outcome : report.outcomes)
            if (!outcome.fit)
                std::cerr << cli::escapeControls(outcome.error) << '\n';
        for (const std::string &warning : cli::distinctWarnings(report))
            std::cerr << "warning: " << cli::escapeControls(warning) << '\n';
    }
    // After the results, which stand even when the picture cannot be written; the JSON object
    // waits for it, to say what became of it.
    std::optional<std::string> plotError;
    if (options.plot) {
        plotError = drawFits(*options.plot, *fittedRun, report);
        if (plotError)
            status = 1;
    }
    if (options.json) {
        Json object = cli::reportJson(report);
        if (options.plot)
            addPlotJson(object, *options.plot, plotError);
        cli::printJson(object);
    } else if (plotError) {
        reportPlotError(*plotError);
    }
    return status;
}

} // namespace

int main(int argc, char **argv)
{
    // A long run passes through several arrays of a million readings, each freed before the
    // next is made. glibc gives each block that large its own mapping and returns it on free,
    // so every new array faults in fresh, zeroed pages; kept on the heap, they are reused (a
    // third fewer page faults on 10^5 readings). See mallopt(3).
    mallopt(M_MMAP_THRESHOLD, 1 << 30);
    mallopt(M_TRIM_THRESHOLD, 1 << 30);
    cli::FitOptions options;
    try {
        options = cli::parseFitOptions(std::vector<std::string>(argv + 1, argv + argc));
    } catch (const cli::UsageError &error) {
        return cli::reportUsageError("vfocus-fit", error, cli::fitUsageText());
    }
    // Frames are told from a run file by their content; a run file is one file.
    const bool frames = options.action == cli::CommandLine::Action::Run && !options.listModels &&
                        !options.files.empty() && measure::isFrameFile(options.files.front());
    if (options.files.size() > 1 && !frames)
        return cli::reportUsageError(
            "vfocus-fit",
            cli::UsageError("expected at most one FILE, got " + std::to_string(options.files.size())),
            cli::fitUsageText());
    int status = 0;
    switch (options.action) {
    case cli::CommandLine::Action::Help: std::cout << cli::fitHelpText(); break;
    case cli::CommandLine::Action::Version: std::cout << cli::versionText("vfocus-fit"); break;
    case cli::CommandLine::Action::Run:
        if (options.listModels) {
            std::cout << cli::modelListText();
            break;
        }
        try {
            status = run(options, frames);
        } catch (const std::exception &error) {
            std::cerr << "vfocus-fit: " << cli::escapeControls(error.what()) << '\n';
            status = 1;
        }
        break;
    }
    return cli::checkedOutput("vfocus-fit", status);
}
