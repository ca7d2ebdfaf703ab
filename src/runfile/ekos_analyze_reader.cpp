// Ekos Analyze logs (*.analyze), which KStars writes for every session: comma-separated lines
// "Type,seconds,…", where seconds count from the local time of the AnalyzeStartTime line, and
// "#" starts a comment. An autofocus run is an AutofocusStarting line
//   AutofocusStarting,t,filter,temperature[,reason,reasonInfo[,device]]
// ended by its AutofocusComplete or AutofocusAborted line, of the same optical train (device),
// which is the run's train:
//   AutofocusComplete,t,temperature,reason,reasonInfo,filter,points,useWeights[,curve,title,device]
//   AutofocusAborted,t,temperature,reason,reasonInfo,filter,points,useWeights,failCode[,…,device]
// whose points are "|"-separated quadruples position|value|weight|outlier. Older logs end a run
// with AutofocusComplete,t,filter,points[,curve,title] or AutofocusAborted,t,filter,points and
// pairs position|value. A completed run's last point is the position it settled on, measured
// there to check its result: the run's result, not one of its readings. Every other
// kind of line (guiding, captures, the mount) is not read. Ekos adds lines as a session goes on:
// a last line without its line end that does not read whole ends the one run open as not
// completed, or is left out.

#include "fields.h"
#include "log_time.h"
#include "readers.h"
#include "runfile/runfile_error.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace runfile {

namespace {

/// Ekos itself leaves out any line timed beyond ten days into its log.
constexpr double longestLogSeconds = 10 * 24 * 3600;

/// The kinds of line read.
constexpr std::array<std::string_view, 4> kinds{"AnalyzeStartTime", "AutofocusStarting",
                                                "AutofocusComplete", "AutofocusAborted"};

/// An AutofocusStarting line still waiting for its end.
struct Start {
    std::size_t line = 0;
    double seconds = 0;
    std::string filter;
    double temperature = 0;
};

class AnalyzeReader {
public:
    explicit AnalyzeReader(Input &input) : input_(input) {}

    RunLog read()
    {
        log_.format = Format::ekosAnalyze;
        Input::Line line;
        std::optional<fit::Note> unfinished;
        while (input_.nextLine(line)) {
            line_ = line.number;
            if (line.text.empty() || line.text.front() == '#')
                continue;
            const std::string_view type = line.text.substr(0, line.text.find(','));
            const bool cutInType =
                !line.ended && type.size() == line.text.size() &&
                std::any_of(kinds.begin(), kinds.end(),
                            [type](std::string_view kind) { return cutShortOf(type, kind); });
            if (!cutInType && std::find(kinds.begin(), kinds.end(), type) == kinds.end())
                continue;
            fields_ = splitFields(line.text, ',');
            lineEnded_ = line.ended;
            if (cutInType || !readWhole(line, [&] { return readLine(type); }))
                unfinished = unfinishedLine(type);
        }
        for (const auto &[device, start] : started_)
            log_.warnings.push_back(runWithoutEnd(start.line));
        if (unfinished)
            log_.warnings.push_back(*unfinished);
        numberInOrder(log_.runs);
        return std::move(log_);
    }

private:
    /// False for a line cut short (see cutShort).
    bool readLine(std::string_view type)
    {
        if (type == "AnalyzeStartTime")
            return startTime();
        if (type == "AutofocusStarting")
            return starting();
        return ended(type == "AutofocusComplete");
    }

    /// Whether the line has no line end and ends in or before field `last`, the last it reads.
    bool cutShort(std::size_t last) const { return !lineEnded_ && fields_.size() <= last + 1; }

    /// A last line that does not read whole: the end of the one run open, when it can be an
    /// end, or else left out, since which run it is part of cannot be told.
    fit::Note unfinishedLine(std::string_view type)
    {
        const auto mayBe = [type](std::string_view kind) { return kind.starts_with(type); };
        if (!(mayBe("AutofocusComplete") || mayBe("AutofocusAborted")) || started_.size() != 1)
            return unfinishedLastLine(line_, false);
        const Start &start = started_.begin()->second;
        FocusRun run;
        run.completed = false;
        run.line = start.line;
        run.train = started_.begin()->first;
        run.filter = start.filter;
        run.temperature = start.temperature;
        timeRun(run, start.seconds);
        started_.clear();
        log_.runs.push_back(std::move(run));
        return unfinishedLastLine(line_, true);
    }

    /// Gives `run` the local time `seconds` into the log, when the log gives its start time.
    void timeRun(FocusRun &run, double seconds) const
    {
        if (startTime_.empty())
            return;
        run.time = localTimeAfter(startTime_, seconds).value_or("");
        run.timeZone = timeZone_;
    }

    bool startTime()
    {
        if (cutShort(2))
            return false;
        needFields(2);
        if (!localTimeAfter(fields_[1]))
            throw Error(inQuotes(fields_[1]) +
                            " is not a start time: Ekos writes yyyy-MM-dd hh:mm:ss.zzz",
                        line_);
        startTime_ = fields_[1];
        timeZone_ = fields_.size() > 2 ? std::string(fields_[2]) : std::string();
        return true;
    }

    bool starting()
    {
        if (cutShort(6))
            return false;
        needFields(4);
        Start start{line_, seconds(), std::string(fields_[2]),
                    numberIn(fields_[3], "temperature", line_)};
        const std::string device = fields_.size() > 6 ? std::string(fields_[6]) : std::string();
        const auto [at, added] = started_.try_emplace(device, start);
        if (!added) {
            log_.warnings.push_back(runWithoutEnd(at->second.line));
            at->second = start;
        }
        return true;
    }

