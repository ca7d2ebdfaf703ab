// vfocus-run's shell: its command line, and its measuring of frames with the real measuring
// library in the frame measuring module, alone and in the window as frames are saved into a
// watched folder, and frames when that module cannot be loaded.

#include "fit/model.h"
#include "measure/fits_bytes.h"

#include "run_window/frame_view.h"
#include "run_window/readings_model.h"
#include "run_window/run_window.h"
#include "run_window/run_window_error.h"
#include "vfocus_run/frame_measuring.h"
#include "vfocus_run/run_arguments.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QProcess>
#include <QTableView>
#include <QTemporaryDir>
#include <QTest>

#include <cmath>
#include <random>

using namespace std::chrono_literals;
using vfocus_run::RunArguments;

namespace {

/// A 200 × 150 sky of 1000 with noise of 10 and three round stars, (1 + r²/α²)^-3, whose
/// half-flux radius is α·√(√2 − 1); FOCUSPOS = `position` unless it is NaN.
QByteArray starFrame(double alpha, double position, std::vector<std::string> cards = {})
{
    // The seed is fixed, so each call draws the same noise in the same order, and two frames
    // differ only by their stars and header cards.
    std::mt19937 random(7);
    std::normal_distribution<double> noise(0, 10);
    std::vector<double> pixels(200 * 150);
    // The flux of such a star is π·α²·peak/2, so dividing by α² keeps it at about 70700 for any α:
    // the peak is 11250 at α = 2 and 1800 at α = 5. Defocus spreads the light without adding any,
    // as in a real sky.
    const double peak = 45000 / (alpha * alpha);
    for (int y = 0; y < 150; ++y)
        for (int x = 0; x < 200; ++x) {
            double v = 1000 + noise(random);
            // The centres lie between pixels and far from the edges and each other, so no star is
            // cut off. The first std::pair fixes the element type for the bare braces after it.
            for (const auto &[sx, sy] : {std::pair{50.3, 40.6}, {130.7, 70.2}, {70.1, 110.4}}) {
                const double r2 = (x - sx) * (x - sx) + (y - sy) * (y - sy);
                v += peak * std::pow(1 + r2 / (alpha * alpha), -3);
            }
            // Pixels go row by row with x running fastest, as a FITS image stores them: x = 130, y
            // = 70 lands at index 14130.
            pixels[static_cast<std::size_t>(y * 200 + x)] = std::round(v);
        }
    // The position card follows the caller's cards. NaN cannot be found with ==, hence isnan;
    // without the card the header holds no position at all.
    if (!std::isnan(position))
        cards.push_back(fitsbytes::card("FOCUSPOS", std::to_string(position)));
    // A BITPIX of -32 means 32-bit floating point pixels.
    return QByteArray::fromStdString(fitsbytes::image(-32, {200, 150}, pixels, cards));
}

// Writes the whole file, replacing an older one at the path; the QFile closes on return, so the
// bytes are out before the caller measures. A failing check here returns from this helper only:
// the test is marked failed, but its caller goes on.
void writeFile(const QString &path, const QByteArray &bytes)
{
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    QCOMPARE(file.write(bytes), bytes.size());
}

// Gives the message of the run_window::Error that measuring throws, or "measured" when it throws
// none, so a test can check either outcome as text. Exceptions of other types pass through.
std::string messageOf(const std::string &path)
{
    try {
        vfocus_run::measureFrameFile(path);
    } catch (const run_window::Error &error) {
        return error.message();
    }
    return "measured";
}

// Half-flux radius of a star with α = 1, about 0.6436. The flux within r is 1 − (1 + r²/α²)^-2 of
// the whole; setting it to one half gives r² = α²·(√2 − 1).
const double hfrPerAlpha = std::sqrt(std::sqrt(2.0) - 1);

} // namespace

