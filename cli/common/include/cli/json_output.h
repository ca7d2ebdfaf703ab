#pragma once

#include <nlohmann/json.hpp>

namespace cli {

/// Prints `object` on stdout as one line. Arguments, file names and cells are bytes as the user
/// gave them; invalid UTF-8 cannot go into JSON unchanged, so it is shown with replacement
/// characters rather than failing the report.
void printJson(const nlohmann::ordered_json &object);

} // namespace cli
