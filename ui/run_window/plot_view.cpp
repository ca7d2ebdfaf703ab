/*
 * Draws a figure once into a pixmap and paints the rings for left-out and selected readings over
 * it on each repaint. Rendering the pixmap also yields the layout that maps positions and widths
 * to pixels, so painting, hovering and clicking agree on where a reading lies. Mouse and keys only
 * emit signals: the selection and the fit change when the owner answers through setSelectedRow()
 * or setFigure().
 */
#include "run_window/plot_view.h"

#include "plot/error.h"
#include "plot_draw/paint_figure.h"

#include <QHelpEvent>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QStyleOptionFocusRect>
#include <QStylePainter>
#include <QToolTip>

#include <algorithm>
#include <cmath>

namespace runwindow {
namespace {

// How far from a reading's centre the pointer still points at it, in pixels: a little more
// than the marker, so that it is easy to hit.
constexpr double reach = 8;
constexpr double selectionRadius = 8, leftOutRadius = 4;
const QColor leftOutColour(0x90, 0x90, 0x90);

} // namespace

PlotView::PlotView(QWidget *parent) : QWidget(parent)
{
    setFocusPolicy(Qt::StrongFocus);
    // Qt no longer clears the background, so paintEvent() has to cover the whole widget; the
    // pixmap, as large as the widget, does that.
    setAttribute(Qt::WA_OpaquePaintEvent);
    // Hover texts arrive as QEvent::ToolTip in event(), so moves without a pressed button are not
    // needed.
    setMouseTracking(false);
}

QSize PlotView::sizeHint() const
{
    return {640, 420};
}

QSize PlotView::minimumSizeHint() const
{
    return {320, 240};
}

void PlotView::setFigure(plot::Figure figure, std::vector<PlotPoint> points)
{
    figure_ = std::move(figure);
    points_ = std::move(points);
    // A null picture makes renderPicture() draw afresh. Until then layout_ still belongs to the
    // old figure, so readers outside painting reach it through currentLayout().
    picture_ = QPixmap();
    setAccessibleDescription(QString::fromStdString(figure_.title));
    update();
}

void PlotView::setSelectedRow(int row)
{
    if (row == selectedRow_)
        return;
    selectedRow_ = row;
    update();
}

void PlotView::renderPicture() const
{
    const qreal ratio = devicePixelRatioF();
    // In device pixels: 640 by 420 at a ratio of 2 makes a pixmap of 1280 by 840. Moving to a
    // screen with another ratio therefore redraws the picture too.
    const QSize pixels = size() * ratio;
    if (!picture_.isNull() && picture_.size() == pixels)
        return;
    picture_ = QPixmap(pixels);
    picture_.setDevicePixelRatio(ratio);
    // Cleared before drawing, so that with no readings or after an error there is no layout and no
    // reading can be hit.
    layout_.reset();
    problem_.clear();
    if (points_.empty()) {
        picture_.fill(palette().color(QPalette::Base));
        return;
    }
    QPainter painter(&picture_);
    try {
        // The size is in widget pixels, not device pixels, so the layout can be compared directly
        // with mouse positions.
        layout_ = plot::paintFigure(painter, figure_, {width(), height()});
    } catch (const plot::Error &error) {
        // Values the axes cannot span: the table still shows them.
        painter.fillRect(rect(), palette().color(QPalette::Base));
        problem_ =
            tr("This run cannot be plotted: %1").arg(QString::fromStdString(error.message()));
    }
}

const std::optional<plot::Layout> &PlotView::currentLayout() const
{
    renderPicture();
    return layout_;
}

QRectF PlotView::plotArea() const
{
    // Callers must have checked that layout_ holds a value; it is not checked here.
    const plot::Layout &layout = *layout_;
    return QRectF(QPointF(layout.left, layout.top), QPointF(layout.right, layout.bottom));
}

std::optional<QPointF> PlotView::pixelOfRow(int row) const
{
    const std::optional<plot::Layout> &layout = currentLayout();
    if (!layout)
        return std::nullopt;
    for (const PlotPoint &point : points_) {
        if (point.row != row)
            continue;
        const QPointF pixel(layout->x(point.position), layout->y(point.width));
        // A reading outside the axes counts as not drawn.
        if (plotArea().contains(pixel))
            return pixel;
    }
    return std::nullopt;
}

int PlotView::rowAt(QPointF pixel) const
{
    const std::optional<plot::Layout> &layout = currentLayout();
    // The margin lets a reading on the edge of the plot be hit from just outside it.
    if (!layout || !plotArea().adjusted(-reach, -reach, reach, reach).contains(pixel))
        return -1;
    int nearest = -1;
    double nearestDistance = reach;
    for (const PlotPoint &point : points_) {
        const double distance =
            std::hypot(layout->x(point.position) - pixel.x(), layout->y(point.width) - pixel.y());
        // A distance of exactly 8 still counts, and of two readings equally near the later in
        // points_ wins.
        if (distance <= nearestDistance) {
            nearest = point.row;
            nearestDistance = distance;
        }
    }
    return nearest;
}

void PlotView::paintEvent(QPaintEvent *)
{
    // There is no resize handler: a new widget size is noticed here, when the pixmap's size no
    // longer matches.
    renderPicture();
    QStylePainter painter(this);
    painter.drawPixmap(0, 0, picture_);
    if (points_.empty() || !problem_.isEmpty()) {
        painter.setPen(palette().color(QPalette::Text));
        painter.drawText(rect().adjusted(20, 20, -20, -20), Qt::AlignCenter | Qt::TextWordWrap,
                         points_.empty() ? tr("Open a run file, frames or a folder of frames "
                                              "(File, Open: Ctrl+O), or drop them here.")
                                         : problem_);
    } else if (layout_) {
        painter.setRenderHint(QPainter::Antialiasing);
        // Keeps the rings of readings near the edge off the axes and their labels.
        painter.setClipRect(plotArea());
        for (const PlotPoint &point : points_) {
            const QPointF at(layout_->x(point.position), layout_->y(point.width));
            // Fitted readings are already in the pixmap as part of the figure; only the left-out
            // ones are added here.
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
        const auto point = std::find_if(points_.begin(), points_.end(),
                                        [row](const PlotPoint &each) { return each.row == row; });
        if (point == points_.end()) {
            QToolTip::hideText();
            // An ignored tooltip event is offered to the parent widget, even though this returns
            // true.
            event->ignore();
        } else {
            QToolTip::showText(help->globalPos(), point->description, this);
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

std::vector<int> PlotView::rowsByPosition() const
{
    std::vector<const PlotPoint *> order;
    for (const PlotPoint &point : points_)
        order.push_back(&point);
    // Stable, so readings at the same position keep their order in points_ and the arrow keys pass
    // through them predictably.
    std::stable_sort(order.begin(), order.end(), [](const PlotPoint *a, const PlotPoint *b) {
        return a->position < b->position;
    });
    std::vector<int> rows;
    for (const PlotPoint *point : order)
        rows.push_back(point->row);
    return rows;
}

void PlotView::chooseNeighbour(int step)
{
    const std::vector<int> rows = rowsByPosition();
    if (rows.empty())
        return;
    const auto current = std::find(rows.begin(), rows.end(), selectedRow_);
    const std::ptrdiff_t last = std::ssize(rows) - 1;
    // With rows 4, 2, 7 by position and 2 selected, a step of 1 gives index 2, row 7; a further
    // step is clamped and stays on 7. With none of them selected, Right starts at row 4 and Left
    // at row 7.
    const std::ptrdiff_t at =
        current == rows.end() ? (step > 0 ? 0 : last)
                              : std::clamp<std::ptrdiff_t>(current - rows.begin() + step, 0, last);
    emit rowChosen(rows[static_cast<std::size_t>(at)]);
}

void PlotView::chooseEnd(bool first)
{
    const std::vector<int> rows = rowsByPosition();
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
        // With nothing selected the key does nothing, but it still counts as handled.
        if (selectedRow_ >= 0)
            emit toggleRequested(selectedRow_);
        break;
    // The base class ignores keys it does not use, so they can travel on to the parent.
    default: QWidget::keyPressEvent(event); return;
    }
}

} // namespace runwindow