// Qt Test runs the private slots as tests, in the order declared. A slot whose name ends in _data
// is no test itself: it fills the table for the slot named before the suffix, which then runs once
// for each row. The tests share no members; each makes its own folder and window.
class TestRunShell : public QObject {
    Q_OBJECT

private slots:
    void arguments_data();
    void arguments();
    void framesAreMeasuredAsVfocusFitMeasuresThem();
    void aWatchedFolderOfRealFramesIsFitted();
    void aModuleThatCannotBeLoadedGivesEachFrameItsReason_data();
    void aModuleThatCannotBeLoadedGivesEachFrameItsReason();
    void framesWithoutTheModule();
    void framesWithoutPositionsTakeThemFromTheirNamesOrTheTable();
};

void TestRunShell::arguments_data()
{
    QTest::addColumn<QStringList>("arguments");
    // The action is kept as an int, so the table needs no metatype for the enum; arguments() casts
    // the parsed action the same way.
    QTest::addColumn<int>("action");
    QTest::addColumn<QStringList>("paths");
    QTest::addColumn<QString>("problem");

    // clang-format off
    QTest::newRow("none") << QStringList{} << int(RunArguments::Open) << QStringList{} << "";
    QTest::newRow("a file") << QStringList{"run.csv"} << int(RunArguments::Open) << QStringList{"run.csv"} << "";
    QTest::newRow("frames") << QStringList{"a.fits", "b.fits"} << int(RunArguments::Open) << QStringList{"a.fits", "b.fits"} << "";
    // Help wins over what follows it: "x" does not appear among the paths.
    QTest::newRow("help") << QStringList{"--help", "x"} << int(RunArguments::Help) << QStringList{} << "";
    QTest::newRow("-h") << QStringList{"-h"} << int(RunArguments::Help) << QStringList{} << "";
    QTest::newRow("version") << QStringList{"--version"} << int(RunArguments::Version) << QStringList{} << "";
    // A usage error leaves the paths empty, even though run.csv came before the bad option.
    QTest::newRow("unknown option") << QStringList{"run.csv", "-platform"} << int(RunArguments::UsageError) << QStringList{} << "unknown option '-platform'";
    // The "--" itself is dropped, and the words after it are paths even when they look like
    // options, "--help" included.
    QTest::newRow("after --") << QStringList{"--", "-platform", "--help"} << int(RunArguments::Open) << QStringList{"-platform", "--help"} << "";
    QTest::newRow("a lone -") << QStringList{"-"} << int(RunArguments::Open) << QStringList{"-"} << "";
    // The word after the option is its pattern and must not turn up among the paths; the next row
    // gives the same option in its "=" form.
    QTest::newRow("positions from names") << QStringList{"--position-from-name", "_(\\d+)", "a_1.cr2"} << int(RunArguments::Open) << QStringList{"a_1.cr2"} << "";
    QTest::newRow("positions from names after =") << QStringList{"--position-from-name=(\\d+)", "a"} << int(RunArguments::Open) << QStringList{"a"} << "";
    // A valid expression is refused too when it has no group, since the group is what picks the
    // position's digits out of the name.
    QTest::newRow("a pattern without group") << QStringList{"--position-from-name", "\\d+", "a"} << int(RunArguments::UsageError) << QStringList{} << "--position-from-name's pattern '\\d+' has no group: put the position's digits in parentheses, as in '_(\\d+)\\.fits'";
    QTest::newRow("a pattern that is none") << QStringList{"--position-from-name", "(", "a"} << int(RunArguments::UsageError) << QStringList{} << "--position-from-name's pattern '(' is not a regular expression it can use: Mismatched '(' and ')' in regular expression";
    QTest::newRow("a pattern missing") << QStringList{"a", "--position-from-name"} << int(RunArguments::UsageError) << QStringList{} << "option '--position-from-name' requires an argument";
    // The two spellings count as the same option, so mixing them does not get round the check for
    // a repeat.
    QTest::newRow("a pattern twice") << QStringList{"--position-from-name", "(a)", "--position-from-name=(b)"} << int(RunArguments::UsageError) << QStringList{} << "option '--position-from-name' given twice";
    QTest::newRow("a pattern after --") << QStringList{"--", "--position-from-name"} << int(RunArguments::Open) << QStringList{"--position-from-name"} << "";
    // clang-format on
}

