#pragma once

#include "run_window/frame_measurer.h"

#include <QObject>
#include <QString>

#include <atomic>
#include <memory>

class QThreadPool;

namespace run_window {

/// Measures frames on a thread pool, off the interface's thread, and reports each result as a
/// signal on the thread the queue lives in.
class MeasureQueue : public QObject {
    Q_OBJECT

public:
    MeasureQueue(FrameMeasurer measurer, QThreadPool &pool, QObject *parent = nullptr);
    ~MeasureQueue() override;

    /// Queues the frame at `path`; `id` comes back with its result.
    void measure(quint64 id, const QString &path);
    /// Forgets every frame queued so far: those not started are never measured, and the results
    /// of those being measured are not reported.
    void cancelAll();
    /// How many queued frames have not been reported yet.
    int waiting() const { return waiting_; }

signals:
    void measured(quint64 id, const run_window::FrameReading &reading);
    void failed(quint64 id, const QString &reason);

private:
    FrameMeasurer measurer_;
    QThreadPool &pool_;
    // Shared with the queued work, which looks at it before it starts measuring.
    std::shared_ptr<std::atomic<bool>> cancelled_;
    quint64 session_ = 0;
    int waiting_ = 0;
};

} // namespace run_window
