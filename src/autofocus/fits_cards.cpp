/*
 * Writes focuser values into the primary header of a FITS file held in memory. withFocuserCards
 * checks how the file starts, then formats each value as a card and passes it to setCard. setCard
 * looks for END afresh on each call, because the card before may have moved it.
 */
#include "autofocus/fits_cards.h"

#include "autofocus/autofocus_error.h"

#include <cstdio>

namespace autofocus {
namespace {

constexpr std::size_t cardSize = 80;
constexpr std::size_t blockSize = 2880;

// The widths 8 + 2 + 20 + 3 + 47 make exactly 80 characters; snprintf cuts anything longer.
std::string card(const char *keyword, const std::string &value, const char *comment)
{
    char text[cardSize + 1];
    std::snprintf(text, sizeof text, "%-8s= %20s / %-47s", keyword, value.c_str(), comment);
    return std::string(text, cardSize);
}

// Padded to eight, "END" doesn't match a longer keyword that begins with it.
bool isKeyword(const std::string &fits, std::size_t at, const char *keyword)
{
    char padded[9];
    std::snprintf(padded, sizeof padded, "%-8s", keyword);
    return fits.compare(at, 8, padded) == 0;
}

// Where END is in the primary header; Error when it never ends.
std::size_t endCard(const std::string &fits)
{
    for (std::size_t at = 0; at + cardSize <= fits.size(); at += cardSize)
        if (isKeyword(fits, at, "END"))
            return at;
    throw Error("the camera sent no FITS file: its header has no END");
}

void setCard(std::string &fits, const char *keyword, const std::string &card)
{
    std::size_t end = endCard(fits);
    for (std::size_t at = 0; at < end; at += cardSize)
        if (isKeyword(fits, at, keyword)) {
            fits.replace(at, cardSize, card);
            return;
        }
    // The new card takes END's place and END moves 80 bytes on. With END at 2720 both fit, ending
    // at 2880; with END at 2800 they would end at 2960, so a blank block goes in at 2880 first.
    const std::size_t headerEnd = (end / blockSize + 1) * blockSize;
    if (end + 2 * cardSize > headerEnd)
        fits.insert(headerEnd, blockSize, ' ');
    fits.replace(end, cardSize, card);
    fits.replace(end + cardSize, cardSize, std::string("END") + std::string(cardSize - 3, ' '));
}

} // namespace

std::string withFocuserCards(std::string fits, long position, std::optional<double> temperature)
{
    if (fits.size() < blockSize || !isKeyword(fits, 0, "SIMPLE"))
        throw Error("the camera sent no FITS file: it does not start with SIMPLE");
    setCard(fits, "FOCUSPOS", card("FOCUSPOS", std::to_string(position), "focuser position"));
    if (temperature) {
        char value[32];
        std::snprintf(value, sizeof value, "%.2f", *temperature);
        setCard(fits, "FOCUSTEM", card("FOCUSTEM", value, "focuser temperature, degrees C"));
    }
    return fits;
}

} // namespace autofocus
