#include "run_window/frame_view.h"

#include "counted_text.h"
#include "deliver_later.h"
#include "plot/frame_picture.h"
#include "plot/grey_picture.h"
#include "plot/palette.h"

#include <QFile>
#include <QFileInfo>
#include <QFontMetricsF>
#include <QPainter>

#include <algorithm>
#include <numbers>

namespace run_window {
namespace {

const QColor measuredColour = QColor::fromRgb(plot::measuredStarRgb);
const QColor rejectedColour = QColor::fromRgb(plot::rejectedStarRgb);

} // namespace

FrameView::FrameView(QWidget *parent)
    : QWidget(parent), latest_(std::make_shared<std::atomic<quint64>>(0))
{
    reader_.setMaxThreadCount(1);
    setAttribute(Qt::WA_OpaquePaintEvent);
}

FrameView::~FrameView()
{
    // The frame waiting to be read is not read.
    *latest_ = 0;
}

QSize FrameView::sizeHint() const
{
    return {640, 300};
}

QSize FrameView::minimumSizeHint() const
{
    return {200, 120};
}

FrameView::Picture FrameView::pictureOf(const QString &path, const FramePixels &pixels)
{
    Picture picture;
    picture.path = path;
    // The same picture as vfocus-measure --annotate draws.
    const plot::GreyPicture grey =
        plot::greyPicture(pixels.values.data(), pixels.values.size(), pixels.width, pixels.height);
    if (grey.pixels.empty()) {
        picture.problem = tr("The frame has no pixels to show.");
        return picture;
    }
    picture.image =
        QImage(grey.pixels.data(), grey.width, grey.height, grey.width, QImage::Format_Grayscale8)
            .copy();
    // What the picture spans: a part of a picture pixel may lie beyond the frame's last.
    picture.frameWidth = grey.width * grey.step;
    picture.frameHeight = grey.height * grey.step;
    return picture;
}

void FrameView::showFrame(const QString &path, std::vector<StarMark> marks)
{
    const bool samePicture = path == path_ && shown_.path == path;
    path_ = path;
    marks_ = std::move(marks);
    if (samePicture) {
        // New marks on the frame on show, once it is measured.
        setAccessibleDescription(caption());
        update();
        return;
    }
    const quint64 number = ++asked_;
    *latest_ = number;
    setAccessibleDescription(caption());
    if (path.isEmpty() || !loader_) {
        shown_ = {path, {}, 0, 0, {}};
        update();
        return;
    }
    auto work = [loader = loader_, latest = latest_, number, path]() -> Picture {
        // Frames asked for before the last one are not read.
        if (*latest != number)
            return {};
        try {
            return pictureOf(path, loader(QFile::encodeName(path).toStdString()));
        } catch (const std::exception &error) {
            Picture failed;
            failed.path = path;
            failed.problem = QString::fromUtf8(error.what());
            return failed;
        }
    };
    runThenDeliver(reader_, this, std::move(work), [this, number](Picture picture) {
        if (number != asked_)
            return;
        shown_ = std::move(picture);
        emit pictureChanged();
        update();
    });
    update();
}

QString FrameView::caption() const
{
    if (path_.isEmpty())
        return {};
    const auto measured = std::count_if(marks_.begin(), marks_.end(),
                                        [](const StarMark &mark) { return mark.accepted; });
    return tr("%1: %2 measured (green), %3 rejected (red)")
        .arg(QFileInfo(path_).fileName(), counted(measured, tr("star"), tr("stars")))
        .arg(static_cast<qsizetype>(marks_.size()) - measured);
}

void FrameView::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.fillRect(rect(), Qt::black);
    if (path_.isEmpty())
        return;
    painter.setPen(Qt::white);
    const QRectF text = QRectF(rect()).adjusted(8, 6, -8, -6);
    if (!isPictureCurrent()) {
        painter.drawText(text, Qt::AlignCenter, tr("Reading %1…").arg(QFileInfo(path_).fileName()));
        return;
    }
    if (!shown_.problem.isEmpty() || shown_.image.isNull()) {
        painter.drawText(text, Qt::AlignCenter | Qt::TextWordWrap, shown_.problem);
        return;
    }
    // The whole frame, as large as fits, and each star where it is on it.
    const QSizeF drawn = QSizeF(shown_.image.size()).scaled(size(), Qt::KeepAspectRatio);
    const QRectF area(QPointF((width() - drawn.width()) / 2, (height() - drawn.height()) / 2),
                      drawn);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    painter.drawImage(area, shown_.image);
    const double scale = area.width() / shown_.frameWidth;
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setBrush(Qt::NoBrush);
    // The rejected over the measured, each with the letter of its reason, as the annotated
    // pictures of vfocus-measure have them.
    std::vector<const StarMark *> order;
    for (const StarMark &mark : marks_)
        order.push_back(&mark);
    std::stable_partition(order.begin(), order.end(),
                          [](const StarMark *mark) { return mark->accepted; });
    QFont letters = font();
    letters.setBold(true);
    letters.setPixelSize(11);
    painter.setFont(letters);
    const QFontMetricsF metrics(letters);
    for (const StarMark *mark : order) {
        painter.setPen(QPen(mark->accepted ? measuredColour : rejectedColour, 1.5));
        const QPointF centre = area.topLeft() + QPointF(mark->x + 0.5, mark->y + 0.5) * scale;
        const double radius = std::max(plot::smallestStarCircle, mark->radius * scale);
        painter.drawEllipse(centre, radius, radius);
        if (!mark->accepted && mark->reason != 0) {
            const double offset = radius / std::numbers::sqrt2 + 1.5;
            painter.drawText(centre + QPointF(offset, -offset),
                             QString(QChar::fromLatin1(mark->reason)));
        }
    }
    painter.setPen(Qt::white);
    painter.drawText(text, Qt::AlignLeft | Qt::AlignTop, caption());
}

} // namespace run_window
