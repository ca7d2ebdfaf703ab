/*
 * Turns a run's raw bytes into a parsed RunFile. readInput returns the bytes of a file or of
 * standard input unchanged; parseRun offers the content to each entry of formats() in order and
 * lets the first that recognises it read the text. Failures here are thrown as Error.
 */
#include "runfile/run_file.h"

#include "formats.h"
#include "readers.h"
#include "runfile/error.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <memory>

namespace runfile {

std::string inQuotes(std::string_view text, char quote)
{
    constexpr std::size_t longest = 60;
    std::string shown(1, quote);
    if (text.size() <= longest)
        shown.append(text);
    else
        shown.append(text.substr(0, longest)).append("...");
    return shown + quote;
}

RunFile parseRun(std::string_view text)
{
    std::string_view rest = text;
    if (rest.substr(0, 3) == "\xEF\xBB\xBF")
        rest.remove_prefix(3);
    const std::size_t first = rest.find_first_not_of(" \t\r\n");
    if (first == std::string_view::npos)
        throw Error("the file is empty: give one reading a line, its position and width (and "
                    "optionally the width's error), or a N.I.N.A. autofocus report");
    // Goes back to the start of the first line that isn't blank, keeping its indent: in "\n\n  5"
    // first is 4 and the newline before it is at 1, so content starts at 2. With no newline before
    // it, npos + 1 wraps to 0.
    const std::string_view content = rest.substr(rest.find_last_of('\n', first) + 1);
    for (const FormatReader &reader : formats())
        if (reader.sniff(content))
            return reader.read(text);
    // The last format takes any content.
    return formats().back().read(text);
}

std::string readInput(const std::string &path)
{
    std::FILE *file = stdin;
    // Stays null for standard input, so only a file opened here is closed.
    std::unique_ptr<std::FILE, int (*)(std::FILE *)> opened(nullptr, std::fclose);
    if (path != "-") {
        std::error_code ignored;
        if (std::filesystem::is_directory(path, ignored))
            throw Error("is a directory; give the file of readings inside it");
        opened.reset(std::fopen(path.c_str(), "rb"));
        if (!opened)
            throw Error(std::string("cannot open the file: ") + std::strerror(errno));
        file = opened.get();
    }
    std::string content;
    char buffer[1 << 16];
    std::size_t got;
    while ((got = std::fread(buffer, 1, sizeof buffer, file)) > 0)
        content.append(buffer, got);
    if (std::ferror(file))
        throw Error(std::string("cannot read the file: ") + std::strerror(errno));
    return content;
}

} // namespace runfile
