/*
 * Fits the focus runs of a night and reports them as text or JSON, with a picture on request. The
 * run function reads every source in the order given, hands them all to night::trainNights and
 * passes the result to reportNight for one train or reportTrains otherwise. An error in reading or
 * in trainNights ends the program before any report. A night that cannot be fitted is reported all
 * the same, with its error, and gives exit status 1.
 */
#include "cli/json_output.h"
#include "cli/program_main.h"
#include "cli/terminal_text.h"
#include "vfocus_night/night_options.h"
#include "vfocus_night/night_plot.h"
#include "vfocus_night/night_report.h"
#include "vfocus_night/night_sources.h"

#include "night/night_error.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <iostream>

namespace {

using Json = nlohmann::ordered_json;

/// Reports a night of one train; returns the exit status.
int reportNight(const vfocus_night::NightOptions &options, const night::NightReport &report)
{
    // With --json this function writes nothing to stderr itself; warnings and the fit's error are
    // printed separately only for the text form.
    if (options.json) {
        cli::printJson(vfocus_night::nightJson(report));
    } else {
        // The report has several lines and is escaped line by line to keep its breaks, while a
        // warning is one message and is escaped as a whole.
        std::cout << cli::escapeControlsByLine(vfocus_night::nightText(report));
        for (const std::string &warning : vfocus_night::nightWarnings(report))
            std::cerr << "warning: " << cli::escapeControls(warning) << '\n';
        if (!report.night)
            std::cerr << "vfocus-night: " << cli::escapeControls(report.error) << '\n';
    }
    if (!report.night)
        return 1;
    // After the results, which stand even when the picture cannot be drawn; its error reaches
    // main's handler.
    if (options.plot)
        vfocus_night::writeNightPlot(*options.plot, report);
    return 0;
}

/// Reports a night of several trains, each fitted on its own; returns the exit status, 1 when
/// the night of any train cannot be fitted.
int reportTrains(const vfocus_night::NightOptions &options,
                 const std::vector<night::TrainNight> &trains)
{
    // One train without a fit is enough for status 1. The reports of the other trains are still
    // printed below, but no picture is drawn for any of them.
    const bool failed =
        std::any_of(trains.begin(), trains.end(),
                    [](const night::TrainNight &train) { return !train.report.night.has_value(); });
    if (options.json) {
        cli::printJson(vfocus_night::trainsJson(trains));
    } else {
        std::cout << cli::escapeControlsByLine(vfocus_night::trainsText(trains));
        for (const std::string &warning : vfocus_night::trainsWarnings(trains))
            std::cerr << "warning: " << cli::escapeControls(warning) << '\n';
        // Names each train that has no fit together with its own error. filterShown is borrowed
        // for the train's name, so that an empty one reads "(none)".
        for (const night::TrainNight &train : trains)
            if (!train.report.night)
                std::cerr << "vfocus-night: train "
                          << cli::escapeControls(vfocus_night::filterShown(train.name)) << ": "
                          << cli::escapeControls(train.report.error) << '\n';
    }
    if (failed)
        return 1;
    if (options.plot)
        vfocus_night::writeTrainsPlot(*options.plot, trains);
    return 0;
}

int run(const vfocus_night::NightOptions &options)
{
    // Answered before any source is opened, so the list does not depend on files.
    if (options.listModels) {
        std::cout << vfocus_night::nightModelListText();
        return 0;
    }
    std::vector<night::Source> sources;
    for (std::size_t i = 0; i < options.files.size(); ++i) {
        const std::string &file = options.files[i];
        // A source named twice must not have its runs weighted twice in the fit. It is replaced by
        // a source without runs that carries only a warning: for a.csv b.csv a.csv the third entry
        // says that it is the same file as a.csv. Keeping the entry in its place leaves the
        // warnings in the order of the arguments.
        if (const std::optional<std::string> earlier =
                vfocus_night::earlierSame(options.files, i)) {
            sources.push_back(
                {{}, {file + ": is the same file as " + *earlier + "; its runs are counted once"}});
            continue;
        }
        try {
            // The first source that cannot be read ends the program with status 1, even when
            // earlier ones were read, so a night is never fitted from part of its files.
            sources.push_back(vfocus_night::readSource(file));
        } catch (const cli::SourceError &error) {
            if (options.json) {
                Json located{{"message", error.message()}};
                if (error.line() != 0)
                    located["line"] = error.line();
                cli::printJson(Json{{"error", located}});
            } else {
                std::cerr << cli::escapeControls(error.message()) << '\n';
            }
            return 1;
        }
    }

    std::vector<night::TrainNight> trains;
    try {
        // The sources are moved in and must not be used after this call.
        trains =
            night::trainNights(std::move(sources), options.model, options.reference, options.train);
    } catch (const night::Error &error) {
        if (options.json)
            cli::printJson(Json{{"error", {{"message", error.message()}}}});
        else
            std::cerr << "vfocus-night: " << cli::escapeControls(error.message()) << '\n';
        return 1;
    }
    // The two reports differ in form, also as JSON: a single train gives nightJson's object,
    // several give trainsJson's with a list of trains. Scripts that read the output depend on this
    // choice.
    if (trains.size() == 1)
        return reportNight(options, trains.front().report);
    return reportTrains(options, trains);
}

} // namespace

int main(int argc, char **argv)
{
    return cli::runProgram<vfocus_night::NightOptions>(
        {"vfocus-night", vfocus_night::parseNightOptions, vfocus_night::nightUsageText,
         vfocus_night::nightHelpText, run},
        argc, argv);
}
