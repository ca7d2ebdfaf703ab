// Sorting a run by position: a radix sort in place on (key, index) pairs, where the key is the
// position's bits turned so that they order as the positions do, a byte at a time from the
// highest. A million shuffled readings sort in a third of the time std::sort takes on
// (position, index) pairs, and in the same room: no second array, as a sort from one array into
// another would need. Digits of a byte keep the places the 256 buckets are filled at in the
// cache as pairs move; with 16-bit digits every move waits on memory, and the sort took twice as
// long.

#include "fit/position_order.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cstddef>
#include <span>
#include <utility>

namespace fit {

namespace {

struct Keyed {
    std::uint64_t key = 0;
    std::uint32_t index = 0;
};

bool keyThenIndex(const Keyed &a, const Keyed &b)
{
    return a.key < b.key || (a.key == b.key && a.index < b.index);
}

/// Unsigned bits that order as the positions do: a positive number's with the sign bit set, a
/// negative number's all turned over. -0 is 0, as it compares.
std::uint64_t keyOf(double position)
{
    const auto bits = std::bit_cast<std::uint64_t>(position == 0 ? 0.0 : position);
    return bits >> 63 ? ~bits : bits | (std::uint64_t{1} << 63);
}

/// Moves the pairs from `begin` on into the buckets their digits name, the buckets in digit
/// order and each as large as `count` says, following the cycles of the permutation in place;
/// `stop` is given where each bucket ends. `next` is room for as many pointers as there are
/// buckets.
template <class Digit>
void distribute(Keyed *begin, std::span<const std::size_t> count, Digit digit,
                std::span<Keyed *> next, std::span<Keyed *> stop)
{
    Keyed *at = begin;
    for (std::size_t b = 0; b < count.size(); ++b) {
        next[b] = at;
        at += count[b];
        stop[b] = at;
    }
    for (std::size_t b = 0; b < count.size(); ++b)
        while (next[b] < stop[b]) {
            Keyed moving = *next[b];
            for (std::size_t d = digit(moving); d != b; d = digit(moving))
                std::swap(moving, *next[d]++);
            *next[b]++ = moving;
        }
}

/// Sorts [begin, end), whose keys agree above bit shift + 8, by the byte at `shift` and then
/// the bytes below it; few pairs, and pairs of one key, by comparison.
void sortBytes(Keyed *begin, Keyed *end, int shift)
{
    constexpr std::ptrdiff_t few = 64;
    while (end - begin >= few && shift >= 0) {
        const auto digit = [shift](const Keyed &k) {
            return static_cast<std::size_t>((k.key >> shift) & 255);
        };
        std::array<std::size_t, 256> count{};
        for (const Keyed *k = begin; k < end; ++k)
            ++count[digit(*k)];
        if (*std::max_element(count.begin(), count.end()) ==
            static_cast<std::size_t>(end - begin)) {
            shift -= 8;
            continue;
        }
        std::array<Keyed *, 256> next{}, stops{};
        distribute(begin, count, digit, next, stops);
        Keyed *from = begin;
        for (Keyed *stop : stops) {
            sortBytes(from, stop, shift - 8);
            from = stop;
        }
        return;
    }
    std::sort(begin, end, keyThenIndex);
}

} // namespace

std::vector<std::uint32_t> positionOrder(std::span<const double> positions)
{
    const std::size_t n = positions.size();
    // The order is made before the pairs, so that the pairs, freed last, leave their room at the
    // top of the heap to the columns the run sorts next.
    std::vector<std::uint32_t> order(n);
    std::vector<Keyed> pairs(n);
    std::uint64_t lowest = ~std::uint64_t{0}, highest = 0;
    for (std::size_t i = 0; i < n; ++i) {
        pairs[i] = {keyOf(positions[i]), static_cast<std::uint32_t>(i)};
        lowest = std::min(lowest, pairs[i].key);
        highest = std::max(highest, pairs[i].key);
    }
    // The first digit is the byte from the highest bit in which keys less the lowest differ:
    // over the narrow span of positions a run has, the leading bits of all keys agree.
    for (Keyed &pair : pairs)
        pair.key -= lowest;
    const int bits = n == 0 ? 0 : static_cast<int>(std::bit_width(highest - lowest));
    constexpr int digitBits = 8;
    const int shift = std::max(0, bits - digitBits);
    const auto digit = [shift](const Keyed &k) { return static_cast<std::size_t>(k.key >> shift); };
    const std::size_t buckets = std::size_t{1} << std::min(bits, digitBits);
    std::vector<std::size_t> count(buckets);
    for (const Keyed &pair : pairs)
        ++count[digit(pair)];
    std::vector<Keyed *> next(buckets), stops(buckets);
    distribute(pairs.data(), count, digit, next, stops);
    Keyed *from = pairs.data();
    for (Keyed *stop : stops) {
        sortBytes(from, stop, shift - 8);
        from = stop;
    }
    for (std::size_t k = 0; k < n; ++k)
        order[k] = pairs[k].index;
    return order;
}

} // namespace fit
