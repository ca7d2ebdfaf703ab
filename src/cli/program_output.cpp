/*
 * Makes the version text and settles the exit status: 2 for a usage error, 1 when standard output
 * could not be written, otherwise the status the caller passes in.
 */
#include "cli/program_output.h"

#include "cli/terminal_text.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <iostream>

#ifndef VFOCUS_VERSION
#define VFOCUS_VERSION "unknown"
#endif

namespace cli {

std::string versionText(std::string_view program)
{
    return std::string(program) + " (vfocus) " VFOCUS_VERSION "\n"
                                  "Copyright (C) 2026 The vfocus developers\n"
                                  "License MIT: <https://opensource.org/licenses/MIT>.\n"
                                  "This is free software: you are free to change and "
                                  "redistribute it.\n"
                                  "There is NO WARRANTY, to the extent permitted by law.\n";
}

int checkedOutput(std::string_view program, int status)
{
    // Cleared so that an older errno is not reported as the cause. If the write failed before this
    // call, errno may stay 0, and EIO is reported instead.
    errno = 0;
    // Buffered output may fail only when flushed, on a full disk for one, so this check belongs
    // after the last output.
    if (std::cout.flush() && std::fflush(stdout) == 0 && std::ferror(stdout) == 0)
        return status;
    std::cerr << program << ": write error: " << std::strerror(errno != 0 ? errno : EIO) << '\n';
    return 1;
}

int reportUsageError(std::string_view program, const UsageError &error, std::string_view usage)
{
    std::cerr << program << ": " << escapeControls(error.message()) << '\n' << usage;
    return 2;
}

} // namespace cli