    bool ended(bool completed)
    {
        needFields(4);
        const std::string_view type = fields_[0];
        // The field counts at which Ekos itself reads the second form.
        const bool second = fields_.size() >= (completed ? 8u : 9u);
        if (cutShort(second ? 10 : 3))
            return false;
        const double endSeconds = seconds();
        FocusRun run;
        run.completed = completed;
        std::string_view points;
        bool weighted = false;
        std::string device;
        if (second) {
            run.temperature = numberIn(fields_[2], "temperature", line_);
            run.filter = fields_[5];
            points = fields_[6];
            weighted = numberIn(fields_[7], "useWeights field", line_) != 0;
            if (fields_.size() > 10)
                device = fields_[10];
        } else {
            run.filter = fields_[2];
            points = fields_[3];
        }
        run.line = line_;
        run.train = device;
        double startSeconds = endSeconds;
        const auto start = started_.find(device);
        run.timeAtEnd = start == started_.end();
        if (start != started_.end()) {
            run.line = start->second.line;
            startSeconds = start->second.seconds;
            if (run.filter.empty())
                run.filter = start->second.filter;
            if (!run.temperature)
                run.temperature = start->second.temperature;
        }
        timeRun(run, startSeconds);
        if (completed && points.empty())
            throw Error("the " + std::string(type) +
                            " line has no points; a completed run has its readings there",
                        line_);
        readPoints(run, points, second, weighted);
        if (start != started_.end())
            started_.erase(start);
        log_.runs.push_back(std::move(run));
        return true;
    }

    /// Reads `points` into the run's readings, but its last point, its result, when the run
    /// completed.
    void readPoints(FocusRun &run, std::string_view points, bool quadruples, bool weighted)
    {
        if (points.empty())
            return;
        const std::vector<std::string_view> values = splitFields(points, '|');
        const std::size_t size = quadruples ? 4 : 2;
        for (std::size_t at = 0; at < values.size(); at += size) {
            const std::size_t last = std::min(at + size, values.size()) - 1;
            const std::string_view shown(values[at].data(),
                                         static_cast<std::size_t>(values[last].data() +
                                                                  values[last].size() -
                                                                  values[at].data()));
            double number[4] = {0, 0, 0, 0};
            bool good = last - at + 1 == size;
            for (std::size_t i = 0; good && i < size; ++i)
                good = readNumber(values[at + i], false, number[i]) == NumberProblem::none;
            const bool numbers = allNumbers({number[0], number[1], number[2], number[3]});
            if (good && quadruples && numbers)
                good = number[3] == 0 || number[3] == 1;
            const std::string point = "point " + std::to_string(at / size + 1) + " " +
                                      inQuotes(shown) + " of the " + std::string(fields_[0]) +
                                      " line";
            if (!good)
                throw Error(point + " is not " +
                                (quadruples ? "position|value|weight|outlier" : "position|value"),
                            line_);
            // KStars drops the points of such a run; the line is whole, so the log's other runs
            // stand.
            if (!numbers) {
                leaveUnusable(run, point, line_);
                return;
            }
            // Ekos measures once more where it settled, to check its solution: the result,
            // not a reading it fitted.
            if (run.completed && last + 1 == values.size()) {
                run.result = ReportFocus{number[0], std::nullopt, number[1], "Ekos"};
                continue;
            }
            if (number[1] <= 0) {
                run.notes.push_back(unmeasuredReading(values[at], values[at + 1], line_));
                continue;
            }
            if (quadruples && number[3] == 1) {
                run.notes.push_back({"the reading at position " + std::string(values[at]) +
                                         " is one Ekos marked as an outlier; it is left out",
                                     line_});
                continue;
            }
            fit::Reading reading;
            reading.position = number[0];
            reading.width = number[1];
            reading.line = line_;
            // Ekos' weights are inverse variances of the values.
            if (weighted && number[2] > 0)
                reading.error = 1 / std::sqrt(number[2]);
            input_.countReading(line_);
            run.readings.push_back(reading);
        }
    }

    void needFields(std::size_t least) const
    {
        if (fields_.size() < least)
            throw Error("the " + std::string(fields_[0]) + " line is cut short: it has " +
                            std::to_string(fields_.size()) + " fields, and needs at least " +
                            std::to_string(least),
                        line_);
    }

    /// The line's time, in seconds from the start of the log.
    double seconds() const
    {
        const double value = numberIn(fields_[1], "time", line_);
        if (!(value >= 0 && value <= longestLogSeconds))
            throw Error("the time " + inQuotes(fields_[1]) + " is not between 0 and " +
                            std::to_string(static_cast<long>(longestLogSeconds)) +
                            " seconds from the start of the log",
                        line_);
        return value;
    }

    Input &input_;
    RunLog log_;
    std::size_t line_ = 0;
    std::vector<std::string_view> fields_;
    bool lineEnded_ = true;
    std::string startTime_, timeZone_;
    /// The runs started and not yet ended, by focuser.
    std::map<std::string, Start> started_;
};

} // namespace

bool sniffEkosAnalyze(std::string_view content)
{
    // Ekos begins its log with "#KStars version …. Analyze log version …" and a blank line,
    // then AnalyzeStartTime.
    std::size_t at = 0;
    while (at < content.size()) {
        const std::string_view line = firstLine(content.substr(at));
        if (line.starts_with("AnalyzeStartTime,") ||
            (line.starts_with("#") && line.find("Analyze log version") != std::string_view::npos))
            return true;
        if (!line.empty() && !line.starts_with("#"))
            return false;
        const std::size_t next = content.find('\n', at);
        if (next == std::string_view::npos)
            return false;
        at = next + 1;
    }
    return false;
}

RunLog readEkosAnalyze(Input &input)
{
    return AnalyzeReader(input).read();
}

} // namespace runfile
