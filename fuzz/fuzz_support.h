#pragma once

// What the fuzz targets share: property checks that stop the run, the choice of separator from
// the input, and the process locales the readers must not listen to.

#include "exact_model/exact_model.h"

#include "focus/errors.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace fuzzsupport {

/// Reports a broken property and aborts, so that libFuzzer keeps the input as a crash.
[[noreturn]] void fail(std::string_view property, const std::string &details);

inline void require(bool holds, std::string_view property, const std::string &details)
{
    if (!holds)
        fail(property, details);
}

/// The decimal separator an input asks for with its first byte: ".", "," or the one-character
/// two-byte Arabic decimal separator.
std::string_view separatorFor(std::uint8_t selector);

/// Sets the process locale to one whose own decimal separator is a comma (de_DE.UTF-8 or a
/// similar one), so that a reader that consulted it would go wrong on "." texts. Aborts when
/// VFOCUS_FUZZ_REQUIRE_COMMA_LOCALE is set and no such locale is installed.
void useCommaLocale();

void setProcessLocale(const char *name);
/// The locale useCommaLocale settled on ("C" when none has a comma separator).
const char *commaLocaleName();

/// Runs `call` with the process locale set to "C", then restores the comma locale: the readers'
/// results must not change.
template <class Call> auto underCLocale(Call call)
{
    setProcessLocale("C");
    auto result = call();
    setProcessLocale(commaLocaleName());
    return result;
}

} // namespace fuzzsupport
