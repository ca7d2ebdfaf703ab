#pragma once

#include "run_window/readings_model.h"

#include <QString>

#include <string>

namespace run_window {

/// The run as delimited text that vfocus-fit and this window read back: a header, then the
/// fitted readings in table order; the readings left out follow as comment lines, so that
/// nothing measured is lost and the file fits as the window does.
std::string exportedRun(const ReadingsModel &readings);

/// Writes `text` to the file at `path`, replacing it only once the whole text is written.
/// Throws Error naming the file.
void writeTextFile(const QString &path, const std::string &text);

} // namespace run_window
