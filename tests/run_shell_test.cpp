// vfocus-run's shell: its command line, and its measuring of frames with the real measuring
// library, alone and in the window as frames are saved into a watched folder.

#include "measure/fits_bytes.h"

#include "run_shell/frame_measuring.h"
#include "run_shell/run_arguments.h"
#include "run_window/error.h"
#include "run_window/frame_view.h"
#include "run_window/readings_model.h"
#include "run_window/run_window.h"

#include <QFile>
#include <QPlainTextEdit>
#include <QTableView>
#include <QTemporaryDir>
#include <QTest>

#include <cmath>
#include <random>

using namespace std::chrono_literals;
using runshell::RunArguments;

namespace {

/// A 200 × 150 sky of 1000 with noise of 10 and three round stars, (1 + r²/α²)^-3, whose
/// half-flux radius is α·√(√2 − 1); FOCUSPOS = `position` unless it is NaN.
QByteArray starFrame(double alpha, double position)
{
    std::mt19937 random(7);
    std::normal_distribution<double> noise(0, 10);
    std::vector<double> pixels(200 * 150);
    const double peak = 45000 / (alpha * alpha);
    for (int y = 0; y < 150; ++y)
        for (int x = 0; x < 200; ++x) {
            double v = 1000 + noise(random);
            for (const auto &[sx, sy] : {std::pair{50.3, 40.6}, {130.7, 70.2}, {70.1, 110.4}}) {
                const double r2 = (x - sx) * (x - sx) + (y - sy) * (y - sy);
                v += peak * std::pow(1 + r2 / (alpha * alpha), -3);
            }
            pixels[static_cast<std::size_t>(y * 200 + x)] = std::round(v);
        }
    std::vector<std::string> cards;
    if (!std::isnan(position))
        cards.push_back(fitsbytes::card("FOCUSPOS", std::to_string(position)));
    return QByteArray::fromStdString(fitsbytes::image(-32, {200, 150}, pixels, cards));
}

void writeFile(const QString &path, const QByteArray &bytes)
{
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    QCOMPARE(file.write(bytes), bytes.size());
}

std::string messageOf(const std::string &path)
{
    try {
        runshell::measureFrameFile(path);
    } catch (const runwindow::Error &error) {
        return error.message();
    }
    return "measured";
}

const double hfrPerAlpha = std::sqrt(std::sqrt(2.0) - 1);

} // namespace

class TestRunShell : public QObject {
    Q_OBJECT

private slots:
    void arguments_data();
    void arguments();
    void framesAreMeasuredAsVfocusFitMeasuresThem();
    void aWatchedFolderOfRealFramesIsFitted();
};

void TestRunShell::arguments_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<int>("action");
    QTest::addColumn<QStringList>("paths");
    QTest::addColumn<QString>("problem");

    // clang-format off
    QTest::newRow("none") << QStringList{} << int(RunArguments::Open) << QStringList{} << "";
    QTest::newRow("a file") << QStringList{"run.csv"} << int(RunArguments::Open) << QStringList{"run.csv"} << "";
    QTest::newRow("frames") << QStringList{"a.fits", "b.fits"} << int(RunArguments::Open) << QStringList{"a.fits", "b.fits"} << "";
    QTest::newRow("help") << QStringList{"--help", "x"} << int(RunArguments::Help) << QStringList{} << "";
    QTest::newRow("-h") << QStringList{"-h"} << int(RunArguments::Help) << QStringList{} << "";
    QTest::newRow("version") << QStringList{"--version"} << int(RunArguments::Version) << QStringList{} << "";
    QTest::newRow("unknown option") << QStringList{"run.csv", "-platform"} << int(RunArguments::UsageError) << QStringList{} << "unknown option '-platform'";
    QTest::newRow("after --") << QStringList{"--", "-platform", "--help"} << int(RunArguments::Open) << QStringList{"-platform", "--help"} << "";
    QTest::newRow("a lone -") << QStringList{"-"} << int(RunArguments::Open) << QStringList{"-"} << "";
    // clang-format on
}

