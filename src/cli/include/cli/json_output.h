#pragma once

#include <nlohmann/json.hpp>

#include <optional>
#include <string>

namespace cli {

/// Prints `object` on stdout as one line. Arguments, file names and cells are bytes as the user
/// gave them; invalid UTF-8 cannot go into JSON unchanged, so it is shown with replacement
/// characters rather than failing the report.
void printJson(const nlohmann::ordered_json &object);

/// The value, or null for none.
nlohmann::ordered_json jsonOrNull(const std::optional<double> &value);
nlohmann::ordered_json jsonOrNull(const std::optional<std::string> &text);

} // namespace cli
