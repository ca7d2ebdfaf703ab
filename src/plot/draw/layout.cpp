#include "plot/draw/layout.h"

#include "figure_legend.h"
#include "gui_session.h"

#include "plot/draw/clock_ticks.h"
#include "plot/plot_error.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <optional>

namespace plot {
namespace {

void requireFinite(double value)
{
    if (!std::isfinite(value))
        throw Error("the figure has a value that is not a finite number");
}

// The smallest and largest of the values seen.
class Extent {
public:
    void add(double value)
    {
        requireFinite(value);
        low_ = std::min(low_, value);
        high_ = std::max(high_, value);
    }
    void add(double centre, double halfWidth)
    {
        add(centre - std::abs(halfWidth));
        add(centre + std::abs(halfWidth));
    }

    bool empty() const { return low_ > high_; }

    // The values seen, with `fraction` of their span added on each side. A single value spans
    // ±`singleHalfSpan`, or without one ±10 % of itself, or ±1 when it is 0.
    Range widened(double fraction, std::optional<double> singleHalfSpan = std::nullopt) const
    {
        double low = low_, high = high_;
        if (low == high) {
            const double half = singleHalfSpan ? *singleHalfSpan
                                : low == 0     ? 1
                                               : std::abs(low) / 10;
            low -= half;
            high += half;
        }
        const double margin = (high - low) * fraction;
        const Range range{low - margin, high + margin};
        if (!std::isfinite(range.high - range.low))
            throw Error("the figure's values span too wide a range to draw");
        return range;
    }

    Range padded(std::optional<double> singleHalfSpan = std::nullopt) const
    {
        return empty() ? Range{0, 1} : widened(0.05, singleHalfSpan);
    }

private:
    double low_ = std::numeric_limits<double>::infinity();
    double high_ = -std::numeric_limits<double>::infinity();
};

void addPoint(Extent &positions, Extent &widths, const Point &point)
{
    positions.add(point.position);
    widths.add(point.width);
}

// The line and its band, as far as they lie within `reach`.
void addFocusLine(Extent &positions, const std::optional<FocusLine> &line, Range reach)
{
    if (!line)
        return;
    requireFinite(line->position);
    requireFinite(line->sigma);
    if (line->position < reach.low || line->position > reach.high)
        return;
    const double sigma = std::abs(line->sigma);
    positions.add(std::max(line->position - sigma, reach.low));
    positions.add(std::min(line->position + sigma, reach.high));
}

// Room for the title above the plot area, and for the tick labels and the axis title below it.
constexpr double topMargin = 44, bottomMargin = 56, rightMargin = 32;
// The vertical axis title takes the first 30 pixels; each character of a tick label needs about
// 8 pixels in the 12-pixel font, and 8 more keep it off the tick marks.
constexpr double widthTitleRoom = 30, labelCharacter = 8, labelGap = 8, minLeftMargin = 60;
// Tick labels need this much room along their axis to stay apart.
constexpr double positionTickRoom = 90, widthTickRoom = 45;

int maxTicks(double length, double room)
{
    return std::max(1, static_cast<int>(length / room));
}

} // namespace

Layout figureLayout(const Figure &figure, Size size)
{
    Extent positions, widths;
    for (const Reading &reading : figure.readings) {
        positions.add(reading.position);
        widths.add(reading.width, reading.error.value_or(0));
    }
    for (const Curve &curve : figure.curves)
        for (const Point &point : curve.points)
            addPoint(positions, widths, point);
    const Construction &construction = figure.construction;
    for (const Segment &segment : construction.segments) {
        addPoint(positions, widths, segment.from);
        addPoint(positions, widths, segment.to);
    }
    for (const MarkedPoint &point : construction.points)
        addPoint(positions, widths, point.at);
    for (const Interval &interval : construction.intervals) {
        positions.add(interval.from);
        positions.add(interval.to);
        widths.add(interval.width);
    }
    // Without other positions the lines are all there is to show.
    const double infinity = std::numeric_limits<double>::infinity();
    const Range reach = positions.empty() ? Range{-infinity, infinity} : positions.widened(0.25);
    for (const Curve &curve : figure.curves)
        addFocusLine(positions, curve.bestFocus, reach);
    addFocusLine(positions, construction.bestFocus, reach);

    Layout layout;
    // One time alone is shown an hour either side, not a tenth of the years since 1970.
    constexpr double hour = 3600;
    layout.positions =
        figure.xScale == AxisScale::clock ? positions.padded(hour) : positions.padded();
    layout.widths = widths.padded();
    layout.top = topMargin;
    layout.bottom = std::max(layout.top + 1, size.height - bottomMargin);
    // An axis without values shows nothing to read off it.
    if (!widths.empty())
        layout.widthTicks = roundTicks(layout.widths.low, layout.widths.high,
                                       maxTicks(layout.bottom - layout.top, widthTickRoom));

    layout.widthLabels = axisLabels(layout.widthTicks);
    std::size_t longestLabel = 0;
    for (const std::string &label : layout.widthLabels.labels)
        longestLabel = std::max(longestLabel, label.size());
    layout.left =
        std::clamp(widthTitleRoom + labelGap + labelCharacter * static_cast<double>(longestLabel),
                   minLeftMargin, size.width / 2.0);
    layout.right = std::max(layout.left + 1, size.width - rightMargin);
    const auto placeTicks = [&] {
        const int positionTickCount = maxTicks(layout.right - layout.left, positionTickRoom);
        if (!positions.empty() && figure.xScale == AxisScale::clock) {
            layout.positionTicks =
                clockTicks(layout.positions.low, layout.positions.high, positionTickCount);
            layout.positionLabels = clockLabels(layout.positionTicks);
        } else if (!positions.empty()) {
            layout.positionTicks =
                roundTicks(layout.positions.low, layout.positions.high, positionTickCount);
            layout.positionLabels = axisLabels(layout.positionTicks);
        }
    };
    placeTicks();
    // A legend that would cover readings or curves wherever it went inside goes beside them.
    // The legend's size is its names' in the drawing's font, which takes a Qt Gui session.
    std::optional<GuiSession> session;
    if (figure.curves.size() > 1)
        session.emplace();
    if (figure.curves.size() > 1 &&
        !draw::legendFitsInside(
            {figure, layout, size, draw::markerStyle(figure.readings.size())})) {
        const QSizeF room = draw::legendRoom(figure);
        if (layout.right - room.width() - layout.left >= size.width / 2.0) {
            layout.legend = Layout::LegendSide::right;
            layout.right -= room.width();
            placeTicks();
        } else if (room.width() <= size.width && layout.bottom - room.height() - layout.top >= 40) {
            layout.legend = Layout::LegendSide::below;
            layout.bottom -= room.height();
            layout.widthTicks = roundTicks(layout.widths.low, layout.widths.high,
                                           maxTicks(layout.bottom - layout.top, widthTickRoom));
            layout.widthLabels = axisLabels(layout.widthTicks);
        }
    }
    return layout;
}

bool isShown(const FocusLine &line, const Layout &layout)
{
    return line.position >= layout.positions.low && line.position <= layout.positions.high;
}

} // namespace plot
