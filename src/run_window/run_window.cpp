/*
 * Runs the window of a focus run: it opens a source, fills the table of readings, has them fitted
 * and shows table, plot, frame and result text together. Paths go through open() to files read on
 * the pool, to frames measured on trial or to a watched folder, and startSource() clears what the
 * source before left behind. Changes of the table lead to refit(), whose answer comes back to
 * showFits(). Work ends long after it was asked for, so request and measurement numbers tell a
 * current answer from one that is out of date.
 */
#include "run_window/run_window.h"

#include "counted_text.h"
#include "deliver_later.h"
#include "fit/fit_error.h"
#include "plot/draw/plot_file.h"
#include "plot/plot_error.h"
#include "report/fit_figure.h"
#include "report/fit_report.h"
#include "report/run_choice.h"
#include "run_window/clock_time.h"
#include "run_window/run_export.h"
#include "run_window/run_window_error.h"
#include "run_window/star_counts.h"
#include "runfile/location.h"
#include "shown_number.h"

#include <QAbstractItemView>
#include <QAccessible>
#include <QDir>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFileDialog>
#include <QFileInfo>
#include <QHeaderView>
#include <QLabel>
#include <QMessageBox>
#include <QMimeData>
#include <QScreen>
#include <QStandardPaths>
#include <QStatusBar>
#include <QTimer>

#include <algorithm>

#ifndef VFOCUS_VERSION
#error "VFOCUS_VERSION: the version the About box shows"
#endif

