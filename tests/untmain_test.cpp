/*
 * Drives the real window with key, mouse, clipboard and input method events and checks what its
 * fields, its error boxes and assistive technology then show. Each test row gets a fresh window
 * and a fresh ErrorBoxes object, which records the boxes that appear. Input takes one of two ways
 * into a field: typed text passes the key filter, while text set or pasted goes round it, which is
 * how invalid texts get there. A click on the button then leads to results, to a focused empty
 * field or to one recorded box. The decimal separator depends on LC_ALL, which several tests
 * change.
 */
#include "error_boxes.h"

#include "focus/calculate_focus.h"
#include "ui/readable_grey.h"
#include "ui/untMain.h"

#include <QAccessible>
#include <QClipboard>
#include <QFontInfo>
#include <QImage>
#include <QInputMethodEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>
#include <QtGui/private/qguiapplication_p.h>
#include <QtGui/qpa/qplatformaccessibility.h>
#include <QtGui/qpa/qplatformintegration.h>

#include <limits>
#include <memory>

using focus::TFocusField;
using ui::TfrmMain;

namespace {

// Types one character the way a keyboard does: the key's code and the text it produces, which
// for a character outside the BMP is two UTF-16 units in one event.
void typeCharacter(QWidget *target, const QString &character)
{
    // Reads a whole code point, so that a surrogate pair counts as one character. The text must
    // not be empty, as constFirst() needs an element.
    const char32_t code = character.toUcs4().constFirst();
    // Characters outside printable ASCII keep this key, so for them the event's text is all that
    // tells the receiver what was typed.
    Qt::Key key = Qt::Key_unknown;
    if (code == u'\b')
        key = Qt::Key_Backspace;
    else if (code == u' ')
        key = Qt::Key_Space;
    else if (code > 32 && code < 127)
        key = Qt::Key(character.toUpper().at(0).unicode());
    // Click sends a press and a release. The text is passed explicitly, so that the event carries
    // just this character, whatever the key code would suggest.
    QTest::sendKeyEvent(QTest::Click, target, key, character, Qt::NoModifier);
}

void typeText(QWidget *target, const QString &text)
{
    // Goes by code points, not by UTF-16 units: U+1F600 is typed once, not as two half characters.
    for (const char32_t code : text.toUcs4())
        typeCharacter(target, QString::fromUcs4(&code, 1));
}

} // namespace

// QTestLib runs each private slot as a test, with init() and cleanup() around each data row.
// Q_OBJECT in a .cpp file needs the include of the .moc file at the end.
class TestFrmMain : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();

    // The slot whose name ends in _data fills the table for the test of the same name, and the
    // test then runs once for each row. The link is the name alone, so both must be renamed
    // together.
    void keyFilter_data();
    void keyFilter();
    void everyInputFieldIsFiltered();
    void charactersReachingTheWindowAreFiltered();
    void keysThatTypeNoCharacterWork();
    void modifiedKeys_data();
    void modifiedKeys();
    void commaLocaleTypesItsSeparator();
    void typedSeparatorFollowsLocaleChange();
    void inputMethodCommitsAreFiltered();
    void pastedTextIsNotFiltered();

    void tabOrderRoundTrip();
    void emptyFieldTakesTheFocus_data();
    void emptyFieldTakesTheFocus();
    void resultsAreWritten_data();
    void resultsAreWritten();
    void errorIsShownAndResultsStay_data();
    void errorIsShownAndResultsStay();
    void buttonKeysCalculate_data();
    void buttonKeysCalculate();
    void separatorIsReadAgainOnLocaleChange();

    void controlGeometry_data();
    void controlGeometry();
    void windowClientSize();
    void resizingMovesNothing();
    void fieldsAndAccessibleNames();
    void assistiveTechnology();
    void resultsAreGreyedInAGreyThatCanBeRead();
    void readableGrey_data();
    void readableGrey();

private:
    // Fills the six input fields row by row: Distance 1, FWHM 1, Distance 2 ...
    void fillRows(const QStringList &rowTexts);
    QList<QLineEdit *> inputFieldsByRow() const;

    // Declared before the window, so that it is destroyed after it, in the same order as in
    // cleanup().
    std::unique_ptr<ErrorBoxes> errorBoxes;
    // Its controls are reached directly as members. A test that needs another locale from the
    // start replaces the window that init() made.
    std::unique_ptr<TfrmMain> window;
};

// The error boxes are expected to carry this name as their title, so it is set before any test
// runs.
void TestFrmMain::initTestCase()
{
    QCoreApplication::setApplicationName(QStringLiteral("Dovu"));
}

void TestFrmMain::init()
{
    // Tests that switch to a German locale do not switch back themselves in every case, so it is
    // reset here, before the window is built and reads its separator.
    qputenv("LC_ALL", "C");
    // Made before the window, so that it is already there for any box the window might show.
    errorBoxes = std::make_unique<ErrorBoxes>();
    window = std::make_unique<TfrmMain>();
    window->show();
    // Focus and key tests depend on an active window. When this check fails, QTestLib skips the
    // test itself.
    QVERIFY(QTest::qWaitForWindowActive(window.get()));
}

void TestFrmMain::cleanup()
{
    // The window goes first, while the object that records its boxes still exists.
    window.reset();
    errorBoxes.reset();
}

// The order is that of focusFieldsByRow: index 0 is edPos1, 1 is edFWHM1, 2 is edPos2, and so on
// to edFWHM3 at 5. The row lists and rowIndex in the tests count on it.
QList<QLineEdit *> TestFrmMain::inputFieldsByRow() const
{
    QList<QLineEdit *> fields;
    for (const TFocusField field : focus::focusFieldsByRow)
        fields << window->editFor(field);
    return fields;
}

// setText() produces no key events, so the filter does not see these texts, and a test can place
// "abc" or "2,5" in a field. A list that is too short leaves the remaining fields empty, as
// value() then returns an empty string.
void TestFrmMain::fillRows(const QStringList &rowTexts)
{
    const QList<QLineEdit *> fields = inputFieldsByRow();
    for (qsizetype i = 0; i < fields.size(); ++i)
        fields[i]->setText(rowTexts.value(i));
}

