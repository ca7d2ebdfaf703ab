#pragma once

namespace run_window {

/// Tells assistive technology what the run window's pictures are, where Qt would call them
/// fillers: the plot as a chart whose readings are its items, each named with its position,
/// width and whether it is fitted, the selected one focused; the frame as a picture described by
/// its caption. Installs its interface factory once.
void installAccessibleViews();

} // namespace run_window