namespace run_window {
namespace {

// The last entry of the model chooser, after the models themselves. chosenModels() knows it by its
// place, not by this text.
const QString modelAll = QStringLiteral("all");

/// Most times a frame of a watched folder that could not be measured is tried again before it
/// changes: a capture program may still hold it, or a share still be filling it.
constexpr int retriesOfAFrame = 3;

/// The readings alone, for readings no model could be fitted to.
plot::Figure readingsFigure(const std::vector<fit::Reading> &readings)
{
    plot::Figure figure;
    for (const fit::Reading &reading : readings)
        figure.readings.push_back({reading.position, reading.width, reading.error, ""});
    // announceResult() takes the figure's title as its headline, so without a fit the number of
    // readings is what gets announced.
    figure.title =
        counted(qsizetype(readings.size()), QStringLiteral("reading"), QStringLiteral("readings"))
            .toStdString();
    return figure;
}

// The text for one point of the plot, which asks for it by table row through the describer set in
// setUpViews(). Error, stars and the remark on being left out appear only where they apply.
QString pointDescription(const RunEntry &entry)
{
    QString text = QObject::tr("Position %1\nWidth %2")
                       .arg(shownNumber(entry.reading.position), shownNumber(entry.reading.width));
    if (entry.reading.error)
        text += QStringLiteral(" ± ") + shownNumber(*entry.reading.error);
    if (entry.stars)
        text += u'\n' + counted(qsizetype(*entry.stars), QObject::tr("star"), QObject::tr("stars"));
    text += u'\n' + entry.place();
    if (!entry.included)
        text += u'\n' + QObject::tr("Left out of the fit");
    return text;
}

/// How the run chooser names a run of a night: "Run 2 · 2026-12-18 22:00 · Ha · 3.6 °C ·
/// 2 readings · aborted", with what the file tells of it.
QString runDescription(const runfile::FocusRun &run)
{
    QStringList parts{QObject::tr("Run %1").arg(run.number)};
    if (const QString time = clockTime(run); !time.isEmpty())
        parts << time;
    if (!run.filter.empty())
        parts << QString::fromStdString(run.filter);
    // Asks whether there is a temperature, not what it is, so a run at 0 °C still shows it.
    if (run.temperature)
        parts << numberText(*run.temperature) + QStringLiteral(" °C");
    parts << counted(qsizetype(run.readings.size()), QObject::tr("reading"),
                     QObject::tr("readings"));
    if (!run.completed)
        parts << QObject::tr("aborted");
    return parts.join(QStringLiteral(" · "));
}

// What reading one file came to. Exactly one of the two is set, so whoever finds no log may use
// the error without a check.
struct LoadedRuns {
    std::optional<runfile::RunLog> log;
    std::optional<fit::Error> error;
};

// Runs on the pool, so it touches nothing of the window and hands a failure back as a value, to be
// shown once the result has been delivered.
LoadedRuns readRunFile(const std::string &path)
{
    // The reader's messages name the program that reads, and this window is vfocus-run.
    runfile::Limits limits;
    limits.program = "vfocus-run";
    // No exception may leave the work: it would unwind through Qt.
    try {
        return {runfile::readRuns(path, limits), std::nullopt};
    } catch (const fit::Error &error) {
        // runfile::Error among them: the file's own faults, located.
        return {std::nullopt, error};
    } catch (const std::exception &error) {
        return {std::nullopt, fit::Error(error.what())};
    }
}

} // namespace

// The designed size, with width and height each cut to nine tenths of the available area on their
// own: 1100 × 700 on an area of 1000 × 900 gives 900 × 700.
QSize firstWindowSize(QSize designed, QRect available)
{
    // A tenth for the frame and title bar the window manager adds around the window.
    return designed.boundedTo(available.size() * 0.9);
}

// Both queues and the fitter work on one pool. The measurer is passed to measureQueue_ first and
// moved into trialQueue_ after it. Members are initialised in the order of their declaration, so
// measureQueue_ has to stay declared before trialQueue_, or it would be given a measurer already
// moved from.
RunWindow::RunWindow(FrameMeasurer measurer, FrameLoader loader, QWidget *parent)
    : QMainWindow(parent), measureQueue_(measurer, pool_), trialQueue_(std::move(measurer), pool_),
      fitter_(pool_)
{
    // Creates the widgets that everything below reaches for, so it has to come first.
    setupUi(this);
    // Scaled up (QT_SCALE_FACTOR=2), the design can be larger than the screen it opens on.
    if (const QScreen *shown = screen())
        resize(firstWindowSize(size(), shown->availableGeometry()));
    frameView->setLoader(std::move(loader));
    setAcceptDrops(true);
    setUpViews();
    setUpActions();

    connect(&fitter_, &RunFitter::fitted, this, &RunWindow::showFits);
    connect(&readings_, &ReadingsModel::readingsChanged, this, &RunWindow::refit);
    connect(&readings_, &ReadingsModel::dataChanged, this, &RunWindow::updateActions);
    connect(&readings_, &ReadingsModel::modelReset, this, &RunWindow::updateActions);
    // The two queues number their work differently: measureQueue_ by a running count that is
    // looked up in rowOfMeasurement_, trialQueue_ by the frame's place among those opened
    // together. Their answers therefore need slots of their own.
    connect(&measureQueue_, &MeasureQueue::measured, this, &RunWindow::rowMeasured);
    connect(&measureQueue_, &MeasureQueue::failed, this, &RunWindow::rowFailed);
    connect(&trialQueue_, &MeasureQueue::measured, this, &RunWindow::trialMeasured);
    connect(&trialQueue_, &MeasureQueue::failed, this, &RunWindow::trialFailed);
    connect(&watcher_, &FolderWatcher::frameArrived, this, &RunWindow::addFrame);
    connect(&watcher_, &FolderWatcher::folderThereChanged, this, &RunWindow::updateStatus);
    updateActions();
    updateStatus();
}

// Cancels both queues, then blocks until what is left on the pool has ended. Members are destroyed
// only after this body, so the work on the pool is over before they go.
RunWindow::~RunWindow()
{
    measureQueue_.cancelAll();
    trialQueue_.cancelAll();
    pool_.waitForDone();
}

void RunWindow::setUpViews()
{
    splitter->setStretchFactor(0, 3);
    splitter->setStretchFactor(1, 2);
    splitter->setSizes({640, 460});
    pictureSplitter->setSizes({400, 260});
    frameView->hide();

    for (const fit::Model model : fit::allModels()) {
        modelChooser->addItem(QString::fromUtf8(fit::modelName(model)));
        const std::string_view description = fit::modelDescription(model);
        modelChooser->setItemData(
            modelChooser->count() - 1,
            QString::fromUtf8(description.data(), static_cast<qsizetype>(description.size())),
            Qt::ToolTipRole);
    }
    modelChooser->addItem(modelAll);
    modelChooser->setItemData(modelChooser->count() - 1,
                              tr("Every model, and which of them the readings support best"),
                              Qt::ToolTipRole);
    // vfocus-fit's own, so that the window's first result is what it prints.
    const auto models = fit::allModels();
    // Models and chooser entries are in the same order, so a place among the models is also an
    // index of the chooser. A default that is not in the list would select the entry after them,
    // which stands for all. The index is set before the signal is connected below, so it asks for
    // no fit.
    modelChooser->setCurrentIndex(static_cast<int>(
        std::find(models.begin(), models.end(), fit::defaultModel) - models.begin()));
    connect(modelChooser, &QComboBox::currentIndexChanged, this, &RunWindow::refit);
    runLabel->hide();
    runChooser->hide();
    connect(runChooser, &QComboBox::currentIndexChanged, this, &RunWindow::chooseRun);

    readingsView->setModel(&readings_);
    readingsView->verticalHeader()->hide();
    // Rows as tall as a line of text, not as the style's default for editable cells.
    readingsView->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    readingsView->verticalHeader()->setDefaultSectionSize(fontMetrics().height() + 6);
    readingsView->horizontalHeader()->setStretchLastSection(true);
    readingsView->horizontalHeader()->setSectionResizeMode(QHeaderView::ResizeToContents);
    // Has to follow the call for all columns, which would overwrite the mode of this one. It also
    // needs the model set above, since the header has no columns before that.
    readingsView->horizontalHeader()->setSectionResizeMode(ReadingsModel::noteColumn,
                                                           QHeaderView::Interactive);
    // A child that accepts drops would receive a dropped file itself. Refusing passes the drag on
    // to the window, whose dropEvent() opens it.
    readingsView->setAcceptDrops(false);
    // setModel() gives the view a new selection model, so a connection made before it would be to
    // the wrong one.
    connect(readingsView->selectionModel(), &QItemSelectionModel::selectionChanged, this,
            &RunWindow::currentRowChanged);

    resultView->setAcceptDrops(false);
    // Plot and table share row numbers: a point is described, chosen and toggled by the row
    // showFits() gave it.
    plotView->setDescriber([this](int row) { return pointDescription(readings_.entry(row)); });
    connect(plotView, &PlotView::rowChosen, this, &RunWindow::selectRow);
    connect(plotView, &PlotView::toggleRequested, this, &RunWindow::toggleRow);

    statusText_ = new QLabel(this);
    status->addWidget(statusText_, 1);
}

void RunWindow::setUpActions()
{
    actionOpen->setShortcuts(QKeySequence::Open);
    actionOpen->setIcon(QIcon::fromTheme(QStringLiteral("document-open")));
    actionOpenFolder->setShortcut(QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_O));
    actionOpenFolder->setIcon(QIcon::fromTheme(QStringLiteral("folder-open")));
    actionExportPlot->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_E));
    actionExportPlot->setIcon(QIcon::fromTheme(QStringLiteral("image-x-generic")));
    actionExportRun->setShortcut(QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_E));
    actionExportRun->setIcon(QIcon::fromTheme(QStringLiteral("document-save-as")));
    actionQuit->setShortcuts(QKeySequence::Quit);

    connect(actionOpen, &QAction::triggered, this, &RunWindow::chooseFilesToOpen);
    connect(actionOpenFolder, &QAction::triggered, this, &RunWindow::chooseFolderToOpen);
    connect(actionExportPlot, &QAction::triggered, this, &RunWindow::choosePlotFile);
    connect(actionExportRun, &QAction::triggered, this, &RunWindow::chooseRunFile);
    connect(actionQuit, &QAction::triggered, this, &QWidget::close);
    connect(actionAbout, &QAction::triggered, this, &RunWindow::showAbout);
    // triggered comes from a person's action and not from setChecked(), so updateActions() can set
    // the check mark without changing a reading in turn.
    connect(actionFitReading, &QAction::triggered, this, [this](bool checked) {
        if (const int row = selectedRow(); row >= 0)
            readings_.setIncluded(row, checked);
    });
    connect(actionGoToPlot, &QAction::triggered, this,
            [this] { plotView->setFocus(Qt::ShortcutFocusReason); });
    connect(actionGoToReadings, &QAction::triggered, this,
            [this] { readingsView->setFocus(Qt::ShortcutFocusReason); });
    connect(actionGoToResult, &QAction::triggered, this,
            [this] { resultView->setFocus(Qt::ShortcutFocusReason); });
}

