#pragma once

#include <functional>
#include <utility>

namespace ui {

/// Runs one event's handler where Qt calls into our code. An error it raises (our own
/// focus::Exception, or any other std::exception) is shown with ShowError instead of unwinding
/// into Qt, whose libraries are built without exception support: their clean-up would be
/// skipped and the next slot on the same signal would never run. Returns whether the handler
/// ran to its end.
bool runGuarded(const std::function<void()> &handler);

/// The handler wrapped for a connect, so that each call of it runs guarded.
template <typename Handler> auto guarded(Handler handler)
{
    return [handler = std::move(handler)] { runGuarded(handler); };
}

} // namespace ui
