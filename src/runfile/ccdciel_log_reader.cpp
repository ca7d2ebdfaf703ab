// CCDciel session logs (Log_yyyymmdd_hhnnss.log): one message a line after its local time. Since
// May 2018 a message has its level before it, after one space,
//   2026-07-20T22:10:21.123 3: Autofocus running, hfd=6.1 peak:2210.0 snr:58.3
// and only the header lines keep the older layout of two spaces and no level,
//   2026-12-18T22:41:07.123  Autofocus running, hfd=4.6 peak:2210.0 snr:58.3
// which older logs use throughout. An autofocus run is the readings among its messages: each
// "Autofocus running, hfd=H" was measured where the last "Focuser move to N" put the focuser (a
// focuser's messages start with its name, and a move may add its backlash: "Focuser move to
// 31000 + 150 backlash …"). The run begins at "Autofocus start …" (or its first reading) and ends
// at
//   Autofocus finished, POS=P HFD=H PEAK:x SNR:y TEMP:t
// with CCDciel's own result and the temperature ("4.5", "12.3°C" or "54.1°F"), or at
// "Autofocus canceled …" or "AutoFocus error" when it gave up. A reading or result that is not a
// number ("hfd=nan", a move to "nan") leaves its run unusable. CCDciel writes these messages in
// the language it runs in; their words in each language it ships are those of its translation
// catalogues, and a message a catalogue leaves untranslated is written in English. CCDciel adds
// lines as it goes: a last line without its line end that does not read whole leaves the run it
// is part of not completed, or is left out.

#include "fields.h"
#include "log_time.h"
#include "readers.h"
#include "runfile/runfile_error.h"

#include <algorithm>
#include <array>
#include <optional>
#include <span>
#include <string>