void TestFrmMain::keyFilter_data()
{
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("shown");

    // clang-format off
    QTest::newRow("letters") << "abcXYZ" << "";
    QTest::newRow("space") << " " << "";
    QTest::newRow("plus") << "+" << "";
    // init() sets the C locale, whose separator is the full stop, so the comma is dropped here.
    // The German locale tests below expect it to be kept.
    QTest::newRow("comma") << "," << "";
    // Each character is judged by itself: the e goes, and the digits on both sides close up to 15.
    QTest::newRow("exponent e") << "1e5" << "15";
    QTest::newRow("exponent E") << "1E5" << "15";
    QTest::newRow("code 128") << QString(QChar(0x80)) << "";
    QTest::newRow("e acute") << QString(QChar(0xE9)) << "";
    // The character arrives as two UTF-16 units in one event and has to be dropped whole, without
    // leaving half of the pair.
    QTest::newRow("outside the BMP") << QString::fromUcs4(U"\U0001F600") << "";
    QTest::newRow("digits") << "0123456789" << "0123456789";
    QTest::newRow("dot and minus") << ".-" << ".-";
    // The filter does not check that the characters form a number. This text stays in the field,
    // and reading it fails later, when the button is pressed.
    QTest::newRow("1 - . 2 . -") << "1-.2.-" << "1-.2.-";
    // Backspace arrives with a control character as its text, yet it has to reach the field: 12
    // becomes 1.
    QTest::newRow("backspace") << "12\b" << "1";
    // Drops a, the space, + and the comma one by one and keeps the five digits in their order.
    QTest::newRow("letters among digits") << "1a2 3+4,5" << "12345";
    // clang-format on
}

void TestFrmMain::keyFilter()
{
    QFETCH(QString, typed);
    QFETCH(QString, shown);
    window->edFWHM2->setFocus();
    typeText(window->edFWHM2, typed);
    QCOMPARE(window->edFWHM2->text(), shown);
}

// The letter and the space are dropped on either side of a kept digit, so an input field that the
// filter misses would show "x7 ".
void TestFrmMain::everyInputFieldIsFiltered()
{
    for (QLineEdit *field : inputFieldsByRow()) {
        field->setFocus();
        typeText(field, QStringLiteral("x7 "));
        QCOMPARE(field->text(), QStringLiteral("7"));
    }
}

void TestFrmMain::charactersReachingTheWindowAreFiltered()
{
    // A discarded key is consumed before the window sees it; a kept one the window ignores.
    QKeyEvent letter(QEvent::KeyPress, Qt::Key_A, Qt::NoModifier, QStringLiteral("a"));
    // Sent to the window itself, not to a field. A key event starts out accepted, so the letter
    // stays accepted when the filter consumes it, and the digit loses that mark when the window
    // ignores it.
    QCoreApplication::sendEvent(window.get(), &letter);
    QVERIFY(letter.isAccepted());

    QKeyEvent digit(QEvent::KeyPress, Qt::Key_1, Qt::NoModifier, QStringLiteral("1"));
    QCoreApplication::sendEvent(window.get(), &digit);
    QVERIFY(!digit.isAccepted());
}

void TestFrmMain::keysThatTypeNoCharacterWork()
{
    // The text goes from 123 to 23 by Home and Delete, then to 234 by End and a typed 4. Were
    // these keys judged by their text, Delete would be lost, as 127 is no digit.
    QLineEdit *field = window->edPos1;
    typeText(field, QStringLiteral("123"));
    QTest::keyClick(field, Qt::Key_Home);
    // The Delete key's text is the control character 127 on X11.
    QTest::sendKeyEvent(QTest::Click, field, Qt::Key_Delete, QString(QChar(127)), Qt::NoModifier);
    QCOMPARE(field->text(), QStringLiteral("23"));
    QTest::keyClick(field, Qt::Key_End);
    typeText(field, QStringLiteral("4"));
    QCOMPARE(field->text(), QStringLiteral("234"));

    // Ctrl+Z, both as X11 reports it (the control code) and with the letter as its text.
    QTest::sendKeyEvent(QTest::Click, field, Qt::Key_Z, QString(QChar(0x1A)), Qt::ControlModifier);
    // Undo takes back the 4 alone, from 234 to 23.
    QCOMPARE(field->text(), QStringLiteral("23"));
    // Gives the second undo something to take back: 235 becomes 23 again. An undo that was
    // swallowed would leave the 5.
    typeText(field, QStringLiteral("5"));
    QTest::sendKeyEvent(QTest::Click, field, Qt::Key_Z, QStringLiteral("z"), Qt::ControlModifier);
    QCOMPARE(field->text(), QStringLiteral("23"));

    // Ctrl+A, Ctrl+X, Ctrl+V: cut everything and paste it into the next field.
    QTest::sendKeyEvent(QTest::Click, field, Qt::Key_A, QString(QChar(0x01)), Qt::ControlModifier);
    // The cut fills the clipboard that the paste below reads, so this sequence has to stay in
    // order.
    QTest::sendKeyEvent(QTest::Click, field, Qt::Key_X, QString(QChar(0x18)), Qt::ControlModifier);
    QCOMPARE(field->text(), QString());
    window->edFWHM1->setFocus();
    QTest::sendKeyEvent(QTest::Click, window->edFWHM1, Qt::Key_V, QString(QChar(0x16)),
                        Qt::ControlModifier);
    QCOMPARE(window->edFWHM1->text(), QStringLiteral("23"));
}

