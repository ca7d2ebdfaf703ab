#include "extended.h"
#include "extended_environment.h"
#include "focus/errors.h"
#include "focus/number_readers.h"

#include <cerrno>
#include <clocale>
#include <cmath>
#include <cstdlib>
#include <locale.h>
#include <string>

namespace focus {
namespace {

// The width form's exponent rule: digits are taken one at a time only while the exponent read so
// far is below this, so the digit that brings it to this or more is the last one taken and any
// digit after it is left unread (the text then fails to end there). Leading zeros count for
// nothing. It bounds the form, not the value: "1e0500" is read, and then overflows the double.
constexpr int exponentDigitLimit = 500;

bool isDigit(char c)
{
    return c >= '0' && c <= '9';
}

// The parts of a width text that the grammar accepts, as views into that text.
struct ScannedWidth {
    bool negative = false;
    std::string_view integerDigits;
    std::string_view fractionDigits;
    bool exponentNegative = false;
    int exponent = 0;
};

bool scanWidth(std::string_view text, std::string_view separator, ScannedWidth &out)
{
    std::size_t i = 0;
    const auto digitsFrom = [&](std::size_t start) {
        while (i < text.size() && isDigit(text[i]))
            ++i;
        return text.substr(start, i - start);
    };

    while (i < text.size() && text[i] == ' ')
        ++i;
    if (i < text.size() && (text[i] == '+' || text[i] == '-'))
        out.negative = text[i++] == '-';

    out.integerDigits = digitsFrom(i);
    bool hasSeparator = false;
    if (!separator.empty() && text.substr(i).starts_with(separator)) {
        hasSeparator = true;
        i += separator.size();
        out.fractionDigits = digitsFrom(i);
    }
    if (out.integerDigits.empty() && !hasSeparator)
        return false;

    if (i < text.size() && (text[i] == 'e' || text[i] == 'E')) {
        ++i;
        if (i < text.size() && (text[i] == '+' || text[i] == '-'))
            out.exponentNegative = text[i++] == '-';
        while (i < text.size() && isDigit(text[i]) && out.exponent < exponentDigitLimit)
            out.exponent = out.exponent * 10 + (text[i++] - '0');
    }

    while (i < text.size() && text[i] == ' ')
        ++i;
    return i == text.size();
}

// The conversion itself must not depend on the process locale, which may use another separator.
locale_t cLocale()
{
    static const locale_t c = newlocale(LC_ALL_MASK, "C", locale_t{});
    return c;
}

// Converts the scanned digits to the nearest extended value (glibc's strtold is correctly
// rounded and linear in the number of digits). Returns false beyond the extended range.
bool toExtended(const ScannedWidth &w, Extended &value)
{
    std::string canonical;
    canonical.reserve(w.integerDigits.size() + w.fractionDigits.size() + 10);
    if (w.negative)
        canonical += '-';
    canonical += w.integerDigits.empty() ? std::string_view("0") : w.integerDigits;
    canonical += '.';
    canonical += w.fractionDigits;
    canonical += w.exponentNegative ? "e-" : "e";
    canonical += std::to_string(w.exponent);

    errno = 0;
    value = strtold_l(canonical.c_str(), nullptr, cLocale());
    return !(errno == ERANGE && std::isinf(value));
}

} // namespace

double ReadWidth(std::string_view text, std::string_view decimalSeparator)
{
    const ExtendedEnvironment environment;
    ScannedWidth scanned;
    Extended value = 0;
    if (!scanWidth(text, decimalSeparator, scanned) || !toExtended(scanned, value))
        throw notAValidValue(text, "floating point");
    return storeAsDouble(value);
}

} // namespace focus
