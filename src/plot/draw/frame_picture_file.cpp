#include "plot/draw/frame_picture_file.h"

#include "gui_session.h"
#include "picture_file.h"
#include "plot/palette.h"
#include "plot/plot_error.h"
#include "plot/quoted.h"

#include <QFont>
#include <QFontMetricsF>
#include <QImage>
#include <QPainter>

#include <algorithm>
#include <numbers>

namespace plot {
namespace {

constexpr double circlePen = 2;
constexpr int reasonPixels = 12;
constexpr int captionPixels = 13;
// A frame's noisy sky packs badly whatever the effort: Qt's default compression costs far more
// time for a file hardly smaller.
constexpr int pngQuality = 80;

QFont pictureFont(int pixelSize)
{
    QFont font(QStringLiteral("DejaVu Sans"));
    font.setStyleHint(QFont::SansSerif);
    font.setPixelSize(pixelSize);
    font.setBold(true);
    return font;
}

/// The letter of a rejected star's reason, clear of its circle: above it to the right, or
/// below it or to the left where the picture ends.
void drawReason(QPainter &painter, QPointF centre, double radius, char reason)
{
    const QString letter(QChar::fromLatin1(reason));
    const QFontMetricsF metrics(painter.font());
    const QSizeF size(metrics.horizontalAdvance(letter), metrics.ascent());
    const double offset = radius / std::numbers::sqrt2 + circlePen;
    QPointF corner = centre + QPointF(offset, -offset - size.height());
    if (corner.x() + size.width() > painter.device()->width())
        corner.rx() = centre.x() - offset - size.width();
    if (corner.y() < 0)
        corner.ry() = centre.y() + offset;
    painter.drawText(corner + QPointF(0, size.height()), letter);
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
    // The rejected over the measured: they are fewer, and a reason is what one looks for.
    std::vector<const FrameMark *> order;
    for (const FrameMark &mark : picture.marks)
        order.push_back(&mark);
    std::stable_partition(order.begin(), order.end(),
                          [](const FrameMark *mark) { return mark->accepted; });
    for (const FrameMark *each : order) {
        const FrameMark &mark = *each;
        const QColor &colour = mark.accepted ? measured : rejected;
        painter.setPen(QPen(colour, circlePen));
        const QPointF centre((mark.x + 0.5) / step, (mark.y + 0.5) / step);
        const double radius = std::max(smallestStarCircle, mark.radius / step);
        painter.drawEllipse(centre, radius, radius);
        if (!mark.accepted && mark.reason != 0)
            drawReason(painter, centre, radius, mark.reason);
    }
}

void drawCaption(QPainter &painter, const std::string &caption)
{
    if (caption.empty())
        return;
    const QString text = QString::fromStdString(caption);
    painter.setFont(pictureFont(captionPixels));
    // In lines as wide as the picture, on a dark band, so that it reads over stars and a bright
    // sky alike.
    const QRectF room(6, 4, std::max(1, painter.device()->width() - 12),
                      painter.device()->height());
    const int flags = Qt::AlignLeft | Qt::AlignTop | Qt::TextWordWrap;
    const QRectF used = painter.boundingRect(room, flags, text);
    painter.fillRect(used.adjusted(-6, -4, 6, 4), QColor(0, 0, 0, 170));
    painter.setPen(Qt::white);
    painter.drawText(room, flags, text);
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
        QImage image = QImage(grey.pixels.data(), grey.width, grey.height, grey.width,
                              QImage::Format_Grayscale8)
                           .convertToFormat(QImage::Format_RGB32);
        requireImage(image, grey.width, grey.height);
        QPainter painter(&image);
        // The stars over the caption, so that none is hidden.
        drawCaption(painter, picture.caption);
        drawMarks(painter, picture);
        painter.end();
        replaceFile(path, pngBytes(image, pngQuality));
    } catch (const Error &error) {
        throw Error("cannot write the picture " + quotedForMessage(path) + ": " + error.message());
    }
}

} // namespace plot
