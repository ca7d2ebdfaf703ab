/*
 * Checks how an error becomes a message box: the sentence built from its message, the box that
 * shows it, and the guard that catches what a handler throws. Tests of the wording call
 * ui::errorBoxText directly and open no box. The others raise a box through ui::ShowError or a
 * guarded handler, mostly with an ErrorBoxes object created beforehand, and then examine what it
 * recorded in its list of shown boxes. Much of the input is hostile to layout: very long runs,
 * control characters and right-to-left text.
 */
#include "error_boxes.h"

#include "focus/errors.h"
#include "ui/error_box.h"
#include "ui/event_guard.h"

#include <QGlyphRun>
#include <QPushButton>
#include <QTest>
#include <QTextBlock>
#include <QTextDocument>
#include <QTextLayout>
#include <QTimer>

#include <functional>
#include <stdexcept>

// Qt Test runs each private slot as a test; one whose name ends in _data fills the table of the
// slot it is named after, which then runs once per row.
class TestErrorBox : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void errorsAreShown_data();
    void errorsAreShown();
    void quotedTextIsShownSafely_data();
    void quotedTextIsShownSafely();
    void textThatIsNotUtf8IsShortenedToo();
    void wrapsLongRuns_data();
    void wrapsLongRuns();
    void everySymbolShownHasAGlyph();
    void quotedTextCannotTurnTheSentenceAround_data();
    void quotedTextCannotTurnTheSentenceAround();
    void boxFitsOnTheScreen_data();
    void boxFitsOnTheScreen();
    void longTextIsInsideTheBox_data();
    void longTextIsInsideTheBox();
    void handlerWithoutErrorShowsNothing();
    void nextSlotOnTheSignalStillRuns();
    void activeWindowIsActiveAgain();
    void minimisedBoxComesBack();
};

void TestErrorBox::initTestCase()
{
    // The boxes are expected to carry this name as their title; unset, it would be the name of the
    // test's executable.
    QCoreApplication::setApplicationName(QStringLiteral("Vfocus"));
}

void TestErrorBox::errorsAreShown_data()
{
    // A row's value must have exactly the column's type, so each lambda below is wrapped in
    // std::function explicitly.
    QTest::addColumn<std::function<void()>>("handler");
    QTest::addColumn<QString>("shown");

    // clang-format off
    QTest::newRow("conversion error") << std::function<void()>([] { throw focus::EConvertError("'abc' is not a valid integer value"); }) << "'abc' is not a valid integer value.";
    QTest::newRow("overflow") << std::function<void()>([] { throw focus::EOverflow(); }) << "Floating point overflow.";
    // A message that already ends with a full stop gets no second one.
    QTest::newRow("ends with a full stop") << std::function<void()>([] { throw focus::Exception("Already closed."); }) << "Already closed.";
    QTest::newRow("not one of ours") << std::function<void()>([] { throw std::runtime_error("out of memory"); }) << "out of memory.";
    QTest::newRow("UTF-8 text") << std::function<void()>([] { throw focus::EConvertError("'\xC3\xA9t\xC3\xA9' is not a valid integer value"); }) << QString::fromUtf8("'\xC3\xA9t\xC3\xA9' is not a valid integer value.");
    // clang-format on
}

void TestErrorBox::errorsAreShown()
{
    QFETCH(std::function<void()>, handler);
    QFETCH(QString, shown);
    // Has to exist before the handler runs, so that the box is recorded.
    ErrorBoxes boxes;

    // False means that the handler threw; handlerWithoutErrorShowsNothing checks the opposite
    // answer.
    QVERIFY(!ui::runGuarded(handler));

    // QCOMPARE leaves the function when it fails, so the list is not indexed while empty.
    QCOMPARE(boxes.shown.size(), 1);
    QCOMPARE(boxes.shown[0].text, shown);
    QCOMPARE(boxes.shown[0].title, QStringLiteral("Vfocus"));
    QCOMPARE(boxes.shown[0].icon, QMessageBox::Critical);
    QCOMPARE(boxes.shown[0].buttons, QStringList{"OK"});
    // As plain text, a message holding "<b>" is shown as typed instead of being taken as markup.
    QCOMPARE(boxes.shown[0].shownAs, Qt::PlainText);
}

