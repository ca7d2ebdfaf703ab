#include "focus/error_text.h"

namespace focus {

std::string withClosingFullStop(std::string_view message)
{
    std::string shown(message);
    // Compared as unsigned: a UTF-8 byte of a non-ASCII letter counts as above ".".
    if (!shown.empty() && static_cast<unsigned char>(shown.back()) > '.')
        shown += '.';
    return shown;
}

} // namespace focus
