#pragma once

#include <QString>

namespace vfocus {

/// The application's title for the executable at this path: its file name up to the first ".",
/// with every character but the first in lower case ("/opt/DOVU.EXE" gives "Dovu").
QString titleFromExecutablePath(const QString &executablePath);

/// How the shell runs; the shipped program always uses the defaults.
struct ShellOptions {
    /// Quit as soon as the main window has been painted once: lets the start-up benchmark time
    /// exactly the start-up that ships.
    bool quitAfterFirstPaint = false;
};

/// The whole program: creates the application with its title and icon, shows the main window
/// and runs the event loop until that window is closed. The program takes no arguments and Qt
/// is handed only its name (argv[0]), so Qt's own options (-qwindowtitle ...) do nothing.
/// Returns 0, an error that escapes start-up or the loop having been shown in the error box;
/// when no display can be opened, says so on stderr and ends the process with status 1.
int runVfocus(int argc, char **argv, const ShellOptions &options = {});

} // namespace vfocus
