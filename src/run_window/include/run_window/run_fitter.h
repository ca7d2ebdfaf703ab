#pragma once

#include "fit/fit_error.h"
#include "fit/model.h"
#include "fit/reading.h"
#include "fit/run.h"

#include <QObject>

#include <optional>
#include <vector>

class QThreadPool;

namespace run_window {

/// One model fitted to a run: its fit, or why it cannot be made.
struct ModelResult {
    fit::Model model = fit::Model::v;
    std::optional<fit::Fit> fit;
    std::optional<fit::Error> error;
};

/// The readings' fits: the run they form, or why they form none; and then each model's result,
/// in the order asked for.
struct RunFits {
    std::optional<fit::Run> run;
    std::optional<fit::Error> runError;
    std::vector<ModelResult> models;
};

/// Fits each of `models` to the run the readings form.
RunFits fitReadings(std::vector<fit::Reading> readings, const std::vector<fit::Model> &models);

/// Fits runs on a thread pool, off the interface's thread. Asked again while a fit runs, it
/// fits only the latest readings once that fit is done, and reports only the latest readings'
/// fits, so that a burst of changes costs one fit more and nothing stale is shown.
class RunFitter : public QObject {
    Q_OBJECT

public:
    explicit RunFitter(QThreadPool &pool, QObject *parent = nullptr);

    void fit(std::vector<fit::Reading> readings, std::vector<fit::Model> models);
    /// Whether a fit is running or waiting.
    bool busy() const { return running_; }

signals:
    void fitted(const run_window::RunFits &fits);

private:
    struct Request {
        std::vector<fit::Reading> readings;
        std::vector<fit::Model> models;
    };
    void start(Request request);

    QThreadPool &pool_;
    bool running_ = false;
    std::optional<Request> next_;
};

} // namespace run_window
