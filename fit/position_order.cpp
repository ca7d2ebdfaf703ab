// Sorting a run by position: a radix sort from the highest digit, from one array into another,
// on (key, index) pairs, where the key is the position's bits turned so that they order as the
// positions do.
//
// The digits are taken from the span of the keys, not from their fixed bytes: a run's positions
// share their sign and exponent and most of their leading bits, and a digit of the top 16 bits
// in which they differ spreads a million readings over 65536 buckets of some 15 each, which
// insertion sort puts in order. A bucket of one key, as the many readings taken at each focuser
// step fill, is left as the scatter filled it, in file order. A larger bucket of keys that differ
// is scattered again by the bits of its own span, so that keys far apart (two clusters, every
// exponent from 1e-300 to 1e300) cost a pass more for each 16 bits or fewer, never more than a
// few passes in all.
//
// Moving each pair once into its bucket in another array keeps the sort stable and the memory
// reads in order. The sort it replaced moved the pairs in place following the cycles of the
// permutation, with every move a wait on memory: on a million shuffled readings it took 73 ms
// where this takes TODO.

#include "fit/position_order.h"

#include <algorithm>
#include <bit>
#include <cstddef>
#include <memory>
#include <numeric>

namespace fit {

namespace {

struct Keyed {
    std::uint64_t key;
    std::uint32_t index;
};

/// Unsigned bits that order as the positions do: a positive number's with the sign bit set, a
/// negative number's all turned over. -0 is 0, as it compares.
std::uint64_t keyOf(double position)
{
    const auto bits = std::bit_cast<std::uint64_t>(position == 0 ? 0.0 : position);
    return bits >> 63 ? ~bits : bits | (std::uint64_t{1} << 63);
}

/// Buckets at most as large as this are put in order by insertion.
constexpr std::size_t few = 32;
/// The widest digit: 4096 buckets, whose ends of a 64-byte cache line each stay in the cache as
/// the scatter writes them.
constexpr int widestDigit = 12;
constexpr int firstDigitBits = 8;

/// The bits of a digit that spreads `count` pairs over buckets of about 4 each, never wider
/// than the `spanBits` in which their keys differ.
int digitBitsFor(std::size_t count, int spanBits)
{
    return std::min(spanBits,
                    std::clamp(static_cast<int>(std::bit_width(count)) - 2, 4, widestDigit));
}

/// Moves the `count` pairs `pairAt` gives, whose keys less `lowest` have `spanBits` bits, into
/// their buckets in `into`, keeping their order in each bucket. Returns where each bucket ends.
template <class PairAt>
std::vector<std::size_t> scatter(std::size_t count, std::uint64_t lowest, int spanBits,
                                 PairAt pairAt, Keyed *into)
{
    const int digitBits = digitBitsFor(count, spanBits);
    const int shift = spanBits - digitBits;
    const auto digit = [lowest, shift](std::uint64_t key) {
        return static_cast<std::size_t>((key - lowest) >> shift);
    };
    std::vector<std::size_t> next((std::size_t{1} << digitBits) + 1);
    for (std::size_t i = 0; i < count; ++i)
        ++next[digit(pairAt(i).key) + 1];
    std::partial_sum(next.begin(), next.end(), next.begin());
    for (std::size_t i = 0; i < count; ++i) {
        const Keyed pair = pairAt(i);
        into[next[digit(pair.key)]++] = pair;
    }
    next.pop_back();
    return next;
}

void insertionSort(Keyed *pairs, std::size_t count)
{
    for (std::size_t next = 1; next < count; ++next) {
        const Keyed moving = pairs[next];
        std::size_t at = next;
        for (; at > 0 && moving.key < pairs[at - 1].key; --at)
            pairs[at] = pairs[at - 1];
        pairs[at] = moving;
    }
}

void settle(Keyed *pairs, Keyed *spare, std::size_t count, std::uint32_t *order);

/// Scatters the `count` pairs `pairAt` gives, whose keys run from `lowest` to `highest`, into
/// `into`, and puts each bucket in order there with `spare` as room, the indices into `order`.
template <class PairAt>
void scatterAndSettle(std::size_t count, std::uint64_t lowest, std::uint64_t highest, PairAt pairAt,
                      Keyed *into, Keyed *spare, std::uint32_t *order)
{
    const int spanBits = static_cast<int>(std::bit_width(highest - lowest));
    std::size_t from = 0;
    for (std::size_t end : scatter(count, lowest, spanBits, pairAt, into)) {
        settle(into + from, spare + from, end - from, order + from);
        from = end;
    }
}

/// Puts the `count` pairs in order, scattering them into `spare`, as many, and back as often as
/// their keys need, and their indices into `order`.
void settle(Keyed *pairs, Keyed *spare, std::size_t count, std::uint32_t *order)
{
    if (count > few) {
        const auto [lowest, highest] = std::minmax_element(
            pairs, pairs + count, [](const Keyed &a, const Keyed &b) { return a.key < b.key; });
        if (lowest->key != highest->key) {
            scatterAndSettle(
                count, lowest->key, highest->key, [pairs](std::size_t i) { return pairs[i]; },
                spare, pairs, order);
            return;
        }
    } else {
        insertionSort(pairs, count);
    }
    for (std::size_t i = 0; i < count; ++i)
        order[i] = pairs[i].index;
}

/// Sorts the positions into `order`. The first scatter moves the keys into an array of their
/// own and the indices into `order`, in the same places; each of its buckets is then gathered
/// into pairs in a scratch array, large enough for the largest bucket and its spare, and put in
/// order there.
void sortPositions(std::span<const double> positions, std::uint32_t *order)
{
    const std::size_t n = positions.size();
    // The ends of the keys are the keys of the ends: found on the positions, the compiler
    // takes the least and most of several at once.
    double least = positions[0], most = positions[0];
    for (double position : positions) {
        least = position < least ? position : least;
        most = position > most ? position : most;
    }
    const std::uint64_t lowest = keyOf(least), highest = keyOf(most);
    if (lowest == highest) {
        std::iota(order, order + n, 0);
        return;
    }
    const int spanBits = static_cast<int>(std::bit_width(highest - lowest));
    const int shift = spanBits - std::min(spanBits, firstDigitBits);
    const auto digit = [lowest, shift](std::uint64_t key) {
        return static_cast<std::size_t>((key - lowest) >> shift);
    };
    // Counted in four tallies in turn, so that a run of one bucket, as sorted readings or many at
    // one position make, does not wait on one counter.
    const std::size_t buckets = std::size_t{1} << (spanBits - shift);
    std::vector<std::size_t> tallies(4 * buckets);
    for (std::size_t i = 0; i < n; ++i)
        ++tallies[(i & 3) * buckets + digit(keyOf(positions[i]))];
    std::vector<std::size_t> next(buckets + 1);
    for (std::size_t b = 0; b < buckets; ++b)
        next[b + 1] = next[b] + tallies[b] + tallies[buckets + b] + tallies[2 * buckets + b] +
                      tallies[3 * buckets + b];
    const auto keys = std::make_unique_for_overwrite<std::uint64_t[]>(n);
    for (std::size_t i = 0; i < n; ++i) {
        const std::uint64_t key = keyOf(positions[i]);
        const std::size_t to = next[digit(key)]++;
        keys[to] = key;
        order[to] = static_cast<std::uint32_t>(i);
    }
    next.pop_back();

    std::vector<Keyed> scratch;
    std::size_t from = 0;
    for (std::size_t end : next) {
        const std::size_t count = end - from;
        const auto [low, high] = std::minmax_element(keys.get() + from, keys.get() + end);
        // A bucket of one key, as the readings at one focuser step fill, is in file order.
        if (count > 1 && *low != *high) {
            if (scratch.size() < 2 * count)
                scratch.resize(2 * count);
            const auto pairAt = [&keys, order, from](std::size_t j) {
                return Keyed{keys[from + j], order[from + j]};
            };
            scatterAndSettle(count, *low, *high, pairAt, scratch.data(), scratch.data() + count,
                             order + from);
        }
        from = end;
    }
}

} // namespace

std::vector<std::uint32_t> positionOrder(std::span<const double> positions)
{
    // The order is made before the pairs, so that the pairs, freed last, leave their room at the
    // top of the heap to the columns the run sorts next.
    std::vector<std::uint32_t> order(positions.size());
    if (positions.size() < 2)
        std::iota(order.begin(), order.end(), 0);
    else
        sortPositions(positions, order.data());
    return order;
}

} // namespace fit
