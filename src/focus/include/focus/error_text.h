#pragma once

#include <string>
#include <string_view>

namespace focus {

/// The message as the user is shown it: a "." is appended when the last character's code is
/// above that of "." itself, so "value" and "42" get one while "done.", "(x)" and "'x'" do not.
std::string withClosingFullStop(std::string_view message);

} // namespace focus
