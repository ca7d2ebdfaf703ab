/*
 * Draws what surrounds a plot: grid lines at the ticks, the frame with its tick marks and labels,
 * the axis titles and the figure's title. Coordinates come from the layout, which maps tick values
 * to pixels, while text boxes are sized here from font metrics. The grid is a separate function
 * because it goes beneath the curves and the axes above them. Within the axes, the position axis's
 * offset is placed before the titles, since its left edge limits where that axis's title may end.
 */
#include "figure_axes.h"

#include "figure_style.h"

#include <QFontMetricsF>
#include <QPainter>

#include <algorithm>
#include <string>
#include <vector>

namespace plot::draw {
namespace {

const QColor frameColour(0x40, 0x40, 0x40);
constexpr int axisTitlePixels = 13, titlePixels = 15;
constexpr double tickLength = 5;

// Lives for a single draw call: it keeps references to the painter, figure and layout, which must
// outlast it.
class AxesPainter {
public:
    AxesPainter(QPainter &painter, const FigureView &view)
        : painter_(painter), figure_(view.figure), layout_(view.layout), size_(view.size),
          area_(view.area())
    {
    }

    void draw()
    {
        ticks();
        // ticks() leaves the frame's pen set, so the text colour is chosen after it. The metrics
        // below are taken from the label font just set and hold for both rows of labels and the
        // offset.
        painter_.setPen(textColour);
        painter_.setFont(font(labelPixels));
        const QFontMetricsF metrics(painter_.font());
        positionLabels(metrics);
        widthLabels(metrics);
        // The argument is evaluated first, so the offset is drawn in the label font before
        // titles() switches to the larger one.
        titles(positionOffset(metrics));
    }

private:
    // The plot area's frame, with the ticks outside it.
    void ticks()
    {
        painter_.setPen(pen(frameColour, 1));
        // Without a brush drawRect only outlines the area; a fill would cover the curves already
        // drawn there.
        painter_.setBrush(Qt::NoBrush);
        painter_.drawRect(area_);
        for (const double position : layout_.positionTicks.values) {
            const double x = layout_.x(position);
            painter_.drawLine(QPointF(x, layout_.bottom), QPointF(x, layout_.bottom + tickLength));
        }
        for (const double width : layout_.widthTicks.values) {
            const double y = layout_.y(width);
            painter_.drawLine(QPointF(layout_.left - tickLength, y), QPointF(layout_.left, y));
        }
    }

    // A tick label's box of `width` centred on `x`, kept inside the picture.
    double centredInPicture(double x, double width) const
    {
        // The inner max keeps the upper bound from falling below 1, which std::clamp requires,
        // when a label is wider than the picture. In a picture 800 wide, a label of 60 centred on
        // 790 would start at 760 and is moved to 739.
        return std::clamp(x - width / 2, 1.0, std::max(1.0, size_.width - 1 - width));
    }

    void positionLabels(const QFontMetricsF &metrics)
    {
        const double lineHeight = metrics.height();
        const std::vector<std::string> &labels = layout_.positionLabels.labels;
        // Labels and ticks are paired by index, so there must be a tick value for each label.
        for (std::size_t i = 0; i < labels.size(); ++i) {
            const QString shown = qText(labels[i]);
            const double width = metrics.horizontalAdvance(shown) + 2;
            const double x = centredInPicture(layout_.x(layout_.positionTicks.values[i]), width);
            painter_.drawText(QRectF(x, layout_.bottom + tickLength + 2, width, lineHeight),
                              Qt::AlignCenter, shown);
        }
    }

    // Right-aligned against the tick marks, starting no further left than the picture.
    void widthLabels(const QFontMetricsF &metrics)
    {
        const double lineHeight = metrics.height();
        // With the plot's left edge at 60, labels end at 60 - 5 - 3 = 52: one 30 wide starts at
        // 22, one 70 wide is held at 1 and reaches over the tick marks.
        const double labelsEnd = layout_.left - tickLength - 3;
        const auto widthLabel = [&](const QString &shown, double top) {
            const double width = metrics.horizontalAdvance(shown) + 2;
            painter_.drawText(QRectF(std::max(1.0, labelsEnd - width), top, width, lineHeight),
                              Qt::AlignCenter, shown);
        };
        const std::vector<std::string> &labels = layout_.widthLabels.labels;
        for (std::size_t i = 0; i < labels.size(); ++i)
            widthLabel(qText(labels[i]), layout_.y(layout_.widthTicks.values[i]) - lineHeight / 2);
        // The width axis's offset above its top end.
        if (!layout_.widthLabels.offset.empty())
            widthLabel(qText(layout_.widthLabels.offset), layout_.top - lineHeight - 2);
    }

