// The plumbing behind the run window, with a fake measurer: frames measured off the interface's
// thread and reported as signals, a watched folder's frames reported when complete and again
// whenever they change, the folder followed when it goes and comes back, frames with far fewer
// stars than their neighbours, and fits that follow only the latest readings.

#include "fake_frames.h"

#include "run_window/folder_watcher.h"
#include "run_window/measure_queue.h"
#include "run_window/run_fitter.h"
#include "run_window/star_counts.h"

#include <QDir>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QThreadPool>

#include <fcntl.h>
#include <sys/stat.h>

using namespace std::chrono_literals;
using run_window::FolderWatcher;
using run_window::FrameReading;
using run_window::MeasureQueue;
using run_window::RunFits;
using run_window::RunFitter;

Q_DECLARE_METATYPE(run_window::FrameReading)
Q_DECLARE_METATYPE(run_window::RunFits)
Q_DECLARE_METATYPE(std::vector<std::optional<std::size_t>>)
Q_DECLARE_METATYPE(std::vector<std::size_t>)

class TestFrameWatching : public QObject {
    Q_OBJECT

private slots:
    void measuredAndFailedFramesComeBackAsSignals();
    void cancelledFramesAreNotReported();
    void framesInAFolderAreReportedInNumberOrder();
    void aGrowingFrameIsReportedOnceItStopsGrowing();
    void aFrameIsReportedAgainWhenItChanges();
    void aFrameMadeAtFullSizeWaitsForItsData();
    void theWatchFollowsItsFolderWhenItGoesAndComesBack();
    void framesWithFarFewerStarsThanTheirNeighbours_data();
    void framesWithFarFewerStarsThanTheirNeighbours();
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
    // Long enough that no pause of a loaded machine between two pieces looks like the end, and
    // short enough that the folder is looked at while it grows.
    watcher.setSettleTime(300ms);
    QSignalSpy arrived(&watcher, &FolderWatcher::frameArrived);
    watcher.watch(folder.path());
    // Written a piece at a time, more often than the settle time, as a slow disk would.
    QFile frame(folder.filePath("slow.fits"));
    QVERIFY(frame.open(QIODevice::WriteOnly | QIODevice::Unbuffered));
    for (int piece = 0; piece < 20; ++piece) {
        frame.write(QByteArray(1000, 'x'));
        QTest::qWait(40);
        QCOMPARE(arrived.size(), 0);
    }
    frame.close();
    QTRY_COMPARE(arrived.size(), 1);
    QCOMPARE(QFileInfo(arrived.front().at(0).toString()).size(), 20000);

    // A frame saved under a temporary name and renamed when complete comes at once.
    writeFakeFrame(folder.filePath("quick.part"), "1 2");
    QVERIFY(QFile::rename(folder.filePath("quick.part"), folder.filePath("quick.fits")));
    QTRY_COMPARE(arrived.size(), 2);
}

namespace {

/// Appends `bytes` to the file at `path`.
void append(const QString &path, const QByteArray &bytes)
{
    QFile file(path);
    if (!file.open(QIODevice::Append) || file.write(bytes) != bytes.size())
        qFatal("cannot write %s", qPrintable(path));
}

QStringList namesOf(const QSignalSpy &arrived)
{
    QStringList names;
    for (const QList<QVariant> &signal : arrived)
        names << QFileInfo(signal.at(0).toString()).fileName();
    return names;
}

} // namespace

void TestFrameWatching::aFrameIsReportedAgainWhenItChanges()
{
    QTemporaryDir folder;
    FolderWatcher watcher;
    watcher.setSettleTime(100ms);
    QSignalSpy arrived(&watcher, &FolderWatcher::frameArrived);
    watcher.watch(folder.path());
    const QString frame = folder.filePath("paused.fits");

    // A writer that pauses halfway for longer than the settle time, across several looks: the
    // half is reported, and the whole again once it is written.
    append(frame, QByteArray(2880, 'a'));
    QTRY_COMPARE(arrived.size(), 1);
    QTest::qWait(500);
    QCOMPARE(arrived.size(), 1);
    append(frame, QByteArray(2880, 'b'));
    QTRY_COMPARE(arrived.size(), 2);
    QCOMPARE(QFileInfo(arrived.last().at(0).toString()).size(), 5760);

    // Overwritten under its name with as many bytes: a new modification time.
    QTest::qWait(20);
    writeFakeFrame(frame, QByteArray(5760, 'c'));
    QTRY_COMPARE(arrived.size(), 3);
    // Rewritten with the same bytes and time, as a restore does, it is what was measured.
    struct stat before {};
    QVERIFY(::stat(QFile::encodeName(frame).constData(), &before) == 0);
    writeFakeFrame(frame, QByteArray(5760, 'c'));
    const struct timespec times[2] = {before.st_atim, before.st_mtim};
    QVERIFY(::utimensat(AT_FDCWD, QFile::encodeName(frame).constData(), times, 0) == 0);
    QTest::qWait(400);
    QCOMPARE(namesOf(arrived), QStringList(3, QStringLiteral("paused.fits")));
}