namespace {

// Takes a QString so that the rows can pass plain literals, which have no repeated() of their own.
QString repeated(const QString &piece, qsizetype count)
{
    return piece.repeated(count);
}

// The box's text for a width field holding `text`.
QString boxTextForWidth(const QString &text)
{
    return ui::errorBoxText(focus::notAValidValue(text.toStdString(), "floating point"));
}

// Ends with the full stop that errorBoxText adds to the message.
const QString notAWidth = QStringLiteral(" is not a valid floating point value.");
// Invisible and without width, it marks a place where a line may break.
const QChar zeroWidthSpace(0x200B);

} // namespace

void TestErrorBox::quotedTextIsShownSafely_data()
{
    QTest::addColumn<QString>("fieldText");
    QTest::addColumn<QString>("quotedAs");
    // Whether the box's text starts with a left-to-right mark, as one holding right-to-left text
    // does.
    QTest::addColumn<bool>("marked");

    // Half of the longest quotation shown whole: 200 characters pass untouched, and from 201 on
    // the first 100 and last 100 stay with an ellipsis between them.
    const QString sevens = repeated(QStringLiteral("7"), 100);
    // clang-format off
    QTest::newRow("abc") << "abc" << "abc" << false;
    QTest::newRow("empty") << "" << "" << false;
    QTest::newRow("markup") << "<b>1</b>" << "<b>1</b>" << false;
    QTest::newRow("e acute, left to right") << QString::fromUtf8("\xC3\xA9t\xC3\xA9") << QString::fromUtf8("\xC3\xA9t\xC3\xA9") << false;
    QTest::newRow("200 characters") << sevens + sevens << sevens + sevens << false;
    // The single 8 in the middle is the one character too many; the ellipsis takes its place.
    QTest::newRow("201 characters") << sevens + "8" + sevens << sevens + u'\u2026' + sevens << false;
    QTest::newRow("a million characters") << "1" + repeated("0", 999'998) + "2" << "1" + repeated("0", 99) + u'\u2026' + repeated("0", 99) + "2" << false;
    QTest::newRow("300 two-byte characters") << repeated(QString(QChar(0xE9)), 300) << repeated(QString(QChar(0xE9)), 100) + u'\u2026' + repeated(QString(QChar(0xE9)), 100) << false;
    // The limit counts whole characters: each of these takes two UTF-16 units, and still 100 are
    // kept on either side, none cut in half.
    QTest::newRow("300 characters outside the BMP") << repeated(QString::fromUcs4(U"\U0001F600"), 300) << repeated(QString::fromUcs4(U"\U0001F600"), 100) + u'\u2026' + repeated(QString::fromUcs4(U"\U0001F600"), 100) << false;
    QTest::newRow("line feed") << "1\n2" << QString::fromUtf8("1\u240A2") << false;
    // Carriage return and line feed each get a symbol of their own, so a pasted column stays on
    // one line and shows what it holds.
    QTest::newRow("CRLF column") << "2.5\r\n3\r\n" << QString::fromUtf8("2.5\u240D\u240A3\u240D\u240A") << false;
    QTest::newRow("tab, NUL and ESC") << QString("\t1") + QChar(0) + "\x1b[31m" << QString::fromUtf8("\u24091\u2400\u241B[31m") << false;
    // DEL has a symbol, NEL shares the one for a new line, and a control character without a
    // symbol becomes U+FFFD.
    QTest::newRow("DEL, NEL and CSI") << QString(QChar(0x7F)) + QChar(0x85) + QChar(0x9B) << QString::fromUtf8("\u2421\u2424\uFFFD") << false;
    QTest::newRow("line and paragraph separators") << QString(QChar(0x2028)) + QChar(0x2029) << QString::fromUtf8("\u2424\u2424") << false;
    // Each line is four characters with its line feed, so 100 characters are 25 lines at either
    // end.
    QTest::newRow("a column of 300 lines") << repeated("2.5\n", 300) << repeated(QString::fromUtf8("2.5\u240A"), 25) + u'\u2026' + repeated(QString::fromUtf8("2.5\u240A"), 25) << false;
    // Right-to-left text is isolated, what could not reorder the sentence is left as it is, and
    // embeddings, overrides and isolates are shown by their code points.
    QTest::newRow("right-to-left override") << QString(QChar(0x202E)) + "5.5" << QString::fromUtf8("\u27E8U+202E\u27E95.5") << false;
    // The quotation is wrapped in an isolate, U+2068 to U+2069, which keeps its direction from
    // spreading to the rest of the sentence.
    QTest::newRow("Hebrew") << QString::fromUtf8("\u05E9\u05DC\u05D5\u05DD") << QString::fromUtf8("\u2068\u05E9\u05DC\u05D5\u05DD\u2069") << true;
    QTest::newRow("Arabic-Indic digits") << QString::fromUtf8("\u0662\u066B\u0665") << QString::fromUtf8("\u2068\u0662\u066B\u0665\u2069") << true;
    QTest::newRow("stray isolate close, then override") << QString::fromUtf8("\u2069\u202E5.5") << QString::fromUtf8("\u27E8U+2069\u27E9\u27E8U+202E\u27E95.5") << false;
    // The typed U+2067 is spelt out and no longer acts, so the closing U+2069 ends the box's own
    // isolate and not the typed one.
    QTest::newRow("isolate left open") << QString::fromUtf8("\u2067\u05E9") << QString::fromUtf8("\u2068\u27E8U+2067\u27E9\u05E9\u2069") << true;
    // Were the typed U+2069 left as it is, it could end the box's isolate early.
    QTest::newRow("isolate closed") << QString::fromUtf8("\u2067\u05E9\u2069") << QString::fromUtf8("\u2068\u27E8U+2067\u27E9\u05E9\u27E8U+2069\u27E9\u2069") << true;
    QTest::newRow("embeddings and isolates") << QString::fromUtf8("\u202A\u202B\u202C\u202D\u2066\u2068") << QString::fromUtf8("\u27E8U+202A\u27E9\u27E8U+202B\u27E9\u27E8U+202C\u27E9\u27E8U+202D\u27E9\u27E8U+2066\u27E9\u27E8U+2068\u27E9") << false;
    QTest::newRow("left-to-right mark") << QString::fromUtf8("\u200E5") << QString::fromUtf8("\u200E5") << false;
    // clang-format on
}

void TestErrorBox::quotedTextIsShownSafely()
{
    QFETCH(QString, fieldText);
    QFETCH(QString, quotedAs);
    QFETCH(bool, marked);
    // A plain-text label takes its direction from the first strong character, and this mark in
    // front makes that left to right.
    const QString mark = marked ? QStringLiteral("\u200E") : QString();
    // Where lines may break in long runs is the business of wrapsLongRuns.
    QCOMPARE(boxTextForWidth(fieldText).remove(zeroWidthSpace),
             mark + u'\'' + quotedAs + u'\'' + notAWidth);
}

void TestErrorBox::textThatIsNotUtf8IsShortenedToo()
{
    // A million bytes that each continue a character none of them starts.
    const QString shown =
        ui::errorBoxText(std::runtime_error(std::string(1'000'000, '\x80'))).remove(zeroWidthSpace);
    // A loose bound: what matters is that a million bytes shrink to a few hundred characters, not
    // how many each bad byte turns into.
    QVERIFY2(shown.size() < 1000, qPrintable(QString::number(shown.size())));
    QVERIFY(shown.contains(u'\u2026'));
}

void TestErrorBox::wrapsLongRuns_data()
{
    QTest::addColumn<QString>("message");
    QTest::addColumn<QString>("shown");

    // The characters of a text, each on its own, or `count` times the same one.
    const auto each = [](const QString &text) { return text.split(QString(), Qt::SkipEmptyParts); };
    // For characters made of several UTF-16 units, which each() would cut apart, since it splits
    // at every unit.
    const auto times = [](qsizetype count, const QString &character) {
        return QStringList(count, character);
    };
    // Two code points, a letter and a combining accent, that show as one character.
    const QString acute = QStringLiteral("e\u0301");
    // One code point outside the BMP, stored as a surrogate pair.
    const QString boldA = QString::fromUcs4(U"\U0001D400");
    const QString digits = QStringLiteral("12345678901234567");
    // clang-format off
    QTest::newRow("short words") << "Floating point overflow" << "Floating point overflow.";
    // Fifteen digits and the full stop make 16 characters without a space, the longest run left
    // alone.
    QTest::newRow("16 characters") << "123456789012345." << "123456789012345.";
    // One character more, and a break is allowed between every two characters of the run.
    QTest::newRow("17 characters") << "1234567890123456." << each("1234567890123456.").join(zeroWidthSpace);
    // The full stop that is added counts as part of the run, so a break is allowed before it too.
    QTest::newRow("accents stay on their letters") << times(17, acute).join(QString()) << (times(17, acute) << ".").join(zeroWidthSpace);
    QTest::newRow("surrogate pairs stay whole") << times(17, boldA).join(QString()) << (times(17, boldA) << ".").join(zeroWidthSpace);
    // The run includes both quote marks, 19 characters in all. No break is put between the closing
    // quote and the space, where a line can break anyway.
    QTest::newRow("a long number in a sentence") << "'" + digits + "' is not a valid integer value" << (QStringList("'") << each(digits) << "' ").join(zeroWidthSpace) + "is not a valid integer value.";
    // clang-format on
}

void TestErrorBox::wrapsLongRuns()
{
    QFETCH(QString, message);
    QFETCH(QString, shown);
    QCOMPARE(ui::errorBoxText(std::runtime_error(message.toStdString())), shown);
}

void TestErrorBox::everySymbolShownHasAGlyph()
{
    // Every character the box shows in place of another, and the ellipsis of a shortened text.
    QString fieldText;
    // Collects the 32 control characters below the space and the 33 from DEL to U+009F.
    for (char16_t code = 0; code < 0xA0; ++code)
        if (code < 0x20 || code >= 0x7F)
            fieldText += QChar(code);
    fieldText += QStringView(u"\u2028\u2029\u202A\u202B\u202C\u202D\u202E\u2066\u2067\u2068\u2069");
    // With the 65 control characters and the 11 above, the sevens make 376 characters. That is
    // over the limit of 200, so an ellipsis appears, while all 76 special characters lie within
    // the first 100 and survive the shortening.
    fieldText += repeated(QStringLiteral("7"), 300);
    const QString shown = boxTextForWidth(fieldText);
    QVERIFY(shown.contains(u'\u2026'));

    // Laid out in the box's font as the box lays it out, fallback fonts included: a character no
    // installed font has comes out as glyph 0, the empty box.
    const QFont font = QApplication::font("QMessageBoxLabel");
    QStringList missing;
    // Goes by code points, so a character stored as a surrogate pair is looked up whole.
    for (const char32_t code : shown.toUcs4()) {
        const QString character = QString::fromUcs4(&code, 1);
        // Format characters such as the zero-width space and the direction marks draw nothing, so
        // a missing glyph would not be seen.
        if (QChar::category(code) == QChar::Other_Format || missing.contains(character))
            continue;
        QTextLayout layout(character, font);
        layout.beginLayout();
        layout.createLine();
        layout.endLayout();
        // A fallback font gives a run of its own, hence the look at each run instead of the first
        // alone.
        for (const QGlyphRun &run : layout.glyphRuns())
            if (run.glyphIndexes().contains(0))
                missing << character;
    }
    QVERIFY2(missing.isEmpty(), qPrintable(QStringLiteral("no glyph in %1 or its fallbacks for %2")
                                               .arg(font.family(), missing.join(u' '))));
}

namespace {

// How a text is laid out on one line: in a direction given, in the direction Unicode's
// algorithm finds for it, or as a plain-text label lays it out, in a text document whose
// paragraph takes the direction of its first strong character without skipping isolates.
enum class LaidOut { LeftToRight, InItsOwnDirection, AsALabel };

// The characters of the text that take room on its line, from left to right as they are shown.
QString asShown(const QString &text, LaidOut laidOut)
{
    // Reads a line back by position: it steps across in half pixels and asks which character lies
    // under each point, which yields the order on screen where the string only has the order in
    // memory.
    const auto read = [&](const QTextLine &line) {
        QString shown;
        int last = -1;
        for (qreal x = 0.25; x < line.naturalTextWidth(); x += 0.5) {
            const int i = line.xToCursor(x, QTextLine::CursorOnCharacter);
            // A character spans several steps but is added once, when the walk first enters it.
            // Format characters are left out, so the marks and isolates that the box adds do not
            // disturb the comparison.
            if (i != last && i < text.size() && text[i].category() != QChar::Other_Format)
                shown += text[i];
            last = i;
        }
        return shown;
    };
    if (laidOut == LaidOut::AsALabel) {
        QTextDocument document;
        document.setDefaultFont(QApplication::font("QMessageBoxLabel"));
        document.setPlainText(text);
        document.size(); // lays it out
        // Read inside this block, because the line belongs to the document's layout and the
        // document ends with the block.
        return read(document.begin().layout()->lineAt(0));
    }
    QTextLayout layout(text, QApplication::font());
    QTextOption option;
    // Auto finds the direction from the text itself; the fixed setting keeps the sentence left to
    // right whatever it quotes.
    option.setTextDirection(laidOut == LaidOut::LeftToRight ? Qt::LeftToRight
                                                            : Qt::LayoutDirectionAuto);
    layout.setTextOption(option);
    layout.beginLayout();
    const QTextLine line = layout.createLine();
    layout.endLayout();
    return read(line);
}

} // namespace

void TestErrorBox::quotedTextCannotTurnTheSentenceAround_data()
{
    QTest::addColumn<QString>("fieldText");
    // The LaidOut value travels as an int and is cast back in the test.
    QTest::addColumn<int>("laidOut");

    const QString override = QString(QChar(0x202E)) + "5.5";
    const QString hebrew = QString::fromUtf8("\u05E9\u05DC\u05D5\u05DD");
    const QString arabicAndDigits = QString::fromUtf8("\u0645\u0631\u062D\u0628\u0627 12");
    const int leftToRight = int(LaidOut::LeftToRight), own = int(LaidOut::InItsOwnDirection),
              label = int(LaidOut::AsALabel);
    // clang-format off
    QTest::newRow("override, left to right") << override << leftToRight;
    QTest::newRow("override, direction of the text") << override << own;
    QTest::newRow("override, as a label") << override << label;
    QTest::newRow("Hebrew, direction of the text") << hebrew << own;
    QTest::newRow("Hebrew, as a label") << hebrew << label;
    // Digits run left to right even within right-to-left text, so this row mixes both orders in
    // one quotation.
    QTest::newRow("Arabic and digits, as a label") << arabicAndDigits << label;
    QTest::newRow("stray isolate close, then override") << QString(QChar(0x2069)) + override << leftToRight;
    QTest::newRow("isolate left open, as a label") << QString::fromUtf8("\u2067\u05E9") << label;
    // clang-format on
}

void TestErrorBox::quotedTextCannotTurnTheSentenceAround()
{
    QFETCH(QString, fieldText);
    QFETCH(int, laidOut);
    // Whether the sentence reads left to right, with the quote first, showing its characters in
    // the order it shows them alone.
    const auto readsLeftToRight = [&](const QString &text, const QString &quote) {
        // The quotation is laid out alone in the same way and its order taken as given, so
        // right-to-left text may read right to left inside the quotes while the sentence around it
        // may not move.
        return asShown(text, LaidOut(laidOut)) ==
               u'\'' + asShown(quote, LaidOut(laidOut)) + u'\'' + notAWidth;
    };

    // The message as it stands shows the fault; the box's text does not.
    QVERIFY(!readsLeftToRight(u'\'' + fieldText + u'\'' + notAWidth, fieldText));
    const QString shown = boxTextForWidth(fieldText);
    // The quotation runs from the first quote mark to the last; this works because no row's field
    // text contains one. It is taken from the box's text, with the isolates and spelt-out
    // characters the box put in.
    const qsizetype start = shown.indexOf(u'\'') + 1;
    QVERIFY2(readsLeftToRight(shown, shown.mid(start, shown.lastIndexOf(u'\'') - start)),
             qPrintable(asShown(shown, LaidOut(laidOut))));
}

void TestErrorBox::boxFitsOnTheScreen_data()
{
    QTest::addColumn<QString>("fieldText");

    // clang-format off
    QTest::newRow("a million characters") << repeated("1234567890", 100'000);
    QTest::newRow("a column of 300 lines") << repeated("2.5\n", 300);
    // U+FDFD is a whole phrase drawn as one very wide character, so a limit on the number of
    // characters does not by itself keep the box narrow.
    QTest::newRow("a million wide characters") << repeated(QString(QChar(0xFDFD)), 1'000'000);
    // clang-format on
}

void TestErrorBox::boxFitsOnTheScreen()
{
    QFETCH(QString, fieldText);
    ErrorBoxes boxes;

    ui::ShowError(focus::notAValidValue(fieldText.toStdString(), "floating point"));

    QCOMPARE(boxes.shown.size(), 1);
    const ErrorBoxes::Shown &box = boxes.shown[0];
    // screenSpace and geometry are both taken from the record of the box, so the check holds for
    // any screen size.
    QVERIFY2(box.screenSpace.contains(box.geometry),
             qPrintable(QStringLiteral("box %1x%2, screen %3x%4")
                            .arg(box.geometry.width())
                            .arg(box.geometry.height())
                            .arg(box.screenSpace.width())
                            .arg(box.screenSpace.height())));
}

void TestErrorBox::longTextIsInsideTheBox_data()
{
    QTest::addColumn<QString>("fieldText");

    // clang-format off
    QTest::newRow("5,000 digits") << repeated("1234567890", 500);
    QTest::newRow("200 digits") << repeated("1234567890", 20);
    QTest::newRow("a column of 300 lines") << repeated("2.5\n", 300);
    QTest::newRow("300 characters outside the BMP") << repeated(QString::fromUcs4(U"\U0001F600"), 300);
    QTest::newRow("300 wide characters") << repeated(QString(QChar(0xFDFD)), 300);
    QTest::newRow("300 Arabic letters") << repeated(QString(QChar(0x0645)), 300);
    // Each override is spelt out as eight characters, so the text shown grows well beyond the
    // characters it quotes.
    QTest::newRow("300 overrides") << repeated(QString(QChar(0x202E)), 300);
    // clang-format on
}

void TestErrorBox::longTextIsInsideTheBox()
{
    QFETCH(QString, fieldText);
    ErrorBoxes boxes;

    ui::ShowError(focus::notAValidValue(fieldText.toStdString(), "floating point"));

    // The text laid out as the label lays it out, wrapped at its width: every line, from its
    // first character to its last, lies within the box.
    QCOMPARE(boxes.shown.size(), 1);
    const ErrorBoxes::Shown &box = boxes.shown[0];
    // The label's area lies within the box; the lines measured below then only have to fit that
    // area.
    QVERIFY(box.inside.contains(box.textArea));
    QTextLayout layout(box.text, box.font);
    QTextOption option;
    // Breaks come only where the text allows them, so a long run fits just because of its
    // zero-width spaces.
    option.setWrapMode(QTextOption::WordWrap);
    layout.setTextOption(option);
    layout.beginLayout();
    qreal height = 0;
    // createLine gives an invalid line once the text is used up.
    for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
        // Set before measuring, since the width decides where the line ends and the next one
        // begins.
        line.setLineWidth(box.textArea.width());
        // A piece that cannot be broken makes a line wider than the width it was given, which
        // would be cut off on screen.
        QVERIFY2(line.naturalTextWidth() <= box.textArea.width(),
                 qPrintable(QStringLiteral("a line %1 pixels wide in %2 from \"%3\"")
                                .arg(line.naturalTextWidth())
                                .arg(box.textArea.width())
                                .arg(box.text.mid(line.textStart(), line.textLength()))));
        height += line.height();
    }
    layout.endLayout();
    // One pixel of leeway, because the line heights add up as fractions while the label's area is
    // compared in pixels.
    QVERIFY2(height <= box.textArea.height() + 1,
             qPrintable(
                 QStringLiteral("%1 pixels of text in %2").arg(height).arg(box.textArea.height())));
    QVERIFY(box.screenSpace.contains(box.geometry));
}

void TestErrorBox::handlerWithoutErrorShowsNothing()
{
    ErrorBoxes boxes;
    bool ran = false;
    // True says that the handler ran to its end; the flag shows that it was really called.
    QVERIFY(ui::runGuarded([&] { ran = true; }));
    QVERIFY(ran);
    QCOMPARE(boxes.shown.size(), 0);
}

void TestErrorBox::nextSlotOnTheSignalStillRuns()
{
    ErrorBoxes boxes;
    QPushButton button;
    int secondRuns = 0;
    // Connected first, so it throws before the second slot's turn. Each guarded slot deals with
    // its own error, and nothing escapes into the signal to stop the slots after it.
    QObject::connect(&button, &QPushButton::clicked, &button,
                     ui::guarded([] { throw focus::EZeroDivide(); }));
    QObject::connect(&button, &QPushButton::clicked, &button, ui::guarded([&] { ++secondRuns; }));

    button.click();
    button.click();

    // Two clicks give two runs and two boxes: an error in one click does not spoil the next
    // either.
    QCOMPARE(secondRuns, 2);
    QCOMPARE(boxes.shown.size(), 2);
    QCOMPARE(boxes.shown[1].text, QStringLiteral("Floating point division by zero."));
}

void TestErrorBox::activeWindowIsActiveAgain()
{
    ErrorBoxes boxes;
    QWidget window;
    window.show();
    // The window must be active before the box opens, or its being active at the end would prove
    // nothing.
    QVERIFY(QTest::qWaitForWindowActive(&window));

    ui::ShowError(focus::EInvalidOp());

    QCOMPARE(boxes.shown.size(), 1);
    QCOMPARE(boxes.shown[0].modality, Qt::ApplicationModal);
    // Without a parent the box belongs to no window; application modality is what blocks the
    // others meanwhile.
    QCOMPARE(boxes.shown[0].parent, nullptr);
    // A title and a close button, and no way to minimise or maximise the box.
    const Qt::WindowFlags buttons = Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                                    Qt::WindowCloseButtonHint | Qt::WindowMinimizeButtonHint |
                                    Qt::WindowMaximizeButtonHint;
    // CustomizeWindowHint switches off the default title bar buttons, so only those named remain.
    QCOMPARE(boxes.shown[0].flags & buttons,
             Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);
    QCOMPARE(boxes.shown[0].flags & Qt::WindowType_Mask, Qt::Dialog);
    // Retries for a while, because the window system hands activation back some time after the box
    // has closed.
    QTRY_COMPARE(QApplication::activeWindow(), &window);
}

// No ErrorBoxes object takes part here, so the test finds the box and closes it itself. ShowError
// returns only when the box is closed, and until then the two timers do the work from within the
// box's event loop.
void TestErrorBox::minimisedBoxComesBack()
{
    // Minimises the box once, as a window manager may, then waits to see it on show again.
    bool minimised = false, cameBack = false;
    QTimer poll;
    QObject::connect(&poll, &QTimer::timeout, &poll, [&] {
        // Null until the box is up; the next tick, 5 ms later, looks again.
        auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget());
        if (!box)
            return;
        if (!minimised) {
            box->showMinimized();
            // Set so that the box is minimised once only; later ticks just wait for it to return
            // without help from the test.
            minimised = true;
        } else if (!box->isMinimized() && box->isVisible()) {
            cameBack = true;
            // Clicking the button closes the box and lets ShowError return.
            box->buttons().constFirst()->click();
        }
    });
    poll.start(5);
    // If the box stays minimised, this closes it after two seconds, so the test fails at cameBack
    // instead of waiting for ever.
    QTimer giveUp;
    QObject::connect(&giveUp, &QTimer::timeout, &giveUp, [] {
        if (auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget()))
            box->buttons().constFirst()->click();
    });
    giveUp.start(2000);

    ui::ShowError(focus::EOverflow());

    // Checked first to tell a box that was never found from one that did not come back.
    QVERIFY(minimised);
    QVERIFY(cameBack);
}

// Supplies main() with the application object that widgets need. The moc output is included below
// because a Q_OBJECT class defined in a source file needs its generated code in the same
// translation unit.
QTEST_MAIN(TestErrorBox)
#include "error_box_test.moc"
