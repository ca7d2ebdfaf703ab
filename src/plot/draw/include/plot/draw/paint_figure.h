#pragma once

#include "plot/draw/layout.h"
#include "plot/figure.h"

class QPainter;

namespace plot {

/// Paints `figure` onto the painter's device, which is `size` pixels, exactly as writePlot draws
/// it into a file of that size, so that a window can show the picture a file would hold. Returns
/// the layout it used, which maps the figure's values to the device's pixels. Needs a
/// QGuiApplication. Throws Error as figureLayout does.
Layout paintFigure(QPainter &painter, const Figure &figure, Size size);

} // namespace plot
