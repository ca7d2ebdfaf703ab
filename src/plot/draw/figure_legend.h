#pragma once

// The legend of a figure of several curves: each curve's colour and name, in a box placed where
// it hides least.

#include "figure_view.h"

#include <QRectF>
#include <QSizeF>

class QPainter;

namespace plot::draw {

/// Where the legend goes: beside the plot area where the layout keeps room for it there
/// (Layout::legend); else where it covers no reading and no point of a curve, crossing
/// fewest best-focus lines or their bands; among equals, a corner before the places along the
/// edges and across the middle. Where every place covers something, the one that hides least.
QRectF legendPlace(const FigureView &view);

/// Whether the legend of `view`'s figure finds a place inside its plot area that covers no
/// reading and no point of a curve.
bool legendFitsInside(const FigureView &view);
/// The room the legend takes beside the plot area: its size, with the gaps that keep it off
/// the plot area and the axis's title.
QSizeF legendRoom(const Figure &figure);

void drawLegend(QPainter &painter, const FigureView &view, const QRectF &box);

} // namespace plot::draw
