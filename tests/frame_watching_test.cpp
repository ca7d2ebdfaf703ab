// The plumbing behind the run window, with a fake measurer: frames measured off the interface's
// thread and reported as signals, a watched folder's frames reported once each and only when
// complete, and fits that follow only the latest readings.

#include "fake_frames.h"

#include "run_window/folder_watcher.h"
#include "run_window/measure_queue.h"
#include "run_window/run_fitter.h"

#include <QDir>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QThreadPool>

using namespace std::chrono_literals;
using run_window::FolderWatcher;
using run_window::FrameReading;
using run_window::MeasureQueue;
using run_window::RunFits;
using run_window::RunFitter;

Q_DECLARE_METATYPE(run_window::FrameReading)
Q_DECLARE_METATYPE(run_window::RunFits)

class TestFrameWatching : public QObject {
    Q_OBJECT

private slots:
    void measuredAndFailedFramesComeBackAsSignals();
    void cancelledFramesAreNotReported();
    void framesInAFolderAreReportedInNumberOrder();
    void aGrowingFrameIsReportedOnceItStopsGrowing();
    void onlyTheLatestReadingsAreFitted();
};

void TestFrameWatching::measuredAndFailedFramesComeBackAsSignals()
{
    QTemporaryDir folder;
    writeFakeFrame(folder.filePath("a.fits"), "37450 3.725 0.065 42");
    writeFakeFrame(folder.filePath("b.fits"), "fail: no stars found");
    QThreadPool pool;
    MeasureQueue queue(fakeMeasurer(), pool);
    QSignalSpy measured(&queue, &MeasureQueue::measured);
    QSignalSpy failed(&queue, &MeasureQueue::failed);
    queue.measure(7, folder.filePath("a.fits"));
    queue.measure(8, folder.filePath("b.fits"));
    queue.measure(9, folder.filePath("missing.fits"));
    QCOMPARE(queue.waiting(), 3);
    QTRY_COMPARE(measured.size() + failed.size(), 3);
    QCOMPARE(queue.waiting(), 0);

    QCOMPARE(measured.front().at(0).toULongLong(), 7u);
    const auto reading = measured.front().at(1).value<FrameReading>();
    QCOMPARE(reading.position, 37450.0);
    QCOMPARE(reading.width, 3.725);
    QCOMPARE(reading.error, std::optional<double>(0.065));
    QCOMPARE(reading.stars, std::size_t{42});
    // Failures come in any order; each with its own frame's reason.
    QMap<quint64, QString> reasons;
    for (const QList<QVariant> &signal : failed)
        reasons[signal.at(0).toULongLong()] = signal.at(1).toString();
    QCOMPARE(reasons.value(8), QStringLiteral("no stars found"));
    QCOMPARE(reasons.value(9), QStringLiteral("cannot read the frame"));
}

void TestFrameWatching::cancelledFramesAreNotReported()
{
    QTemporaryDir folder;
    writeFakeFrame(folder.filePath("a.fits"), "1 2");
    QSemaphore gate;
    QThreadPool pool;
    MeasureQueue queue(fakeMeasurer(&gate), pool);
    QSignalSpy measured(&queue, &MeasureQueue::measured);
    for (quint64 id = 0; id < 4; ++id)
        queue.measure(id, folder.filePath("a.fits"));
    queue.cancelAll();
    QCOMPARE(queue.waiting(), 0);
    queue.measure(10, folder.filePath("a.fits"));
    gate.release(5);
    QTRY_COMPARE(measured.size(), 1);
    QCOMPARE(measured.front().at(0).toULongLong(), 10u);
    pool.waitForDone();
    QCoreApplication::processEvents();
    QCOMPARE(measured.size(), 1);
}

