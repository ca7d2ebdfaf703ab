#pragma once

#include "fit/model.h"
#include "fit/reading.h"
#include "run_window/folder_watcher.h"
#include "run_window/frame_measurer.h"
#include "run_window/measure_queue.h"
#include "run_window/readings_model.h"
#include "run_window/run_fitter.h"
#include "run_window/run_source.h"
#include "runfile/run_file.h"
#include "ui_run_window.h"

#include <QHash>
#include <QMainWindow>
#include <QThreadPool>

#include <chrono>
#include <optional>
#include <string>
#include <vector>

class QLabel;

namespace run_window {

/// The size a window designed at `designed` first opens at on a screen whose free area is
/// `available` (both in the screen's logical pixels): its design, or as much of it as leaves
/// room on the screen for the window's frame and the desktop's panels.
QSize firstWindowSize(QSize designed, QRect available);

/// The window of a whole focus run: the plot of its fits beside the table of its readings, the
/// model chooser and the result. It opens a run file, frames or a folder of frames, which it
/// watches for new ones; frames are measured, and runs fitted, off the interface's thread, and
/// every change of the readings is fitted again at once.
class RunWindow : public QMainWindow, private Ui::RunWindow {
    Q_OBJECT

public:
    /// `measurer` measures the frames this window opens, and `loader` reads their pixels for
    /// the picture of the frame selected.
    explicit RunWindow(FrameMeasurer measurer, FrameLoader loader = {}, QWidget *parent = nullptr);
    ~RunWindow() override;

    /// Opens what `paths` name (see sourceOf) in place of what is on show. What cannot be
    /// opened is named in one message box, and what was on show stays.
    void open(const QStringList &paths);
    /// Writes the plot as vfocus-fit --plot draws it, an SVG or PNG picture by the name's
    /// ending; a failure is named in a message box. Returns whether the file was written.
    bool exportPlot(const QString &path);
    /// Writes the run as delimited text (exportedRun); a failure is named in a message box.
    /// Returns whether the file was written.
    bool exportRun(const QString &path);

    /// How long a new file in a watched folder must keep its size before it is measured.
    void setSettleTime(std::chrono::milliseconds settleTime);
    /// How long a frame of a watched folder that could not be measured waits to be tried again.
    void setRetryPause(std::chrono::milliseconds pause) { retryPause_ = pause; }
    /// What the measurer's widths are, for the table's header of frames' widths ("HFR (px)");
    /// a run file's are "Width", whatever the file measured.
    void setFrameWidthName(const QString &name) { frameWidthName_ = name; }
    /// The models the chooser asks for: one, or all of them.
    std::vector<fit::Model> chosenModels() const;

signals:
    /// The readings of a newly opened run are in the table (its frames may still be measured).
    void opened();
    /// The result and the plot show the fits of the readings as they are now.
    void resultShown();

protected:
    void dragEnterEvent(QDragEnterEvent *event) override;
    void dragMoveEvent(QDragMoveEvent *event) override;
    void dropEvent(QDropEvent *event) override;

private:
    void setUpActions();
    void setUpViews();

    /// Shows a new, empty source, forgetting all that was on show; the frames being tried go on
    /// being measured for it when it is theirs.
    void startSource(const RunSource &source, bool triedFrames = false);
    void loadRunFile(const RunSource &source);
    /// Shows the runs of the files read, a log each, in the order of the source's paths.
    void showRunFile(const RunSource &source, std::vector<runfile::RunLog> logs);
    /// Shows the run of the file's log at `index`, as the run chooser chooses it.
    void chooseRun(int index);
    /// Shows the run of the file's log at `index` as `file` gives it to fit.
    void showRun(std::size_t index, runfile::RunFile file, bool lastCompleted);
    /// Opens frames: the run on show stays until one of them is measured, and stays for good
    /// (the reasons named in a box) when none can be.
    void tryFrames(const RunSource &source);
    void trialMeasured(quint64 frame, const FrameReading &reading);
    void trialFailed(quint64 frame, const QString &reason);
    /// Shows the frames tried once one of them is measured.
    void showTriedFrames();
    /// A frame of the source on show: a row of its own, or its row measured again when it has
    /// changed.
    void addFrame(const QString &path);
    void measureRow(int row);
    void rowMeasured(quint64 measurement, const FrameReading &reading);
    void rowFailed(quint64 measurement, const QString &reason);
    /// The notes and warnings of frames with far fewer stars than those beside them.
    std::vector<std::pair<int, std::string>> fewStarsWarnings() const;

    void refit();
    void showFits(const RunFits &fits);
    /// Tells assistive technology the result's headline when it changes.
    void announceResult();
    /// A fit's message about the reading on `line` (0: the whole run), named as its file names it.
    std::string located(std::size_t line, const std::string &text) const;

    void selectRow(int row);
    void clearSelection();
    /// The row of the table selected; -1 for none.
    int selectedRow() const;
    void currentRowChanged();
    /// The picture of the selected row's frame, with its stars once it is measured.
    void showSelectedFrame();
    void toggleRow(int row);
    void updateStatus();
    void updateActions();

    void chooseFilesToOpen();
    void chooseFolderToOpen();
    void choosePlotFile();
    void chooseRunFile();
    void showAbout();
    /// Shows `text` in a message box of its own, as plain text, without waiting for it to close.
    void showProblem(const QString &text);
    QString dialogFolder() const;
    /// Where the exports are offered to go: the user's documents.
    QString exportFolder() const;

    // First, so that it is the last to go: the work it still runs holds copies of what it needs.
    QThreadPool pool_;
    ReadingsModel readings_;
    MeasureQueue measureQueue_;
    /// Measures the frames opened until one of them is measured (tryFrames).
    MeasureQueue trialQueue_;
    RunFitter fitter_;
    FolderWatcher watcher_;
    QLabel *statusText_ = nullptr;

    RunSource source_;
    bool hasSource_ = false;
    /// Counts the run files asked for, so that only the last one asked for is shown.
    quint64 loadRequest_ = 0;
    bool loading_ = false;
    /// Every run of the run file on show, for the run chooser.
    runfile::RunLog log_;
    /// About the run on show: the file's warnings, then the run's own.
    std::vector<fit::Note> fileWarnings_;
    std::optional<runfile::ReportFocus> reportFocus_;
    /// How the result names the run, as vfocus-fit's report does.
    std::string runTitle_;
    /// Of several run files, the name of each run's file, by the run's index in log_.
    std::vector<QString> runFiles_;
    /// The file the run on show comes from, as messages name it.
    QString runSource_;
    QString lastFolder_;
    QString frameWidthName_ = tr("Width");

    /// The frames being tried, each's outcome once it is known, and whether they are shown.
    struct TriedFrame {
        QString path;
        std::optional<FrameReading> reading;
        std::optional<QString> failure;
    };
    RunSource triedSource_;
    std::vector<TriedFrame> tried_;
    bool showingTried_ = false;

    /// Which row each measurement under way is of, and each row's latest measurement.
    QHash<quint64, int> rowOfMeasurement_;
    std::vector<quint64> measurementOfRow_;
    /// How often each row's frame has been tried again since it last changed.
    std::vector<int> retriesOfRow_;
    quint64 lastMeasurement_ = 0;
    QHash<QString, int> rowOfPath_;
    std::chrono::milliseconds retryPause_{2000};
    /// How many readings the fits on show were made of; 0 when no model could be fitted.
    int fittedReadings_ = 0;
    /// The headline last told to assistive technology.
    QString announced_;
};

} // namespace run_window
