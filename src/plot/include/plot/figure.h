#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <vector>

/// What a plot shows, in data coordinates: positions along the horizontal axis, widths up the
/// vertical one. writePlot (plot/draw/plot_file.h) draws it. A fitted model, for instance:
///
///     plot::Figure figure;
///     figure.title = "hyperbola: best focus 37750.1 ± 6.5, R² 0.9987";
///     for (const auto &[position, width, error] : run)
///         figure.readings.push_back({position, width, error, ""});
///     plot::Curve curve{"hyperbola", {}, plot::FocusLine{37750.1, 6.5, ""}, 2};
///     for (int i = 0; i <= 200; ++i) {
///         const double x = first + (last - first) * i / 200;
///         curve.points.push_back({x, model(x)});
///     }
///     figure.curves.push_back(curve);
///     plot::writePlot(figure, "run.svg"); // throws plot::Error
namespace plot {

/// A point in data coordinates: a position (horizontal axis) and a width (vertical axis).
struct Point {
    double position = 0;
    double width = 0;
};

/// One measured reading, drawn as a filled marker; in a run of thousands, a smaller and
/// translucent one, so that the curves stay in sight.
struct Reading {
    double position = 0;
    double width = 0;
    std::optional<double> error; ///< half the length of the error bar, in width units
    std::string label;           ///< written beside the marker ("1", "2", ...); may be empty
    /// A reading the fit left out or flagged as an outlier, drawn as a hollow marker.
    bool rejected = false;
    /// Its colour, curveRgb(colour) (plot/palette.h), such as the colour of the curve it
    /// belongs with; without one, readingRgb.
    std::optional<std::size_t> colour = std::nullopt;
};

/// A vertical line at a best focus, with the band from position − sigma to position + sigma
/// shaded behind it. A line more than a quarter of the other values' span beyond them does not
/// stretch the axis: it is marked at the edge of the plot area with an arrow and its label, or
/// its position when it has none.
struct FocusLine {
    double position = 0;
    double sigma = 0;  ///< 0 shades no band
    std::string label; ///< written beside the top of the line; may be empty
};

/// A fitted model: a polyline through its points in the order given, in a colour of its own,
/// named in the legend when the figure has several curves. A curve without points is only
/// named there, without a line, such as a model that could not be fitted.
struct Curve {
    std::string name;
    std::vector<Point> points;
    std::optional<FocusLine> bestFocus; ///< drawn in the curve's colour
    /// Its colour, curveRgb(colour) (plot/palette.h): a client gives each of its models its own,
    /// so that a model has the same colour in every picture. Without one, the curve's place in
    /// Figure::curves.
    std::optional<std::size_t> colour = std::nullopt;
};

/// A straight line between two points, such as a side of the V.
struct Segment {
    Point from, to;
};

/// A point of the construction, such as a zero-width crossing, drawn as an open diamond.
struct MarkedPoint {
    Point at;
    std::string label; ///< written above the point; may be empty
};

/// A stretch of positions at one width, such as the distance between two crossings, drawn as a
/// bar with end caps.
struct Interval {
    double from = 0, to = 0;
    double width = 0;  ///< the height at which the bar is drawn
    std::string label; ///< written above the middle of the bar; may be empty
};

/// How a result was found, drawn in the construction colours (constructionRgb,
/// constructionFocusRgb) beneath the readings.
struct Construction {
    std::vector<Segment> segments;
    std::vector<MarkedPoint> points;
    std::vector<Interval> intervals;
    std::optional<FocusLine> bestFocus;
};

/// What the values along the horizontal axis are.
enum class AxisScale {
    /// Plain numbers, with round-number ticks.
    linear,
    /// Times: seconds from 1970-01-01 00:00 on some clock (UTC, or a local clock counted as if
    /// it were UTC), with ticks at round clock times ("21:30"; "21:30:15" a few seconds apart;
    /// "2026-12-19" days apart) and the date, or the first and last, at the axis's end.
    clock,
};

/// Everything one picture, or one panel of a picture, shows. The axes cover every value given
/// here, with a small margin, but for a best focus far beyond the rest (FocusLine); every value
/// must be finite, and an axis without values has no ticks. Each label goes beside its element
/// where it covers no other label and no marker, if such a place is near, and the legend where
/// it covers no reading, if there is room for it.
struct Figure {
    std::string title;               ///< UTF-8, like every text here
    std::string xLabel = "Position"; ///< the horizontal axis's title
    std::string yLabel = "Width";    ///< the vertical axis's title
    AxisScale xScale = AxisScale::linear;
    std::vector<Reading> readings;
    std::vector<Curve> curves;
    Construction construction;
};

/// The size of the picture in pixels (in an SVG file, its view box and its size at 96 dpi).
struct Size {
    int width = 800;
    int height = 500;
};

} // namespace plot