namespace runfile {

namespace {

/// The text after `key` in `message`, up to the next space; nothing when `key` is not in it.
std::optional<std::string_view> valueAfter(std::string_view message, std::string_view key)
{
    const std::size_t at = message.find(key);
    if (at == std::string_view::npos)
        return std::nullopt;
    const std::string_view rest = message.substr(at + key.size());
    return rest.substr(0, rest.find(' '));
}

/// The time a line starts with, and where its message begins: after two spaces, or after one
/// space, the message's level and a colon; nothing for a line without one.
bool splitStamp(std::string_view line, std::string_view &stamp, std::string_view &message)
{
    const std::size_t gap = line.find(' ');
    if (gap == std::string_view::npos || !localTimeAfter(line.substr(0, gap)))
        return false;
    std::string_view rest = line.substr(gap + 1);
    if (rest.starts_with(' ')) {
        rest.remove_prefix(1);
    } else {
        const std::size_t digits = std::min(rest.find_first_not_of("0123456789"), rest.size());
        if (digits == 0 || digits == rest.size() || rest[digits] != ':')
            return false;
        rest.remove_prefix(digits + 1);
        if (rest.starts_with(' '))
            rest.remove_prefix(1);
    }
    stamp = line.substr(0, gap);
    message = rest;
    return true;
}

/// The words each kind of message read begins with, in English, French, German, Italian and
/// Spanish where its catalogue translates them.
using Words = std::span<const std::string_view>;
constexpr std::array<std::string_view, 9> startWords{"Autofocus start",
                                                     "Début de l'autofocus Vcurve",
                                                     "Début de l'autofocus avec courbe dynamique",
                                                     "Début de l'autofocus itératif",
                                                     "Début de l'autofocus Planète",
                                                     "Autofokus startet",
                                                     "Autofokus starten im Planetenmodus",
                                                     "Inizio autofocus con curva dinamica",
                                                     "Autoenfoque inicia"};
constexpr std::array<std::string_view, 4> readingWords{
    "Autofocus running, hfd=", "Autofocus en cours, hfd=", "Autofokus läuft, hfd=",
    "Autoenfoque en ejecución, hfd="};
constexpr std::array<std::string_view, 4> finishWords{"Autofocus finished,", "Autofocus terminé,",
                                                      "Autofokus fertig,", "Autoenfoque finalizó,"};
constexpr std::array<std::string_view, 7> cancelWords{
    "Autofocus canceled", "L'autofocus est abandonné", "Autofokus abgebrochen",
    "Autofokus wurde abgebrochen", "Autofokus wegen niedrigem SNR unterbrochen",
    "Autoenfoque cancelado",
    // Sic, in its Spanish catalogue.
    "Auntoenfoque cancelado"};
constexpr std::array<std::string_view, 7> errorWords{
    "AutoFocus error",       "Autofocus error",      "Erreur d'autofocus", "Autofokus Fehler",
    "Error del autoenfoque", "Error de autoenfoque", "Errore autofocus"};
/// Found anywhere in a message, after the focuser's name.
constexpr std::array<std::string_view, 4> moveWords{
    "Focuser move to ", "déplacement du focuser vers ", "Fokussierer Bewegung zu ",
    "Enfocador movido a "};

bool beginsWithAny(std::string_view message, Words words)
{
    return std::any_of(words.begin(), words.end(),
                       [message](std::string_view each) { return message.starts_with(each); });
}

/// The value after the first of `words` that begins `message`; nothing when none does.
std::optional<std::string_view> valueAfterStart(std::string_view message, Words words)
{
    for (const std::string_view each : words)
        if (message.starts_with(each))
            return valueAfter(message, each);
    return std::nullopt;
}

std::optional<std::string_view> valueAfterAny(std::string_view message, Words words)
{
    for (const std::string_view each : words)
        if (const auto value = valueAfter(message, each))
            return value;
    return std::nullopt;
}

/// A temperature as CCDciel writes it: "4.5" or "12.3°C" in °C, "54.1°F" in °F; nothing for
/// what it writes without a sensor.
std::optional<double> temperatureIn(std::string_view text)
{
    bool fahrenheit = false;
    for (const std::string_view unit : {"°C", "°F", "C", "F"})
        if (text.ends_with(unit)) {
            fahrenheit = unit.ends_with('F');
            text.remove_suffix(unit.size());
            break;
        }
    double value = 0;
    if (readNumber(text, true, value) != NumberProblem::none)
        return std::nullopt;
    return fahrenheit ? (value - 32) * 5 / 9 : value;
}

class CcdcielReader {
public:
    explicit CcdcielReader(Input &input) : input_(input) {}

    RunLog read()
    {
        log_.format = Format::ccdcielLog;
        Input::Line line;
        std::optional<fit::Note> unfinished;
        while (input_.nextLine(line)) {
            line_ = line.number;
            lineEnded_ = line.ended;
            std::string_view stamp, message;
            if (splitStamp(line.text, stamp, message) &&
                !readWhole(line, [&] { return readMessage(stamp, message); }))
                unfinished = unfinishedLine();
        }
        if (run_)
            log_.warnings.push_back(runWithoutEnd(run_->line));
        if (unfinished)
            log_.warnings.push_back(*unfinished);
        numberInOrder(log_.runs);
        return std::move(log_);
    }

private:
    /// Whether `value`, of `message`, may be cut short: it is missing or ends the message, on a
    /// line without its line end.
    bool cutShort(std::string_view message, std::optional<std::string_view> value) const
    {
        return !lineEnded_ &&
               (!value || value->data() + value->size() == message.data() + message.size());
    }

    /// A last line that does not read whole: the end of the run open, as not completed, or
    /// else left out.
    fit::Note unfinishedLine()
    {
        if (!run_)
            return unfinishedLastLine(line_, false);
        run_->completed = false;
        log_.runs.push_back(std::move(*run_));
        run_.reset();
        return unfinishedLastLine(line_, true);
    }

