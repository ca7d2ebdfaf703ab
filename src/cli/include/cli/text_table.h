#pragma once

#include <string>
#include <vector>

namespace cli {

/// Rows of cells as left-aligned columns two spaces apart, each row a line without trailing
/// blanks; a cell's width is its count of UTF-8 characters. Control characters in a cell are
/// escaped (escapeControls).
std::string textTable(const std::vector<std::vector<std::string>> &rows);

} // namespace cli
