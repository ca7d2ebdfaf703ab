#include "error_boxes.h"

#include "focus/errors.h"
#include "ui/error_box.h"
#include "ui/event_guard.h"

#include <QPushButton>
#include <QTest>

#include <functional>
#include <stdexcept>

class TestErrorBox : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void errorsAreShown_data();
    void errorsAreShown();
    void handlerWithoutErrorShowsNothing();
    void nextSlotOnTheSignalStillRuns();
    void activeWindowIsActiveAgain();
};

void TestErrorBox::initTestCase()
{
    QCoreApplication::setApplicationName(QStringLiteral("Vfocus"));
}

void TestErrorBox::errorsAreShown_data()
{
    QTest::addColumn<std::function<void()>>("handler");
    QTest::addColumn<QString>("shown");

    QTest::newRow("conversion error") << std::function<void()>([] {
        throw focus::EConvertError("'abc' is not a valid integer value");
    }) << "'abc' is not a valid integer value.";
    QTest::newRow("overflow") << std::function<void()>([] { throw focus::EOverflow(); })
                              << "Floating point overflow.";
    QTest::newRow("ends with a full stop")
        << std::function<void()>([] { throw focus::Exception("Already closed."); })
        << "Already closed.";
    QTest::newRow("not one of ours")
        << std::function<void()>([] { throw std::runtime_error("out of memory"); })
        << "out of memory.";
    QTest::newRow("UTF-8 text") << std::function<void()>([] {
        throw focus::EConvertError("'\xC3\xA9t\xC3\xA9' is not a valid integer value");
    }) << QString::fromUtf8("'\xC3\xA9t\xC3\xA9' is not a valid integer value.");
}

void TestErrorBox::errorsAreShown()
{
    QFETCH(std::function<void()>, handler);
    QFETCH(QString, shown);
    ErrorBoxes boxes;

    QVERIFY(!gui::runGuarded(handler));

    QCOMPARE(boxes.shown.size(), 1);
    QCOMPARE(boxes.shown[0].text, shown);
    QCOMPARE(boxes.shown[0].title, QStringLiteral("Vfocus"));
    QCOMPARE(boxes.shown[0].icon, QMessageBox::Critical);
    QCOMPARE(boxes.shown[0].buttons, QStringList{"OK"});
    QCOMPARE(boxes.shown[0].shownAs, Qt::PlainText);
}

void TestErrorBox::handlerWithoutErrorShowsNothing()
{
    ErrorBoxes boxes;
    bool ran = false;
    QVERIFY(gui::runGuarded([&] { ran = true; }));
    QVERIFY(ran);
    QCOMPARE(boxes.shown.size(), 0);
}

void TestErrorBox::nextSlotOnTheSignalStillRuns()
{
    ErrorBoxes boxes;
    QPushButton button;
    int secondRuns = 0;
    QObject::connect(&button, &QPushButton::clicked, &button,
                     gui::guarded([] { throw focus::EZeroDivide(); }));
    QObject::connect(&button, &QPushButton::clicked, &button, gui::guarded([&] { ++secondRuns; }));

    button.click();
    button.click();

    QCOMPARE(secondRuns, 2);
    QCOMPARE(boxes.shown.size(), 2);
    QCOMPARE(boxes.shown[1].text, QStringLiteral("Floating point division by zero."));
}

void TestErrorBox::activeWindowIsActiveAgain()
{
    ErrorBoxes boxes;
    QWidget window;
    window.show();
    QVERIFY(QTest::qWaitForWindowActive(&window));

    gui::ShowError(focus::EInvalidOp());

    QCOMPARE(boxes.shown.size(), 1);
    QCOMPARE(boxes.shown[0].modality, Qt::ApplicationModal);
    QCOMPARE(boxes.shown[0].parent, nullptr);
    QTRY_COMPARE(QApplication::activeWindow(), &window);
}

QTEST_MAIN(TestErrorBox)
#include "error_box_test.moc"
