// The run window with a fake measurer: each kind of source opened, its errors, a night's log of
// runs, leaving readings out (against vfocus-fit on the same readings), the model chooser, a
// folder watched while frames are copied in, the exports read back, the plot's pointer and keys,
// names for assistive technology, and drops.

#include "fake_frames.h"

#include "fit/model.h"
#include "fit/run.h"
#include "run_window/clock_time.h"
#include "run_window/frame_view.h"
#include "run_window/plot_view.h"
#include "run_window/readings_model.h"
#include "run_window/run_window.h"
#include "runfile/location.h"
#include "runfile/run_file.h"
#include "runfile/runfile_error.h"

#include <QAbstractItemView>
#include <QAccessible>
#include <QAccessibleInterface>
#include <QComboBox>
#include <QDragEnterEvent>
#include <QFileDialog>
#include <QHelpEvent>
#include <QImage>
#include <QMenu>
#include <QMenuBar>
#include <QMessageBox>
#include <QMimeData>
#include <QMouseEvent>
#include <QMutex>
#include <QPlainTextEdit>
#include <QProcess>
#include <QScopeGuard>
#include <QScreen>
#include <QSignalSpy>
#include <QStandardPaths>
#include <QStatusBar>
#include <QTableView>
#include <QTemporaryDir>
#include <QTest>
#include <QToolTip>
#include <QWheelEvent>
#include <QtGui/private/qguiapplication_p.h>
#include <QtGui/qpa/qplatformaccessibility.h>
#include <QtGui/qpa/qplatformintegration.h>

#include <ctime>
#include <functional>
#include <memory>

using namespace std::chrono_literals;
using run_window::PlotView;
using run_window::ReadingsModel;
using run_window::RunWindow;

namespace {

// The folder comes from a macro set by the build. This constant must stay above runFile, which is
// built from it: within one file, globals are initialised in the order they are written.
const QString fixtures = QStringLiteral(VFOCUS_FIXTURES_DIR);
const QString runFile = fixtures + QStringLiteral("/run-comma.csv");

// Gives empty bytes both for an empty file and for one that cannot be opened, so comparing two
// results means something only when one side is known to have content. The export test first has
// exportPlot report success for its own side.
QByteArray readAll(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// The fixture's 11 readings in file order, which is also the order of the table's rows: index 5
// here is row 5 there. Tests rely on this when they remove a reading from the list and leave out
// the same row in the window.
std::vector<fit::Reading> fixtureReadings()
{
    return runfile::readRun(runFile.toStdString()).readings.list();
}

/// What vfocus-fit prints for the run file at `path`, on stdout, with `arguments` before it.
QString vfocusFit(const QStringList &arguments, const QString &path)
{
    QProcess program;
    program.start(QStringLiteral(VFOCUS_FIT_PROGRAM), arguments + QStringList{path});
    // A program that fails or is not done within 20 seconds only logs a warning with what it wrote
    // on stderr; the caller still gets whatever stdout held.
    if (!program.waitForFinished(20000) || program.exitCode() != 0)
        qWarning("vfocus-fit failed: %s", program.readAllStandardError().constData());
    // Trimmed, because callers ask whether the window's text starts with this, and the window may
    // write more after it. A final newline would have to match whatever follows.
    return QString::fromUtf8(program.readAllStandardOutput()).trimmed();
}

/// "Model: hyperbola, " and then `rest`: the start of the result of the model the window fits
/// unless another is chosen, vfocus-fit's.
QString modelLine(const QString &rest)
{
    // With hyperbola as the default, "11 readings" gives "Model: hyperbola, 11 readings", and an
    // empty rest gives "Model: hyperbola, ". The name is taken from the fit library, so a change
    // of default needs no change in the tests.
    return QStringLiteral("Model: ") + QString::fromUtf8(fit::modelName(fit::defaultModel)) +
           QStringLiteral(", ") + rest;
}

QMessageBox *openMessageBox(QWidget *window)
{
    // Exactly one box must exist below the window, and it must be visible. Two boxes give null
    // just as none does, so a test that waits on this also fails when errors are spread over
    // several boxes. A box that was closed but is not yet deleted counts too, which is why loops
    // wait for it to go.
    const QList<QMessageBox *> boxes = window->findChildren<QMessageBox *>();
    return boxes.size() == 1 && boxes.front()->isVisible() ? boxes.front() : nullptr;
}

} // namespace

// Qt Test runs the private slots in the order declared: initTestCase() once, then init() and
// cleanup() around each test and each row of its _data slot. Every test therefore starts with a
// fresh window with nothing open, while the fake frames in frames_ are shared and must not be
// changed; tests copy them to folders of their own.
class TestRunWindow : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();

    void opensEachKindOfSource_data();
    void opensEachKindOfSource();
    void onlyTheLastSourceOpenedIsShown();
    void whatCannotBeOpenedIsNamedInOneBox_data();
    void whatCannotBeOpenedIsNamedInOneBox();
    void aNightOfRunsOffersARunChooser();
    void runTimesAreShownOnThisComputersClock_data();
    void runTimesAreShownOnThisComputersClock();
    void aFolderOfReportsOpensAsItsRuns();
    void framesThatFailAreShownInTheTable();
    void theSelectedFrameIsShownWithItsStars();
    void theFrameZoomsAndNamesItsStars();
    void framesShowTheirTemperatureAndFilter();
    void leavingAReadingOutFitsAsVfocusFitDoes();
    void modelChooser_data();
    void modelChooser();
    void aWatchedFolderIsFittedAsFramesArrive();
    void aWatchedFrameIsMeasuredAgainWhenItChanges();
    void aFailedFrameIsTriedAgainAfterAPause();
    void aFrameWithFarFewerStarsIsWarnedOf();
    void aFolderThatGoesAndComesBackIsFollowed();
    void everyOpenClearsTheSelection();
    void theNewestFrameIsSelectedWhileWatching();
    void aBrokenFrameKeepsTheRunOnShow();
    void aOneSidedRunsHeadlineSaysWhichWayToGo();
    void countsAgreeWithTheirNouns();
    void exportsReadBack();
    void exportsGoThroughASaveDialog();
    void thePlotShowsAndSelectsReadings();
    void everyControlIsNamedAndReachedByKeys();
    void aScreenReaderIsToldTheReadingsAndTheResult();
    void theFirstSizeFitsTheScreen_data();
    void theFirstSizeFitsTheScreen();
    void dropsOpenWhatIsDropped();

private:
    QString resultText() const { return result_->toPlainText(); }
    /// A folder of fake frames of the fixture's run: frame_1.fits ... frame_11.fits.
    QStringList copyFrames(const QString &folder, int count) const;

    // Holds the fake frames that initTestCase() writes, and is deleted with the test object. Tests
    // that open a frame straight from here only read it.
    QTemporaryDir frames_;
    // Permits for the fake measurer, one for each frame measured. The measurer holds a bare
    // pointer to it, so it is declared before window_ and is destroyed after it; cleanup()
    // likewise takes down the window while the semaphore still lives.
    std::unique_ptr<QSemaphore> gate_;
    std::unique_ptr<RunWindow> window_;
    // This pointer and the ones below it are borrowed from window_, found by object name. A test
    // that replaces window_ must fetch again each one it uses, since the old ones point into the
    // destroyed window.
    ReadingsModel *readings_ = nullptr;
    PlotView *plot_ = nullptr;
    QTableView *table_ = nullptr;
    QComboBox *models_ = nullptr;
    QPlainTextEdit *result_ = nullptr;
};

void TestRunWindow::initTestCase()
{
    // Makes the type known to Qt's meta-object system before the first window exists, so that a
    // reading can be carried by name in a queued signal.
    qRegisterMetaType<run_window::FrameReading>();
    const std::vector<fit::Reading> readings = fixtureReadings();
    // Each frame is a line of text: position, width, error and number of stars. Seventeen
    // significant digits bring a double back exactly, so the frames fit just as the run file does.
    // Stars count up from 20, so frame_1 has 20 and frame_3, at index 2, has 22. Every fixture
    // reading must have an error, because the optional is dereferenced unasked.
    for (std::size_t i = 0; i < readings.size(); ++i)
        writeFakeFrame(frames_.filePath(QStringLiteral("frame_%1.fits").arg(i + 1)),
                       QByteArray::number(readings[i].position, 'g', 17) + ' ' +
                           QByteArray::number(readings[i].width, 'g', 17) + ' ' +
                           QByteArray::number(*readings[i].error, 'g', 17) + ' ' +
                           QByteArray::number(20 + i));
}

QStringList TestRunWindow::copyFrames(const QString &folder, int count) const
{
    QStringList copied;
    // Numbers start at one, so a count of 0 copies nothing and gives an empty list. QFile::copy
    // never overwrites: where a file of that name exists it is left as it is, and its path is
    // listed all the same. One test relies on this by asking twice for frames in the same folder.
    // The folder must already exist.
    for (int number = 1; number <= count; ++number) {
        const QString name = QStringLiteral("frame_%1.fits").arg(number);
        QFile::copy(frames_.filePath(name), folder + u'/' + name);
        copied << folder + u'/' + name;
    }
    return copied;
}

void TestRunWindow::init()
{
    // About a million permits, so that no frame waits unless a test drains the semaphore or puts
    // in an empty one. The window is made afterwards because its measurer takes the pointer.
    gate_ = std::make_unique<QSemaphore>(1 << 20);
    window_ = std::make_unique<RunWindow>(fakeMeasurer(gate_.get()));
    // The time a file in a watched folder is left to settle, kept far below the five seconds that
    // the QTRY macros wait by default.
    window_->setSettleTime(20ms);
    // The model is reached through the view that shows it. The cast gives null if the view holds a
    // model of another class, and the check below then fails, which makes Qt Test skip the test
    // function.
    readings_ = qobject_cast<ReadingsModel *>(
        window_->findChild<QTableView *>(QStringLiteral("readingsView"))->model());
    plot_ = window_->findChild<PlotView *>(QStringLiteral("plotView"));
    table_ = window_->findChild<QTableView *>(QStringLiteral("readingsView"));
    models_ = window_->findChild<QComboBox *>(QStringLiteral("modelChooser"));
    result_ = window_->findChild<QPlainTextEdit *>(QStringLiteral("resultView"));
    QVERIFY(readings_ && plot_ && table_ && models_ && result_);
    window_->show();
    // Active, for the keys of its menus.
    QVERIFY(QTest::qWaitForWindowActive(window_.get()));
}

void TestRunWindow::cleanup()
{
    // Whatever a failed test left held is let go, so that the window can close.
    gate_->release(1 << 20);
    window_.reset();
}

