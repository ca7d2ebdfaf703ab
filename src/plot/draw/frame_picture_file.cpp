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
#include <cmath>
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

/// The caption's lines, as wide as the picture less a margin, and the band above the frame that
/// holds them; no band for no caption.
struct CaptionBand {
    QString text;
    QRectF room;
    int height = 0;
};

constexpr int captionMargin = 6;

CaptionBand captionBand(const std::string &caption, int width)
{
    CaptionBand band;
    if (caption.empty())
        return band;
    band.text = QString::fromStdString(caption);
    const QFontMetricsF metrics(pictureFont(captionPixels));
    const double lineWidth = std::max(1, width - 2 * captionMargin);
    const QRectF used = metrics.boundingRect(
        QRectF(0, 0, lineWidth, 1e6), Qt::AlignLeft | Qt::AlignTop | Qt::TextWordWrap, band.text);
    band.room = QRectF(captionMargin, 4, lineWidth, used.height());
    band.height = static_cast<int>(std::ceil(used.height())) + 8;
    return band;
}

void drawCaption(QPainter &painter, const CaptionBand &band)
{
    if (band.height == 0)
        return;
    painter.setFont(pictureFont(captionPixels));
    painter.setPen(Qt::white);
    painter.drawText(band.room, Qt::AlignLeft | Qt::AlignTop | Qt::TextWordWrap, band.text);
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
        // The caption on a dark band above the frame: no mark is drawn over it, and it hides
        // no star.
        const CaptionBand band = captionBand(picture.caption, grey.width);
        QImage image(grey.width, grey.height + band.height, QImage::Format_RGB32);
        requireImage(image, grey.width, grey.height + band.height);
        image.fill(Qt::black);
        QPainter painter(&image);
        painter.drawImage(0, band.height,
                          QImage(grey.pixels.data(), grey.width, grey.height, grey.width,
                                 QImage::Format_Grayscale8));
        drawCaption(painter, band);
        // The marks in the frame's own place below the band; a letter that would rise above
        // the frame goes below its star, as it does at the top of a frame without a caption.
        painter.setClipRect(0, band.height, grey.width, grey.height);
        painter.translate(0, band.height);
        drawMarks(painter, picture);
        painter.end();
        replaceFile(path, pngBytes(image, pngQuality));
    } catch (const Error &error) {
        throw Error("cannot write the picture " + quotedForMessage(path) + ": " + error.message());
    }
}

} // namespace plot
