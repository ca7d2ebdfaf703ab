#pragma once

// Small FITS files written byte by byte, for tests and the fuzzer's seeds: a header of 80-byte
// cards padded to 2880 bytes, then big-endian data padded likewise.

#include <bit>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

namespace fitsbytes {

inline std::string card(const std::string &key, const std::string &value)
{
    std::string text = key;
    text.resize(8, ' ');
    text += "= " + value;
    text.resize(80, ' ');
    return text;
}

inline std::string padded(std::string text, char fill)
{
    text.resize((text.size() + 2879) / 2880 * 2880, fill);
    return text;
}

inline std::string header(const std::vector<std::string> &cards)
{
    std::string text;
    for (const std::string &c : cards)
        text += c;
    std::string end = "END";
    end.resize(80, ' ');
    return padded(text + end, ' ');
}

/// `fits` with the first card named `key` from byte `from` on replaced by `replacement` (80
/// characters); unchanged when no card has that name.
inline std::string withCardReplaced(std::string fits, const std::string &key,
                                    const std::string &replacement, std::size_t from = 0)
{
    std::string name = key;
    name.resize(8, ' ');
    for (std::size_t at = from; at + 80 <= fits.size(); at += 80)
        if (fits.compare(at, 8, name) == 0)
            return fits.replace(at, 80, replacement);
    return fits;
}

/// `fits` with the first card named `key` from byte `from` on given `value`.
inline std::string withCard(const std::string &fits, const std::string &key,
                            const std::string &value, std::size_t from = 0)
{
    return withCardReplaced(fits, key, card(key, value), from);
}

/// `fits` with the first card named `key` from byte `from` on made a blank card.
inline std::string withoutCard(const std::string &fits, const std::string &key,
                               std::size_t from = 0)
{
    return withCardReplaced(fits, key, std::string(80, ' '), from);
}

/// Big-endian bytes of `values` stored as BITPIX `bitpix`.
inline std::string data(int bitpix, const std::vector<double> &values)
{
    std::string bytes;
    const auto put = [&bytes](auto value) {
        unsigned char raw[sizeof value];
        std::memcpy(raw, &value, sizeof value);
        for (std::size_t i = sizeof value; i-- > 0;)
            bytes += static_cast<char>(raw[i]);
    };
    for (const double v : values) {
        switch (bitpix) {
        case 8: bytes += static_cast<char>(static_cast<std::uint8_t>(v)); break;
        case 16: put(static_cast<std::int16_t>(v)); break;
        case 32: put(static_cast<std::int32_t>(v)); break;
        case -32: put(static_cast<float>(v)); break;
        case -64: put(v); break;
        }
    }
    return padded(bytes, '\0');
}

/// A whole file: the primary header with its SIMPLE, BITPIX and axes cards, `extra` cards,
/// and the data.
inline std::string image(int bitpix, const std::vector<long> &axes,
                         const std::vector<double> &values,
                         const std::vector<std::string> &extra = {})
{
    std::vector<std::string> cards{card("SIMPLE", "T"), card("BITPIX", std::to_string(bitpix)),
                                   card("NAXIS", std::to_string(axes.size()))};
    for (std::size_t i = 0; i < axes.size(); ++i)
        cards.push_back(card("NAXIS" + std::to_string(i + 1), std::to_string(axes[i])));
    cards.insert(cards.end(), extra.begin(), extra.end());
    return header(cards) + (values.empty() ? std::string() : data(bitpix, values));
}

} // namespace fitsbytes
