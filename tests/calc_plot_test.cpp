/*
 * Checks the picture drawn for a focus calculation from three readings, first as data and then as
 * a written SVG. In both tests the readings go through EstimateFocus, and calculationFigure turns
 * readings and estimate into a figure. The first test compares the figure's parts with a table;
 * the second writes it to a temporary file, reads the SVG back and checks that the texts inside
 * the plot area overlap neither each other nor the markers of the readings.
 */
#include "vfocus_calc/calc_plot.h"

#include "focus/focus_estimate.h"
#include "plot/draw/layout.h"
#include "plot/draw/plot_file.h"
#include "svg_facts.h"

#include <gtest/gtest.h>

#include <QTemporaryDir>

#include <algorithm>
#include <ostream>
#include <string>

namespace {

struct ConstructionCase {
    const char *name;
    focus::TFocusReadings readings;
    // Both lines have the steepness given by readings 1 and 2. For positions 1000, 1100, 1400 with
    // widths 5, 4, 3 that is 0.01 a step: the line from reading 1 reaches zero 500 steps up, at
    // 1500, and the one from reading 3 reaches it 300 steps down, at 1100. The first can therefore
    // be the higher of the two.
    double lowSideZero, highSideZero; // where the lines through readings 1 and 3 end
    // The crossings keep a fraction, while best focus and uncertainty are cut to whole numbers
    // towards zero: -501 and -900 have their middle at -700.5, shown as -700, and 1499.5 - 1001 is
    // shown as 498.
    std::string lowLabel, highLabel, focusLabel, uncertaintyLabel, title;
};

// A failing row is shown by its name, not by its bytes.
void PrintTo(const ConstructionCase &row, std::ostream *out)
{
    *out << row.name;
}

class CalculationFigureTest : public testing::TestWithParam<ConstructionCase> {};

TEST_P(CalculationFigureTest, DrawsTheLinesOfTheModel)
{
    const ConstructionCase &c = GetParam();
    const focus::TFocusReadings &r = c.readings;
    const focus::TFocusEstimate estimate = focus::EstimateFocus(r);
    const plot::Figure figure = vfocus_calc::calculationFigure(r, estimate);

    EXPECT_EQ(figure.title, c.title);
    EXPECT_EQ(figure.xLabel, "Distance");
    EXPECT_EQ(figure.yLabel, "FWHM");
    // ASSERT stops the test here, since the indexing below would read past the end of a shorter
    // vector.
    ASSERT_EQ(figure.readings.size(), 3u);
    EXPECT_EQ(figure.readings[1].position, r.P2);
    EXPECT_EQ(figure.readings[1].width, r.F2);
    EXPECT_EQ(figure.readings[2].label, "3");
    EXPECT_TRUE(figure.curves.empty());

    const plot::Construction &construction = figure.construction;
    ASSERT_EQ(construction.segments.size(), 2u);
    const plot::Segment &fromFirst = construction.segments[0],
                        &fromThird = construction.segments[1];
    EXPECT_EQ(fromFirst.from.position, r.P1);
    EXPECT_EQ(fromFirst.from.width, r.F1);
    EXPECT_EQ(fromFirst.to.position, c.lowSideZero);
    EXPECT_EQ(fromFirst.to.width, 0);
    EXPECT_EQ(fromThird.from.position, r.P3);
    EXPECT_EQ(fromThird.from.width, r.F3);
    EXPECT_EQ(fromThird.to.position, c.highSideZero);
    EXPECT_EQ(fromThird.to.width, 0);

    ASSERT_EQ(construction.points.size(), 2u);
    EXPECT_EQ(construction.points[0].at.position, c.lowSideZero);
    EXPECT_EQ(construction.points[0].label, c.lowLabel);
    EXPECT_EQ(construction.points[1].at.position, c.highSideZero);
    EXPECT_EQ(construction.points[1].label, c.highLabel);

    ASSERT_EQ(construction.intervals.size(), 1u);
    // The interval runs from the lower to the higher end, whichever line gives it: 1100 to 1500 in
    // WorkedExample, where the line of reading 1 ends higher, and 1001 to 1499.5 in
    // CrossingToATenth.
    EXPECT_EQ(construction.intervals[0].from, std::min(c.lowSideZero, c.highSideZero));
    EXPECT_EQ(construction.intervals[0].to, std::max(c.lowSideZero, c.highSideZero));
    EXPECT_EQ(construction.intervals[0].width, 0);
    EXPECT_EQ(construction.intervals[0].label, c.uncertaintyLabel);

    ASSERT_TRUE(construction.bestFocus);
    // Compared with the estimate, while the label below is compared with the table, so marker and
    // text are tested independently.
    EXPECT_EQ(construction.bestFocus->position, estimate.BestFocus);
    EXPECT_EQ(construction.bestFocus->sigma, 0);
    EXPECT_EQ(construction.bestFocus->label, c.focusLabel);
}

// WrongSide shows that the directions are fixed: with reading 1 at 1400 its line still goes
// towards higher positions, 5 × 300 steps to 2900, and that of reading 3 goes 3 × 300 steps down
// to 100.
INSTANTIATE_TEST_SUITE_P(
    Table, CalculationFigureTest,
    testing::Values(ConstructionCase{"WorkedExample",
                                     {1000, 1100, 1400, 5, 4, 3},
                                     1500,
                                     1100,
                                     "1500",
                                     "1100",
                                     "best focus 1300",
                                     "uncertainty 400",
                                     "Best focus 1300, uncertainty 400"},
                    // Readings above focus first: the lines cross far from the readings.
                    ConstructionCase{"WrongSide",
                                     {1400, 1100, 1000, 5, 4, 3},
                                     2900,
                                     100,
                                     "2900",
                                     "100",
                                     "best focus 1500",
                                     "uncertainty 2800",
                                     "Best focus 1500, uncertainty 2800"},
                    ConstructionCase{"ShownValuesTruncated",
                                     {1000, 1100, 1401, 5, 4, 3},
                                     1500,
                                     1101,
                                     "1500",
                                     "1101",
                                     "best focus 1300",
                                     "uncertainty 399",
                                     "Best focus 1300, uncertainty 399"},
                    ConstructionCase{"NegativePositions",
                                     {-1001, -901, -600, 5, 4, 3},
                                     -501,
                                     -900,
                                     "-501",
                                     "-900",
                                     "best focus -700",
                                     "uncertainty 399",
                                     "Best focus -700, uncertainty 399"},
                    ConstructionCase{"CrossingToATenth",
                                     {1000, 1001, 1500, 3, 0, 1.5},
                                     1001,
                                     1499.5,
                                     "1001",
                                     "1499.5",
                                     "best focus 1250",
                                     "uncertainty 498",
                                     "Best focus 1250, uncertainty 498"}),
    [](const auto &row) { return std::string(row.param.name); });

struct LabelsCase {
    const char *name;
    focus::TFocusReadings readings;
};

void PrintTo(const LabelsCase &row, std::ostream *out)
{
    *out << row.name;
}

class CalculationLabelsTest : public testing::TestWithParam<LabelsCase> {};

// Each text inside the plot area (the readings' numbers, the crossings, the uncertainty and
// best focus) has a place of its own, and none covers a reading.
TEST_P(CalculationLabelsTest, KeepClearOfEachOtherAndOfTheReadings)
{
    // Declared first so that it exists before text is measured or drawn and is destroyed after the
    // rest; Qt needs a GUI application object for fonts.
    const svg_facts::OffscreenGui gui;
    const QTemporaryDir directory;
    const QString path = directory.filePath(QStringLiteral("v.svg"));
    const focus::TFocusReadings &r = GetParam().readings;
    const plot::Figure figure = vfocus_calc::calculationFigure(r, focus::EstimateFocus(r));
    // The area below fits the picture only as long as these default options give the layout that
    // writePlot draws by.
    const plot::Layout layout = plot::figureLayout(figure, {});
    plot::writePlot(figure, path.toStdString());
    const std::vector<svg_facts::SvgElement> svg = svg_facts::readSvg(path);

    const QRectF area(QPointF(layout.left, layout.top), QPointF(layout.right, layout.bottom));
    std::vector<std::pair<std::string, QRectF>> labels;
    for (const svg_facts::SvgElement &text : svg_facts::texts(svg)) {
        const QRectF box = svg_facts::textBox(text);
        // Chosen by the centre and not by the whole box, so a label that sticks out over the edge
        // is still collected and then fails the contains check below, while texts beside the area,
        // such as the axis titles, are left out.
        if (area.contains(box.center()))
            labels.emplace_back(text.text.toStdString(), box);
    }
    // Three reading numbers, two crossings, the uncertainty and best focus. Without this count a
    // missing label would pass the overlap checks unnoticed.
    ASSERT_EQ(labels.size(), 7u);
    for (std::size_t i = 0; i < labels.size(); ++i) {
        EXPECT_TRUE(area.contains(labels[i].second)) << labels[i].first;
        for (std::size_t j = i + 1; j < labels.size(); ++j)
            EXPECT_FALSE(labels[i].second.intersects(labels[j].second))
                << "'" << labels[i].first << "' on '" << labels[j].first << "'";
        for (const svg_facts::SvgElement &marker :
             svg_facts::select(svg, [](const auto &e) { return e.is("circle"); }))
            EXPECT_FALSE(labels[i].second.intersects(svg_facts::circleBox(marker)))
                << "'" << labels[i].first << "' on the reading at " << marker.number("cx");
    }
}

// In Crowded the steepness is 0.01, so the line from reading 3, at 1020 with width 0.02, ends at
// 1018, almost below the marker. In SteepAndNarrow it is 8, and the crossings, 1001.125 and
// 1002.75, lie between readings 2 and 3.
INSTANTIATE_TEST_SUITE_P(
    Table, CalculationLabelsTest,
    testing::Values(LabelsCase{"WorkedExample", {1000, 1100, 1400, 5, 4, 3}},
                    // Reading 3 lies at the top, where best focus is written.
                    LabelsCase{"Reversed", {1400, 1100, 1000, 3, 4, 5}},
                    LabelsCase{"WrongSide", {1400, 1100, 1000, 5, 4, 3}},
                    // A crossing right under reading 3, and readings close together.
                    LabelsCase{"Crowded", {1000, 1010, 1020, 0.4, 0.3, 0.02}},
                    LabelsCase{"SteepAndNarrow", {1000, 1001, 1003, 9, 1, 2}}),
    [](const auto &row) { return std::string(row.param.name); });

} // namespace
