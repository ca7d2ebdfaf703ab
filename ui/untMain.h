#pragma once

#include "focus/calculate_focus.h"

#include <QChar>
#include <QWidget>

#include <memory>
#include <string>

class QLabel;
class QLineEdit;
class QPushButton;

namespace Ui {
class TfrmMain;
}

namespace ui {

class KeyPressFilter;

/// The program's only window: three positions and three widths in, best focus and its
/// uncertainty out. Its controls come from the form description untMain.ui.
class TfrmMain : public QWidget {
    Q_OBJECT

public:
    explicit TfrmMain(QWidget *parent = nullptr);
    ~TfrmMain() override;

    QLineEdit *edPos1 = nullptr;
    QLineEdit *edPos2 = nullptr;
    QLineEdit *edPos3 = nullptr;
    QLabel *Label1 = nullptr;
    QLineEdit *edFWHM1 = nullptr;
    QLineEdit *edFWHM2 = nullptr;
    QLineEdit *edFWHM3 = nullptr;
    QLineEdit *edBestFocus = nullptr;
    QLineEdit *edUncertainty = nullptr;
    QLabel *Label2 = nullptr;
    QLabel *Label3 = nullptr;
    QLabel *Label4 = nullptr;
    QPushButton *btnCalculate = nullptr;

    /// The key filter of the six input fields and of the window itself: only digits, ".", "-"
    /// and control characters may be typed; anything else is discarded silently.
    void FormKeyPress(QObject *Sender, QChar &Key);

    /// The Calculate command on the fields' texts. Its errors leave this handler unhandled.
    void btnCalculateClick(QObject *Sender);

    /// The input field that holds the given reading.
    QLineEdit *focusEdit(focus::TFocusField field) const;

protected:
    void changeEvent(QEvent *event) override;

private:
    std::unique_ptr<Ui::TfrmMain> form_;
    KeyPressFilter *keyFilter_ = nullptr;
    std::string decimalSeparator_;
};

} // namespace ui
