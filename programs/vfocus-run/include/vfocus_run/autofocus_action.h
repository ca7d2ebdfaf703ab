#pragma once

#include "vfocus_run/autofocus_dialog.h"

#include <QObject>
#include <QString>

#include <atomic>
#include <memory>
#include <thread>

class QAction;

namespace run_window {
class RunWindow;
}

namespace vfocus_run {

/// The run window's Autofocus menu: Autofocus... asks for the devices and the run, and takes it
/// with the autofocus library on a thread of its own, into a new folder that the window
/// watches, so that each frame and the growing curve show as a watched folder's do; Stop ends
/// it (the focuser goes back to its start). The interface never waits on the network: the run
/// tells its end through the event loop.
class AutofocusAction : public QObject {
public:
    explicit AutofocusAction(run_window::RunWindow &window);
    /// Stops a run still going and waits for it to end, as the window closes.
    ~AutofocusAction() override;

    /// Takes the run `request` asks for into `folder` and watches it. False when one is going.
    bool start(const AutofocusRequest &request, const QString &folder);
    bool running() const { return worker_.joinable() && !finished_; }
    /// The last run's end, as it was told: "Best focus ...", or what went wrong.
    const QString &lastOutcome() const { return outcome_; }

private:
    void ask();
    void finish(const QString &outcome, bool failed);
    void updateActions();

    run_window::RunWindow &window_;
    QAction *start_;
    QAction *stop_;
    std::thread worker_;
    std::atomic<bool> interrupt_{false};
    bool finished_ = true;
    QString outcome_;
};

/// Adds the Autofocus menu to `window`; the action lives as long as the window.
AutofocusAction &addAutofocusAction(run_window::RunWindow &window);

} // namespace vfocus_run
