/*
 * Cuts a line into views and turns single cells into numbers. Nothing is copied when splitting, so
 * the fields are usable only while the text behind the line lives. readNumber reports a problem as
 * a value, for callers that word their own message, and numberIn turns the same result into an
 * Error.
 */
#include "fields.h"

#include "readers.h"
#include "runfile/runfile_error.h"

#include <charconv>
#include <string>
#include <system_error>

namespace runfile {

std::vector<std::string_view> splitFields(std::string_view line, char separator)
{
    std::vector<std::string_view> fields;
    std::size_t at = 0;
    for (;;) {
        const std::size_t stop = line.find(separator, at);
        if (stop == std::string_view::npos) {
            fields.push_back(line.substr(at));
            return fields;
        }
        fields.push_back(line.substr(at, stop - at));
        // A separator at the very end leaves `at` equal to the line's size, so the next pass adds
        // an empty last field: "a,b," gives "a", "b" and "".
        at = stop + 1;
    }
}

std::string_view withoutBlanks(std::string_view text)
{
    const std::size_t first = text.find_first_not_of(" \t");
    if (first == std::string_view::npos)
        return {};
    return text.substr(first, text.find_last_not_of(" \t") - first + 1);
}

// "nan" and "inf" count as numbers here, so a caller that needs finite values must check for them.
NumberProblem readNumber(std::string_view cell, bool commaDecimal, double &value)
{
    // Declared outside the block because `cell` views it until from_chars is done.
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
    // from_chars still consumes the whole pattern when the value does not fit, so "1e999" is out
    // of range but "1e999x" is not a number.
    if (error == std::errc::result_out_of_range && stop == end)
        return NumberProblem::outOfRange;
    if (error != std::errc() || stop != end || cell.empty())
        return NumberProblem::notANumber;
    return NumberProblem::none;
}

double numberIn(std::string_view cell, const char *what, std::size_t line, bool commaDecimal)
{
    if (cell.empty())
        throw Error(std::string("the ") + what + " is empty", line);
    double value = 0;
    switch (readNumber(cell, commaDecimal, value)) {
    case NumberProblem::none: return value;
    case NumberProblem::outOfRange:
        throw Error(inQuotes(cell) + " is out of the range of numbers", line);
    case NumberProblem::notANumber: break;
    }
    throw Error(inQuotes(cell) + " is not a number", line);
}

} // namespace runfile
