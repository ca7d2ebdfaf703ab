/*
 * Runs an autofocus from the window's menu: ask shows the dialog, start prepares the folder and
 * hands the work to worker_, and finish tells how it ended. The worker uses its own copies of the
 * request and the folder, and shares only interrupt_ with the interface. It passes its result back
 * by a queued call, so finished_, outcome_ and the menu's actions are changed on the interface's
 * thread alone.
 */
#include "vfocus_run/autofocus_action.h"

#include "autofocus/focus_run.h"
#include "autofocus/run_rows.h"
#include "cli/replace_file.h"
#include "fit/model.h"
#include "fit/number_text.h"
#include "frames/frames.h"
#include "indi_client/indi_devices.h"
#include "report/sigma_text.h"
#include "run_window/run_window.h"
#include "runfile/frame_run_writer.h"

#include <QAction>
#include <QDateTime>
#include <QDir>
#include <QMenu>
#include <QMenuBar>
#include <QMessageBox>
#include <QStandardPaths>

#include <cstdio>

namespace vfocus_run {

namespace {

// The check frame goes apart, so that the watched folder's run is the run's own frames.
std::string framePath(const std::string &folder, std::size_t index)
{
    // Index 0 is the check frame. Index 7 gives "/frame_007.fits", and 1000 simply takes a fourth
    // digit.
    if (index == 0)
        return folder + "/check/check.fits";
    char name[48];
    std::snprintf(name, sizeof name, "/frame_%03zu.fits", index);
    return folder + name;
}

QString outcomeText(const autofocus::Outcome &outcome)
{
    if (outcome.error)
        return QString::fromStdString(*outcome.error +
                                      (outcome.afterError ? "\n" + *outcome.afterError : ""));
    // Without an error the outcome is taken to hold a fit.
    const fit::Fit &fit = *outcome.fit;
    std::string text = "Best focus: " + report::valueWithSigma(fit.bestFocus, fit.sigma) + " (" +
                       std::string(fit::modelName(fit.model)) + ", " +
                       std::to_string(fit.readings) + " frames)\nThe focuser is at " +
                       std::to_string(outcome.finalPosition);
    if (outcome.check && outcome.check->width && outcome.curveWidth)
        text += "\nCheck frame: " + fit::fixedText(outcome.check->width->width, 4) +
                ", the curve's " + fit::fixedText(*outcome.curveWidth, 4);
    return QString::fromStdString(text);
}

// A new folder for a run's frames, named after its start.
QString newRunFolder()
{
    const QString base = QStandardPaths::writableLocation(QStandardPaths::AppDataLocation) +
                         QStringLiteral("/autofocus/");
    const QString name = QDateTime::currentDateTime().toString(QStringLiteral("yyyyMMdd-HHmmss"));
    QString folder = base + name;
    // A second run within the same second gets "-2", the next "-3". The folder is only named here;
    // start makes it.
    for (int n = 2; QDir(folder).exists(); ++n)
        folder = base + name + QStringLiteral("-") + QString::number(n);
    return folder;
}

} // namespace

AutofocusAction::AutofocusAction(run_window::RunWindow &window) : QObject(&window), window_(window)
{
    QMenu *menu = window.menuBar()->addMenu(tr("&Autofocus"));
    start_ = menu->addAction(tr("&Autofocus..."));
    stop_ = menu->addAction(tr("&Stop Autofocus"));
    connect(start_, &QAction::triggered, this, &AutofocusAction::ask);
    // Only raises the flag: the run counts as going, and Stop stays enabled, until finish is
    // called.
    connect(stop_, &QAction::triggered, this, [this] { interrupt_ = true; });
    updateActions();
}

AutofocusAction::~AutofocusAction()
{
    // Destroying a joinable std::thread would terminate the program, and the worker still uses
    // this object's members. A finish still queued is dropped with the object, so no message
    // follows.
    if (worker_.joinable()) {
        interrupt_ = true;
        worker_.join();
    }
}

void AutofocusAction::ask()
{
    AutofocusDialog dialog(&window_);
    if (dialog.exec() != QDialog::Accepted)
        return;
    // Kept before the run starts, so the fields come back even if it fails.
    dialog.remember();
    start(dialog.request(), newRunFolder());
}

bool AutofocusAction::start(const AutofocusRequest &request, const QString &folder)
{
    if (running())
        return false;
    // A run that has ended leaves its thread joinable until here, and assigning a new thread over
    // a joinable one would terminate the program.
    if (worker_.joinable())
        worker_.join();
    // Makes the run's folder and the one for the check frame in one call, before the window opens
    // the first and the worker writes into either.
    if (!QDir().mkpath(folder + QStringLiteral("/check"))) {
        finish(tr("Cannot make the folder %1 for the frames").arg(folder), true);
        return false;
    }
    window_.open({folder});
    // Cleared before the thread starts, or the Stop that ended the last run would end this one
    // too.
    interrupt_ = false;
    finished_ = false;
    outcome_.clear();
    worker_ = std::thread([this, request, folder = folder.toStdString()] {
        QString text;
        // Stays true unless an outcome without an error is reached, so an exception counts as a
        // failure.
        bool failed = true;
        // An exception leaving the thread's function would terminate the program; its message
        // becomes the outcome's text instead.
        try {
            indi_client::IndiDevices devices(request.connection, request.settings.timeouts,
                                             &interrupt_);
            const autofocus::Measurer measure = [](const std::string &path) {
                const frames::MeasuredFrame frame =
                    frames::measureFrameWithModule(path, measure::WidthKind::hfr);
                return autofocus::FrameWidth{frame.width, frame.error, frame.stars};
            };
            const autofocus::FrameWriter write = [&](std::size_t index, const std::string &fits) {
                const std::string path = framePath(folder, index);
                cli::replaceFile(path, fits);
                return path;
            };
            const autofocus::Outcome outcome =
                autofocus::runAutofocus(devices, request.settings, measure, write, {}, false);
            // A run that took no frames leaves no run.csv.
            if (!outcome.frames.empty())
                cli::replaceFile(folder + "/check/run.csv",
                                 runfile::frameRunCsv(autofocus::runRows(outcome)));
            text = outcomeText(outcome);
            failed = outcome.error.has_value();
        } catch (const std::exception &error) {
            text = QString::fromStdString(error.what());
        }
        // Queued, because widgets may be used only on the interface's thread.
        QMetaObject::invokeMethod(
            this, [this, text, failed] { finish(text, failed); }, Qt::QueuedConnection);
    });
    updateActions();
    return true;
}

// Called through the event loop at a run's end, and directly by start when the folder cannot be
// made. finished_ is set before updateActions, which reads it through running().
void AutofocusAction::finish(const QString &outcome, bool failed)
{
    finished_ = true;
    outcome_ = outcome;
    updateActions();
    auto *box = new QMessageBox(failed ? QMessageBox::Warning : QMessageBox::Information,
                                tr("Autofocus"), outcome, QMessageBox::Ok, &window_);
    // Error texts can hold characters that would otherwise be taken for markup.
    box->setTextFormat(Qt::PlainText);
    box->setAttribute(Qt::WA_DeleteOnClose);
    // Returns at once, unlike exec, and the box deletes itself when closed.
    box->open();
}

void AutofocusAction::updateActions()
{
    start_->setEnabled(!running());
    stop_->setEnabled(running());
}

AutofocusAction &addAutofocusAction(run_window::RunWindow &window)
{
    // Not leaked: the constructor makes the window its parent, which deletes it.
    return *new AutofocusAction(window);
}

} // namespace vfocus_run
