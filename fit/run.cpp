#include "fit/run.h"

#include "fit/error.h"
#include "number_text.h"

#include <algorithm>
#include <cmath>
#include <string>

namespace fit {

namespace {

void requireFinite(double value, const char *what, std::size_t line)
{
    if (!std::isfinite(value))
        throw Error(std::string("the ") + what + " is " + numberText(value) +
                        "; every value must be a finite number",
                    line);
}

/// Checks the readings in one pass: throws for the first value that cannot be used, in file
/// order, and then for a run at one position or of one width.
void check(const std::vector<Reading> &readings)
{
    if (readings.size() < 3)
        throw Error("only " + std::to_string(readings.size()) +
                    (readings.size() == 1 ? " usable reading" : " usable readings") +
                    "; a fit needs at least 3, taken across focus");
    const Reading &first = readings.front();
    bool positionsDiffer = false;
    bool widthsDiffer = false;
    for (const Reading &reading : readings) {
        requireFinite(reading.position, "position", reading.line);
        requireFinite(reading.width, "width", reading.line);
        if (reading.error) {
            requireFinite(*reading.error, "width error", reading.line);
            if (*reading.error < 0)
                throw Error("the width error " + numberText(*reading.error) +
                                " is negative; give its size, or leave it out",
                            reading.line);
        }
        positionsDiffer = positionsDiffer || reading.position != first.position;
        widthsDiffer = widthsDiffer || reading.width != first.width;
    }
    const std::string count = std::to_string(readings.size());
    if (!positionsDiffer)
        throw Error("all " + count + " readings are at position " + numberText(first.position) +
                    "; a fit needs readings taken at different positions");
    if (!widthsDiffer)
        throw Error("all " + count + " widths are " + numberText(first.width) +
                    "; a fit needs widths that change across focus");
}

/// The order of `readings` by position, readings at one position in file order: order[k] is
/// the index of the k-th. Empty when they are in that order already, as runs usually arrive.
/// Sorts (position, index) pairs, which sit side by side, rather than the readings.
std::vector<std::size_t> positionOrder(const std::vector<Reading> &readings)
{
    const auto byPosition = [](const Reading &a, const Reading &b) {
        return a.position < b.position;
    };
    if (std::is_sorted(readings.begin(), readings.end(), byPosition))
        return {};
    const std::size_t n = readings.size();
    std::vector<std::pair<double, std::size_t>> pairs(n);
    for (std::size_t i = 0; i < n; ++i)
        pairs[i] = {readings[i].position, i};
    std::sort(pairs.begin(), pairs.end());
    std::vector<std::size_t> order(n);
    for (std::size_t k = 0; k < n; ++k)
        order[k] = pairs[k].second;
    return order;
}

} // namespace

Run::Run(std::vector<Reading> readings) : readings_(std::move(readings))
{
    check(readings_);
    order_ = positionOrder(readings_);
    requireThreePositions();
    scalePositions();
    weighReadings();
    sumWidths();
    warnUnlessBracketed();
}

void Run::requireThreePositions() const
{
    // Three parameters or more need three positions or more: readings at two positions fix two
    // widths, through which every curve of a model passes alike.
    const std::size_t n = size();
    const double lowest = readingAt(0).position;
    std::size_t i = 1;
    while (i < n && readingAt(i).position == lowest)
        ++i;
    const double second = readingAt(i).position;
    while (i < n && readingAt(i).position == second)
        ++i;
    if (i == n)
        throw Error("the readings are at only 2 positions, " + numberText(lowest) + " and " +
                    numberText(readingAt(n - 1).position) +
                    "; a fit needs readings at 3 or more positions");
}

void Run::scalePositions()
{
    const std::size_t n = size();
    const double lowest = reading(0).position;
    const double highest = reading(n - 1).position;
    // The midpoint and half the span, each formed so that neither overflows.
    centre_ = lowest / 2 + highest / 2;
    halfSpan_ = highest / 2 - lowest / 2;
    if (!(halfSpan_ > 0))
        throw Error("the positions " + numberText(lowest) + " and " + numberText(highest) +
                    " are too close together to fit");
    scaled_.resize(n);
    widths_.resize(n);
    for (std::size_t i = 0; i < n; ++i) {
        const Reading &at = readingAt(i);
        scaled_[i] = (at.position - centre_) / halfSpan_;
        widths_[i] = at.width;
    }
}

void Run::weighReadings()
{
    const std::size_t n = size();
    const auto withError = static_cast<std::size_t>(
        std::count_if(readings_.begin(), readings_.end(),
                      [](const Reading &reading) { return reading.error && *reading.error > 0; }));
    weighted_ = withError == n;
    if (weighted_) {
        // Only the errors' ratios matter to a fit: measured against the smallest, scaled by a
        // power of two, which is exact, they weigh the same in any unit, and the largest weight
        // is at most 4, so that no sum of weights overflows.
        const Reading &smallest = *std::min_element(
            readings_.begin(), readings_.end(),
            [](const Reading &a, const Reading &b) { return *a.error < *b.error; });
        int exponent = 0;
        std::frexp(*smallest.error, &exponent);
        weights_.resize(n);
        for (std::size_t i = 0; i < n; ++i) {
            const Reading &at = readingAt(i);
            const double relative = std::ldexp(*at.error, -exponent);
            weights_[i] = 1 / (relative * relative);
            if (!std::isnormal(weights_[i]))
                throw Error("the width error " + numberText(*at.error) +
                                " is too large beside the smallest, " +
                                numberText(*smallest.error) + ", to weigh the reading by",
                            at.line);
        }
    }
    if (!weighted_ && withError > 0) {
        warnings_.push_back({"only " + std::to_string(withError) + " of " + std::to_string(n) +
                             " readings have a positive width error; the fit is unweighted"});
    }
}

void Run::sumWidths()
{
    // West's weighted running mean and sum of squared deviations: one pass, and no sum of
    // squares of the widths themselves to cancel.
    double weightSum = 0;
    double mean = 0;
    double squares = 0;
    double sumOfSquares = 0;
    double largest = 0;
    for (std::size_t i = 0; i < size(); ++i) {
        const double w = weight(i);
        const double width = widths_[i];
        weightSum += w;
        const double deviation = width - mean;
        mean += w / weightSum * deviation;
        squares += w * deviation * (width - mean);
        sumOfSquares += w * width * width;
        largest = std::max(largest, std::abs(width));
    }
    meanWidth_ = mean;
    totalSumOfSquares_ = squares;
    // Every model sums squared widths: where they overflow, or the squares of the widths'
    // changes underflow, no fit is worth making.
    if (!std::isfinite(meanWidth_) || !std::isfinite(sumOfSquares) ||
        !std::isfinite(totalSumOfSquares_))
        throw Error("the widths are too large to fit (up to " + numberText(largest) +
                    "); give them in a smaller unit");
    if (!std::isnormal(totalSumOfSquares_))
        throw Error("the widths are too small to fit (up to " + numberText(largest) +
                    ", their changes too small to square); give them in a larger unit");
}

void Run::warnUnlessBracketed()
{
    // The first reading of the lowest width, and the last: a run whose lowest width is at one
    // end may not reach focus at all.
    const std::size_t n = size();
    std::size_t first = 0;
    std::size_t last = 0;
    for (std::size_t i = 1; i < n; ++i) {
        if (widths_[i] < widths_[first])
            first = last = i;
        else if (widths_[i] == widths_[first])
            last = i;
    }
    if (first == 0)
        warnings_.push_back({"the lowest width is at the lowest position, " +
                                 numberText(reading(0).position) +
                                 ": focus is not bracketed and may lie below the run",
                             reading(0).line});
    else if (last == n - 1)
        warnings_.push_back({"the lowest width is at the highest position, " +
                                 numberText(reading(n - 1).position) +
                                 ": focus is not bracketed and may lie above the run",
                             reading(n - 1).line});
}

} // namespace fit

namespace fit {

const std::vector<Reading> &Run::readings() const
{
    if (!order_.empty()) {
        // Each reading moved once, along the cycles of the order; a place filled is marked
        // with n.
        const std::size_t n = readings_.size();
        for (std::size_t start = 0; start < n; ++start) {
            if (order_[start] == n || order_[start] == start)
                continue;
            Reading held = std::move(readings_[start]);
            std::size_t place = start;
            for (;;) {
                const std::size_t from = order_[place];
                order_[place] = n;
                if (from == start) {
                    readings_[place] = std::move(held);
                    break;
                }
                readings_[place] = std::move(readings_[from]);
                place = from;
            }
        }
        order_.clear();
        order_.shrink_to_fit();
    }
    return readings_;
}

} // namespace fit
