// vfocus-run's Autofocus action on a real INDI server, which autofocus_server_test.py starts
// (its case run_window) in a network namespace of the test's own: a run into a watched folder,
// the window's table growing with its frames, and Stop.
#include "run_window/run_window.h"
#include "vfocus_run/autofocus_action.h"
#include "vfocus_run/frame_measuring.h"

#include <QAbstractItemView>
#include <QAction>
#include <QDir>
#include <QElapsedTimer>
#include <QTemporaryDir>
#include <QtTest>

namespace {

// Starts autofocus runs through the window's action and watches them from the event loop until
// they end. Both tests build a window and an action of their own and write into a temporary
// folder. Their order matters: Qt Test runs the slots as declared, and the first stores where it
// left the focuser, which the second needs for its expected message.
vfocus_run::AutofocusRequest request(double exposure)
{
    vfocus_run::AutofocusRequest request;
    request.connection.host = "127.0.0.1";
    request.settings.exposure = exposure;
    return request;
}

// Reads the first item view found in the window, so it relies on that being the table of frames.
int tableRows(const run_window::RunWindow &window)
{
    return window.findChild<QAbstractItemView *>()->model()->rowCount();
}

} // namespace

class TestRunWindowAutofocus : public QObject {
    Q_OBJECT

private slots:
    void aRunShowsInTheWindowAsAWatchedFolder()
    {
        run_window::RunWindow window(vfocus_run::measureFrameFile, vfocus_run::readFramePixels);
        window.setSettleTime(std::chrono::milliseconds(50));
        vfocus_run::AutofocusAction &action = vfocus_run::addAutofocusAction(window);
        QTemporaryDir folder;
        QVERIFY(action.start(request(0.2), folder.filePath(QStringLiteral("run"))));
        QVERIFY(action.running());
        // The interface goes on while the run connects, moves and exposes.
        QElapsedTimer responsive;
        responsive.start();
        QTest::qWait(20);
        // Shows that start() and the event loop do not block on the run: a 20 ms wait has to be
        // over within a second.
        QVERIFY(responsive.elapsed() < 1000);
        QTRY_VERIFY_WITH_TIMEOUT(!action.running(), 120'000);
        // Matching only the leading digits accepts positions from 50200 to 50299, leaving room for
        // measurement noise.
        QVERIFY2(action.lastOutcome().startsWith(QStringLiteral("Best focus: 502")),
                 qPrintable(action.lastOutcome()));
        // The table may fill after the run has ended, so it gets a wait of its own. Nine rows are
        // the sweep's default points; the check frame lies in a subfolder.
        QTRY_COMPARE_WITH_TIMEOUT(tableRows(window), 9, 30'000);
        const QString focuserAt = QStringLiteral("The focuser is at ");
        const qsizetype at = action.lastOutcome().indexOf(focuserAt);
        QVERIFY(at > 0);
        // Keeps the text from after the phrase to the end of its line.
        endOfFirstRun_ = action.lastOutcome().mid(at + focuserAt.size()).section(u'\n', 0, 0);
        QVERIFY(QFile::exists(folder.filePath(QStringLiteral("run/check/check.fits"))));
        QVERIFY(QFile::exists(folder.filePath(QStringLiteral("run/check/run.csv"))));
    }

    void stopEndsTheRunAndSendsTheFocuserBack()
    {
        run_window::RunWindow window(vfocus_run::measureFrameFile, vfocus_run::readFramePixels);
        window.setSettleTime(std::chrono::milliseconds(50));
        vfocus_run::AutofocusAction &action = vfocus_run::addAutofocusAction(window);
        QAction *stop = nullptr;
        // The ampersand marks the menu mnemonic and is part of the action's text.
        for (QAction *candidate : window.findChildren<QAction *>())
            if (candidate->text() == QStringLiteral("&Stop Autofocus"))
                stop = candidate;
        QVERIFY(stop);
        QVERIFY(!stop->isEnabled());
        QTemporaryDir folder;
        QVERIFY(action.start(request(1.5), folder.filePath(QStringLiteral("run"))));
        QVERIFY(stop->isEnabled());
        // Stopping only after the first frame is on disk means the sweep is under way. The longer
        // exposure keeps the run from finishing before Stop is triggered.
        QTRY_VERIFY_WITH_TIMEOUT(
            QFile::exists(folder.filePath(QStringLiteral("run/frame_001.fits"))), 60'000);
        stop->trigger();
        QTRY_VERIFY_WITH_TIMEOUT(!action.running(), 60'000);
        QCOMPARE(action.lastOutcome(), QStringLiteral("the run was stopped\n"
                                                      "the focuser is back at %1")
                                           .arg(endOfFirstRun_));
        QVERIFY(!stop->isEnabled());
    }

private:
    /// Where the first run left the focuser, and the second starts.
    QString endOfFirstRun_;
};

QTEST_MAIN(TestRunWindowAutofocus)
#include "run_window_autofocus_test.moc"
