#pragma once

#include "plot/draw/layout.h"
#include "plot/figure.h"

class QPainter;

namespace plot {

/// Paints the whole picture of `figure`, laid out by `layout`, onto a device of `size` pixels.
/// Needs a QGuiApplication for the text.
void drawFigure(QPainter &painter, const Figure &figure, const Layout &layout, Size size);

} // namespace plot
