// vfocus-night's picture: the panel of best focus against time, from the figure the program
// makes to the SVG and PNG files the drawing module writes of both panels.

#include "svg_facts.h"
#include "vfocus_night/night_plot.h"
#include "vfocus_night/night_report.h"

#include "plot/palette.h"
#include "plot/plot_error.h"

#include <gtest/gtest.h>

#include <QImage>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

namespace {

using night::SourceRun;
using svg_facts::SvgElement;

/// A run a focus log gives: its writer's best focus, without readings.
night::SourceRun logged(const char *filter, std::optional<double> temperature, double focus,
                        std::optional<std::string> time)
{
    // The readings stay empty, so `writerFocus` is the one focus value the run carries; the tests
    // below expect the panels to show exactly that number.
    night::SourceRun run;
    run.source = "night.log";
    run.filter = filter;
    run.temperature = temperature;
    run.writerFocus = focus;
    run.time = std::move(time);
    return run;
}

/// Runs listed out of time order, their times written with different offsets from UTC, and one
/// without a time.
std::vector<night::SourceRun> offsetNight()
{
    // In UTC the first run, at 20:02:10, is the earliest, though its written time sorts after the
    // `20:20:00Z` of the fourth. The last is dated the 19th but falls on the 18th at 23:10.
    // Sorting by text or by list position therefore gives a wrong order. G has to stay sixth,
    // since a test below looks it up by index 5.
    return {logged("L", 8.0, 36800, "2026-12-18T21:02:10+01:00"),
            logged("R", 7.5, 36850, "2026-12-18T20:30:45Z"),
            logged("L", 7.0, 36821, "2026-12-18T21:58:03.5+01:00"),
            logged("L", 6.0, 36840, "2026-12-18T20:20:00Z"),
            logged("R", 5.5, 36889, "2026-12-18T23:00:40+01:00"),
            logged("G", 6.5, 36800, std::nullopt),
            logged("L", 5.0, 36859, "2026-12-19T00:10:00+01:00")};
}

night::NightReport reportOf(std::vector<night::SourceRun> runs)
{
    // The runs go in as one source without warnings. The last argument names no reference filter,
    // which leaves that choice to the report.
    return night::nightReport({night::Source{std::move(runs), {}}}, fit::Model::hyperbola,
                              std::nullopt);
}

/// The colour the temperature panel gives the line of `filter`.
std::size_t lineColour(const plot::Figure &temperatures, const std::string &filter)
{
    // The temperature panel's curve names go on after the filter, as in `L: reference`. Including
    // the colon in the prefix keeps a filter from matching a longer name that begins with the same
    // letters.
    for (const plot::Curve &line : temperatures.curves)
        if (line.name.starts_with(filter + ":"))
            return *line.colour;
    // ADD_FAILURE marks the test failed but lets it run on, so a value still has to be returned;
    // the 0 carries no meaning.
    ADD_FAILURE() << "no line for " << filter;
    return 0;
}

TEST(NightTimePanel, RunsInTimeOrderInTheirFiltersColours)
{
    // One report feeds both figures below, so their colours can be compared without writing
    // palette numbers into the test.
    const night::NightReport report = reportOf(offsetNight());
    ASSERT_TRUE(report.night) << report.error;
    const plot::Figure figure = *vfocus_night::nightTimeFigure(report);
    EXPECT_EQ(figure.xScale, plot::AxisScale::clock);
    EXPECT_EQ(figure.xLabel, "Time (UTC)");
    EXPECT_EQ(figure.yLabel, "Best focus");
    EXPECT_EQ(figure.title, "Best focus against time, without 1 run that has no time");

    // In UTC: 20:02:10, 20:20, 20:30:45, 20:58:03.5, 22:00:40, 23:10; the run without a time
    // is not there.
    const double day = 20805 * 86400.0; // 2026-12-18
    // Seconds since the start of 1970. The first run is 21:02:10 at +01:00, thus 20:02:10 UTC, or
    // 72130 s into the day; the last is 00:10 on the 19th at +01:00, thus 23:10 on the 18th, or
    // 83400 s.
    const std::vector<double> times{day + 72130,   day + 73200, day + 73845,
                                    day + 75483.5, day + 79240, day + 83400};
    // The list indices in time order are 0, 3, 1, 2, 4, 6. These six values differ from one
    // another, so a run put in the wrong place shows up here as well as in its time.
    const std::vector<double> focus{36800, 36840, 36850, 36821, 36889, 36859};
    const std::vector<std::string> filters{"L", "L", "R", "L", "R", "L"};
    const plot::Figure temperatures = *vfocus_night::nightFigure(report);
    ASSERT_EQ(figure.readings.size(), times.size());
    for (std::size_t i = 0; i < times.size(); ++i) {
        const plot::Reading &point = figure.readings[i];
        // Near 1.8e9 seconds neighbouring doubles lie about 2.4e-7 apart, so 1e-6 allows a few
        // rounding steps and still tells the half second of 20:58:03.5 from a whole one.
        EXPECT_NEAR(point.position, times[i], 1e-6) << i;
        // `width` is the vertical value of a plotted reading, and in these panels it holds the
        // best focus. The focus passes through without arithmetic, hence the exact comparison.
        EXPECT_EQ(point.width, focus[i]) << i;
        EXPECT_EQ(point.colour, lineColour(temperatures, filters[i])) << i;
    }
    // Each filter's runs joined in time order, named in the legend, in the colour of its
    // temperature line.
    ASSERT_EQ(figure.curves.size(), 2u);
    for (const plot::Curve &line : figure.curves) {
        // In this panel a curve is named by the bare filter, so its name can be handed straight to
        // `lineColour`, which adds the colon.
        EXPECT_EQ(line.colour, lineColour(temperatures, line.name)) << line.name;
        EXPECT_EQ(line.points.size(), line.name == "L" ? 4u : 2u) << line.name;
        EXPECT_TRUE(std::is_sorted(
            line.points.begin(), line.points.end(),
            [](const plot::Point &a, const plot::Point &b) { return a.position < b.position; }))
            << line.name;
    }
    // The temperature panel's runs take their line's colour too; G's run is only there.
    ASSERT_EQ(temperatures.readings.size(), 7u);
    // The temperature panel keeps the runs in the order they were listed, unlike the time panel.
    // Sorted by temperature, G at 6.5 °C would be fourth, not sixth.
    EXPECT_EQ(temperatures.readings[5].label, "G");
    EXPECT_EQ(temperatures.readings[5].colour, lineColour(temperatures, "G"));
}

TEST(NightTimePanel, LocalTimesAreReadOnTheirOwnClock)
{
    struct Case {
        const char *name;
        // The later time comes first in each case, so that the figure has to reorder the runs.
        std::vector<const char *> times;
        const char *axis;
    };
    // In the last case one time has an offset and the other has none, so they share no common
    // clock and the offset is ignored. Had it been applied, 21:30+01:00 would become 20:30 and
    // come before 21:00, putting the focus 36900 first instead of 36880.
    const Case cases[] = {
        {"OneZoneName",
         {"2026-12-18 21:30:00.000 CET", "2026-12-18 21:00:00.000 CET"},
         "Time (CET)"},
        {"NoZone", {"2026-12-18T21:30:00", "2026-12-18T21:00:00"}, "Local time"},
        {"SomeWithoutOffset", {"2026-12-18T21:30:00+01:00", "2026-12-18T21:00:00"}, "Local time"},
    };
    for (const Case &c : cases) {
        std::vector<night::SourceRun> runs{logged("L", 5, 36900, c.times[0]),
                                           logged("L", 6, 36880, c.times[1])};
        const plot::Figure figure = *vfocus_night::nightTimeFigure(reportOf(std::move(runs)));
        EXPECT_EQ(figure.xLabel, c.axis) << c.name;
        // Each at its clock's own time, whatever the offset: 21:00 before 21:30.
        ASSERT_EQ(figure.readings.size(), 2u) << c.name;
        // 75600 s is 21 hours, the clock reading as written, with nothing subtracted for CET or
        // +01:00.
        EXPECT_NEAR(figure.readings[0].position, 20805 * 86400.0 + 75600, 1e-6) << c.name;
        EXPECT_EQ(figure.readings[0].width, 36880) << c.name;
    }

    // A text that can't be read as a time counts like a missing one. With no timed run left, the
    // function returns an empty optional, not a figure without points.
    std::vector<night::SourceRun> untimed{logged("L", 5, 36900, std::nullopt),
                                          logged("L", 6, 36880, "at dusk")};
    EXPECT_FALSE(vfocus_night::nightTimeFigure(reportOf(std::move(untimed))));
}

/// offsetNight without its runs' temperatures, times, or both.
std::vector<night::SourceRun> offsetNightWithout(bool temperatures, bool times)
{
    std::vector<night::SourceRun> runs = offsetNight();
    // The focus values are kept, so the runs still have something to report even when both flags
    // are set.
    for (night::SourceRun &run : runs) {
        if (temperatures)
            run.temperature.reset();
        if (times)
            run.time.reset();
    }
    return runs;
}

TEST(NightPicture, DrawsThePanelsThereAreRunsFor)
{
    struct Case {
        const char *name;
        bool withoutTemperatures;
        bool withoutTimes;
        std::vector<std::string> titles;
    };
    // When one panel is missing, the reason is added to the title of the other after a semicolon.
    // The coefficient is the same in `Both` and `NoTime`, because times play no part in the
    // temperature fit. G's missing time is still counted when the temperatures are gone.
    const Case cases[] = {
        {"Both",
         false,
         false,
         {"Temperature coefficient -19.57 ± 0.24 steps/°C",
          "Best focus against time, without 1 run that has no time"}},
        {"NoTemperature",
         true,
         false,
         {"Best focus against time, without 1 run that has no time; no run has a temperature"}},
        {"NoTime",
         false,
         true,
         {"Temperature coefficient -19.57 ± 0.24 steps/°C; no run has a time"}},
    };
    for (const Case &c : cases) {
        const night::NightReport report =
            reportOf(offsetNightWithout(c.withoutTemperatures, c.withoutTimes));
        // A night without temperatures must still produce a result, since its time panel is drawn
        // from it.
        ASSERT_TRUE(report.night) << c.name << ": " << report.error;
        std::vector<std::string> titles;
        for (const plot::Figure &panel : vfocus_night::nightPanels(report, "night.svg"))
            titles.push_back(panel.title);
        EXPECT_EQ(titles, c.titles) << c.name;
    }

    // The failure line is reached only when nothing is thrown. The file name passed in comes back
    // in the message, so the two have to agree.
    try {
        vfocus_night::nightPanels(reportOf(offsetNightWithout(true, true)), "night.svg");
        ADD_FAILURE() << "a night without temperatures and times was drawn";
    } catch (const plot::Error &error) {
        EXPECT_EQ(error.message(),
                  "nothing to draw into 'night.svg': no run has a temperature or a time");
    }
}

// Two trains of a night: each its own panels, titled with its train, each run in its train's
// panels only; a train with nothing to draw gives none.
TEST(NightPicture, EachTrainDrawnInItsOwnPanels)
{
    std::vector<night::SourceRun> runs;
    for (const std::string train : {"Primary", "Secondary"})
        for (const night::SourceRun &each : offsetNight()) {
            night::SourceRun run = each;
            run.train = train;
            // The shift moves this train's focus values from 36800–36889 to 32500–32589. A
            // constant shift leaves the slope alone, which is why both trains state -19.57, while
            // the ranges stay far enough apart to show which train a reading came from.
            if (train == "Secondary")
                *run.writerFocus -= 4300;
            runs.push_back(run);
        }
    // With neither temperature nor time, this run forms a third train that has a report but no
    // panel.
    night::SourceRun untimed = logged("L", std::nullopt, 30000, std::nullopt);
    untimed.train = "Guide";
    runs.push_back(untimed);
    const std::vector<night::TrainNight> trains = night::trainNights(
        {night::Source{std::move(runs), {}}}, fit::Model::hyperbola, std::nullopt);
    ASSERT_EQ(trains.size(), 3u);
    const std::vector<plot::Figure> panels = vfocus_night::trainPanels(trains, "night.svg");
    std::vector<std::string> titles;
    for (const plot::Figure &panel : panels)
        titles.push_back(panel.title);
    EXPECT_EQ(titles, (std::vector<std::string>{
                          "Train Primary: Temperature coefficient -19.57 ± 0.24 steps/°C",
                          "Train Primary: Best focus against time, without 1 run that has no time",
                          "Train Secondary: Temperature coefficient -19.57 ± 0.24 steps/°C",
                          "Train Secondary: Best focus against time, without 1 run that has no "
                          "time"}));
    // The panels come in pairs, temperature before time, so indices 0 and 1 are Primary's and 2
    // and 3 Secondary's. A reading from the other train would miss the 1000-step window by
    // thousands.
    for (std::size_t i = 0; i < panels.size(); ++i) {
        SCOPED_TRACE(titles[i]);
        const double least = i < 2 ? 36000 : 32000;
        for (const plot::Reading &reading : panels[i].readings)
            EXPECT_TRUE(reading.width > least && reading.width < least + 1000) << reading.width;
    }

    try {
        // The trains stand in the order their names first occur, so the last is Guide. Among
        // others it is passed over silently, but alone it leaves nothing to draw and raises the
        // error.
        vfocus_night::trainPanels({trains.back()}, "night.svg");
        ADD_FAILURE() << "a train without temperatures and times was drawn";
    } catch (const plot::Error &error) {
        EXPECT_EQ(error.message(),
                  "nothing to draw into 'night.svg': no run has a temperature or a time");
    }
}

// Without --size each panel keeps the room it has in a night of one train, so that several
// trains' panels are not squeezed into 800x500; --size is taken as given.
TEST(NightPicture, TheDefaultSizeGrowsWithThePanels)
{
    struct Case {
        const char *name;
        cli::PlotRequest request;
        std::size_t panels;
        int width, height;
    };
    const cli::PlotRequest byDefault{"night.png", {}, true};
    // Up to two panels share 500 pixels of height; beyond that each adds 250, so 4 give 1000 and 6
    // give 1500. Forty would need 10000 and are held at 8192. With the flag false the size is
    // returned unchanged, however many panels there are.
    const std::vector<Case> cases{
        {"one panel", byDefault, 1, 800, 500},
        {"one train", byDefault, 2, 800, 500},
        {"two trains", byDefault, 4, 800, 1000},
        {"three trains", byDefault, 6, 800, 1500},
        {"more than a picture holds", byDefault, 40, 800, 8192},
        {"--size 800x500, two trains", {"night.png", {800, 500}, false}, 4, 800, 500},
        {"--size 640x2000, one train", {"night.png", {640, 2000}, false}, 2, 640, 2000},
    };
    for (const Case &row : cases) {
        SCOPED_TRACE(row.name);
        const plot::Size size = vfocus_night::pictureSize(row.request, row.panels);
        EXPECT_EQ(size.width, row.width);
        EXPECT_EQ(size.height, row.height);
    }
}

/// The vertical offset of the panel an element is drawn in, from its transform.
double panelTop(const SvgElement &element)
{
    // This accepts a pure translation and captures its vertical part: `matrix(1,0,0,1,0,300)`
    // gives 300. An element that is scaled, rotated or without a transform gives -1, which matches
    // neither of the panel tops the tests ask for.
    static const QRegularExpression shift(
        QStringLiteral("^matrix\\(1,0,0,1,[-0-9.e]+,([-0-9.e]+)\\)$"));
    const QRegularExpressionMatch found = shift.match(element.attributes["transform"]);
    return found.hasMatch() ? found.captured(1).toDouble() : -1;
}

TEST(NightPicture, BothPanelsInTheSvgAndPngFiles)
{
    // Declared first so that it is destroyed last, after the other objects of the test that use
    // Qt.
    const svg_facts::OffscreenGui gui;
    const QTemporaryDir directory;
    const night::NightReport report = reportOf(offsetNight());
    const std::string svg = directory.filePath("night.svg").toStdString();
    // Two panels share the 600 pixels of height, which makes 0 and 300 the panel tops used below.
    vfocus_night::writeNightPlot({svg, {800, 600}}, report);
    const std::vector<SvgElement> elements = svg_facts::readSvg(QString::fromStdString(svg));

    // The temperature panel above, the time panel from half way down.
    const auto inPanel = [&](double top, const char *name) {
        return svg_facts::select(
            elements, [&](const SvgElement &e) { return e.is(name) && panelTop(e) == top; });
    };
    EXPECT_EQ(inPanel(0, "circle").size(), 7u);
    std::vector<SvgElement> markers = inPanel(300, "circle");
    ASSERT_EQ(markers.size(), 6u);
    // Left to right is time order, so after this sort the markers line up with `filters`, whatever
    // order they were written in.
    std::stable_sort(markers.begin(), markers.end(), [](const SvgElement &a, const SvgElement &b) {
        return a.number("cx") < b.number("cx");
    });
    const plot::Figure temperatures = *vfocus_night::nightFigure(report);
    const auto filled = [&](const std::string &filter) {
        return svg_facts::hex(plot::curveRgb(lineColour(temperatures, filter)));
    };
    const std::vector<std::string> filters{"L", "L", "R", "L", "R", "L"};
    for (std::size_t i = 0; i < markers.size(); ++i)
        EXPECT_EQ(markers[i].attributes["fill"], filled(filters[i])) << i;
    // Each filter's line joins its markers from left to right (the legend's swatches and the
    // grid are lines too, through no marker).
    for (const std::string filter : {"L", "R"}) {
        // The colour is compared as well as the place, so a line can't pass by running through the
        // other filter's markers. The 0.01 allows for coordinates rounded when written as text.
        const auto atMarker = [&](QPointF point) {
            return std::any_of(markers.begin(), markers.end(), [&](const SvgElement &marker) {
                return marker.attributes["fill"] == filled(filter) &&
                       std::abs(marker.number("cx") - point.x()) < 0.01 &&
                       std::abs(marker.number("cy") - point.y()) < 0.01;
            });
        };
        // `all_of` also holds for a polyline without points; the point count checked below rules
        // that out.
        const std::vector<SvgElement> lines =
            svg_facts::select(inPanel(300, "polyline"), [&](const SvgElement &e) {
                const std::vector<QPointF> points = e.points();
                return e.attributes["stroke"] == filled(filter) &&
                       std::all_of(points.begin(), points.end(), atMarker);
            });
        ASSERT_EQ(lines.size(), 1u) << filter;
        const std::vector<QPointF> points = lines[0].points();
        EXPECT_EQ(points.size(), filter == "L" ? 4u : 2u) << filter;
        EXPECT_TRUE(std::is_sorted(points.begin(), points.end(), [](QPointF a, QPointF b) {
            return a.x() < b.x();
        })) << filter;
    }
    // The time axis reads clock times, with its date and its title.
    std::vector<std::string> clockLabels;
    // The anchors keep out the date, the focus labels and the titles, leaving bare hours and
    // minutes.
    static const QRegularExpression clock(QStringLiteral("^[0-2][0-9]:[0-5][0-9]$"));
    for (const SvgElement &text : inPanel(300, "text"))
        if (clock.match(text.text).hasMatch())
            clockLabels.push_back(text.text.toStdString());
    EXPECT_GE(clockLabels.size(), 3u);
    // Zero-padded times sort as text in clock order as long as they don't pass midnight; the runs
    // span 20:02 to 23:10.
    EXPECT_TRUE(std::is_sorted(clockLabels.begin(), clockLabels.end()));
    // These counts cover the whole picture, so one occurrence also means the temperature panel
    // doesn't repeat the text.
    EXPECT_EQ(svg_facts::textCount(elements, "2026-12-18"), 1u);
    EXPECT_EQ(svg_facts::textCount(elements, "Time (UTC)"), 1u);
    EXPECT_EQ(
        svg_facts::textCount(elements, "Best focus against time, without 1 run that has no time"),
        1u);

    // The PNG file holds the same picture: both filters' colours in the lower half.
    const std::string png = directory.filePath("night.png").toStdString();
    // Apart from the path this is the same call as for the SVG; the file name's extension chooses
    // the format.
    vfocus_night::writeNightPlot({png, {800, 600}}, report);
    const QImage image(QString::fromStdString(png));
    ASSERT_EQ(image.size(), QSize(800, 600));
    for (const std::string filter : {"L", "R"}) {
        // Only exact matches count. Pixels at a smoothed edge mix with the background and are
        // missed, so the test asks for more than 50 and not for an exact area.
        const QRgb wanted = QColor(filled(filter)).rgb();
        std::size_t found = 0;
        for (int y = 300; y < 600; ++y)
            for (int x = 0; x < 800; ++x)
                found += image.pixel(x, y) == wanted;
        EXPECT_GT(found, 50u) << filter;
    }
}

TEST(NightPicture, APanelAloneFillsThePicture)
{
    // Without temperatures, the time panel alone, its markers across the whole height.
    const svg_facts::OffscreenGui gui;
    const QTemporaryDir directory;
    const std::string svg = directory.filePath("night.svg").toStdString();
    vfocus_night::writeNightPlot({svg, {800, 600}}, reportOf(offsetNightWithout(true, false)));
    const std::vector<SvgElement> elements = svg_facts::readSvg(QString::fromStdString(svg));
    const std::vector<SvgElement> markers =
        svg_facts::select(elements, [](const SvgElement &e) { return e.is("circle"); });
    ASSERT_EQ(markers.size(), 6u);
    for (const SvgElement &marker : markers)
        EXPECT_EQ(panelTop(marker), 0);
    // SVG's y grows downwards, so the greatest `cy` is the lowest marker. In a panel confined to
    // the upper half of the 600 pixels it could not exceed 300. The size assertion above
    // guarantees that there is an element to dereference.
    EXPECT_GT(std::max_element(markers.begin(), markers.end(),
                               [](const SvgElement &a, const SvgElement &b) {
                                   return a.number("cy") < b.number("cy");
                               })
                  ->number("cy"),
              300);
    EXPECT_EQ(svg_facts::textCount(elements, "Temperature (°C)"), 0u);
    EXPECT_EQ(svg_facts::textCount(elements, "Time (UTC)"), 1u);
}

} // namespace