void TestRunShell::arguments()
{
    QFETCH(QStringList, arguments);
    QFETCH(int, action);
    QFETCH(QStringList, paths);
    QFETCH(QString, problem);
    std::vector<std::string> words;
    for (const QString &argument : arguments)
        words.push_back(argument.toStdString());
    const RunArguments parsed = runshell::parseRunArguments(words);
    QCOMPARE(int(parsed.action), action);
    QCOMPARE(parsed.paths, paths);
    QCOMPARE(QString::fromStdString(parsed.problem), problem);
}

void TestRunShell::framesAreMeasuredAsVfocusFitMeasuresThem()
{
    QTemporaryDir folder;
    const QString frame = folder.filePath("frame.fits");
    writeFile(frame, starFrame(3, 5123));
    const runwindow::FrameReading reading = runshell::measureFrameFile(frame.toStdString());
    QCOMPARE(reading.position, 5123.0);
    QVERIFY2(std::abs(reading.width - 3 * hfrPerAlpha) < 0.05,
             qPrintable(QString::number(reading.width)));
    QVERIFY(reading.error && *reading.error >= 0);
    QCOMPARE(reading.stars, std::size_t{3});
    QCOMPARE(reading.marks.size(), std::size_t{3});
    for (const runwindow::StarMark &mark : reading.marks)
        QVERIFY(mark.accepted && mark.radius > 0);
    const runwindow::FramePixels pixels = runshell::readFramePixels(frame.toStdString());
    QCOMPARE(pixels.width, 200);
    QCOMPARE(pixels.height, 150);
    QCOMPARE(pixels.values.size(), std::size_t{200 * 150});

    // Each frame that gives no reading says why, without its name, which the table shows.
    writeFile(folder.filePath("nowhere.fits"), starFrame(3, std::nan("")));
    QCOMPARE(messageOf(folder.filePath("nowhere.fits").toStdString()),
             "no focuser position: the header has no FOCUSPOS or FOCPOS");
    writeFile(folder.filePath("text.fits"), "37000,7.9\n");
    const std::string notAFrame = messageOf(folder.filePath("text.fits").toStdString());
    QVERIFY2(notAFrame.rfind("is neither a FITS file", 0) == 0, notAFrame.c_str());
    QVERIFY2(messageOf(folder.filePath("missing.fits").toStdString()) != "measured", "missing");
}

void TestRunShell::aWatchedFolderOfRealFramesIsFitted()
{
    QTemporaryDir folder;
    runwindow::RunWindow window(runshell::measureFrameFile, runshell::readFramePixels);
    window.setSettleTime(20ms);
    window.show();
    auto *readings = qobject_cast<runwindow::ReadingsModel *>(
        window.findChild<QTableView *>(QStringLiteral("readingsView"))->model());
    auto *result = window.findChild<QPlainTextEdit *>(QStringLiteral("resultView"));
    auto *frameView = window.findChild<runwindow::FrameView *>(QStringLiteral("frameView"));
    window.open({folder.path()});

    // A V of star sizes about 5000: α = 2 + |position − 5000| / 100.
    for (int i = 0; i < 7; ++i) {
        const int position = 4700 + 100 * i;
        writeFile(folder.filePath(QStringLiteral("focus_%1.fits").arg(i)),
                  starFrame(2 + std::abs(position - 5000) / 100.0, position));
        QTRY_COMPARE_WITH_TIMEOUT(readings->includedCount(), i + 1, 20000);
        QCOMPARE(readings->entry(i).reading.position, double(position));
    }
    QTRY_VERIFY(result->toPlainText().startsWith(QStringLiteral("Model: v, 7 readings")));
    const double bestFocus =
        result->toPlainText().section(u'\n', 1, 1).section(u' ', 2, 2).toDouble();
    QVERIFY2(std::abs(bestFocus - 5000) < 10, qPrintable(result->toPlainText()));

    // The selected frame is shown with its stars.
    window.findChild<QTableView *>(QStringLiteral("readingsView"))->selectRow(3);
    QVERIFY(frameView->isVisible());
    QCOMPARE(frameView->frame(), folder.filePath("focus_3.fits"));
    QTRY_VERIFY(frameView->isPictureCurrent());
    QCOMPARE(frameView->accessibleDescription(),
             QStringLiteral("focus_3.fits: 3 stars measured (green), 0 rejected (red)"));
}

QTEST_MAIN(TestRunShell)
#include "run_shell_test.moc"
