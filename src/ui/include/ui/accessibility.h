#pragma once

namespace ui {

/// Tells assistive technology what the window's parts are where Qt's defaults say otherwise: the
/// window as a window (a top-level QWidget is otherwise a filler), and a result field as text
/// that can be read but not edited. Installs its interface factory once.
void installAccessibleInterfaces();

} // namespace ui