void TestRunShell::arguments()
{
    QFETCH(QStringList, arguments);
    QFETCH(int, action);
    QFETCH(QStringList, paths);
    QFETCH(QString, problem);
    // The words handed to the parser do not include the program's name, so the first one is
    // already an argument.
    std::vector<std::string> words;
    for (const QString &argument : arguments)
        words.push_back(argument.toStdString());
    const RunArguments parsed = vfocus_run::parseRunArguments(words);
    QCOMPARE(int(parsed.action), action);
    QCOMPARE(parsed.paths, paths);
    QCOMPARE(QString::fromStdString(parsed.problem), problem);
}

void TestRunShell::framesAreMeasuredAsVfocusFitMeasuresThem()
{
    QTemporaryDir folder;
    const QString frame = folder.filePath("frame.fits");
    writeFile(frame, starFrame(3, 5123));
    const run_window::FrameReading reading = vfocus_run::measureFrameFile(frame.toStdString());
    QCOMPARE(reading.position, 5123.0);
    // With α = 3 the expected width is 3 · 0.6436 = 1.931 pixels; the tolerance of 0.05 leaves
    // room for the noise and for the sampling by whole pixels.
    QVERIFY2(std::abs(reading.width - 3 * hfrPerAlpha) < 0.05,
             qPrintable(QString::number(reading.width)));
    QVERIFY(reading.error && *reading.error >= 0);
    QCOMPARE(reading.stars, std::size_t{3});
    QCOMPARE(reading.marks.size(), std::size_t{3});
    // A single star is held to 0.2 only, as its own radius scatters more than the frame's width
    // does.
    for (const run_window::StarMark &mark : reading.marks)
        QVERIFY(mark.accepted && mark.radius > 0 && std::abs(mark.hfr - reading.width) < 0.2);
    // This frame was written without the two extra cards, so both values must be absent rather
    // than zero or left over.
    QVERIFY(!reading.temperature && reading.filter.isEmpty());
    // The header's temperature and filter, for the table's columns.
    writeFile(frame, starFrame(3, 5123,
                               {fitsbytes::card("FOCUSTEM", "3.5"),
                                fitsbytes::card("FILTER", "'Ha      '")}));
    // The same path now holds new bytes, so the file has to be read again. The FILTER card pads
    // its string to eight characters, and the padding must not reach the reading.
    const run_window::FrameReading filtered = vfocus_run::measureFrameFile(frame.toStdString());
    QCOMPARE(filtered.temperature, std::optional(3.5));
    QCOMPARE(filtered.filter, QStringLiteral("Ha"));
    const run_window::FramePixels pixels = vfocus_run::readFramePixels(frame.toStdString());
    QCOMPARE(pixels.width, 200);
    QCOMPARE(pixels.height, 150);
    QCOMPARE(pixels.values.size(), std::size_t{200 * 150});

    // Each frame that gives no reading says why, without its name, which the table shows.
    // A frame without a position is measured, and says why it has none.
    writeFile(folder.filePath("nowhere.fits"), starFrame(3, std::nan("")));
    const run_window::FrameReading nowhere =
        vfocus_run::measureFrameFile(folder.filePath("nowhere.fits").toStdString());
    // A missing position is not an error: the call returns with the stars measured, and the note
    // carries the reason.
    QVERIFY(!nowhere.hasPosition);
    QCOMPARE(nowhere.positionNote,
             QStringLiteral("no focuser position: the header has no FOCUSPOS or FOCPOS"));
    QCOMPARE(nowhere.stars, std::size_t{3});
    writeFile(folder.filePath("text.fits"), "37000,7.9\n");
    const std::string notAFrame = messageOf(folder.filePath("text.fits").toStdString());
    // rfind with a start of 0 can match only at the beginning, so this tests for a prefix and also
    // proves that the message does not open with the file's name.
    QVERIFY2(notAFrame.rfind("is neither a FITS file", 0) == 0, notAFrame.c_str());
    // Only the failure is checked here, not its wording.
    QVERIFY2(messageOf(folder.filePath("missing.fits").toStdString()) != "measured", "missing");
}