void RunWindow::setSettleTime(std::chrono::milliseconds settleTime)
{
    watcher_.setSettleTime(settleTime);
}

// The model chosen, or all of them. The entry after the last model means all, and so does a
// chooser with nothing chosen: its index of -1 becomes the largest size_t, which lies past the
// models as well.
std::vector<fit::Model> RunWindow::chosenModels() const
{
    const auto index = static_cast<std::size_t>(modelChooser->currentIndex());
    if (index < fit::allModels().size())
        return {fit::allModels()[index]};
    return {fit::allModels().begin(), fit::allModels().end()};
}

// Sorts the paths and starts on them. A choice that cannot be sorted is told and changes nothing.
// A folder takes the place of the source on show at once; run files do so only after they have
// been read, and frames, while a source is on show, only after one has been measured.
void RunWindow::open(const QStringList &paths)
{
    RunSource source;
    try {
        source = sourceOf(paths);
    } catch (const Error &error) {
        showProblem(QString::fromStdString(error.message()));
        return;
    }
    // Where the next open dialog starts: in the folder itself, or in the one that holds the first
    // path.
    lastFolder_ = source.kind == RunSource::Kind::folder
                      ? source.paths.front()
                      : QFileInfo(source.paths.front()).absolutePath();
    switch (source.kind) {
    case RunSource::Kind::runFile:
    case RunSource::Kind::runFiles: loadRunFile(source); break;
    case RunSource::Kind::frames: tryFrames(source); break;
    case RunSource::Kind::folder:
        startSource(source);
        // Must follow startSource(), which stops the watcher and would end this watch at once.
        watcher_.watch(source.paths.front());
        emit opened();
        break;
    }
    updateStatus();
}

// Drops all that belongs to the source before and takes up the new one with an empty table. With
// triedFrames the measurements of trialQueue_ belong to the new source: they go on, and from here
// their numbers are taken as rows of the table.
void RunWindow::startSource(const RunSource &source, bool triedFrames)
{
    // A run file still being read holds an older number, so loadRunFile() drops it when it is
    // delivered.
    ++loadRequest_;
    loading_ = false;
    measureQueue_.cancelAll();
    if (!triedFrames) {
        trialQueue_.cancelAll();
        tried_.clear();
    }
    showingTried_ = triedFrames;
    // Answers still to come from measureQueue_ find no row under their number and are ignored.
    // lastMeasurement_ is not set back, so a late answer or a waiting retry cannot be mistaken for
    // a measurement of the new source.
    rowOfMeasurement_.clear();
    measurementOfRow_.clear();
    retriesOfRow_.clear();
    rowOfPath_.clear();
    fittedReadings_ = 0;
    watcher_.stop();
    source_ = source;
    hasSource_ = true;
    fileWarnings_.clear();
    reportFocus_.reset();
    runTitle_.clear();
    log_ = {};
    runFiles_.clear();
    runSource_ = source.name;
    runLabel->hide();
    runChooser->hide();
    frameView->setVisible(source.kind != RunSource::Kind::runFile);
    frameView->showFrame({}, {});
    readings_.reset();
    readings_.setWidthName(source.kind == RunSource::Kind::frames ||
                                   source.kind == RunSource::Kind::folder
                               ? frameWidthName_
                               : tr("Width"));
    clearSelection();
    setWindowTitle(tr("Focus run") + QStringLiteral(" — ") + source.name);
}

// Reads the files on the pool and shows them once all of them could be read. Until then the table
// keeps what it shows, while frames on trial are given up at once.
void RunWindow::loadRunFile(const RunSource &source)
{
    // Kept by the delivery below to see whether it is still wanted. If request 5 is followed by
    // request 6 before it is done, the answer to 5 is dropped, whichever of the two ends first.
    const quint64 request = ++loadRequest_;
    loading_ = true;
    trialQueue_.cancelAll();
    tried_.clear();
    statusText_->setText(tr("Reading %1…").arg(source.name));
    // The work gets its own copy of the paths, already encoded as the system names files, and so
    // needs nothing of the window.
    std::vector<std::string> paths;
    for (const QString &path : source.paths)
        paths.push_back(QFile::encodeName(path).toStdString());
    runThenDeliver(
        pool_, this,
        [paths] {
            // One result for each path, in the same order, so that an index into the results also
            // finds the file's name.
            std::vector<LoadedRuns> loaded;
            for (const std::string &path : paths)
                loaded.push_back(readRunFile(path));
            return loaded;
        },
        [this, request, source](std::vector<LoadedRuns> loaded) {
            if (request != loadRequest_)
                return;
            // Cleared before any call of updateStatus(), which returns early while it is set and
            // would leave "Reading …" standing.
            loading_ = false;
            std::vector<runfile::RunLog> logs;
            for (std::size_t i = 0; i < loaded.size(); ++i) {
                // The first file that failed, in the order given, is the one reported, and it ends
                // the opening: several files are shown together or not at all.
                if (!loaded[i].log) {
                    // Named as the reader's messages are, with the line where there is one.
                    showProblem(QString::fromStdString(runfile::located(
                        QDir::toNativeSeparators(source.paths[qsizetype(i)]).toStdString(),
                        loaded[i].error->line(), loaded[i].error->message())));
                    updateStatus();
                    return;
                }
                logs.push_back(std::move(*loaded[i].log));
            }
            showRunFile(source, std::move(logs));
        });
}

