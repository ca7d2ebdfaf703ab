// CCDciel session logs (Log_yyyymmdd_hhnnss.log): one message a line after its local time,
//   2026-12-18T22:41:07.123  Autofocus running, hfd=4.6 peak:2210.0 snr:58.3
// An autofocus run is the readings among its messages: each "Autofocus running, hfd=H" was
// measured where the last "Focuser move to N" put the focuser (a focuser's messages start with
// its name, and a move may add its backlash: "Focuser move to 31000 + 150 backlash …"). The run
// begins at "Autofocus start …" (or its first reading) and ends at
//   Autofocus finished, POS=P HFD=H PEAK:x SNR:y TEMP:t
// with CCDciel's own result, or at "Autofocus canceled …" when it gave up.

#include "fields.h"
#include "log_time.h"
#include "readers.h"
#include "runfile/runfile_error.h"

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

class CcdcielReader {
public:
    explicit CcdcielReader(Input &input) : input_(input) {}

    RunLog read()
    {
        log_.format = Format::ccdcielLog;
        Input::Line line;
        while (input_.nextLine(line)) {
            line_ = line.number;
            std::string_view stamp, message;
            if (splitStamp(line.text, stamp, message))
                readMessage(stamp, message);
        }
        if (run_)
            log_.warnings.push_back(runWithoutEnd(run_->line));
        numberInOrder(log_.runs);
        return std::move(log_);
    }

private:
    void readMessage(std::string_view stamp, std::string_view message)
    {
        // Numbers are written with "." by CCDciel, and read with "," too.
        if (const auto position = valueAfter(message, "Focuser move to ")) {
            position_ = std::string(*position);
            positionValue_ = numberIn(*position, "focuser position", line_, true);
        } else if (message.starts_with("Autofocus start")) {
            if (run_)
                log_.warnings.push_back(runWithoutEnd(run_->line));
            begin(stamp);
        } else if (const auto hfd = valueAfter(message, "Autofocus running, hfd=")) {
            if (!run_)
                begin(stamp);
            const double width = numberIn(*hfd, "HFD", line_, true);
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
            finish(stamp, message);
        } else if (message.starts_with("Autofocus canceled") && run_) {
            run_->completed = false;
            log_.runs.push_back(std::move(*run_));
            run_.reset();
        }
    }

    void begin(std::string_view stamp)
    {
        run_.emplace();
        run_->line = line_;
        run_->time = localTimeAfter(stamp).value_or("");
    }

    void finish(std::string_view stamp, std::string_view message)
    {
        if (!run_)
            begin(stamp);
        if (run_->readings.empty() && run_->notes.empty())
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
        if (const auto text = valueAfter(message, "TEMP:");
            text && readNumber(*text, true, temperature) == NumberProblem::none)
            run_->temperature = temperature;
        run_->result = result;
        log_.runs.push_back(std::move(*run_));
        run_.reset();
    }

    Input &input_;
    RunLog log_;
    std::size_t line_ = 0;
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
