// The picture of a run's fits that vfocus-fit and vfocus-run draw: curves that follow their
// readings however far from zero the focuser works, a colour for each model, the models that
// could not be fitted, and a title that claims a best focus only once the run gives one.

#include "fit/fit_error.h"
#include "fit/model.h"
#include "fit/run.h"
#include "plot/draw/layout.h"
#include "plot/draw/plot_file.h"
#include "plot/palette.h"
#include "report/fit_figure.h"
#include "report/fit_report.h"
#include "svg_facts.h"

#include <gtest/gtest.h>

#include <QTemporaryDir>

#include <cmath>
#include <functional>
#include <string>
#include <vector>

namespace {

using report::ModelOutcome;

fit::Run runOf(int count, double first, double step, const std::function<double(double)> &width)
{
    std::vector<fit::Reading> readings;
    for (int i = 0; i < count; ++i) {
        const double position = first + step * i;
        readings.push_back({position, width(position), std::nullopt, 0});
    }
    return fit::Run(readings);
}

std::vector<ModelOutcome> outcomesOf(const fit::Run &run, const std::vector<fit::Model> &models)
{
    std::vector<ModelOutcome> outcomes;
    for (const fit::Model model : models) {
        ModelOutcome outcome;
        outcome.model = model;
        try {
            outcome.fit = fit::fitModel(model, run);
        } catch (const fit::Error &error) {
            outcome.error = error.message();
        }
        outcomes.push_back(outcome);
    }
    return outcomes;
}

const std::vector<fit::Model> allModels(fit::allModels().begin(), fit::allModels().end());

// The curves as drawn: the polylines of more points than an error bar has.
std::vector<svg_facts::SvgElement> drawnCurves(const plot::Figure &figure, plot::Layout &layout)
{
    const QTemporaryDir directory;
    const QString path = directory.filePath(QStringLiteral("fits.svg"));
    layout = plot::figureLayout(figure, {});
    plot::writePlot(figure, path.toStdString());
    return svg_facts::select(svg_facts::readSvg(path), [](const svg_facts::SvgElement &e) {
        return e.is("polyline") && e.points().size() > 100;
    });
}

// 21 readings at 10^5 over a span of 0.01, on a parabola: in position units its p0 is about
// 6·10^14, whose last bit is 0.125 in width.
constexpr double far = 1e5, span = 0.01, centre = far + span / 2;
double parabola(double x)
{
    const double u = (x - centre) / (span / 2);
    return 2 + 1.5 * u * u;
}

TEST(FitFigureTest, CurvesFollowTheirReadingsFarFromZero)
{
    const fit::Run run = runOf(21, far, span / 20, parabola);
    const plot::Figure figure = report::fitFigure(run, outcomesOf(run, allModels));
    ASSERT_EQ(figure.curves.size(), 4u);
    const plot::Curve &fitted = figure.curves[3];
    ASSERT_EQ(fitted.name.rfind("parabola", 0), 0u);
    for (const plot::Point &point : fitted.points)
        ASSERT_NEAR(point.width, parabola(point.position), 1e-6) << "at " << point.position;

    plot::Layout layout;
    const auto curves = drawnCurves(figure, layout);
    ASSERT_EQ(curves.size(), 4u);
    const QRectF area(QPointF(layout.left, layout.top), QPointF(layout.right, layout.bottom));
    for (const svg_facts::SvgElement &curve : curves)
        for (const QPointF &point : curve.points())
            ASSERT_TRUE(area.adjusted(-0.5, -0.5, 0.5, 0.5).contains(point))
                << curve.attributes["stroke"].toStdString() << " at " << point.x() << ","
                << point.y();
    // The lowest point drawn is the parabola's vertex, 2 wide.
    double lowest = 0;
    for (const QPointF &point : curves[3].points())
        lowest = std::max(lowest, point.y());
    EXPECT_NEAR(lowest, layout.y(2), 0.5);
}

TEST(FitFigureTest, EachModelKeepsItsColour)
{
    const fit::Run run =
        runOf(11, 37500, 50, [](double x) { return 2.5 * std::hypot(1, (x - 37760) / 80); });
    const plot::Figure alone = report::fitFigure(run, outcomesOf(run, {fit::Model::hyperbola}));
    const plot::Figure all = report::fitFigure(run, outcomesOf(run, allModels));
    ASSERT_EQ(alone.curves.size(), 1u);
    ASSERT_EQ(all.curves.size(), 4u);
    ASSERT_TRUE(alone.curves[0].colour && all.curves[2].colour);
    EXPECT_EQ(*alone.curves[0].colour, *all.curves[2].colour);

    // As drawn: the hyperbola's stroke alone is the third of the four, which differ.
    plot::Layout layout;
    const auto aloneCurves = drawnCurves(alone, layout);
    const auto allCurves = drawnCurves(all, layout);
    ASSERT_EQ(aloneCurves.size(), 1u);
    ASSERT_EQ(allCurves.size(), 4u);
    EXPECT_EQ(aloneCurves[0].attributes["stroke"], allCurves[2].attributes["stroke"]);
    for (std::size_t i = 0; i < allCurves.size(); ++i)
        for (std::size_t j = i + 1; j < allCurves.size(); ++j)
            EXPECT_NE(allCurves[i].attributes["stroke"], allCurves[j].attributes["stroke"]);
}

TEST(FitFigureTest, NamesTheModelsThatCouldNotBeFitted)
{
    // Three readings: too few for v and trend.
    const fit::Run run = runOf(3, 1000, 150, [](double x) { return 5 - (x - 1000) / 200; });
    const plot::Figure figure = report::fitFigure(run, outcomesOf(run, allModels));
    EXPECT_EQ(figure.title, "4 models, 3 readings");
    ASSERT_EQ(figure.curves.size(), 4u);
    EXPECT_EQ(figure.curves[0].name, "v: could not be fitted");
    EXPECT_EQ(figure.curves[1].name, "trend: could not be fitted");
    EXPECT_TRUE(figure.curves[0].points.empty());
    EXPECT_FALSE(figure.curves[0].bestFocus);
    EXPECT_FALSE(figure.curves[2].points.empty());
}

struct HeadlineCase {
    const char *name;
    std::vector<double> widths;
    std::string headline; ///< empty: the fit's summary
};

TEST(FitFigureTest, TheTitleClaimsABestFocusOnlyOnceTheRunGivesOne)
{
    const std::vector<HeadlineCase> cases{
        {"all on the inner side",
         {9, 8, 7, 6, 5, 4, 3.2},
         "hyperbola: not bracketed yet: keep going towards higher positions"},
        {"all on the outer side",
         {3.1, 4, 5, 6, 7, 8, 9},
         "hyperbola: not bracketed yet: keep going towards lower positions"},
        {"scattered about a V",
         {6, 2.5, 6.5, 2.8, 6.1, 3, 2.6, 6.4, 2.9, 5},
         "hyperbola: R² 0.0455 is below 0.9: no best focus to trust yet"},
        {"across focus", {7, 5, 3, 2, 3.1, 5, 7}, ""},
    };
    for (const HeadlineCase &row : cases) {
        SCOPED_TRACE(row.name);
        std::vector<fit::Reading> readings;
        for (std::size_t i = 0; i < row.widths.size(); ++i)
            readings.push_back({9200 + 100.0 * double(i), row.widths[i], std::nullopt, 0});
        const fit::Run run(readings);
        const std::vector<ModelOutcome> outcomes = outcomesOf(run, {fit::Model::hyperbola});
        ASSERT_TRUE(outcomes.front().fit);
        const fit::Fit &fit = *outcomes.front().fit;
        const plot::Figure figure = report::fitFigure(run, outcomes);
        EXPECT_EQ(figure.title, row.headline.empty() ? report::fitSummary(fit) : row.headline);
        EXPECT_EQ(report::headline(run, fit), figure.title);
        // Each curve's own name still gives its numbers.
        EXPECT_EQ(figure.curves.front().name, report::fitSummary(fit));
    }
}

} // namespace
