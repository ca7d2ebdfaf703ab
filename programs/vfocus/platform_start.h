#pragma once

#include <QApplication>

#include <memory>

namespace vfocus {

/// Creates the application object. When Qt cannot start a display platform, which it reports by
/// qFatal from inside QApplication's constructor and then aborts, says so plainly on stderr
/// instead and ends the process with status 1. `argc` and `argv` must outlive the application.
std::unique_ptr<QApplication> startApplication(int &argc, char **argv);

} // namespace vfocus
