#pragma once

namespace vfocus_run {

/// How the shell runs; the shipped program always uses the defaults.
struct RunShellOptions {
    enum QuitAfter {
        Never,
        /// The window's first paint: lets the start-up benchmark time the start-up that ships.
        FirstPaint,
        /// The first paint that shows the fit of what the arguments opened.
        FirstResult,
    };
    QuitAfter quitAfter = Never;
};

/// The whole program vfocus-run: reads the command line (parseRunArguments), shows the run
/// window with what it names open, and runs the event loop until the window is closed. Qt is
/// handed only the program's name, so that every argument is the program's. Returns the exit
/// status: 0, or 2 for a usage error.
int runFocusRun(int argc, char **argv, const RunShellOptions &options = {});

} // namespace vfocus_run
