#pragma once

#include "report/sigma_text.h"

#include "fit/model.h"
#include "runfile/run_file.h"

#include <nlohmann/json.hpp>

#include <optional>
#include <string>
#include <vector>

namespace report {

/// One requested model: its fit, or the message saying why it cannot be made.
struct ModelOutcome {
    fit::Model model = fit::Model::v;
    std::optional<fit::Fit> fit;
    std::string error;
    std::size_t errorLine = 0;
};

/// Everything that is reported about one run's fits. Messages are already located
/// ("run.csv:4: ...").
struct FitReport {
    std::vector<ModelOutcome> outcomes;
    /// The file's warnings followed by each fit's, located; a fit's JSON lists its own.
    std::vector<std::string> fileWarnings;
    std::vector<std::vector<std::string>> fitWarnings;
    std::optional<runfile::ReportFocus> report;
    /// Which run was fitted, for a file of several or one that says when and how it was made
    /// ("Run 3 of 5: ..."), and the same as JSON; empty and null for a plain file of one run.
    std::string runTitle;
    nlohmann::ordered_json run;
};

/// The text form: for each fit, its model, best focus ± sigma and R² on stdout.
std::string reportText(const FitReport &report);
/// Every warning once, in order, for stderr.
std::vector<std::string> distinctWarnings(const FitReport &report);
/// The JSON form: one fit's object, or {"fits": [...]} for more than one model.
nlohmann::ordered_json reportJson(const FitReport &report);
/// The JSON form of an error: {"error": {"message": ..., "line": ...}}.
nlohmann::ordered_json errorJson(const std::string &message, std::size_t line);

/// One line for a fit: "hyperbola: best focus 37750.1 ± 6.5, R² 0.9987".
std::string fitSummary(const fit::Fit &fit);

} // namespace report
