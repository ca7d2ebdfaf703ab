// Sorting a run by position: a radix sort from the highest digit on (key, index) pairs, where
// the key is the position's bits turned so that they order as the positions do.
//
// The digits are taken from the span of the keys, not from their fixed bytes: a run's positions
// share their sign, their exponent and most of their leading bits. A first scatter reads the
// positions in file order and moves keys and indices, by the top 8 bits in which the keys
// differ, into an array of keys and into the order itself. Each of its 256 buckets, some 4000
// readings of a million, then fits in the cache, and is scattered again there as pairs by the
// top bits of its own span into buckets of about four, which insertion sort puts in order; the
// buckets, apart from each other by then, are shared among a few threads. Every
// move keeps the order of what it moves, so readings at one position stay in file order, and a
// bucket of one key, as the many readings at each focuser step fill, is left as scattered. Keys
// far apart (two clusters, every exponent from 1e-300 to 1e300) cost a scatter more for each
// narrower span, a few at most. Positions in whole focuser steps, as most focusers give, share
// their low bits too: when at most 12 bits are left that differ, one scatter of the indices by
// all of them is the whole sort.
//
// What the sort must spare is new memory: the first write to each page of it faults, and the
// faults cost as much as the sort's own work. So the first scatter writes 8 bytes of key besides
// the order's 4, not pairs of 16 into an array of their own; only the scratch array grows with
// the largest bucket, by 32 bytes a pair. Pairs are scattered, never moved in place along the
// cycles of the permutation, where every move would wait on memory.

#include "fit/position_order.h"

#include "normal_equations.h"

#include <algorithm>
#include <bit>
#include <cstddef>
#include <memory>
#include <numeric>
#include <system_error>
#include <thread>
#include <vector>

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
/// The first scatter's 256 buckets write to 512 places at once, keys and indices, on as many
/// pages of memory: few enough for the processor to keep at hand, which 1024 buckets are not.
constexpr int firstDigitBits = 8;
/// A bucket, in the cache by then, is spread over up to 4096 smaller ones of about 4 pairs.
constexpr int widestDigit = 12;

int digitBitsFor(std::size_t count, int spanBits)
{
    return std::min(spanBits,
                    std::clamp(static_cast<int>(std::bit_width(count)) - 2, 4, widestDigit));
}

/// Moves the `count` items whose keys `keyAt` gives, keys that less `lowest` have `spanBits`
/// bits, to the buckets named by their top `digitBits` bits, keeping their order in each
/// bucket: `place(i, key, to)` puts item i at place `to`. Returns where each bucket ends.
template <class KeyAt, class Place>
std::vector<std::size_t> scatter(std::size_t count, std::uint64_t lowest, int spanBits,
                                 int digitBits, KeyAt keyAt, Place place)
{
    const int shift = spanBits - digitBits;
    const auto digit = [lowest, shift](std::uint64_t key) {
        return static_cast<std::size_t>((key - lowest) >> shift);
    };
    std::vector<std::size_t> next((std::size_t{1} << digitBits) + 1);
    for (std::size_t i = 0; i < count; ++i)
        ++next[digit(keyAt(i)) + 1];
    std::partial_sum(next.begin(), next.end(), next.begin());
    for (std::size_t i = 0; i < count; ++i) {
        const std::uint64_t key = keyAt(i);
        place(i, key, next[digit(key)]++);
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
    const auto ends = scatter(
        count, lowest, spanBits, digitBitsFor(count, spanBits),
        [&pairAt](std::size_t i) { return pairAt(i).key; },
        [&pairAt, into](std::size_t i, std::uint64_t, std::size_t to) { into[to] = pairAt(i); });
    std::size_t from = 0;
    for (std::size_t end : ends) {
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

/// Sorts the positions into `order`, of as many. The first scatter moves the keys into an array
/// of their own and the indices into `order`, in the same places; each of its buckets is then
/// scattered from there as pairs into a scratch array, large enough for the largest bucket and
/// its spare, and put in order there.
void sortPositions(std::span<const double> positions, std::uint32_t *order)
{
    const std::size_t n = positions.size();
    // Keys order as the positions do: the ends of the keys are the keys of the ends.
    double least = positions[0], most = positions[0];
    const std::uint64_t firstKey = keyOf(positions[0]);
    std::uint64_t differing = 0;
    for (double position : positions) {
        least = position < least ? position : least;
        most = position > most ? position : most;
        differing |= keyOf(position) ^ firstKey;
    }
    const std::uint64_t lowest = keyOf(least), highest = keyOf(most);
    if (lowest == highest) {
        std::iota(order, order + n, 0);
        return;
    }
    const int spanBits = static_cast<int>(std::bit_width(highest - lowest));
    // Whole focuser steps, as most runs have, leave the low bits of every key alike. When the
    // bits above them that differ are few, a digit of all of them gives every key a bucket of
    // its own, and one scatter of the indices is the whole sort.
    const int differingBits = spanBits - std::countr_zero(differing);
    if (differingBits <= widestDigit) {
        scatter(
            n, lowest, spanBits, differingBits,
            [positions](std::size_t i) { return keyOf(positions[i]); },
            [order](std::size_t i, std::uint64_t, std::size_t to) {
                order[to] = static_cast<std::uint32_t>(i);
            });
        return;
    }
    const auto keys = std::make_unique_for_overwrite<std::uint64_t[]>(n);
    const auto ends = scatter(
        n, lowest, spanBits, firstDigitBits,
        [positions](std::size_t i) { return keyOf(positions[i]); },
        [&keys, order](std::size_t i, std::uint64_t key, std::size_t to) {
            keys[to] = key;
            order[to] = static_cast<std::uint32_t>(i);
        });

    // The buckets are apart from here on, and shared among threads, each with its own scratch.
    const auto settleBuckets = [&keys, &ends, order](std::size_t first, std::size_t last) {
        std::vector<Keyed> scratch;
        for (std::size_t bucket = first; bucket < last; ++bucket) {
            const std::size_t from = bucket == 0 ? 0 : ends[bucket - 1], end = ends[bucket];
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
        }
    };
    const std::size_t threads = passThreads(n);
    const std::size_t share = (ends.size() + threads - 1) / threads;
    std::vector<std::jthread> helpers;
    for (std::size_t t = 1; t < threads; ++t) {
        const std::size_t first = std::min(ends.size(), t * share),
                          last = std::min(ends.size(), (t + 1) * share);
        try {
            helpers.emplace_back(settleBuckets, first, last);
        } catch (const std::system_error &) {
            // No thread to be had: this one settles those buckets too.
            settleBuckets(first, last);
        }
    }
    settleBuckets(0, std::min(ends.size(), share));
}

} // namespace

std::vector<std::uint32_t> positionOrder(std::span<const double> positions)
{
    // The order is made before the keys and the pairs, so that they, freed last, leave their
    // room at the top of the heap to the columns the run sorts next.
    std::vector<std::uint32_t> order(positions.size());
    if (positions.size() < 2)
        std::iota(order.begin(), order.end(), 0);
    else
        sortPositions(positions, order.data());
    return order;
}

} // namespace fit
