/*
 * Turns the results of autofocus into text for people and JSON for programs, without printing
 * anything itself. outcomeText and outcomeJson describe a finished run, frameLine the latest frame
 * while the run goes on, and planText and planJson a plan that has not been carried out. Values
 * that may be missing, such as the fit, a frame's width or the check frame, are tested before use:
 * the text leaves them out or shows a dash or a message, and the JSON keeps the key with null.
 */
#include "vfocus_autofocus/autofocus_report.h"

#include "cli/text_table.h"
#include "fit/model.h"
#include "fit/number_text.h"
#include "report/sigma_text.h"

#include <cmath>
#include <cstdio>

namespace vfocus_autofocus {

namespace {

using Json = nlohmann::ordered_json;

// Four decimals throughout, so widths and errors line up in the table and compare by eye: 2.9 is
// shown as 2.9000.
std::string fixed(double value)
{
    return fit::fixedText(value, 4);
}

std::string widthText(const autofocus::FrameWidth &width)
{
    return fixed(width.width) + " ± " + fixed(width.error) + " (" + std::to_string(width.stars) +
           " stars)";
}

Json frameJson(const autofocus::Frame &frame, bool keptFiles)
{
    // A braced list of pairs that start with a string becomes a JSON object. Both arms of a choice
    // are wrapped in Json because a number and nullptr have no common type. A frame without a
    // width has null for width and error but 0 stars, and the file is null when the folder will be
    // removed.
    return {{"position", frame.position},
            {"width", frame.width ? Json(frame.width->width) : Json(nullptr)},
            {"error", frame.width ? Json(frame.width->error) : Json(nullptr)},
            {"stars", frame.width ? Json(frame.width->stars) : Json(0)},
            {"file", keptFiles ? Json(frame.file) : Json(nullptr)}};
}

} // namespace

std::string outcomeText(const autofocus::Outcome &outcome)
{
    std::string text;
    if (outcome.fit) {
        const fit::Fit &fit = *outcome.fit;
        text += "Best focus: " + report::valueWithSigma(fit.bestFocus, fit.sigma) + " (" +
                std::string(fit::modelName(fit.model)) + ", " + std::to_string(fit.readings) +
                " frames)\n";
    }
    text += "Focuser at: " + std::to_string(outcome.finalPosition) + "\n";
    if (outcome.check) {
        text += "Check frame: ";
        // A check frame that could not be measured shows its message in place of the width.
        text += outcome.check->width ? fixed(outcome.check->width->width) : outcome.check->message;
        if (outcome.curveWidth)
            text += ", the curve's " + fixed(*outcome.curveWidth);
        text += '\n';
    }
    std::vector<std::vector<std::string>> rows{{"position", "width", "error", "stars", "file"}};
    for (const autofocus::Frame &frame : outcome.frames)
        rows.push_back({std::to_string(frame.position),
                        frame.width ? fixed(frame.width->width) : "-",
                        frame.width ? fixed(frame.width->error) : "-",
                        frame.width ? std::to_string(frame.width->stars) : "0",
                        frame.width ? frame.file : frame.file + ": " + frame.message});
    return text + "\n" + cli::textTable(rows);
}

Json outcomeJson(const autofocus::Outcome &outcome, bool keptFiles)
{
    // Starting from an explicit array gives [] for a run without frames, where a default Json
    // would be null.
    Json frames = Json::array();
    for (const autofocus::Frame &frame : outcome.frames)
        frames.push_back(frameJson(frame, keptFiles));
    Json json = {
        {"best_focus", outcome.fit ? Json(outcome.fit->bestFocus) : Json(nullptr)},
        {"sigma", outcome.fit && std::isfinite(outcome.fit->sigma) ? Json(outcome.fit->sigma)
                                                                   : Json(nullptr)},
        {"model", outcome.fit ? Json(fit::modelName(outcome.fit->model)) : Json(nullptr)},
        {"start_position", outcome.start},
        {"final_position", outcome.finalPosition},
        {"check_width",
         outcome.check && outcome.check->width ? Json(outcome.check->width->width) : Json(nullptr)},
        {"curve_width", outcome.curveWidth ? Json(*outcome.curveWidth) : Json(nullptr)},
        {"frames", std::move(frames)}};
    // The "error" key appears on a failure alone, so its presence tells a reader of the JSON that
    // the run failed.
    if (outcome.error)
        json["error"] = {
            {"message", *outcome.error},
            {"focuser", outcome.afterError ? Json(*outcome.afterError) : Json(nullptr)}};
    return json;
}

std::string frameLine(const std::vector<autofocus::Frame> &frames,
                      const std::optional<fit::Fit> &fit)
{
    // The frames must not be empty: the line is about the last one, and the size of the list is
    // its number.
    const autofocus::Frame &frame = frames.back();
    std::string line =
        "frame " + std::to_string(frames.size()) + " at " + std::to_string(frame.position) + ": ";
    line += frame.width ? "width " + widthText(*frame.width) : frame.message;
    if (fit)
        line += "; best focus " + report::valueWithSigma(fit->bestFocus, fit->sigma);
    return line;
}

std::string planText(const autofocus::Plan &plan, const autofocus::Settings &settings, long start)
{
    const auto joined = [](const std::vector<long> &values) {
        std::string text;
        for (const long value : values) {
            if (!text.empty())
                text += ' ';
            text += std::to_string(value);
        }
        return text;
    };
    const std::string positions = joined(plan.positions), moves = joined(plan.moves);
    char duration[64];
    // The count is in milliseconds and the text shows whole seconds: 92400 becomes "92 s", while
    // planJson gives 92.4.
    std::snprintf(duration, sizeof duration, "%.0f s",
                  static_cast<double>(plan.duration.count()) / 1000);
    // The positions are those of the first sweep, so their number is the number of exposures
    // before any extension; the check frame is mentioned apart from them.
    return "Focuser at: " + std::to_string(start) + "\n" + "Positions: " + positions + "\n" +
           "Moves: " + moves + "\n" + "Exposures: " + std::to_string(plan.positions.size()) +
           " of " + fit::numberText(settings.exposure) + " s, and a check frame\n" +
           "Frames at most: " + std::to_string(plan.frameBound) + "\n" + "Time: about " + duration +
           " without extensions\n";
}

Json planJson(const autofocus::Plan &plan, long start)
{
    return {{"start_position", start},
            {"positions", plan.positions},
            {"moves", plan.moves},
            {"frames_at_most", plan.frameBound},
            {"seconds", static_cast<double>(plan.duration.count()) / 1000}};
}

} // namespace vfocus_autofocus
