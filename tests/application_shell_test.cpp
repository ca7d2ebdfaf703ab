/*
 * Checks the title derived from an executable's path against a table of cases, and the embedded
 * icon's size and colours.
 */
#include "vfocus/application_shell.h"

#include <QImage>
#include <QTest>

class TestApplicationShell : public QObject {
    Q_OBJECT

private slots:
    void titleFromExecutablePath_data();
    void titleFromExecutablePath();
    void mainIcon();
};

void TestApplicationShell::titleFromExecutablePath_data()
{
    QTest::addColumn<QString>("path");
    QTest::addColumn<QString>("title");

    // clang-format off
    QTest::newRow("installed") << "/usr/bin/vfocus" << "vfocus";
    QTest::newRow("upper case with extension") << "/opt/DOVU.EXE" << "Dovu";
    // The first character is left as it is and only the rest is lowered: v stays v, FOCUS becomes
    // focus.
    QTest::newRow("first keeps its case") << "/opt/vFOCUS" << "vfocus";
    QTest::newRow("mixed case") << "/home/ann/bin/VFocus" << "Vfocus";
    QTest::newRow("cut at the first dot") << "/tmp/Vfocus.test.bin" << "Vfocus";
    QTest::newRow("dots in folders only") << "/opt/v1.2/FOCUS" << "Focus";
    QTest::newRow("no folder") << "VFOCUS" << "Vfocus";
    // The name ends at its first dot, here its first character, so nothing is left.
    QTest::newRow("dot first") << "/usr/bin/.Hidden" << "";
    QTest::newRow("trailing slash") << "/usr/bin/" << "";
    QTest::newRow("empty") << "" << "";
    QTest::newRow("one letter") << "/x/Q.exe" << "Q";
    QTest::newRow("non-ASCII") << QString::fromUtf8("/opt/\xC3\x89TOILE") << QString::fromUtf8("\xC3\x89toile");
    // clang-format on
}

void TestApplicationShell::titleFromExecutablePath()
{
    QFETCH(QString, path);
    QFETCH(QString, title);
    QCOMPARE(vfocus::titleFromExecutablePath(path), title);
}

void TestApplicationShell::mainIcon()
{
    // Registers the resources explicitly, as the linker may drop their initialiser when they sit
    // in a static library.
    Q_INIT_RESOURCE(vfocus);
    const QImage icon(QStringLiteral(":/MAINICON"));
    QCOMPARE(icon.size(), QSize(32, 32));
    QCOMPARE(icon.format(), QImage::Format_Indexed8);
    // colorCount is 0 for an image without a colour table, so this says something only after the
    // format check above.
    QVERIFY(icon.colorCount() <= 16);
}

QTEST_MAIN(TestApplicationShell)
#include "application_shell_test.moc"
