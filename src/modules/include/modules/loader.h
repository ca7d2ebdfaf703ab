#pragma once

#include "errors/message_error.h"

#include <exception>
#include <string>
#include <string_view>

// A program that needs a large library (Qt above all) only now and then loads the part that uses
// it as a module when it needs it, so that a run without it maps none of that library.

namespace modules {

/// Why a module could not be loaded, or what went wrong inside it; the message names the module.
class Error : public errors::MessageError {
public:
    using MessageError::MessageError;
};

/// The address of `entry` in the module file `fileName` ("vfocus-qt-locale.so"), loaded from the
/// programs' module folder, which is found from the program's own path: the same relative place
/// in the build tree as where installed. The module stays loaded for the rest of the process.
/// `what` names the module in messages ("the locale data module"). Throws Error when the module
/// cannot be found or loaded, or has no such entry.
void *moduleEntry(std::string_view fileName, const char *entry, std::string_view what);

/// moduleEntry as a reference to the entry's function type.
template <typename Entry>
Entry &loadEntry(std::string_view fileName, const char *entry, std::string_view what)
{
    return *reinterpret_cast<Entry *>(moduleEntry(fileName, entry, what));
}

/// For a module's entry: runs `work`, and returns true, or false with the message of what it threw
/// in `error`, so that no exception crosses into the program that loaded the module.
template <typename Work> bool withErrorText(std::string &error, Work &&work) noexcept
{
    try {
        work();
        return true;
    } catch (const std::exception &failure) {
        try {
            error = failure.what();
        } catch (...) {
            // No memory even for the message: the entry still says it failed.
        }
    }
    return false;
}

} // namespace modules
