#pragma once

// The frame around a figure's plot: the grid beneath it, the axes with their ticks, labels and
// titles, and the figure's title.

#include "figure_view.h"

class QPainter;

namespace plot::draw {

void drawGrid(QPainter &painter, const FigureView &view);
void drawAxes(QPainter &painter, const FigureView &view);
/// Centred above the plot area, above the width axis's offset where it has one.
void drawTitle(QPainter &painter, const FigureView &view);

} // namespace plot::draw