void TestRunWindow::opensEachKindOfSource_data()
{
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QString>("title");
    QTest::addColumn<int>("rows");
    QTest::addColumn<QString>("firstFile");
    QTest::addColumn<QString>("result");

    // The program runs once here, and its text serves the three rows that hold the same 11
    // readings: the run file, the frames opened by name, and their folder.
    const QString fromTheFile = vfocusFit({}, runFile);
    // clang-format off
    QTest::newRow("delimited text") << "run" << "Focus run — run-comma.csv" << 11 << "run-comma.csv:3" << fromTheFile;
    // The first file cell holds the file name and the line of the reading in the report, so
    // changing the fixture's layout changes the expected "27".
    QTest::newRow("N.I.N.A. report") << "report" << "Focus run — nina-report.json" << 13 << "nina-report.json:27" << vfocusFit({}, fixtures + "/nina-report.json");
    // The frames hold the file's readings, and fit alike.
    QTest::newRow("frames") << "frames" << "Focus run — 11 frames" << 11 << "frame_1.fits" << fromTheFile;
    // One reading is too few to fit. The empty result tells the test to look for the sentence with
    // "at least" instead of for a fit.
    QTest::newRow("one frame") << "frame" << "Focus run — frame_1.fits" << 1 << "frame_1.fits" << "";
    // The title takes the folder's own name, where frames opened one by one are counted.
    QTest::newRow("folder") << "folder" << "Focus run — frames" << 11 << "frame_1.fits" << fromTheFile;
    // clang-format on
}

void TestRunWindow::opensEachKindOfSource()
{
    QFETCH(QString, kind);
    QFETCH(QString, title);
    QFETCH(int, rows);
    QFETCH(QString, firstFile);
    QFETCH(QString, result);

    QTemporaryDir base;
    // A subfolder with a fixed name, because the folder row expects "frames" in the title and a
    // temporary folder's own name is random.
    const QString folder = base.filePath(QStringLiteral("frames"));
    QDir().mkdir(folder);
    const QStringList frames = copyFrames(folder, 11);
    const QMap<QString, QStringList> paths{{"run", {runFile}},
                                           {"report", {fixtures + "/nina-report.json"}},
                                           {"frames", frames},
                                           {"frame", {frames.front()}},
                                           {"folder", {folder}}};
    // Set up before open(), which may emit the signal before it returns. The comparison with 1
    // also fails if one open is announced twice.
    QSignalSpy opened(window_.get(), &RunWindow::opened);
    window_->open(paths.value(kind));
    QTRY_COMPARE(opened.size(), 1);
    QCOMPARE(window_->windowTitle(), title);
    // Frames are measured in the background, so the count of included readings is waited for. The
    // size is then compared at once: were it larger, some row would have failed or still be
    // waiting.
    QTRY_COMPARE(readings_->includedCount(), rows);
    QCOMPARE(readings_->size(), rows);
    QCOMPARE(readings_->index(0, ReadingsModel::fileColumn).data().toString(), firstFile);
    if (!result.isEmpty())
        QTRY_VERIFY2(resultText().startsWith(result), qPrintable(resultText()));
    else
        QTRY_VERIFY2(resultText().contains(QStringLiteral("at least")), qPrintable(resultText()));
    QVERIFY(!openMessageBox(window_.get()));
    // The plot is brought up to date on its own schedule after the readings, hence another wait.
    // This also holds for the single frame, which is drawn though it is not fitted.
    QTRY_COMPARE(plot_->figure().readings.size(), std::size_t(rows));
    if (kind == "folder")
        QVERIFY(window_->statusBar()->findChild<QLabel *>()->text().contains("watching"));
}

void TestRunWindow::onlyTheLastSourceOpenedIsShown()
{
    // Each opened before the one before it is read, measured or fitted.
    QTemporaryDir folder;
    // The frames are the slow source here, since each is measured in the background; their late
    // answers are what could spoil the sources opened after them.
    const QStringList frames = copyFrames(folder.path(), 11);
    window_->open({runFile});
    window_->open(frames);
    window_->open({fixtures + "/nina-report.json"});
    window_->open({runFile});
    window_->open({fixtures + "/nina-report.json"});
    QTRY_VERIFY(resultText().startsWith(vfocusFit({}, fixtures + "/nina-report.json")));
    // Gives late readings and fits of the earlier sources time to arrive. Without the pause the
    // checks below could pass before a stale result replaced the report's 13 readings.
    QTest::qWait(200);
    QCOMPARE(readings_->size(), 13);
    QCOMPARE(window_->windowTitle(), QStringLiteral("Focus run — nina-report.json"));
    QVERIFY(resultText().contains(modelLine(QStringLiteral("13 readings"))));
}

void TestRunWindow::whatCannotBeOpenedIsNamedInOneBox_data()
{
    // An empty name stands for a file that is never written. An empty message means that the test
    // works out the expected words itself, by reading the file as the window would.
    QTest::addColumn<QString>("name");
    QTest::addColumn<QByteArray>("content");
    QTest::addColumn<QString>("message");

    // clang-format off
    QTest::newRow("not a number") << "bad.csv" << QByteArray("1,2\nabc,3\n") << "";
    QTest::newRow("empty") << "empty.csv" << QByteArray() << "";
    // A box that took its text for markup would swallow the tag and turn the entity into a plain
    // ampersand, and the path would no longer be found in it as written.
    QTest::newRow("markup in the name") << "<b>run &amp; co.csv" << QByteArray("x") << "";
    QTest::newRow("missing") << "" << QByteArray() << "";
    QTest::newRow("report without readings") << "night.json" << QByteArray("{\"Filter\": \"L\"}") << "";
    // This file reads well by itself; what fails is opening it together with a frame. The reader
    // has no message for that, so the words are given here.
    QTest::newRow("run file with frames") << "run.csv" << QByteArray("1,2\n") << "is not a frame, and a run file opens by itself";
    // clang-format on
}

void TestRunWindow::whatCannotBeOpenedIsNamedInOneBox()
{
    QFETCH(QString, name);
    QFETCH(QByteArray, content);
    QFETCH(QString, message);

    // Something good is opened first, so that the end of the test can tell that a failed open left
    // it alone.
    window_->open({runFile});
    QTRY_COMPARE(readings_->size(), 11);
    QTemporaryDir folder;
    const QString path = name.isEmpty() ? folder.filePath("missing.csv") : folder.filePath(name);
    if (!name.isEmpty())
        writeFakeFrame(path, content);
    QStringList paths{path};
    if (!message.isEmpty())
        paths << frames_.filePath("frame_1.fits");
    else
        try {
            // The reader's own message, located as vfocus-fit locates it, naming the window's
            // program where it names one.
            runfile::Limits limits;
            // The reader puts this name into messages that mention a program. Without it the
            // expected text could name the other program and differ from the window's.
            limits.program = "vfocus-run";
            runfile::readRun(path.toStdString(), limits);
            // Reached only if the file can be read after all, in which case there is no error to
            // compare and the row proves nothing.
            QFAIL("the file reads");
        } catch (const runfile::Error &error) {
            message = QString::fromStdString(
                runfile::located(path.toStdString(), error.line(), error.message()));
        }
    window_->open(paths);
    QTRY_VERIFY(openMessageBox(window_.get()));
    QMessageBox *box = openMessageBox(window_.get());
    QCOMPARE(box->textFormat(), Qt::PlainText);
    QVERIFY2(box->text().contains(message), qPrintable(box->text()));
    QVERIFY(box->text().contains(path));
    QVERIFY2(!box->text().contains(QLatin1String("vfocus-fit")), qPrintable(box->text()));
    box->accept();
    // What was on show stays.
    QCOMPARE(window_->windowTitle(), QStringLiteral("Focus run — run-comma.csv"));
    QCOMPARE(readings_->size(), 11);
}

void TestRunWindow::aNightOfRunsOffersARunChooser()
{
    // The chooser is present from the start and is shown only when a source holds more than one
    // run. Its index counts from 0 and the runs from 1, so index 3 is run 4.
    auto *runs = window_->findChild<QComboBox *>(QStringLiteral("runChooser"));
    QVERIFY(runs);
    window_->open({fixtures + "/night.analyze"});
    // The night's last run is on show, and any other can be chosen.
    QTRY_COMPARE(readings_->size(), 6);
    QVERIFY(runs->isVisible());
    QCOMPARE(runs->count(), 4);
    QCOMPARE(runs->currentIndex(), 3);
    QCOMPARE(window_->windowTitle(), QStringLiteral("Focus run — night.analyze, run 4"));
    // The entry joins the run's number, time, filter, temperature and count of readings with " ·
    // ", and adds "aborted" where it applies. Other tests split entries on this separator, so it
    // is part of what they rely on.
    QCOMPARE(runs->itemText(1),
             QStringLiteral("Run 2 · 2026-12-18 22:00 · Ha · 3.6 °C · 2 readings · aborted"));
    // Its list wide enough for its longest run.
    QVERIFY(runs->view()->minimumWidth() >= runs->view()->sizeHintForColumn(0));
    // The label is found through its relation to the chooser, as assistive technology finds it;
    // this needs the label to be tied to the control and not merely placed beside it.
    const auto labels = QAccessible::queryAccessibleInterface(runs)->relations(QAccessible::Label);
    QCOMPARE(labels.size(), 1);
    QCOMPARE(labels.front().first->text(QAccessible::Name), QStringLiteral("Run:"));

    runs->setFocus();
    // Three steps up from index 3 reach index 0, the first run, and each step passes through the
    // run between. Only the last may stay on show, which is the one with 7 readings.
    for (int up = 0; up < 3; ++up)
        QTest::keyClick(runs, Qt::Key_Up);
    QCOMPARE(runs->currentIndex(), 0);
    QTRY_COMPARE(readings_->size(), 7);
    QCOMPARE(window_->windowTitle(), QStringLiteral("Focus run — night.analyze, run 1"));
    // Named as vfocus-fit names the run it fits.
    const QString runOne =
        QStringLiteral(
            "Run 1 of 4: 2026-12-18T21:31:00.000 CET, filter L, train Focuser, 4.1 °C\n") +
        modelLine(QStringLiteral("7 readings"));
    QTRY_VERIFY2(resultText().startsWith(runOne), qPrintable(resultText()));
    // As vfocus-fit fits the same run, with what Ekos itself found.
    QVERIFY2(resultText().startsWith(vfocusFit({"--run", "1"}, fixtures + "/night.analyze")),
             qPrintable(resultText()));
    QVERIFY(resultText().contains(QStringLiteral("Report: 36850")));

    window_->open({runFile});
    QTRY_COMPARE(readings_->size(), 11);
    QVERIFY(!runs->isVisible());
    QCOMPARE(window_->windowTitle(), QStringLiteral("Focus run — run-comma.csv"));
}

/// Runs this test in the zone `zone` (POSIX TZ), then in the one it had.
[[nodiscard]] auto inTimeZone(const char *zone)
{
    // Both the value and whether there was one are kept, because they differ: an empty TZ means
    // UTC to the C library, while an unset one means the system's own zone. Restoring only the
    // value would turn the second into the first.
    const QByteArray was = qgetenv("TZ");
    const bool had = qEnvironmentVariableIsSet("TZ");
    qputenv("TZ", zone);
    // The C library reads TZ when tzset() is called, and not on every conversion, so setting the
    // variable alone might leave the old zone in use. The guard calls it again after restoring for
    // the same reason.
    tzset();
    // The caller must keep the returned guard in a named variable. Dropped at once, it would put
    // the old zone back before anything was tested; nodiscard makes the compiler warn of that.
    return qScopeGuard([was, had] {
        if (had)
            qputenv("TZ", was);
        else
            qunsetenv("TZ");
        tzset();
    });
}

