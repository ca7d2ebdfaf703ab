#pragma once

// The texts of a figure inside its plot: the best-focus lines' labels (or, for a line beyond the
// axis, an arrow at the edge), the construction's and the readings' labels.

#include "figure_view.h"

#include <QRectF>

#include <optional>

class QPainter;

namespace plot::draw {

/// Every text of the figure, each where it covers no other and no marker if it can: the
/// best-focus lines' first, then the construction's, then the readings' numbers. The legend's
/// box, when there is one, counts as a text.
void drawLabels(QPainter &painter, const FigureView &view, const std::optional<QRectF> &legendBox);

} // namespace plot::draw
