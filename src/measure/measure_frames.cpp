/*
 * Measures the files on several threads and returns the results in the files' order. The workers
 * draw indexes from one shared counter, and each writes only the slots of the indexes it drew, so
 * results and failures need no lock. A frame's exception is kept in its slot and thrown again on
 * the calling thread once the workers have ended.
 */
#include "measure/measure_frames.h"

#include "detection.h"
#include "measure/frame_budget.h"
#include "measure/frame_memory.h"
#include "measure/measure_error.h"
#include "measure/worker_count.h"
#include "pixel_memory.h"

#include <algorithm>
#include <atomic>
#include <exception>
#include <mutex>
#include <thread>

namespace measure {

std::vector<FrameMeasurement> measureFrames(const std::vector<std::string> &files,
                                            const Progress &progress, unsigned workers,
                                            const Measured &measured, std::size_t frameMemory,
                                            const MeasureSettings &settings)
{
    configureDetection();
    keepFreedMemory();
    if (workers == 0)
        workers = workerCount();
    // With no files this is 0, and the calling thread runs work, which returns at its first index.
    workers = static_cast<unsigned>(std::min<std::size_t>(workers, files.size()));
    FrameBudget budget(frameMemory != 0 ? frameMemory : frameMemoryShare(processMemory()));

    std::vector<FrameMeasurement> results(files.size());
    std::vector<std::exception_ptr> failures(files.size());
    std::atomic<std::size_t> next{0};
    // Once a frame fails, no later one is started; the earliest failure is the one reported.
    std::atomic<std::size_t> firstFailure{files.size()};
    std::mutex reporting;
    std::size_t done = 0;

    const auto work = [&] {
        PixelRoom room(budget);
        for (;;) {
            const std::size_t i = next.fetch_add(1);
            // After frame 5 fails, a worker that holds 3 still measures it, as it may fail too,
            // but one that draws 6 stops.
            if (i >= files.size() || i > firstFailure.load())
                return;
            try {
                Frame frame = readFrame(files[i]);
                results[i] = measureFrame(frame, settings);
                if (measured)
                    measured(i, frame, results[i]);
                room.keep(std::move(frame.pixels));
            } catch (...) {
                failures[i] = std::current_exception();
                std::size_t seen = firstFailure.load();
                // Lowers firstFailure to i unless an earlier frame is there already; a failed
                // exchange reloads seen.
                while (i < seen && !firstFailure.compare_exchange_weak(seen, i)) {
                }
                continue;
            }
            if (progress) {
                const std::lock_guard lock(reporting);
                progress(++done, files.size(), files[i]);
            }
        }
    };
    if (workers <= 1) {
        work();
    } else {
        // Leaving this block joins the threads, so failures and results are read only after the
        // last write.
        std::vector<std::jthread> threads;
        threads.reserve(workers);
        for (unsigned t = 0; t < workers; ++t)
            threads.emplace_back(work);
    }
    for (const std::exception_ptr &failure : failures)
        if (failure)
            std::rethrow_exception(failure);
    return results;
}

} // namespace measure
