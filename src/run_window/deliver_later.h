#pragma once

#include <QMetaObject>
#include <QObject>
#include <QThreadPool>
#include <QtConcurrent/QtConcurrentRun>

#include <type_traits>
#include <utility>

namespace run_window {

/// Runs `work` on `pool`, then `done` with its result on the thread of `context`, from that
/// thread's event loop: never from within this call, even when the work is done before the call
/// returns, and not at all once `context` is gone. The work must let no exception out, since it
/// would unwind through Qt.
template <typename Work, typename Done>
void runThenDeliver(QThreadPool &pool, QObject *context, Work work, Done done)
{
    using Result = std::invoke_result_t<Work &>;
    // A continuation attached to work that is already done would run at once, within this call.
    QtConcurrent::run(&pool, std::move(work))
        .then(context, [context, done = std::move(done)](Result result) mutable {
            QMetaObject::invokeMethod(
                context,
                [done = std::move(done), result = std::move(result)]() mutable {
                    done(std::move(result));
                },
                Qt::QueuedConnection);
        });
}

} // namespace run_window