// Each row is one key pressed after "12" has been typed. The two expected texts differ where the
// plain edit would insert a character that the filter drops, and are equal for the rest.
void TestFrmMain::modifiedKeys_data()
{
    QTest::addColumn<int>("key");
    QTest::addColumn<int>("modifiers");
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("afterUndo");
    // What a line edit without the filter shows, text then [selection], and what the field shows.
    QTest::addColumn<QString>("lineEditShows");
    QTest::addColumn<QString>("fieldShows");

    // Plain ints, because the test columns hold int; the test turns them back into Qt's types.
    const int meta = Qt::MetaModifier, ctrl = Qt::ControlModifier, alt = Qt::AltModifier,
              shift = Qt::ShiftModifier, keypad = Qt::KeypadModifier;
    // Keys that type their text whatever the modifier: judged like plain keys.
    // clang-format off
    QTest::newRow("Super+A") << int(Qt::Key_A) << meta << "a" << false << "12a[]" << "12[]";
    QTest::newRow("Super+Shift+B") << int(Qt::Key_B) << (meta | shift) << "B" << false << "12B[]" << "12[]";
    QTest::newRow("Super+Space") << int(Qt::Key_Space) << meta << " " << false << "12 []" << "12[]";
    QTest::newRow("Super+plus") << int(Qt::Key_Plus) << meta << "+" << false << "12+[]" << "12[]";
    // Ctrl together with Alt does type its character, unlike Ctrl alone, so the filter has to
    // judge this key instead of leaving it as a shortcut.
    QTest::newRow("Ctrl+Alt+plus") << int(Qt::Key_Plus) << (ctrl | alt) << "+" << false << "12+[]" << "12[]";
    QTest::newRow("Alt+E") << int(Qt::Key_E) << alt << "e" << false << "12e[]" << "12[]";
    // The keypad modifier makes the difference: Ctrl alone with a letter types nothing in the rows
    // below, but Ctrl with a keypad key does.
    QTest::newRow("Ctrl+keypad plus") << int(Qt::Key_Plus) << (ctrl | keypad) << "+" << false << "12+[]" << "12[]";
    // This character is typed in spite of Ctrl+Shift, whereas Z with the same modifiers is a redo.
    // The modifiers alone thus do not decide whether a key types.
    QTest::newRow("Ctrl+Shift+zero-width non-joiner") << int(Qt::Key_unknown) << (ctrl | shift) << QString(QChar(0x200C)) << false << QString("12") + QChar(0x200C) + "[]" << "12[]";
    QTest::newRow("Super+comma") << int(Qt::Key_Comma) << meta << "," << false << "12,[]" << "12[]";
    // Shows that the filter does not simply drop all keys with Super held: the 1 is kept, and 12
    // becomes 121.
    QTest::newRow("Super+1") << int(Qt::Key_1) << meta << "1" << false << "121[]" << "121[]";
    QTest::newRow("Ctrl+Alt+1") << int(Qt::Key_1) << (ctrl | alt) << "1" << false << "121[]" << "121[]";
    QTest::newRow("Super+minus") << int(Qt::Key_Minus) << meta << "-" << false << "12-[]" << "12-[]";
    // Keys that type nothing: the filter leaves them to the edit, which acts on them as it would
    // without the filter.
    QTest::newRow("Ctrl+Q") << int(Qt::Key_Q) << ctrl << "q" << false << "12[]" << "12[]";
    // The selection in brackets is what shows that the key worked, since the text stays 12.
    QTest::newRow("Ctrl+A as a") << int(Qt::Key_A) << ctrl << "a" << false << "12[12]" << "12[12]";
    // Undo takes back all of the typed 12 and leaves the field empty.
    QTest::newRow("Ctrl+Z as z") << int(Qt::Key_Z) << ctrl << "z" << false << "[]" << "[]";
    // Needs the earlier undo: 12 is typed, undone to nothing, and brought back by this redo.
    QTest::newRow("Ctrl+Shift+Z as Z after Ctrl+Z") << int(Qt::Key_Z) << (ctrl | shift) << "Z" << true << "12[]" << "12[]";
    // The 9 comes from the clipboard, which the test fills before it presses any key.
    QTest::newRow("Ctrl+V as v") << int(Qt::Key_V) << ctrl << "v" << false << "129[]" << "129[]";
    QTest::newRow("Shift+Insert") << int(Qt::Key_Insert) << shift << "" << false << "129[]" << "129[]";
    // Deletes the word before the cursor, here the whole 12, and not just the 2.
    QTest::newRow("Ctrl+Backspace") << int(Qt::Key_Backspace) << ctrl << QString(QChar(u'\b')) << false << "[]" << "[]";
    // clang-format on
}

void TestFrmMain::modifiedKeys()
{
    QFETCH(int, key);
    QFETCH(int, modifiers);
    QFETCH(QString, text);
    QFETCH(bool, afterUndo);
    QFETCH(QString, lineEditShows);
    QFETCH(QString, fieldShows);
    // The content for the two rows that paste, Ctrl+V and Shift+Insert.
    QApplication::clipboard()->setText(QStringLiteral("9"));
    // Adds the selected text in brackets, so that a key which selects without changing the text
    // can be told from one that does nothing.
    const auto state = [](const QLineEdit &edit) {
        return edit.text() + u'[' + edit.selectedText() + u']';
    };
    // Puts either edit through the same steps, so that a difference between the two results can
    // come from the filter alone.
    const auto press = [&](QLineEdit &edit) {
        edit.setFocus();
        typeText(&edit, QStringLiteral("12"));
        if (afterUndo)
            QTest::sendKeyEvent(QTest::Click, &edit, Qt::Key_Z, QString(QChar(0x1A)),
                                Qt::ControlModifier);
        QTest::sendKeyEvent(QTest::Click, &edit, Qt::Key(key), text,
                            Qt::KeyboardModifiers(modifiers));
    };

    // The line edit alone shows which keys Qt types: the filter must judge exactly those.
    QLineEdit lineEdit;
    // Compared first, and a failed QCOMPARE ends the row. If Qt itself handles a key otherwise
    // than the table says, the failure points to the plain edit and not to the filter.
    press(lineEdit);
    QCOMPARE(state(lineEdit), lineEditShows);

    press(*window->edFWHM2);
    QCOMPARE(state(*window->edFWHM2), fieldShows);
}