void TestFrameWatching::framesInAFolderAreReportedInNumberOrder()
{
    QTemporaryDir folder;
    for (const char *name :
         {"f_10.fits", "f_9.FIT", "F_02.fits", "f_1.fts", "notes.txt", "run.csv"})
        writeFakeFrame(folder.filePath(name), "1 2");
    QDir(folder.path()).mkdir("sub.fits");
    FolderWatcher watcher;
    watcher.setSettleTime(20ms);
    QSignalSpy arrived(&watcher, &FolderWatcher::frameArrived);
    watcher.watch(folder.path());
    QStringList names;
    for (const QList<QVariant> &signal : arrived)
        names << QFileInfo(signal.at(0).toString()).fileName();
    QCOMPARE(names, QStringList({"f_1.fts", "F_02.fits", "f_9.FIT", "f_10.fits"}));

    // New ones come later, each once, however often the folder changes.
    writeFakeFrame(folder.filePath("f_11.fits"), "1 2");
    writeFakeFrame(folder.filePath("f_12.txt"), "1 2");
    QTRY_COMPARE(arrived.size(), 5);
    QCOMPARE(QFileInfo(arrived.last().at(0).toString()).fileName(), QStringLiteral("f_11.fits"));
    writeFakeFrame(folder.filePath("f_13.fits"), "1 2");
    QTRY_COMPARE(arrived.size(), 6);
    QTest::qWait(100);
    QCOMPARE(arrived.size(), 6);

    watcher.stop();
    writeFakeFrame(folder.filePath("f_14.fits"), "1 2");
    QTest::qWait(100);
    QCOMPARE(arrived.size(), 6);
}

void TestFrameWatching::aGrowingFrameIsReportedOnceItStopsGrowing()
{
    QTemporaryDir folder;
    FolderWatcher watcher;
    // Long enough that no pause of a loaded machine between two pieces looks like the end.
    watcher.setSettleTime(500ms);
    QSignalSpy arrived(&watcher, &FolderWatcher::frameArrived);
    watcher.watch(folder.path());
    // Written a piece at a time, more often than the settle time, as a slow disk would.
    QFile frame(folder.filePath("slow.fits"));
    QVERIFY(frame.open(QIODevice::WriteOnly | QIODevice::Unbuffered));
    for (int piece = 0; piece < 8; ++piece) {
        frame.write(QByteArray(1000, 'x'));
        QTest::qWait(40);
        QCOMPARE(arrived.size(), 0);
    }
    frame.close();
    QTRY_COMPARE(arrived.size(), 1);
    QCOMPARE(QFileInfo(arrived.front().at(0).toString()).size(), 8000);

    // A frame saved under a temporary name and renamed when complete comes at once.
    writeFakeFrame(folder.filePath("quick.part"), "1 2");
    QVERIFY(QFile::rename(folder.filePath("quick.part"), folder.filePath("quick.fits")));
    QTRY_COMPARE(arrived.size(), 2);
}

void TestFrameWatching::onlyTheLatestReadingsAreFitted()
{
    QThreadPool pool;
    RunFitter fitter(pool);
    QSignalSpy fitted(&fitter, &RunFitter::fitted);
    std::vector<fit::Reading> readings;
    for (int i = 0; i < 9; ++i)
        readings.push_back({1000.0 + 100 * i, 1 + std::abs(i - 4.0), std::nullopt, 0});
    for (std::size_t count = 3; count <= readings.size(); ++count)
        fitter.fit({readings.begin(), readings.begin() + static_cast<std::ptrdiff_t>(count)},
                   {fit::Model::v});
    QVERIFY(fitter.busy());
    QTRY_VERIFY(!fitter.busy());
    // The first, already running, and then the last: nothing in between is shown.
    QCOMPARE(fitted.size(), 1);
    const auto fits = fitted.front().at(0).value<RunFits>();
    QVERIFY(fits.run);
    QCOMPARE(fits.run->size(), readings.size());
    QCOMPARE(fits.models.size(), 1u);
    QCOMPARE(fits.models.front().fit->bestFocus, 1400.0);

    // A run no model can take, and one that one model cannot.
    fitter.fit({readings.begin(), readings.begin() + 2}, {fit::Model::v});
    QTRY_COMPARE(fitted.size(), 2);
    QVERIFY(fitted.last().at(0).value<RunFits>().runError);
    fitter.fit({readings.begin() + 3, readings.begin() + 6},
               {fit::Model::trend, fit::Model::parabola});
    QTRY_COMPARE(fitted.size(), 3);
    const auto partly = fitted.last().at(0).value<RunFits>();
    QVERIFY(partly.models.at(0).error);
    QVERIFY(partly.models.at(1).fit);
}

QTEST_MAIN(TestFrameWatching)
#include "frame_watching_test.moc"
