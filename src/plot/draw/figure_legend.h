#pragma once

// The legend of a figure of several curves: each curve's colour and name, in a box placed where
// it hides least.

#include "figure_view.h"

#include <QRectF>

class QPainter;

namespace plot::draw {

/// Where the legend hides least: first where it covers no reading, then where it crosses no
/// best-focus line or its band, then where it covers fewest points of the curves; among equals,
/// a corner before the places along the edges and across the middle.
QRectF legendPlace(const FigureView &view);

void drawLegend(QPainter &painter, const FigureView &view, const QRectF &box);

} // namespace plot::draw
