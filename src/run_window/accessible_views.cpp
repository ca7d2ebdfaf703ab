/*
 * Describes the plot and the frame to assistive technology through interfaces that a factory makes
 * from a widget's class name. The plot's interface hands out one child interface per reading, made
 * when first asked for and kept by table row. A child keeps no text or position: it asks the plot
 * at each call, so it follows changes to the readings. Qt's registry holds the children under ids,
 * and the plot's interface deletes them when it goes.
 */
#include "run_window/accessible_views.h"

#include "run_window/frame_view.h"
#include "run_window/plot_view.h"

#include <QAccessibleWidget>
#include <QHash>

namespace run_window {
namespace {

/// One reading of the plot, by its table row: not an object of its own, so named and placed
/// from the plot as it is now.
class AccessibleReading : public QAccessibleInterface {
public:
    AccessibleReading(PlotView *plot, int row) : plot_(plot), row_(row) {}

    // Validity hangs on the row, not on a position in the plot: a reading taken out makes this
    // interface invalid, and one put back under its row makes it valid again.
    bool isValid() const override { return plot_ != nullptr && plot_->indexOfRow(row_) >= 0; }
    QObject *object() const override { return nullptr; }
    QWindow *window() const override { return plot_ ? plot_->window()->windowHandle() : nullptr; }
    QAccessibleInterface *parent() const override
    {
        return QAccessible::queryAccessibleInterface(plot_.data());
    }
    QAccessibleInterface *child(int) const override { return nullptr; }
    int childCount() const override { return 0; }
    int indexOfChild(const QAccessibleInterface *) const override { return -1; }
    QAccessibleInterface *childAt(int, int) const override { return nullptr; }
    QString text(QAccessible::Text t) const override
    {
        return t == QAccessible::Name && isValid() ? plot_->readingName(row_) : QString();
    }
    void setText(QAccessible::Text, const QString &) override {}
    QRect rect() const override
    {
        const std::optional<QPointF> at = plot_ ? plot_->pixelOfRow(row_) : std::nullopt;
        if (!at)
            return {};
        const QPoint centre = plot_->mapToGlobal(at->toPoint());
        // The square has the reading at its centre with 6 pixels on either side: a centre at 100
        // covers 94 to 106.
        return {centre - QPoint(6, 6), QSize(13, 13)};
    }
    QAccessible::Role role() const override { return QAccessible::ListItem; }
    QAccessible::State state() const override
    {
        QAccessible::State state;
        state.focusable = state.selectable = true;
        if (plot_ && plot_->selectedRow() == row_) {
            state.selected = true;
            state.focused = plot_->hasFocus();
        }
        // A reading with no place on the plot gives a null rectangle and so counts as invisible.
        state.invisible = !rect().isValid();
        return state;
    }

private:
    QPointer<PlotView> plot_;
    int row_;
};

class AccessiblePlot : public QAccessibleWidget {
public:
    explicit AccessiblePlot(PlotView *plot) : QAccessibleWidget(plot, QAccessible::Chart) {}
    ~AccessiblePlot() override
    {
        // Qt's registry keeps registered interfaces until they are deleted by id.
        for (const QAccessible::Id id : std::as_const(readings_))
            QAccessible::deleteAccessibleInterface(id);
    }

    int childCount() const override { return static_cast<int>(plot()->points().size()); }
    QAccessibleInterface *child(int index) const override
    {
        if (index < 0 || index >= childCount())
            return nullptr;
        // The index is turned into a row first: an index may pass to another reading when the
        // points change, while a cached interface belongs to its row.
        const int row = plot()->points()[static_cast<std::size_t>(index)].row;
        auto known = readings_.constFind(row);
        if (known == readings_.constEnd())
            known = readings_.insert(
                row, QAccessible::registerAccessibleInterface(new AccessibleReading(plot(), row)));
        return QAccessible::accessibleInterface(*known);
    }
    int indexOfChild(const QAccessibleInterface *child) const override
    {
        // Searches the ids given out so far; the position comes from the plot as it is now, not as
        // it was at registration.
        for (auto it = readings_.constBegin(); it != readings_.constEnd(); ++it)
            if (QAccessible::accessibleInterface(*it) == child)
                return plot()->indexOfRow(it.key());
        return -1;
    }
    QAccessibleInterface *focusChild() const override
    {
        const int index = plot()->indexOfRow(plot()->selectedRow());
        return index >= 0 ? child(index) : nullptr;
    }
    QString text(QAccessible::Text t) const override
    {
        // The title says what the fit gives, or why it gives no best focus yet.
        if (t == QAccessible::Description)
            return QString::fromStdString(plot()->figure().title);
        return QAccessibleWidget::text(t);
    }

private:
    PlotView *plot() const { return static_cast<PlotView *>(widget()); }

    mutable QHash<int, QAccessible::Id> readings_;
};

class AccessibleFrame : public QAccessibleWidget {
public:
    explicit AccessibleFrame(FrameView *frame) : QAccessibleWidget(frame, QAccessible::Graphic) {}
};

QAccessibleInterface *accessibleView(const QString &className, QObject *object)
{
    if (className == QLatin1String(PlotView::staticMetaObject.className()))
        return new AccessiblePlot(static_cast<PlotView *>(object));
    if (className == QLatin1String(FrameView::staticMetaObject.className()))
        return new AccessibleFrame(static_cast<FrameView *>(object));
    return nullptr;
}

} // namespace

void installAccessibleViews()
{
    // The initialiser of a static runs once, so further calls add no second factory; the comma
    // gives the void call a value.
    [[maybe_unused]] static const bool installed =
        (QAccessible::installFactory(accessibleView), true);
}

} // namespace run_window
