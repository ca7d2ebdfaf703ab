/*
 * Draws a figure into memory as SVG or PNG, as the path calls for, and then puts the bytes at that
 * path. writePlot checks the sides, computes the layout and opens a GuiSession before svgPicture
 * or pngPicture runs. Both hand the same figure, layout and size to drawFigure and differ in the
 * paint device and in how the bytes come out.
 */
#include "plot_draw/plot_file.h"

#include "draw_figure.h"
#include "gui_session.h"
#include "picture_file.h"
#include "plot/error.h"
#include "plot/quoted.h"
#include "plot_draw/layout.h"

#include <QBuffer>
#include <QImage>
#include <QPainter>
#include <QSvgGenerator>

#include <string>

namespace plot {
namespace {

// SVG lengths are in millimetres; at 96 dpi, the resolution CSS assumes, a browser shows the
// picture at its size in pixels.
constexpr int svgResolution = 96;

QByteArray svgPicture(const Figure &figure, const Layout &layout, Size size)
{
    QBuffer picture;
    picture.open(QIODevice::WriteOnly);
    QSvgGenerator generator;
    generator.setOutputDevice(&picture);
    generator.setSize(QSize(size.width, size.height));
    // The view box makes one drawing unit one pixel, so drawFigure can use the same coordinates
    // here as on the PNG's image.
    generator.setViewBox(QRect(0, 0, size.width, size.height));
    generator.setResolution(svgResolution);
    QPainter painter;
    if (!painter.begin(&generator))
        throw Error("the SVG drawing could not start");
    drawFigure(painter, figure, layout, size);
    // The generator completes the document when painting ends, so the buffer must not be read
    // before this.
    painter.end();
    return picture.data();
}

QByteArray pngPicture(const Figure &figure, const Layout &layout, Size size)
{
    QImage image(size.width, size.height, QImage::Format_RGB32);
    if (image.isNull())
        throw Error("there is not enough memory for a " + std::to_string(size.width) + "x" +
                    std::to_string(size.height) + " picture");
    QPainter painter(&image);
    drawFigure(painter, figure, layout, size);
    painter.end();
    return pngBytes(image);
}

} // namespace

void writePlot(const Figure &figure, const std::string &path, Size size)
{
    // This stands outside the try block, so an error about the path's format reaches the caller
    // without the "cannot write the plot" prefix.
    const Format format = plotFormat(path);
    try {
        if (!isPlotSide(size.width) || !isPlotSide(size.height))
            throw Error("a plot's sides are from " + std::to_string(minSide) + " to " +
                        std::to_string(maxSide) + " pixels, not " + std::to_string(size.width) +
                        "x" + std::to_string(size.height));
        const Layout layout = figureLayout(figure, size);
        const GuiSession session;
        const QByteArray picture = format == Format::Svg ? svgPicture(figure, layout, size)
                                                         : pngPicture(figure, layout, size);
        // The picture is complete before the file system is touched.
        replaceFile(path, picture);
    } catch (const Error &error) {
        throw Error("cannot write the plot " + quotedForMessage(path) + ": " + error.message());
    }
}

} // namespace plot
