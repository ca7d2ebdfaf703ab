#pragma once

#include <QLineEdit>

namespace ui {

/// A field that shows a result: a line edit the user reads but cannot edit. It shows its text
/// from the first character, however little of it fits: with the cursor at the end, as a line
/// edit would keep it, an 11-character result such as -1234567289 would lose its sign off the
/// left edge of a field that cannot be scrolled. The tooltip holds the whole text, and assistive
/// technology is told each new result, as a screen reader would not otherwise announce a change
/// in a field that never has the focus. Disabled, its text is greyed in a grey that can still be
/// read (readableGrey), where the style's would all but vanish into the field.
class ResultField : public QLineEdit {
    Q_OBJECT

public:
    explicit ResultField(QWidget *parent = nullptr);

    void setResult(const QString &text);

protected:
    void changeEvent(QEvent *event) override;

private:
    /// Sets the disabled text's colour from the palette the field would have by itself.
    void greyReadably();
    bool greying_ = false;
};

} // namespace ui
