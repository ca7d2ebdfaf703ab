#pragma once

#include <QString>

namespace app {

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
/// and runs the event loop until that window is closed. The arguments are Qt's to read (its
/// platform options); the program has none of its own. Returns 0 in every case, an error that
/// escapes start-up or the loop having been shown in the error box.
int runVfocus(int &argc, char **argv, const ShellOptions &options = {});

} // namespace app
