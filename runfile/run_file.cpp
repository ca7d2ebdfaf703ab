#include "runfile/run_file.h"

#include "formats.h"
#include "input.h"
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

namespace {

RunFile readFrom(Input &input)
{
    const std::string_view content = input.start();
    if (content.empty())
        throw Error("the file is empty: give one reading a line, its position and width (and "
                    "optionally the width's error), or a N.I.N.A. autofocus report");
    for (const FormatReader &reader : formats())
        if (reader.sniff(content))
            return reader.read(input);
    // The last format takes any content.
    return formats().back().read(input);
}

} // namespace

RunFile parseRun(std::string_view text, const Limits &limits)
{
    Input input(text, limits);
    return readFrom(input);
}

RunFile readRun(const std::string &path, const Limits &limits)
{
    std::FILE *file = stdin;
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
    Input input(file, limits);
    return readFrom(input);
}

} // namespace runfile