void TestRunShell::aWatchedFolderOfRealFramesIsFitted()
{
    // Declared before the window, the folder is destroyed after it, so the watched folder outlives
    // its watcher.
    QTemporaryDir folder;
    run_window::RunWindow window(vfocus_run::measureFrameFile, vfocus_run::readFramePixels);
    // A short settling time keeps the test quick, as seven frames are saved and awaited one after
    // another.
    window.setSettleTime(20ms);
    window.show();
    // The widgets are found by object name. The cast holds only while the view shows the
    // ReadingsModel directly; with a proxy model between them it would give null.
    auto *readings = qobject_cast<run_window::ReadingsModel *>(
        window.findChild<QTableView *>(QStringLiteral("readingsView"))->model());
    auto *result = window.findChild<QPlainTextEdit *>(QStringLiteral("resultView"));
    auto *frameView = window.findChild<run_window::FrameView *>(QStringLiteral("frameView"));
    // The folder is still empty when it is opened, so every frame below has to arrive through the
    // watching.
    window.open({folder.path()});

    // A V of star sizes about 5000: α = 2 + |position − 5000| / 100.
    for (int i = 0; i < 7; ++i) {
        // The positions run from 4700 to 5300 and α goes 5, 4, 3, 2, 3, 4, 5, so the sharpest
        // frame is i = 3.
        const int position = 4700 + 100 * i;
        writeFile(folder.filePath(QStringLiteral("focus_%1.fits").arg(i)),
                  starFrame(2 + std::abs(position - 5000) / 100.0, position));
        // Waiting for each frame before saving the next makes row i hold focus_i.fits, which the
        // next check and the later selection of row 3 rely on. The wait runs the event loop,
        // without which the window could not take the frame in.
        QTRY_COMPARE_WITH_TIMEOUT(readings->includedCount(), i + 1, 20000);
        QCOMPARE(readings->entry(i).reading.position, double(position));
    }
    QTRY_VERIFY(result->toPlainText().startsWith(
        QStringLiteral("Model: %1, 7 readings")
            .arg(QString::fromUtf8(fit::modelName(fit::defaultModel)))));
    const double bestFocus =
        result->toPlainText().section(u'\n', 1, 1).section(u' ', 2, 2).toDouble();
    QVERIFY2(std::abs(bestFocus - 5000) < 10, qPrintable(result->toPlainText()));

    // The selected frame is shown with its stars.
    window.findChild<QTableView *>(QStringLiteral("readingsView"))->selectRow(3);
    QVERIFY(frameView->isVisible());
    QCOMPARE(frameView->frame(), folder.filePath("focus_3.fits"));
    // The view names the frame at once, but its picture may come later, so this is waited for
    // before the description is read.
    QTRY_VERIFY(frameView->isPictureCurrent());
    QCOMPARE(frameView->accessibleDescription(),
             QStringLiteral("focus_3.fits: 3 stars measured (green), 0 rejected (red)"));
}

// The module is found from the program's own path: a copy of this test in a tree of its own
// finds there whatever module the case puts in its place, and runs framesWithoutTheModule.
void TestRunShell::aModuleThatCannotBeLoadedGivesEachFrameItsReason_data()
{
    QTest::addColumn<QString>("module");
    QTest::addColumn<QString>("reason");
    // clang-format off
    QTest::newRow("missing") << "" << "cannot be loaded";
    // "text" stands for a file of plain text in the module's place, an empty module for no file at
    // all; anything else is the path of a library to copy there.
    QTest::newRow("not a library") << "text" << "cannot be loaded";
    // This one is a real library that loads, so the failure comes a step later, when the entry is
    // looked up, and has another reason.
    QTest::newRow("another module") << VFOCUS_PLOT_MODULE << "has no entry vfocus_";
    // clang-format on
}

