#include "ui/event_guard.h"

#include "ui/error_box.h"

#include <exception>

namespace ui {

bool runGuarded(const std::function<void()> &handler)
{
    try {
        handler();
        return true;
    } catch (const std::exception &error) {
        // Our own focus::Exception among them; ShowError takes its message whole.
        ShowError(error);
    }
    return false;
}

} // namespace ui
