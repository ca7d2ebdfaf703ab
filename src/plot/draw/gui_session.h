#pragma once

#include <memory>

class QGuiApplication;

namespace plot {

/// While it lives, a QGuiApplication exists: the process's own, or else one that this session
/// starts on the "offscreen" platform, which draws without a display. Throws Error when the
/// process has an application that cannot draw text (a QCoreApplication only).
class GuiSession {
public:
    GuiSession();
    ~GuiSession();
    GuiSession(const GuiSession &) = delete;
    GuiSession &operator=(const GuiSession &) = delete;

private:
    // The application keeps references to these for its whole life, and takes out of them the
    // options it has used, so each session needs its own.
    int argumentCount_ = 0;
    char *arguments_[4] = {};
    std::unique_ptr<QGuiApplication> ownApplication_;
};

} // namespace plot