// Builds bin/ with a copy of this program and the module folder beneath it, puts the row's module
// there, and runs framesWithoutTheModule in the copy as a child process. The child's exit and
// output decide the case.
void TestRunShell::aModuleThatCannotBeLoadedGivesEachFrameItsReason()
{
    QFETCH(QString, module);
    QFETCH(QString, reason);
    QTemporaryDir tree;
    const QDir bin(tree.filePath(QStringLiteral("bin")));
    const QString modules = bin.filePath(QStringLiteral(VFOCUS_MODULE_DIR));
    QVERIFY(QDir().mkpath(bin.path()) && QDir().mkpath(modules));
    const QString copy = bin.filePath(QStringLiteral("run_shell_test"));
    QVERIFY(QFile::copy(QCoreApplication::applicationFilePath(), copy));
    // These permissions replace the copied ones; the owner needs the execute bit for the child to
    // start.
    QVERIFY(QFile::setPermissions(copy, QFile::ReadOwner | QFile::ExeOwner));
    const QString installed = modules + QStringLiteral("/vfocus-frames.so");
    if (module == QStringLiteral("text"))
        writeFile(installed, "not a library\n");
    else if (!module.isEmpty())
        QVERIFY(QFile::copy(module, installed));

    QProcess child;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    // The variable does two jobs: it tells the child to run the test instead of skipping it, and
    // it names the reason to expect. The rest of the environment is passed on, so the child uses
    // the same Qt platform settings.
    environment.insert(QStringLiteral("VFOCUS_MODULE_REASON"), reason);
    child.setProcessEnvironment(environment);
    // Both output channels are merged so that a failure shows all that the child wrote.
    child.setProcessChannelMode(QProcess::MergedChannels);
    child.start(copy, {QStringLiteral("framesWithoutTheModule")});
    QVERIFY(child.waitForFinished(60000));
    const QByteArray output = child.readAll();
    // The exit code means something only after a normal exit, so the status is tested first.
    QVERIFY2(child.exitStatus() == QProcess::NormalExit && child.exitCode() == 0,
             output.constData());
    // A skipped test also exits with 0, so the PASS line is needed to prove that the child really
    // ran the checks.
    QVERIFY2(output.contains("PASS   : TestRunShell::framesWithoutTheModule()"),
             output.constData());
}

void TestRunShell::framesWithoutTheModule()
{
    // In an ordinary run of all tests the variable is unset and this test skips, as the module can
    // then be loaded.
    const QString reason = qEnvironmentVariable("VFOCUS_MODULE_REASON");
    if (reason.isEmpty())
        QSKIP("run by aModuleThatCannotBeLoadedGivesEachFrameItsReason, from a tree without the "
              "frame measuring module");
    QTemporaryDir folder;
    writeFile(folder.filePath("a.fits"), starFrame(3, 5000));
    writeFile(folder.filePath("b.fits"), starFrame(4, 5100));

    const auto isTheLoadersReason = [&reason](const QString &text) {
        return text.startsWith(QStringLiteral("the frame measuring module ")) &&
               text.contains(reason);
    };
    // Had the frame been measured, the text would be "measured" and fail the prefix test, so this
    // also proves that the call threw.
    const QString measuring =
        QString::fromStdString(messageOf(folder.filePath("a.fits").toStdString()));
    QVERIFY2(isTheLoadersReason(measuring), qPrintable(measuring));
    // Stays empty when nothing is thrown, which fails the check below.
    QString reading;
    try {
        vfocus_run::readFramePixels(folder.filePath("a.fits").toStdString());
    } catch (const run_window::Error &error) {
        reading = QString::fromStdString(error.message());
    }
    QVERIFY2(isTheLoadersReason(reading), qPrintable(reading));

    // Each frame takes its row with the reason, as a frame that fails does, and no box opens.
    run_window::RunWindow window(vfocus_run::measureFrameFile, vfocus_run::readFramePixels);
    window.show();
    auto *readings = qobject_cast<run_window::ReadingsModel *>(
        window.findChild<QTableView *>(QStringLiteral("readingsView"))->model());
    window.open({folder.filePath("a.fits"), folder.filePath("b.fits")});
    const auto note = [readings](int row) {
        return readings->index(row, run_window::ReadingsModel::noteColumn).data().toString();
    };
    // The notes come in through the event loop, so each row is waited for.
    for (int row = 0; row < 2; ++row)
        QTRY_VERIFY2(isTheLoadersReason(note(row)), qPrintable(note(row)));
    QCOMPARE(readings->includedCount(), 0);
    QVERIFY(window.findChildren<QMessageBox *>().isEmpty());
    // Catches a modal box that is not a child of the window, which the search before it would
    // miss.
    QVERIFY(QApplication::activeModalWidget() == nullptr);
}