    /// False for a line cut short.
    bool readMessage(std::string_view stamp, std::string_view message)
    {
        // Numbers are written with "." by CCDciel, and read with "," too.
        if (const auto position = valueAfterAny(message, moveWords)) {
            if (cutShort(message, position))
                return false;
            positionValue_ = numberIn(*position, "focuser position", line_, true);
            position_ = std::string(*position);
        } else if (beginsWithAny(message, startWords)) {
            if (run_)
                log_.warnings.push_back(runWithoutEnd(run_->line));
            begin(stamp);
        } else if (const auto hfd = valueAfterStart(message, readingWords)) {
            if (cutShort(message, hfd))
                return false;
            const double width = numberIn(*hfd, "HFD", line_, true);
            if (!run_)
                begin(stamp);
            if (run_->unusable)
                return true;
            if (positionValue_ && !allNumbers({*positionValue_, width})) {
                leaveUnusable(*run_,
                              "the reading " + inQuotes(position_ + ", hfd=" + std::string(*hfd)),
                              line_);
            } else if (!positionValue_) {
                run_->notes.push_back({"no \"Focuser move to\" line comes before this reading, "
                                       "so its position is not known; it is left out",
                                       line_});
            } else if (width <= 0) {
                run_->notes.push_back(unmeasuredReading(position_, *hfd, line_));
            } else {
                input_.countReading(line_);
                run_->readings.push_back({*positionValue_, width, std::nullopt, line_});
            }
        } else if (beginsWithAny(message, finishWords)) {
            return finish(message);
        } else if (beginsWithAny(message, cancelWords) || beginsWithAny(message, errorWords)) {
            if (run_) {
                run_->completed = false;
                log_.runs.push_back(std::move(*run_));
                run_.reset();
            }
        } else if (!lineEnded_) {
            for (const Words words : {Words(startWords), Words(readingWords), Words(finishWords),
                                      Words(cancelWords), Words(errorWords)})
                for (const std::string_view each : words)
                    if (cutShortOf(message, each))
                        return false;
        }
        return true;
    }

    void begin(std::string_view stamp)
    {
        run_.emplace();
        run_->line = line_;
        run_->time = localTimeAfter(stamp).value_or("");
    }

    /// False for a line cut short: its temperature, last of all, is missing or ends it.
    bool finish(std::string_view message)
    {
        const auto temperatureText = valueAfter(message, "TEMP:");
        if (cutShort(message, temperatureText))
            return false;
        if (!run_ || (run_->readings.empty() && run_->notes.empty() && !run_->unusable))
            throw Error("the autofocus run that finishes here has no readings: no "
                        "\"Autofocus running, hfd=\" line comes before it",
                        line_);
        ReportFocus result;
        result.measuredBy = "CCDciel";
        std::string shown;
        if (const auto position = valueAfter(message, "POS=")) {
            result.position = numberIn(*position, "POS", line_, true);
            shown = "POS=" + std::string(*position);
        }
        if (const auto hfd = valueAfter(message, "HFD=")) {
            result.width = numberIn(*hfd, "HFD", line_, true);
            shown += (shown.empty() ? "HFD=" : " HFD=") + std::string(*hfd);
        }
        if (temperatureText)
            run_->temperature = temperatureIn(*temperatureText);
        if (!allNumbers({result.position.value_or(0), result.width.value_or(0)}))
            leaveUnusable(*run_, "the result " + inQuotes(shown), line_);
        if (!run_->unusable)
            run_->result = result;
        log_.runs.push_back(std::move(*run_));
        run_.reset();
        return true;
    }

    Input &input_;
    RunLog log_;
    std::size_t line_ = 0;
    bool lineEnded_ = true;
    std::optional<FocusRun> run_;
    std::string position_;
    std::optional<double> positionValue_;
};

} // namespace

bool sniffCcdcielLog(std::string_view content)
{
    std::string_view stamp, message;
    return splitStamp(firstLine(content), stamp, message) && stamp.find('T') == 10;
}

RunLog readCcdcielLog(Input &input)
{
    return CcdcielReader(input).read();
}

} // namespace runfile
