#include "platform_start.h"

#include <QByteArray>
#include <QList>
#include <QString>
#include <QtGlobal>

#include <cstdio>
#include <cstdlib>
#include <mutex>

namespace vfocus {
namespace {

// What Qt logs while the application object is being created, held back until it is known
// whether the platform started: if it did, it is passed on as it was; if not, the one plain
// line below says what is wrong, without Qt's plugin diagnostics and its advice to reinstall.
struct HeldMessage {
    QtMsgType type;
    QByteArray file, function, category;
    int line;
    QString text;
};

std::mutex heldMutex;
QList<HeldMessage> held;
QtMessageHandler passOn = nullptr;

void passOnHeld()
{
    // A context's file and function are null unless Qt was built to record them.
    const auto orNull = [](const QByteArray &bytes) {
        return bytes.isNull() ? nullptr : bytes.data();
    };
    for (const HeldMessage &message : held) {
        const QMessageLogContext context(orNull(message.file), message.line,
                                         orNull(message.function), orNull(message.category));
        passOn(message.type, context, message.text);
    }
    held.clear();
}

// Detecting a display ourselves beforehand would mean repeating Qt's choice of platform plugin
// and each plugin's way of connecting (DISPLAY, WAYLAND_DISPLAY and its default, X
// authorization ...); Qt's own failure to connect is the exact test. It arrives as qFatal, which
// aborts once the handler returns, so the handler ends the process itself: nothing of the
// program exists yet that would need to be closed or saved.
void holdOrExplain(QtMsgType type, const QMessageLogContext &context, const QString &text)
{
    const std::lock_guard lock(heldMutex);
    if (type != QtFatalMsg) {
        held.append({type, context.file, context.function, context.category, context.line, text});
        return;
    }
    const QByteArray platform = qgetenv("QT_QPA_PLATFORM");
    if (platform.isEmpty()) {
        std::fputs("vfocus: cannot open a display: no X server or Wayland compositor found "
                   "(DISPLAY and WAYLAND_DISPLAY are not set or unreachable)\n",
                   stderr);
    } else {
        // A platform chosen by hand: Qt's warnings say what became of it.
        passOnHeld();
        std::fprintf(stderr,
                     "vfocus: cannot start the display platform \"%s\" named by "
                     "QT_QPA_PLATFORM\n",
                     platform.constData());
    }
    std::fflush(nullptr);
    std::_Exit(EXIT_FAILURE);
}

} // namespace

std::unique_ptr<QApplication> startApplication(int &argc, char **argv)
{
    passOn = qInstallMessageHandler(holdOrExplain);
    auto application = std::make_unique<QApplication>(argc, argv);
    qInstallMessageHandler(passOn);
    const std::lock_guard lock(heldMutex);
    passOnHeld();
    return application;
}

} // namespace vfocus
