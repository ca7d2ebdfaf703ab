#pragma once

#include "byte_reader.h"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace measure {

/// One header's cards, read from the file's bytes rather than through CFITSIO's HDUs: CFITSIO
/// computes from a compressed image's keywords as soon as it moves to its HDU, so they are read
/// and checked before it does.
class HeaderCards {
public:
    /// The header that begins at byte `start`, up to its END card or the end of the file, or
    /// nothing when the file ends there.
    static std::optional<HeaderCards> read(const ByteReader &bytes, std::int64_t start);

    /// How many cards are named `key`, told without case.
    std::size_t count(std::string_view key) const;
    /// The value of the first card named `key` as CFITSIO's card parser gives it (a string keeps
    /// its quotes); nothing when no card has that name, or it has no value.
    std::optional<std::string> value(std::string_view key) const;
    /// The values of every card named `key` that has one.
    std::vector<std::string> values(std::string_view key) const;
    /// The names and values of the cards whose names begin with `prefix`, and that have a value.
    std::vector<std::pair<std::string, std::string>> withPrefix(std::string_view prefix) const;
    /// The name of the first card.
    std::string firstKey() const;

private:
    struct Card {
        std::string key; // in capitals
        std::string value;
    };
    std::vector<Card> cards_;
};

} // namespace measure