void TestRunWindow::runTimesAreShownOnThisComputersClock_data()
{
    // The expected times are on a clock 5:30 ahead of UTC. 22:30 UTC becomes 04:00 the next day.
    // 21:10 at +01:00 is 20:10 UTC and becomes 01:40. 21:31 at -03:30 is 01:01 UTC the next day
    // and becomes 06:31. With a zone given only by name, or none at all, the time is shown as it
    // was written, and no time gives an empty text.
    QTest::addColumn<QString>("time");
    QTest::addColumn<QString>("zone");
    QTest::addColumn<QString>("shown");
    // clang-format off
    QTest::newRow("UTC") << "2026-12-18T22:30:12.8800000Z" << "" << "2026-12-19 04:00";
    QTest::newRow("an offset") << "2026-12-18T21:10:04.5170000+01:00" << "" << "2026-12-19 01:40";
    QTest::newRow("a zone's offset") << "2026-12-18T21:31:00.000" << "-03:30" << "2026-12-19 06:31";
    QTest::newRow("a zone's name") << "2026-12-18T21:31:00.000" << "CET" << "2026-12-18 21:31";
    QTest::newRow("no zone") << "2026-12-18T21:31:00.000" << "" << "2026-12-18 21:31";
    QTest::newRow("no time") << "" << "+01:00" << "";
    // clang-format on
}

void TestRunWindow::runTimesAreShownOnThisComputersClock()
{
    QFETCH(QString, time);
    QFETCH(QString, zone);
    QFETCH(QString, shown);
    // In POSIX notation the sign counts westwards, so "IST-5:30" is a zone 5:30 ahead of UTC, to
    // the east. The guard lives to the end of the function and so covers the chooser below too.
    const auto zoneKept = inTimeZone("IST-5:30");
    runfile::FocusRun run;
    run.time = time.toStdString();
    run.timeZone = zone.toStdString();
    QCOMPARE(run_window::clockTime(run), shown);
    // The rest does not depend on the row, so it runs for one row only. Wrapping the tag in a
    // QByteArray compares the text, where two bare pointers would be compared as addresses.
    if (QTest::currentDataTag() != QByteArray("UTC"))
        return;
    // The chooser of a night of reports, some in UTC and some not, on the same clock.
    auto *runs = window_->findChild<QComboBox *>(QStringLiteral("runChooser"));
    window_->open({fixtures + QStringLiteral("/nina-night")});
    QTRY_COMPARE(runs->count(), 3);
    // Field 1 of the entry, counted from 0, is the time; field 0 is the run's number.
    QCOMPARE(runs->itemText(0).section(QStringLiteral(" · "), 1, 1),
             QStringLiteral("2026-12-19 01:40"));
    QCOMPARE(runs->itemText(1).section(QStringLiteral(" · "), 1, 1),
             QStringLiteral("2026-12-19 04:00"));
}

void TestRunWindow::aFolderOfReportsOpensAsItsRuns()
{
    auto *runs = window_->findChild<QComboBox *>(QStringLiteral("runChooser"));
    const QString night = fixtures + QStringLiteral("/nina-night");
    // The folder, and two of its reports dropped at once.
    window_->open({night});
    QTRY_COMPARE(runs->count(), 3);
    QVERIFY(runs->isVisible());
    QCOMPARE(window_->windowTitle(), QStringLiteral("Focus run — nina-night, run 3"));
    QVERIFY2(runs->itemText(1).endsWith(QStringLiteral(" · L-2.json")),
             qPrintable(runs->itemText(1)));
    QTRY_COMPARE(readings_->size(), 11);
    // Index 1 is run 2. The last of the three runs was on show until now.
    runs->setCurrentIndex(1);
    // Named and fitted as vfocus-fit names and fits run 2 of the reports.
    const QString runTwo =
        QStringLiteral("Run 2 of 3: L-2.json, 2026-12-18T22:30:12.8800000Z, filter L, 2.5 °C\n");
    QTRY_VERIFY2(resultText().startsWith(runTwo + modelLine(QStringLiteral("11 readings"))),
                 qPrintable(resultText()));
    // Started by hand and not through vfocusFit(), because it must run inside the folder: given
    // bare names, the program names the runs "L-2.json" as the window does, and the two texts can
    // be compared whole.
    QProcess fit;
    fit.setWorkingDirectory(night);
    fit.start(QStringLiteral(VFOCUS_FIT_PROGRAM),
              {"--run", "2", "L-1.json", "L-2.json", "R-1.json"});
    QVERIFY(fit.waitForFinished(20000));
    QVERIFY2(resultText().startsWith(QString::fromUtf8(fit.readAllStandardOutput()).trimmed()),
             qPrintable(resultText()));
    // A file cell reads as name, colon, line; the part before the colon shows that the rows come
    // from the chosen report.
    QCOMPARE(readings_->index(0, ReadingsModel::fileColumn).data().toString().section(u':', 0, 0),
             QStringLiteral("L-2.json"));

    // Files dropped together have no folder to take a title from, so they are counted, and the
    // last of them is again the one on show.
    window_->open({night + "/L-1.json", night + "/R-1.json"});
    QTRY_COMPARE(window_->windowTitle(), QStringLiteral("Focus run — 2 run files, run 2"));
    QCOMPARE(runs->count(), 2);
    QVERIFY(runs->itemText(1).endsWith(QStringLiteral(" · R-1.json")));
}

void TestRunWindow::framesThatFailAreShownInTheTable()
{
    QTemporaryDir folder;
    const QStringList frames = copyFrames(folder.path(), 5);
    // Text that starts with "fail: " makes the fake measurer give up with the rest as its reason.
    // The other failing file, gone.fits, is never written at all. They follow the five good
    // frames, so they take rows 5 and 6.
    writeFakeFrame(folder.filePath("cloudy.fits"), "fail: no stars found");
    window_->open(frames +
                  QStringList{folder.filePath("cloudy.fits"), folder.filePath("gone.fits")});
    QTRY_COMPARE(readings_->includedCount(), 5);
    QTRY_COMPARE(readings_->index(5, ReadingsModel::noteColumn).data().toString(),
                 QStringLiteral("no stars found"));
    QTRY_COMPARE(readings_->index(6, ReadingsModel::noteColumn).data().toString(),
                 QStringLiteral("cannot read the frame"));
    QCOMPARE(readings_->index(5, ReadingsModel::fileColumn).data().toString(),
             QStringLiteral("cloudy.fits"));
    // A frame without a reading must offer no check box, or a user could put into the fit a row
    // that has nothing to fit.
    QVERIFY(!(readings_->index(5, ReadingsModel::useColumn).flags() & Qt::ItemIsUserCheckable));
    QTRY_VERIFY(resultText().startsWith(modelLine(QStringLiteral("5 readings"))));
    // Failures among frames that could be measured are told in their rows; a box comes up only
    // when no frame gave a reading.
    QVERIFY(window_->findChildren<QMessageBox *>().isEmpty());
}

void TestRunWindow::theSelectedFrameIsShownWithItsStars()
{
    // The window of init() is replaced because this one needs a loader for the frames' pictures.
    // Only the pointers fetched below are good from here on; plot_, models_ and result_ still
    // point into the old window and must not be used in this test.
    window_ = std::make_unique<RunWindow>(fakeMeasurer(), fakeLoader);
    window_->show();
    readings_ = qobject_cast<ReadingsModel *>(
        window_->findChild<QTableView *>(QStringLiteral("readingsView"))->model());
    table_ = window_->findChild<QTableView *>(QStringLiteral("readingsView"));
    auto *frame = window_->findChild<run_window::FrameView *>(QStringLiteral("frameView"));
    QVERIFY(frame);
    QVERIFY(!frame->isVisible());

    QTemporaryDir folder;
    window_->open(copyFrames(folder.path(), 3));
    QVERIFY(frame->isVisible());
    QTRY_COMPARE(readings_->includedCount(), 3);
    // Row 2 is frame_3. The view knows at once which frame it is to show, but the picture is
    // loaded later, so the name is compared directly and the picture waited for.
    table_->selectRow(2);
    QCOMPARE(frame->frame(), folder.filePath("frame_3.fits"));
    QTRY_VERIFY(frame->isPictureCurrent());
    // frame_3 was measured on 22 stars; the fake rejects one more.
    QCOMPARE(frame->accessibleDescription(),
             QStringLiteral("frame_3.fits: 22 stars measured (green), 1 rejected (red)"));

    // Each circle in its colour, where its star is on the frame as it is scaled into the view.
    const QImage shown = frame->grab().toImage();
    // The fake picture is 200 by 100 pixels, drawn as large as fits and centred, with half of the
    // spare room on each side. A view of 400 by 300 gives scale 2 and origin (0, 50).
    const double scale = std::min(frame->width() / 200.0, frame->height() / 100.0);
    const QPointF origin((frame->width() - 200 * scale) / 2, (frame->height() - 100 * scale) / 2);
    // Looks at the rightmost point of a star's circle. Half a pixel is added because a star's
    // coordinates name a pixel and the circle is drawn about its middle. In a view of 400 by 300
    // the star at 20, 30 has its centre at (41, 111) and radius 12, so the pixel read is (53,
    // 111). The radius never falls below 4, however small the view.
    const auto colourOnCircle = [&](double x, double y) {
        const double radius = std::max(4.0, 6 * scale);
        return shown.pixelColor(
            (origin + QPointF(x + 0.5, y + 0.5) * scale + QPointF(radius, 0)).toPoint());
    };
    // The fake loader's star at 20, 30 is measured and the one at 40, 70 rejected. One colour need
    // only lead the other by more than 40, since smoothing of the thin line blends it with the
    // picture.
    const QColor measured = colourOnCircle(20, 30), rejected = colourOnCircle(40, 70);
    QVERIFY2(measured.green() > measured.red() + 40, qPrintable(measured.name()));
    QVERIFY2(rejected.red() > rejected.green() + 40, qPrintable(rejected.name()));
    // The rejected star's reason beside it, above to the right of its circle, in its colour.
    const double radius = std::max(4.0, 6 * scale), offset = radius / std::sqrt(2.0) + 1.5;
    const QPointF letterAt = origin + QPointF(40.5, 70.5) * scale + QPointF(offset, -offset);
    // Counts clearly red pixels in a box 9 wide and 12 high where the letter stands. Six are
    // enough to tell that something is written there, without depending on the font or the
    // letter's shape.
    int letterPixels = 0;
    for (int dy = -11; dy <= 0; ++dy)
        for (int dx = 0; dx <= 8; ++dx) {
            const QColor pixel = shown.pixelColor((letterAt + QPointF(dx, dy)).toPoint());
            letterPixels += pixel.red() > pixel.green() + 60;
        }
    QVERIFY2(letterPixels >= 6, qPrintable(QString::number(letterPixels)));

    // The widths named as the measurer names them; a run file's are widths.
    QCOMPARE(readings_->headerData(ReadingsModel::widthColumn, Qt::Horizontal, Qt::DisplayRole),
             QVariant(QStringLiteral("Width")));
    window_->setFrameWidthName(QStringLiteral("HFR (px)"));
    window_->open({folder.filePath("frame_1.fits")});
    QTRY_COMPARE(readings_->headerData(ReadingsModel::widthColumn, Qt::Horizontal, Qt::DisplayRole),
                 QVariant(QStringLiteral("HFR (px)")));
    // The plot's width axis names them as the column does.
    auto *plot = window_->findChild<PlotView *>(QStringLiteral("plotView"));
    QTRY_COMPARE(plot->figure().yLabel, std::string("HFR (px)"));

    // A measured width is shown to five significant digits, not its seventeen.
    writeFakeFrame(folder.filePath("long.fits"), "10040 11.423966993530993 0.0287856910958983 9");
    window_->open({folder.filePath("long.fits")});
    // The run before also had one reading, so waiting for a count of 1 would succeed at once on
    // the old row. The title is what tells that the new frame is on show.
    QTRY_COMPARE(window_->windowTitle(), QStringLiteral("Focus run — long.fits"));
    QTRY_COMPARE(readings_->includedCount(), 1);
    // Five significant digits turn 11.42396… into 11.424 and 0.02878569… into 0.028786, while
    // 10040 has just five and stays whole.
    QCOMPARE(readings_->index(0, ReadingsModel::positionColumn).data().toString(), "10040");
    QCOMPARE(readings_->index(0, ReadingsModel::widthColumn).data().toString(), "11.424");
    QCOMPARE(readings_->index(0, ReadingsModel::errorColumn).data().toString(), "0.028786");

    // A run file has no frames to show.
    window_->open({runFile});
    QTRY_COMPARE(readings_->size(), 11);
    QVERIFY(!frame->isVisible());
    QCOMPARE(readings_->headerData(ReadingsModel::widthColumn, Qt::Horizontal, Qt::DisplayRole),
             QVariant(QStringLiteral("Width")));
}