// Joins the logs, picks the run to show and only then replaces the source on show. A file with
// nothing to fit is found out before startSource() is called, so the run on show survives it.
void RunWindow::showRunFile(const RunSource &source, std::vector<runfile::RunLog> logs)
{
    // Several files' runs, in the order of the files, as vfocus-fit counts them for --run.
    runfile::RunLog log = std::move(logs.front());
    // One file name for each run, kept in step with log.runs: a first file of two runs and a
    // second of one give first, first, second. For a single file the list is emptied below, and
    // showRun() then uses the source's name instead.
    std::vector<QString> runFiles(log.runs.size(), QFileInfo(source.paths.front()).fileName());
    for (std::size_t i = 1; i < logs.size(); ++i) {
        const QString name = QFileInfo(source.paths[qsizetype(i)]).fileName();
        for (runfile::FocusRun &run : logs[i].runs) {
            log.runs.push_back(std::move(run));
            runFiles.push_back(name);
        }
    }
    if (logs.size() == 1)
        runFiles.clear();
    // The run vfocus-fit fits of the same file: the only one, or the last that completed.
    const bool several = log.runs.size() > 1;
    const std::optional<std::size_t> last = report::lastCompletedRun(log);
    // An index from 0. With runs 1 and 3 of four completed it is 2; with none completed it is 3,
    // the last run. For a log without runs it is 0, which is no run's index, and the code relies
    // on onlyRun() throwing before it is used.
    const std::size_t chosen = !several ? 0 : last ? *last : log.runs.size() - 1;
    runfile::RunFile file;
    try {
        // onlyRun says what is wrong with a file of no run.
        file = several ? runfile::runToFit(log, chosen) : runfile::onlyRun(log);
    } catch (const fit::Error &error) {
        // A log of results only, with no readings to fit.
        showProblem(QString::fromStdString(
            runfile::located(QDir::toNativeSeparators(source.paths.front()).toStdString(),
                             error.line(), error.message())));
        updateStatus();
        return;
    }
    // Empties log_ and runFiles_, so they can be filled only after it.
    startSource(source);
    log_ = std::move(log);
    runFiles_ = std::move(runFiles);
    // Without this, the first item added would become the current one and chooseRun() would show
    // it ahead of the run that was picked. It lasts to the end of the method and so covers
    // setCurrentIndex() too.
    const QSignalBlocker quiet(runChooser);
    runChooser->clear();
    for (std::size_t i = 0; i < log_.runs.size(); ++i)
        runChooser->addItem(runDescription(log_.runs[i]) +
                            (runFiles_.empty() ? QString() : QStringLiteral(" · ") + runFiles_[i]));
    // Its list as wide as its longest run, however narrow the chooser is kept.
    runChooser->view()->setMinimumWidth(runChooser->view()->sizeHintForColumn(0) +
                                        2 * runChooser->view()->frameWidth() + 8);
    runLabel->setVisible(several);
    runChooser->setVisible(several);
    runChooser->setCurrentIndex(static_cast<int>(chosen));
    showRun(chosen, std::move(file), several && last);
    emit opened();
}

// Shows the run picked in the chooser from the log kept in log_, with no reading of the file. An
// index of -1, a chooser with nothing chosen, is ignored. A run that cannot be fitted is shown
// with an empty table, and the error becomes a warning of the file.
void RunWindow::chooseRun(int index)
{
    if (index < 0 || static_cast<std::size_t>(index) >= log_.runs.size())
        return;
    const auto chosen = static_cast<std::size_t>(index);
    try {
        showRun(chosen, runfile::runToFit(log_, chosen), false);
    } catch (const fit::Error &error) {
        // A run of results only: nothing to fit, and the writer's result to show.
        showRun(chosen,
                runfile::RunFile{
                    log_.format, {}, {{error.message(), error.line()}}, log_.runs[chosen].result},
                false);
    }
}

// Puts one run of log_ into the table, both for a file just opened and for a choice in the
// chooser. log_, runFiles_ and source_ must be set by then. Warnings, focus and title are set
// before the readings are replaced, because showFits() reports them with the fit of those
// readings.
void RunWindow::showRun(std::size_t index, runfile::RunFile file, bool lastCompleted)
{
    const runfile::FocusRun &run = log_.runs[index];
    fileWarnings_ = std::move(file.warnings);
    if (const std::optional<fit::Note> aborted = report::abortedRunWarning(run))
        fileWarnings_.push_back(*aborted);
    reportFocus_ = std::move(file.report);
    // Messages name the file this run came from, not the whole set. Titles count runs from 1,
    // hence index + 1 here and in the window title.
    runSource_ = runFiles_.empty() ? source_.name : runFiles_[index];
    runTitle_ = report::runTitle(run, index + 1, log_.runs.size(),
                                 runFiles_.empty() ? std::string()
                                                   : QFile::encodeName(runSource_).toStdString(),
                                 lastCompleted);
    std::vector<RunEntry> entries;
    entries.reserve(file.readings.size());
    for (const fit::Reading &reading : file.readings) {
        RunEntry entry;
        entry.source = runSource_;
        entry.line = reading.line;
        entry.reading = reading;
        entries.push_back(std::move(entry));
    }
    readings_.reset(std::move(entries));
    clearSelection();
    QString title = tr("Focus run") + QStringLiteral(" — ") + source_.name;
    if (log_.runs.size() > 1)
        title += QStringLiteral(", ") + tr("run %1").arg(index + 1);
    setWindowTitle(title);
    updateStatus();
}

