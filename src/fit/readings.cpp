/*
 * Keeps readings as parallel columns rather than as whole records, with line numbers held as
 * stretches of consecutive lines. Both constructors append through push_back, which keeps the
 * columns in step, and operator[] puts a Reading together again from them.
 */
#include "fit/readings.h"

#include <algorithm>

namespace fit {

Readings::Readings(std::initializer_list<Reading> readings)
{
    for (const Reading &reading : readings)
        push_back(reading);
}

Readings::Readings(const std::vector<Reading> &readings)
{
    const bool withErrors = std::any_of(readings.begin(), readings.end(),
                                        [](const Reading &reading) { return reading.error; });
    reserve(readings.size(), withErrors);
    for (const Reading &reading : readings)
        push_back(reading);
}

void Readings::reserve(std::size_t count, bool withErrors)
{
    positions_.reserve(count);
    widths_.reserve(count);
    if (withErrors) {
        errors_.reserve(count);
        given_.reserve(count);
    }
}

void Readings::push_back(const Reading &reading)
{
    const std::size_t i = size();
    // The line the last stretch gives reading i.
    const auto stretchLine = [&] {
        const LineStretch &last = lines_.back();
        return last.line == 0 ? 0 : last.line + (i - last.first);
    };
    if (lines_.empty() || reading.line != stretchLine())
        lines_.push_back({i, reading.line});
    // The first error given fills in the earlier readings as having none, so that index i fits
    // every column.
    if (reading.error && errors_.empty()) {
        errors_.resize(i);
        given_.resize(i);
    }
    // When reading 0 has an error, errors_ is still empty here, so reading.error must be tested
    // too.
    if (!errors_.empty() || reading.error) {
        errors_.push_back(reading.error.value_or(0));
        given_.push_back(reading.error.has_value());
    }
    positions_.push_back(reading.position);
    widths_.push_back(reading.width);
}

std::optional<double> Readings::error(std::size_t i) const
{
    // given_ tells a missing error from a given zero.
    if (errors_.empty() || !given_[i])
        return std::nullopt;
    return errors_[i];
}

std::size_t Readings::line(std::size_t i) const noexcept
{
    // The last stretch that starts at or before reading i.
    const auto after = std::upper_bound(
        lines_.begin(), lines_.end(), i,
        [](std::size_t index, const LineStretch &stretch) { return index < stretch.first; });
    // Needs i to be a stored reading's index; the first stretch starts at 0, so a previous one
    // exists.
    const LineStretch &stretch = *std::prev(after);
    return stretch.line == 0 ? 0 : stretch.line + (i - stretch.first);
}

Reading Readings::operator[](std::size_t i) const
{
    return {positions_[i], widths_[i], error(i), line(i)};
}

std::vector<Reading> Readings::list() const
{
    std::vector<Reading> list;
    list.reserve(size());
    for (const Reading &reading : *this)
        list.push_back(reading);
    return list;
}

} // namespace fit