void TestRunWindow::leavingAReadingOutFitsAsVfocusFitDoes()
{
    window_->open({runFile});
    QTRY_VERIFY(resultText().startsWith(modelLine(QStringLiteral("11 readings"))));
    // Space on any cell of the row, as a user leaves a reading out.
    table_->setFocus();
    table_->setCurrentIndex(readings_->index(5, ReadingsModel::fileColumn));
    QTest::keyClick(table_, Qt::Key_Space);
    QCOMPARE(readings_->entry(5).included, false);
    QTRY_VERIFY(resultText().startsWith(modelLine(QStringLiteral("10 readings"))));

    std::vector<fit::Reading> reduced = fixtureReadings();
    // Row 5 of the table is element 5 of the list, so this is the same reading that the key left
    // out.
    reduced.erase(reduced.begin() + 5);
    const fit::Fit expected = fit::fitModel(fit::defaultModel, fit::Run(reduced));
    QCOMPARE(plot_->figure().readings.size(), reduced.size());
    QCOMPARE(plot_->figure().curves.size(), 1u);
    // The expected values come from fitting the shortened list directly, without the window. This
    // shows that the window really passes on the reduced run, and does not merely count one fewer.
    QCOMPARE(plot_->figure().curves.front().bestFocus->position, expected.bestFocus);
    QCOMPARE(plot_->figure().curves.front().bestFocus->sigma, expected.sigma);

    // vfocus-fit on the exported run says what the window says, and draws the same picture.
    QTemporaryDir folder;
    const QString exported = folder.filePath("reduced.csv");
    QVERIFY(window_->exportRun(exported));
    const std::vector<fit::Reading> readBack =
        runfile::readRun(exported.toStdString()).readings.list();
    QCOMPARE(readBack.size(), reduced.size());
    // The readings must survive the export exactly enough to compare equal, errors included;
    // otherwise the program could not be expected to print the same fit below.
    for (std::size_t i = 0; i < reduced.size(); ++i) {
        QCOMPARE(readBack[i].position, reduced[i].position);
        QCOMPARE(readBack[i].width, reduced[i].width);
        QCOMPARE(readBack[i].error, reduced[i].error);
    }
    const QString fitSays = vfocusFit({}, exported);
    QVERIFY2(resultText().startsWith(fitSays), qPrintable(resultText() + "\n---\n" + fitSays));
    QVERIFY(window_->exportPlot(folder.filePath("window.svg")));
    vfocusFit({"--plot", folder.filePath("fit.svg")}, exported);
    // The two pictures are compared byte for byte, so the window and the program have to give the
    // drawing the same figure, size and number format.
    QCOMPARE(readAll(folder.filePath("window.svg")), readAll(folder.filePath("fit.svg")));

    // Space on the plot takes the selected reading back.
    QCOMPARE(plot_->selectedRow(), 5);
    plot_->setFocus();
    QTest::keyClick(plot_, Qt::Key_Space);
    QTRY_VERIFY(resultText().startsWith(modelLine(QStringLiteral("11 readings"))));
}

void TestRunWindow::theFrameZoomsAndNamesItsStars()
{
    // A fresh window with a loader, as zooming needs a picture. As in the other tests that replace
    // it, pointers that are not fetched again here belong to the old window.
    window_ = std::make_unique<RunWindow>(fakeMeasurer(), fakeLoader);
    window_->show();
    table_ = window_->findChild<QTableView *>(QStringLiteral("readingsView"));
    readings_ = qobject_cast<ReadingsModel *>(table_->model());
    auto *frame = window_->findChild<run_window::FrameView *>(QStringLiteral("frameView"));
    QTemporaryDir folder;
    window_->open(copyFrames(folder.path(), 3));
    QTRY_COMPARE(readings_->includedCount(), 3);
    table_->selectRow(2);
    QTRY_VERIFY(frame->isPictureCurrent());
    QVERIFY(frame->showsWholeFrame());
    const double whole = std::min(frame->width() / 200.0, frame->height() / 100.0);
    QCOMPARE(frame->scale(), whole);

    // Where a star of the fake is in the view: its centre on the frame scaled into the view,
    // the frame's point (fx, fy) kept under `at` by the zoom.
    QPointF at(frame->width() / 2.0, frame->height() / 2.0);
    QPointF frameAt((at.x() - (frame->width() - 200 * whole) / 2) / whole,
                    (at.y() - (frame->height() - 100 * whole) / 2) / whole);
    // A star lies at its distance from frameAt, times the scale, away from `at`. The lambda reads
    // all three by reference, so it stays right after a zoom or a drag as long as the pair is kept
    // up to date.
    const auto starPoint = [&](double x, double y) {
        return at + (QPointF(x + 0.5, y + 0.5) - frameAt) * frame->scale();
    };
    // Asks for all the fake's stars and one empty place. The second star has no FWHM, so that part
    // is missing from its text, and the rejected one carries its reason's letter. A failed check
    // leaves only this lambda; the test is marked as failed but goes on, and the context tells
    // which step it was.
    const auto names = [&](const char *context) {
        QCOMPARE(frame->starAt(starPoint(20, 30)),
                 QStringLiteral("star at 20, 30: HFR 2 px, FWHM 4.5 px"));
        QCOMPARE(frame->starAt(starPoint(50, 30)), QStringLiteral("star at 50, 30: HFR 2.25 px"));
        QCOMPARE(frame->starAt(starPoint(40, 70)),
                 QStringLiteral("rejected star at 40, 70 (S): HFR 3.125 px"));
        QVERIFY2(frame->starAt(starPoint(35, 50)).isEmpty(), context);
    };
    names("the whole frame");

    // The wheel zooms about the pointer, which stays on the same point of the frame.
    at = starPoint(50, 30);
    frameAt = QPointF(50.5, 30.5);
    // An angle of 120 is one notch of an ordinary wheel, and one notch zooms by a factor of 1.25.
    QWheelEvent wheel(at, frame->mapToGlobal(at), {}, {0, 120}, Qt::NoButton, Qt::NoModifier,
                      Qt::NoScrollPhase, false);
    QApplication::sendEvent(frame, &wheel);
    QVERIFY(!frame->showsWholeFrame());
    QCOMPARE(frame->scale(), whole * 1.25);
    names("after the wheel");

    // A tooltip names the star under the pointer.
    QHelpEvent help(QEvent::ToolTip, starPoint(20, 30).toPoint(),
                    frame->mapToGlobal(starPoint(20, 30).toPoint()));
    QApplication::sendEvent(frame, &help);
    QTRY_COMPARE(QToolTip::text(), QStringLiteral("star at 20, 30: HFR 2 px, FWHM 4.5 px"));

    // + and − about the middle of the view; no further in than 16 screen pixels a pixel, no
    // further out than the whole frame.
    frame->setFocus();
    QTest::keyClick(frame, Qt::Key_Plus);
    QCOMPARE(frame->scale(), whole * 1.25 * 1.25);
    // Twenty steps of 1.25 multiply the scale by about 87, enough to run into the limit of 16
    // here. The same number of steps out then runs into the whole frame, which ends the zoom in
    // the other direction.
    for (int step = 0; step < 20; ++step)
        QTest::keyClick(frame, Qt::Key_Plus);
    QCOMPARE(frame->scale(), 16.0);
    for (int step = 0; step < 20; ++step)
        QTest::keyClick(frame, Qt::Key_Minus);
    QVERIFY(frame->showsWholeFrame());
    QCOMPARE(frame->scale(), whole);

    // 1 shows a frame pixel as a screen pixel, 0 the whole frame again.
    QTest::keyClick(frame, Qt::Key_1);
    // Scale counts in the toolkit's logical pixels. On a display with two device pixels to each of
    // them, one frame pixel on one screen pixel is a scale of 0.5.
    QCOMPARE(frame->scale(), 1 / frame->devicePixelRatioF());
    QTest::keyClick(frame, Qt::Key_0);
    QVERIFY(frame->showsWholeFrame());

    // A drag moves the zoomed frame, and the zoom stays on the next frame of the same size.
    frame->zoomBy(2, starPoint(50, 30));
    at = starPoint(50, 30);
    frameAt = QPointF(50.5, 30.5);
    QTest::mousePress(frame, Qt::LeftButton, {}, at.toPoint());
    // The move is made by hand so that it reports the left button as held, which is what makes it
    // a drag. The frame follows by (10, 4), so `at` moves by as much while frameAt stays the same.
    QMouseEvent move(QEvent::MouseMove, at + QPointF(10, 4),
                     frame->mapToGlobal(at + QPointF(10, 4)), Qt::NoButton, Qt::LeftButton,
                     Qt::NoModifier);
    QApplication::sendEvent(frame, &move);
    QTest::mouseRelease(frame, Qt::LeftButton, {}, (at + QPointF(10, 4)).toPoint());
    at += QPointF(10, 4);
    names("after a drag");
    const double zoomed = frame->scale();
    table_->selectRow(1);
    QTRY_VERIFY(frame->isPictureCurrent());
    QCOMPARE(frame->frame(), folder.filePath("frame_2.fits"));
    QCOMPARE(frame->scale(), zoomed);
}

