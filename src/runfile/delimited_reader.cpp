// Delimited text: one reading a line, position, width and optionally the width's error. The
// delimiter is found from the first line of readings: a tab, else a semicolon, else a comma,
// else a run of spaces. Numbers are machine data, read with std::from_chars, so "." is the
// decimal point whatever the locale; with the semicolon delimiter (spreadsheets in locales whose
// decimal separator is a comma) "," is one too.
//
// A first line none of whose cells reads as a number is a header; one with some numbers in it
// is a line of readings with a fault to name. A header may name more columns than three, as a
// measuring program's does; each line may then carry that many, and only the first three are
// read. Every line of readings has as many cells as the first: a cell left out would shift the
// others into the wrong columns.

#include "fields.h"
#include "readers.h"
#include "runfile/runfile_error.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <optional>
#include <string>

namespace runfile {

namespace {

enum class Delimiter { tab, semicolon, comma, spaces };

const char *delimiterName(Delimiter delimiter)
{
    switch (delimiter) {
    case Delimiter::tab: return "a tab";
    case Delimiter::semicolon: return "a semicolon";
    case Delimiter::comma: return "a comma";
    case Delimiter::spaces: return "spaces";
    }
    return "spaces";
}

Delimiter delimiterOf(std::string_view line)
{
    if (line.find('\t') != std::string_view::npos)
        return Delimiter::tab;
    if (line.find(';') != std::string_view::npos)
        return Delimiter::semicolon;
    if (line.find(',') != std::string_view::npos)
        return Delimiter::comma;
    return Delimiter::spaces;
}

/// `text` without the spaces, carriage returns and (unless `keepTabs`) tabs at its ends.
std::string_view trimmed(std::string_view text, bool keepTabs = false)
{
    const auto blank = [keepTabs](char c) {
        return c == ' ' || c == '\r' || (c == '\t' && !keepTabs);
    };
    std::size_t first = 0;
    std::size_t last = text.size();
    while (first < last && blank(text[first]))
        ++first;
    while (last > first && blank(text[last - 1]))
        --last;
    return text.substr(first, last - first);
}

/// Calls `cell` with each cell of `line` in turn.
template <typename CellFunction>
void forEachCell(std::string_view line, Delimiter delimiter, CellFunction cell)
{
    if (delimiter == Delimiter::spaces) {
        std::size_t at = 0;
        for (;;) {
            const std::size_t start = line.find_first_not_of(' ', at);
            if (start == std::string_view::npos)
                return;
            const std::size_t stop = std::min(line.find(' ', start), line.size());
            cell(line.substr(start, stop - start));
            at = stop;
        }
    }
    const char separator = delimiter == Delimiter::tab         ? '\t'
                           : delimiter == Delimiter::semicolon ? ';'
                                                               : ',';
    std::size_t at = 0;
    for (;;) {
        // A cell in double quotes, as spreadsheets and vfocus-measure write a file name, may hold
        // the separator; "" inside it is a quote.
        std::size_t from = at;
        while (from < line.size() && line[from] == ' ')
            ++from;
        std::size_t searchFrom = at;
        if (from < line.size() && line[from] == '"') {
            std::size_t close = from + 1;
            while ((close = line.find('"', close)) != std::string_view::npos &&
                   close + 1 < line.size() && line[close + 1] == '"')
                close += 2;
            if (close != std::string_view::npos)
                searchFrom = close + 1;
        }
        const std::size_t stop = std::min(line.find(separator, searchFrom), line.size());
        cell(trimmed(line.substr(at, stop - at), delimiter == Delimiter::tab));
        if (stop == line.size())
            return;
        at = stop + 1;
    }
}

/// The cells of a line of readings: the first three, which are the position, the width and the
/// width's error, and how many there are.
struct Cells {
    std::array<std::string_view, 3> text;
    /// Every cell, empty ones at the end included: the rows of a spreadsheet, padded with
    /// delimiters to the widest, have as many as each other.
    std::size_t count = 0;
    /// The cells up to the last that is not empty.
    std::size_t filled = 0;
};

Cells split(std::string_view line, Delimiter delimiter)
{
    Cells cells;
    forEachCell(line, delimiter, [&cells](std::string_view cell) {
        if (cells.count < cells.text.size())
            cells.text[cells.count] = cell;
        ++cells.count;
        if (!cell.empty())
            cells.filled = cells.count;
    });
    return cells;
}

/// How many columns `line` names when no cell of it reads as a number, as in a header such as
/// "position,width,error"; nothing when one does, as in a line of readings.
std::optional<std::size_t> headerColumns(std::string_view line)
{
    const Delimiter delimiter = delimiterOf(line);
    bool number = false;
    std::size_t filled = 0;
    std::size_t count = 0;
    forEachCell(line, delimiter, [&](std::string_view cell) {
        double ignored;
        number = number || readNumber(cell, delimiter == Delimiter::semicolon, ignored) !=
                               NumberProblem::notANumber;
        ++count;
        if (!cell.empty())
            filled = count;
    });
    if (number)
        return std::nullopt;
    return filled;
}

class DelimitedReader {
public:
    explicit DelimitedReader(Input &input) : input_(input) {}