void TestFrmMain::commaLocaleTypesItsSeparator()
{
    // The window from init() has read its separator under the C locale already, so the variable is
    // changed first and then a new window is built.
    qputenv("LC_ALL", "de_DE.UTF-8");
    window = std::make_unique<TfrmMain>();
    window->show();
    QVERIFY(QTest::qWaitForWindowActive(window.get()));

    // The expected results follow from these rows. The first two points fall by 0.5 for each 100
    // steps and would reach 1.5 at 1200. Halfway between that and 1450, where 1.5 was measured,
    // lies 1325. The falling line would reach 0 at 1500, which is 175 from 1325, and twice that is
    // 350.
    const QStringList rows{"1000", "2,5", "1100", "2", "1450", "1,5"};
    const QList<QLineEdit *> fields = inputFieldsByRow();
    for (qsizetype i = 0; i < fields.size(); ++i) {
        fields[i]->setFocus();
        typeText(fields[i], rows[i]);
        QCOMPARE(fields[i]->text(), rows[i]);
    }
    QTest::mouseClick(window->btnCalculate, Qt::LeftButton);

    QCOMPARE(window->edBestFocus->text(), QStringLiteral("1325"));
    QCOMPARE(window->edUncertainty->text(), QStringLiteral("350"));
    QCOMPARE(errorBoxes->shown.size(), 0);
    // The full stop still types, and still fails to read there.
    window->edFWHM1->clear();
    typeText(window->edFWHM1, QStringLiteral("2.5"));
    QCOMPARE(window->edFWHM1->text(), QStringLiteral("2.5"));
}

void TestFrmMain::typedSeparatorFollowsLocaleChange()
{
    QLineEdit *field = window->edFWHM1;
    field->setFocus();
    typeText(field, QStringLiteral("2,5"));
    // Under the C locale the comma is dropped while typing, so 2,5 ends up as 25.
    QCOMPARE(field->text(), QStringLiteral("25"));

    qputenv("LC_ALL", "de_DE.UTF-8");
    QEvent announcement(QEvent::LocaleChange);
    // A changed variable has no effect until this event reaches the application;
    // separatorIsReadAgainOnLocaleChange() checks that side.
    QCoreApplication::sendEvent(qApp, &announcement);
    field->clear();
    typeText(field, QStringLiteral("2,5"));
    QCOMPARE(field->text(), QStringLiteral("2,5"));

    qputenv("LC_ALL", "C");
    // Back again as well, so the comma must be dropped once more rather than stay allowed after it
    // was allowed once.
    QCoreApplication::sendEvent(qApp, &announcement);
    field->clear();
    typeText(field, QStringLiteral("2,5"));
    QCOMPARE(field->text(), QStringLiteral("25"));
}

void TestFrmMain::inputMethodCommitsAreFiltered()
{
    QLineEdit *field = window->edPos2;
    field->setFocus();
    // Text from an input method arrives without key events, so a filter that looked at keys alone
    // would let it through.
    QInputMethodEvent commit;
    // One commit can hold several characters, and the kept ones must survive: of 1a,2é the field
    // gets 12.
    commit.setCommitString(QStringLiteral("1a,2") + QChar(0xE9));
    QCoreApplication::sendEvent(field, &commit);
    QCOMPARE(field->text(), QStringLiteral("12"));

    QInputMethodEvent letterOnly;
    // A commit of which nothing is left must leave the present text alone and not clear it.
    letterOnly.setCommitString(QStringLiteral("x"));
    QCoreApplication::sendEvent(field, &letterOnly);
    QCOMPARE(field->text(), QStringLiteral("12"));
}

void TestFrmMain::pastedTextIsNotFiltered()
{
    // Each of these characters would be dropped if typed. Pasted, they all arrive, and a bad text
    // is reported when the button is pressed.
    QApplication::clipboard()->setText(QStringLiteral("abc +,e"));
    window->edPos1->setFocus();
    QTest::keyClick(window->edPos1, Qt::Key_V, Qt::ControlModifier);
    QCOMPARE(window->edPos1->text(), QStringLiteral("abc +,e"));
}

void TestFrmMain::tabOrderRoundTrip()
{
    // A newly shown window has the focus in the first position field, which is also where the
    // round starts.
    QCOMPARE(QApplication::focusWidget(), window->edPos1);

    QList<QWidget *> expected;
    for (QLineEdit *field : inputFieldsByRow())
        expected << field;
    expected << window->btnCalculate;
    // The first entry moves to the end, so the list reads edFWHM1, edPos2, edFWHM2, edPos3,
    // edFWHM3, btnCalculate, edPos1. The two result fields are not in it, as they are disabled.
    expected.move(0, expected.size() - 1); // Tab from edPos1 first reaches edFWHM1 ...

    for (QWidget *next : expected) {
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        QCOMPARE(QApplication::focusWidget(), next);
    }
    // The round has ended on edPos1, so one step back has to wrap round to the button.
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Backtab);
    QCOMPARE(QApplication::focusWidget(), window->btnCalculate);
}

void TestFrmMain::emptyFieldTakesTheFocus_data()
{
    QTest::addColumn<QStringList>("rows");
    QTest::addColumn<QString>("focused");

    // clang-format off
    QTest::newRow("all empty") << QStringList{"", "", "", "", "", ""} << "edPos1";
    QTest::newRow("only edPos3") << QStringList{"1000", "5", "1100", "4", "", "3"} << "edPos3";
    // The empty fields are looked for before anything is read: no error for the bad texts.
    QTest::newRow("only edFWHM3, others bad") << QStringList{"x", "abc", "1100", "4", "1400", ""} << "edFWHM3";
    // Both edFWHM1 and edPos3 are empty. All positions are looked at before the widths, so edPos3
    // takes the focus although edFWHM1 comes earlier by rows.
    QTest::newRow("positions before widths") << QStringList{"1000", "", "1100", "4", "", "3"} << "edPos3";
    // edPos1 holds a space and is passed over, which leaves edFWHM2 as the first empty field.
    QTest::newRow("a space is not empty") << QStringList{" ", "5", "1100", "", "1400", "3"} << "edFWHM2";
    // clang-format on
}