void TestRunWindow::framesShowTheirTemperatureAndFilter()
{
    window_ = std::make_unique<RunWindow>(fakeMeasurer(), fakeLoader);
    window_->show();
    table_ = window_->findChild<QTableView *>(QStringLiteral("readingsView"));
    readings_ = qobject_cast<ReadingsModel *>(table_->model());
    result_ = window_->findChild<QPlainTextEdit *>(QStringLiteral("resultView"));
    QTemporaryDir folder;
    // Frames whose headers give neither: no such columns.
    window_->open(copyFrames(folder.path(), 3));
    QTRY_COMPARE(readings_->includedCount(), 3);
    QVERIFY(table_->isColumnHidden(ReadingsModel::temperatureColumn));
    QVERIFY(table_->isColumnHidden(ReadingsModel::filterColumn));

    // A fifth and sixth field give temperature and filter. Two frames have them and two do not, so
    // the table must show columns with gaps. The comma in the second name is there for the export,
    // which has to quote it.
    writeFakeFrame(folder.filePath("t1.fits"), "37000 7.914 0.054 20 4.5 Ha");
    writeFakeFrame(folder.filePath("t,2.fits"), "37150 6.495 0.053 21 4.25 Ha");
    writeFakeFrame(folder.filePath("t3.fits"), "37300 5.3 0.05 22");
    writeFakeFrame(folder.filePath("t4.fits"), "37450 4.1 0.05 22");
    window_->open({folder.filePath("t1.fits"), folder.filePath("t,2.fits"),
                   folder.filePath("t3.fits"), folder.filePath("t4.fits")});
    QTRY_COMPARE(readings_->includedCount(), 4);
    QTRY_VERIFY(!table_->isColumnHidden(ReadingsModel::temperatureColumn));
    QVERIFY(!table_->isColumnHidden(ReadingsModel::filterColumn));
    QCOMPARE(
        readings_->headerData(ReadingsModel::temperatureColumn, Qt::Horizontal, Qt::DisplayRole)
            .toString(),
        QStringLiteral("Temperature (°C)"));
    QCOMPARE(readings_->index(1, ReadingsModel::temperatureColumn).data().toString(),
             QStringLiteral("4.25"));
    QCOMPARE(readings_->index(1, ReadingsModel::filterColumn).data().toString(),
             QStringLiteral("Ha"));
    // An empty cell still says something to a screen reader, which would otherwise have nothing to
    // read out.
    QCOMPARE(readings_->index(2, ReadingsModel::filterColumn).data(Qt::AccessibleTextRole),
             QVariant(QStringLiteral("no filter")));

    // Export Run keeps each frame's file name, its stars and its temperature, and reads back.
    QTRY_VERIFY(resultText().startsWith(modelLine(QStringLiteral("4 readings"))));
    readings_->setIncluded(3, false);
    QTRY_VERIFY(resultText().startsWith(modelLine(QStringLiteral("3 readings"))));
    const QString exported = folder.filePath("frames.csv");
    QVERIFY(window_->exportRun(exported));
    // The whole file is compared: the filter has no column, a missing temperature leaves an empty
    // field between two commas, and the name with a comma is quoted. The reading left out goes to
    // the end as a comment line, so the reader skips it and finds 3 readings, not 4.
    QCOMPARE(readAll(exported), QByteArray("position,width,error,stars,temperature,file\n"
                                           "37000,7.914,0.054,20,4.5,t1.fits\n"
                                           "37150,6.495,0.053,21,4.25,\"t,2.fits\"\n"
                                           "37300,5.3,0.05,22,,t3.fits\n"
                                           "# left out: 37450,4.1,0.05,22,,t4.fits\n"));
    const runfile::RunFile readBack = runfile::readRun(exported.toStdString());
    QCOMPARE(readBack.readings.size(), 3u);
    QVERIFY2(resultText().startsWith(vfocusFit({}, exported)), qPrintable(resultText()));
}

void TestRunWindow::modelChooser_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QStringList>("models");

    // Taken from the library's list, so that a model added there gets a row here by itself. The
    // last row, "all", must be extended by hand, in the order in which the window shows the fits.
    for (const fit::Model model : fit::allModels()) {
        const QString name = QString::fromUtf8(fit::modelName(model));
        QTest::newRow(qPrintable(name)) << name << QStringList{name};
    }
    QTest::newRow("all") << "all" << QStringList{"v", "trend", "hyperbola", "parabola"};
}

void TestRunWindow::modelChooser()
{
    QFETCH(QString, name);
    QFETCH(QStringList, models);

    // vfocus-fit's own model until another is chosen; each says what it is.
    QCOMPARE(models_->currentText(), QString::fromUtf8(fit::modelName(fit::defaultModel)));
    for (int item = 0; item < models_->count(); ++item)
        QVERIFY(!models_->itemData(item, Qt::ToolTipRole).toString().isEmpty());
    window_->open({runFile});
    QTRY_VERIFY(resultText().startsWith(modelLine(QStringLiteral("11 readings"))));
    models_->setFocus();
    // Chosen by keyboard: the first letter of the name, as a user picks from a closed chooser.
    models_->setCurrentIndex(0);
    // Down moves one entry at a time from the first. The check that the index moved stops the loop
    // at the end of the list, should the wanted name not be there.
    while (models_->currentText() != name) {
        const int before = models_->currentIndex();
        QTest::keyClick(models_, Qt::Key_Down);
        QVERIFY(models_->currentIndex() != before);
    }
    // The start alone would not do: the count of "Model: " must match too, so that one fit is not
    // taken for all four, nor four for one.
    QTRY_VERIFY(resultText().startsWith("Model: " + models.front()) &&
                resultText().count(QStringLiteral("Model: ")) == models.size());
    QCOMPARE(plot_->figure().curves.size(), std::size_t(models.size()));
    const fit::Run run(fixtureReadings());
    // Curves and texts come in the order of the list, so the same index serves for both. Each of
    // these models has to find a best focus on the fixture, since the optional is dereferenced.
    for (qsizetype i = 0; i < models.size(); ++i) {
        const fit::Fit expected = fit::fitModel(*fit::modelNamed(models[i].toStdString()), run);
        QCOMPARE(plot_->figure().curves[std::size_t(i)].bestFocus->position, expected.bestFocus);
        QVERIFY(resultText().contains("Model: " + models[i] + ", 11 readings"));
    }
    QCOMPARE(resultText().count(QStringLiteral("Model: ")), models.size());
    QString arguments = name;
    QVERIFY2(resultText().startsWith(vfocusFit({"--model", arguments}, runFile)),
             qPrintable(resultText()));
}

void TestRunWindow::aWatchedFolderIsFittedAsFramesArrive()
{
    // Every frame waits for the test to let it be measured.
    gate_ = std::make_unique<QSemaphore>(0);
    window_ = std::make_unique<RunWindow>(fakeMeasurer(gate_.get()));
    window_->setSettleTime(20ms);
    readings_ = qobject_cast<ReadingsModel *>(
        window_->findChild<QTableView *>(QStringLiteral("readingsView"))->model());
    plot_ = window_->findChild<PlotView *>(QStringLiteral("plotView"));
    result_ = window_->findChild<QPlainTextEdit *>(QStringLiteral("resultView"));
    window_->show();

    QTemporaryDir folder;
    window_->open({folder.path()});
    QCOMPARE(readings_->size(), 0);
    // Counts the results shown, so that a new fit can be told from the one before it even when the
    // text would look alike.
    QSignalSpy shown(window_.get(), &RunWindow::resultShown);
    for (int number = 1; number <= 11; ++number) {
        const QString name = QStringLiteral("frame_%1.fits").arg(number);
        QVERIFY(QFile::copy(frames_.filePath(name), folder.filePath(name)));
        // The table grows as the frame arrives, and the frame waits to be measured.
        QTRY_COMPARE(readings_->size(), number);
        QCOMPARE(readings_->index(number - 1, ReadingsModel::noteColumn).data().toString(),
                 QStringLiteral("measuring…"));
        // Meanwhile the window goes on answering: a reading left out is fitted again at once.
        if (number > 5) {
            // The count is taken before the change; taken after it, a quick fit could already be
            // in it and the wait would never end.
            const qsizetype before = shown.size();
            readings_->setIncluded(0, false);
            QTRY_VERIFY(shown.size() > before);
            QVERIFY(
                resultText().startsWith(modelLine(QStringLiteral("%1 readings")).arg(number - 2)));
            readings_->setIncluded(0, true);
            QTRY_VERIFY(
                resultText().startsWith(modelLine(QStringLiteral("%1 readings")).arg(number - 1)));
            // The frame is still being measured after two new fits, which shows that neither
            // waited for it.
            QCOMPARE(readings_->entry(number - 1).state, run_window::RunEntry::State::measuring);
        }
        // One permit lets exactly one frame through, so each round ends with one more reading and
        // none ahead of its turn.
        gate_->release();
        QTRY_COMPARE(readings_->includedCount(), number);
        // The curve follows each frame.
        QTRY_COMPARE(plot_->figure().readings.size(), std::size_t(number));
        if (number >= 4)
            QTRY_VERIFY(
                resultText().startsWith(modelLine(QStringLiteral("%1 readings")).arg(number)));
    }
    QVERIFY(resultText().startsWith(vfocusFit({}, runFile)));

    // A frame that cannot be measured takes a row of its own, and leaves the fit as it is.
    writeFakeFrame(folder.filePath("frame_12.fits"), "fail: no stars found");
    // A frame that fails takes a permit as well; without this one its row would go on saying that
    // it is being measured.
    gate_->release();
    QTRY_COMPARE(readings_->index(11, ReadingsModel::noteColumn).data().toString(),
                 QStringLiteral("no stars found"));
    QCOMPARE(readings_->includedCount(), 11);
    QVERIFY(window_->findChildren<QMessageBox *>().isEmpty());
}

namespace {

// Takes the label that findChild() comes upon in the status bar, and needs one to be there, since
// the pointer is used unasked.
QString statusOf(RunWindow &window)
{
    return window.statusBar()->findChild<QLabel *>()->text();
}

} // namespace

