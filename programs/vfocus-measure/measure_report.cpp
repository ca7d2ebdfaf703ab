/*
 * Turns a measured run into its CSV, its JSON object and the table of its stars. A run holds all
 * its frames, and besides them readings, each of which points to its frame by index. runCsv
 * follows the readings and so leaves out frames without one, while runJson and starsCsv go through
 * every frame. The functions only build text or JSON and leave the writing to the caller.
 */
#include "vfocus_measure/measure_report.h"

#include "runfile/frame_run_writer.h"

#include <charconv>
#include <cmath>
#include <cstdio>

namespace vfocus_measure {

namespace {

using Json = nlohmann::ordered_json;

/// The shortest text that reads back as `value` taken to single precision: the digits a
/// figure summed from a frame's single-precision pixels holds, without the noise of its sum.
std::string ownDigits(double value)
{
    // Ample for the shortest form of a float, which takes at most nine digits besides sign, point
    // and exponent. As an example, a sum of 0.30000000000000004 becomes "0.3".
    char text[32];
    const auto [end, error] = std::to_chars(text, text + sizeof text, static_cast<float>(value));
    return error == std::errc() ? std::string(text, end) : std::string();
}

/// Widths to a ten-thousandth of a pixel: far below what a star is measured to.
std::string fixed(double value)
{
    char text[64];
    // Rounds, so 2.34567 becomes "2.3457". The size passed keeps snprintf inside the buffer; a
    // text that did not fit would be cut short.
    std::snprintf(text, sizeof text, "%.4f", value);
    return text;
}

Json optionalNumber(const std::optional<double> &value)
{
    // An absent number becomes null and its key stays, so a reader finds the same key in every
    // frame.
    return value ? Json(*value) : Json(nullptr);
}

Json saturationJson(const std::optional<measure::SaturationLevel> &saturation)
{
    if (!saturation)
        return nullptr;
    // The JSON library makes an object of a braced list when each element is a pair that starts
    // with a string, and an array otherwise.
    return {{"level", saturation->level},
            {"source", measure::saturationSourceName(saturation->source)}};
}

Json widthJson(const std::optional<measure::FrameWidth> &width)
{
    if (!width)
        return nullptr;
    return {{"value", width->value}, {"error", width->error}, {"stars", width->stars}};
}

} // namespace

std::string runCsv(const measure::FrameRun &run)
{
    std::vector<runfile::FrameRow> rows;
    for (const measure::FrameReading &reading : run.readings) {
        // The index is not checked, so a reading must come with the frames of its own run.
        // Position and width are the reading's, temperature and file name the frame's.
        const measure::FrameMeasurement &frame = run.frames[reading.frame];
        rows.push_back({reading.position, reading.width.value, reading.width.error,
                        reading.width.stars, frame.header.temperature, frame.file});
    }
    return runfile::frameRunCsv(rows);
}

Json runJson(const measure::FrameRun &run, measure::WidthKind kind,
             const std::vector<std::optional<std::string>> &pictures)
{
    Json frames = Json::array();
    std::size_t next = 0;
    for (std::size_t i = 0; i < run.frames.size(); ++i) {
        const measure::FrameMeasurement &frame = run.frames[i];
        // Walks frames and readings side by side, which relies on the readings standing in frame
        // order. With readings for frames 0 and 2, frame 0 takes the first and moves next to 1,
        // frame 1 finds a reading for 2 and gets none, and frame 2 takes it. A reading out of
        // order would never match and would hold back those after it.
        const measure::FrameReading *reading =
            next < run.readings.size() && run.readings[next].frame == i ? &run.readings[next++]
                                                                        : nullptr;
        Json rejected = Json::object();
        // The counts are matched to the reasons by position in measure::rejections. Reasons that
        // no star was rejected for are listed with their zero.
        const auto counts = measure::rejectionCounts(frame.stars);
        for (std::size_t r = 0; r < measure::rejections.size(); ++r)
            rejected[measure::rejectionName(measure::rejections[r])] = counts[r];
        // A frame without a reading still shows the position from its header, if it has one, but
        // null for width and error. The keys are printed in the order written here, as the JSON
        // type is the ordered one.
        Json entry = {
            {"file", frame.file},
            {"position", reading ? Json(reading->position) : optionalNumber(frame.header.position)},
            {"width", reading ? Json(reading->width.value) : Json(nullptr)},
            {"error", reading ? Json(reading->width.error) : Json(nullptr)},
            {"stars", frame.accepted},
            {"hfr", widthJson(frame.hfr)},
            {"fwhm", widthJson(frame.fwhm)},
            {"detections", frame.stars.size()},
            {"rejected", rejected},
            {"background", frame.background},
            {"background_rms", frame.backgroundRms},
            {"saturation", saturationJson(frame.saturation)},
            {"temperature", optionalNumber(frame.header.temperature)},
            {"exposure", optionalNumber(frame.header.exposure)},
            {"filter", frame.header.filter ? Json(*frame.header.filter) : Json(nullptr)},
            {"time", frame.header.time ? Json(*frame.header.time) : Json(nullptr)},
            {"width_pixels", frame.width},
            {"height_pixels", frame.height},
            {"notes", frame.notes}};
        // The list is empty without --annotate, so its size is tested before the entry is looked
        // at. Unlike the nullable figures above, picture and problem are left out when there is
        // none.
        if (i < pictures.size() && pictures[i])
            entry["picture"] = *pictures[i];
        if (frame.problem)
            entry["problem"] = *frame.problem;
        frames.push_back(std::move(entry));
    }
    return {{"width", measure::widthKindName(kind)}, {"frames", std::move(frames)}};
}

std::string starsCsv(const measure::FrameRun &run)
{
    std::string text = std::string(starsCsvHeader) + '\n';
    for (const measure::FrameMeasurement &frame : run.frames) {
        // Made once for each frame, since all its stars repeat the same cell.
        const std::string file = runfile::csvCell(frame.file);
        // The thirteen cells have to keep the order of starsCsvHeader. A star without a fwhm or
        // beta leaves that cell empty but keeps its comma, so later columns do not shift. Flux,
        // peak and sky are written with ownDigits, the other figures with four decimals.
        for (const measure::Star &star : frame.stars)
            text += file + ',' + fixed(star.x) + ',' + fixed(star.y) + ',' + fixed(star.hfr) + ',' +
                    (star.fwhm ? fixed(*star.fwhm) : "") + ',' +
                    (star.beta ? fixed(*star.beta) : "") + ',' + ownDigits(star.flux) + ',' +
                    ownDigits(star.peak) + ',' + fixed(star.ellipticity) + ',' +
                    (star.ring ? "yes" : "no") + ',' + fixed(star.radius) + ',' +
                    ownDigits(star.sky) + ',' +
                    (star.rejection == measure::Rejection::none
                         ? "accepted"
                         : measure::rejectionName(star.rejection)) +
                    '\n';
    }
    return text;
}

} // namespace vfocus_measure
