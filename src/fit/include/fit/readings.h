#pragma once

#include "fit/reading.h"

#include <cstddef>
#include <initializer_list>
#include <iterator>
#include <optional>
#include <vector>

namespace fit {

/// The readings of a run held as columns: the positions side by side, the widths side by side,
/// the width errors only once a reading has one, and the lines as the few places where a
/// reading's line is not the one after the line of the reading before. A million readings of
/// a file of one reading a line take 16 bytes each, where a list of Reading takes 40; the fits
/// read the columns as they are.
///
/// A reading is handed out as a Reading made from the columns, by value.
class Readings {
public:
    class const_iterator;

    Readings() = default;
    Readings(std::initializer_list<Reading> readings);
    /// A list of readings, as callers that build a run by hand make one: not explicit, so that
    /// such a list is taken wherever Readings are.
    Readings(const std::vector<Reading> &readings);

    void push_back(const Reading &reading);
    /// Room for `count` readings, `withErrors` when they will carry width errors.
    void reserve(std::size_t count, bool withErrors);

    std::size_t size() const noexcept { return positions_.size(); }
    bool empty() const noexcept { return positions_.empty(); }

    Reading operator[](std::size_t i) const;
    Reading front() const { return (*this)[0]; }
    Reading back() const { return (*this)[size() - 1]; }
    const_iterator begin() const noexcept;
    const_iterator end() const noexcept;

    double position(std::size_t i) const noexcept { return positions_[i]; }
    double width(std::size_t i) const noexcept { return widths_[i]; }
    std::optional<double> error(std::size_t i) const;
    /// Whether any reading has a width error.
    bool hasErrors() const noexcept { return !errors_.empty(); }
    /// The line reading i came from; 0 for none.
    std::size_t line(std::size_t i) const noexcept;

    const std::vector<double> &positions() const noexcept { return positions_; }
    const std::vector<double> &widths() const noexcept { return widths_; }

    /// The same readings in a list.
    std::vector<Reading> list() const;

private:
    /// From reading `first` on, each reading's line is `line` plus how far the reading is
    /// from `first`; or 0 for every one when `line` is 0.
    struct LineStretch {
        std::size_t first = 0;
        std::size_t line = 0;
    };

    std::vector<double> positions_;
    std::vector<double> widths_;
    /// Empty until a reading has an error; then one for every reading, given_ saying which
    /// readings gave theirs.
    std::vector<double> errors_;
    std::vector<bool> given_;
    std::vector<LineStretch> lines_;
};

class Readings::const_iterator {
public:
    // Readings are made as they are read, so to the older algorithms, which want a reference
    // to each, this is an input iterator; to ranges it moves as a random-access one, as
    // std::views::iota's does.
    using iterator_category = std::input_iterator_tag;
    using iterator_concept = std::random_access_iterator_tag;
    using value_type = Reading;
    using difference_type = std::ptrdiff_t;
    using pointer = void;
    using reference = Reading;

    const_iterator() = default;
    const_iterator(const Readings *readings, std::size_t at) : readings_(readings), at_(at) {}

    Reading operator*() const { return (*readings_)[at_]; }
    Reading operator[](difference_type n) const
    {
        return (*readings_)[static_cast<std::size_t>(static_cast<difference_type>(at_) + n)];
    }
    const_iterator &operator++() { return ++at_, *this; }
    const_iterator operator++(int) { return {readings_, at_++}; }
    const_iterator &operator--() { return --at_, *this; }
    const_iterator operator--(int) { return {readings_, at_--}; }
    const_iterator &operator+=(difference_type n)
    {
        at_ = static_cast<std::size_t>(static_cast<difference_type>(at_) + n);
        return *this;
    }
    const_iterator &operator-=(difference_type n) { return *this += -n; }
    friend const_iterator operator+(const_iterator it, difference_type n) { return it += n; }
    friend const_iterator operator+(difference_type n, const_iterator it) { return it += n; }
    friend const_iterator operator-(const_iterator it, difference_type n) { return it -= n; }
    friend difference_type operator-(const const_iterator &a, const const_iterator &b)
    {
        return static_cast<difference_type>(a.at_) - static_cast<difference_type>(b.at_);
    }
    friend bool operator==(const const_iterator &a, const const_iterator &b)
    {
        return a.at_ == b.at_;
    }
    friend auto operator<=>(const const_iterator &a, const const_iterator &b)
    {
        return a.at_ <=> b.at_;
    }

private:
    const Readings *readings_ = nullptr;
    std::size_t at_ = 0;
};

inline Readings::const_iterator Readings::begin() const noexcept
{
    return {this, 0};
}
inline Readings::const_iterator Readings::end() const noexcept
{
    return {this, size()};
}

} // namespace fit
