#pragma once

#include "cli/usage_error.h"

#include <string>
#include <string_view>

namespace cli {

/// The program's version in the GNU form: "vfocus-fit (vfocus) 1.0.0", then the copyright and
/// the licence.
std::string versionText(std::string_view program);

/// `status`, once standard output has been flushed; when it could not be written (a full disk, a
/// closed pipe or descriptor), "PROGRAM: write error: REASON" on stderr and 1 instead, so that
/// `PROGRAM ... > out.json || fail` sees lost output.
int checkedOutput(std::string_view program, int status);

/// Reports a usage error on stderr, "PROGRAM: MESSAGE" with control characters shown as escapes,
/// then the synopsis `usage`; returns the exit status for it, 2.
int reportUsageError(std::string_view program, const UsageError &error, std::string_view usage);

} // namespace cli
