/*
 * Presents result fields to assistive technology as text that can be read but not edited, and the
 * main form as a window. Once installed, the factory is given a class name and an object and
 * returns the matching interface, or null. AccessibleResult keeps no copy of the text: its queries
 * read the field afresh, and requests to select or to move the caret do nothing.
 */
#include "ui/accessibility.h"

#include "ui/result_field.h"
#include "ui/untMain.h"

#include <QAccessible>
#include <QAccessibleWidget>
#include <QFontMetrics>

namespace ui {
namespace {

// A result field: its text can be read, by character too, but it has no caret or selection and
// cannot be edited. Qt's own interface for a line edit calls every one editable.
class AccessibleResult : public QAccessibleWidget, public QAccessibleTextInterface {
public:
    explicit AccessibleResult(ResultField *field)
        : QAccessibleWidget(field, QAccessible::EditableText)
    {
    }

    void *interface_cast(QAccessible::InterfaceType type) override
    {
        // A void pointer carries no type, and the two base classes lie at different addresses, so
        // the cast must pick the text interface before the conversion.
        if (type == QAccessible::TextInterface)
            return static_cast<QAccessibleTextInterface *>(this);
        return QAccessibleWidget::interface_cast(type);
    }

    QAccessible::State state() const override
    {
        QAccessible::State state = QAccessibleWidget::state();
        state.readOnly = true;
        state.editable = false;
        return state;
    }

    QString text(QAccessible::Text kind) const override
    {
        return kind == QAccessible::Value ? field()->text() : QAccessibleWidget::text(kind);
    }

    QString text(int startOffset, int endOffset) const override
    {
        return field()->text().mid(startOffset, endOffset - startOffset);
    }
    int characterCount() const override { return int(field()->text().size()); }

    // Where the character is on the screen: after the advance of the characters before it, from
    // where the text starts, which the caret's place tells.
    QRect characterRect(int offset) const override
    {
        const QString text = field()->text();
        if (offset < 0 || offset >= text.size())
            return QRect();
        const QRect caret = field()->inputMethodQuery(Qt::ImCursorRectangle).toRect();
        const QFontMetrics metrics = field()->fontMetrics();
        // The caret stands after cursorPosition() characters, so their width taken from its x
        // gives where the text starts, even when it is scrolled. With the caret at 50 after three
        // characters of 10 pixels, the text starts at 20 and the character at offset 4 at 60.
        const int start =
            caret.center().x() - metrics.horizontalAdvance(text.left(field()->cursorPosition()));
        const QPoint topLeft(start + metrics.horizontalAdvance(text.left(offset)), caret.top());
        return QRect(field()->mapToGlobal(topLeft),
                     QSize(metrics.horizontalAdvance(text.at(offset)), caret.height()));
    }
    int offsetAtPoint(const QPoint &point) const override
    {
        return field()->cursorPositionAt(field()->mapFromGlobal(point));
    }

    void selection(int, int *startOffset, int *endOffset) const override
    {
        *startOffset = *endOffset = 0;
    }
    int selectionCount() const override { return 0; }
    void addSelection(int, int) override {}
    void removeSelection(int) override {}
    void setSelection(int, int, int) override {}
    int cursorPosition() const override { return 0; }
    void setCursorPosition(int) override {}
    void scrollToSubstring(int, int) override {}
    QString attributes(int, int *startOffset, int *endOffset) const override
    {
        *startOffset = 0;
        *endOffset = characterCount();
        return QString();
    }

private:
    // The cast relies on the constructor, which takes nothing but a ResultField.
    ResultField *field() const { return static_cast<ResultField *>(widget()); }
};

// static_cast checks nothing: the class name compared in each branch is what makes its cast hold.
QAccessibleInterface *accessibleInterface(const QString &className, QObject *object)
{
    if (className == QLatin1String(TfrmMain::staticMetaObject.className()))
        return new QAccessibleWidget(static_cast<QWidget *>(object), QAccessible::Window);
    if (className == QLatin1String(ResultField::staticMetaObject.className()))
        return new AccessibleResult(static_cast<ResultField *>(object));
    return nullptr;
}

} // namespace

void installAccessibleInterfaces()
{
    // A static local is initialised once, so further calls do not install the factory again; the
    // comma gives the void call a value to store.
    [[maybe_unused]] static const bool installed =
        (QAccessible::installFactory(accessibleInterface), true);
}

} // namespace ui