// Measures frames opened together. While another source is on show they are on trial: results
// gather in tried_, and the source stays until a first frame has been measured. With nothing on
// show the frames get their rows right away.
void RunWindow::tryFrames(const RunSource &source)
{
    // What a run file being read would show is not shown.
    ++loadRequest_;
    // Keeps updateStatus() from writing over the text set below. It is cleared when the frames are
    // shown or when all of them have failed.
    loading_ = true;
    trialQueue_.cancelAll();
    showingTried_ = false;
    triedSource_ = source;
    tried_.clear();
    for (const QString &path : source.paths) {
        // The frame's place in tried_ is its number. It later serves as its row as well, because
        // showTriedFrames() appends the frames in this order to an empty table. Changing either
        // order would put readings into the wrong rows.
        trialQueue_.measure(tried_.size(), path);
        tried_.push_back({path, std::nullopt, std::nullopt});
    }
    statusText_->setText(
        tr("Measuring %1…").arg(counted(source.paths.size(), tr("frame"), tr("frames"))));
    // With no run on show there is none to keep: the frames take their rows at once.
    if (!hasSource_)
        showTriedFrames();
}

// The first frame measured while on trial brings all of them on show. After that showingTried_ is
// set, and each answer goes straight to its row.
void RunWindow::trialMeasured(quint64 frame, const FrameReading &reading)
{
    if (showingTried_) {
        readings_.setMeasured(static_cast<int>(frame), reading);
        showSelectedFrame();
        updateStatus();
        return;
    }
    tried_.at(frame).reading = reading;
    showTriedFrames();
}

// A failure on trial does not bring the frames on show. It waits in tried_ until another frame is
// measured or all have failed, and only then are the reasons told, in one message. With two of
// three failed, the run on show stays and nothing is said yet.
void RunWindow::trialFailed(quint64 frame, const QString &reason)
{
    if (showingTried_) {
        readings_.setFailed(static_cast<int>(frame), reason);
        updateStatus();
        return;
    }
    tried_.at(frame).failure = reason;
    const bool allFailed = std::all_of(tried_.begin(), tried_.end(),
                                       [](const TriedFrame &tried) { return tried.failure; });
    if (!allFailed)
        return;
    // As a run file that cannot be read, a frame that cannot be measured leaves the run on show.
    loading_ = false;
    QStringList reasons;
    // The test above has shown that each of them has a failure, so it is read without a check.
    for (const TriedFrame &tried : tried_)
        reasons << QDir::toNativeSeparators(QFileInfo(tried.path).fileName()) +
                       QStringLiteral(": ") + *tried.failure;
    tried_.clear();
    showProblem((triedSource_.paths.size() == 1 ? tr("The frame cannot be measured:")
                                                : tr("None of the frames can be measured:")) +
                u'\n' + reasons.join(u'\n'));
    updateStatus();
}

// Makes the tried frames the source on show, one row for each in the order opened, with what each
// has come to so far: measured, failed or still being measured.
void RunWindow::showTriedFrames()
{
    // The frames go on being measured where they were: row by row as tried.
    startSource(triedSource_, true);
    // startSource() spares tried_ when it is called for tried frames, so the results gathered are
    // still here to be taken.
    std::vector<TriedFrame> tried = std::move(tried_);
    tried_.clear();
    for (const TriedFrame &frame : tried) {
        RunEntry entry;
        entry.state = RunEntry::State::measuring;
        entry.source = QFileInfo(frame.path).fileName();
        entry.path = frame.path;
        const int row = readings_.append(std::move(entry));
        rowOfPath_.insert(frame.path, row);
        // Both lists are indexed by row and have to grow with the table. These rows are measured
        // by trialQueue_, so no measurement of measureQueue_ is noted for them.
        measurementOfRow_.push_back(0);
        retriesOfRow_.push_back(0);
        if (frame.reading)
            readings_.setMeasured(row, *frame.reading);
        else if (frame.failure)
            readings_.setFailed(row, *frame.failure);
    }
    emit opened();
    updateStatus();
}

// Takes a frame the watcher reports. A path already in the table keeps its row and is measured
// anew with all its retries; a new path is added at the end.
void RunWindow::addFrame(const QString &path)
{
    const auto known = rowOfPath_.constFind(path);
    if (known != rowOfPath_.constEnd()) {
        // Written further or overwritten: what it holds now is what counts.
        retriesOfRow_[static_cast<std::size_t>(*known)] = 0;
        readings_.setMeasuring(*known);
        measureRow(*known);
        updateStatus();
        return;
    }
    RunEntry entry;
    entry.state = RunEntry::State::measuring;
    entry.source = QFileInfo(path).fileName();
    entry.path = path;
    const int chosen = selectedRow();
    // Worked out before the append moves the end of the table. With five rows, row 4 chosen means
    // the newest is followed, while row 2 chosen keeps the view where it is. With nothing chosen
    // the newest is followed too.
    const bool followingNewest = chosen < 0 || chosen == readings_.size() - 1;
    const int row = readings_.append(std::move(entry));
    rowOfPath_.insert(path, row);
    measurementOfRow_.push_back(0);
    retriesOfRow_.push_back(0);
    // Writes into the row's place in measurementOfRow_, so that list must have grown first.
    measureRow(row);
    // While watching, the newest frame is on show, unless another was chosen meanwhile.
    if (source_.kind == RunSource::Kind::folder && followingNewest)
        selectRow(row);
    updateStatus();
}

// Asks for a measurement under a new number and forgets the row's number before it. If a file
// changes while measurement 7 is under way and the row goes on to 8, the answer to 7 finds no row
// and is dropped. Both directions of the lookup have to change together for this to hold.
void RunWindow::measureRow(int row)
{
    const quint64 measurement = ++lastMeasurement_;
    rowOfMeasurement_.remove(measurementOfRow_[static_cast<std::size_t>(row)]);
    measurementOfRow_[static_cast<std::size_t>(row)] = measurement;
    rowOfMeasurement_.insert(measurement, row);
    measureQueue_.measure(measurement, readings_.entry(row).path);
}