void TestRunWindow::aWatchedFrameIsMeasuredAgainWhenItChanges()
{
    QTemporaryDir folder;
    window_->open({folder.path()});
    const QString frame = folder.filePath("frame_1.fits");
    // Half written when it settles: its row says so, and the rest of it is measured.
    writeFakeFrame(frame, "fail: is truncated");
    QTRY_COMPARE(readings_->index(0, ReadingsModel::noteColumn).data().toString(),
                 QStringLiteral("is truncated"));
    // Much longer than the 20 ms of settling, so the second write is a change to a frame already
    // dealt with, and not part of the first. The pause before the later overwrite serves the same
    // end.
    QTest::qWait(100);
    writeFakeFrame(frame, "37450 3.725 0.065 42");
    QTRY_COMPARE(readings_->includedCount(), 1);
    QCOMPARE(readings_->size(), 1);
    QCOMPARE(readings_->entry(0).reading.width, 3.725);
    QCOMPARE(readings_->index(0, ReadingsModel::noteColumn).data().toString(), QString());

    // Overwritten under its name: its new reading, in its own row, fitted in place of the old.
    copyFrames(folder.path(), 0);
    // Starts at 2 because frame_1.fits is already in the folder with content of its own, which the
    // next step overwrites.
    for (int number = 2; number <= 5; ++number)
        QFile::copy(frames_.filePath(QStringLiteral("frame_%1.fits").arg(number)),
                    folder.filePath(QStringLiteral("frame_%1.fits").arg(number)));
    QTRY_COMPARE(readings_->includedCount(), 5);
    QTest::qWait(100);
    writeFakeFrame(frame, "37000 7.914 0.054 20");
    QTRY_COMPARE(readings_->entry(0).reading.width, 7.914);
    QCOMPARE(readings_->size(), 5);
    QTRY_VERIFY2(resultText().contains(QStringLiteral(", 5 readings")), qPrintable(resultText()));
    QTRY_COMPARE(plot_->figure().readings.front().width, 7.914);
}

void TestRunWindow::aFailedFrameIsTriedAgainAfterAPause()
{
    // The first look at each frame fails, as a frame a capture program still holds may.
    auto tries = std::make_shared<QHash<QString, int>>();
    auto mutex = std::make_shared<QMutex>();
    const run_window::FrameMeasurer measurer = [tries, mutex](const std::string &path) {
        {
            const QMutexLocker lock(mutex.get());
            // A path not seen before starts at 0, so its first call counts and throws, and later
            // ones go on to the fake measurer. The lock covers only the counting, so the measuring
            // itself is not held up.
            if ((*tries)[QString::fromStdString(path)]++ == 0)
                throw std::runtime_error("the frame is busy");
        }
        return fakeMeasurer()(path);
    };
    window_ = std::make_unique<RunWindow>(measurer);
    window_->setSettleTime(20ms);
    // Long enough for the failure to be seen in the table before the second try replaces it, and
    // short enough for the waits below.
    window_->setRetryPause(300ms);
    readings_ = qobject_cast<ReadingsModel *>(
        window_->findChild<QTableView *>(QStringLiteral("readingsView"))->model());
    QTemporaryDir folder;
    copyFrames(folder.path(), 3);
    window_->open({folder.path()});
    QTRY_COMPARE(readings_->index(2, ReadingsModel::noteColumn).data().toString(),
                 QStringLiteral("the frame is busy"));
    QTRY_COMPARE(readings_->includedCount(), 3);
    // Two looks in all: the one that failed and one more. Once a frame is measured it is not tried
    // again.
    QCOMPARE(tries->value(folder.filePath("frame_2.fits")), 2);

    // Frames opened by name are not being written: their failure stands.
    tries->clear();
    window_ = std::make_unique<RunWindow>(measurer);
    window_->setRetryPause(300ms);
    readings_ = qobject_cast<ReadingsModel *>(
        window_->findChild<QTableView *>(QStringLiteral("readingsView"))->model());
    // The files are already there from the first half, so nothing is copied and only their paths
    // are used.
    window_->open(copyFrames(folder.path(), 2));
    QTRY_COMPARE(readings_->index(1, ReadingsModel::noteColumn).data().toString(),
                 QStringLiteral("the frame is busy"));
    // Longer than the pause of 300 ms, so a second try, if there were one, would have been made
    // and counted by now.
    QTest::qWait(500);
    QCOMPARE(readings_->includedCount(), 0);
}

void TestRunWindow::aFrameWithFarFewerStarsIsWarnedOf()
{
    QTemporaryDir folder;
    // The last number is the count of stars. The third frame has 1 where those beside it have 58
    // to 63, and its width fits in with theirs, so only the stars give it away.
    const QList<QByteArray> frames{"37000 7.914 0.054 58", "37150 6.495 0.053 60",
                                   "37300 5.124 0.060 1", "37450 3.725 0.065 61",
                                   "37600 2.716 0.054 63"};
    QStringList paths;
    for (qsizetype i = 0; i < frames.size(); ++i) {
        paths << folder.filePath(QStringLiteral("f_%1.fits").arg(i + 1));
        writeFakeFrame(paths.back(), frames[i]);
    }
    window_->open(paths);
    const QString warning =
        QStringLiteral("1 star, far fewer than the 60 of the frames beside it: it may be "
                       "incomplete or clouded");
    QTRY_COMPARE(readings_->index(2, ReadingsModel::noteColumn).data().toString(), warning);
    // The table puts the warning in the frame's own row; the result has no rows, so there the
    // file's name goes before it. The neighbour checked last must have no note.
    QTRY_VERIFY2(resultText().endsWith("warning: f_3.fits: " + warning), qPrintable(resultText()));
    QCOMPARE(readings_->index(1, ReadingsModel::noteColumn).data().toString(), QString());
}

void TestRunWindow::aFolderThatGoesAndComesBackIsFollowed()
{
    QTemporaryDir base;
    const QString folder = base.filePath("night");
    QVERIFY(QDir().mkdir(folder));
    window_->open({folder});
    // An empty folder says what it waits for.
    QVERIFY2(statusOf(*window_).contains(QStringLiteral("no frames yet")),
             qPrintable(statusOf(*window_)));
    copyFrames(folder, 3);
    QTRY_COMPARE(readings_->includedCount(), 3);
    QVERIFY(statusOf(*window_).contains(QStringLiteral("watching")));

    QVERIFY(QDir(folder).removeRecursively());
    QTRY_VERIFY2(statusOf(*window_).contains(QStringLiteral("is not there; watching for it")),
                 qPrintable(statusOf(*window_)));
    // What was measured stays on show.
    QCOMPARE(readings_->includedCount(), 3);
    // The folder is waited for again before a frame is put in it, so that the frame arrives while
    // the window is watching the new folder. The count then goes to 4: the three readings kept and
    // the new one.
    QVERIFY(QDir().mkdir(folder));
    QTRY_VERIFY2(statusOf(*window_).contains(QStringLiteral("for new frames")),
                 qPrintable(statusOf(*window_)));
    QFile::copy(frames_.filePath("frame_4.fits"), folder + "/frame_4.fits");
    QTRY_COMPARE(readings_->includedCount(), 4);
}

void TestRunWindow::everyOpenClearsTheSelection()
{
    auto *runs = window_->findChild<QComboBox *>(QStringLiteral("runChooser"));
    window_->open({runFile});
    QTRY_COMPARE(readings_->size(), 11);
    // Each way a run changes: another file, and another run of one file.
    const QList<std::function<void()>> opens{
        [&] { window_->open({fixtures + "/nina-report.json"}); },
        [&] { window_->open({fixtures + "/night.analyze"}); }, [&] { runs->setCurrentIndex(0); }};
    for (const auto &openAnother : opens) {
        // Row 3 must exist before it can be selected. The runs that pass here have 11, 13 and 6
        // readings.
        QTRY_VERIFY(readings_->size() > 4);
        table_->selectRow(3);
        QCOMPARE(plot_->selectedRow(), 3);
        const int before = readings_->size();
        openAnother();
        // No two runs in a row are of the same length: 11 gives way to 13, 13 to 6 and 6 to 7. A
        // changed size therefore tells that the new run is in the table.
        QTRY_VERIFY(readings_->size() != before || runs->currentIndex() == 0);
        QTRY_VERIFY(!table_->currentIndex().isValid());
        QCOMPARE(plot_->selectedRow(), -1);
        QVERIFY(table_->selectionModel()->selectedRows().isEmpty());
        // The table given the focus makes a row current, and selects none.
        table_->setFocus();
        QCOMPARE(plot_->selectedRow(), -1);
        // Space in the plot leaves nothing out of the new run.
        QTest::keySequence(window_.get(), QKeySequence(Qt::CTRL | Qt::Key_1));
        QTest::keyClick(plot_, Qt::Key_Space);
        QCOMPARE(readings_->leftOutCount(), 0);
    }
}

void TestRunWindow::theNewestFrameIsSelectedWhileWatching()
{
    QTemporaryDir folder;
    window_->open({folder.path()});
    for (int number = 1; number <= 3; ++number) {
        QFile::copy(frames_.filePath(QStringLiteral("frame_%1.fits").arg(number)),
                    folder.filePath(QStringLiteral("frame_%1.fits").arg(number)));
        QTRY_COMPARE(readings_->size(), number);
        // Compared without waiting: the new row is made current in the same step that adds it. The
        // plot is waited for, as it can select a reading only once the frame is measured.
        QCOMPARE(table_->currentIndex().row(), number - 1);
    }
    QTRY_COMPARE(plot_->selectedRow(), 2);
    // A frame chosen meanwhile stays chosen.
    table_->selectRow(0);
    QFile::copy(frames_.filePath("frame_4.fits"), folder.filePath("frame_4.fits"));
    QTRY_COMPARE(readings_->size(), 4);
    QCOMPARE(table_->currentIndex().row(), 0);
}

void TestRunWindow::aBrokenFrameKeepsTheRunOnShow()
{
    QTemporaryDir folder;
    writeFakeFrame(folder.filePath("broken.fits"), "fail: is truncated");
    writeFakeFrame(folder.filePath("cloudy.fits"), "fail: no stars found");
    // First one broken frame, then two at once: in both cases no frame gives a reading, and the
    // run opened before must stay as it was.
    for (const QStringList &frames :
         {QStringList{folder.filePath("broken.fits")},
          QStringList{folder.filePath("broken.fits"), folder.filePath("cloudy.fits")}}) {
        window_->open({runFile});
        QTRY_VERIFY(resultText().startsWith(modelLine(QStringLiteral("11 readings"))));
        window_->open(frames);
        QTRY_VERIFY(openMessageBox(window_.get()));
        QMessageBox *box = openMessageBox(window_.get());
        QVERIFY2(box->text().contains(QStringLiteral("broken.fits: is truncated")),
                 qPrintable(box->text()));
        // The second frame's reason has to be in the box exactly when that frame was opened, so
        // both sides are true or both are false.
        QCOMPARE(box->text().contains(QStringLiteral("cloudy.fits: no stars found")),
                 frames.size() == 2);
        box->accept();
        QCOMPARE(window_->windowTitle(), QStringLiteral("Focus run — run-comma.csv"));
        QCOMPARE(readings_->size(), 11);
        QVERIFY(resultText().startsWith(modelLine(QStringLiteral("11 readings"))));
        // The box is deleted some time after it is closed. Were the old one still there in the
        // next round, openMessageBox() would count two and give null.
        QTRY_VERIFY(window_->findChildren<QMessageBox *>().isEmpty());
    }
    // Once one frame is measured the frames are on show, those that failed with their reasons.
    window_->open({folder.filePath("broken.fits"), frames_.filePath("frame_1.fits")});
    QTRY_COMPARE(readings_->size(), 2);
    QTRY_COMPARE(readings_->index(0, ReadingsModel::noteColumn).data().toString(),
                 QStringLiteral("is truncated"));
    QVERIFY(window_->findChildren<QMessageBox *>().isEmpty());
}

