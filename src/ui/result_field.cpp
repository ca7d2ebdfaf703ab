#include "ui/result_field.h"

#include <QAccessible>

namespace ui {

void ResultField::setResult(const QString &text)
{
    setText(text);
    setCursorPosition(0);
    setToolTip(text);
    QAccessibleValueChangeEvent announcement(this, text);
    QAccessible::updateAccessibility(&announcement);
}

} // namespace ui
