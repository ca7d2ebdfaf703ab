// The picture of a figure: the grid, the ±sigma bands, the construction, the readings, the
// curves and their best-focus lines, then the texts, the axes, the title and the legend above
// them (figure_labels, figure_axes, figure_legend).

#include "draw_figure.h"

#include "figure_axes.h"
#include "figure_labels.h"
#include "figure_legend.h"
#include "figure_style.h"
#include "figure_view.h"
#include "plot/palette.h"

#include <QPainter>
#include <QPolygonF>
#include <QRectF>

#include <algorithm>
#include <cmath>
#include <optional>

namespace plot {
namespace {

using namespace draw;

constexpr int bandAlpha = 40;

// The marks of the plot inside its axes, in the order they are stacked, and the parts around
// them.
class FigurePainter {
public:
    FigurePainter(QPainter &painter, const Figure &figure, const Layout &layout, Size size)
        : painter_(painter), figure_(figure),
          layout_(layout), view_{figure, layout, size, markerStyle(figure.readings.size())}
    {
    }

    void draw()
    {
        painter_.fillRect(QRectF(0, 0, view_.size.width, view_.size.height), background);
        painter_.setRenderHints(QPainter::Antialiasing | QPainter::TextAntialiasing);
        drawGrid(painter_, view_);

        const Construction &construction = figure_.construction;
        const QColor constructionFocus = colour(constructionFocusRgb);
        if (construction.bestFocus)
            band(*construction.bestFocus, constructionFocus);
        for (std::size_t i = 0; i < figure_.curves.size(); ++i)
            if (figure_.curves[i].bestFocus)
                band(*figure_.curves[i].bestFocus, view_.curveColour(i));

        for (const Interval &interval : construction.intervals)
            bar(interval);
        painter_.setPen(pen(colour(constructionRgb), 1.5));
        for (const Segment &segment : construction.segments)
            painter_.drawLine(view_.at(segment.from), view_.at(segment.to));
        // A cloud of readings goes beneath the curves, a few markers above them.
        if (view_.markers.dense)
            readings();
        for (std::size_t i = 0; i < figure_.curves.size(); ++i)
            curve(figure_.curves[i], view_.curveColour(i));

        if (construction.bestFocus)
            focusLine(*construction.bestFocus, constructionFocus);
        for (std::size_t i = 0; i < figure_.curves.size(); ++i)
            if (figure_.curves[i].bestFocus)
                focusLine(*figure_.curves[i].bestFocus, view_.curveColour(i));
        for (const MarkedPoint &point : construction.points)
            diamond(point);
        if (!view_.markers.dense)
            readings();

        // The legend's place is chosen first, so that the texts keep clear of it.
        const std::optional<QRectF> legendBox =
            figure_.curves.size() > 1 ? std::optional(legendPlace(view_)) : std::nullopt;
        drawLabels(painter_, view_, legendBox);
        drawAxes(painter_, view_);
        drawTitle(painter_, view_);
        if (legendBox)
            drawLegend(painter_, view_, *legendBox);
    }

private:
    // The part of the band inside the plot area.
    void band(const FocusLine &line, const QColor &lineColour)
    {
        if (line.sigma == 0)
            return;
        const double from = std::max(layout_.left, layout_.x(line.position - std::abs(line.sigma)));
        const double to = std::min(layout_.right, layout_.x(line.position + std::abs(line.sigma)));
        if (from >= to)
            return;
        QColor shade = lineColour;
        shade.setAlpha(bandAlpha);
        painter_.fillRect(QRectF(QPointF(from, layout_.top), QPointF(to, layout_.bottom)), shade);
    }

    // A line beyond the axis is marked at its edge instead (edgeMark).
    void focusLine(const FocusLine &line, const QColor &lineColour)
    {
        if (!isShown(line, layout_))
            return;
        painter_.setPen(pen(lineColour, 1.5, Qt::DashLine));
        const double x = layout_.x(line.position);
        painter_.drawLine(QPointF(x, layout_.top), QPointF(x, layout_.bottom));
    }

    void bar(const Interval &interval)
    {
        painter_.setPen(pen(colour(constructionRgb), 2));
        const double y = layout_.y(interval.width);
        const double from = layout_.x(interval.from), to = layout_.x(interval.to);
        painter_.drawLine(QPointF(from, y), QPointF(to, y));
        for (const double x : {from, to})
            painter_.drawLine(QPointF(x, y - 2 * capHalfWidth), QPointF(x, y + 2 * capHalfWidth));
    }

    void curve(const Curve &curve, const QColor &lineColour)
    {
        if (curve.points.empty())
            return;
        QPolygonF line;
        for (const Point &point : curve.points)
            line << view_.at(point);
        painter_.setPen(pen(lineColour, 2));
        painter_.drawPolyline(line);
    }

    void diamond(const MarkedPoint &point)
    {
        const QPointF centre = view_.at(point.at);
        const QPolygonF shape{
            centre + QPointF(0, -diamondRadius), centre + QPointF(diamondRadius, 0),
            centre + QPointF(0, diamondRadius), centre + QPointF(-diamondRadius, 0)};
        painter_.setPen(pen(colour(constructionRgb), 1.5));
        painter_.setBrush(background);
        painter_.drawPolygon(shape);
        painter_.setBrush(Qt::NoBrush);
    }

    QColor readingColour(const Reading &reading) const
    {
        return colour(reading.colour ? curveRgb(*reading.colour) : readingRgb, view_.markers.alpha);
    }

    // Each state change is a group of its own in an SVG file, so a run of readings in one
    // colour is drawn with one pen and one brush.
    void readings()
    {
        std::optional<QColor> inked;
        const auto ink = [&](const Reading &reading, auto use) {
            const QColor wanted = readingColour(reading);
            if (inked != wanted) {
                use(wanted);
                inked = wanted;
            }
        };
        const auto errorPen = [&](const QColor &c) {
            painter_.setPen(pen(c, view_.markers.dense ? 1 : 1.2));
        };
        for (const Reading &reading : figure_.readings) {
            if (!reading.error)
                continue;
            ink(reading, errorPen);
            const double x = layout_.x(reading.position);
            const double low = layout_.y(reading.width - std::abs(*reading.error));
            const double high = layout_.y(reading.width + std::abs(*reading.error));
            painter_.drawLine(QPointF(x, low), QPointF(x, high));
            for (const double y : {low, high})
                painter_.drawLine(QPointF(x - capHalfWidth, y), QPointF(x + capHalfWidth, y));
        }
        const double r = view_.markers.radius;
        painter_.setPen(Qt::NoPen);
        inked.reset();
        for (const Reading &reading : figure_.readings)
            if (!reading.rejected) {
                ink(reading, [&](const QColor &c) { painter_.setBrush(c); });
                painter_.drawEllipse(view_.at({reading.position, reading.width}), r, r);
            }
        // A rejected reading is an open ring, its line inside the marker's outline.
        painter_.setBrush(background);
        inked.reset();
        for (const Reading &reading : figure_.readings)
            if (reading.rejected) {
                ink(reading, [&](const QColor &c) { painter_.setPen(pen(c, 1.5)); });
                painter_.drawEllipse(view_.at({reading.position, reading.width}), r - 0.75,
                                     r - 0.75);
            }
        painter_.setBrush(Qt::NoBrush);
    }

    QPainter &painter_;
    const Figure &figure_;
    const Layout &layout_;
    FigureView view_;
};

} // namespace

void drawFigure(QPainter &painter, const Figure &figure, const Layout &layout, Size size)
{
    FigurePainter(painter, figure, layout, size).draw();
}

} // namespace plot
