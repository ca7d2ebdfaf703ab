#include "gui_session.h"

#include "plot/plot_error.h"

#include <QCoreApplication>
#include <QGuiApplication>

namespace plot {
namespace {

// "-platform" on the command line takes precedence over QT_QPA_PLATFORM, so a desktop
// session's setting cannot send the drawing to a display.
char programName[] = "vfocus-plot";
char platformOption[] = "-platform";
char platformName[] = "offscreen";

QtMessageHandler handlerBeforeStart = nullptr;

// Qt's start-up talks about the desktop session it does not find, for instance
// "QStandardPaths: XDG_RUNTIME_DIR not set" in a cron job or a container. None of that concerns
// drawing into a file, and it would otherwise land on the calling program's standard error.
// Critical and fatal messages still get through.
void keepStartupQuiet(QtMsgType type, const QMessageLogContext &context, const QString &message)
{
    if ((type == QtCriticalMsg || type == QtFatalMsg) && handlerBeforeStart)
        handlerBeforeStart(type, context, message);
}

} // namespace

GuiSession::GuiSession()
{
    if (QCoreApplication *existing = QCoreApplication::instance()) {
        if (!qobject_cast<QGuiApplication *>(existing))
            throw Error("drawing a plot needs a QGuiApplication, and this program runs a "
                        "QCoreApplication");
        return;
    }
    argumentCount_ = 3;
    arguments_[0] = programName;
    arguments_[1] = platformOption;
    arguments_[2] = platformName;
    handlerBeforeStart = qInstallMessageHandler(keepStartupQuiet);
    ownApplication_ = std::make_unique<QGuiApplication>(argumentCount_, arguments_);
    qInstallMessageHandler(handlerBeforeStart);
}

GuiSession::~GuiSession() = default;

} // namespace plot
