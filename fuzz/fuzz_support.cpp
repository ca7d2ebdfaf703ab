/*
 * Reports broken properties, turns an input byte into a separator and switches the process-wide
 * locale. useCommaLocale runs at start-up and leaves its choice in foundCommaLocale, which
 * underCLocale reads through commaLocaleName to switch back after a call.
 */
#include "fuzz_support.h"

#include <clocale>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace fuzzsupport {
namespace {

const char *foundCommaLocale = "C";

} // namespace

void fail(std::string_view property, const std::string &details)
{
    // A string_view need not end in a null, so its length is passed as the precision.
    std::fprintf(stderr, "\nproperty broken: %.*s\n%s\n", static_cast<int>(property.size()),
                 property.data(), details.c_str());
    std::abort();
}

std::string_view separatorFor(std::uint8_t selector)
{
    // Selector 5 gives 5 % 3 = 2, the two-byte separator.
    switch (selector % 3) {
    case 0: return ".";
    case 1: return ",";
    default: return "\xd9\xab"; // U+066B ARABIC DECIMAL SEPARATOR
    }
}

void setProcessLocale(const char *name)
{
    if (std::setlocale(LC_ALL, name) == nullptr)
        fail("the process locale can be set", name);
}

const char *commaLocaleName()
{
    return foundCommaLocale;
}

void useCommaLocale()
{
    for (const char *name : {"de_DE.UTF-8", "de_DE.utf8", "fr_FR.UTF-8", "fr_FR.utf8",
                             "nl_NL.UTF-8", "ru_RU.UTF-8", "de_DE"}) {
        if (std::setlocale(LC_ALL, name) != nullptr &&
            std::strcmp(std::localeconv()->decimal_point, ",") == 0) {
            foundCommaLocale = name;
            std::fprintf(stderr, "process locale: %s (decimal separator \",\")\n", name);
            return;
        }
    }
    // A candidate may have been set and then failed the comma check, so this brings the locale
    // back in step with foundCommaLocale.
    std::setlocale(LC_ALL, "C");
    // Only the variable's presence counts, so an empty value also requires the locale.
    if (std::getenv("VFOCUS_FUZZ_REQUIRE_COMMA_LOCALE") != nullptr)
        fail("a locale with a comma separator is installed",
             "none found (make one with localedef -i de_DE -f UTF-8 DIR/de_DE.UTF-8 and set "
             "LOCPATH=DIR)");
    std::fprintf(stderr, "process locale: C (no locale with a comma separator is installed)\n");
}

} // namespace fuzzsupport
