#include "cli/program_output.h"
#include "cli/terminal_text.h"
#include "fit_options.h"
#include "fit_plot.h"

#include "fit/error.h"
#include "fit/model.h"
#include "fit/run.h"
#include "report/fit_report.h"
#include "runfile/location.h"
#include "runfile/run_file.h"

#include <nlohmann/json.hpp>

#include <iostream>
#include <malloc.h>
#include <string>
#include <vector>

namespace {

using Json = nlohmann::ordered_json;

// File names and cells are bytes as the user gave them; invalid UTF-8 cannot go into JSON
// unchanged, so it is shown with replacement characters there rather than failing the report.
void printJson(const Json &object)
{
    std::cout << object.dump(-1, ' ', false, Json::error_handler_t::replace) << '\n';
}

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
    runfile::RunFile file = runfile::parseRun(runfile::readInput(options.file));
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
        if (options.json)
            printJson(report::errorJson(message, error.line()));
        else
            std::cerr << cli::escapeControls(message) << '\n';
        return 1;
    }
    if (options.json) {
        printJson(report::reportJson(report));
    } else {
        std::cout << report::reportText(report);
        for (const report::ModelOutcome &outcome : report.outcomes)
            if (!outcome.fit)
                std::cerr << cli::escapeControls(outcome.error) << '\n';
        for (const std::string &warning : report::distinctWarnings(report))
            std::cerr << "warning: " << cli::escapeControls(warning) << '\n';
    }
    // After the results, which stand even when the picture cannot be written; its error
    // reaches main's handler.
    if (options.plot) {
        std::vector<fit::Fit> fits;
        for (const report::ModelOutcome &outcome : report.outcomes)
            if (outcome.fit)
                fits.push_back(*outcome.fit);
        if (!fits.empty())
            cli::writeFitPlot(*options.plot, *fittedRun, fits);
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
    const cli::FitOptions options =
        cli::parseFitOptions(std::vector<std::string>(argv + 1, argv + argc));
    int status = 0;
    switch (options.action) {
    case cli::FitOptions::Help: std::cout << cli::fitHelpText(); break;
    case cli::FitOptions::ListModels: std::cout << cli::modelListText(); break;
    case cli::FitOptions::Version: std::cout << cli::versionText("vfocus-fit"); break;
    case cli::FitOptions::UsageError:
        std::cerr << "vfocus-fit: " << cli::escapeControls(options.problem) << '\n'
                  << cli::fitUsageText();
        return 2;
    case cli::FitOptions::Fit: try { status = run(options);
        } catch (const std::exception &error) {
            std::cerr << "vfocus-fit: " << cli::escapeControls(error.what()) << '\n';
            status = 1;
        }
        break;
    }
    return cli::checkedOutput("vfocus-fit", status);
}
