/*
 * Keeps a read-only result legible: the disabled text colour is worked out at construction and
 * again after a palette or style change, while setResult updates text, tooltip and accessible
 * value together.
 */
#include "ui/result_field.h"

#include "ui/readable_grey.h"

#include <QAccessible>
#include <QEvent>

namespace ui {

ResultField::ResultField(QWidget *parent) : QLineEdit(parent)
{
    greyReadably();
}

void ResultField::changeEvent(QEvent *event)
{
    QLineEdit::changeEvent(event);
    if (event->type() == QEvent::PaletteChange || event->type() == QEvent::StyleChange)
        greyReadably();
}

void ResultField::greyReadably()
{
    // Setting the palette is itself a palette change.
    if (greying_)
        return;
    greying_ = true;
    // Starts from the palette in force, so a grey that already stands out enough comes back
    // unchanged.
    QPalette palette = this->palette();
    palette.setColor(QPalette::Disabled, QPalette::Text,
                     readableGrey(palette.color(QPalette::Disabled, QPalette::Text),
                                  palette.color(QPalette::Active, QPalette::Text),
                                  palette.color(QPalette::Disabled, QPalette::Base)));
    setPalette(palette);
    greying_ = false;
}

void ResultField::setResult(const QString &text)
{
    setText(text);
    // Must follow setText, which leaves the cursor at the end.
    setCursorPosition(0);
    setToolTip(text);
    QAccessibleValueChangeEvent announcement(this, text);
    QAccessible::updateAccessibility(&announcement);
}

} // namespace ui
