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
constexpr std::size_t few = 48;

/// The bits of a digit that spreads `count` pairs over buckets of about 16 each, from 4 to 16
/// bits, and never more than the `spanBits` in which their keys differ.
int digitBitsFor(std::size_t count, int spanBits)
{
    return std::min(spanBits, std::clamp(static_cast<int>(std::bit_width(count)) - 4, 4, 16));
}

/// Moves the pairs `pairAt` gives for [from, to), whose keys less `lowest` have `spanBits`
/// bits, into their buckets in `into`, from `from` on, keeping their order in each bucket.
/// Returns where each bucket ends.
template <class PairAt>
std::vector<std::size_t> scatter(std::size_t from, std::size_t to, std::uint64_t lowest,
                                 int spanBits, PairAt pairAt, Keyed *into)
{
    const int digitBits = digitBitsFor(to - from, spanBits);
    const int shift = spanBits - digitBits;
    const auto digit = [lowest, shift](std::uint64_t key) {
        return static_cast<std::size_t>((key - lowest) >> shift);
    };
    std::vector<std::size_t> next((std::size_t{1} << digitBits) + 1);
    next[0] = from;
    for (std::size_t i = from; i < to; ++i)
        ++next[digit(pairAt(i).key) + 1];
    std::partial_sum(next.begin(), next.end(), next.begin());
    for (std::size_t i = from; i < to; ++i) {
        const Keyed pair = pairAt(i);
        into[next[digit(pair.key)]++] = pair;
    }
    next.pop_back();
    return next;
}

void insertionSort(Keyed *begin, Keyed *end)
{
    for (Keyed *next = begin + 1; next < end; ++next) {
        const Keyed moving = *next;
        Keyed *at = next;
        for (; at > begin && moving.key < (at - 1)->key; --at)
            *at = *(at - 1);
        *at = moving;
    }
}

/// Sorts the positions into `order`, with one array of pairs, and another only if a bucket
/// needs a second scatter.
class PositionSort {
public:
    PositionSort(std::span<const double> positions, std::uint32_t *order)
        : n_(positions.size()), order_(order), first_(std::make_unique_for_overwrite<Keyed[]>(n_))
    {
        std::uint64_t lowest = ~std::uint64_t{0}, highest = 0;
        for (double position : positions) {
            const std::uint64_t key = keyOf(position);
            lowest = std::min(lowest, key);
            highest = std::max(highest, key);
        }
        const auto pairAt = [positions](std::size_t i) {
            return Keyed{keyOf(positions[i]), static_cast<std::uint32_t>(i)};
        };
        const int spanBits = static_cast<int>(std::bit_width(highest - lowest));
        settleBuckets(first_.get(), 0, scatter(0, n_, lowest, spanBits, pairAt, first_.get()));
    }

private:
    /// Puts in order each bucket of `in` from `from` on, the buckets ending at `ends`.
    void settleBuckets(Keyed *in, std::size_t from, const std::vector<std::size_t> &ends)
    {
        for (std::size_t end : ends) {
            settle(in, from, end);
            from = end;
        }
    }

    /// Puts the pairs of `in` in [from, to) in order, and their indices into the order.
    void settle(Keyed *in, std::size_t from, std::size_t to)
    {
        if (to - from > few) {
            const auto [lowest, highest] = std::minmax_element(
                in + from, in + to, [](const Keyed &a, const Keyed &b) { return a.key < b.key; });
            if (lowest->key != highest->key) {
                Keyed *spare = spareFor(in);
                const int spanBits = static_cast<int>(std::bit_width(highest->key - lowest->key));
                const auto pairAt = [in](std::size_t i) { return in[i]; };
                settleBuckets(spare, from, scatter(from, to, lowest->key, spanBits, pairAt, spare));
                return;
            }
        } else {
            insertionSort(in + from, in + to);
        }
        for (std::size_t i = from; i < to; ++i)
            order_[i] = in[i].index;
    }

    /// The array that is not `in`, made on first use.
    Keyed *spareFor(const Keyed *in)
    {
        if (in != first_.get())
            return first_.get();
        if (!second_)
            second_ = std::make_unique_for_overwrite<Keyed[]>(n_);
        return second_.get();
    }

    std::size_t n_;
    std::uint32_t *order_;
    std::unique_ptr<Keyed[]> first_, second_;
};

} // namespace

std::vector<std::uint32_t> positionOrder(std::span<const double> positions)
{
    // The order is made before the pairs, so that the pairs, freed last, leave their room at the
    // top of the heap to the columns the run sorts next.
    std::vector<std::uint32_t> order(positions.size());
    PositionSort(positions, order.data());
    return order;
}

} // namespace fit
