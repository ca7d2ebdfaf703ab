#pragma once

#include <QChar>
#include <QObject>
#include <QString>

#include <functional>

namespace ui {

/// The key-press event of the objects it watches: every character typed into one of them, as a
/// keystroke with whatever modifiers or committed by an input method, is first handed to the
/// handler, which discards it by setting it to the null character. Keys that type no character
/// (arrows, Home, the editing shortcuts such as Ctrl+Z) reach the object untouched, and so does
/// pasted text. A key types a character exactly when a line edit would insert its text, so a
/// character typed with Super, Alt or Ctrl+Alt held is judged as it is typed plainly: Super+A
/// is discarded, Super+1 kept.
class KeyPressFilter : public QObject {
    Q_OBJECT

public:
    using Handler = std::function<void(QObject *Sender, QChar &Key)>;

    explicit KeyPressFilter(Handler handler, QObject *parent = nullptr);

    void watch(QObject *target);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    QString admitted(QObject *sender, const QString &typed) const;
    void replay(QObject *receiver, QEvent &event);

    Handler handler_;
    bool replaying_ = false;
};

} // namespace ui
