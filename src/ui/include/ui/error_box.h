#pragma once

#include <QString>

#include <exception>

namespace ui {

/// The title the shell gave the application; it captions every error box.
QString ApplicationTitle();

/// The text the error box shows for the error: its message with the closing full stop, exactly,
/// unless the message holds something the box must not lay out as it stands. A quoted field
/// text of more than 200 characters is shortened in the middle to 100 at each end around "…";
/// control characters and line breaks are shown as symbols (a line feed as U+240A), and the
/// embeddings, overrides and isolates of text direction by their code points ("⟨U+202E⟩"); a
/// quoted text that holds right-to-left characters is isolated between U+2068 and U+2069, and
/// the whole text then starts with a left-to-right mark, so that the sentence reads left to
/// right with the quote in its own order. A run of more than 16 characters with no place for a
/// line break gets a zero-width space after each character, so that it wraps inside the box.
QString errorBoxText(const std::exception &error);

/// Shows errorBoxText(error) in the application's one error box:
/// application-modal, captioned with ApplicationTitle(), a stop icon and a single OK button.
/// Returns when the user has closed it, with the previously active window active again.
void ShowError(const std::exception &error);

} // namespace ui
