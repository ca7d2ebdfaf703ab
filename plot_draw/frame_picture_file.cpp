/*
 * Paints star marks and a caption over a frame's grey picture and writes the result as a PNG.
 * writeFramePicture checks the pixels, turns them into a colour image, lets drawMarks and then
 * drawCaption paint on it with one painter, and hands the encoded bytes to replaceFile once the
 * painting has ended. The caption comes last, so its band lies over marks in the top left corner.
 * A plot::Error on the way is thrown again with the path in its message.
 */
#include "plot_draw/frame_picture_file.h"

#include "gui_session.h"
#include "picture_file.h"
#include "plot/error.h"
#include "plot/palette.h"
#include "plot/quoted.h"

#include <QFont>
#include <QFontMetricsF>
#include <QImage>
#include <QPainter>

#include <algorithm>
#include <numbers>

namespace plot {
namespace {

// A star of a pixel or two still gets a circle one can see, as in vfocus-run's window.
constexpr double smallestCircle = 4;
constexpr double circlePen = 2;
constexpr int reasonPixels = 12;
constexpr int captionPixels = 13;

QFont pictureFont(int pixelSize)
{
    QFont font(QStringLiteral("DejaVu Sans"));
    font.setStyleHint(QFont::SansSerif);
    font.setPixelSize(pixelSize);
    font.setBold(true);
    return font;
}

void drawMarks(QPainter &painter, const FramePicture &picture)
{
    const double step = picture.grey.step;
    const QColor measured = QColor::fromRgb(measuredStarRgb);
    const QColor rejected = QColor::fromRgb(rejectedStarRgb);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::TextAntialiasing);
    painter.setBrush(Qt::NoBrush);
    painter.setFont(pictureFont(reasonPixels));
    for (const FrameMark &mark : picture.marks) {
        const QColor &colour = mark.accepted ? measured : rejected;
        painter.setPen(QPen(colour, circlePen));
        // A mark counts frame pixels from the middle of pixel 0, the painter from the picture's
        // edge, and the picture is the frame reduced by step: with step 2, x = 3 becomes (3 + 0.5)
        // / 2 = 1.75.
        const QPointF centre((mark.x + 0.5) / step, (mark.y + 0.5) / step);
        const double radius = std::max(smallestCircle, mark.radius / step);
        painter.drawEllipse(centre, radius, radius);
        if (!mark.accepted && mark.reason != 0) {
            // Above and to the right of the circle, clear of it, where the text's baseline
            // starts.
            const double offset = radius / std::numbers::sqrt2 + circlePen;
            painter.drawText(centre + QPointF(offset, -offset), QString(QChar(mark.reason)));
        }
    }
}

void drawCaption(QPainter &painter, const std::string &caption)
{
    // Without this return an empty caption would still leave a dark band 12 pixels wide.
    if (caption.empty())
        return;
    const QString text = QString::fromStdString(caption);
    const QFont font = pictureFont(captionPixels);
    const QFontMetricsF metrics(font);
    // On a dark band, so that it reads over stars and a bright sky alike.
    const QRectF band(0, 0, metrics.horizontalAdvance(text) + 12, metrics.height() + 8);
    painter.fillRect(band, QColor(0, 0, 0, 170));
    painter.setFont(font);
    painter.setPen(Qt::white);
    painter.drawText(QPointF(6, 4 + metrics.ascent()), text);
}

} // namespace

void writeFramePicture(const FramePicture &picture, const std::string &path)
{
    try {
        const GreyPicture &grey = picture.grey;
        if (grey.width <= 0 || grey.height <= 0 || grey.step <= 0 ||
            grey.pixels.size() !=
                static_cast<std::size_t>(grey.width) * static_cast<std::size_t>(grey.height))
            throw Error("the frame's picture has no pixels");
        const GuiSession session;
        // The inner QImage only wraps the caller's bytes. Their rows have no padding, so the row
        // length is given as the width; Qt would otherwise assume rows rounded up to 4 bytes. The
        // conversion makes a separate image that can take colour.
        QImage image = QImage(grey.pixels.data(), grey.width, grey.height, grey.width,
                              QImage::Format_Grayscale8)
                           .convertToFormat(QImage::Format_RGB32);
        if (image.isNull())
            throw Error("there is not enough memory for a " + std::to_string(grey.width) + "x" +
                        std::to_string(grey.height) + " picture");
        QPainter painter(&image);
        drawMarks(painter, picture);
        drawCaption(painter, picture.caption);
        painter.end();
        replaceFile(path, pngBytes(image));
    } catch (const Error &error) {
        throw Error("cannot write the picture " + quotedForMessage(path) + ": " + error.message());
    }
}

} // namespace plot
