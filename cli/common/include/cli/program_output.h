#pragma once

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

} // namespace cli
