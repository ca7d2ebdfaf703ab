// ReadPosition on any text.
//
// Properties: the outcome is a value or the integer error naming the whole text; it is the
// exact model's; a text holding either decimal separator is never a position; a value written
// in decimal is the text's digits without spaces, "+" and leading zeros; and the process locale
// changes nothing.

#include "fuzz_support.h"

#include "focus/number_readers.h"

#include <cstdint>

using fuzzsupport::require;

namespace {

using PositionOutcome = exact_model::Outcome<std::int32_t>;

PositionOutcome readPosition(const std::string &text)
{
    return exact_model::coreOutcome<std::int32_t>([&] { return focus::ReadPosition(text); });
}

// The digits of an accepted text as the value is written: no spaces, no "+", no leading zeros,
// and no sign for zero.
std::string canonicalDigits(std::string_view text)
{
    std::size_t i = text.find_first_not_of(' ');
    const bool negative = text[i] == '-';
    if (text[i] == '+' || text[i] == '-')
        ++i;
    i = std::min(text.find_first_not_of('0', i), text.size() - 1);
    const std::string digits(text.substr(i));
    return negative && digits != "0" ? "-" + digits : digits;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    const std::string text(reinterpret_cast<const char *>(data), size);
    const std::string shown = exact_model::quote(text);
    const PositionOutcome outcome = readPosition(text);

    require(outcome == exact_model::readPosition(text), "the position is the exact model's",
            shown + "\n  core:  " + exact_model::describe(outcome) +
                "\n  model: " + exact_model::describe(exact_model::readPosition(text)));
    require(outcome == fuzzsupport::underCLocale([&] { return readPosition(text); }),
            "the position does not depend on the process locale", shown);

    if (const auto *failure = std::get_if<exact_model::Failure>(&outcome)) {
        require(*failure == exact_model::Failure{"EConvertError",
                                                 "'" + text + "' is not a valid integer value"},
                "a position error is EConvertError naming the whole text", shown);
        return 0;
    }
    const std::int32_t value = std::get<std::int32_t>(outcome);
    require(text.find_first_of(".,") == std::string::npos,
            "a text with a decimal separator is never a position", shown);
    require(value != INT32_MIN, "-2147483648 is rejected", shown);
    require(std::to_string(value) == canonicalDigits(text),
            "the value written in decimal is the text's digits", shown);
    return 0;
}
