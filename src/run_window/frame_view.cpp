/*
 * Shows a frame as a grey picture with a circle round each star, and lets the user zoom, drag and
 * point at stars. A frame is read on a pool of one thread and delivered back to the widget's
 * thread; a running number tells the last request from earlier ones, whose results are dropped.
 * Star marks and the zoom centre are in frame pixels, and pictureArea() is the one mapping from
 * these to the widget. Painting, zooming and the star tooltips all start from it, so they agree on
 * where a star is.
 */
#include "run_window/frame_view.h"

#include "counted_text.h"
#include "deliver_later.h"
#include "plot/frame_picture.h"
#include "plot/grey_picture.h"
#include "plot/palette.h"
#include "shown_number.h"

#include <QFile>
#include <QFileInfo>
#include <QFontMetricsF>
#include <QHelpEvent>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QToolTip>
#include <QWheelEvent>

#include <algorithm>
#include <cmath>
#include <numbers>

namespace run_window {
namespace {

const QColor measuredColour = QColor::fromRgb(plot::measuredStarRgb);
const QColor rejectedColour = QColor::fromRgb(plot::rejectedStarRgb);
/// The furthest in a frame is zoomed: a pixel as 16 of the screen's.
constexpr double largestZoom = 16;
/// A step of the wheel or of + and −.
constexpr double zoomStep = 1.25;

/// The radius a star's circle is drawn with at `scale`.
double circleRadius(const StarMark &mark, double scale)
{
    // The circle grows with the zoom but keeps a smallest size, so a star stays visible in a frame
    // drawn small.
    return std::max(plot::smallestStarCircle, mark.radius * scale);
}

} // namespace

FrameView::FrameView(QWidget *parent)
    : QWidget(parent), latest_(std::make_shared<std::atomic<quint64>>(0))
{
    // One thread reads the frames in turn, so a request that is overtaken while it waits can be
    // skipped before its file is opened.
    reader_.setMaxThreadCount(1);
    // Qt does not clear the background with this set, so paintEvent must fill the whole widget
    // itself.
    setAttribute(Qt::WA_OpaquePaintEvent);
    setFocusPolicy(Qt::StrongFocus);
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
    // The QImage only borrows the grey pixels, which end with this function, so copy() gives the
    // picture its own. The row length is passed because rows are packed, where QImage would
    // otherwise expect them aligned to four bytes.
    picture.image =
        QImage(grey.pixels.data(), grey.width, grey.height, grey.width, QImage::Format_Grayscale8)
            .copy();
    // What the picture spans: a part of a picture pixel may lie beyond the frame's last.
    picture.frameWidth = grey.width * grey.step;
    // With a step of 3, a picture 334 pixels wide spans 1002 frame pixels.
    picture.frameHeight = grey.height * grey.step;
    return picture;
}

void FrameView::showFrame(const QString &path, std::vector<StarMark> marks)
{
    // Both paths must match: when the frame is asked for but not yet on show, it is requested
    // again under a new number.
    const bool samePicture = path == path_ && shown_.path == path;
    path_ = path;
    marks_ = std::move(marks);
    if (samePicture) {
        // New marks on the frame on show, once it is measured.
        setAccessibleDescription(caption());
        update();
        return;
    }
    // The number is raised before the check for an empty path, so a read still under way cannot
    // replace the cleared view.
    const quint64 number = ++asked_;
    *latest_ = number;
    setAccessibleDescription(caption());
    if (path.isEmpty() || !loader_) {
        shown_ = {path, {}, 0, 0, {}};
        update();
        return;
    }
    // The work runs on the pool's thread and may outlast the widget, so it takes copies and a
    // shared counter, not the widget itself.
    auto work = [loader = loader_, latest = latest_, number, path]() -> Picture {
        // Frames asked for before the last one are not read.
        if (*latest != number)
            return {};
        // runThenDeliver needs work that lets no exception out, so a failed read becomes a picture
        // with a problem text.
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
        // A read that had already begun when a newer frame was asked for still finishes; its
        // result is dropped here.
        if (number != asked_)
            return;
        // The zoom stays on the same place of frames of the same size, as a watched run's are.
        if (picture.frameWidth != shown_.frameWidth || picture.frameHeight != shown_.frameHeight)
            zoom_.reset();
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
    // The frame, whole or zoomed, and each star where it is on it.
    const QRectF area = pictureArea();
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    painter.drawImage(area, shown_.image);
    // Screen pixels per frame pixel. The marks are in frame pixels, so the width divided by is the
    // frame's and not the image's, which is smaller when the step is above 1.
    const double scale = area.width() / shown_.frameWidth;
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setBrush(Qt::NoBrush);
    // The rejected over the measured, each with the letter of its reason, as the annotated
    // pictures of vfocus-measure have them.
    std::vector<const StarMark *> order;
    // Pointers are sorted in place of the marks, which keep the order they were given in.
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
        // Whole coordinates name pixel centres, half a pixel in from the pixel's corner: at a
        // scale of 2, a star at x 10 is drawn 21 from the picture's left edge.
        const QPointF centre = area.topLeft() + QPointF(mark->x + 0.5, mark->y + 0.5) * scale;
        const double radius = circleRadius(*mark, scale);
        painter.drawEllipse(centre, radius, radius);
        if (!mark->accepted && mark->reason != 0) {
            // The letter starts just outside the circle at its upper right, on the diagonal: a
            // radius of 10 gives an offset of about 8.6 both ways.
            const double offset = radius / std::numbers::sqrt2 + 1.5;
            painter.drawText(centre + QPointF(offset, -offset),
                             QString(QChar::fromLatin1(mark->reason)));
        }
    }
    painter.setPen(Qt::white);
    painter.drawText(text, Qt::AlignLeft | Qt::AlignTop, caption());
}

QRectF FrameView::pictureArea() const
{
    // An empty area means there is nothing to zoom or point at, and the callers test for it before
    // they divide by the scale.
    if (!isPictureCurrent() || shown_.image.isNull() || shown_.frameWidth <= 0)
        return {};
    if (zoom_) {
        const QPointF middle(width() / 2.0, height() / 2.0);
        // Puts the frame's point centre_ in the middle of the widget: 640 wide, with a centre at
        // 1000 and a zoom of 2, the left edge lies at 320 - 2000 = -1680.
        return {middle - centre_ * *zoom_, QSizeF(shown_.frameWidth, shown_.frameHeight) * *zoom_};
    }
    // The whole frame, as large as fits.
    const QSizeF drawn = QSizeF(shown_.image.size()).scaled(size(), Qt::KeepAspectRatio);
    return {QPointF((width() - drawn.width()) / 2, (height() - drawn.height()) / 2), drawn};
}

double FrameView::scale() const
{
    const QRectF area = pictureArea();
    return area.isEmpty() ? 0 : area.width() / shown_.frameWidth;
}

double FrameView::wholeFrameScale() const
{
    // Divides by the frame's width, so a picture must be on show; zoomBy checks that first.
    return QSizeF(shown_.image.size()).scaled(size(), Qt::KeepAspectRatio).width() /
           shown_.frameWidth;
}

void FrameView::setCentre(QPointF centre)
{
    // Keeps the middle of the widget on the frame, so that dragging cannot lose the picture.
    centre_ = {std::clamp(centre.x(), 0.0, double(shown_.frameWidth)),
               std::clamp(centre.y(), 0.0, double(shown_.frameHeight))};
    update();
}

void FrameView::zoomBy(double factor, QPointF anchor)
{
    const QRectF area = pictureArea();
    if (area.isEmpty())
        return;
    const double from = scale();
    const double whole = wholeFrameScale();
    // The whole-frame scale wins over the largest zoom when a tiny frame already fills the widget
    // at more than 16.
    const double to = std::max(whole, std::min(from * factor, largestZoom));
    // Going back to no zoom, rather than to a fixed one, lets the picture follow the widget's size
    // again.
    if (to <= whole) {
        showWholeFrame();
        return;
    }
    // The frame point under the anchor must stay there. With the middle at 320, the anchor at 420
    // over frame point 1000 and a new zoom of 2, the centre becomes 1000 - 50 = 950, which draws
    // point 1000 at 420 again.
    const QPointF under = (anchor - area.topLeft()) / from;
    zoom_ = to;
    setCentre(under + (QPointF(width() / 2.0, height() / 2.0) - anchor) / to);
}

void FrameView::zoomToActualSize()
{
    const QRectF area = pictureArea();
    if (area.isEmpty())
        return;
    // Taken before zoom_ is set, since the area and the scale both depend on it.
    const QPointF middle = (QPointF(width() / 2.0, height() / 2.0) - area.topLeft()) / scale();
    // One frame pixel to one pixel of the screen: at a device pixel ratio of 2, that is half a
    // widget unit.
    zoom_ = 1 / devicePixelRatioF();
    setCentre(middle);
}

void FrameView::showWholeFrame()
{
    zoom_.reset();
    update();
}

QString FrameView::starAt(QPointF point) const
{
    const QRectF area = pictureArea();
    if (area.isEmpty())
        return {};
    const double scale = area.width() / shown_.frameWidth;
    const StarMark *nearest = nullptr;
    double nearestDistance = 0;
    for (const StarMark &mark : marks_) {
        const QPointF centre = area.topLeft() + QPointF(mark.x + 0.5, mark.y + 0.5) * scale;
        const double distance = std::hypot(point.x() - centre.x(), point.y() - centre.y());
        // Tests the same circle that paintEvent draws; where circles overlap, the star with the
        // nearest centre wins.
        if (distance <= circleRadius(mark, scale) && (!nearest || distance < nearestDistance)) {
            nearest = &mark;
            nearestDistance = distance;
        }
    }
    if (!nearest)
        return {};
    QString text = (nearest->accepted ? tr("star at %1, %2") : tr("rejected star at %1, %2"))
                       .arg(std::lround(nearest->x))
                       .arg(std::lround(nearest->y));
    if (!nearest->accepted && nearest->reason != 0)
        text += QStringLiteral(" (%1)").arg(QChar::fromLatin1(nearest->reason));
    QStringList widths;
    if (nearest->hfr > 0)
        widths << tr("HFR %1 px").arg(shownNumber(nearest->hfr));
    if (nearest->fwhm)
        widths << tr("FWHM %1 px").arg(shownNumber(*nearest->fwhm));
    if (!widths.isEmpty())
        text += QStringLiteral(": ") + widths.join(QStringLiteral(", "));
    return text;
}

bool FrameView::event(QEvent *event)
{
    if (event->type() != QEvent::ToolTip)
        return QWidget::event(event);
    const auto *help = static_cast<QHelpEvent *>(event);
    const QString star = starAt(help->pos());
    if (star.isEmpty()) {
        QToolTip::hideText();
        event->ignore();
    } else {
        QToolTip::showText(help->globalPos(), star, this);
    }
    return true;
}

void FrameView::wheelEvent(QWheelEvent *event)
{
    // A wheel notch is 120 units. Finer devices send parts of one, and half a notch zooms by the
    // square root of the step, about 1.12.
    const double steps = event->angleDelta().y() / 120.0;
    if (steps == 0 || pictureArea().isEmpty()) {
        event->ignore();
        return;
    }
    zoomBy(std::pow(zoomStep, steps), event->position());
    event->accept();
}

void FrameView::keyPressEvent(QKeyEvent *event)
{
    const QPointF middle(width() / 2.0, height() / 2.0);
    switch (event->key()) {
    case Qt::Key_Plus:
    // The = key counts as +, which shares its key on many keyboards and would need Shift.
    case Qt::Key_Equal: zoomBy(zoomStep, middle); break;
    case Qt::Key_Minus: zoomBy(1 / zoomStep, middle); break;
    case Qt::Key_1: zoomToActualSize(); break;
    case Qt::Key_0: showWholeFrame(); break;
    default: QWidget::keyPressEvent(event); return;
    }
    event->accept();
}

void FrameView::mousePressEvent(QMouseEvent *event)
{
    if (event->button() == Qt::LeftButton)
        dragStart_ = event->position();
    QWidget::mousePressEvent(event);
}

void FrameView::mouseMoveEvent(QMouseEvent *event)
{
    if (!(event->buttons() & Qt::LeftButton) || !zoom_) {
        QWidget::mouseMoveEvent(event);
        return;
    }
    // The centre moves against the pointer, so the frame follows it: 30 pixels to the right at a
    // zoom of 2 move the centre 15 frame pixels to the left.
    setCentre(centre_ - (event->position() - dragStart_) / *zoom_);
    // Each move counts from the one before, so after pushing against the frame's edge, dragging
    // back takes effect at once.
    dragStart_ = event->position();
}

} // namespace run_window