void TestFrmMain::emptyFieldTakesTheFocus()
{
    QFETCH(QStringList, rows);
    QFETCH(QString, focused);
    ErrorBoxes &boxes = *errorBoxes;
    fillRows(rows);
    // Marks that a calculation would overwrite, so that the checks below can tell untouched
    // results from new ones.
    window->edBestFocus->setText(QStringLiteral("1"));
    window->edUncertainty->setText(QStringLiteral("2"));
    // The focus starts on the button, so that finding it in a field afterwards shows that the
    // click moved it there.
    window->btnCalculate->setFocus();

    QTest::mouseClick(window->btnCalculate, Qt::LeftButton);

    QCOMPARE(QApplication::focusWidget()->objectName(), focused);
    QCOMPARE(window->edBestFocus->text(), QStringLiteral("1"));
    QCOMPARE(window->edUncertainty->text(), QStringLiteral("2"));
    QCOMPARE(boxes.shown.size(), 0);
}

void TestFrmMain::resultsAreWritten_data()
{
    QTest::addColumn<QStringList>("rows");
    QTest::addColumn<QString>("bestFocus");
    QTest::addColumn<QString>("uncertainty");

    // clang-format off
    QTest::newRow("worked example") << QStringList{"1000", "5", "1100", "4", "1400", "3"} << "1300" << "400";
    // The worked example moved down by 2000: the best focus moves with it, while the uncertainty
    // stays 400.
    QTest::newRow("negative best focus") << QStringList{"-1000", "5", "-900", "4", "-600", "3"} << "-700" << "400";
    QTest::newRow("spaces the readers allow") << QStringList{" 1000", " 5 ", "1100", "4", "1400", "3 "} << "1300" << "400";
    // The positions are close to the lower end of a 32-bit integer. The sum of two of them lies
    // beyond it, so the middle must not be worked out in that type.
    QTest::newRow("eleven characters, wider than the field") << QStringList{"-1999999000", "5", "-1999998900", "4", "-1999998600", "3"} << "-1999998700" << "400";
    // clang-format on
}

void TestFrmMain::resultsAreWritten()
{
    QFETCH(QStringList, rows);
    QFETCH(QString, bestFocus);
    QFETCH(QString, uncertainty);
    ErrorBoxes &boxes = *errorBoxes;
    fillRows(rows);
    window->btnCalculate->setFocus();

    QTest::mouseClick(window->btnCalculate, Qt::LeftButton);

    QCOMPARE(window->edBestFocus->text(), bestFocus);
    QCOMPARE(window->edUncertainty->text(), uncertainty);
    // A successful calculation leaves the focus on the button, unlike an empty field, which takes
    // it.
    QCOMPARE(QApplication::focusWidget(), window->btnCalculate);
    QCOMPARE(boxes.shown.size(), 0);

    // Each result is shown from its first character, and whole in its tooltip and to assistive
    // technology, however little of it the field has room for.
    for (QLineEdit *field : {window->edBestFocus, window->edUncertainty}) {
        field->grab(); // scrolls the text as painting does
        // The position at the left edge is 0 when the text starts there. In a field scrolled to
        // its end it would be higher.
        QCOMPARE(field->cursorPositionAt(QPoint(0, field->height() / 2)), 0);
        QCOMPARE(field->toolTip(), field->text());
        QCOMPARE(QAccessible::queryAccessibleInterface(field)->text(QAccessible::Value),
                 field->text());
    }
}

void TestFrmMain::errorIsShownAndResultsStay_data()
{
    // An index in the order of inputFieldsByRow(): 1 is edFWHM1, 2 is edPos2, 3 is edFWHM2. Text
    // in "typed" passes the key filter, text in "pasted" goes round it.
    QTest::addColumn<int>("rowIndex");
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("pasted");
    QTest::addColumn<QString>("message");

    // clang-format off
    QTest::newRow("letters in a width") << 3 << "" << "abc" << "'abc' is not a valid floating point value.";
    QTest::newRow("typed 1 - . 2 . -") << 1 << "1-.2.-" << "" << "'1-.2.-' is not a valid floating point value.";
    // The filter lets the full stop into position fields too, so the mistake shows up when the
    // text is read as an integer.
    QTest::newRow("fraction in a position") << 2 << "12.5" << "" << "'12.5' is not a valid integer value.";
    // A box that took its text as rich text would show a bold 1 here, which is why the test also
    // checks the box's text format.
    QTest::newRow("markup shown as typed") << 0 << "" << "<b>1</b><img src=x>" << "'<b>1</b><img src=x>' is not a valid integer value.";
    // Both texts are valid numbers, but edFWHM1 already holds 5, so the difference of the first
    // two widths is 0.
    QTest::newRow("first two widths equal") << 3 << "5" << "" << "Floating point division by zero.";
    // clang-format on
}

