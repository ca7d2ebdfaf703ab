#include "cli/json_output.h"
#include "cli/program_output.h"
#include "cli/terminal_text.h"
#include "cli/usage_error.h"
#include "fit_options.h"
#include "fit_plot.h"

#include "fit/error.h"
#include "fit/model.h"
#include "fit/run.h"
#include "plot/error.h"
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

/// Reads and fits the run; fills `report` and `run` and returns the exit status. Throws
/// runfile::Error when the file cannot be read and fit::Error when the run cannot be fitted by
/// any model; a model that cannot be fitted is reported in its place.
int fitRun(const cli::FitOptions &options, const std::string &source, report::FitReport &report,
           std::optional<fit::Run> &run)
{
    runfile::RunFile file = runfile::readRun(options.file);
    report.fileWarnings = locatedAll(source, file.warnings);
    report.report = file.report;
    run.emplace(std::move(file.readings));

    int status = 0;
    for (const fit::Model model : options.models) {
        report::ModelOutcome outcome;
        outcome.model = model;
        try {
            outcome.fit = fit::fitModel(model, *run);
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

int run(const cli::FitOptions &options)
{
    const std::string source =
        options.file == "-" ? std::string(runfile::standardInputName) : options.file;
    report::FitReport report;
    std::optional<fit::Run> fittedRun;
    int status = 0;
    try {
        status = fitRun(options, source, report, fittedRun);
    } catch (const fit::Error &error) {
        // A file that cannot be read (runfile::Error) or a run no model can use.
        const std::string message = runfile::located(source, error.line(), error.message());
        if (options.json) {
            Json object = report::errorJson(message, error.line());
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
        std::cout << report::reportText(report);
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
    cli::FitOptions options;
    try {
        options = cli::parseFitOptions(std::vector<std::string>(argv + 1, argv + argc));
    } catch (const cli::UsageError &error) {
        return cli::reportUsageError("vfocus-fit", error, cli::fitUsageText());
    }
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
            status = run(options);
        } catch (const std::exception &error) {
            std::cerr << "vfocus-fit: " << cli::escapeControls(error.what()) << '\n';
            status = 1;
        }
        break;
    }
    return cli::checkedOutput("vfocus-fit", status);
}
