#include "error_boxes.h"

#include "focus/errors.h"
#include "ui/error_box.h"
#include "ui/event_guard.h"

#include <QGlyphRun>
#include <QPushButton>
#include <QTest>
#include <QTextLayout>

#include <functional>
#include <stdexcept>

class TestErrorBox : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void errorsAreShown_data();
    void errorsAreShown();
    void quotedTextIsShownSafely_data();
    void quotedTextIsShownSafely();
    void textThatIsNotUtf8IsShortenedToo();
    void everySymbolShownHasAGlyph();
    void quotedTextCannotTurnTheSentenceAround_data();
    void quotedTextCannotTurnTheSentenceAround();
    void boxFitsOnTheScreen_data();
    void boxFitsOnTheScreen();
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

    // clang-format off
    QTest::newRow("conversion error") << std::function<void()>([] { throw focus::EConvertError("'abc' is not a valid integer value"); }) << "'abc' is not a valid integer value.";
    QTest::newRow("overflow") << std::function<void()>([] { throw focus::EOverflow(); }) << "Floating point overflow.";
    QTest::newRow("ends with a full stop") << std::function<void()>([] { throw focus::Exception("Already closed."); }) << "Already closed.";
    QTest::newRow("not one of ours") << std::function<void()>([] { throw std::runtime_error("out of memory"); }) << "out of memory.";
    QTest::newRow("UTF-8 text") << std::function<void()>([] { throw focus::EConvertError("'\xC3\xA9t\xC3\xA9' is not a valid integer value"); }) << QString::fromUtf8("'\xC3\xA9t\xC3\xA9' is not a valid integer value.");
    // clang-format on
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

namespace {

QString repeated(const QString &piece, qsizetype count)
{
    return piece.repeated(count);
}

// The box's text for a width field holding `text`.
QString boxTextForWidth(const QString &text)
{
    return gui::errorBoxText(focus::notAValidValue(text.toStdString(), "floating point"));
}

const QString notAWidth = QStringLiteral(" is not a valid floating point value.");

} // namespace

