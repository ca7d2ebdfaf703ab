#include "ui/key_press_filter.h"

#include "ui/event_guard.h"

#include <QCoreApplication>
#include <QInputMethodEvent>
#include <QKeyEvent>
#include <QScopedValueRollback>

#include <utility>

namespace gui {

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
        // With Control or Meta held a key is a shortcut and the edit types nothing for it; some
        // platforms still report a letter as its text (Ctrl+Z as "z"), which must not be judged.
        if (key->text().isEmpty() || key->modifiers() & (Qt::ControlModifier | Qt::MetaModifier))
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

} // namespace gui