// A number without a row is out of date: the frame has been measured again since, or another
// source was opened.
void RunWindow::rowMeasured(quint64 measurement, const FrameReading &reading)
{
    const auto found = rowOfMeasurement_.constFind(measurement);
    if (found == rowOfMeasurement_.constEnd())
        return;
    // Copied before erase(), after which the iterator may no longer be read.
    const int row = *found;
    rowOfMeasurement_.erase(found);
    readings_.setMeasured(row, reading);
    showSelectedFrame();
    updateStatus();
}

// Marks the row as failed and, in a watched folder, measures it again after a pause. With three
// retries a frame is measured four times in all before it stays failed; addFrame() sets the count
// back when the file changes.
void RunWindow::rowFailed(quint64 measurement, const QString &reason)
{
    const auto found = rowOfMeasurement_.constFind(measurement);
    if (found == rowOfMeasurement_.constEnd())
        return;
    const int row = *found;
    rowOfMeasurement_.erase(found);
    readings_.setFailed(row, reason);
    int &retries = retriesOfRow_[static_cast<std::size_t>(row)];
    if (source_.kind == RunSource::Kind::folder && retries < retriesOfAFrame) {
        ++retries;
        // With the window as its context, the timer's call is dropped if the window goes first.
        // The size is checked before the number, as another source may have fewer rows. A number
        // that differs means this failure no longer counts.
        QTimer::singleShot(retryPause_, this, [this, row, measurement] {
            // Unless it has been measured again meanwhile, or another source opened.
            if (static_cast<std::size_t>(row) < measurementOfRow_.size() &&
                measurementOfRow_[static_cast<std::size_t>(row)] == measurement) {
                readings_.setMeasuring(row);
                measureRow(row);
                updateStatus();
            }
        });
    }
    updateStatus();
}

std::vector<std::pair<int, std::string>> RunWindow::fewStarsWarnings() const
{
    std::vector<std::pair<int, std::string>> warnings;
    // The frame's index is used as its table row, so starCounts() has to hold one place for each
    // row, in the order of the table.
    for (const FewStars &few : framesWithFewStars(readings_.starCounts()))
        warnings.emplace_back(
            static_cast<int>(few.frame),
            counted(qsizetype(few.stars), QStringLiteral("star"), QStringLiteral("stars"))
                    .toStdString() +
                ", far fewer than the " + std::to_string(few.neighbours) +
                " of the frames beside it: it may be incomplete or clouded");
    return warnings;
}

void RunWindow::refit()
{
    // Asked at once on every change, so that the fitter drops any fit of readings that have
    // changed since: a result shown always matches the table, row for row.
    fitter_.fit(readings_.fittedReadings(), chosenModels());
}

std::string RunWindow::located(std::size_t line, const std::string &text) const
{
    if (line == 0)
        return runfile::located(QFile::encodeName(runSource_).toStdString(), 0, text);
    return readings_.located(ReadingsModel::rowOfLine(line), text);
}

// Carries the fitter's answer to the table's notes, the result text, the plot and the status line.
// Rows are found from the lines in the answer, so it must belong to the readings the table holds
// now.
void RunWindow::showFits(const RunFits &fits)
{
    report::FitReport report;
    // These lines are lines of the file itself. located() would take them for table rows, so the
    // file's name and line are put together here.
    for (const fit::Note &note : fileWarnings_)
        report.fileWarnings.push_back(
            runfile::located(QFile::encodeName(runSource_).toStdString(), note.line, note.text));
    report.report = reportFocus_;
    report.runTitle = runTitle_;
    std::vector<std::pair<int, QString>> notes;
    bool anyFitted = false;
    // Stays 0 when no model could be fitted, which updateStatus() words as "not fitted".
    fittedReadings_ = 0;
    for (const ModelResult &result : fits.models) {
        report::ModelOutcome outcome;
        outcome.model = result.model;
        std::vector<std::string> warnings;
        if (result.fit) {
            outcome.fit = result.fit;
            anyFitted = true;
            fittedReadings_ = static_cast<int>(result.fit->readings);
            for (const fit::Note &note : result.fit->warnings) {
                warnings.push_back(located(note.line, note.text));
                if (note.line != 0)
                    notes.emplace_back(ReadingsModel::rowOfLine(note.line),
                                       QString::fromStdString(note.text));
            }
        } else {
            // A result without a fit must carry its error, which is read here without a check.
            outcome.error = located(result.error->line(), result.error->message());
            outcome.errorLine = result.error->line();
        }
        // Added even when empty, so that warnings and outcomes stay in step, model by model.
        report.fitWarnings.push_back(std::move(warnings));
        report.outcomes.push_back(std::move(outcome));
    }
    const std::vector<std::pair<int, std::string>> fewStars = fewStarsWarnings();
    for (const auto &[row, warning] : fewStars)
        notes.emplace_back(row, QString::fromStdString(warning));
    readings_.setNotes(notes);

    // The result as vfocus-fit reports the same readings: its output, then its messages.
    std::string text = report::reportText(report);
    // An empty table, such as that of a folder still without frames, is not reported as an error.
    if (fits.runError && readings_.size() > 0)
        text += located(fits.runError->line(), fits.runError->message()) + '\n';
    for (const report::ModelOutcome &outcome : report.outcomes)
        if (!outcome.fit)
            text += outcome.error + '\n';
    for (const std::string &warning : report::distinctWarnings(report))
        text += "warning: " + warning + '\n';
    for (const auto &[row, warning] : fewStars)
        text += "warning: " + readings_.located(row, warning) + '\n';
    resultView->setPlainText(QString::fromStdString(text).trimmed());

    std::vector<PlotPoint> points;
    for (int row = 0; row < readings_.size(); ++row) {
        const RunEntry &entry = readings_.entry(row);
        // Readings left out of the fit get a point too, marked by the flag, so that they can be
        // taken back in from the plot. Rows still being measured or failed get none.
        if (entry.state == RunEntry::State::measured)
            points.push_back({entry.reading.position, entry.reading.width, row, entry.included});
    }
    plot::Figure figure = fits.run && anyFitted ? report::fitFigure(*fits.run, report.outcomes)
                                                : readingsFigure(readings_.fittedReadings());
    // The width axis names the widths as the table's column does: "HFR (px)" for frames.
    figure.yLabel = readings_.widthName().toStdString();
    // Set before the calls below, as announceResult() reads the figure's title and updateActions()
    // its readings.
    plotView->setFigure(std::move(figure), std::move(points));
    announceResult();
    updateActions();
    updateStatus();
    emit resultShown();
}

