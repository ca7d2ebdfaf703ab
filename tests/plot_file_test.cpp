/*
 * Draws small figures with plot::writePlot and reads the files back, an SVG as a list of elements
 * and a PNG as pixels. Expected places come from plot::figureLayout, called with the same figure
 * and size as the drawing, so the two must be kept in step. A global environment takes the display
 * away before the first test, and each test of written files has a temporary folder of its own.
 * Failures are compared as whole messages through plotError. The tables at the end run the endings
 * and sizes that plotFormat and parseSize take or refuse.
 */
#include "plot/draw/layout.h"
#include "plot/draw/plot_file.h"
#include "plot/palette.h"
#include "plot/plot_error.h"
#include "svg_facts.h"

#include <gtest/gtest.h>

#include <QColor>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QHash>
#include <QImage>
#include <QPointF>
#include <QTemporaryDir>
#include <QXmlStreamReader>

#include <sys/resource.h>

#include <cmath>
#include <csignal>
#include <cstdlib>
#include <functional>
#include <ostream>
#include <string>
#include <tuple>
#include <vector>

namespace {

using plot::Figure;

// Every test runs as on a machine with no display, and with a desktop's platform setting that
// would fail there: drawing must need neither.
class NoDisplay : public testing::Environment {
public:
    void SetUp() override
    {
        unsetenv("DISPLAY");
        unsetenv("WAYLAND_DISPLAY");
        // The last argument replaces a value the caller's shell has set. The xcb platform cannot
        // start without a display, so drawing that followed this setting would fail.
        setenv("QT_QPA_PLATFORM", "xcb", 1);
    }
};
// Registered while the program's globals are set up, before the tests run. GoogleTest owns the
// environment and deletes it, so it must not be deleted here.
const testing::Environment *const noDisplay = testing::AddGlobalTestEnvironment(new NoDisplay);

// Runs the work and gives the message of the plot::Error it throws, so that a test can compare it
// whole. Work that succeeds gives a text no real message equals, and another type of exception
// passes through and fails the test.
std::string plotError(const std::function<void()> &work)
{
    try {
        work();
    } catch (const plot::Error &error) {
        return error.message();
    }
    return "(no error)";
}

// A focus run with two fitted models, each with its best focus and its band.
Figure fittedRun(std::size_t curves = 2)
{
    Figure figure;
    figure.title = "hyperbola: best focus 37750.1 ± 6.5, R² 0.9987";
    // Only the first and the last reading have a sigma, so a drawing has two error bars.
    figure.readings = {{37600, 6.1, 0.3, ""},
                       {37700, 3.2, std::nullopt, ""},
                       {37800, 3.4, std::nullopt, ""},
                       {37900, 6.3, 0.4, ""}};
    plot::Curve hyperbola{"hyperbola", {}, plot::FocusLine{37750.1, 6.5, ""}};
    // 61 points from 37580 to 37920. The parabola below has 41 over the same span, and the tests
    // use these counts to tell the curves' polylines from each other and from short lines of the
    // same colour.
    for (int i = 0; i <= 60; ++i) {
        const double x = 37580 + i * 340.0 / 60;
        // The lowest width is 2.5, at the best focus; 60 steps to either side it is 2.5 * √2,
        // about 3.54.
        hyperbola.points.push_back({x, 2.5 * std::hypot(1, (x - 37750.1) / 60)});
    }
    plot::Curve parabola{"parabola", {}, plot::FocusLine{37748, 9, ""}};
    for (int i = 0; i <= 40; ++i) {
        const double x = 37580 + i * 340.0 / 40;
        parabola.points.push_back({x, 2.6 + 0.00016 * (x - 37748) * (x - 37748)});
    }
    figure.curves = {hyperbola, parabola};
    // With 1 the hyperbola alone is left. A count above 2 would add empty curves.
    figure.curves.resize(curves);
    return figure;
}

using svg_facts::hex;
using svg_facts::readSvg;
using svg_facts::select;
using svg_facts::SvgElement;
using svg_facts::textCount;

class PlotFileTest : public testing::Test {
protected:
    QString path(const char *name) const { return directory_.filePath(QString::fromUtf8(name)); }
    std::string file(const char *name) const { return path(name).toStdString(); }
    // Folders are listed with the files, so a temporary file left beside the target shows up in a
    // comparison with the expected names.
    QStringList entries() const
    {
        return QDir(directory_.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot);
    }
    // A failed ASSERT returns from this helper alone: the test is marked as failed but goes on
    // after the call.
    void writeBytes(const char *name, const QByteArray &bytes) const
    {
        QFile target(path(name));
        ASSERT_TRUE(target.open(QIODevice::WriteOnly));
        target.write(bytes);
    }
    // The text for a file that does not open keeps it from comparing equal to an empty one.
    QByteArray bytes(const char *name) const
    {
        QFile target(path(name));
        return target.open(QIODevice::ReadOnly) ? target.readAll() : QByteArray("(unreadable)");
    }

private:
    // GoogleTest makes a new fixture for each test, so each starts with an empty folder, which is
    // removed with its content when the fixture is destroyed.
    QTemporaryDir directory_;
};

TEST_F(PlotFileTest, SvgHasAnElementForEveryPartOfTheFigure)
{
    const Figure figure = fittedRun();
    // {} stands for the default size, which writePlot below uses as well; with different sizes the
    // expected coordinates would not match the drawing.
    const plot::Layout layout = plot::figureLayout(figure, {});
    plot::writePlot(figure, file("run.svg"));
    const std::vector<SvgElement> svg = readSvg(path("run.svg"));

    const auto markers = select(svg, [](const SvgElement &e) {
        return e.name == QStringLiteral("circle") && e.attributes["fill"] == hex(plot::readingRgb);
    });
    ASSERT_EQ(markers.size(), figure.readings.size());
    // The markers are expected in the order of the readings, so the two are matched by index.
    for (std::size_t i = 0; i < markers.size(); ++i) {
        // The coordinates come from numbers written as text, and the tolerance of 0.01 pixel
        // leaves room for their rounding.
        EXPECT_NEAR(markers[i].number("cx"), layout.x(figure.readings[i].position), 0.01);
        EXPECT_NEAR(markers[i].number("cy"), layout.y(figure.readings[i].width), 0.01);
    }
    // Two readings have an error bar, each a line and two caps.
    EXPECT_EQ(select(svg,
                     [](const SvgElement &e) {
                         return e.name == QStringLiteral("polyline") &&
                                e.attributes["stroke"] == hex(plot::readingRgb);
                     })
                  .size(),
              6u);

    for (std::size_t i = 0; i < figure.curves.size(); ++i) {
        const plot::Curve &curve = figure.curves[i];
        const QString colour = hex(plot::curveRgb(i));
        // More than the curve is drawn in its colour, the dashed line at the best focus among it,
        // so what this finds is split further below.
        const auto lines = select(svg, [&](const SvgElement &e) {
            return e.name == QStringLiteral("polyline") && e.attributes["stroke"] == colour;
        });
        // The number of points singles out the curve itself: 61 for the hyperbola, 41 for the
        // parabola.
        const auto polylines = select(
            lines, [&](const SvgElement &e) { return e.points().size() == curve.points.size(); });
        ASSERT_EQ(polylines.size(), 1u) << curve.name;
        EXPECT_NEAR(polylines[0].points().back().x(), layout.x(curve.points.back().position), 0.01);
        EXPECT_NEAR(polylines[0].points().back().y(), layout.y(curve.points.back().width), 0.01);

        const auto focusLines = select(
            lines, [](const SvgElement &e) { return e.attributes.contains("stroke-dasharray"); });
        ASSERT_EQ(focusLines.size(), 1u) << curve.name;
        const std::vector<QPointF> ends = focusLines[0].points();
        ASSERT_EQ(ends.size(), 2u);
        EXPECT_NEAR(ends[0].x(), layout.x(curve.bestFocus->position), 0.01);
        EXPECT_NEAR(ends[1].x(), layout.x(curve.bestFocus->position), 0.01);
        // The line crosses the whole plot area; the absolute value lets it be drawn from either
        // end.
        EXPECT_NEAR(std::abs(ends[1].y() - ends[0].y()), layout.bottom - layout.top, 0.01);

        // The opacity sets the band apart from an opaque rectangle of the same colour.
        const auto bands = select(svg, [&](const SvgElement &e) {
            return e.name == QStringLiteral("rect") && e.attributes["fill"] == colour &&
                   e.number("fill-opacity") < 1;
        });
        ASSERT_EQ(bands.size(), 1u) << curve.name;
        const double sigma = curve.bestFocus->sigma;
        EXPECT_NEAR(bands[0].number("x"), layout.x(curve.bestFocus->position - sigma), 0.01);
        // The band reaches one sigma to each side: for the hyperbola, 37750.1 ± 6.5, from 37743.6
        // to 37756.6.
        EXPECT_NEAR(bands[0].number("width"),
                    layout.x(curve.bestFocus->position + sigma) -
                        layout.x(curve.bestFocus->position - sigma),
                    0.01);

        EXPECT_EQ(textCount(svg, curve.name), 1u) << "legend entry";
    }
    EXPECT_EQ(textCount(svg, "Position"), 1u);
    EXPECT_EQ(textCount(svg, "Width"), 1u);
    EXPECT_EQ(textCount(svg, figure.title), 1u);
    // The picture is 800 x 500 pixels at 96 dpi.
    EXPECT_EQ(svg.front().name, QStringLiteral("svg"));
    EXPECT_EQ(svg.front().attributes["viewBox"], QStringLiteral("0 0 800 500"));
    // 800 pixels / 96 per inch * 25.4 mm per inch = 211.667 mm.
    EXPECT_EQ(svg.front().attributes["width"], QStringLiteral("211.667mm"));
}

TEST_F(PlotFileTest, AxesShowWhatTheFigureNamesThem)
{
    Figure figure = fittedRun(1);
    figure.xLabel = "Temperature (°C)";
    figure.yLabel = "Best focus";
    plot::writePlot(figure, file("run.svg"));
    const std::vector<SvgElement> svg = readSvg(path("run.svg"));
    EXPECT_EQ(textCount(svg, "Temperature (°C)"), 1u);
    EXPECT_EQ(textCount(svg, "Best focus"), 1u);
    // The given label takes the place of the default one and is not added to it.
    EXPECT_EQ(textCount(svg, "Position"), 0u);
}

TEST_F(PlotFileTest, OneCurveNeedsNoLegend)
{
    plot::writePlot(fittedRun(1), file("run.svg"));
    // The title begins with the same word, so 0 can hold only because textCount compares whole
    // texts.
    EXPECT_EQ(textCount(readSvg(path("run.svg")), "hyperbola"), 0u);
}

// The colour a client gives a curve, whatever its place among the curves; a curve without
// points is named in the legend with nothing drawn.
TEST_F(PlotFileTest, CurvesTakeTheColourTheyAreGiven)
{
    Figure figure = fittedRun();
    // By place these two would have colours 0 and 1. With 2 and 0 given, and 1 left to the curve
    // without points, a drawing that went by place would fail the checks below.
    figure.curves[0].colour = 2;
    figure.curves[1].colour = 0;
    figure.curves.push_back({"trend: could not be fitted", {}, std::nullopt, 1});
    plot::writePlot(figure, file("run.svg"));
    const std::vector<SvgElement> svg = readSvg(path("run.svg"));
    for (std::size_t i = 0; i < 2; ++i) {
        const plot::Curve &curve = figure.curves[i];
        const QString colour = hex(plot::curveRgb(*curve.colour));
        EXPECT_EQ(select(svg,
                         [&](const SvgElement &e) {
                             return e.is("polyline") && e.attributes["stroke"] == colour &&
                                    e.points().size() == curve.points.size();
                         })
                      .size(),
                  1u)
            << curve.name;
    }
    // Neither a stroke nor a fill in this colour may occur, which rules out a line, a band and a
    // legend swatch for the curve without points.
    const QString missing = hex(plot::curveRgb(1));
    EXPECT_TRUE(select(svg, [&](const SvgElement &e) {
                    return e.attributes["stroke"] == missing || e.attributes["fill"] == missing;
                }).empty());
    EXPECT_EQ(textCount(svg, "trend: could not be fitted"), 1u);
}

TEST_F(PlotFileTest, RejectedReadingsAreHollow)
{
    Figure figure = fittedRun();
    figure.readings[2].rejected = true;
    const plot::Layout layout = plot::figureLayout(figure, {});
    plot::writePlot(figure, file("run.svg"));
    const std::vector<SvgElement> svg = readSvg(path("run.svg"));
    const auto circles = [&](const QString &fill) {
        return select(svg, [&](const SvgElement &e) {
            return e.is("circle") && e.attributes["fill"] == fill;
        });
    };
    EXPECT_EQ(circles(hex(plot::readingRgb)).size(), 3u);
    // Hollow means filled with white and outlined in the readings' colour; the marker keeps its
    // place, and the other three stay filled.
    const auto hollow = circles(QStringLiteral("#ffffff"));
    ASSERT_EQ(hollow.size(), 1u);
    EXPECT_EQ(hollow[0].attributes["stroke"], hex(plot::readingRgb));
    EXPECT_NEAR(hollow[0].number("cx"), layout.x(figure.readings[2].position), 0.01);
    EXPECT_NEAR(hollow[0].number("cy"), layout.y(figure.readings[2].width), 0.01);
}

// A few readings are bold markers above the curves; thousands are small translucent ones
// beneath them, so that the curves stay in sight.
TEST_F(PlotFileTest, ThousandsOfReadingsShrinkAndFadeBeneathTheCurves)
{
    // Draws the figure and returns its markers, with whether the last of them comes before the
    // first curve. SVG paints elements in document order, so what comes earlier lies beneath.
    const auto markers = [&](const Figure &figure) {
        plot::writePlot(figure, file("run.svg"));
        const std::vector<SvgElement> svg = readSvg(path("run.svg"));
        // Starting from the number of elements, firstCurve takes the smallest index of a curve;
        // with no curve found, the markers would count as beneath.
        std::size_t lastMarker = 0, firstCurve = svg.size();
        std::vector<SvgElement> found;
        for (std::size_t i = 0; i < svg.size(); ++i) {
            if (svg[i].is("circle") && svg[i].attributes["fill"] == hex(plot::readingRgb)) {
                found.push_back(svg[i]);
                lastMarker = i;
            }
            // Both curves have more than 40 points, 61 and 41, which keeps error bars and focus
            // lines out.
            if (svg[i].is("polyline") && svg[i].points().size() > 40)
                firstCurve = std::min(firstCurve, i);
        }
        return std::tuple(found, lastMarker < firstCurve);
    };
    const auto [few, fewBeneath] = markers(fittedRun());
    ASSERT_EQ(few.size(), 4u);
    EXPECT_EQ(few[0].number("r"), 4);
    EXPECT_EQ(few[0].attributes["fill-opacity"], QStringLiteral("1"));
    EXPECT_FALSE(fewBeneath);

    Figure dense = fittedRun();
    dense.readings.clear();
    // 5000 readings 0.06 apart, from 37600 to 37899.94; the i % 7 term lifts them by 0 to 0.3, so
    // that they form a cloud and not a line.
    for (int i = 0; i < 5000; ++i) {
        const double x = 37600 + i * 0.06;
        dense.readings.push_back(
            {x, 2.5 * std::hypot(1, (x - 37750) / 60) + (i % 7) * 0.05, std::nullopt, ""});
    }
    const auto [many, manyBeneath] = markers(dense);
    ASSERT_EQ(many.size(), 5000u);
    EXPECT_LT(many[0].number("r"), 3);
    EXPECT_LT(many[0].number("fill-opacity"), 0.7);
    EXPECT_TRUE(manyBeneath);
}

// A position axis at 10^5 over a span of 0.01 takes an offset, and no text leaves the picture
// or runs into another below the axis, at any size.
TEST_F(PlotFileTest, TextsStayInsideThePicture)
{
    // Held until the end of the test, as in the other test that measures texts with textBox.
    const svg_facts::OffscreenGui gui;
    Figure figure;
    figure.title = "parabola: best focus 100000.004992 ± 0.000010, R² 0.9989";
    plot::Curve parabola{"parabola", {}, plot::FocusLine{100000.004992, 0.00001, ""}};
    for (int i = 0; i <= 20; ++i) {
        // u runs from -1 to 1 across the 21 readings, so the width falls from 3.5 at one end to 2
        // in the middle and rises to 3.5 again.
        const double x = 100000 + i * 0.0005, u = (x - 100000.005) / 0.005;
        figure.readings.push_back({x, 2 + 1.5 * u * u, std::nullopt, ""});
        parabola.points.push_back({x, 2 + 1.5 * u * u});
    }
    figure.curves = {parabola};
    // The default size, the smallest one allowed, and a narrow, tall one.
    for (const plot::Size size :
         {plot::Size{800, 500}, plot::Size{200, 200}, plot::Size{300, 900}}) {
        SCOPED_TRACE(std::to_string(size.width) + "x" + std::to_string(size.height));
        const plot::Layout layout = plot::figureLayout(figure, size);
        plot::writePlot(figure, file("run.svg"), size);
        const std::vector<SvgElement> svg = readSvg(path("run.svg"));
        // The positions differ only from the third decimal on. With the common part written once
        // as an offset, 100000.002 is just 0.002 beyond it.
        EXPECT_EQ(textCount(svg, "+100000"), 1u);
        std::vector<QRectF> belowAxis;
        for (const SvgElement &text : svg_facts::texts(svg)) {
            const QRectF box = svg_facts::textBox(text);
            EXPECT_TRUE(QRectF(0, 0, size.width, size.height).contains(box))
                << text.text.toStdString();
            if (box.top() > layout.bottom)
                belowAxis.push_back(box);
        }
        EXPECT_GE(belowAxis.size(), 3u); // ticks, the offset and the axis title
        // j starts after i, so that each pair is tested once and no box against itself.
        for (std::size_t i = 0; i < belowAxis.size(); ++i)
            for (std::size_t j = i + 1; j < belowAxis.size(); ++j)
                EXPECT_FALSE(belowAxis[i].intersects(belowAxis[j]));
    }
}

// A best focus far beyond the readings (an extrapolated one) does not squeeze them into a
// corner: it is an arrow at the edge with its position beside it.
TEST_F(PlotFileTest, ABestFocusBeyondTheAxisIsMarkedAtItsEdge)
{
    const svg_facts::OffscreenGui gui;
    Figure figure = fittedRun();
    // The readings end at 37900 and the curves at 37920, so 39000 lies more than three times their
    // span beyond them.
    figure.curves[1].bestFocus = plot::FocusLine{39000, 20, ""};
    const plot::Layout layout = plot::figureLayout(figure, {});
    // Were the axis stretched to take in 39000, the checks below would be about a different case,
    // so the test stops here.
    ASSERT_LT(layout.positions.high, 38000);
    plot::writePlot(figure, file("run.svg"));
    const std::vector<SvgElement> svg = readSvg(path("run.svg"));

    const QString colour = hex(plot::curveRgb(1));
    EXPECT_TRUE(select(svg,
                       [&](const SvgElement &e) {
                           return e.attributes["stroke"] == colour &&
                                  e.attributes.contains("stroke-dasharray");
                       })
                    .empty())
        << "no line at the best focus";
    EXPECT_TRUE(
        select(svg,
               [&](const SvgElement &e) { return e.is("rect") && e.attributes["fill"] == colour; })
            .empty())
        << "no band beyond the axis";
    // The curves are polylines, which leaves the arrowhead as the one filled path in this colour.
    const auto arrows = select(
        svg, [&](const SvgElement &e) { return e.is("path") && e.attributes["fill"] == colour; });
    ASSERT_EQ(arrows.size(), 1u);
    double tip = 0;
    // The arrow points right, towards the best focus, so its tip is the corner with the largest x.
    for (const QPointF &corner : arrows[0].pathPoints())
        tip = std::max(tip, corner.x());
    EXPECT_NEAR(tip, layout.right, 0.5);

    const auto value = select(
        svg, [](const SvgElement &e) { return e.is("text") && e.text == QStringLiteral("39000"); });
    ASSERT_EQ(value.size(), 1u);
    const QRectF box = svg_facts::textBox(value[0]);
    EXPECT_LE(box.right(), layout.right);
    // The label stands inside the plot area and in its right half, next to the arrow.
    EXPECT_GT(box.left(), (layout.left + layout.right) / 2);
}

// Readings where each corner's legend would go: it finds a place along an edge instead.
TEST_F(PlotFileTest, TheLegendCoversNoReading)
{
    Figure figure = fittedRun();
    // Two positions near the sides times two widths near the bottom and the top give one reading
    // in each corner.
    for (const double position : {37585.0, 37915.0})
        for (const double width : {2.45, 7.4})
            figure.readings.push_back({position, width, std::nullopt, ""});
    plot::writePlot(figure, file("run.svg"));
    const std::vector<SvgElement> svg = readSvg(path("run.svg"));
    // The legend's frame is recognised by its light grey stroke; a change of that colour in the
    // drawing has to be made here too.
    const auto legend = select(svg, [](const SvgElement &e) {
        return e.is("rect") && e.attributes["stroke"] == QStringLiteral("#e6e6e6");
    });
    ASSERT_EQ(legend.size(), 1u);
    const QRectF box(legend[0].number("x"), legend[0].number("y"), legend[0].number("width"),
                     legend[0].number("height"));
    const auto markers = select(svg, [](const SvgElement &e) { return e.is("circle"); });
    // The four readings of the run and the four in the corners.
    ASSERT_EQ(markers.size(), 8u);
    for (const SvgElement &marker : markers)
        EXPECT_FALSE(box.intersects(svg_facts::circleBox(marker)))
            << marker.number("cx") << "," << marker.number("cy");
}

// Readings all over a small picture: no place inside is free, and the legend stands below the
// axis's title, the plot area giving up the room, covering no reading and no curve.
TEST_F(PlotFileTest, TheLegendGoesOutsideWhenNoPlaceInsideIsFree)
{
    Figure figure = fittedRun();
    // A grid of 9 by 7 readings: positions from 37580 to 37920 in steps of 42.5, widths from 2.6
    // to 7.4 in steps of 0.8.
    for (int column = 0; column <= 8; ++column)
        for (int row = 0; row <= 6; ++row)
            figure.readings.push_back({37580 + 42.5 * column, 2.6 + 0.8 * row, std::nullopt, ""});
    const plot::Size size{400, 250};
    const plot::Layout layout = plot::figureLayout(figure, size);
    EXPECT_EQ(layout.legend, plot::Layout::LegendSide::below);
    plot::writePlot(figure, file("crowded.svg"), size);
    const std::vector<SvgElement> svg = readSvg(path("crowded.svg"));
    const auto legend = select(svg, [](const SvgElement &e) {
        return e.is("rect") && e.attributes["stroke"] == QStringLiteral("#e6e6e6");
    });
    ASSERT_EQ(legend.size(), 1u);
    const QRectF box(legend[0].number("x"), legend[0].number("y"), legend[0].number("width"),
                     legend[0].number("height"));
    EXPECT_GT(box.top(), layout.bottom);
    // Room for the legend must come from the plot area: the picture keeps its size, and the legend
    // may not pass its right or bottom edge.
    EXPECT_LE(box.right(), size.width);
    EXPECT_LE(box.bottom(), size.height);
    for (const SvgElement &marker : select(svg, [](const SvgElement &e) { return e.is("circle"); }))
        EXPECT_FALSE(box.intersects(svg_facts::circleBox(marker)));
    // The curves: the polylines of more points than a legend's swatch has.
    for (const SvgElement &line : select(
             svg, [](const SvgElement &e) { return e.is("polyline") && e.points().size() > 10; }))
        for (const QPointF &point : line.points())
            EXPECT_FALSE(box.contains(point));

    // In a wide picture it stands to the right; with room inside, it stays there.
    EXPECT_EQ(plot::figureLayout(figure, {1200, 400}).legend, plot::Layout::LegendSide::right);
    // The same small size with just the four readings keeps the legend inside: the crowding moves
    // it, not the size alone.
    EXPECT_EQ(plot::figureLayout(fittedRun(), size).legend, plot::Layout::LegendSide::inside);
}

TEST_F(PlotFileTest, PngMarkersAreWhereTheReadingsAre)
{
    const Figure figure = fittedRun();
    const plot::Size size{640, 400};
    const plot::Layout layout = plot::figureLayout(figure, size);
    // The ending in capitals must still give a PNG, which the load below confirms by asking for
    // that format by name.
    plot::writePlot(figure, file("run.PNG"), size);

    QImage image;
    ASSERT_TRUE(image.load(path("run.PNG"), "PNG"));
    EXPECT_EQ(image.width(), 640);
    EXPECT_EQ(image.height(), 400);
    // The mask drops the alpha byte, leaving 0xRRGGBB to compare with readingRgb; the casts cut a
    // coordinate down to the pixel that contains it.
    const auto rgbAt = [&](double x, double y) {
        return image.pixel(static_cast<int>(x), static_cast<int>(y)) & 0xffffffu;
    };
    for (const plot::Reading &reading : figure.readings) {
        const double x = layout.x(reading.position), y = layout.y(reading.width);
        EXPECT_EQ(rgbAt(x, y), plot::readingRgb) << "reading at " << reading.position;
        // Upside down is wrong: the mapping's y grows downwards.
        const double mirrored = layout.widths.low + layout.widths.high - reading.width;
        // The width is mirrored about the middle of the axis: with one from 2 to 8, a width of 6.1
        // would land at 3.9. No marker may be there, which a drawing turned upside down would
        // fail.
        EXPECT_NE(rgbAt(x, layout.y(mirrored)), plot::readingRgb) << reading.position;
    }
}

TEST_F(PlotFileTest, DefaultSizeIs800By500)
{
    plot::writePlot(fittedRun(), file("run.png"));
    const QImage image(path("run.png"), "PNG");
    EXPECT_EQ(image.size(), QSize(800, 500));
}

TEST_F(PlotFileTest, ReplacesAnExistingFileWhole)
{
    writeBytes("run.png", "an older picture");
    plot::writePlot(fittedRun(), file("run.png"));
    EXPECT_EQ(QImage(path("run.png"), "PNG").size(), QSize(800, 500));
    // The target alone is left: nothing used while writing stays beside it.
    EXPECT_EQ(entries(), QStringList{"run.png"});
}

TEST_F(PlotFileTest, FailuresLeaveTheTargetAsItWas)
{
    writeBytes("run.png", "an older picture");
    Figure unusable = fittedRun();
    // One value that is not a number is enough to refuse the whole figure.
    unusable.readings[0].width = std::nan("");
    EXPECT_EQ(plotError([&] { plot::writePlot(unusable, file("run.png")); }),
              "cannot write the plot '" + file("run.png") +
                  "': the figure has a value that is not a finite number");
    EXPECT_EQ(plotError([&] {
                  // One pixel below the smallest side; the other side is valid, so the width alone
                  // is the reason.
                  plot::writePlot(fittedRun(), file("run.png"), {199, 500});
              }),
              "cannot write the plot '" + file("run.png") +
                  "': a plot's sides are from 200 to 8192 pixels, not 199x500");
    EXPECT_EQ(bytes("run.png"), "an older picture");
    EXPECT_EQ(entries(), QStringList{"run.png"});
}

TEST_F(PlotFileTest, AFailedWriteLeavesNoHalfWrittenFile)
{
    // Written before the limit is lowered, so that there is an old file to keep.
    writeBytes("run.png", "an older picture");
    // Writes past 4 KiB fail with EFBIG, part way through the picture, instead of killing
    // the test with SIGXFSZ.
    const auto oldSignal = std::signal(SIGXFSZ, SIG_IGN);
    rlimit oldLimit{};
    getrlimit(RLIMIT_FSIZE, &oldLimit);
    rlimit limit = oldLimit;
    // Only the soft limit goes down. An unprivileged process cannot raise its hard limit again, so
    // lowering that would bind the tests that follow.
    limit.rlim_cur = 4096;
    setrlimit(RLIMIT_FSIZE, &limit);
    // The messages are kept as strings and compared after the limit is lifted, so that
    // GoogleTest's own output is not cut short when it goes to a file.
    const std::string png = plotError([&] { plot::writePlot(fittedRun(), file("run.png")); });
    const std::string svg = plotError([&] { plot::writePlot(fittedRun(), file("run.svg")); });
    setrlimit(RLIMIT_FSIZE, &oldLimit);
    std::signal(SIGXFSZ, oldSignal);

    EXPECT_EQ(png, "cannot write the plot '" + file("run.png") + "': File too large");
    EXPECT_EQ(svg, "cannot write the plot '" + file("run.svg") + "': File too large");
    EXPECT_EQ(bytes("run.png"), "an older picture");
    // run.svg did not exist before, and its failed write must not leave one behind, whole or in
    // part.
    EXPECT_EQ(entries(), QStringList{"run.png"});
}

TEST_F(PlotFileTest, NamesTheFileThatCannotBeWritten)
{
    // The missing folder is not created for the plot; the error of the system is passed on with
    // the path.
    EXPECT_EQ(plotError([&] { plot::writePlot(fittedRun(), file("missing/run.svg")); }),
              "cannot write the plot '" + file("missing/run.svg") + "': No such file or directory");
    // A folder with the target's name: its ending is accepted, and the write has to fail without
    // putting anything in it.
    ASSERT_TRUE(QDir(path("")).mkdir("run.png"));
    EXPECT_EQ(plotError([&] { plot::writePlot(fittedRun(), file("run.png")); }),
              "cannot write the plot '" + file("run.png") + "': Filename refers to a directory");
    EXPECT_EQ(plotError([&] { plot::writePlot(fittedRun(), file("run.jpg")); }),
              "the plot file '" + file("run.jpg") + "' must end in .svg or .png");
    EXPECT_EQ(entries(), QStringList{"run.png"});
    EXPECT_TRUE(QDir(path("run.png")).isEmpty());
}

// Qt takes the arguments as char ** and may change the list, and the texts must stay valid as long
// as the application exists; hence arrays at namespace scope instead of string literals.
char programName[] = "plot_file_test";
char platformOption[] = "-platform";
char offscreen[] = "offscreen";

TEST_F(PlotFileTest, DrawsWithTheCallersApplication)
{
    // The application keeps a reference to this count, so it is a variable that outlives the
    // application. The -platform option takes precedence over QT_QPA_PLATFORM, which asks for xcb
    // here.
    int argumentCount = 3;
    char *arguments[] = {programName, platformOption, offscreen, nullptr};
    const QGuiApplication application(argumentCount, arguments);
    plot::writePlot(fittedRun(), file("run.png"));
    // writePlot must use the application it finds and leave it in place: Qt allows one at a time,
    // and this one belongs to the caller.
    EXPECT_EQ(QCoreApplication::instance(), &application);
    EXPECT_EQ(QImage(path("run.png"), "PNG").size(), QSize(800, 500));
}

TEST_F(PlotFileTest, RefusesAnApplicationWithoutGui)
{
    int argumentCount = 1;
    char *arguments[] = {programName, nullptr};
    // A QCoreApplication has no fonts or painting for a picture, and a second application cannot
    // be made beside it, so writePlot has to refuse.
    const QCoreApplication application(argumentCount, arguments);
    EXPECT_EQ(plotError([&] { plot::writePlot(fittedRun(), file("run.png")); }),
              "cannot write the plot '" + file("run.png") +
                  "': drawing a plot needs a QGuiApplication, and this program runs a "
                  "QCoreApplication");
    EXPECT_TRUE(entries().isEmpty());
}

struct FormatCase {
    const char *name;
    std::string path;
    plot::Format format;
};

// A failing row is shown by its name, not by its bytes.
void PrintTo(const FormatCase &row, std::ostream *out)
{
    *out << row.name;
}

class PlotFormatTest : public testing::TestWithParam<FormatCase> {};

TEST_P(PlotFormatTest, ComesFromTheEndingInAnyCase)
{
    EXPECT_EQ(plot::plotFormat(GetParam().path), GetParam().format);
}

// The last ending of the path decides: in dir.png/run.Svg the folder's .png has no say. The names
// of the rows become test names, which GoogleTest requires to be unique and free of spaces and
// punctuation.
INSTANTIATE_TEST_SUITE_P(Table, PlotFormatTest,
                         testing::Values(FormatCase{"Svg", "run.svg", plot::Format::Svg},
                                         FormatCase{"UpperPng", "RUN.PNG", plot::Format::Png},
                                         FormatCase{"MixedSvg", "dir.png/run.Svg",
                                                    plot::Format::Svg},
                                         FormatCase{"OnlyTheEnding", ".png", plot::Format::Png}),
                         [](const auto &row) { return std::string(row.param.name); });

struct BadFileCase {
    const char *name;
    std::string path;
};

// Found by the type of its argument, so each type of row needs an overload of its own.
void PrintTo(const BadFileCase &row, std::ostream *out)
{
    *out << row.name;
}

class BadPlotFileTest : public testing::TestWithParam<BadFileCase> {};

TEST_P(BadPlotFileTest, IsRefused)
{
    const std::string &path = GetParam().path;
    EXPECT_EQ(plotError([&] { plot::plotFormat(path); }),
              "the plot file '" + path + "' must end in .svg or .png");
}

// The ending must be whole and last: a missing dot, a cut letter, a further ending or a closing
// slash each refuse the path.
INSTANTIATE_TEST_SUITE_P(Table, BadPlotFileTest,
                         testing::Values(BadFileCase{"Jpeg", "run.jpg"},
                                         BadFileCase{"NoEnding", "run"}, BadFileCase{"Empty", ""},
                                         BadFileCase{"SvgWithoutDot", "svg"},
                                         BadFileCase{"SvgInTheMiddle", "run.svg.tmp"},
                                         BadFileCase{"Cut", "run.sv"},
                                         BadFileCase{"Directory", "run.png/"}),
                         [](const auto &row) { return std::string(row.param.name); });

struct SizeCase {
    const char *name;
    std::string text;
    int width, height; // 0 when the text is refused
};

void PrintTo(const SizeCase &row, std::ostream *out)
{
    *out << row.name;
}

class ParseSizeTest : public testing::TestWithParam<SizeCase> {};

TEST_P(ParseSizeTest, ReadsOrRefuses)
{
    const SizeCase &c = GetParam();
    // A width of 0 can mark refusal because no accepted size has a side below 200; the height of
    // such a row is not looked at.
    if (c.width == 0) {
        EXPECT_EQ(plotError([&] { plot::parseSize(c.text); }),
                  "the plot size '" + c.text +
                      "' is not WIDTHxHEIGHT with each side from 200 to 8192 pixels");
        return;
    }
    const plot::Size size = plot::parseSize(c.text);
    EXPECT_EQ(size.width, c.width);
    EXPECT_EQ(size.height, c.height);
}

// Both limits are tried from each side: 200 and 8192 pass, 199 and 8193 do not. A side is plain
// digits, so a sign, a space, an exponent or a fraction refuses the text, and 99999999999, too
// large for a 32-bit int, must not wrap round into the range.
INSTANTIATE_TEST_SUITE_P(
    Table, ParseSizeTest,
    testing::Values(SizeCase{"Usual", "1200x800", 1200, 800},
                    SizeCase{"CapitalX", "640X480", 640, 480},
                    SizeCase{"Smallest", "200x200", 200, 200},
                    SizeCase{"Largest", "8192x8192", 8192, 8192},
                    SizeCase{"TooNarrow", "199x500", 0, 0}, SizeCase{"TooTall", "800x8193", 0, 0},
                    SizeCase{"NoHeight", "800x", 0, 0}, SizeCase{"NoWidth", "x500", 0, 0},
                    SizeCase{"OneNumber", "800", 0, 0}, SizeCase{"Negative", "-800x500", 0, 0},
                    SizeCase{"Plus", "+800x500", 0, 0}, SizeCase{"Spaces", " 800x500", 0, 0},
                    SizeCase{"ThreeSides", "800x500x2", 0, 0},
                    SizeCase{"Exponent", "8e2x500", 0, 0}, SizeCase{"Fraction", "800.5x500", 0, 0},
                    SizeCase{"Overflow", "99999999999x500", 0, 0}, SizeCase{"Empty", "", 0, 0}),
    [](const auto &row) { return std::string(row.param.name); });

} // namespace