void TestFrameWatching::aFrameMadeAtFullSizeWaitsForItsData()
{
    QTemporaryDir folder;
    FolderWatcher watcher;
    watcher.setSettleTime(100ms);
    QSignalSpy arrived(&watcher, &FolderWatcher::frameArrived);
    watcher.watch(folder.path());
    // As a copy to a network share makes it: its full size first, then its data, slowly.
    const QString frame = folder.filePath("copied.fits");
    QFile file(frame);
    QVERIFY(file.open(QIODevice::ReadWrite | QIODevice::Unbuffered));
    QVERIFY(file.resize(10 * 65536));
    for (int piece = 0; piece < 9; ++piece) {
        QVERIFY(file.seek(piece * 65536));
        file.write(QByteArray(65536, 'x'));
        QTest::qWait(piece == 4 ? 400 : 30);
        QCOMPARE(arrived.size(), 0);
    }
    QVERIFY(file.seek(9 * 65536));
    file.write(QByteArray(65536, 'x'));
    file.close();
    QTRY_COMPARE(arrived.size(), 1);
}

void TestFrameWatching::theWatchFollowsItsFolderWhenItGoesAndComesBack()
{
    QTemporaryDir base;
    const QString folder = base.filePath("night");
    QVERIFY(QDir().mkdir(folder));
    writeFakeFrame(folder + "/f_1.fits", "1 2");
    FolderWatcher watcher;
    watcher.setSettleTime(50ms);
    QSignalSpy arrived(&watcher, &FolderWatcher::frameArrived);
    QSignalSpy there(&watcher, &FolderWatcher::folderThereChanged);
    watcher.watch(folder);
    QCOMPARE(arrived.size(), 1);
    QVERIFY(watcher.isFolderThere());

    QVERIFY(QDir(folder).removeRecursively());
    QTRY_COMPARE(there.size(), 1);
    QCOMPARE(there.last().at(0).toBool(), false);
    QVERIFY(!watcher.isFolderThere());
    QCOMPARE(watcher.folder(), folder);

    // Made again, and its frames written: each is reported, a frame under an old name too.
    QVERIFY(QDir().mkdir(folder));
    QTRY_COMPARE(there.size(), 2);
    QCOMPARE(there.last().at(0).toBool(), true);
    writeFakeFrame(folder + "/f_1.fits", "3 4 5");
    writeFakeFrame(folder + "/f_2.fits", "5 6");
    QTRY_COMPARE(arrived.size(), 3);
    QCOMPARE(namesOf(arrived), QStringList({"f_1.fits", "f_1.fits", "f_2.fits"}));
    // Watched by the system again, not only looked at.
    QVERIFY(watcher.isFolderThere());
}

void TestFrameWatching::framesWithFarFewerStarsThanTheirNeighbours_data()
{
    using Counts = std::vector<std::optional<std::size_t>>;
    QTest::addColumn<Counts>("stars");
    QTest::addColumn<std::vector<std::size_t>>("named");
    const auto none = std::nullopt;
    // clang-format off
    QTest::newRow("a frame measured with 40 % of its data") << Counts{58, 60, 1, 61, 63} << std::vector<std::size_t>{2};
    QTest::newRow("the last frame, with two neighbours") << Counts{58, 60, 61, 63, 5} << std::vector<std::size_t>{4};
    QTest::newRow("frames not measured are passed over") << Counts{58, none, 2, none, 61, 63} << std::vector<std::size_t>{2};
    QTest::newRow("a third is not far fewer") << Counts{60, 60, 20, 60, 60} << std::vector<std::size_t>{};
    QTest::newRow("fewer than 10 beside it say little") << Counts{9, 9, 0, 9, 9} << std::vector<std::size_t>{};
    QTest::newRow("a lone neighbour is too few") << Counts{60, 1} << std::vector<std::size_t>{};
    QTest::newRow("defocus thinning the stars gradually") << Counts{12, 20, 35, 60, 61, 40, 22, 12} << std::vector<std::size_t>{};
    // clang-format on
}

void TestFrameWatching::framesWithFarFewerStarsThanTheirNeighbours()
{
    using Counts = std::vector<std::optional<std::size_t>>;
    QFETCH(Counts, stars);
    QFETCH(std::vector<std::size_t>, named);
    std::vector<std::size_t> found;
    for (const run_window::FewStars &few : run_window::framesWithFewStars(stars))
        found.push_back(few.frame);
    QCOMPARE(found, named);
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
