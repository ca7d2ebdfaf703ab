#include "focus/errors.h"
#include "focus/number_readers.h"

namespace focus {

std::int32_t ReadPosition(std::string_view text)
{
    std::size_t i = 0;
    while (i < text.size() && text[i] == ' ')
        ++i;
    bool negative = false;
    if (i < text.size() && (text[i] == '+' || text[i] == '-'))
        negative = text[i++] == '-';

    // Accumulate with a ceiling just above the range, so that any number of digits is read in
    // one pass without overflowing. -2147483648 is rejected like any other value out of range.
    constexpr std::int64_t limit = 2147483647;
    std::int64_t magnitude = 0;
    const std::size_t firstDigit = i;
    for (; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i) {
        magnitude = magnitude * 10 + (text[i] - '0');
        if (magnitude > limit)
            magnitude = limit + 1;
    }
    if (i == firstDigit || i != text.size() || magnitude > limit)
        throw notAValidValue(text, "integer");
    return static_cast<std::int32_t>(negative ? -magnitude : magnitude);
}

} // namespace focus
