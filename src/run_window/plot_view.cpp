/*
 * Shows a run's readings as a plot whose picture is painted on a worker thread, one at a time. A
 * new figure or widget size asks for a picture, and the finished one becomes the one on show
 * together with its layout, which turns positions and widths into pixels. Painting, hit testing
 * and tooltips all go through that layout, so they match the picture on screen even while a newer
 * one is being drawn. Mouse and keys only emit signals that name a row; the selection itself
 * changes through setSelectedRow.
 */
#include "run_window/plot_view.h"

#include "plot/draw/paint_figure.h"

#include "deliver_later.h"
#include "run_window/accessible_views.h"
#include "shown_number.h"

#include <QAccessible>

#include <QHelpEvent>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QResizeEvent>
#include <QStyleOptionFocusRect>
#include <QStylePainter>
#include <QToolTip>

#include <algorithm>
#include <cmath>

namespace run_window {
namespace {

// How far from a reading's centre the pointer still points at it, in pixels: a little more
// than the marker, so that it is easy to hit.
constexpr double reach = 8;
// The selection ring is wider than the mark of a left out reading, so both can be seen when such a
// reading is selected.
constexpr double selectionRadius = 8, leftOutRadius = 4;
const QColor leftOutColour(0x90, 0x90, 0x90);

} // namespace

PlotView::PlotView(QWidget *parent) : QWidget(parent)
{
    installAccessibleViews();
    setFocusPolicy(Qt::StrongFocus);
    // Qt no longer clears the background with this attribute, so paintEvent must fill the whole
    // widget itself.
    setAttribute(Qt::WA_OpaquePaintEvent);
    // One picture at a time: a newer figure waits for the one being drawn.
    painter_.setMaxThreadCount(1);
}

QSize PlotView::sizeHint() const
{
    return {640, 420};
}

QSize PlotView::minimumSizeHint() const
{
    return {320, 240};
}

// Takes the figure and its points together, since the overlay and hit testing place points_ on a
// picture drawn from the figure. The old picture stays on show until the new one arrives.
void PlotView::setFigure(plot::Figure figure, std::vector<PlotPoint> points)
{
    figure_ = std::move(figure);
    // The number tells pictures of an older figure from those of this one: a picture begun before
    // this call carries the old number and so does not count as current.
    ++figureNumber_;
    points_ = std::move(points);
    // The readings left out are drawn too, hollow, so that the axes keep them in sight.
    drawn_ = figure_;
    for (const PlotPoint &point : points_)
        if (!point.included)
            drawn_.readings.push_back({point.position, point.width, std::nullopt, "", true});
    // Emptied here and rebuilt by rowsByPosition when a key next needs the order.
    byPosition_.clear();
    setAccessibleDescription(QString::fromStdString(figure_.title));
    drawPicture();
    update();
}

// Only a repaint is needed, as the ring is drawn over the finished picture and is not part of it.
void PlotView::setSelectedRow(int row)
{
    if (row == selectedRow_)
        return;
    selectedRow_ = row;
    update();
    tellFocusedReading();
}

// Index in points_ of the point that carries this table row, or -1. The two numbers differ as soon
// as some row has no point: with points for rows 0, 2 and 5, row 5 has index 2.
int PlotView::indexOfRow(int row) const
{
    if (row < 0)
        return -1;
    const auto found = std::find_if(points_.begin(), points_.end(),
                                    [row](const PlotPoint &point) { return point.row == row; });
    return found == points_.end() ? -1 : static_cast<int>(found - points_.begin());
}

QString PlotView::readingName(int row) const
{
    const int index = indexOfRow(row);
    if (index < 0)
        return {};
    const PlotPoint &point = points_[static_cast<std::size_t>(index)];
    // Rows count from 0 and the spoken name from 1, so row 0 is "reading 1".
    return tr("reading %1: position %2, width %3, %4")
        .arg(QString::number(row + 1), shownNumber(point.position), shownNumber(point.width),
             point.included ? tr("fitted") : tr("left out"));
}

void PlotView::tellFocusedReading()
{
    // Without focus a screen reader would be pulled away from where the user is; focusInEvent
    // calls this again once focus arrives.
    if (!hasFocus() || !QAccessible::isActive())
        return;
    QAccessibleInterface *plot = QAccessible::queryAccessibleInterface(this);
    QAccessibleInterface *reading = plot ? plot->focusChild() : nullptr;
    if (!reading)
        return;
    QAccessibleEvent focus(reading, QAccessible::Focus);
    QAccessible::updateAccessibility(&focus);
    QAccessibleEvent selection(reading, QAccessible::Selection);
    QAccessible::updateAccessibility(&selection);
}

void PlotView::focusInEvent(QFocusEvent *event)
{
    QWidget::focusInEvent(event);
    tellFocusedReading();
}

// Without points there is nothing to draw, as paintEvent shows a prompt instead, so that case
// counts as current.
bool PlotView::isPictureCurrent() const
{
    return points_.empty() || (shown_.figureNumber == figureNumber_ && shown_.size == size());
}

void PlotView::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    drawPicture();
}

