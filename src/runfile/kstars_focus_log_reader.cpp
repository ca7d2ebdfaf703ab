// KStars' focus logs (focuslogs/ in its data folder): after the header
//   date, time, position, temperature, filter, HFR, altitude
// one line for every autofocus run that succeeded, such as
//   2026-12-18, 22:41:07, 37762, 3.4, L, 2.054, 45.2
// the position it found, with the temperature, filter and HFR there. The columns are found by
// the header's names. No readings: the log shows how focus moved through a night, not a run.

#include "fields.h"
#include "log_time.h"
#include "readers.h"
#include "runfile/runfile_error.h"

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
            log.runs.push_back(run(line.text));
        }
        numberInOrder(log.runs);
        return log;
    }

private:
    void readHeader(std::string_view text)
    {
        for (const std::string_view name : splitFields(text, ','))
            names_.emplace_back(withoutBlanks(name));
    }

    std::optional<std::size_t> column(std::string_view name) const
    {
        for (std::size_t i = 0; i < names_.size(); ++i)
            if (names_[i] == name)
                return i;
        return std::nullopt;
    }

    FocusRun run(std::string_view text) const
    {
        std::vector<std::string_view> cells = splitFields(text, ',');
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
        result.position = numberIn(cells[2], "position", line_);
        if (const auto at = column("temperature"))
            run.temperature = numberIn(cells[*at], "temperature", line_);
        if (const auto at = column("filter"))
            run.filter = cells[*at];
        if (const auto at = column("HFR"))
            result.width = numberIn(cells[*at], "HFR", line_);
        run.result = result;
        return run;
    }

    Input &input_;
    std::size_t line_ = 0;
    /// Copies, since the header's line leaves the input's buffer long before the last run is read.
    std::vector<std::string> names_;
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
