#include "cli/terminal_text.h"

#include <algorithm>
#include <cstdio>

namespace cli {
namespace {

// The characters with the Unicode Bidi_Control property: ALM, LRM, RLM, LRE ... RLO and
// LRI ... PDI (https://www.unicode.org/reports/tr9/#Directional_Formatting_Characters).
bool isBidiControl(char32_t c)
{
    return c == 0x061c || c == 0x200e || c == 0x200f || (c >= 0x202a && c <= 0x202e) ||
           (c >= 0x2066 && c <= 0x2069);
}

// The length of the well-formed UTF-8 sequence that `text` starts with, and its code point; 0
// when it starts with none (a stray byte, a cut sequence, an overlong form, a surrogate).
std::size_t decodeUtf8(std::string_view text, char32_t &codePoint)
{
    const auto byte = [&](std::size_t i) { return static_cast<unsigned char>(text[i]); };
    const unsigned lead = byte(0);
    const std::size_t length = lead >= 0xc2 && lead <= 0xdf   ? 2
                               : lead >= 0xe0 && lead <= 0xef ? 3
                               : lead >= 0xf0 && lead <= 0xf4 ? 4
                                                              : 0;
    if (length == 0 || text.size() < length)
        return 0;
    constexpr char32_t lowest[] = {0, 0, 0x80, 0x800, 0x10000};
    codePoint = lead & (0x7fu >> length);
    for (std::size_t i = 1; i < length; ++i) {
        if ((byte(i) & 0xc0u) != 0x80)
            return 0;
        codePoint = (codePoint << 6) | (byte(i) & 0x3fu);
    }
    if (codePoint < lowest[length] || codePoint > 0x10ffff ||
        (codePoint >= 0xd800 && codePoint <= 0xdfff))
        return 0;
    return length;
}

void appendHex(std::string &out, const char *format, unsigned value)
{
    char escape[12];
    std::snprintf(escape, sizeof escape, format, value);
    out += escape;
}

// C0 controls and DEL: the usual C escape where there is one ("\r" from a CRLF file), else hex.
void appendControlEscape(std::string &out, unsigned char byte)
{
    constexpr std::string_view named = "abtnvfr"; // 7 to 13
    if (byte >= 7 && byte <= 13)
        out.append("\\").push_back(named[byte - 7u]);
    else
        appendHex(out, "\\x%02x", byte);
}

} // namespace

std::string escapeControls(std::string_view text)
{
    std::string out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size();) {
        const auto byte = static_cast<unsigned char>(text[i]);
        char32_t codePoint = 0;
        std::size_t length = 1;
        if (byte < 0x20 || byte == 0x7f) {
            appendControlEscape(out, byte);
        } else if (byte < 0x80) {
            out += text[i];
        } else if ((length = decodeUtf8(text.substr(i), codePoint)) != 0) {
            if (codePoint <= 0x9f || isBidiControl(codePoint))
                appendHex(out, "\\u%04x", static_cast<unsigned>(codePoint));
            else
                out.append(text, i, length);
        } else {
            // Not UTF-8: kept as given, unless an 8-bit terminal would take it as a C1 control.
            length = 1;
            if (byte <= 0x9f)
                appendHex(out, "\\x%02x", byte);
            else
                out += text[i];
        }
        i += length;
    }
    return out;
}

std::string escapeControlsByLine(std::string_view text)
{
    std::string escaped;
    escaped.reserve(text.size());
    for (std::size_t start = 0; start < text.size();) {
        const std::size_t end = std::min(text.find('\n', start), text.size());
        escaped += escapeControls(text.substr(start, end - start));
        if (end < text.size())
            escaped += '\n';
        start = end + 1;
    }
    return escaped;
}

} // namespace cli
