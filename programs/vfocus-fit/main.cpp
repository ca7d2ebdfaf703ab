#include "cli/json_output.h"
#include "cli/output_file.h"
#include "cli/program_main.h"
#include "cli/rereadable_inputs.h"
#include "cli/terminal_text.h"
#include "cli/usage_error.h"
#include "vfocus_fit/fit_options.h"
#include "vfocus_fit/fit_plot.h"
#include "vfocus_fit/fit_runs.h"

#include "fit/fit_error.h"
#include "fit/model.h"
#include "fit/run.h"
#include "frames/frames.h"
#include "measure/frame_kind.h"
#include "plot/plot_error.h"
#include "report/fit_report.h"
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

/// The frames measured, as the run to fit. Throws fit::Error when they make no run.
void measureFrames(const vfocus_fit::FitOptions &options, std::optional<fit::Run> &run)
{
    frames::MeasuredRun measured =
        frames::measureRunWithModule(options.files, options.width, options.positions);
    for (const std::string &message : measured.messages)
        std::cerr << "vfocus-fit: " << cli::escapeControls(message) << '\n';
    run.emplace(std::move(measured.readings));
}

/// The chosen run of the files, as the run to fit, named in the report. Throws fit::Error when
/// no model can use it.
void takeRun(vfocus_fit::ChosenRun chosen, report::FitReport &report, std::optional<fit::Run> &run)
{
    if (!chosen.title.empty()) {
        report.runTitle = chosen.title;
        report.run = vfocus_fit::runJson(chosen.entry);
    }
    report.fileWarnings = locatedAll(chosen.entry.source, chosen.file.warnings);
    report.report = chosen.file.report;
    run.emplace(std::move(chosen.file.readings));
}

/// Fits every model asked for to the run; fills `report` and returns the exit status. A model
/// that cannot be fitted is reported in its place.
int fitModels(const vfocus_fit::FitOptions &options, const std::string &source,
              report::FitReport &report, const fit::Run &run)
{
    int status = 0;
    for (const fit::Model model : options.models) {
        report::ModelOutcome outcome;
        outcome.model = model;
        try {
            outcome.fit = options.rejectOutliers ? fit::fitModelRejectingOutliers(model, run)
                                                 : fit::fitModel(model, run);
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
                                    const report::FitReport &report)
{
    if (std::none_of(report.outcomes.begin(), report.outcomes.end(),
                     [](const report::ModelOutcome &outcome) { return outcome.fit.has_value(); }))
        return noPlotWritten;
    try {
        vfocus_fit::writeFitPlot(request, run, report.outcomes);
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

/// Prints what stopped the run: the message, or {"error": ...} with --json, and that no picture
/// was drawn. Returns the exit status.
int failed(const vfocus_fit::FitOptions &options, const std::string &message, std::size_t line)
{
    if (options.json) {
        Json object = report::errorJson(message, line);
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

/// The run files given, or standard input.
std::vector<std::string> runFiles(const vfocus_fit::FitOptions &options)
{
    return options.files.empty() ? std::vector<std::string>{"-"} : options.files;
}

int listRuns(const vfocus_fit::FitOptions &options)
{
    vfocus_fit::RunList list;
    try {
        list = vfocus_fit::listRuns(runFiles(options));
    } catch (const cli::SourceError &error) {
        return failed(options, error.message(), error.line());
    }
    if (options.json) {
        cli::printJson(vfocus_fit::runListJson(list));
    } else {
        std::cout << cli::escapeControlsByLine(vfocus_fit::runListText(list.runs));
        for (const std::string &warning : list.warnings)
            std::cerr << "warning: " << cli::escapeControls(warning) << '\n';
    }
    return 0;
}

/// The command line, and whether its files are frames to measure rather than run files.
struct FitCommand : vfocus_fit::FitOptions {
    bool frames = false;
};

FitCommand parse(const std::vector<std::string> &arguments)
{
    FitCommand command{vfocus_fit::parseFitOptions(arguments)};
    if (command.action == cli::CommandLine::Action::Run)
        cli::makeRereadable(command.files);
    // Frames are told from a run file by their content; a run file is one file.
    command.frames = command.action == cli::CommandLine::Action::Run && !command.listModels &&
                     !command.listRuns && !command.run && !command.files.empty() &&
                     measure::isFrameFile(command.files.front());
    if (command.files.size() > 1 && !command.frames && !command.listRuns && !command.run)
        throw cli::UsageError("expected at most one FILE, got " +
                              std::to_string(command.files.size()) +
                              " (several FILEs take --run N or --list-runs)");
    if (command.frames)
        cli::checkPositionSources(command.positions, command.files.size());
    else if (command.positions.given || command.positions.fromName)
        throw cli::UsageError("--positions and --position-from-name give frames their positions; "
                              "a run file has its own");
    if (command.action == cli::CommandLine::Action::Run && command.plot)
        cli::checkOutputFile(
            cli::plotOutput(command.plot->file),
            {runFiles(command), command.frames ? "frames" : "files", !command.frames});
    return command;
}

int run(const FitCommand &command)
{
    const vfocus_fit::FitOptions &options = command;
    const bool frames = command.frames;
    if (options.listModels) {
        std::cout << vfocus_fit::modelListText();
        return 0;
    }
    if (options.listRuns)
        return listRuns(options);
    report::FitReport report;
    std::optional<fit::Run> fittedRun;
    // Empty until a run of the files is chosen.
    std::string source = frames ? "frames" : "";
    try {
        if (frames) {
            measureFrames(options, fittedRun);
        } else {
            vfocus_fit::ChosenRun chosen = vfocus_fit::chooseRun(runFiles(options), options.run);
            source = chosen.entry.source;
            takeRun(std::move(chosen), report, fittedRun);
        }
    } catch (const cli::SourceError &error) {
        // A file that cannot be read, or holds no run to fit.
        return failed(options, error.message(), error.line());
    } catch (const fit::Error &error) {
        // No run of that number, or a run no model can use.
        return failed(options,
                      source.empty() ? "vfocus-fit: " + error.message()
                                     : runfile::located(source, error.line(), error.message()),
                      error.line());
    }
    int status = fitModels(options, source, report, *fittedRun);
    if (!options.json) {
        std::cout << cli::escapeControlsByLine(report::reportText(report));
        for (const report::ModelOutcome &outcome : report.outcomes)
            if (!outcome.fit)
                std::cerr << cli::escapeControls(outcome.error) << '\n';
        for (const std::string &warning : report::distinctWarnings(report))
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
        Json object = report::reportJson(report);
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
    return cli::runProgram<FitCommand>(
        {"vfocus-fit", parse, vfocus_fit::fitUsageText, vfocus_fit::fitHelpText, run}, argc, argv);
}
