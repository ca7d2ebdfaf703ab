// KStars' focus logs (focuslogs/ in its data folder): after the header
//   date, time, position, temperature, filter, HFR, altitude
// one line for every autofocus run that succeeded, such as
//   2026-12-18, 22:41:07, 37762, 3.4, L, 2.054, 45.2
// the position it found, with the temperature, filter and HFR there. The columns are found by
// the header's names. A rig of several focusers has the focuser's name bracketed before the
// position, "[DeepSkyDad AF3 A] 49718": the run's train. No readings: the log shows how focus moved
// through a night, not a run. A position or HFR that is not a number ("nan") leaves its run
// unusable. KStars adds a line as each run ends; a last line without its line end
// that does not read whole is a run not completed.

#include "fields.h"
#include "log_time.h"
#include "readers.h"
#include "runfile/runfile_error.h"

#include <algorithm>
#include <optional>
#include <string>
#include <vector>

namespace runfile {

namespace {

constexpr std::string_view header = "date, time, position";

class FocusLogReader {
public:
    explicit FocusLogReader(Input &input) : input_(input) {}

    RunLog read()
    {
        RunLog log;
        log.format = Format::kstarsFocusLog;
        Input::Line line;
        input_.nextLine(line);
        readHeader(line.text);
        while (input_.nextLine(line)) {
            line_ = line.number;
            if (withoutBlanks(line.text).empty())
                continue;
            std::optional<FocusRun> found;
            if (readWhole(line, [&] { return (found = run(line)).has_value(); })) {
                log.runs.push_back(std::move(*found));
            } else {
                log.runs.push_back(unfinishedRun(line.text));
                log.warnings.push_back(unfinishedLastLine(line_, true));
            }
        }
        numberInOrder(log.runs);
        return log;
    }

private:
    void readHeader(std::string_view text)
    {
        for (const std::string_view name : splitFields(text, ','))
            names_.emplace_back(withoutBlanks(name));
        for (const char *name : {"temperature", "filter", "HFR"})
            lastRead_ = std::max(lastRead_, column(name).value_or(0));
    }

    std::optional<std::size_t> column(std::string_view name) const
    {
        for (std::size_t i = 0; i < names_.size(); ++i)
            if (names_[i] == name)
                return i;
        return std::nullopt;
    }

    /// Nothing for a line without its line end that ends in or before a column read.
    std::optional<FocusRun> run(const Input::Line &line) const
    {
        const std::string_view text = line.text;
        std::vector<std::string_view> cells = splitFields(text, ',');
        if (!line.ended && cells.size() <= lastRead_ + 1)
            return std::nullopt;
        if (cells.size() < names_.size())
            throw Error("expected " + std::to_string(names_.size()) +
                            " columns separated by a comma, as the header names, found " +
                            std::to_string(cells.size()) + " in " + inQuotes(text),
                        line_);
        for (std::string_view &cell : cells)
            cell = withoutBlanks(cell);
        FocusRun run;
        run.line = line_;
        const std::string when = std::string(cells[0]) + " " + std::string(cells[1]);
        const std::optional<std::string> time = localTimeAfter(when);
        if (!time)
            throw Error(inQuotes(std::string(cells[0]) + ", " + std::string(cells[1])) +
                            " is not a date and time: KStars writes yyyy-MM-dd, hh:mm:ss",
                        line_);
        run.time = *time;
        ReportFocus result;
        result.measuredBy = "KStars";
        result.position = numberIn(positionOf(cells[2], run.train), "position", line_);
        if (const auto at = column("temperature"))
            run.temperature = numberIn(cells[*at], "temperature", line_);
        if (const auto at = column("filter"))
            run.filter = cells[*at];
        std::string shown(cells[2]);
        if (const auto at = column("HFR")) {
            result.width = numberIn(cells[*at], "HFR", line_);
            shown += ", " + std::string(cells[*at]);
        }
        if (allNumbers({*result.position, result.width.value_or(0)}))
            run.result = result;
        else
            leaveUnusable(run, "the result " + inQuotes(shown), line_);
        return run;
    }

    /// The position in `cell`, and the focuser's name bracketed before it into `focuser`.
    std::string_view positionOf(std::string_view cell, std::string &focuser) const
    {
        if (!cell.starts_with('['))
            return cell;
        const std::size_t close = cell.find(']');
        if (close == std::string_view::npos)
            throw Error(inQuotes(cell) + " opens a focuser's name with '[' and does not close it",
                        line_);
        focuser = withoutBlanks(cell.substr(1, close - 1));
        return withoutBlanks(cell.substr(close + 1));
    }

    /// The run of a last line cut short: its time, when the cells of the date and time are whole.
    FocusRun unfinishedRun(std::string_view text) const
    {
        FocusRun run;
        run.line = line_;
        run.completed = false;
        const std::vector<std::string_view> cells = splitFields(text, ',');
        if (cells.size() > 2)
            run.time = localTimeAfter(std::string(withoutBlanks(cells[0])) + " " +
                                      std::string(withoutBlanks(cells[1])))
                           .value_or("");
        return run;
    }

    Input &input_;
    std::size_t line_ = 0;
    /// Copies, since the header's line leaves the input's buffer long before the last run is read.
    std::vector<std::string> names_;
    /// The last column read: the position's, or a later one the header names.
    std::size_t lastRead_ = 2;
};

} // namespace

bool sniffKStarsFocusLog(std::string_view content)
{
    return firstLine(content).starts_with(header);
}

RunLog readKStarsFocusLog(Input &input)
{
    return FocusLogReader(input).read();
}

} // namespace runfile