void TestRunWindow::aOneSidedRunsHeadlineSaysWhichWayToGo()
{
    QTemporaryDir folder;
    const QString path = folder.filePath("inside.csv");
    // The widths fall all the way to the last reading, 3.2 at 9800, so the lowest point has not
    // been passed and focus lies further up.
    writeFakeFrame(path, "9200,9\n9300,8\n9400,7\n9500,6\n9600,5\n9700,4\n9800,3.2\n");
    window_->open({path});
    const QString model = QString::fromUtf8(fit::modelName(fit::defaultModel));
    QTRY_COMPARE(QString::fromStdString(plot_->figure().title),
                 model + ": not bracketed yet: keep going towards higher positions");
    // The description, which a screen reader reads, must not name a best focus in the nine
    // thousands when the run has not reached one.
    QVERIFY(!plot_->accessibleDescription().contains(QStringLiteral("best focus 9")));
    // Once the readings pass focus, best focus is the headline.
    writeFakeFrame(path, "9200,9\n9300,8\n9400,7\n9500,6\n9600,5\n9700,4\n9800,3.2\n"
                         "9900,2.4\n10000,3.3\n10100,4.1\n10200,5\n");
    window_->open({path});
    QTRY_VERIFY2(QString::fromStdString(plot_->figure().title).startsWith(model + ": best focus"),
                 plot_->figure().title.c_str());
}

void TestRunWindow::countsAgreeWithTheirNouns()
{
    // One frame, and no fit: nothing is said to be fitted.
    window_->open({frames_.filePath("frame_1.fits")});
    QTRY_COMPARE(readings_->includedCount(), 1);
    QTRY_VERIFY2(resultText().contains(QStringLiteral("only 1 usable reading;")),
                 qPrintable(resultText()));
    QTRY_COMPARE(statusOf(*window_), QStringLiteral("1 reading, not fitted"));
    QCOMPARE(QString::fromStdString(plot_->figure().title), QStringLiteral("1 reading"));
    readings_->setIncluded(0, false);
    QTRY_VERIFY2(resultText().contains(QStringLiteral("no usable readings;")),
                 qPrintable(resultText()));
    QTRY_COMPARE(statusOf(*window_), QStringLiteral("no reading to fit, 1 left out"));

    // Frames waiting to be measured.
    gate_->acquire(gate_->available());
    window_->open({frames_.filePath("frame_2.fits")});
    QCOMPARE(statusOf(*window_), QStringLiteral("Measuring 1 frame…"));
    gate_->release();
    // The reading before was left out, so the count stood at 0 and a count of 1 can only be the
    // new frame.
    QTRY_COMPARE(readings_->includedCount(), 1);
    QCOMPARE(window_->windowTitle(), QStringLiteral("Focus run — frame_2.fits"));
    QTemporaryDir base;
    window_->open({base.path()});
    QFile::copy(frames_.filePath("frame_3.fits"), base.filePath("frame_3.fits"));
    QTRY_VERIFY2(
        statusOf(*window_).startsWith(QStringLiteral("no reading to fit, 1 frame being measured")),
        qPrintable(statusOf(*window_)));
    gate_->release();
    QTRY_COMPARE(readings_->includedCount(), 1);
    QTemporaryDir folder;
    const QStringList names{folder.filePath("a.fits"), folder.filePath("b.fits")};
    for (const QString &name : names)
        QFile::copy(frames_.filePath("frame_3.fits"), name);
    window_->open(names);
    gate_->release(2);
    QTRY_COMPARE(window_->windowTitle(), QStringLiteral("Focus run — 2 frames"));
}

void TestRunWindow::exportsReadBack()
{
    window_->open({runFile});
    QTRY_VERIFY(resultText().startsWith(modelLine(QStringLiteral("11 readings"))));
    readings_->setIncluded(0, false);
    QTRY_VERIFY(resultText().startsWith(modelLine(QStringLiteral("10 readings"))));
    QTemporaryDir folder;

    QVERIFY(window_->exportRun(folder.filePath("run.csv")));
    const QByteArray text = readAll(folder.filePath("run.csv"));
    QVERIFY(text.startsWith("position,width,error\n37150,6.495,0.053\n"));
    QVERIFY(text.endsWith("38500,7.688,0.048\n# left out: 37000,7.914,0.054\n"));
    // The line at the end starts with a comment sign, so reading the text back gives the 10
    // readings that were fitted, without the one left out.
    QCOMPARE(runfile::parseRun(text.toStdString()).readings.size(), 10u);

    QVERIFY(window_->exportPlot(folder.filePath("plot.png")));
    const QImage picture(folder.filePath("plot.png"));
    QCOMPARE(picture.size(), QSize(800, 500));
    QVERIFY(window_->exportPlot(folder.filePath("plot.svg")));
    QVERIFY(readAll(folder.filePath("plot.svg")).contains("<svg"));

    // Each failure in one box that names the file, and nothing is written.
    for (const QString &bad : {folder.filePath("none/run.csv"), folder.filePath("plot.jpg")}) {
        const bool written =
            bad.endsWith(".csv") ? window_->exportRun(bad) : window_->exportPlot(bad);
        QVERIFY(!written);
        QMessageBox *box = openMessageBox(window_.get());
        QVERIFY(box);
        QVERIFY2(box->text().contains(bad), qPrintable(box->text()));
        box->accept();
        QTRY_VERIFY(window_->findChildren<QMessageBox *>().isEmpty());
        QVERIFY(!QFile::exists(bad));
    }
}

void TestRunWindow::exportsGoThroughASaveDialog()
{
    window_->open({runFile});
    QTRY_VERIFY(resultText().startsWith(modelLine(QStringLiteral("11 readings"))));
    QTemporaryDir folder;
    // A documents folder of the test's own.
    QStandardPaths::setTestModeEnabled(true);
    // Test mode applies to the whole process, so the guard turns it off however the test ends, a
    // failed check included.
    const auto realPaths = qScopeGuard([] { QStandardPaths::setTestModeEnabled(false); });
    // The folder is made first, since a dialog cannot start in one that is not there.
    QVERIFY(QDir().mkpath(QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation)));
    const QList<std::pair<QKeySequence, QString>> exports{
        {QKeySequence(Qt::CTRL | Qt::Key_E), folder.filePath("plot.png")},
        {QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_E), folder.filePath("run.csv")}};
    for (const auto &[keys, path] : exports) {
        // The offscreen platform gives the activation back to no window when a dialog closes.
        window_->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(window_.get()));
        QTest::keySequence(window_.get(), keys);
        QFileDialog *dialog = nullptr;
        // The pointer is set inside the condition, so each try of the wait looks again and the
        // last one found is kept for use below.
        QTRY_VERIFY((dialog = window_->findChild<QFileDialog *>()) && dialog->isVisible());
        QCOMPARE(dialog->acceptMode(), QFileDialog::AcceptSave);
        // Offered the documents folder, not the folder the run came from.
        QCOMPARE(dialog->directory().absolutePath(),
                 QDir(QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation))
                     .absolutePath());
        dialog->selectFile(path);
        // QFileDialog makes accept() protected, while in QDialog it is a public virtual. Through
        // the base class the dialog's own version still runs, as if the button had been pressed.
        static_cast<QDialog *>(dialog)->accept();
        QTRY_VERIFY(QFile::exists(path));
        // The next round looks for a dialog by its class alone, and would find this one if it were
        // not gone yet.
        QTRY_VERIFY(!window_->findChild<QFileDialog *>());
    }
    QCOMPARE(QImage(folder.filePath("plot.png")).size(), QSize(800, 500));
    QCOMPARE(runfile::parseRun(readAll(folder.filePath("run.csv")).toStdString()).readings.size(),
             11u);
}

void TestRunWindow::thePlotShowsAndSelectsReadings()
{
    window_->open({runFile});
    QTRY_COMPARE(plot_->figure().readings.size(), 11u);
    // Places in the view are those of the picture as drawn, so they are asked for only once it
    // matches the figure.
    QTRY_VERIFY(plot_->isPictureCurrent());
    const std::optional<QPointF> at = plot_->pixelOfRow(3);
    QVERIFY(at);
    // A pointer 3 pixels off in both directions still finds the reading, so nobody has to hit its
    // exact centre.
    QCOMPARE(plot_->rowAt(*at + QPointF(3, -3)), 3);

    QHelpEvent hover(QEvent::ToolTip, at->toPoint(), plot_->mapToGlobal(at->toPoint()));
    QApplication::sendEvent(plot_, &hover);
    QTRY_VERIFY(QToolTip::isVisible());
    QVERIFY2(QToolTip::text().contains(QStringLiteral("Position 37450")),
             qPrintable(QToolTip::text()));
    QVERIFY(QToolTip::text().contains(QStringLiteral("Width 3.725 ± 0.065")));
    QVERIFY(QToolTip::text().contains(QStringLiteral("run-comma.csv:6")));
    QToolTip::hideText();

    QTest::mouseClick(plot_, Qt::LeftButton, {}, at->toPoint());
    QCOMPARE(table_->currentIndex().row(), 3);
    QCOMPARE(plot_->selectedRow(), 3);
    // Far from any reading a click chooses nothing.
    QTest::mouseClick(plot_, Qt::LeftButton, {}, QPoint(5, 5));
    QCOMPARE(table_->currentIndex().row(), 3);

    // The arrow keys walk the readings by position; the table follows.
    plot_->setFocus();
    QTest::keyClick(plot_, Qt::Key_Right);
    QCOMPARE(table_->currentIndex().row(), 4);
    // Home goes to row 0, and Left from there stays on it: the walk stops at the ends and does not
    // wrap round.
    QTest::keyClick(plot_, Qt::Key_Home);
    QCOMPARE(table_->currentIndex().row(), 0);
    QTest::keyClick(plot_, Qt::Key_Left);
    QCOMPARE(table_->currentIndex().row(), 0);
    QTest::keyClick(plot_, Qt::Key_End);
    QCOMPARE(plot_->selectedRow(), 10);

    // Left out, the reading at the end stays in the axes, and can be taken back from the plot.
    QTest::keyClick(plot_, Qt::Key_Space);
    QTRY_COMPARE(plot_->figure().readings.size(), 10u);
    QTRY_VERIFY(plot_->isPictureCurrent());
    QVERIFY(plot_->pixelOfRow(10));
    // Another reading is clicked first, because row 10 is still selected from the key, and a click
    // on it would otherwise prove nothing.
    QTest::mouseClick(plot_, Qt::LeftButton, {}, plot_->pixelOfRow(0)->toPoint());
    QCOMPARE(plot_->selectedRow(), 0);
    QTest::mouseClick(plot_, Qt::LeftButton, {}, plot_->pixelOfRow(10)->toPoint());
    QCOMPARE(plot_->selectedRow(), 10);
}

