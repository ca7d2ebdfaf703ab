/*
 * Builds the whole run file in memory as one string, header first, with each line, the last
 * included, ended by a line feed.
 */
#include "runfile/frame_run_writer.h"

#include <charconv>
#include <cstdio>

namespace runfile {
namespace {

std::string shortest(double value)
{
    // The longest shortest form of a double takes 24 characters, as in "-2.2250738585072014e-308",
    // so it fits.
    char text[32];
    const auto [end, error] = std::to_chars(text, text + sizeof text, value);
    return error == std::errc() ? std::string(text, end) : std::string();
}

std::string fixed(double value)
{
    char text[64];
    std::snprintf(text, sizeof text, "%.4f", value);
    return text;
}

} // namespace

std::string csvCell(const std::string &text)
{
    if (text.find_first_of(",\"\r\n") == std::string::npos)
        return text;
    // A cell holding a"b,c comes out as "a""b,c".
    std::string quoted = "\"";
    for (const char c : text) {
        if (c == '"')
            quoted += '"';
        quoted += c;
    }
    return quoted + '"';
}

std::string frameRunCsv(const std::vector<FrameRow> &rows)
{
    std::string text = std::string(frameRunHeader) + '\n';
    // A missing temperature leaves its cell empty, so the file name stays in the sixth column.
    // Position 37450 with width 3.725 and error 0.065 starts the line "37450,3.7250,0.0650,".
    for (const FrameRow &row : rows)
        text += shortest(row.position) + ',' + fixed(row.width) + ',' + fixed(row.error) + ',' +
                std::to_string(row.stars) + ',' +
                (row.temperature ? shortest(*row.temperature) : "") + ',' + csvCell(row.file) +
                '\n';
    return text;
}

} // namespace runfile
