/*
 * Collects the cards of one FITS header and answers look-ups by name. Cards stay in file order,
 * duplicates included, with their names in capitals; each look-up capitalises its argument too, so
 * plain comparison ignores case. A card without a value is kept with an empty one, which count
 * includes and the value look-ups pass over.
 */
#include "header_cards.h"

#include <fitsio.h>

#include <algorithm>
#include <cctype>

namespace measure {

namespace {

constexpr std::size_t cardBytes = 80;

std::string capitals(std::string_view text)
{
    std::string result(text);
    // The unsigned char matters: std::toupper is undefined for negative values other than EOF,
    // which a plain char above 127 can become.
    std::transform(result.begin(), result.end(), result.begin(),
                   [](unsigned char c) { return static_cast<char>(std::toupper(c)); });
    return result;
}

} // namespace

std::optional<HeaderCards> HeaderCards::read(const ByteReader &bytes, std::int64_t start)
{
    HeaderCards header;
    // Card by card: CFITSIO also parses a header that the file ends in before its END card.
    for (std::int64_t at = start;; at += static_cast<std::int64_t>(cardBytes)) {
        // Zero-filled and longer than a card, so the 80 bytes read end in the null that the parser
        // needs.
        char card[FLEN_CARD] = {};
        if (!bytes(at, cardBytes, reinterpret_cast<unsigned char *>(card)))
            return header.cards_.empty() ? std::nullopt : std::optional(header);
        std::string key(card, 8);
        // For an all-blank name, find_last_not_of gives npos, and npos + 1 wraps to 0, leaving an
        // empty key.
        key.erase(key.find_last_not_of(' ') + 1);
        key = capitals(key);
        if (key == "END")
            return header;
        char value[FLEN_VALUE] = {};
        char comment[FLEN_COMMENT] = {};
        // Fresh for each card, as CFITSIO's routines do nothing when handed an earlier error
        // status.
        int status = 0;
        // A card that fails to parse is still stored; clearing the messages keeps its error from
        // surfacing in a later CFITSIO report.
        if (ffpsvc(card, value, comment, &status) != 0)
            fits_clear_errmsg();
        header.cards_.push_back({std::move(key), value});
    }
}

std::size_t HeaderCards::count(std::string_view key) const
{
    const std::string wanted = capitals(key);
    return static_cast<std::size_t>(std::count_if(
        cards_.begin(), cards_.end(), [&wanted](const Card &card) { return card.key == wanted; }));
}

std::optional<std::string> HeaderCards::value(std::string_view key) const
{
    const std::string wanted = capitals(key);
    const auto card = std::find_if(cards_.begin(), cards_.end(),
                                   [&wanted](const Card &c) { return c.key == wanted; });
    // Only the first match counts: if it has no value, a later duplicate's is not used, unlike in
    // values.
    if (card == cards_.end() || card->value.empty())
        return std::nullopt;
    return card->value;
}

std::vector<std::string> HeaderCards::values(std::string_view key) const
{
    const std::string wanted = capitals(key);
    std::vector<std::string> found;
    for (const Card &card : cards_)
        if (card.key == wanted && !card.value.empty())
            found.push_back(card.value);
    return found;
}

std::vector<std::pair<std::string, std::string>>
HeaderCards::withPrefix(std::string_view prefix) const
{
    const std::string wanted = capitals(prefix);
    std::vector<std::pair<std::string, std::string>> found;
    for (const Card &card : cards_)
        if (card.key.compare(0, wanted.size(), wanted) == 0 && !card.value.empty())
            found.emplace_back(card.key, card.value);
    return found;
}

std::string HeaderCards::firstKey() const
{
    return cards_.empty() ? std::string() : cards_.front().key;
}

} // namespace measure