void TestRunWindow::everyControlIsNamedAndReachedByKeys()
{
    window_->open({runFile});
    QTRY_VERIFY(resultText().startsWith(modelLine(QStringLiteral("11 readings"))));

    const auto accessibleName = [](QWidget *widget) {
        return QAccessible::queryAccessibleInterface(widget)->text(QAccessible::Name);
    };
    QCOMPARE(accessibleName(table_), QStringLiteral("Readings"));
    // A chooser's name is its current text on Linux; its label tells what it chooses.
    QCOMPARE(models_->accessibleName(), QStringLiteral("Model"));
    const auto labels =
        QAccessible::queryAccessibleInterface(models_)->relations(QAccessible::Label);
    QCOMPARE(labels.size(), 1);
    QCOMPARE(labels.front().first->text(QAccessible::Name), QStringLiteral("Model:"));
    QCOMPARE(accessibleName(result_), QStringLiteral("Result"));
    QCOMPARE(accessibleName(plot_), QStringLiteral("Plot"));
    // The result's text is there for a screen reader to read.
    QAccessibleTextInterface *text =
        QAccessible::queryAccessibleInterface(result_)->textInterface();
    QVERIFY(text);
    // An empty rest leaves just the model's name and the comma, so this holds whatever the number
    // of readings.
    QVERIFY(text->text(0, text->characterCount()).startsWith(modelLine({})));

    // Each label's mnemonic reaches its control; Tab walks them in order.
    const QList<std::pair<Qt::Key, QWidget *>> mnemonics{
        {Qt::Key_M, models_}, {Qt::Key_E, table_}, {Qt::Key_S, result_}};
    for (const auto &[key, widget] : mnemonics) {
        QTest::keyClick(window_.get(), key, Qt::AltModifier);
        QCOMPARE(QApplication::focusWidget(), widget);
    }
    QTest::keySequence(window_.get(), QKeySequence(Qt::CTRL | Qt::Key_1));
    QCOMPARE(QApplication::focusWidget(), plot_);
    // Each key is sent to the widget that has the focus at that moment, so the round starts at the
    // plot and passes through the model chooser and the table to the result.
    for (QWidget *next : {static_cast<QWidget *>(models_), static_cast<QWidget *>(table_),
                          static_cast<QWidget *>(result_)}) {
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        QCOMPARE(QApplication::focusWidget(), next);
    }

    // Every action of the menus has a key; opening brings up the file dialog.
    for (QAction *menu : window_->menuBar()->actions()) {
        // The ampersand marks the letter that works as the key. Each entry of the bar must be a
        // menu, since its actions are walked without asking.
        QVERIFY2(menu->text().contains(u'&'), qPrintable(menu->text()));
        for (QAction *action : menu->menu()->actions())
            QVERIFY2(action->isSeparator() || action->text().contains(u'&'),
                     qPrintable(action->text()));
    }
    QTest::keySequence(window_.get(), QKeySequence::Open);
    QFileDialog *dialog = nullptr;
    QTRY_VERIFY((dialog = window_->findChild<QFileDialog *>()) && dialog->isVisible());
    dialog->reject();
}

namespace {

/// What assistive technology is told, while a test listens.
struct Told {
    QAccessible::Event type;
    QString name;
    // Filled only for events of a changed value, and empty for the others.
    QString value;
};
// Global, because the update handler is a plain function pointer and has nowhere to carry a list
// of its own. A test clears it before the part it wants to look at.
std::vector<Told> told;

void listen(QAccessibleEvent *event)
{
    QAccessibleInterface *about = event->accessibleInterface();
    // An event may come without an interface, and then has no name. What is wanted is copied out
    // here, because the event is only good during the call.
    Told heard{event->type(), about ? about->text(QAccessible::Name) : QString(), {}};
    // Only events of this type are of the derived class, so the type must be checked before the
    // cast.
    if (event->type() == QAccessible::ValueChanged)
        heard.value = static_cast<QAccessibleValueChangeEvent *>(event)->value().toString();
    told.push_back(heard);
}

} // namespace

void TestRunWindow::aScreenReaderIsToldTheReadingsAndTheResult()
{
    told.clear();
    const QAccessible::UpdateHandler before = QAccessible::installUpdateHandler(listen);
    // Switched on by hand, as a running screen reader would do it, through Qt's private platform
    // interface. The guard switches it off again and puts the former handler back, so later tests
    // run without either.
    QGuiApplicationPrivate::platformIntegration()->accessibility()->setActive(true);
    const auto stopListening = qScopeGuard([before] {
        QGuiApplicationPrivate::platformIntegration()->accessibility()->setActive(false);
        QAccessible::installUpdateHandler(before);
    });
    window_->open({runFile});
    QTRY_COMPARE(plot_->figure().readings.size(), 11u);

    // The result's headline, told as it changes.
    const QString headline = QString::fromStdString(plot_->figure().title);
    // Many events arrive while a run opens, so one that matches is looked for anywhere among them,
    // not at a given place.
    QVERIFY(std::any_of(told.begin(), told.end(), [&](const Told &heard) {
        return heard.type == QAccessible::ValueChanged && heard.name == "Result" &&
               heard.value == headline;
    }));

    // The plot is a chart of the readings, the one selected its focused item.
    QAccessibleInterface *plot = QAccessible::queryAccessibleInterface(plot_);
    QCOMPARE(plot->role(), QAccessible::Chart);
    QCOMPARE(plot->text(QAccessible::Name), QStringLiteral("Plot"));
    QCOMPARE(plot->text(QAccessible::Description), headline);
    QCOMPARE(plot->childCount(), 11);
    plot_->setFocus();
    QTRY_VERIFY(plot_->hasFocus());
    // Forgets what was told while the run opened, so that the focus event found below must come
    // from the two keys.
    told.clear();
    QTest::keyClick(plot_, Qt::Key_Home);
    QTest::keyClick(plot_, Qt::Key_Right);
    QCOMPARE(plot->focusChild()->text(QAccessible::Name),
             QStringLiteral("reading 2: position 37150, width 6.495, fitted"));
    // The spoken number counts from 1 and the index from 0, so Home and then Right lead to
    // "reading 2" at index 1.
    QCOMPARE(plot->indexOfChild(plot->focusChild()), 1);
    QVERIFY(plot->focusChild()->state().focused);
    QVERIFY(std::any_of(told.begin(), told.end(), [](const Told &heard) {
        return heard.type == QAccessible::Focus &&
               heard.name == "reading 2: position 37150, width 6.495, fitted";
    }));
    // The focus stays in the plot, told of no table cell.
    QCOMPARE(QApplication::focusWidget(), plot_);
    QTest::keyClick(plot_, Qt::Key_Space);
    QTRY_COMPARE(plot->focusChild()->text(QAccessible::Name),
                 QStringLiteral("reading 2: position 37150, width 6.495, left out"));

    // Every cell has a name, the check box's too.
    QAccessibleTableInterface *table =
        QAccessible::queryAccessibleInterface(table_)->tableInterface();
    QVERIFY(table);
    QCOMPARE(table->cellAt(0, ReadingsModel::useColumn)->text(QAccessible::Name),
             QStringLiteral("Fit reading 1"));
    QCOMPARE(table->cellAt(0, ReadingsModel::positionColumn)->text(QAccessible::Name),
             QStringLiteral("Position 37000"));
    QCOMPARE(table->cellAt(1, ReadingsModel::noteColumn)->text(QAccessible::Name),
             QStringLiteral("no note"));

    // The frame is a picture with its caption.
    window_->open({frames_.filePath("frame_1.fits")});
    auto *frame = window_->findChild<run_window::FrameView *>(QStringLiteral("frameView"));
    QAccessibleInterface *picture = QAccessible::queryAccessibleInterface(frame);
    QCOMPARE(picture->role(), QAccessible::Graphic);
    QCOMPARE(picture->text(QAccessible::Name), QStringLiteral("Frame"));
}

void TestRunWindow::theFirstSizeFitsTheScreen_data()
{
    QTest::addColumn<QRect>("available");
    QTest::addColumn<QSize>("first");
    // clang-format off
    QTest::newRow("a large screen") << QRect(0, 0, 1920, 1050) << QSize(1120, 680);
    // 1600 × 1000 at scale 2, less a panel.
    QTest::newRow("scale 2 on a small screen") << QRect(0, 0, 800, 486) << QSize(720, 437);
    QTest::newRow("a narrow one") << QRect(100, 0, 1024, 1400) << QSize(922, 680);
    // clang-format on
}

void TestRunWindow::theFirstSizeFitsTheScreen()
{
    QFETCH(QRect, available);
    QFETCH(QSize, first);
    QCOMPARE(run_window::firstWindowSize(QSize(1120, 680), available), first);
    // The window itself, on the screen it opens on, and what it holds within it.
    const QRect screen = window_->screen()->availableGeometry();
    QVERIFY(window_->width() <= screen.width() && window_->height() <= screen.height());
    // Room for every part at the smallest of them.
    const QSize smallest = window_->minimumSizeHint();
    QVERIFY2(smallest.width() <= 720 && smallest.height() <= 437,
             qPrintable(QStringLiteral("%1 × %2").arg(smallest.width()).arg(smallest.height())));
}

void TestRunWindow::dropsOpenWhatIsDropped()
{
    QMimeData files;
    files.setUrls({QUrl::fromLocalFile(runFile)});
    // Onto the window, over the plot or the table: wherever the pointer is, the window opens it.
    for (QWidget *target : {static_cast<QWidget *>(window_.get()), static_cast<QWidget *>(plot_),
                            table_->viewport()}) {
        // The report is opened again before each drop, so the change from 13 readings to 11 shows
        // that this very drop was taken.
        window_->open({fixtures + "/nina-report.json"});
        QTRY_COMPARE(readings_->size(), 13);
        const QPoint centre = target->rect().center();
        // The entering must be accepted first, as a drag that is refused there is never followed
        // by a drop. Both events only point to the data, which therefore lives outside the loop.
        QDragEnterEvent enter(centre, Qt::CopyAction, &files, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(target, &enter);
        QVERIFY(enter.isAccepted());
        QDropEvent drop(centre, Qt::CopyAction, &files, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(target, &drop);
        QTRY_COMPARE(readings_->size(), 11);
        QCOMPARE(window_->windowTitle(), QStringLiteral("Focus run — run-comma.csv"));
    }

    // What is not a local file is not taken.
    QMimeData remote;
    remote.setUrls({QUrl(QStringLiteral("https://example.org/run.csv"))});
    QDragEnterEvent enter(QPoint(10, 10), Qt::CopyAction, &remote, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(window_.get(), &enter);
    QVERIFY(!enter.isAccepted());
}

// Makes the program's main(), with the application object that widgets need. The generated file is
// included after it because a class with Q_OBJECT declared in a source file needs its meta-object
// code in the same file.
QTEST_MAIN(TestRunWindow)
#include "run_window_test.moc"
