#include "run_window/frame_view.h"

#include "deliver_later.h"

#include <QFile>
#include <QFileInfo>
#include <QPainter>

#include <algorithm>
#include <cmath>

namespace runwindow {
namespace {

// A frame of tens of megapixels is shown at most this many pixels on a side: more than any
// window gives it, and little to keep.
constexpr int pictureSide = 1600;
const QColor measuredColour(0x2c, 0xa0, 0x2c), rejectedColour(0xd6, 0x27, 0x28);

/// The median of a sample of `values`, and 1.4826 times the median absolute deviation about it:
/// the sky and its noise, which the stretch starts from.
std::pair<float, float> skyAndNoise(const std::vector<float> &values)
{
    const std::size_t step = std::max<std::size_t>(1, values.size() / 200000);
    std::vector<float> sample;
    for (std::size_t i = 0; i < values.size(); i += step)
        if (std::isfinite(values[i]))
            sample.push_back(values[i]);
    if (sample.empty())
        return {0, 1};
    const auto middle = sample.begin() + static_cast<std::ptrdiff_t>(sample.size() / 2);
    std::nth_element(sample.begin(), middle, sample.end());
    const float sky = *middle;
    for (float &value : sample)
        value = std::abs(value - sky);
    std::nth_element(sample.begin(), middle, sample.end());
    return {sky, std::max(1.4826f * *middle, 1e-6f)};
}

} // namespace

FrameView::FrameView(QWidget *parent)
    : QWidget(parent), latest_(std::make_shared<std::atomic<quint64>>(0))
{
    // One thread reads the frames in turn, so a request overtaken while it waits is skipped when
    // its turn comes.
    reader_.setMaxThreadCount(1);
    // Qt no longer clears the background, so paintEvent must fill the whole widget itself.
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
    picture.frameWidth = pixels.width;
    picture.frameHeight = pixels.height;
    if (pixels.width <= 0 || pixels.height <= 0 ||
        pixels.values.size() <
            static_cast<std::size_t>(pixels.width) * static_cast<std::size_t>(pixels.height)) {
        picture.problem = tr("The frame has no pixels to show.");
        return picture;
    }
    const int step =
        std::max(1, (std::max(pixels.width, pixels.height) + pictureSide - 1) / pictureSide);
    // Dark sky, and stars bright well before they saturate: from a little below the sky to
    // thirty times its noise above it, with a square root to show the faint ones.
    const auto [sky, noise] = skyAndNoise(pixels.values);
    const float black = sky - 2 * noise, white = sky + 30 * noise;
    picture.image = QImage(pixels.width / step, pixels.height / step, QImage::Format_Grayscale8);
    for (int y = 0; y < picture.image.height(); ++y) {
        uchar *line = picture.image.scanLine(y);
        const float *row = pixels.values.data() + static_cast<std::size_t>(y) *
                                                      static_cast<std::size_t>(step) *
                                                      static_cast<std::size_t>(pixels.width);
        for (int x = 0; x < picture.image.width(); ++x) {
            const float value = row[static_cast<std::size_t>(x) * static_cast<std::size_t>(step)];
            const float level =
                std::isfinite(value) ? std::clamp((value - black) / (white - black), 0.f, 1.f) : 0;
            line[x] = static_cast<uchar>(std::lround(255 * std::sqrt(level)));
        }
    }
    return picture;
}

void FrameView::showFrame(const QString &path, std::vector<StarMark> marks)
{
    // A frame still being read is not on show yet: asking for it again queues a new read.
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
        // Storing the path makes the picture count as current, so paintEvent does not wait for a
        // read that was never queued.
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
            // The path goes with the reason, so that the failure counts as the current picture and
            // its text is drawn.
            Picture failed;
            failed.path = path;
            failed.problem = QString::fromUtf8(error.what());
            return failed;
        }
    };
    runThenDeliver(reader_, this, std::move(work), [this, number](Picture picture) {
        // Drops a frame overtaken during its read, and the empty picture of one that was skipped.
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
    return tr("%1: %2 stars measured (green), %3 rejected (red)")
        .arg(QFileInfo(path_).fileName())
        .arg(measured)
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
    for (const StarMark &mark : marks_) {
        painter.setPen(QPen(mark.accepted ? measuredColour : rejectedColour, 1.5));
        const QPointF centre = area.topLeft() + QPointF(mark.x + 0.5, mark.y + 0.5) * scale;
        const double radius = std::max(4.0, mark.radius * scale);
        painter.drawEllipse(centre, radius, radius);
    }
    painter.setPen(Qt::white);
    painter.drawText(text, Qt::AlignLeft | Qt::AlignTop, caption());
}

} // namespace runwindow