    RunLog read()
    {
        FocusRun run;
        run.number = 1;
        bool firstLine = true;
        Input::Line line;
        for (;;) {
            if (firstReading_ && *delimiter_ != Delimiter::spaces && firstReading_->columns <= 3)
                scanPlainLines(run.readings);
            if (!input_.nextLine(line))
                break;
            lineNumber_ = line.number;
            // The line itself keeps its tabs: a leading tab is an empty first cell.
            const std::string_view content = trimmed(line.text);
            if (content.empty() || content.front() == '#')
                continue;
            if (firstLine) {
                firstLine = false;
                if (const auto columns = headerColumns(content)) {
                    headerColumns_ = *columns;
                    continue;
                }
            }
            if (!delimiter_)
                delimiter_ = delimiterOf(content);
            // Only between tabs is a blank cell a cell: elsewhere white space at the ends of a
            // line is no part of it.
            const fit::Reading next = reading(*delimiter_ == Delimiter::tab ? line.text : content);
            input_.countReading(lineNumber_);
            run.readings.push_back(next);
        }
        if (run.readings.empty())
            throw Error("no readings: the file holds only blank lines, comments or a header; "
                        "give one reading a line, its position and width");
        run.line = run.readings.front().line;
        RunLog log;
        log.format = Format::delimited;
        log.runs.push_back(std::move(run));
        return log;
    }

private:
    /// Reads the lines at hand that hold nothing but the first reading's number of numbers
    /// between delimiters, with spaces around them at most, in one forward scan. It stops at
    /// the first line that is anything else (a comment, a blank line, a quoted or empty cell, a
    /// fault to name, a line that goes on beyond the bytes at hand), which the line-by-line
    /// reading then takes: every line this accepts, that reading would read alike.
    void scanPlainLines(fit::Readings &readings)
    {
        const std::string_view text = input_.rest();
        const char *from = text.data();
        const char *const end = from + text.size();
        const char separator = *delimiter_ == Delimiter::tab         ? '\t'
                               : *delimiter_ == Delimiter::semicolon ? ';'
                                                                     : ',';
        const std::size_t columns = firstReading_->columns;
        const std::size_t firstLine = input_.byteLine();
        std::size_t lines = 0;
        const auto skipSpaces = [end](const char *&at) {
            while (at < end && *at == ' ')
                ++at;
        };
        const auto numberThen = [&](const char *&at, double &value, bool last) {
            skipSpaces(at);
            const auto [stop, error] = std::from_chars(at, end, value);
            if (error != std::errc())
                return false;
            at = stop;
            skipSpaces(at);
            if (!last)
                return at < end && *at++ == separator;
            if (at < end && *at == '\r')
                ++at;
            return at < end && *at == '\n';
        };
        for (;;) {
            const char *at = from;
            fit::Reading reading;
            double error = 0;
            if (!numberThen(at, reading.position, false) ||
                !numberThen(at, reading.width, columns == 2) || !(reading.width > 0) ||
                (columns == 3 && !numberThen(at, error, true)) ||
                static_cast<std::size_t>(at - from) > input_.limits().lineBytes)
                break;
            if (columns == 3)
                reading.error = error;
            reading.line = firstLine + lines;
            input_.countReading(reading.line);
            readings.push_back(reading);
            ++lines;
            from = at + 1;
        }
        const auto scanned = static_cast<std::size_t>(from - text.data());
        input_.skip(scanned, lines);
        if (!reserved_ && lines > 0) {
            reserved_ = true;
            reserveFor(readings, scanned / lines);
        }
    }

