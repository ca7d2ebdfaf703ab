// Delimited text: one reading a line, position, width and optionally the width's error. The
// delimiter is found from the first line of readings: a tab, else a semicolon, else a comma,
// else a run of spaces. Numbers are machine data, read with std::from_chars, so "." is the
// decimal point whatever the locale; with the semicolon delimiter (spreadsheets in locales whose
// decimal separator is a comma) "," is one too.

#include "readers.h"
#include "runfile/error.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <optional>
#include <string>
#include <system_error>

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

enum class NumberProblem { none, notANumber, outOfRange };

/// Reads the whole of `cell` as a number; a "," counts as the decimal point when `commaDecimal`.
NumberProblem readNumber(std::string_view cell, bool commaDecimal, double &value)
{
    std::string withPoint;
    if (commaDecimal && cell.find(',') != std::string_view::npos) {
        withPoint.assign(cell);
        for (char &c : withPoint)
            if (c == ',')
                c = '.';
        cell = withPoint;
    }
    const char *end = cell.data() + cell.size();
    const auto [stop, error] = std::from_chars(cell.data(), end, value);
    if (error == std::errc::result_out_of_range && stop == end)
        return NumberProblem::outOfRange;
    if (error != std::errc() || stop != end || cell.empty())
        return NumberProblem::notANumber;
    return NumberProblem::none;
}

/// Up to four cells of a line of readings (a fourth is enough to know there are too many), with
/// empty cells at the end dropped: spreadsheets pad rows with delimiters.
struct Cells {
    std::array<std::string_view, 4> text;
    std::size_t count = 0;
};

Cells split(std::string_view line, Delimiter delimiter)
{
    Cells cells;
    if (delimiter == Delimiter::spaces) {
        std::size_t at = 0;
        while (cells.count < cells.text.size()) {
            const std::size_t start = line.find_first_not_of(' ', at);
            if (start == std::string_view::npos)
                break;
            const std::size_t stop = std::min(line.find(' ', start), line.size());
            cells.text[cells.count++] = line.substr(start, stop - start);
            at = stop;
        }
        return cells;
    }
    const char separator = delimiter == Delimiter::tab         ? '\t'
                           : delimiter == Delimiter::semicolon ? ';'
                                                               : ',';
    std::size_t at = 0;
    while (cells.count < cells.text.size()) {
        const std::size_t stop = std::min(line.find(separator, at), line.size());
        cells.text[cells.count++] =
            trimmed(line.substr(at, stop - at), delimiter == Delimiter::tab);
        if (stop == line.size())
            break;
        at = stop + 1;
    }
    while (cells.count > 0 && cells.text[cells.count - 1].empty())
        --cells.count;
    return cells;
}

/// The first cell of a line, whatever the delimiter turns out to be: enough to tell a header.
std::string_view leadingCell(std::string_view line)
{
    return line.substr(0, line.find_first_of("\t;, "));
}

class DelimitedReader {
public:
    explicit DelimitedReader(std::string_view text) : text_(text) {}

    RunFile read()
    {
        RunFile run;
        run.format = Format::delimited;
        std::size_t at = text_.substr(0, 3) == "\xEF\xBB\xBF" ? 3 : 0;
        run.readings.reserve(
            static_cast<std::size_t>(std::count(text_.begin(), text_.end(), '\n')) + 1);
        bool firstLine = true;
        while (at < text_.size()) {
            const std::size_t newline = std::min(text_.find('\n', at), text_.size());
            std::string_view line = text_.substr(at, newline - at);
            at = newline + 1;
            ++lineNumber_;
            if (!line.empty() && line.back() == '\r')
                line.remove_suffix(1);
            // The line itself keeps its tabs: a leading tab is an empty first cell.
            const std::string_view content = trimmed(line);
            if (content.empty() || content.front() == '#')
                continue;
            if (firstLine) {
                firstLine = false;
                double ignored;
                if (readNumber(leadingCell(content), false, ignored) != NumberProblem::none)
                    continue;
            }
            if (!delimiter_)
                delimiter_ = delimiterOf(content);
            // Only between tabs is a blank cell a cell: elsewhere white space at the ends of a
            // line is no part of it.
            run.readings.push_back(reading(*delimiter_ == Delimiter::tab ? line : content));
        }
        if (run.readings.empty())
            throw Error("no readings: the file holds only blank lines, comments or a header; "
                        "give one reading a line, its position and width");
        return run;
    }

private:
    fit::Reading reading(std::string_view line) const
    {
        const Cells cells = split(line, *delimiter_);
        if (cells.count > 3)
            throw Error("expected 2 or 3 columns (position, width, width error) separated by " +
                            std::string(delimiterName(*delimiter_)) + ", found more in " +
                            inQuotes(line),
                        lineNumber_);
        if (cells.count < 2)
            throw Error(inQuotes(line) + " has no width: give the position and the width, " +
                            "separated by " + delimiterName(*delimiter_),
                        lineNumber_);
        fit::Reading reading;
        reading.line = lineNumber_;
        reading.position = number(cells.text[0], "position");
        reading.width = number(cells.text[1], "width");
        if (cells.count == 3)
            reading.error = number(cells.text[2], "width error");
        return reading;
    }

    double number(std::string_view cell, const char *what) const
    {
        if (cell.empty())
            throw Error(std::string("the ") + what + " is empty", lineNumber_);
        double value = 0;
        switch (readNumber(cell, *delimiter_ == Delimiter::semicolon, value)) {
        case NumberProblem::none: return value;
        case NumberProblem::outOfRange:
            throw Error(inQuotes(cell) + " is out of the range of numbers", lineNumber_);
        case NumberProblem::notANumber: break;
        }
        throw Error(inQuotes(cell) + " is not a number", lineNumber_);
    }

    std::string_view text_;
    std::size_t lineNumber_ = 0;
    std::optional<Delimiter> delimiter_;
};

} // namespace

bool sniffDelimited(std::string_view)
{
    return true;
}

RunFile parseDelimited(std::string_view text)
{
    return DelimitedReader(text).read();
}

} // namespace runfile
