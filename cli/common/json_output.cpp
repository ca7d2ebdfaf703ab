/*
 * Serializes an object compactly, in the key order it holds, and ends it with a newline.
 */
#include "cli/json_output.h"

#include <iostream>

namespace cli {

void printJson(const nlohmann::ordered_json &object)
{
    std::cout << object.dump(-1, ' ', false, nlohmann::ordered_json::error_handler_t::replace)
              << '\n';
}

} // namespace cli
