#include "ui/key_press_filter.h"

#include "ui/event_guard.h"

#include <QCoreApplication>
#include <QInputMethodEvent>
#include <QKeyEvent>
#include <QKeySequence>
#include <QScopedValueRollback>

#include <utility>

namespace ui {
namespace {

// The editing shortcuts a line edit acts on before it looks at a key's text; the text of such a
// key is never inserted, whatever it is (X11 reports Ctrl+Z as "z" or as code 26).
constexpr QKeySequence::StandardKey editingShortcuts[] = {
    QKeySequence::Undo,
    QKeySequence::Redo,
    QKeySequence::SelectAll,
    QKeySequence::Copy,
    QKeySequence::Paste,
    QKeySequence::Cut,
    QKeySequence::DeleteEndOfLine,
    QKeySequence::MoveToStartOfLine,
    QKeySequence::MoveToStartOfBlock,
    QKeySequence::MoveToEndOfLine,
    QKeySequence::MoveToEndOfBlock,
    QKeySequence::SelectStartOfLine,
    QKeySequence::SelectStartOfBlock,
    QKeySequence::SelectEndOfLine,
    QKeySequence::SelectEndOfBlock,
    QKeySequence::MoveToNextChar,
    QKeySequence::SelectNextChar,
    QKeySequence::MoveToPreviousChar,
    QKeySequence::SelectPreviousChar,
    QKeySequence::MoveToNextWord,
    QKeySequence::MoveToPreviousWord,
    QKeySequence::SelectNextWord,
    QKeySequence::SelectPreviousWord,
    QKeySequence::Delete,
    QKeySequence::DeleteEndOfWord,
    QKeySequence::DeleteStartOfWord,
    QKeySequence::DeleteCompleteLine,
};

// Whether a line edit types this key's text, decided as Qt 6.4 decides it: a key that is not
// Return, Enter, a direction key or one of the editing shortcuts above inserts its text when
// that text is acceptable input (QWidgetLineControl::processKeyEvent with
// QInputControl::isAcceptableInput, qtbase src/widgets/widgets/qwidgetlinecontrol.cpp and
// src/gui/text/qinputcontrol.cpp). Any other modifier (Meta, Alt, Control with Alt) still types.
bool typesText(const QKeyEvent &key)
{
    const QString text = key.text();
    if (text.isEmpty())
        return false;
    switch (key.key()) {
    case Qt::Key_Return:
    case Qt::Key_Enter:
    case Qt::Key_Direction_L:
    case Qt::Key_Direction_R: return false;
    default: break;
    }
    for (const QKeySequence::StandardKey shortcut : editingShortcuts) {
        if (key.matches(shortcut))
            return false;
    }

    const QChar first = text.front();
    // Zero-width joiners and direction marks come with Control held on some keyboards.
    if (first.category() == QChar::Other_Format)
        return true;
    // Control, alone or with Shift, types nothing; Control with Alt is AltGr on Windows and does
    // (https://bugreports.qt.io/browse/QTBUG-35734).
    const Qt::KeyboardModifiers modifiers = key.modifiers();
    if (modifiers == Qt::ControlModifier || modifiers == (Qt::ControlModifier | Qt::ShiftModifier))
        return false;
    return first.isPrint() || first.category() == QChar::Other_PrivateUse ||
           (first.isHighSurrogate() && text.size() > 1 && text.at(1).isLowSurrogate());
}

} // namespace

KeyPressFilter::KeyPressFilter(Handler handler, QObject *parent)
    : QObject(parent), handler_(std::move(handler))
{
}

void KeyPressFilter::watch(QObject *target)
{
    target->installEventFilter(this);
}

bool KeyPressFilter::eventFilter(QObject *watched, QEvent *event)
{
    // What we replay ourselves has been judged already.
    if (replaying_)
        return false;

    if (event->type() == QEvent::KeyPress) {
        auto *key = static_cast<QKeyEvent *>(event);
        // Only what would be typed is judged: a shortcut whose text is a letter keeps working.
        if (!typesText(*key))
            return false;
        const QString kept = admitted(watched, key->text());
        if (kept == key->text())
            return false;
        if (!kept.isEmpty()) {
            QKeyEvent replacement(key->type(), key->key(), key->modifiers(), kept,
                                  key->isAutoRepeat(), static_cast<quint16>(key->count()));
            replay(watched, replacement);
        }
        return true;
    }

    if (event->type() == QEvent::InputMethod) {
        auto *input = static_cast<QInputMethodEvent *>(event);
        const QString kept = admitted(watched, input->commitString());
        if (kept == input->commitString())
            return false;
        // The composition in progress stays as it is; only what it commits is judged.
        QInputMethodEvent replacement(input->preeditString(), input->attributes());
        replacement.setCommitString(kept, input->replacementStart(), input->replacementLength());
        replay(watched, replacement);
        return true;
    }

    return false;
}

QString KeyPressFilter::admitted(QObject *sender, const QString &typed) const
{
    QString kept;
    for (const QChar character : typed) {
        QChar key = character;
        // A handler that fails has had its error shown; its keystroke is not typed.
        if (!runGuarded([&] { handler_(sender, key); }))
            key = QChar();
        if (!key.isNull())
            kept += key;
    }
    return kept;
}

void KeyPressFilter::replay(QObject *receiver, QEvent &event)
{
    const QScopedValueRollback<bool> replaying(replaying_, true);
    QCoreApplication::sendEvent(receiver, &event);
}

} // namespace ui
