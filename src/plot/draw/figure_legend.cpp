#include "figure_legend.h"

#include "figure_style.h"

#include <QFontMetricsF>
#include <QPainter>
#include <QSizeF>

#include <algorithm>
#include <array>
#include <cmath>
#include <tuple>
#include <vector>

namespace plot::draw {
namespace {

const QColor mutedTextColour(0x70, 0x70, 0x70);
constexpr double legendRow = 18, legendPadding = 6, legendSwatch = 22;
// Between the plot area and a legend outside it; and the row of the position axis's title at
// the picture's foot, which a legend below the axis keeps clear of.
constexpr double legendGap = 10, axisTitleRow = 28;

QSizeF legendSize(const Figure &figure)
{
    const QFontMetricsF metrics(font(labelPixels));
    double nameWidth = 0;
    for (const Curve &curve : figure.curves)
        nameWidth = std::max(nameWidth, metrics.horizontalAdvance(qText(curve.name)));
    return {legendSwatch + 6 + nameWidth + 2 * legendPadding,
            legendRow * static_cast<double>(figure.curves.size()) + 2 * legendPadding};
}

// The places to try, in the order that breaks ties: the corners, then along the top and the
// bottom edge, then across the middle, from the sides inwards.
std::vector<QRectF> legendPlaces(const QRectF &area, const QSizeF &boxSize)
{
    const QRectF inner = area.adjusted(6, 6, -6, -6);
    const double xRoom = std::max(0.0, inner.width() - boxSize.width());
    const double yRoom = std::max(0.0, inner.height() - boxSize.height());
    std::vector<QRectF> places;
    const auto placeAt = [&](double x, double y) {
        places.emplace_back(inner.topLeft() + QPointF(x * xRoom, y * yRoom), boxSize);
    };
    for (const double y : {0.0, 1.0})
        for (const double x : {1.0, 0.0})
            placeAt(x, y);
    constexpr std::array<double, 9> across{0, 1, 0.125, 0.875, 0.25, 0.75, 0.375, 0.625, 0.5};
    for (const double y : {0.0, 1.0, 0.5})
        for (const double x : across)
            if (y == 0.5 || (x != 0 && x != 1))
                placeAt(x, y);
    return places;
}

// What a legend in `box` hides: the readings it covers, the best-focus lines or bands it
// crosses and the points of the curves it covers, in that order of weight.
std::tuple<std::size_t, std::size_t, std::size_t> hiddenBy(const FigureView &view,
                                                           const QRectF &box)
{
    const Layout &layout = view.layout;
    std::size_t readings = 0, crossed = 0, points = 0;
    for (const Reading &reading : view.figure.readings)
        readings += box.intersects(view.readingBox(reading));
    for (const Curve &curve : view.figure.curves) {
        for (const Point &point : curve.points)
            points += box.contains(view.at(point));
        if (!curve.bestFocus || !isShown(*curve.bestFocus, layout))
            continue;
        const double sigma = std::abs(curve.bestFocus->sigma);
        const double from = layout.x(curve.bestFocus->position - sigma) - 2;
        const double to = layout.x(curve.bestFocus->position + sigma) + 2;
        crossed += box.left() <= to && box.right() >= from;
    }
    return {readings, crossed, points};
}

// A place that covers data costs more than any that covers none, whatever it crosses.
std::tuple<bool, std::size_t, std::size_t, std::size_t, std::size_t>
placeCost(const FigureView &view, const QRectF &box, std::size_t order)
{
    const auto [readings, crossed, points] = hiddenBy(view, box);
    return {readings > 0 || points > 0, readings, crossed, points, order};
}

QRectF bestPlaceInside(const FigureView &view)
{
    const std::vector<QRectF> places = legendPlaces(view.area(), legendSize(view.figure));
    std::vector<std::tuple<bool, std::size_t, std::size_t, std::size_t, std::size_t>> costs;
    for (std::size_t i = 0; i < places.size(); ++i)
        costs.push_back(placeCost(view, places[i], i));
    return places[std::get<4>(*std::min_element(costs.begin(), costs.end()))];
}

} // namespace

QSizeF legendRoom(const Figure &figure)
{
    return legendSize(figure) + QSizeF(2 * legendGap, legendGap);
}

bool legendFitsInside(const FigureView &view)
{
    const QRectF place = bestPlaceInside(view);
    return !std::get<0>(placeCost(view, place, 0)) && view.area().contains(place);
}

QRectF legendPlace(const FigureView &view)
{
    const QSizeF size = legendSize(view.figure);
    switch (view.layout.legend) {
    case Layout::LegendSide::right:
        return {QPointF(view.layout.right + legendGap, view.layout.top), size};
    case Layout::LegendSide::below:
        // Between the position labels and the axis's title, in the room the plot area gave up.
        return {QPointF(view.layout.left, view.size.height - axisTitleRow - size.height()), size};
    case Layout::LegendSide::inside: break;
    }
    return bestPlaceInside(view);
}

void drawLegend(QPainter &painter, const FigureView &view, const QRectF &box)
{
    painter.setPen(pen(gridColour, 1));
    painter.setBrush(halo);
    painter.drawRect(box);
    painter.setBrush(Qt::NoBrush);
    const double nameWidth = box.width() - legendSwatch - 6 - 2 * legendPadding;
    for (std::size_t i = 0; i < view.figure.curves.size(); ++i) {
        const Curve &curve = view.figure.curves[i];
        const double y = box.top() + legendPadding + legendRow * (static_cast<double>(i) + 0.5);
        const double x = box.left() + legendPadding;
        // A curve with nothing drawn, such as a model that could not be fitted, has no swatch
        // and a muted name.
        const bool drawn = !curve.points.empty();
        if (drawn) {
            painter.setPen(pen(view.curveColour(i), 2));
            painter.drawLine(QPointF(x, y), QPointF(x + legendSwatch, y));
        }
        painter.setFont(font(labelPixels, false, !drawn));
        painter.setPen(drawn ? textColour : mutedTextColour);
        painter.drawText(QRectF(x + legendSwatch + 6, y - legendRow / 2, nameWidth + 1, legendRow),
                         Qt::AlignLeft | Qt::AlignVCenter, qText(curve.name));
    }
}

} // namespace plot::draw
