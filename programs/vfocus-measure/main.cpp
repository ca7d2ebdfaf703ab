/*
 * Measures the stars of a focus run's frames and reports them, as CSV lines or one JSON object on
 * stdout and messages on stderr. The run function prepares the frames and, with --annotate, the
 * pictures, measures through measureFrames and then prints. Results reach stdout before the star
 * file is written and the pictures are checked, so a failure in either leaves the printed results
 * standing.
 */
#include "vfocus_measure/frame_pictures.h"
#include "vfocus_measure/measure_options.h"
#include "vfocus_measure/measure_report.h"

#include "cli/json_output.h"
#include "cli/program_main.h"
#include "cli/progress_line.h"
#include "cli/replace_file.h"
#include "cli/rereadable_inputs.h"
#include "cli/terminal_text.h"
#include "measure/measure_error.h"

#include <functional>
#include <iostream>

namespace {

// With --annotate, the frames are drawn as they are measured.
measure::FrameRun measureFrames(const vfocus_measure::MeasureOptions &options,
                                std::optional<vfocus_measure::FramePictures> &pictures)
{
    // Takes the callback for measured frames as a parameter, so one lambda serves both ways:
    // whileMeasuring is handed the lambda to call, while the plain run passes an empty callback.
    // It captures by reference and must not outlive this call.
    const auto measuring = [&](const measure::Measured &measured) {
        // std::cref below has measureRun report to this very object instead of a copy. It ends
        // with the lambda, before run prints any result.
        const cli::ProgressLine progress;
        // --json and --stars tell every frame's and star's FWHM.
        return measure::measureRun(
            options.frames, options.width, options.positions, std::cref(progress), measured,
            {options.saturation,
             measure::profilesFor(options.width, options.json || options.starsFile.has_value())});
    };
    return pictures ? pictures->whileMeasuring(measuring) : measuring({});
}

int run(const vfocus_measure::MeasureOptions &options)
{
    // Has to come first, because the pictures and the measuring are both given these same frames.
    cli::makeRereadable(options.frames);
    // Stays empty without --annotate, which the later steps test. It is declared out here because
    // writtenFiles and checkWritten are asked of it after the measuring.
    std::optional<vfocus_measure::FramePictures> pictures;
    if (options.annotateFolder) {
        pictures.emplace(*options.annotateFolder, options.frames);
        for (const std::string &message : pictures->messages())
            std::cerr << "vfocus-measure: " << cli::escapeControls(message) << '\n';
    }
    measure::FrameRun frames;
    try {
        // A measure::Error under --json ends the run here with status 1, so neither the star file
        // nor the check of the pictures is reached.
        frames = measureFrames(options, pictures);
    } catch (const measure::Error &error) {
        // With --json the error is what stdout holds, as vfocus-fit gives it.
        if (!options.json)
            throw;
        cli::printJson(nlohmann::ordered_json{{"error", {{"message", error.what()}}}});
        return 1;
    }
    for (const std::string &message : frames.messages)
        std::cerr << "vfocus-measure: " << cli::escapeControls(message) << '\n';
    // The JSON object is printed even when no frame has a reading, whereas the CSV is then left
    // out altogether, header included. The replace handler matters for file names that are not
    // valid UTF-8: dump would throw on them by default, and here puts U+FFFD in their place.
    if (options.json)
        std::cout << vfocus_measure::runJson(frames, options.width,
                                             pictures ? pictures->writtenFiles()
                                                      : std::vector<std::optional<std::string>>())
                         .dump(-1, ' ', false, nlohmann::ordered_json::error_handler_t::replace)
                  << '\n';
    else if (!frames.readings.empty())
        std::cout << vfocus_measure::runCsv(frames);
    // Does not depend on the readings: stars that were rejected are listed too, so the file is
    // written even for a run that ends with status 1 below.
    if (options.starsFile)
        cli::replaceFile(*options.starsFile, vfocus_measure::starsCsv(frames));
    if (pictures)
        pictures->checkWritten();
    if (frames.readings.empty()) {
        std::cerr << "vfocus-measure: no frame has a star that can be measured\n";
        return 1;
    }
    return 0;
}

} // namespace

int main(int argc, char **argv)
{
    return cli::runProgram<vfocus_measure::MeasureOptions>(
        {"vfocus-measure", vfocus_measure::parseMeasureOptions, vfocus_measure::measureUsageText,
         vfocus_measure::measureHelpText, run},
        argc, argv);
}
