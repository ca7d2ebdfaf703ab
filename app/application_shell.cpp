#include "application_shell.h"

#include "focus/errors.h"
#include "ui/error_box.h"
#include "ui/untMain.h"

#include <QApplication>
#include <QIcon>

// Resources of a static library are registered only when named; this is the name rcc gives
// vfocus.qrc's initialiser, which must be called from outside any namespace.
static void initResources()
{
    Q_INIT_RESOURCE(vfocus);
}

namespace app {

QString titleFromExecutablePath(const QString &executablePath)
{
    QString name = executablePath.mid(executablePath.lastIndexOf(u'/') + 1);
    if (const qsizetype dot = name.indexOf(u'.'); dot >= 0)
        name.truncate(dot);
    return name.left(1) + name.mid(1).toLower();
}

int runVfocus(int &argc, char **argv)
{
    initResources();
    QApplication application(argc, argv);
    try {
        // The name only: a display name would also be appended to every window's caption.
        QApplication::setApplicationName(
            titleFromExecutablePath(QCoreApplication::applicationFilePath()));
        QApplication::setWindowIcon(QIcon(QStringLiteral(":/MAINICON")));

        ui::TfrmMain frmMain;
        frmMain.show();
        QApplication::exec();
    } catch (const focus::Exception &error) {
        ui::ShowError(error);
    }
    return 0;
}

} // namespace app