void RunWindow::announceResult()
{
    // A screen reader reads out the value of what changes; the result never has the focus when
    // a frame arrives. Its headline is what a person at the telescope waits for.
    const QString headline = QString::fromStdString(plotView->figure().title);
    // A new fit with the same headline is not announced again.
    if (headline == announced_)
        return;
    announced_ = headline;
    resultView->setAccessibleDescription(headline);
    QAccessibleValueChangeEvent announcement(resultView, headline);
    QAccessible::updateAccessibility(&announcement);
}

// The change of selection leads on to currentRowChanged(), so plot, frame and actions follow
// without being told here.
void RunWindow::selectRow(int row)
{
    readingsView->selectRow(row);
    readingsView->scrollTo(readings_.index(row, 0));
}

void RunWindow::clearSelection()
{
    // A reading chosen in the run before is no reading of this one.
    readingsView->selectionModel()->clear();
    // When a model is reset, the view's selection is emptied without selectionChanged. What
    // currentRowChanged() would have done is therefore done here.
    plotView->setSelectedRow(-1);
    showSelectedFrame();
    updateActions();
}

int RunWindow::selectedRow() const
{
    // The row selected, not merely current: a table given the focus makes its first row current
    // with nothing selected.
    const QModelIndexList rows = readingsView->selectionModel()->selectedRows();
    return rows.isEmpty() ? -1 : rows.front().row();
}

void RunWindow::currentRowChanged()
{
    plotView->setSelectedRow(selectedRow());
    showSelectedFrame();
    updateActions();
}

// Called for a change of selection and again after a measurement, which may have brought new marks
// for the frame on show. With no row selected the view is emptied.
void RunWindow::showSelectedFrame()
{
    if (!frameView->isVisible())
        return;
    const int row = selectedRow();
    if (row < 0) {
        frameView->showFrame({}, {});
        return;
    }
    const RunEntry &entry = readings_.entry(row);
    frameView->showFrame(entry.path, entry.marks);
}

void RunWindow::toggleRow(int row)
{
    readings_.setIncluded(row, !readings_.entry(row).included);
}

// Brings columns and actions in line with the table, the selection and the plot. It only reads
// them, so it can be called after any change and as often as needed.
void RunWindow::updateActions()
{
    // A column of stars only where there are stars to count.
    readingsView->setColumnHidden(ReadingsModel::starsColumn, !readings_.hasStars());
    readingsView->setColumnHidden(ReadingsModel::temperatureColumn, !readings_.hasTemperatures());
    readingsView->setColumnHidden(ReadingsModel::filterColumn, !readings_.hasFilters());
    const int row = selectedRow();
    // The test for a row comes first: with nothing selected the row is -1, and the table must not
    // be asked for it.
    const bool measured = row >= 0 && readings_.entry(row).state == RunEntry::State::measured;
    actionFitReading->setEnabled(measured);
    actionFitReading->setChecked(measured && readings_.entry(row).included);
    // Readings left out count as well, so a run with all of them left out can still be exported.
    // The plot goes by the figure it draws instead.
    const bool anyMeasured = readings_.includedCount() + readings_.leftOutCount() > 0;
    actionExportPlot->setEnabled(!plotView->figure().readings.empty());
    actionExportRun->setEnabled(anyMeasured);
}

// Builds the status line afresh from the state at hand: a hint when nothing is open, a text of its
// own for a watched folder still without frames, or else the parts that apply, joined by commas,
// with counts of zero left out.
void RunWindow::updateStatus()
{
    if (loading_)
        return;
    if (!hasSource_) {
        statusText_->setText(tr("Open a run file, frames or a folder of frames."));
        return;
    }
    QStringList parts;
    const QString folder = QDir::toNativeSeparators(watcher_.folder());
    if (!folder.isEmpty() && readings_.size() == 0) {
        statusText_->setText(watcher_.isFolderThere()
                                 ? tr("Watching %1: no frames yet; each FITS or camera raw frame "
                                      "saved into it is measured and fitted as it comes")
                                       .arg(folder)
                                 : tr("%1 is not there; watching for it to come back").arg(folder));
        return;
    }
    const int fitted = readings_.includedCount();
    // The first count is what the last result was fitted to, the second what the table offers for
    // a fit. The second is shown only while there is no fit.
    if (fittedReadings_ > 0)
        parts << counted(fittedReadings_, tr("reading fitted"), tr("readings fitted"));
    else if (fitted > 0)
        parts << counted(fitted, tr("reading"), tr("readings")) + tr(", not fitted");
    else
        parts << tr("no reading to fit");
    if (const int leftOut = readings_.leftOutCount())
        parts << counted(leftOut, tr("left out"), tr("left out"));
    // Frames of a watched folder and frames opened together wait in different queues, so both are
    // counted.
    if (const int waiting = measureQueue_.waiting() + trialQueue_.waiting())
        parts << counted(waiting, tr("frame being measured"), tr("frames being measured"));
    if (!folder.isEmpty())
        parts << (watcher_.isFolderThere()
                      ? tr("watching %1 for new frames").arg(folder)
                      : tr("%1 is not there; watching for it to come back").arg(folder));
    statusText_->setText(parts.join(QStringLiteral(", ")));
}

