#include "figure_view.h"

#include "plot/palette.h"

#include <QSizeF>

#include <algorithm>
#include <cmath>

namespace plot::draw {
namespace {

// Up to this many readings each marker is drawn in full. Beyond, markers shrink and fade with
// the square root of the count, so that a cloud of 10^5 readings stays a cloud through which
// the curves show, while a sparse run keeps markers that catch the eye.
constexpr double sparseRun = 2000;
constexpr double smallestMarker = 1.2, faintestMarker = 0.12;

} // namespace

MarkerStyle markerStyle(std::size_t readings)
{
    const double count = static_cast<double>(readings);
    if (count <= sparseRun)
        return {};
    const double scale = std::sqrt(sparseRun / count);
    return {std::max(smallestMarker, markerRadius * scale),
            static_cast<int>(std::lround(255 * std::max(faintestMarker, scale))), true};
}

QPointF FigureView::at(const Point &point) const
{
    return {layout.x(point.position), layout.y(point.width)};
}

QRectF FigureView::area() const
{
    return QRectF(QPointF(layout.left, layout.top), QPointF(layout.right, layout.bottom));
}

QColor FigureView::curveColour(std::size_t index) const
{
    return colour(curveRgb(figure.curves[index].colour.value_or(index)));
}

QRectF FigureView::readingBox(const Reading &reading) const
{
    const double r = markers.radius + 1;
    const QRectF marker(at({reading.position, reading.width}) - QPointF(r, r),
                        QSizeF(2 * r, 2 * r));
    if (!reading.error)
        return marker;
    const double x = layout.x(reading.position);
    const double error = std::abs(*reading.error);
    return marker.united(QRectF(QPointF(x - capHalfWidth, layout.y(reading.width + error)),
                                QPointF(x + capHalfWidth, layout.y(reading.width - error))));
}

} // namespace plot::draw
