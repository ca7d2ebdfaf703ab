/*
 * Prints JSON on standard output, one compact object a line, and turns absent optional values into
 * null.
 */
#include "cli/json_output.h"

#include <iostream>

namespace cli {

void printJson(const nlohmann::ordered_json &object)
{
    // Bytes that are not UTF-8, as a file name may hold, become U+FFFD; the default handler would
    // throw on them.
    std::cout << object.dump(-1, ' ', false, nlohmann::ordered_json::error_handler_t::replace)
              << '\n';
}

nlohmann::ordered_json jsonOrNull(const std::optional<double> &value)
{
    return value ? nlohmann::ordered_json(*value) : nlohmann::ordered_json(nullptr);
}

nlohmann::ordered_json jsonOrNull(const std::optional<std::string> &text)
{
    return text ? nlohmann::ordered_json(*text) : nlohmann::ordered_json(nullptr);
}

} // namespace cli
