#pragma once

#include "plot/draw/axis_ticks.h"
#include "plot/figure.h"

namespace plot {

/// A closed range of data values on one axis.
struct Range {
    double low = 0;
    double high = 1;
};

/// Where a figure lands in a picture: the range of each axis, the plot area inside the axes in
/// pixels (x to the right, y downwards, as in the picture itself), and the ticks.
struct Layout {
    Range positions, widths;
    double left = 0, top = 0, right = 0, bottom = 0; ///< edges of the plot area, in pixels
    Ticks positionTicks, widthTicks;
    AxisLabels positionLabels, widthLabels;
    /// Where the legend of the figure's curves stands: inside the plot area, or, when every place
    /// there would cover a reading or a curve, to its right or below the axis's title, the plot
    /// area giving up the room (to the right while it keeps half the picture's width).
    enum class LegendSide { inside, right, below };
    LegendSide legend = LegendSide::inside;

    /// The horizontal pixel coordinate of a position.
    double x(double position) const
    {
        return left +
               (position - positions.low) / (positions.high - positions.low) * (right - left);
    }
    /// The vertical pixel coordinate of a width.
    double y(double width) const
    {
        return bottom - (width - widths.low) / (widths.high - widths.low) * (bottom - top);
    }
};

/// The layout with which writePlot draws `figure` at `size`: each axis covers every value of the
/// figure with a margin of 5 % of its span on each side (a single value gets ±10 % of itself, or
/// ±1 when it is 0, a single time an hour either side; an axis with no values shows 0 to 1,
/// without ticks). A best-focus line and its band count only as far as a quarter of the span of
/// the other positions beyond them: a line further out is marked at the edge instead (isShown).
/// A time axis (AxisScale::clock) has clockTicks and clockLabels. Throws Error when a value is
/// not finite or the values span more than a double can hold.
Layout figureLayout(const Figure &figure, Size size);

/// Whether the line lies on the position axis of `layout`, and not beyond an end of it.
bool isShown(const FocusLine &line, const Layout &layout);

} // namespace plot
