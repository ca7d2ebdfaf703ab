// ReadWidth on any text: the first byte picks the separator by its value modulo 3 (so "0" gives
// ".", "1" gives ",", "2" gives the two-byte U+066B), the rest is the text.
//
// Properties: the outcome is a value or exactly one of the two width errors with the whole text
// in its message; it is one the exact model allows; it does not follow the process locale; the
// text with "." and "," swapped reads the same with the other separator; and a value written
// back with 17 digits reads as the same double.

#include "fuzz_support.h"

#include "focus/number_readers.h"

#include <charconv>
#include <cmath>

using fuzzsupport::require;

namespace {

using WidthOutcome = exact_model::Outcome<double>;

WidthOutcome readWidth(const std::string &text, std::string_view separator)
{
    return exact_model::coreOutcome<double>([&] { return focus::ReadWidth(text, separator); });
}

std::string swapPointAndComma(std::string text)
{
    for (char &c : text)
        c = c == '.' ? ',' : c == ',' ? '.' : c;
    return text;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    if (size == 0)
        return 0;
    const std::string_view separator = fuzzsupport::separatorFor(data[0]);
    const std::string text(reinterpret_cast<const char *>(data) + 1, size - 1);
    const std::string shown =
        exact_model::quote(text) + " with separator " + exact_model::quote(separator);

    const WidthOutcome outcome = readWidth(text, separator);
    if (const auto *failure = std::get_if<exact_model::Failure>(&outcome)) {
        const exact_model::Failure notANumber{"EConvertError",
                                              "'" + text + "' is not a valid floating point value"};
        const exact_model::Failure overflow{"EOverflow", "Floating point overflow"};
        require(*failure == notANumber || *failure == overflow,
                "a width error is EConvertError naming the whole text, or EOverflow",
                shown + " gave " + exact_model::describe(outcome));
    } else {
        require(std::isfinite(std::get<double>(outcome)), "a width read is finite",
                shown + " gave " + exact_model::describe(outcome));
    }

    const auto allowed = exact_model::readWidth(text, separator);
    if (!exact_model::allowedByModel(outcome, allowed)) {
        std::string expected;
        for (const auto &model : allowed)
            expected += "\n  model: " + exact_model::describe(model);
        fuzzsupport::fail("the width is one the exact model allows",
                          shown + "\n  core:  " + exact_model::describe(outcome) + expected);
    }

    require(exact_model::sameOutcome(
                outcome, fuzzsupport::underCLocale([&] { return readWidth(text, separator); })),
            "the width does not depend on the process locale", shown);

    if (separator == "." || separator == ",") {
        const std::string swapped = swapPointAndComma(text);
        WidthOutcome mirrored = readWidth(swapped, separator == "." ? "," : ".");
        if (auto *failure = std::get_if<exact_model::Failure>(&mirrored))
            failure->message = swapPointAndComma(failure->message);
        require(exact_model::sameOutcome(outcome, mirrored),
                "swapping the separators changes nothing", shown);
    }

    if (const double *value = std::get_if<double>(&outcome)) {
        // to_chars, unlike printf, ignores the process locale.
        char written[64];
        const auto end =
            std::to_chars(written, written + sizeof written, *value, std::chars_format::general, 17)
                .ptr;
        std::string again;
        for (const char *c = written; c != end; ++c)
            again += *c == '.' ? std::string(separator) : std::string(1, *c);
        require(exact_model::sameOutcome(outcome, readWidth(again, separator)),
                "a value written with 17 digits reads back the same", shown + " -> " + again);
    }
    return 0;
}
