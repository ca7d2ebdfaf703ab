#pragma once

#include "run_window/frame_measurer.h"

#include <QImage>
#include <QPointF>
#include <QRectF>
#include <QString>
#include <QThreadPool>
#include <QWidget>

#include <atomic>
#include <memory>
#include <optional>
#include <vector>

namespace run_window {

/// The picture of one frame, with its stars circled: green for those measured, red for those
/// rejected. The pixels are read, stretched and scaled down on a thread of its own; only the
/// last frame asked for is read. The whole frame is shown until it is zoomed: by the wheel about
/// the pointer, by + and − about the middle, to one frame pixel a screen pixel by 1 and back to
/// the whole frame by 0; a drag moves it. A star under the pointer is named with its widths in
/// a tooltip.
class FrameView : public QWidget {
    Q_OBJECT

public:
    explicit FrameView(QWidget *parent = nullptr);
    ~FrameView() override;

    /// What reads a frame's pixels; without one, frames are shown by their marks alone.
    void setLoader(FrameLoader loader) { loader_ = std::move(loader); }
    /// Shows the frame at `path` with `marks`; an empty path shows none. The frame on show is not
    /// read again for new marks.
    void showFrame(const QString &path, std::vector<StarMark> marks);
    const QString &frame() const { return path_; }
    /// Whether the picture on show is of the frame asked for last (or why it cannot be shown).
    bool isPictureCurrent() const { return shown_.path == path_; }

    /// The screen pixels one of the frame's spans as shown, the whole frame's or the zoom's.
    double scale() const;
    /// Whether the whole frame is shown, as it is until zoomed.
    bool showsWholeFrame() const { return !zoom_; }
    /// Zooms by `factor` about `anchor`, a point of the view that keeps the frame's point under
    /// it; no further out than the whole frame, no further in than 16 screen pixels a pixel.
    void zoomBy(double factor, QPointF anchor);
    /// One frame pixel a screen pixel, about the middle of what is shown.
    void zoomToActualSize();
    void showWholeFrame();
    /// The star whose circle holds `point` of the view, by its place on the frame and its
    /// widths ("star at 120, 45: HFR 2.31 px, FWHM 4.1 px"); empty where there is none.
    QString starAt(QPointF point) const;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

signals:
    void pictureChanged();

protected:
    bool event(QEvent *event) override;
    void paintEvent(QPaintEvent *event) override;
    void wheelEvent(QWheelEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;

private:
    /// A frame as shown: its pixels in grey (plot::greyPicture), and how many of the
    /// frame's pixels it spans; or why it cannot be read.
    struct Picture {
        QString path;
        QImage image;
        int frameWidth = 0;
        int frameHeight = 0;
        QString problem;
    };
    static Picture pictureOf(const QString &path, const FramePixels &pixels);
    QString caption() const;
    /// Where the picture is drawn in the view, the frame's pixel (x, y) spanning
    /// (x, y) · scale() to (x + 1, y + 1) · scale() from its top left; empty with no picture.
    QRectF pictureArea() const;
    double wholeFrameScale() const;
    /// The frame's point shown in the middle of the view, kept within the frame.
    void setCentre(QPointF centre);

    FrameLoader loader_;
    QString path_;
    std::vector<StarMark> marks_;
    Picture shown_;
    /// The screen pixels a frame pixel spans, once zoomed, and the frame's point in the middle.
    std::optional<double> zoom_;
    QPointF centre_;
    QPointF dragStart_;
    /// The number of the last frame asked for: the reader skips any other.
    std::shared_ptr<std::atomic<quint64>> latest_;
    quint64 asked_ = 0;
    // Last, so that it is the first to go: it waits for the frame being read.
    QThreadPool reader_;
};

} // namespace run_window