void TestFrmMain::errorIsShownAndResultsStay()
{
    QFETCH(int, rowIndex);
    QFETCH(QString, typed);
    QFETCH(QString, pasted);
    QFETCH(QString, message);
    ErrorBoxes &boxes = *errorBoxes;
    // Calculates once with valid input, so that there are results which the failed attempt could
    // wrongly clear or change.
    fillRows({"1000", "5", "1100", "4", "1400", "3"});
    QTest::mouseClick(window->btnCalculate, Qt::LeftButton);
    QCOMPARE(window->edBestFocus->text(), QStringLiteral("1300"));

    QLineEdit *field = inputFieldsByRow().at(rowIndex);
    // Also clears the valid text when "pasted" is empty, so the typed characters do not get added
    // to it.
    field->setText(pasted);
    field->setFocus();
    typeText(field, typed);
    window->edPos1->setFocus();
    QTest::mouseClick(window->btnCalculate, Qt::LeftButton);

    QCOMPARE(boxes.shown.size(), 1);
    const ErrorBoxes::Shown &box = boxes.shown.constFirst();
    QCOMPARE(box.text, message);
    QCOMPARE(box.title, QStringLiteral("Dovu"));
    QCOMPARE(box.icon, QMessageBox::Critical);
    QCOMPARE(box.buttons, QStringList{"OK"});
    QCOMPARE(box.shownAs, Qt::PlainText);
    QCOMPARE(box.modality, Qt::ApplicationModal);
    QCOMPARE(box.parent, nullptr);

    QCOMPARE(window->edBestFocus->text(), QStringLiteral("1300"));
    QCOMPARE(window->edUncertainty->text(), QStringLiteral("400"));
    // The window system hands activation back some time after the box has closed, so this waits
    // for it instead of checking once.
    QTRY_COMPARE(QApplication::activeWindow(), window.get());

    // Usable as before: mend the field and calculate again.
    fillRows({"1000", "5", "1100", "4", "1400", "2"});
    QTest::mouseClick(window->btnCalculate, Qt::LeftButton);
    QCOMPARE(boxes.shown.size(), 1);
    QCOMPARE(window->edBestFocus->text(), QStringLiteral("1350"));
}

void TestFrmMain::buttonKeysCalculate_data()
{
    QTest::addColumn<QString>("focused");
    QTest::addColumn<int>("key");
    QTest::addColumn<bool>("calculates");

    // clang-format off
    QTest::newRow("Return on the button") << "btnCalculate" << int(Qt::Key_Return) << true;
    QTest::newRow("Enter on the button") << "btnCalculate" << int(Qt::Key_Enter) << true;
    QTest::newRow("Space on the button") << "btnCalculate" << int(Qt::Key_Space) << true;
    // In a field, Return must not press the button; fieldsAndAccessibleNames() checks that the
    // button is no default button.
    QTest::newRow("Return in a position") << "edPos1" << int(Qt::Key_Return) << false;
    QTest::newRow("Return in a width") << "edFWHM3" << int(Qt::Key_Return) << false;
    QTest::newRow("Enter in a width") << "edFWHM3" << int(Qt::Key_Enter) << false;
    QTest::newRow("Space in a width") << "edFWHM3" << int(Qt::Key_Space) << false;
    // clang-format on
}

void TestFrmMain::buttonKeysCalculate()
{
    QFETCH(QString, focused);
    QFETCH(int, key);
    QFETCH(bool, calculates);
    fillRows({"1000", "5", "1100", "4", "1400", "3"});
    // Found by object name, so the names in the table must match those that the window gives its
    // controls.
    auto *target = window->findChild<QWidget *>(focused);
    target->setFocus();

    QTest::keyClick(target, Qt::Key(key));

    // The window is new for each row, so an empty result shows that nothing was calculated.
    QCOMPARE(window->edBestFocus->text(), calculates ? QStringLiteral("1300") : QString());
    QCOMPARE(errorBoxes->shown.size(), 0);
}

void TestFrmMain::separatorIsReadAgainOnLocaleChange()
{
    ErrorBoxes &boxes = *errorBoxes;
    // Set directly, because the filter would drop these commas while the C locale holds.
    fillRows({"1000", "2,5", "1100", "2", "1400", "1,5"});
    qputenv("LC_ALL", "de_DE.UTF-8");
    // Not yet announced: the separator read at start-up still holds.
    QTest::mouseClick(window->btnCalculate, Qt::LeftButton);
    // One box although two widths are written with a comma: the first text that cannot be read
    // ends the attempt.
    QCOMPARE(boxes.shown.size(), 1);
    QCOMPARE(boxes.shown[0].text, QStringLiteral("'2,5' is not a valid floating point value."));

    QEvent announcement(QEvent::LocaleChange);
    QCoreApplication::sendEvent(qApp, &announcement);
    QTest::mouseClick(window->btnCalculate, Qt::LeftButton);
    QCOMPARE(boxes.shown.size(), 1);
    // The widths 2.5 and 2 give 1.5 at 1200, and the middle between that and 1400 is 1300.
    QCOMPARE(window->edBestFocus->text(), QStringLiteral("1300"));

    window->edFWHM1->setText(QStringLiteral("2.5"));
    QTest::mouseClick(window->btnCalculate, Qt::LeftButton);
    // The count goes from 1 to 2 because the separator has been exchanged, not added: the full
    // stop now fails as the comma did before.
    QCOMPARE(boxes.shown.size(), 2);
    QCOMPARE(boxes.shown[1].text, QStringLiteral("'2.5' is not a valid floating point value."));
}

void TestFrmMain::controlGeometry_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QRect>("geometry");
    QTest::addColumn<bool>("enabled");

    // clang-format off
    QTest::newRow("edPos1") << "edPos1" << QRect(8, 32, 81, 23) << true;
    QTest::newRow("edFWHM1") << "edFWHM1" << QRect(96, 32, 49, 23) << true;
    QTest::newRow("edPos2") << "edPos2" << QRect(8, 56, 81, 23) << true;
    QTest::newRow("edFWHM2") << "edFWHM2" << QRect(96, 56, 49, 23) << true;
    QTest::newRow("edPos3") << "edPos3" << QRect(8, 80, 81, 23) << true;
    QTest::newRow("edFWHM3") << "edFWHM3" << QRect(96, 80, 49, 23) << true;
    // The two result fields are disabled, and for them the test also expects that they cannot take
    // the focus.
    QTest::newRow("edBestFocus") << "edBestFocus" << QRect(72, 112, 73, 23) << false;
    QTest::newRow("edUncertainty") << "edUncertainty" << QRect(72, 136, 73, 23) << false;
    QTest::newRow("btnCalculate") << "btnCalculate" << QRect(8, 168, 129, 25) << true;
    // Captions: only the top left is fixed, their size is their text's.
    QTest::newRow("Label1") << "Label1" << QRect(23, 8, 0, 0) << true;
    QTest::newRow("Label2") << "Label2" << QRect(103, 8, 0, 0) << true;
    QTest::newRow("Label3") << "Label3" << QRect(8, 116, 0, 0) << true;
    QTest::newRow("Label4") << "Label4" << QRect(8, 140, 0, 0) << true;
    // clang-format on
}