    /// Makes room once for as many more readings as the rest of a file holds at the lines'
    /// length so far, and a margin: a vector that grows by doubling holds its old and new
    /// arrays at once. Room reserved beyond what the readings fill costs no memory.
    void reserveFor(fit::Readings &readings, std::size_t lineBytes) const
    {
        const std::uint64_t more = input_.bytesBeyond() + input_.rest().size();
        const std::uint64_t expected = more / lineBytes + more / lineBytes / 8 + 1024;
        const std::uint64_t most = input_.limits().readings + 1;
        readings.reserve(readings.size() + static_cast<std::size_t>(std::min(expected, most)),
                         firstReading_->columns == 3);
    }

    fit::Reading reading(std::string_view line)
    {
        const Cells cells = split(line, *delimiter_);
        // Columns that a header names after the first three are the file's own business.
        if (cells.filled > std::max<std::size_t>(3, headerColumns_)) {
            if (headerColumns_ > 3)
                throw Error("expected at most the " + std::to_string(headerColumns_) +
                                " columns the header names, " + separatedBy() + ", found more in " +
                                inQuotes(line),
                            lineNumber_);
            throw Error("expected 2 or 3 columns (position, width, width error) " + separatedBy() +
                            ", found more in " + inQuotes(line),
                        lineNumber_);
        }
        if (cells.filled < 2)
            throw Error(inQuotes(line) + " has no width: give the position and the width, " +
                            separatedBy(),
                        lineNumber_);
        fit::Reading reading;
        reading.line = lineNumber_;
        reading.position = number(cells.text[0], "position");
        reading.width = number(cells.text[1], "width");
        if (reading.width <= 0)
            throw Error("the width " + inQuotes(cells.text[1]) + " must be above zero",
                        lineNumber_);
        if (cells.filled > 2 && !cells.text[2].empty())
            reading.error = number(cells.text[2], "width error");
        // After the cells themselves, whose own faults say more than their number does.
        if (!firstReading_) {
            firstReading_ = {cells.count, lineNumber_};
        } else if (cells.count != firstReading_->columns) {
            throw Error("expected " + std::to_string(firstReading_->columns) + " columns " +
                            separatedBy() + " as in the first reading (line " +
                            std::to_string(firstReading_->line) + "), found " +
                            std::to_string(cells.count) + " in " + inQuotes(line),
                        lineNumber_);
        }
        return reading;
    }

    std::string separatedBy() const
    {
        return std::string("separated by ") + delimiterName(*delimiter_);
    }

    double number(std::string_view cell, const char *what) const
    {
        return numberIn(cell, what, lineNumber_, *delimiter_ == Delimiter::semicolon);
    }

    struct FirstReading {
        std::size_t columns;
        std::size_t line;
    };

    Input &input_;
    std::size_t lineNumber_ = 0;
    std::optional<Delimiter> delimiter_;
    /// The columns the header names, 0 without a header.
    std::size_t headerColumns_ = 0;
    /// Whether scanPlainLines has made room for the readings yet.
    bool reserved_ = false;
    /// Every line of readings has as many cells as the first.
    std::optional<FirstReading> firstReading_;
};

} // namespace

bool sniffDelimited(std::string_view)
{
    return true;
}

RunLog readDelimited(Input &input)
{
    return DelimitedReader(input).read();
}

} // namespace runfile
