/*
 * Runs a handler and turns a thrown std::exception into an error box and a false result; other
 * types propagate.
 */
#include "event_guard.h"

#include "error_box.h"
#include "focus/errors.h"

#include <exception>

namespace ui {

bool runGuarded(const std::function<void()> &handler)
{
    try {
        handler();
        return true;
    } catch (const focus::Exception &error) {
        ShowError(error);
    } catch (const std::exception &error) {
        ShowError(error);
    }
    return false;
}

} // namespace ui
