/*
 * Keeps a single progress line on standard error, rewritten by show and erased on destruction;
 * nothing is written unless standard error is a terminal.
 */
#include "cli/progress_line.h"

#include "cli/terminal_text.h"

#include <unistd.h>

#include <iostream>

namespace cli {

ProgressLine::ProgressLine() : shown_(isatty(STDERR_FILENO) == 1) {}

ProgressLine::~ProgressLine()
{
    if (shown_)
        std::cerr << "\r\x1b[K" << std::flush;
}

void ProgressLine::show(std::size_t done, std::size_t total, const std::string &file) const
{
    // The line is erased before it is rewritten, so that a short file name leaves no tail of a
    // longer one.
    if (shown_)
        std::cerr << "\r\x1b[KMeasured " << done << " of " << total
                  << " frames: " << escapeControls(file) << std::flush;
}

} // namespace cli
