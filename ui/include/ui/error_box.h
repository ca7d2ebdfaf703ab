#pragma once

#include <QString>

#include <exception>

namespace gui {

/// The title the shell gave the application; it captions every error box.
QString ApplicationTitle();

/// Shows the error's message, with its closing full stop, in the application's one error box:
/// application-modal, captioned with ApplicationTitle(), a stop icon and a single OK button.
/// Returns when the user has closed it, with the previously active window active again.
void ShowError(const std::exception &error);

} // namespace gui
