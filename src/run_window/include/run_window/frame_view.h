#pragma once

#include "run_window/frame_measurer.h"

#include <QImage>
#include <QString>
#include <QThreadPool>
#include <QWidget>

#include <atomic>
#include <memory>
#include <vector>

namespace run_window {

/// The picture of one frame, with its stars circled: green for those measured, red for those
/// rejected. The pixels are read, stretched and scaled down on a thread of its own; only the
/// last frame asked for is read.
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

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

signals:
    void pictureChanged();

protected:
    void paintEvent(QPaintEvent *event) override;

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

    FrameLoader loader_;
    QString path_;
    std::vector<StarMark> marks_;
    Picture shown_;
    /// The number of the last frame asked for: the reader skips any other.
    std::shared_ptr<std::atomic<quint64>> latest_;
    quint64 asked_ = 0;
    // Last, so that it is the first to go: it waits for the frame being read.
    QThreadPool reader_;
};

} // namespace run_window