void TestErrorBox::quotedTextIsShownSafely_data()
{
    QTest::addColumn<QString>("fieldText");
    QTest::addColumn<QString>("quotedAs");

    const QString sevens = repeated(QStringLiteral("7"), 100);
    // clang-format off
    QTest::newRow("abc") << "abc" << "abc";
    QTest::newRow("empty") << "" << "";
    QTest::newRow("markup") << "<b>1</b>" << "<b>1</b>";
    QTest::newRow("e acute, left to right") << QString::fromUtf8("\xC3\xA9t\xC3\xA9") << QString::fromUtf8("\xC3\xA9t\xC3\xA9");
    QTest::newRow("200 characters") << sevens + sevens << sevens + sevens;
    QTest::newRow("201 characters") << sevens + "8" + sevens << sevens + u'\u2026' + sevens;
    QTest::newRow("a million characters") << "1" + repeated("0", 999'998) + "2" << "1" + repeated("0", 99) + u'\u2026' + repeated("0", 99) + "2";
    QTest::newRow("300 two-byte characters") << repeated(QString(QChar(0xE9)), 300) << repeated(QString(QChar(0xE9)), 100) + u'\u2026' + repeated(QString(QChar(0xE9)), 100);
    QTest::newRow("300 characters outside the BMP") << repeated(QString::fromUcs4(U"\U0001F600"), 300) << repeated(QString::fromUcs4(U"\U0001F600"), 100) + u'\u2026' + repeated(QString::fromUcs4(U"\U0001F600"), 100);
    QTest::newRow("line feed") << "1\n2" << QString::fromUtf8("1\u240A2");
    QTest::newRow("CRLF column") << "2.5\r\n3\r\n" << QString::fromUtf8("2.5\u240D\u240A3\u240D\u240A");
    QTest::newRow("tab, NUL and ESC") << QString("\t1") + QChar(0) + "\x1b[31m" << QString::fromUtf8("\u24091\u2400\u241B[31m");
    QTest::newRow("DEL, NEL and CSI") << QString(QChar(0x7F)) + QChar(0x85) + QChar(0x9B) << QString::fromUtf8("\u2421\u2424\uFFFD");
    QTest::newRow("line and paragraph separators") << QString(QChar(0x2028)) + QChar(0x2029) << QString::fromUtf8("\u2424\u2424");
    QTest::newRow("a column of 300 lines") << repeated("2.5\n", 300) << repeated(QString::fromUtf8("2.5\u240A"), 25) + u'\u2026' + repeated(QString::fromUtf8("2.5\u240A"), 25);
    // Whatever could reorder the sentence is isolated, what could not is left as it is.
    QTest::newRow("right-to-left override") << QString(QChar(0x202E)) + "5.5" << QString::fromUtf8("\u2068\u202E5.5\u2069");
    QTest::newRow("Hebrew") << QString::fromUtf8("\u05E9\u05DC\u05D5\u05DD") << QString::fromUtf8("\u2068\u05E9\u05DC\u05D5\u05DD\u2069");
    QTest::newRow("Arabic-Indic digits") << QString::fromUtf8("\u0662\u066B\u0665") << QString::fromUtf8("\u2068\u0662\u066B\u0665\u2069");
    QTest::newRow("stray isolate close, then override") << QString::fromUtf8("\u2069\u202E5.5") << QString::fromUtf8("\u2068\u2068\u2069\u202E5.5\u2069");
    QTest::newRow("isolate left open") << QString::fromUtf8("\u2067\u05E9") << QString::fromUtf8("\u2068\u2067\u05E9\u2069\u2069");
    QTest::newRow("isolate closed") << QString::fromUtf8("\u2067\u05E9\u2069") << QString::fromUtf8("\u2068\u2067\u05E9\u2069\u2069");
    QTest::newRow("left-to-right mark") << QString::fromUtf8("\u200E5") << QString::fromUtf8("\u200E5");
    // clang-format on
}

void TestErrorBox::quotedTextIsShownSafely()
{
    QFETCH(QString, fieldText);
    QFETCH(QString, quotedAs);
    QCOMPARE(boxTextForWidth(fieldText), u'\'' + quotedAs + u'\'' + notAWidth);
}

void TestErrorBox::textThatIsNotUtf8IsShortenedToo()
{
    // A million bytes that each continue a character none of them starts.
    const QString shown = gui::errorBoxText(std::runtime_error(std::string(1'000'000, '\x80')));
    QVERIFY2(shown.size() < 1000, qPrintable(QString::number(shown.size())));
    QVERIFY(shown.contains(u'\u2026'));
}

void TestErrorBox::everySymbolShownHasAGlyph()
{
    // Every character the box shows in place of another, and the ellipsis of a shortened text.
    QString fieldText;
    for (char16_t code = 0; code < 0xA0; ++code)
        if (code < 0x20 || code >= 0x7F)
            fieldText += QChar(code);
    fieldText += QStringView(u"\u2028\u2029\u202A\u202B\u202C\u202D\u202E\u2066\u2067\u2068\u2069");
    fieldText += repeated(QStringLiteral("7"), 300);
    const QString shown = boxTextForWidth(fieldText);
    QVERIFY(shown.contains(u'\u2026'));

    // Laid out in the box's font as the box lays it out, fallback fonts included: a character no
    // installed font has comes out as glyph 0, the empty box.
    const QFont font = QApplication::font("QMessageBoxLabel");
    QStringList missing;
    for (const char32_t code : shown.toUcs4()) {
        const QString character = QString::fromUcs4(&code, 1);
        if (QChar::category(code) == QChar::Other_Format || missing.contains(character))
            continue;
        QTextLayout layout(character, font);
        layout.beginLayout();
        layout.createLine();
        layout.endLayout();
        for (const QGlyphRun &run : layout.glyphRuns())
            if (run.glyphIndexes().contains(0))
                missing << character;
    }
    QVERIFY2(missing.isEmpty(), qPrintable(QStringLiteral("no glyph in %1 or its fallbacks for %2")
                                               .arg(font.family(), missing.join(u' '))));
}

void TestErrorBox::quotedTextCannotTurnTheSentenceAround_data()
{
    QTest::addColumn<QString>("fieldText");
    QTest::addColumn<int>("direction");

    const QString override = QString(QChar(0x202E)) + "5.5";
    const QString hebrew = QString::fromUtf8("\u05E9\u05DC\u05D5\u05DD");
    // clang-format off
    QTest::newRow("override, left to right") << override << int(Qt::LeftToRight);
    QTest::newRow("override, direction of the text") << override << int(Qt::LayoutDirectionAuto);
    QTest::newRow("Hebrew, direction of the text") << hebrew << int(Qt::LayoutDirectionAuto);
    QTest::newRow("stray isolate close, then override") << QString(QChar(0x2069)) + override << int(Qt::LeftToRight);
    // clang-format on
}

void TestErrorBox::quotedTextCannotTurnTheSentenceAround()
{
    QFETCH(QString, fieldText);
    QFETCH(int, direction);
    // Whether the sentence after the quote reads left to right, each character right of the one
    // before it, and the quote left of it.
    const auto readsLeftToRight = [&](const QString &text) {
        QTextLayout layout(text, QApplication::font());
        QTextOption option;
        option.setTextDirection(Qt::LayoutDirection(direction));
        layout.setTextOption(option);
        layout.beginLayout();
        const QTextLine line = layout.createLine();
        layout.endLayout();
        const int sentence = int(text.lastIndexOf(u'\''));
        bool inOrder = line.cursorToX(0) < line.cursorToX(sentence);
        for (int i = sentence; i + 1 < text.size(); ++i)
            inOrder = inOrder && line.cursorToX(i) < line.cursorToX(i + 1);
        return inOrder;
    };

    // The message as it stands shows the fault; the box's text does not.
    QVERIFY(!readsLeftToRight(u'\'' + fieldText + u'\'' + notAWidth));
    QVERIFY(readsLeftToRight(boxTextForWidth(fieldText)));
}

void TestErrorBox::boxFitsOnTheScreen_data()
{
    QTest::addColumn<QString>("fieldText");

    // clang-format off
    QTest::newRow("a million characters") << repeated("1234567890", 100'000);
    QTest::newRow("a column of 300 lines") << repeated("2.5\n", 300);
    QTest::newRow("a million wide characters") << repeated(QString(QChar(0xFDFD)), 1'000'000);
    // clang-format on
}

void TestErrorBox::boxFitsOnTheScreen()
{
    QFETCH(QString, fieldText);
    ErrorBoxes boxes;

    gui::ShowError(focus::notAValidValue(fieldText.toStdString(), "floating point"));

    QCOMPARE(boxes.shown.size(), 1);
    const ErrorBoxes::Shown &box = boxes.shown[0];
    QVERIFY2(box.screenSpace.contains(box.geometry),
             qPrintable(QStringLiteral("box %1x%2, screen %3x%4")
                            .arg(box.geometry.width())
                            .arg(box.geometry.height())
                            .arg(box.screenSpace.width())
                            .arg(box.screenSpace.height())));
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
