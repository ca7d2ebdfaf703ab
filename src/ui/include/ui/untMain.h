#pragma once

#include "focus/focus_fields.h"
#include "ui_untMain.h"

#include <QChar>
#include <QWidget>

#include <string>

class QLineEdit;

namespace ui {

class KeyPressFilter;

/// The program's only window: three positions and three widths in, best focus and its
/// uncertainty out. It is its form description untMain.ui: the controls are its fields, in the
/// form's declared order (edPos1, edPos2, edPos3, Label1, edFWHM1 ... btnCalculate).
class TfrmMain : public QWidget, public Ui::TfrmMain {
    Q_OBJECT

public:
    explicit TfrmMain(QWidget *parent = nullptr);
    ~TfrmMain() override;

    /// The key filter of the six input fields and of the window itself: only digits, ".", "-",
    /// the decimal separator widths are read with, and control characters may be typed;
    /// anything else is discarded silently.
    void FormKeyPress(QObject *Sender, QChar &Key);

    /// The Calculate command on the fields' texts. Its errors leave this handler unhandled.
    void btnCalculateClick(QObject *Sender);

    /// The input field that holds the given reading.
    QLineEdit *editFor(focus::TFocusField field) const;

protected:
    void changeEvent(QEvent *event) override;

private:
    KeyPressFilter *keyFilter_ = nullptr;
    std::string decimalSeparator_;
};

} // namespace ui