// open() shows the box without waiting for it to be closed, so callers carry on at once. The box
// deletes itself when closed.
void RunWindow::showProblem(const QString &text)
{
    auto *box = new QMessageBox(QMessageBox::Warning, tr("Focus run"), text, QMessageBox::Ok, this);
    // A file name is shown as it is, never read as markup.
    box->setTextFormat(Qt::PlainText);
    box->setAttribute(Qt::WA_DeleteOnClose);
    box->open();
}

bool RunWindow::exportPlot(const QString &path)
{
    try {
        // writePlot() is given a path and no format, which is why choosePlotFile() keeps the
        // suffix in step with the filter chosen.
        plot::writePlot(plotView->figure(), QFile::encodeName(path).toStdString());
        return true;
    } catch (const plot::Error &error) {
        showProblem(QString::fromStdString(error.message()));
    }
    return false;
}

// Returns whether the run was written. When it returns false the reason has already been shown, so
// a caller need not tell it again.
bool RunWindow::exportRun(const QString &path)
{
    try {
        writeTextFile(path, exportedRun(readings_));
        return true;
    } catch (const Error &error) {
        showProblem(QString::fromStdString(error.message()));
    }
    return false;
}

QString RunWindow::dialogFolder() const
{
    return lastFolder_.isEmpty() ? QStandardPaths::writableLocation(QStandardPaths::HomeLocation)
                                 : lastFolder_;
}

QString RunWindow::exportFolder() const
{
    // Not the capture folder, which the watcher reads and a capture program writes.
    const QString documents = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    return !documents.isEmpty() && QDir(documents).exists()
               ? documents
               : QStandardPaths::writableLocation(QStandardPaths::HomeLocation);
}

// The answer comes later through the signal, and all files chosen arrive in one call of open(). A
// cancelled dialog sends none, so nothing changes.
void RunWindow::chooseFilesToOpen()
{
    auto *dialog = new QFileDialog(this, tr("Open a run file or frames"), dialogFolder());
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->setFileMode(QFileDialog::ExistingFiles);
    dialog->setNameFilters({tr("Run files and logs (*.csv *.tsv *.txt *.json *.analyze *.log)"),
                            tr("Frames (%1)").arg(frameNamePatterns().join(u' ')),
                            tr("All files (*)")});
    connect(dialog, &QFileDialog::filesSelected, this, &RunWindow::open);
    dialog->open();
}

void RunWindow::chooseFolderToOpen()
{
    auto *dialog = new QFileDialog(this, tr("Open a folder of frames"), dialogFolder());
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->setFileMode(QFileDialog::Directory);
    dialog->setOption(QFileDialog::ShowDirsOnly);
    connect(dialog, &QFileDialog::fileSelected, this,
            [this](const QString &folder) { open({folder}); });
    dialog->open();
}

void RunWindow::choosePlotFile()
{
    const QString svg = tr("SVG picture (*.svg)"), png = tr("PNG picture (*.png)");
    auto *dialog = new QFileDialog(this, tr("Export the plot"), exportFolder());
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->setAcceptMode(QFileDialog::AcceptSave);
    dialog->setNameFilters({svg, png});
    dialog->setDefaultSuffix(QStringLiteral("svg"));
    // Only the last suffix is replaced: a source named "night.2.csv" suggests "night.2.svg".
    dialog->selectFile(QFileInfo(source_.name).completeBaseName() + QStringLiteral(".svg"));
    // The default suffix is added to a name typed without one, so it has to follow the filter, or
    // a picture saved under the PNG filter would be named ".svg".
    connect(dialog, &QFileDialog::filterSelected, dialog, [dialog, png](const QString &filter) {
        dialog->setDefaultSuffix(filter == png ? QStringLiteral("png") : QStringLiteral("svg"));
    });
    connect(dialog, &QFileDialog::fileSelected, this, &RunWindow::exportPlot);
    dialog->open();
}

void RunWindow::chooseRunFile()
{
    auto *dialog = new QFileDialog(this, tr("Export the run"), exportFolder());
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->setAcceptMode(QFileDialog::AcceptSave);
    dialog->setNameFilters({tr("CSV file (*.csv)")});
    dialog->setDefaultSuffix(QStringLiteral("csv"));
    // The suggested name differs from the source's own: "night.csv" is offered as "night-run.csv".
    dialog->selectFile(QFileInfo(source_.name).completeBaseName() + QStringLiteral("-run.csv"));
    connect(dialog, &QFileDialog::fileSelected, this, &RunWindow::exportRun);
    dialog->open();
}

void RunWindow::showAbout()
{
    auto *box = new QMessageBox(
        QMessageBox::Information, tr("About vfocus-run"),
        tr("vfocus-run %1\n\nFits a curve through a whole focus run, read from a file or measured "
           "from frames as they are taken, and shows the focuser position of best focus and how "
           "far to trust it.")
            .arg(QStringLiteral(VFOCUS_VERSION)),
        QMessageBox::Ok, this);
    box->setTextFormat(Qt::PlainText);
    box->setAttribute(Qt::WA_DeleteOnClose);
    box->open();
}

// Takes a drag only if each URL is a local file. The test for an empty list is needed because
// all_of is true of one, and a drag of mere text would be taken.
void RunWindow::dragEnterEvent(QDragEnterEvent *event)
{
    const QList<QUrl> urls = event->mimeData()->urls();
    if (!urls.isEmpty() &&
        std::all_of(urls.begin(), urls.end(), [](const QUrl &url) { return url.isLocalFile(); }))
        event->acceptProposedAction();
}

// Moves arrive only after the enter event was accepted, so the files are not checked again.
void RunWindow::dragMoveEvent(QDragMoveEvent *event)
{
    event->acceptProposedAction();
}

// Passes the dropped paths to open() in one call, so they are judged as one choice: two frames
// open together, while a folder dropped along with a frame is refused with a message.
void RunWindow::dropEvent(QDropEvent *event)
{
    QStringList paths;
    for (const QUrl &url : event->mimeData()->urls())
        paths << url.toLocalFile();
    event->acceptProposedAction();
    open(paths);
}

} // namespace run_window
