#include "runfile/location.h"

namespace runfile {

std::string located(std::string_view source, std::size_t line, std::string_view message)
{
    std::string text(source);
    if (line != 0)
        text.append(":").append(std::to_string(line));
    text.append(": ").append(message);
    return text;
}

} // namespace runfile
