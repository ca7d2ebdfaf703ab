// CCDciel session logs (Log_yyyymmdd_hhnnss.log): one message a line after its local time,
//   2026-12-18T22:41:07.123  Autofocus running, hfd=4.6 peak:2210.0 snr:58.3
// An autofocus run is the readings among its messages: each "Autofocus running, hfd=H" was
// measured where the last "Focuser move to N" put the focuser (a focuser's messages start with
// its name, and a move may add its backlash: "Focuser move to 31000 + 150 backlash …"). The run
// begins at "Autofocus start …" (or its first reading) and ends at
//   Autofocus finished, POS=P HFD=H PEAK:x SNR:y TEMP:t
// with CCDciel's own result, or at "Autofocus canceled …" when it gave up. CCDciel adds lines as
// it goes: a last line without its line end that does not read whole leaves the run it is part
// of not completed, or is left out.

#include "fields.h"
#include "log_time.h"
#include "readers.h"
#include "runfile/runfile_error.h"

#include <algorithm>
#include <array>
#include <optional>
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

/// The time a line starts with, and where its message begins after the two spaces; nothing
/// for a line without one.
bool splitStamp(std::string_view line, std::string_view &stamp, std::string_view &message)
{
    const std::size_t gap = line.find("  ");
    if (gap == std::string_view::npos || !localTimeAfter(line.substr(0, gap)))
        return false;
    stamp = line.substr(0, gap);
    message = line.substr(gap + 2);
    return true;
}

/// The words each kind of message read begins with, but a focuser's, which begin with its name.
constexpr std::array<std::string_view, 4> messages{
    "Autofocus start", "Autofocus running, hfd=", "Autofocus finished,", "Autofocus canceled"};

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
        if (const auto position = valueAfter(message, "Focuser move to ")) {
            if (cutShort(message, position))
                return false;
            positionValue_ = numberIn(*position, "focuser position", line_, true);
            position_ = std::string(*position);
        } else if (message.starts_with("Autofocus start")) {
            if (run_)
                log_.warnings.push_back(runWithoutEnd(run_->line));
            begin(stamp);
        } else if (const auto hfd = valueAfter(message, "Autofocus running, hfd=")) {
            if (cutShort(message, hfd))
                return false;
            const double width = numberIn(*hfd, "HFD", line_, true);
            if (!run_)
                begin(stamp);
            if (!positionValue_) {
                run_->notes.push_back({"no \"Focuser move to\" line comes before this reading, "
                                       "so its position is not known; it is left out",
                                       line_});
            } else if (width <= 0) {
                run_->notes.push_back(unmeasuredReading(position_, *hfd, line_));
            } else {
                input_.countReading(line_);
                run_->readings.push_back({*positionValue_, width, std::nullopt, line_});
            }
        } else if (message.starts_with("Autofocus finished,")) {
            return finish(message);
        } else if (message.starts_with("Autofocus canceled")) {
            if (run_) {
                run_->completed = false;
                log_.runs.push_back(std::move(*run_));
                run_.reset();
            }
        } else if (!lineEnded_) {
            return !std::any_of(
                messages.begin(), messages.end(),
                [message](std::string_view words) { return cutShortOf(message, words); });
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
        if (!run_ || (run_->readings.empty() && run_->notes.empty()))
            throw Error("the autofocus run that finishes here has no readings: no "
                        "\"Autofocus running, hfd=\" line comes before it",
                        line_);
        ReportFocus result;
        if (const auto position = valueAfter(message, "POS="))
            result.position = numberIn(*position, "POS", line_, true);
        if (const auto hfd = valueAfter(message, "HFD="))
            result.width = numberIn(*hfd, "HFD", line_, true);
        // Without a sensor the temperature is whatever CCDciel writes for none.
        double temperature = 0;
        if (temperatureText &&
            readNumber(*temperatureText, true, temperature) == NumberProblem::none)
            run_->temperature = temperature;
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
