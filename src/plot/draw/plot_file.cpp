/*
 * Draws one or several figures into a single SVG or PNG picture in memory, then replaces the
 * target file with it. writePlot is writePanels with a span of one figure. writePanels checks its
 * input, has panelsOf lay out each figure for its share of the height, and draws the panels
 * through svgPicture or pngPicture, which share drawPanels. An Error thrown inside its try block
 * gains the file's name on the way out.
 */
#include "plot/draw/plot_file.h"

#include "draw_figure.h"
#include "gui_session.h"
#include "picture_file.h"
#include "plot/draw/layout.h"
#include "plot/plot_error.h"
#include "plot/quoted.h"

#include <QBuffer>
#include <QImage>
#include <QPainter>
#include <QSvgGenerator>

#include <span>
#include <string>
#include <vector>

namespace plot {
namespace {

// SVG lengths are in millimetres; at 96 dpi, the resolution CSS assumes, a browser shows the
// picture at its size in pixels.
constexpr int svgResolution = 96;

// Where each panel goes in a picture of `size`: one above the other, the full width, the height
// shared out in whole pixels.
struct Panel {
    // Points into the caller's span, so a Panel must not outlive the figures it was made from.
    const Figure *figure;
    Layout layout;
    double top;
    Size size;
};

std::vector<Panel> panelsOf(std::span<const Figure> figures, Size size)
{
    std::vector<Panel> panels;
    const std::size_t count = figures.size();
    for (std::size_t i = 0; i < count; ++i) {
        // Rounding height * i / count down makes each panel end where the next begins, so no pixel
        // row is lost or doubled: height 500 and 3 panels give edges 0, 166, 333 and 500, so
        // heights 166, 167 and 167.
        const int top = static_cast<int>(static_cast<std::size_t>(size.height) * i / count);
        const int bottom =
            static_cast<int>(static_cast<std::size_t>(size.height) * (i + 1) / count);
        const Size panelSize{size.width, bottom - top};
        panels.push_back(
            {&figures[i], figureLayout(figures[i], panelSize), double(top), panelSize});
    }
    return panels;
}

void drawPanels(QPainter &painter, const std::vector<Panel> &panels)
{
    for (const Panel &panel : panels) {
        // Each top counts from the picture's origin, so the translation is undone before the next
        // panel; otherwise the offsets would add up.
        painter.save();
        painter.translate(0, panel.top);
        drawFigure(painter, *panel.figure, panel.layout, panel.size);
        painter.restore();
    }
}

QByteArray svgPicture(const std::vector<Panel> &panels, Size size)
{
    QBuffer picture;
    picture.open(QIODevice::WriteOnly);
    QSvgGenerator generator;
    generator.setOutputDevice(&picture);
    generator.setSize(QSize(size.width, size.height));
    generator.setViewBox(QRect(0, 0, size.width, size.height));
    generator.setResolution(svgResolution);
    QPainter painter;
    if (!painter.begin(&generator))
        throw Error("the SVG drawing could not start");
    drawPanels(painter, panels);
    // QSvgGenerator completes the document in the buffer only when painting ends, so the bytes are
    // read after this.
    painter.end();
    return picture.data();
}

QByteArray pngPicture(const std::vector<Panel> &panels, Size size)
{
    QImage image(size.width, size.height, QImage::Format_RGB32);
    requireImage(image, size.width, size.height);
    QPainter painter(&image);
    drawPanels(painter, panels);
    painter.end();
    return pngBytes(image);
}

} // namespace

void writePlot(const Figure &figure, const std::string &path, Size size)
{
    writePanels(std::span(&figure, 1), path, size);
}

void writePanels(std::span<const Figure> figures, const std::string &path, Size size)
{
    const Format format = plotFormat(path);
    try {
        if (!isPlotSide(size.width) || !isPlotSide(size.height))
            throw Error("a plot's sides are from " + std::to_string(minSide) + " to " +
                        std::to_string(maxSide) + " pixels, not " + std::to_string(size.width) +
                        "x" + std::to_string(size.height));
        if (figures.empty())
            throw Error("there is no panel to draw");
        const std::vector<Panel> panels = panelsOf(figures, size);
        // Stays alive through the drawing, whose text needs a QGuiApplication.
        const GuiSession session;
        const QByteArray picture =
            format == Format::Svg ? svgPicture(panels, size) : pngPicture(panels, size);
        // The picture is complete before the file system is touched.
        replaceFile(path, picture);
    } catch (const Error &error) {
        throw Error("cannot write the plot " + quotedForMessage(path) + ": " + error.message());
    }
}

} // namespace plot
