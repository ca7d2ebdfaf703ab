// Field texts are not length-limited and may be pasted: reading one must take time linear in
// its length. Each benchmark reads texts of 10k to 1M characters and fits the complexity.

#include "focus/errors.h"
#include "focus/number_readers.h"

#include <benchmark/benchmark.h>

#include <string>
#include <string_view>

namespace {

// With the range multiplier of 10, these two bounds give three lengths, 10000, 100000 and 1000000,
// and the linear fit rests on those.
constexpr std::int64_t shortest = 10'000;
constexpr std::int64_t longest = 1'000'000;

std::string digits(std::size_t count)
{
    std::string text(count, '0');
    // The digits run from 1 to 9 and start over: i = 8 gives '9' and i = 9 gives '1' again. No '0'
    // occurs, so the number has no leading zeros.
    for (std::size_t i = 0; i < count; ++i)
        text[i] = static_cast<char>('1' + i % 9);
    return text;
}

// Texts of `count` characters, one for each shape that walks a different path of the readers.
// Built by appending: GCC 12 warns (-Wrestrict) on `"0." + std::string(...)` at -O3, a false
// positive: https://gcc.gnu.org/bugzilla/show_bug.cgi?id=105329
std::string joined(std::string_view head, std::size_t count, char filler, std::string_view tail)
{
    std::string text(head);
    // The filler takes what head and tail leave, so the text is exactly count long: "0." and "1"
    // at 10000 leave 9997 zeros. The subtraction is unsigned, so count must not be less than the
    // two lengths together.
    text.append(count - head.size() - tail.size(), filler);
    text.append(tail);
    return text;
}

std::string manyDigits(std::size_t count)
{
    return digits(count);
}
std::string zerosThenOne(std::size_t count)
{
    return joined("", count, '0', "1");
}
std::string fractionZerosThenOne(std::size_t count)
{
    return joined("0.", count, '0', "1");
}
std::string spacesThenOne(std::size_t count)
{
    return joined("", count, ' ', "1");
}
std::string oneThenSpaces(std::size_t count)
{
    return joined("1", count, ' ', "");
}

// The text is built before the timed loop, so its construction is not measured. A text refused
// with focus::Exception still counts: the throw, the catch and the fetch of the message are part
// of the time.
template <std::string (*makeText)(std::size_t)> void readWidth(benchmark::State &state)
{
    const std::string text = makeText(static_cast<std::size_t>(state.range(0)));
    for (auto _ : state) {
        try {
            benchmark::DoNotOptimize(focus::ReadWidth(text, "."));
        } catch (const focus::Exception &error) {
            benchmark::DoNotOptimize(error.message().size());
        }
    }
    // The text's length is the N that the complexity fit sets the times against.
    state.SetComplexityN(state.range(0));
    state.SetBytesProcessed(state.iterations() * state.range(0));
}

template <std::string (*makeText)(std::size_t)> void readPosition(benchmark::State &state)
{
    const std::string text = makeText(static_cast<std::size_t>(state.range(0)));
    for (auto _ : state) {
        try {
            benchmark::DoNotOptimize(focus::ReadPosition(text));
        } catch (const focus::Exception &error) {
            benchmark::DoNotOptimize(error.message().size());
        }
    }
    state.SetComplexityN(state.range(0));
    state.SetBytesProcessed(state.iterations() * state.range(0));
}

// Both names are turned into strings for the report, as in readWidth/manyDigits, while the shape
// function itself becomes the template argument.
#define VFOCUS_LONG_TEXT(function, shape)                                                          \
    BENCHMARK(function<shape>)                                                                     \
        ->Name(#function "/" #shape)                                                               \
        ->RangeMultiplier(10)                                                                      \
        ->Range(shortest, longest)                                                                 \
        ->Unit(benchmark::kMicrosecond)                                                            \
        ->Complexity(benchmark::oN)

VFOCUS_LONG_TEXT(readWidth, manyDigits);
VFOCUS_LONG_TEXT(readWidth, zerosThenOne);
VFOCUS_LONG_TEXT(readWidth, fractionZerosThenOne);
VFOCUS_LONG_TEXT(readWidth, spacesThenOne);
VFOCUS_LONG_TEXT(readWidth, oneThenSpaces);
// ReadPosition is given no decimal separator; the shape with a fraction is registered for
// ReadWidth alone.
VFOCUS_LONG_TEXT(readPosition, manyDigits);
VFOCUS_LONG_TEXT(readPosition, zerosThenOne);
VFOCUS_LONG_TEXT(readPosition, spacesThenOne);
VFOCUS_LONG_TEXT(readPosition, oneThenSpaces);

} // namespace

BENCHMARK_MAIN();
