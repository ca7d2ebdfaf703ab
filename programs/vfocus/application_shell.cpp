#include "vfocus/application_shell.h"

#include "platform_start.h"
#include "ui/error_box.h"
#include "ui/untMain.h"

#include <QApplication>
#include <QEvent>
#include <QIcon>
#include <QTimer>

#include <exception>
#include <memory>

// Resources of a static library are registered only when named; this is the name rcc gives
// vfocus.qrc's initialiser, which must be called from outside any namespace.
static void initResources()
{
    Q_INIT_RESOURCE(vfocus);
}

namespace vfocus {

QString titleFromExecutablePath(const QString &executablePath)
{
    QString name = executablePath.mid(executablePath.lastIndexOf(u'/') + 1);
    if (const qsizetype dot = name.indexOf(u'.'); dot >= 0)
        name.truncate(dot);
    return name.left(1) + name.mid(1).toLower();
}

namespace {

// Ends the event loop once the watched window has been painted for the first time.
class QuitAfterFirstPaint : public QObject {
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() == QEvent::Paint)
            QTimer::singleShot(0, qApp, &QCoreApplication::quit);
        return QObject::eventFilter(watched, event);
    }
};

} // namespace

int runVfocus(int argc, char **argv, const ShellOptions &options)
{
    initResources();
    // Qt's own command-line options (-platform, -qwindowtitle, -qwindowgeometry ...) would act
    // on the window; the program takes no arguments, so Qt is handed none of them.
    int qtArgc = argc > 0 ? 1 : 0;
    char *qtArgv[] = {argc > 0 ? argv[0] : nullptr, nullptr};
    const std::unique_ptr<QApplication> application = startApplication(qtArgc, qtArgv);
    try {
        // The name only: a display name would also be appended to every window's caption.
        QApplication::setApplicationName(
            titleFromExecutablePath(QCoreApplication::applicationFilePath()));
        QApplication::setWindowIcon(QIcon(QStringLiteral(":/MAINICON")));

        // Ties the window to its desktop entry, for the task bar's icon and name on Wayland.
        QGuiApplication::setDesktopFileName(QStringLiteral("org.vfocus.vfocus"));

        ui::TfrmMain frmMain;
        QuitAfterFirstPaint quitAfterFirstPaint;
        if (options.quitAfterFirstPaint)
            frmMain.installEventFilter(&quitAfterFirstPaint);
        frmMain.show();
        QApplication::exec();
    } catch (const std::exception &error) {
        // Our own errors and the standard library's alike, as the event guard does.
        ui::ShowError(error);
    }
    return 0;
}

} // namespace vfocus