void TestFrmMain::controlGeometry()
{
    QFETCH(QString, name);
    QFETCH(QRect, geometry);
    QFETCH(bool, enabled);
    auto *control = window->findChild<QWidget *>(name);
    // findChild() returns null for an unknown name, so this has to come before the first use of
    // the pointer.
    QVERIFY(control);

    QCOMPARE(control->isEnabled(), enabled);
    // Given in pixels, so that the text keeps fitting the fixed rectangles whatever the screen's
    // resolution setting.
    QCOMPARE(control->font().pixelSize(), 11);
    if (auto *label = qobject_cast<QLabel *>(control)) {
        QCOMPARE(label->pos(), geometry.topLeft());
        QCOMPARE(label->size(), label->sizeHint());
        QVERIFY(label->width() >= label->fontMetrics().horizontalAdvance(label->text()));
        // QFontInfo names the font that is really used, not the one asked for, so this fails where
        // the font is not installed.
        QCOMPARE(QFontInfo(label->font()).family(), QStringLiteral("Liberation Sans"));
    } else {
        QCOMPARE(control->geometry(), geometry);
    }
    if (auto *edit = qobject_cast<QLineEdit *>(control)) {
        QCOMPARE(QFontInfo(edit->font()).family(), QStringLiteral("Liberation Mono"));
        QCOMPARE(edit->focusPolicy() != Qt::NoFocus, enabled);
    }
}

void TestFrmMain::windowClientSize()
{
    QCOMPARE(window->size(), QSize(152, 201));
    QCOMPARE(window->windowTitle(), QStringLiteral("Focus"));
    // The design's margins right of and below the controls.
    QCOMPARE(window->width() - window->edFWHM1->geometry().right() - 1, 7);
    QCOMPARE(window->height() - window->btnCalculate->geometry().bottom() - 1, 8);
}

void TestFrmMain::resizingMovesNothing()
{
    QList<QRect> before;
    // The list is taken once and used for both passes, so before[i] and controls[i] belong to the
    // same control. It includes nested children.
    const QList<QWidget *> controls = window->findChildren<QWidget *>();
    for (QWidget *control : controls)
        before << control->geometry();
    window->resize(400, 300);
    // The window system may apply the new size later, and comparing positions before that would
    // prove nothing.
    QTRY_COMPARE(window->size(), QSize(400, 300));
    for (qsizetype i = 0; i < controls.size(); ++i)
        QCOMPARE(controls[i]->geometry(), before[i]);
}