void TestRunShell::framesWithoutPositionsTakeThemFromTheirNamesOrTheTable()
{
    QTemporaryDir folder;
    QStringList frames;
    for (int i = 0; i < 5; ++i) {
        // Positions 4800 to 5200 give α = 4, 3, 2, 3, 4. The header gets no position, so the file
        // name is the only place that holds it.
        const int position = 4800 + 100 * i;
        frames << folder.filePath(QStringLiteral("focus_%1.fits").arg(position));
        writeFile(frames.back(), starFrame(2 + std::abs(position - 5000) / 100.0, std::nan("")));
    }
    // Their names, as vfocus-fit takes them.
    measure::PositionSources named;
    // The group captures the digits: "focus_4800.fits" gives 4800. The $ ties the match to the end
    // of the name.
    named.fromName.emplace("_(\\d+)\\.fits$");
    {
        // The inner block ends this window before the second one opens the same frames without the
        // pattern.
        run_window::RunWindow window(vfocus_run::frameMeasurer(named), vfocus_run::readFramePixels);
        auto *readings = qobject_cast<run_window::ReadingsModel *>(
            window.findChild<QTableView *>(QStringLiteral("readingsView"))->model());
        // A header that says otherwise keeps its position, and the row says so after the fit.
        const QString disagreeing = folder.filePath(QStringLiteral("focus_5300.fits"));
        // Name and header differ by 1, enough to count as a disagreement, while α = 5 still suits
        // the V at 5300.
        writeFile(disagreeing, starFrame(5, 5299));
        window.open(frames + QStringList{disagreeing});
        QTRY_COMPARE_WITH_TIMEOUT(readings->includedCount(), 6, 20000);
        // Rows keep the order in which the paths were opened, with the disagreeing frame last.
        for (int row = 0; row < 5; ++row)
            QCOMPARE(readings->entry(row).reading.position, 4800.0 + 100 * row);
        QCOMPARE(readings->entry(5).reading.position, 5299.0);
        auto *result = window.findChild<QPlainTextEdit *>(QStringLiteral("resultView"));
        QTRY_VERIFY(result->toPlainText().startsWith(QStringLiteral("Model: hyperbola, 6 readings")));
        // Only the beginning is compared, so the note may go on after these words.
        QVERIFY2(readings->entry(5).note.startsWith(
                     QStringLiteral("the header's position 5299 and the name's '5300' disagree; "
                                    "the header's is taken")),
                 qPrintable(readings->entry(5).note));
        // A position the frame gives is not typed over.
        QVERIFY(!(readings->flags(readings->index(0, run_window::ReadingsModel::positionColumn)) &
                  Qt::ItemIsEditable));
    }

    // Without them, each row waits for its position to be typed.
    run_window::RunWindow window(vfocus_run::measureFrameFile, vfocus_run::readFramePixels);
    window.show();
    auto *view = window.findChild<QTableView *>(QStringLiteral("readingsView"));
    auto *readings = qobject_cast<run_window::ReadingsModel *>(view->model());
    auto *result = window.findChild<QPlainTextEdit *>(QStringLiteral("resultView"));
    window.open(frames);
    using run_window::ReadingsModel;
    const auto cell = [readings](int row, int column) { return readings->index(row, column); };
    for (int row = 0; row < 5; ++row)
        QTRY_COMPARE_WITH_TIMEOUT(readings->entry(row).state,
                                  run_window::RunEntry::State::withoutPosition, 20000);
    // The frames are measured, as the width cell below shows, but a reading without a position
    // stays out of the fit.
    QCOMPARE(readings->includedCount(), 0);
    QCOMPARE(cell(0, ReadingsModel::positionColumn).data().toString(), QString());
    QVERIFY(!cell(0, ReadingsModel::widthColumn).data().toString().isEmpty());
    QCOMPARE(cell(0, ReadingsModel::noteColumn).data().toString(),
             QStringLiteral("no focuser position: the header has no FOCUSPOS or FOCPOS; type its "
                            "position in the Position column"));
    QVERIFY(readings->flags(cell(0, ReadingsModel::positionColumn)) & Qt::ItemIsEditable);
    // The row cannot be ticked for use either until it has a position.
    QVERIFY(!(readings->flags(cell(0, ReadingsModel::useColumn)) & Qt::ItemIsUserCheckable));

    // Typed with the keys, as a person does: F2, the number, Enter.
    view->setFocus();
    // F2 edits the current cell, so it must be set before the key is sent.
    view->setCurrentIndex(cell(0, ReadingsModel::positionColumn));
    QTest::keyClick(view, Qt::Key_F2);
    // The editor is a line edit that the view creates as its child when editing begins; it has to
    // exist before keys can go to it.
    QTRY_VERIFY(view->findChild<QLineEdit *>() != nullptr);
    auto *editor = view->findChild<QLineEdit *>();
    QTest::keyClicks(editor, QStringLiteral("4800"));
    QTest::keyClick(editor, Qt::Key_Return);
    // The delegate commits the editor's text from the event loop.
    QTRY_COMPARE(readings->entry(0).state, run_window::RunEntry::State::measured);
    QCOMPARE(readings->entry(0).reading.position, 4800.0);
    QCOMPARE(readings->includedCount(), 1);
    // The note asked for a position, so it goes once one is given.
    QCOMPARE(cell(0, ReadingsModel::noteColumn).data().toString(), QString());

    // A text that is no number is not taken; an empty one takes a typed position back.
    QVERIFY(!readings->setData(cell(1, ReadingsModel::positionColumn), "49OO", Qt::EditRole));
    // "49OO" ends in two letters O, not zeros; the refused text leaves the row as it was.
    QCOMPARE(readings->entry(1).state, run_window::RunEntry::State::withoutPosition);
    // From here the positions go straight through setData, which counts each row at once, so the
    // count of 5 needs no waiting; the fit follows later and does.
    for (int row = 1; row < 5; ++row)
        QVERIFY(readings->setData(cell(row, ReadingsModel::positionColumn),
                                  QString::number(4800 + 100 * row), Qt::EditRole));
    QCOMPARE(readings->includedCount(), 5);
    QTRY_VERIFY(result->toPlainText().startsWith(QStringLiteral("Model: hyperbola, 5 readings")));
    const double bestFocus =
        result->toPlainText().section(u'\n', 1, 1).section(u' ', 2, 2).toDouble();
    QVERIFY2(std::abs(bestFocus - 5000) < 10, qPrintable(result->toPlainText()));
    // Clearing the cell puts the row back to waiting, and the count drops from 5 to 4.
    QVERIFY(readings->setData(cell(4, ReadingsModel::positionColumn), "", Qt::EditRole));
    QCOMPARE(readings->entry(4).state, run_window::RunEntry::State::withoutPosition);
    QCOMPARE(readings->includedCount(), 4);
}

// Makes the main function with the QApplication the widgets need, and accepts a test's name as an
// argument, which is how the child process is told to run a single test. The moc output is
// included after it because the Q_OBJECT class is defined in this source file and not in a header.
QTEST_MAIN(TestRunShell)
#include "run_shell_test.moc"
