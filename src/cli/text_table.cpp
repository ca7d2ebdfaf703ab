#include "cli/text_table.h"

#include "cli/terminal_text.h"

#include <algorithm>

namespace cli {
namespace {

/// The width of `text` on a terminal: its UTF-8 code points.
std::size_t shownWidth(const std::string &text)
{
    return static_cast<std::size_t>(std::count_if(text.begin(), text.end(), [](char c) {
        return (static_cast<unsigned char>(c) & 0xc0u) != 0x80;
    }));
}

} // namespace

std::string textTable(const std::vector<std::vector<std::string>> &given)
{
    // Cells are escaped before they are measured, so that a column stays aligned.
    std::vector<std::vector<std::string>> rows = given;
    for (auto &row : rows)
        for (std::string &cell : row)
            cell = escapeControls(cell);
    std::vector<std::size_t> widths;
    for (const auto &row : rows) {
        widths.resize(std::max(widths.size(), row.size()), 0);
        for (std::size_t i = 0; i < row.size(); ++i)
            widths[i] = std::max(widths[i], shownWidth(row[i]));
    }
    std::string text;
    for (const auto &row : rows) {
        std::string line;
        for (std::size_t i = 0; i < row.size(); ++i) {
            line += row[i];
            if (i + 1 < row.size())
                line += std::string(widths[i] - shownWidth(row[i]) + 2, ' ');
        }
        line.erase(line.find_last_not_of(' ') + 1);
        text += line + '\n';
    }
    return text;
}

} // namespace cli
