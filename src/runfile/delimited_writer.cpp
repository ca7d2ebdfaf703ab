/*
 * Formats readings as comma-separated text; header and lines have matching columns only when both
 * are asked for with the same withErrors.
 */
#include "runfile/delimited_writer.h"

#include "fit/number_text.h"

namespace runfile {
namespace {

void append(std::string &line, double value)
{
    line += fit::numberText(value);
}

} // namespace

std::string delimitedHeader(bool withErrors)
{
    return withErrors ? "position,width,error" : "position,width";
}

std::string delimitedLine(const fit::Reading &reading, bool withErrors)
{
    std::string line;
    append(line, reading.position);
    line += ',';
    append(line, reading.width);
    // The comma depends on withErrors alone, while the number also needs reading.error to hold a
    // value before it is dereferenced.
    if (withErrors)
        line += ',';
    if (withErrors && reading.error)
        append(line, *reading.error);
    return line;
}

} // namespace runfile
