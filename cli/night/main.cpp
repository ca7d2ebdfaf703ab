/*
 * Reads the command line, gathers the focus runs of all the given files into one list, has one
 * report made from them and prints it as text or JSON, with a plot last when asked for. Results go
 * to stdout; in text mode errors and warnings go to stderr. The exit status is 0, 1 for a failure
 * while working or 2 for a usage error.
 */
#include "cli/program_output.h"
#include "cli/terminal_text.h"
#include "night_options.h"
#include "night_plot.h"
#include "night_report.h"
#include "night_sources.h"

#include "fit/error.h"
#include "runfile/location.h"

#include <nlohmann/json.hpp>

#include <iostream>

namespace {

using Json = nlohmann::ordered_json;

// File names, filters and times are bytes as their sources give them; invalid UTF-8 cannot go
// into JSON unchanged, so it is shown with replacement characters there.
void printJson(const Json &object)
{
    std::cout << object.dump(-1, ' ', false, Json::error_handler_t::replace) << '\n';
}

int run(const cli::NightOptions &options)
{
    std::vector<cli::SourceRun> runs;
    for (const std::string &file : options.files) {
        try {
            for (cli::SourceRun &found : cli::readSourceRuns(file)) {
                // Replaces the number within the source by one across the night: after a first
                // file with 3 runs, the second file's first run becomes 4.
                found.number = runs.size() + 1;
                runs.push_back(std::move(found));
            }
        } catch (const fit::Error &error) {
            const std::string source = file == "-" ? std::string(runfile::standardInputName) : file;
            const std::string message = runfile::located(source, error.line(), error.message());
            if (options.json) {
                Json located{{"message", message}};
                if (error.line() != 0)
                    located["line"] = error.line();
                // With --json the failure goes to stdout as an object too, so a reader of the
                // output finds JSON either way.
                printJson(Json{{"error", located}});
            } else {
                std::cerr << cli::escapeControls(message) << '\n';
            }
            // One unreadable file ends the whole run before anything is fitted.
            return 1;
        }
    }

    const cli::NightReport report =
        cli::nightReport(std::move(runs), options.model, options.reference);
    if (options.json) {
        printJson(cli::nightJson(report));
    } else {
        std::cout << cli::nightText(report);
        for (const std::string &warning : cli::nightWarnings(report))
            std::cerr << "warning: " << cli::escapeControls(warning) << '\n';
        if (!report.night)
            std::cerr << "vfocus-night: " << cli::escapeControls(report.error) << '\n';
    }
    // Must come before the plot, because nightFigure dereferences report.night.
    if (!report.night)
        return 1;
    // After the results, which stand even when the picture cannot be drawn; its error reaches
    // main's handler.
    if (options.plot)
        cli::writeNightPlot(*options.plot, report);
    return 0;
}

} // namespace

int main(int argc, char **argv)
{
    const cli::NightOptions options =
        cli::parseNightOptions(std::vector<std::string>(argv + 1, argv + argc));
    int status = 0;
    switch (options.action) {
    case cli::NightOptions::Help: std::cout << cli::nightHelpText(); break;
    case cli::NightOptions::Version: std::cout << cli::versionText("vfocus-night"); break;
    case cli::NightOptions::ListModels: std::cout << cli::nightModelListText(); break;
    case cli::NightOptions::UsageError:
        std::cerr << "vfocus-night: " << cli::escapeControls(options.problem) << '\n'
                  << cli::nightUsageText();
        // Returns without checkedOutput, as nothing has been written to stdout here.
        return 2;
    case cli::NightOptions::Night: try { status = run(options);
        } catch (const std::exception &error) {
            std::cerr << "vfocus-night: " << cli::escapeControls(error.what()) << '\n';
            // A plot that throws also ends here, so the status is 1 although the results are
            // already printed.
            status = 1;
        }
        break;
    }
    return cli::checkedOutput("vfocus-night", status);
}
