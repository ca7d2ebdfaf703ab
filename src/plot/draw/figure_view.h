#pragma once

// What the parts of a figure's picture draw from: the figure, where it lands in the picture, and
// how large its readings' markers are.

#include "figure_style.h"
#include "plot/draw/layout.h"
#include "plot/figure.h"

#include <QColor>
#include <QPointF>
#include <QRectF>

#include <cstddef>

namespace plot::draw {

struct MarkerStyle {
    double radius = markerRadius;
    int alpha = 255;
    /// A cloud of readings, drawn beneath the curves.
    bool dense = false;
};

/// The markers for a figure of `readings` readings.
MarkerStyle markerStyle(std::size_t readings);

struct FigureView {
    const Figure &figure;
    const Layout &layout;
    Size size;
    MarkerStyle markers;

    QPointF at(const Point &point) const;
    /// The plot area inside the axes.
    QRectF area() const;
    QColor curveColour(std::size_t index) const;
    /// What a reading takes in the picture: its marker and its error bar.
    QRectF readingBox(const Reading &reading) const;
};

} // namespace plot::draw