void TestFrmMain::fieldsAndAccessibleNames()
{
    const QStringList names{"Distance 1", "FWHM 1", "Distance 2", "FWHM 2", "Distance 3", "FWHM 3"};
    const QList<QLineEdit *> fields = inputFieldsByRow();
    for (qsizetype i = 0; i < fields.size(); ++i) {
        QCOMPARE(fields[i]->accessibleName(), names[i]);
        // No length limit: QLineEdit's own default would cut a pasted text at 32767.
        QCOMPARE(fields[i]->maxLength(), std::numeric_limits<int>::max());
        QCOMPARE(fields[i]->text(), QString());
    }
    QCOMPARE(window->edBestFocus->accessibleName(), QStringLiteral("Best focus"));
    QCOMPARE(window->edUncertainty->accessibleName(), QStringLiteral("Uncertainty"));
    QCOMPARE(window->edBestFocus->maxLength(), std::numeric_limits<int>::max());

    // Longer than the default limit of 32767. insert() is subject to the maximum length as a paste
    // is, so a limit would show as a shortened text.
    const QString longText(100'000, u'7');
    window->edFWHM1->insert(longText);
    QCOMPARE(window->edFWHM1->text(), longText);

    QCOMPARE(window->Label1->text(), QStringLiteral("Distance"));
    QCOMPARE(window->Label2->text(), QStringLiteral("FWHM"));
    QCOMPARE(window->Label3->text(), QStringLiteral("Best focus"));
    QCOMPARE(window->Label4->text(), QStringLiteral("Uncertainty"));
    QCOMPARE(window->btnCalculate->text(), QStringLiteral("Calculate"));
    QVERIFY(!window->btnCalculate->isDefault());
}

void TestFrmMain::resultsAreGreyedInAGreyThatCanBeRead()
{
    fillRows({"1000", "5", "1100", "4", "1400", "3"});
    // Calculates first, because the drawn text is measured below and an empty field has none.
    QTest::mouseClick(window->btnCalculate, Qt::LeftButton);
    for (QLineEdit *field : {window->edBestFocus, window->edUncertainty}) {
        // Still disabled and greyed, not the colour of text that can be edited.
        QVERIFY(!field->isEnabled());
        const QPalette &palette = field->palette();
        const QColor grey = palette.color(QPalette::Disabled, QPalette::Text);
        const QColor background = palette.color(QPalette::Disabled, QPalette::Base);
        // Contrast alone would also be met by the normal text colour, so this makes sure that the
        // field still looks disabled.
        QVERIFY2(grey != palette.color(QPalette::Active, QPalette::Text), qPrintable(grey.name()));
        QVERIFY2(ui::contrastRatio(grey, background) >= 4.5,
                 qPrintable(grey.name() + " on " + background.name()));
        // As drawn: the text's darkest pixels stand out that much from the field.
        const QImage shown = field->grab().toImage();
        // Starts from the background, so a field in which no text was drawn ends with the lowest
        // contrast and fails. The search goes towards dark, as the text here is darker than its
        // field.
        QColor darkest = background;
        // Leaves out three pixels on each side, so that a dark frame is not mistaken for text.
        for (int y = 3; y < shown.height() - 3; ++y)
            for (int x = 3; x < shown.width() - 3; ++x)
                if (qGray(shown.pixel(x, y)) < qGray(darkest.rgb()))
                    darkest = shown.pixelColor(x, y);
        QVERIFY2(ui::contrastRatio(darkest, background) >= 4.5,
                 qPrintable(darkest.name() + " on " + background.name()));
    }
}

void TestFrmMain::readableGrey_data()
{
    QTest::addColumn<QColor>("grey");
    QTest::addColumn<QColor>("text");
    QTest::addColumn<QColor>("field");
    // clang-format off
    QTest::newRow("#C0C0C0 on #EFEFEF") << QColor(0xC0C0C0) << QColor(Qt::black) << QColor(0xEFEFEF);
    // The grey has to come back unchanged here, since it stands out enough by itself.
    QTest::newRow("already readable") << QColor(0x555555) << QColor(Qt::black) << QColor(0xEFEFEF);
    // Text lighter than its field: the grey has to become lighter to stand out, so always
    // darkening it would be wrong.
    QTest::newRow("a dark theme") << QColor(0x505050) << QColor(Qt::white) << QColor(0x2A2A2A);
    // clang-format on
}

void TestFrmMain::readableGrey()
{
    QFETCH(QColor, grey);
    QFETCH(QColor, text);
    QFETCH(QColor, field);
    const QColor readable = ui::readableGrey(grey, text, field);
    QVERIFY2(ui::contrastRatio(readable, field) >= 4.5, qPrintable(readable.name()));
    // No further from the grey than it takes, so that it still looks greyed.
    QVERIFY(readable != text);
    // A grey with a ratio of 5 or more must be returned as it was. A fainter one may be changed,
    // but its ratio has to end between 4.5 and 5.5.
    if (ui::contrastRatio(grey, field) >= 5)
        QCOMPARE(readable, grey);
    else
        QVERIFY2(ui::contrastRatio(readable, field) < 5.5, qPrintable(readable.name()));
}

namespace {

// What assistive technology was told while the test listened, as Qt's own accessibility tests
// listen: with the platform's accessibility switched on, which only its private interface can do.
QList<std::pair<QObject *, QAccessible::Event>> accessibilityEvents;

// Qt takes a plain function pointer here, which cannot carry an object, hence the list at file
// level. It copies the object and the type, because the event itself need not outlive the call.
void recordAccessibilityEvent(QAccessibleEvent *event)
{
    accessibilityEvents.append({event->object(), event->type()});
}

} // namespace

void TestFrmMain::assistiveTechnology()
{
    const QAccessibleInterface *frame = QAccessible::queryAccessibleInterface(window.get());
    QCOMPARE(frame->role(), QAccessible::Window);
    QCOMPARE(frame->text(QAccessible::Name), QStringLiteral("Focus"));
    QCOMPARE(frame->childCount(), window->children().size() - 1); // all but the key filter

    // Each caption labels the field it captions, or heads: Distance and FWHM the first row.
    const QList<std::pair<QLabel *, QLineEdit *>> captions{{window->Label1, window->edPos1},
                                                           {window->Label2, window->edFWHM1},
                                                           {window->Label3, window->edBestFocus},
                                                           {window->Label4, window->edUncertainty}};
    for (const auto &[label, field] : captions) {
        const auto labels =
            QAccessible::queryAccessibleInterface(field)->relations(QAccessible::Label);
        // Exactly one label for each field: a second one would give it two names when read aloud.
        QCOMPARE(labels.size(), 1);
        QCOMPARE(labels[0].first->object(), label);
    }

    // The results can be read, not edited, and each new one is announced.
    for (QLineEdit *field : {window->edBestFocus, window->edUncertainty}) {
        const QAccessible::State state = QAccessible::queryAccessibleInterface(field)->state();
        QVERIFY(state.readOnly);
        QVERIFY(!state.editable);
        QVERIFY(state.disabled);
    }
    QAccessible::installUpdateHandler(recordAccessibilityEvent);
    QGuiApplicationPrivate::platformIntegration()->accessibility()->setActive(true);
    fillRows({"1000", "5", "1100", "4", "1400", "3"});
    // Cleared after the fields are filled, as that sends events too; what follows comes from the
    // click.
    accessibilityEvents.clear();
    QTest::mouseClick(window->btnCalculate, Qt::LeftButton);
    // Copied before the next window is built, since its events would otherwise be added to those
    // of the click.
    const auto told = accessibilityEvents;
    // Built while assistive technology listens, the results are read-only from the start.
    const TfrmMain builtWhileListening;
    QVERIFY(
        !QAccessible::queryAccessibleInterface(builtWhileListening.edBestFocus)->state().editable);
    // Undone before the remaining checks, so that a failure in one of those does not leave the
    // listener on for later tests.
    QGuiApplicationPrivate::platformIntegration()->accessibility()->setActive(false);
    QAccessible::installUpdateHandler(nullptr);
    for (QLineEdit *field : {window->edBestFocus, window->edUncertainty})
        QVERIFY2(told.contains({field, QAccessible::ValueChanged}),
                 qPrintable(field->objectName()));

    // Read character by character, each where the field shows it.
    QAccessibleTextInterface *text =
        QAccessible::queryAccessibleInterface(window->edBestFocus)->textInterface();
    QCOMPARE(text->characterCount(), 4);
    QCOMPARE(text->text(0, 4), QStringLiteral("1300"));
    // Character rectangles are given in screen coordinates, so the field's own rectangle has to be
    // converted to them before the two are compared.
    const QRect shown(window->edBestFocus->mapToGlobal(QPoint()), window->edBestFocus->size());
    QVERIFY(shown.contains(text->characterRect(0)));
    // The first character ends to the left of the second, so each has a place of its own and not
    // the rectangle of the whole field.
    QVERIFY(text->characterRect(0).right() < text->characterRect(1).left());
}

// Creates the application object and runs the slots. The include after it brings in the
// meta-object code that the class above needs to link.
QTEST_MAIN(TestFrmMain)
#include "untmain_test.moc"
