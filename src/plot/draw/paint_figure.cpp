/*
 * Computes a figure's layout, draws the figure with it and returns that layout.
 */
#include "plot/draw/paint_figure.h"

#include "draw_figure.h"

namespace plot {

Layout paintFigure(QPainter &painter, const Figure &figure, Size size)
{
    Layout layout = figureLayout(figure, size);
    drawFigure(painter, figure, layout, size);
    return layout;
}

} // namespace plot
