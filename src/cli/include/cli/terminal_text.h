#pragma once

#include <string>
#include <string_view>

namespace cli {

/// `text` made safe to show on a terminal: control characters are written as C escapes, so a
/// reading can neither move the cursor, recolour or clear the screen nor reorder the line. C0
/// controls and DEL become "\r", "\x1b" ..., C1 controls and the Unicode bidirectional controls
/// (U+202E ...) encoded in UTF-8 become "\u0085", "\u202e" ..., and a lone byte 0x80 to 0x9f,
/// which an 8-bit terminal takes as a C1 control, becomes "\x9b". Everything else, other bytes
/// that are not UTF-8 and backslashes included, is kept as given.
std::string escapeControls(std::string_view text);

/// Each line of `text` made safe as escapeControls makes it, the line feeds between them kept:
/// for text a program writes to stdout, whose cells (a filter's name, a run's time) come from
/// the files it reads.
std::string escapeControlsByLine(std::string_view text);

} // namespace cli
