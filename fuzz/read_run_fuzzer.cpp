// The run file readers on any bytes, every format alike, and every model on whatever they read.
//
// Properties: the readers either give runs or a runfile::Error, never anything else; an error's
// line and every run's, reading's and note's line lie within the text; runs are numbered in the
// order they start; the single-run reading is the log's one run, or an error when it holds
// several or none; a N.I.N.A. report is told by the first character that is not white space;
// delimited readings written back as "position,width,error" lines read back to the same
// values, which also holds them to the reader's own rules (widths above zero, as many cells on
// every line); and every model either fits, with a finite best focus, a sigma that is NaN or
// not negative and an R² of at most 1, or throws a fit::Error; and so does the run with its lines
// in another order, moved by a shift that leaves its scaled positions as they are, or with its
// widths doubled, with the same best focus (moved) and R².

#include "fuzz_support.h"

#include "fit/fit_error.h"
#include "fit/model.h"
#include "fit/run.h"
#include "runfile/run_file.h"
#include "runfile/runfile_error.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstring>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

using fuzzsupport::require;

namespace {

std::string written(double value)
{
    char text[32];
    return std::string(text, std::to_chars(text, text + sizeof text, value).ptr);
}

bool sameValue(double a, double b)
{
    return std::memcmp(&a, &b, sizeof a) == 0 || (std::isnan(a) && std::isnan(b));
}

void checkRoundTrip(const runfile::RunFile &run, const std::string &shown)
{
    // Every line has as many cells as the first: an empty error where a reading has none.
    const bool errors = std::any_of(run.readings.begin(), run.readings.end(),
                                    [](const fit::Reading &reading) { return reading.error; });
    std::string text;
    for (const fit::Reading &reading : run.readings) {
        text += written(reading.position) + "," + written(reading.width);
        if (errors)
            text += "," + (reading.error ? written(*reading.error) : "");
        text += '\n';
    }
    const runfile::RunFile again = runfile::parseRun(text);
    require(again.readings.size() == run.readings.size(), "readings written back read back as many",
            shown + "\nwritten back as\n" + text);
    for (std::size_t i = 0; i < run.readings.size(); ++i) {
        const fit::Reading &a = run.readings[i];
        const fit::Reading &b = again.readings[i];
        require(sameValue(a.position, b.position) && sameValue(a.width, b.width) &&
                    a.error.has_value() == b.error.has_value() &&
                    (!a.error || sameValue(*a.error, *b.error)),
                "readings written back read back the same",
                shown + "\nline " + std::to_string(i + 1) + " of\n" + text);
    }
}

std::optional<fit::Fit> fitOrNothing(fit::Model model, const fit::Run &run)
{
    try {
        return fit::fitModel(model, run);
    } catch (const fit::Error &error) {
        require(!error.message().empty(), "a fit error says what is wrong",
                std::string(fit::modelName(model)));
        return std::nullopt;
    }
}

/// The run's lines in another order that keeps readings at one position in their order: the
/// positions reversed. Sorted, it is the same run.
std::vector<fit::Reading> shuffled(std::vector<fit::Reading> readings)
{
    std::stable_sort(
        readings.begin(), readings.end(),
        [](const fit::Reading &a, const fit::Reading &b) { return a.position > b.position; });
    return readings;
}

/// The run moved by `shift` when that moves every scaled position by nothing at all, so that
/// the fits must give the same best focus, moved; nothing otherwise.
std::optional<fit::Run> shiftedExactly(const fit::Run &run, double shift)
{
    std::vector<fit::Reading> readings = run.readings().list();
    for (fit::Reading &reading : readings)
        reading.position += shift;
    try {
        fit::Run moved(readings);
        for (std::size_t i = 0; i < run.size(); ++i)
            if (moved.scaled(i) != run.scaled(i))
                return std::nullopt;
        if (moved.centre() - shift != run.centre() || moved.halfSpan() != run.halfSpan())
            return std::nullopt;
        return moved;
    } catch (const fit::Error &) {
        return std::nullopt;
    }
}

/// The run with its widths and errors doubled, which is exact short of overflow.
std::optional<fit::Run> doubledWidths(const fit::Run &run)
{
    std::vector<fit::Reading> readings = run.readings().list();
    for (fit::Reading &reading : readings) {
        reading.width *= 2;
        if (reading.error)
            *reading.error *= 2;
    }
    try {
        return fit::Run(readings);
    } catch (const fit::Error &) {
        return std::nullopt;
    }
}

/// Another run that must give the same fit, with best focus moved by `shift`.
struct Variant {
    const char *name;
    std::optional<fit::Run> run;
    double shift = 0;
};

void checkFits(const runfile::RunFile &file, const std::string &shown)
{
    std::optional<fit::Run> run;
    try {
        run.emplace(file.readings);
    } catch (const fit::Error &) {
        return;
    }
    const double shift = 1024;
    std::vector<Variant> variants;
    variants.push_back({"lines shuffled", fit::Run(shuffled(file.readings.list()))});
    variants.push_back({"positions shifted", shiftedExactly(*run, shift), shift});
    variants.push_back({"widths doubled", doubledWidths(*run)});
    const double span = run->readings().back().position - run->readings().front().position;
    for (const fit::Model model : fit::allModels()) {
        const std::string what = std::string(fit::modelName(model)) + " on " + shown;
        const std::optional<fit::Fit> fit = fitOrNothing(model, *run);
        if (fit) {
            require(std::isfinite(fit->bestFocus), "a fit's best focus is finite", what);
            require(std::isnan(fit->sigma) || fit->sigma >= 0, "a fit's sigma is NaN or >= 0",
                    what);
            require(fit->rSquared <= 1, "a fit's R² is at most 1", what);
        }
        for (const Variant &variant : variants) {
            if (!variant.run)
                continue;
            const std::optional<fit::Fit> other = fitOrNothing(model, *variant.run);
            const std::string told = what + " (" + variant.name + ")";
            require(other.has_value() == fit.has_value(),
                    "a run in another order, moved or scaled fits as the run does", told);
            if (!fit)
                continue;
            const double moved = fit->bestFocus + variant.shift;
            require(std::abs(other->bestFocus - moved) <=
                        1e-9 * (span + std::abs(moved) + std::abs(variant.shift)),
                    "a run in another order, moved or scaled has the same best focus", told);
            require(std::abs(other->rSquared - fit->rSquared) <= 1e-9,
                    "a run in another order, moved or scaled has the same R²", told);
        }
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    const std::string_view text(reinterpret_cast<const char *>(data), size);
    const std::string shown = exact_model::quote(text);
    const std::size_t lines =
        static_cast<std::size_t>(std::count(text.begin(), text.end(), '\n')) + 1;
    const auto requireLine = [&](std::size_t line, std::string_view what) {
        require(line >= 1 && line <= lines, what, shown + " gave line " + std::to_string(line));
    };

    runfile::RunLog log;
    try {
        log = runfile::parseRuns(text);
    } catch (const runfile::Error &error) {
        require(!error.message().empty(), "a read error says what is wrong", shown);
        require(error.line() <= lines, "a read error's line lies within the text",
                shown + " gave line " + std::to_string(error.line()));
        bool single = true;
        try {
            runfile::parseRun(text);
        } catch (const runfile::Error &) {
            single = false;
        }
        require(!single, "a text whose runs cannot be read gives no run", shown);
        return 0;
    }
    for (std::size_t i = 0; i < log.runs.size(); ++i) {
        const runfile::FocusRun &run = log.runs[i];
        require(run.number == i + 1, "runs are numbered from 1 in order", shown);
        require(i == 0 || log.runs[i - 1].line <= run.line, "runs come in the order they start",
                shown);
        requireLine(run.line, "a run's line lies within the text");
        for (const fit::Reading &reading : run.readings)
            requireLine(reading.line, "a reading's line lies within the text");
        for (const fit::Note &note : run.notes)
            requireLine(note.line, "a note's line lies within the text");
        if (run.unusable)
            requireLine(run.unusable->line, "an unusable run's reason lies within the text");
    }
    for (const fit::Note &warning : log.warnings)
        requireLine(warning.line, "a warning's line lies within the text");

    std::string_view content = text.substr(0, 3) == "\xEF\xBB\xBF" ? text.substr(3) : text;
    const std::size_t first = content.find_first_not_of(" \t\r\n");
    const bool looksLikeJson =
        first != std::string_view::npos && (content[first] == '{' || content[first] == '[');
    require((log.format == runfile::Format::ninaReport) == looksLikeJson,
            "the format follows the first character", shown);

    // The single-run reading is the one run of the log, or an error when there is not one.
    std::optional<runfile::RunFile> run;
    try {
        run = runfile::parseRun(text);
    } catch (const runfile::Error &) {
        require(log.runs.size() != 1 || log.format == runfile::Format::kstarsFocusLog ||
                    log.runs.front().unusable,
                "a log of one run reads as that run, unless it cannot be used", shown);
    }
    if (run) {
        require(log.runs.size() == 1 && run->format == log.format &&
                    run->readings.size() == log.runs.front().readings.size(),
                "a run read alone is the log's one run", shown);
        if (run->format == runfile::Format::delimited)
            checkRoundTrip(*run, shown);
        checkFits(*run, shown);
    } else {
        // A night of runs: each is fitted as a run of its own, the first few at least.
        for (std::size_t i = 0; i < std::min<std::size_t>(log.runs.size(), 4); ++i) {
            runfile::RunFile alone;
            alone.readings = log.runs[i].readings;
            checkFits(alone, shown);
        }
    }
    return 0;
}
