#include "vfocus_run/run_shell.h"

#include "vfocus_run/autofocus_action.h"
#include "vfocus_run/frame_measuring.h"

#include "cli/program_output.h"
#include "cli/rereadable_inputs.h"
#include "cli/source_log.h"
#include "cli/terminal_text.h"
#include "run_window/plot_view.h"
#include "run_window/run_window.h"
#include "vfocus_run/run_arguments.h"

#include <QApplication>
#include <QEvent>
#include <QFile>
#include <QIcon>
#include <QTimer>

#include <iostream>

// Resources of a static library are registered only when named; this is the name rcc gives
// vfocus_run.qrc's initialiser, which must be called from outside any namespace.
static void initResources()
{
    Q_INIT_RESOURCE(vfocus_run);
}

namespace vfocus_run {
namespace {

constexpr const char *program = "vfocus-run";

// Ends the event loop at the watched window's next paint once it is armed.
class QuitOnPaint : public QObject {
public:
    using QObject::QObject;
    bool armed = true;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (armed && event->type() == QEvent::Paint)
            QTimer::singleShot(0, qApp, &QCoreApplication::quit);
        return QObject::eventFilter(watched, event);
    }
};

} // namespace

int runFocusRun(int argc, char **argv, const RunShellOptions &options)
{
    const RunArguments arguments =
        parseRunArguments(std::vector<std::string>(argv + (argc > 0 ? 1 : 0), argv + argc));
    switch (arguments.action) {
    case RunArguments::Help: std::cout << runHelpText(); return cli::checkedOutput(program, 0);
    case RunArguments::Version:
        std::cout << cli::versionText(program);
        return cli::checkedOutput(program, 0);
    case RunArguments::UsageError:
        std::cerr << program << ": " << cli::escapeControls(arguments.problem) << '\n'
                  << runUsageText;
        return 2;
    case RunArguments::Open: break;
    }
    try {
        std::vector<std::string> files;
        for (const QString &path : arguments.paths)
            files.push_back(QFile::encodeName(path).toStdString());
        cli::makeRereadable(files);
    } catch (const cli::SourceError &error) {
        std::cerr << program << ": " << cli::escapeControls(error.message()) << '\n';
        return 1;
    }

    initResources();
    // Qt's own command-line options (-platform, -qwindowtitle ...) would be taken from the
    // paths; Qt is handed none of them.
    int qtArgc = argc > 0 ? 1 : 0;
    char *qtArgv[] = {argc > 0 ? argv[0] : nullptr, nullptr};
    QApplication application(qtArgc, qtArgv);
    QApplication::setApplicationName(QString::fromLatin1(program));
    QApplication::setWindowIcon(QIcon(QStringLiteral(":/vfocus-run/icon.png")));
    // Ties the window to its desktop entry, for the task bar's icon and name on Wayland.
    QGuiApplication::setDesktopFileName(QStringLiteral("org.vfocus.vfocus_run"));

    run_window::RunWindow window(frameMeasurer(arguments.positions), readFramePixels);
    // The frame measurer measures half-flux radii, in pixels.
    window.setFrameWidthName(QObject::tr("HFR (px)"));
    addAutofocusAction(window);
    QuitOnPaint quitOnPaint;
    bool fitShown = false;
    if (options.quitAfter == RunShellOptions::FirstPaint) {
        window.installEventFilter(&quitOnPaint);
    } else if (options.quitAfter == RunShellOptions::FirstResult) {
        // The fit is on show once the plot has painted its picture of it.
        auto *plot = window.findChild<run_window::PlotView *>();
        quitOnPaint.armed = false;
        plot->installEventFilter(&quitOnPaint);
        QObject::connect(&window, &run_window::RunWindow::resultShown, plot,
                         [&fitShown] { fitShown = true; });
        QObject::connect(plot, &run_window::PlotView::pictureChanged, plot,
                         [&, plot] { quitOnPaint.armed = fitShown && plot->isPictureCurrent(); });
    }
    window.show();
    if (!arguments.paths.isEmpty())
        window.open(arguments.paths);
    return QApplication::exec();
}

} // namespace vfocus_run