    // The position axis's offset at its right end, on the row of the axis title, which moves
    // left of it where they would meet; gives where the title is to end.
    double positionOffset(const QFontMetricsF &metrics)
    {
        const double lineHeight = metrics.height();
        if (layout_.positionLabels.offset.empty())
            return layout_.right;
        // Measured from the picture's bottom like the axis title, so both boxes end 6 pixels above
        // it although their fonts differ in height.
        const double titleTop = size_.height - lineHeight - 6;
        const QString offset = qText(layout_.positionLabels.offset);
        const double width = metrics.horizontalAdvance(offset) + 2;
        const double left = std::max(1.0, layout_.right - width);
        painter_.drawText(QRectF(left, titleTop, width, lineHeight), Qt::AlignCenter, offset);
        return left - 8;
    }

    // The axes' titles: the position axis's centred below it, ending by `titleEnd`, the width
    // axis's turned along it.
    void titles(double titleEnd)
    {
        painter_.setFont(font(axisTitlePixels));
        const QFontMetricsF titleMetrics(painter_.font());
        const double titleHeight = titleMetrics.height();
        const QString xTitle = qText(figure_.xLabel);
        const double xTitleWidth = titleMetrics.horizontalAdvance(xTitle) + 2;
        // The title is centred on the plot unless that would carry it past `titleEnd`. With the
        // plot from 60 to 760 and a title 500 wide, centring gives 160; an end at 652 pulls it
        // back to 152. The left margin wins over both.
        const double xTitleLeft =
            std::max(1.0, std::min((layout_.left + layout_.right - xTitleWidth) / 2,
                                   titleEnd - xTitleWidth));
        painter_.drawText(
            QRectF(xTitleLeft, size_.height - titleHeight - 6, xTitleWidth, titleHeight),
            Qt::AlignCenter, xTitle);
        painter_.save();
        // After the turn, x runs up the picture and y to the right, so a box centred on the origin
        // along x spans the plot's height, and its text starts 6 pixels from the left edge. The
        // save and restore keep this transform from whatever is drawn next.
        painter_.translate(6, (layout_.top + layout_.bottom) / 2);
        painter_.rotate(-90);
        painter_.drawText(QRectF(-(layout_.bottom - layout_.top) / 2, 0,
                                 layout_.bottom - layout_.top, titleHeight),
                          Qt::AlignCenter, qText(figure_.yLabel));
        painter_.restore();
    }

    QPainter &painter_;
    const Figure &figure_;
    const Layout &layout_;
    Size size_;
    QRectF area_;
};

} // namespace

void drawGrid(QPainter &painter, const FigureView &view)
{
    const Layout &layout = view.layout;
    painter.setPen(pen(gridColour, 1));
    for (const double position : layout.positionTicks.values)
        painter.drawLine(QPointF(layout.x(position), layout.top),
                         QPointF(layout.x(position), layout.bottom));
    for (const double width : layout.widthTicks.values)
        painter.drawLine(QPointF(layout.left, layout.y(width)),
                         QPointF(layout.right, layout.y(width)));
}

void drawAxes(QPainter &painter, const FigureView &view)
{
    AxesPainter(painter, view).draw();
}

void drawTitle(QPainter &painter, const FigureView &view)
{
    const Figure &figure = view.figure;
    const Layout &layout = view.layout;
    if (figure.title.empty())
        return;
    painter.setPen(textColour);
    // The height the width axis's offset takes above the plot, matching where widthLabels() puts
    // it: one label line and a gap of 2.
    const double offsetRoom =
        layout.widthLabels.offset.empty() ? 0 : QFontMetricsF(font(labelPixels)).height() + 2;
    painter.setFont(font(titlePixels, true));
    const QFontMetricsF metrics(painter.font());
    // The box is never lower than one line of the title, even where the space above the plot is
    // smaller. With the plot's top at 50 and 17 taken by the offset, the title is centred in the
    // upper 33 pixels; a title too long for the width is cut with an ellipsis.
    const QRectF box(10, 0, view.size.width - 20,
                     std::max(metrics.height(), layout.top - offsetRoom));
    painter.drawText(box, Qt::AlignCenter,
                     metrics.elidedText(qText(figure.title), Qt::ElideRight, box.width()));
}

} // namespace plot::draw
