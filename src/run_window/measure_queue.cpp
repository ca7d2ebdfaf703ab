#include "run_window/measure_queue.h"

#include "deliver_later.h"

#include <QFile>

#include <optional>

namespace run_window {
namespace {

struct Outcome {
    std::optional<FrameReading> reading;
    QString reason;
};

} // namespace

MeasureQueue::MeasureQueue(FrameMeasurer measurer, QThreadPool &pool, QObject *parent)
    : QObject(parent), measurer_(std::move(measurer)), pool_(pool),
      cancelled_(std::make_shared<std::atomic<bool>>(false))
{
}

MeasureQueue::~MeasureQueue()
{
    *cancelled_ = true;
}

void MeasureQueue::measure(quint64 id, const QString &path)
{
    ++waiting_;
    // The work holds its own copies: it may outlive this queue until the pool is done with it.
    auto work = [measurer = measurer_, cancelled = cancelled_,
                 file = QFile::encodeName(path).toStdString()]() -> Outcome {
        if (*cancelled)
            return {};
        // No exception may leave the work: it would unwind through Qt.
        try {
            return {measurer(file), {}};
        } catch (const std::exception &error) {
            return {std::nullopt, QString::fromUtf8(error.what())};
        } catch (...) {
            return {std::nullopt, QStringLiteral("the measurement failed for an unknown reason")};
        }
    };
    runThenDeliver(pool_, this, std::move(work), [this, id, session = session_](Outcome outcome) {
        if (session != session_)
            return;
        --waiting_;
        if (outcome.reading)
            emit measured(id, *outcome.reading);
        else
            emit failed(id, outcome.reason);
    });
}

void MeasureQueue::cancelAll()
{
    *cancelled_ = true;
    cancelled_ = std::make_shared<std::atomic<bool>>(false);
    ++session_;
    waiting_ = 0;
}

} // namespace run_window
