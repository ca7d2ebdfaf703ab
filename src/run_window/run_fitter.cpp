/*
 * Fits the models to a run on a pool thread, one request at a time. A request made while a fit is
 * running waits, and a newer one takes its place, so only the latest is fitted next.
 */
#include "run_window/run_fitter.h"

#include "deliver_later.h"

#include <exception>

namespace run_window {

// Readings that do not make a run give runError and no models. A model that fails keeps its own
// error, and the others are still fitted.
RunFits fitReadings(std::vector<fit::Reading> readings, const std::vector<fit::Model> &models)
{
    RunFits fits;
    try {
        fits.run.emplace(std::move(readings));
    } catch (const fit::Error &error) {
        fits.runError = error;
        return fits;
    }
    for (const fit::Model model : models) {
        ModelResult result;
        result.model = model;
        try {
            result.fit = fit::fitModel(model, *fits.run);
        } catch (const fit::Error &error) {
            result.error = error;
        }
        fits.models.push_back(std::move(result));
    }
    return fits;
}

RunFitter::RunFitter(QThreadPool &pool, QObject *parent) : QObject(parent), pool_(pool) {}

void RunFitter::fit(std::vector<fit::Reading> readings, std::vector<fit::Model> models)
{
    Request request{std::move(readings), std::move(models)};
    if (running_)
        next_ = std::move(request);
    else
        start(std::move(request));
}

void RunFitter::start(Request request)
{
    running_ = true;
    auto work = [request = std::move(request)]() mutable {
        // No exception may leave the work: it would unwind through Qt. The fit library's own
        // errors are results; anything else (memory running out) becomes the run's error.
        try {
            return fitReadings(std::move(request.readings), request.models);
        } catch (const std::exception &error) {
            RunFits failed;
            failed.runError = fit::Error(error.what());
            return failed;
        }
    };
    runThenDeliver(pool_, this, std::move(work), [this](RunFits fits) {
        running_ = false;
        // With a request waiting, this result is already out of date and is dropped without a
        // signal.
        if (next_) {
            Request waiting = std::move(*next_);
            // Emptied before the start, or the next delivery would find the same request again.
            next_.reset();
            start(std::move(waiting));
            return;
        }
        emit fitted(fits);
    });
}

} // namespace run_window