void PlotView::drawPicture()
{
    // While a picture is being drawn a request is simply dropped: pictureDrawn calls this again
    // and picks up whatever figure and size hold by then. Several resizes during one drawing thus
    // cost one further picture.
    if (drawing_ || points_.empty() || isPictureCurrent())
        return;
    drawing_ = true;
    // Device ratio and palette belong to the widget, so they are read here and handed to the work
    // as values.
    const qreal ratio = devicePixelRatioF();
    const QColor base = palette().color(QPalette::Base);
    auto work = [figure = drawn_, number = figureNumber_, size = size(), ratio, base] {
        Picture picture;
        picture.size = size;
        picture.figureNumber = number;
        // The image has device pixels but is painted in widget coordinates: 640 by 420 at a ratio
        // of 2 gives 1280 by 840 pixels.
        picture.image = QImage(size * ratio, QImage::Format_ARGB32_Premultiplied);
        picture.image.setDevicePixelRatio(ratio);
        picture.image.fill(base);
        // No exception may leave the work: it would unwind through Qt.
        try {
            QPainter painter(&picture.image);
            // If this throws, layout stays empty, and that is what keeps the overlay and hit
            // testing from using a failed picture.
            picture.layout = plot::paintFigure(painter, figure, {size.width(), size.height()});
        } catch (const std::exception &error) {
            // Values the axes cannot span (plot::Error), or no memory for the picture: the
            // table still shows the readings.
            picture.image.fill(base);
            picture.problem =
                tr("This run cannot be plotted: %1").arg(QString::fromUtf8(error.what()));
        }
        return picture;
    };
    runThenDeliver(painter_, this, std::move(work),
                   [this](Picture picture) { pictureDrawn(std::move(picture)); });
}

void PlotView::pictureDrawn(Picture picture)
{
    // Must come before drawPicture below, which returns at once while drawing_ is set.
    drawing_ = false;
    // Never older than the one on show; if the figure or the size has changed meanwhile, the
    // next one is drawn at once.
    shown_ = std::move(picture);
    emit pictureChanged();
    update();
    drawPicture();
}

// The caller must have checked that shown_ has a layout, as it is dereferenced here unchecked.
QRectF PlotView::plotArea() const
{
    const plot::Layout &layout = *shown_.layout;
    return QRectF(QPointF(layout.left, layout.top), QPointF(layout.right, layout.bottom));
}

// Where the row's reading lies on the picture on show; nothing if there is no layout, the row has
// no point, or the point falls outside the axes.
std::optional<QPointF> PlotView::pixelOfRow(int row) const
{
    const std::optional<plot::Layout> &layout = shown_.layout;
    if (!layout)
        return std::nullopt;
    for (const PlotPoint &point : points_) {
        if (point.row != row)
            continue;
        const QPointF pixel(layout->x(point.position), layout->y(point.width));
        if (plotArea().contains(pixel))
            return pixel;
    }
    return std::nullopt;
}

int PlotView::rowAt(QPointF pixel) const
{
    const std::optional<plot::Layout> &layout = shown_.layout;
    // The area is widened by the reach so that a reading on the very edge of the axes can be hit
    // from outside them.
    if (!layout || !plotArea().adjusted(-reach, -reach, reach, reach).contains(pixel))
        return -1;
    int nearest = -1;
    double nearestDistance = reach;
    for (const PlotPoint &point : points_) {
        const double distance =
            std::hypot(layout->x(point.position) - pixel.x(), layout->y(point.width) - pixel.y());
        // Shrinking the limit to the best distance so far leaves the nearest reading: with one 5
        // pixels away and another 3, the second wins. On equal distances the later point wins, and
        // one at exactly 8 pixels still counts.
        if (distance <= nearestDistance) {
            nearest = point.row;
            nearestDistance = distance;
        }
    }
    return nearest;
}

void PlotView::paintEvent(QPaintEvent *)
{
    QStylePainter painter(this);
    painter.fillRect(rect(), palette().color(QPalette::Base));
    if (points_.empty()) {
        painter.setPen(palette().color(QPalette::Text));
        painter.drawText(rect().adjusted(20, 20, -20, -20), Qt::AlignCenter | Qt::TextWordWrap,
                         tr("Open a run file, frames or a folder of frames (File, Open: Ctrl+O), "
                            "or drop them here."));
    } else {
        // May be a picture of an earlier size or figure until the next one arrives, or an empty
        // image before the first; the fill above covers what it leaves free.
        painter.drawImage(0, 0, shown_.image);
        if (!shown_.problem.isEmpty()) {
            painter.setPen(palette().color(QPalette::Text));
            painter.drawText(rect().adjusted(20, 20, -20, -20), Qt::AlignCenter | Qt::TextWordWrap,
                             shown_.problem);
        }
    }
    if (!points_.empty() && shown_.layout) {
        const plot::Layout &layout = *shown_.layout;
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setClipRect(plotArea());
        for (const PlotPoint &point : points_) {
            // Included readings are already in the picture, so only the left out ones and the
            // selected one need drawing here.
            if (point.included && point.row != selectedRow_)
                continue;
            const QPointF at(layout.x(point.position), layout.y(point.width));
            if (!point.included) {
                painter.setPen(QPen(leftOutColour, 1.5));
                painter.setBrush(Qt::white);
                painter.drawEllipse(at, leftOutRadius, leftOutRadius);
            }
            if (point.row == selectedRow_) {
                painter.setPen(QPen(palette().color(QPalette::Highlight), 2));
                painter.setBrush(Qt::NoBrush);
                painter.drawEllipse(at, selectionRadius, selectionRadius);
            }
        }
        // The focus frame runs along the widget's edge, outside the plot area, and would be
        // clipped away.
        painter.setClipping(false);
    }
    if (hasFocus()) {
        QStyleOptionFocusRect option;
        option.initFrom(this);
        option.rect = rect().adjusted(2, 2, -2, -2);
        painter.drawPrimitive(QStyle::PE_FrameFocusRect, option);
    }
}

bool PlotView::event(QEvent *event)
{
    if (event->type() == QEvent::ToolTip) {
        const auto *help = static_cast<QHelpEvent *>(event);
        const int row = rowAt(help->pos());
        // With no reading under the pointer a tooltip still open from another one is taken down.
        if (row < 0 || !describe_) {
            QToolTip::hideText();
            event->ignore();
        } else {
            QToolTip::showText(help->globalPos(), describe_(row), this);
        }
        return true;
    }
    return QWidget::event(event);
}

void PlotView::mousePressEvent(QMouseEvent *event)
{
    if (event->button() != Qt::LeftButton)
        return QWidget::mousePressEvent(event);
    const int row = rowAt(event->position());
    if (row >= 0)
        emit rowChosen(row);
}

// Table rows ordered by position, for the keys. Built on first use and kept until setFigure clears
// it; readings at equal positions keep the order of points_.
const std::vector<int> &PlotView::rowsByPosition() const
{
    if (!byPosition_.empty() || points_.empty())
        return byPosition_;
    std::vector<const PlotPoint *> order;
    for (const PlotPoint &point : points_)
        order.push_back(&point);
    std::stable_sort(order.begin(), order.end(), [](const PlotPoint *a, const PlotPoint *b) {
        return a->position < b->position;
    });
    for (const PlotPoint *point : order)
        byPosition_.push_back(point->row);
    return byPosition_;
}

// Moves along the position axis rather than down the table. With nothing selected, a step right
// starts at the first reading and a step left at the last.
void PlotView::chooseNeighbour(int step)
{
    const std::vector<int> &rows = rowsByPosition();
    if (rows.empty())
        return;
    const auto current = std::find(rows.begin(), rows.end(), selectedRow_);
    const std::ptrdiff_t last = std::ssize(rows) - 1;
    // The clamp stops at the ends without wrapping round: of 5 readings, a step right from index 4
    // gives 5, clamped back to 4, and the same row is emitted again.
    const std::ptrdiff_t at =
        current == rows.end() ? (step > 0 ? 0 : last)
                              : std::clamp<std::ptrdiff_t>(current - rows.begin() + step, 0, last);
    emit rowChosen(rows[static_cast<std::size_t>(at)]);
}

void PlotView::chooseEnd(bool first)
{
    const std::vector<int> &rows = rowsByPosition();
    if (!rows.empty())
        emit rowChosen(first ? rows.front() : rows.back());
}

void PlotView::keyPressEvent(QKeyEvent *event)
{
    switch (event->key()) {
    case Qt::Key_Left: chooseNeighbour(-1); break;
    case Qt::Key_Right: chooseNeighbour(1); break;
    case Qt::Key_Home: chooseEnd(true); break;
    case Qt::Key_End: chooseEnd(false); break;
    case Qt::Key_Space:
    case Qt::Key_Select:
        if (selectedRow_ >= 0)
            emit toggleRequested(selectedRow_);
        break;
    // Other keys go to the base class, which ignores those it does not use so that the parent
    // widget can have them.
    default: QWidget::keyPressEvent(event); return;
    }
}

} // namespace run_window
