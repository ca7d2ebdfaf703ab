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

void check(const std::vector<Reading> &readings)
{
    if (readings.size() < 3)
        throw Error("only " + std::to_string(readings.size()) +
                    (readings.size() == 1 ? " usable reading" : " usable readings") +
                    "; a fit needs at least 3, taken across focus");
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
    }
    const auto differs = [&](auto field) {
        return std::any_of(readings.begin(), readings.end(), [&](const Reading &reading) {
            return field(reading) != field(readings.front());
        });
    };
    const std::string count = std::to_string(readings.size());
    if (!differs([](const Reading &reading) { return reading.position; }))
        throw Error("all " + count + " readings are at position " +
                    numberText(readings.front().position) +
                    "; a fit needs readings taken at different positions");
    if (!differs([](const Reading &reading) { return reading.width; }))
        throw Error("all " + count + " widths are " + numberText(readings.front().width) +
                    "; a fit needs widths that change across focus");
}

} // namespace

Run::Run(std::vector<Reading> readings) : sorted_(std::move(readings))
{
    check(sorted_);
    sortByPosition();
    scalePositions();
    weighReadings();
    sumWidths();
    warnUnlessBracketed();
}

void Run::sortByPosition()
{
    const auto byPosition = [](const Reading &a, const Reading &b) {
        return a.position < b.position;
    };
    // Runs usually arrive in order; stable_sort keeps readings at one position in file order.
    if (!std::is_sorted(sorted_.begin(), sorted_.end(), byPosition))
        std::stable_sort(sorted_.begin(), sorted_.end(), byPosition);
    // Three parameters or more need three positions or more: readings at two positions fix two
    // widths, through which every curve of a model passes alike.
    const auto above =
        std::upper_bound(sorted_.begin(), sorted_.end(), sorted_.front(), byPosition);
    if (std::upper_bound(above, sorted_.end(), *above, byPosition) == sorted_.end())
        throw Error("the readings are at only 2 positions, " +
                    numberText(sorted_.front().position) + " and " +
                    numberText(sorted_.back().position) +
                    "; a fit needs readings at 3 or more positions");
}

void Run::scalePositions()
{
    const double lowest = sorted_.front().position;
    const double highest = sorted_.back().position;
    // The midpoint and half the span, each formed so that neither overflows.
    centre_ = lowest / 2 + highest / 2;
    halfSpan_ = highest / 2 - lowest / 2;
    if (!(halfSpan_ > 0))
        throw Error("the positions " + numberText(lowest) + " and " + numberText(highest) +
                    " are too close together to fit");
    scaled_.resize(sorted_.size());
    widths_.resize(sorted_.size());
    for (std::size_t i = 0; i < sorted_.size(); ++i) {
        scaled_[i] = (sorted_[i].position - centre_) / halfSpan_;
        widths_[i] = sorted_[i].width;
    }
}

void Run::weighReadings()
{
    const std::size_t n = sorted_.size();
    const auto withError = static_cast<std::size_t>(
        std::count_if(sorted_.begin(), sorted_.end(),
                      [](const Reading &reading) { return reading.error && *reading.error > 0; }));
    weighted_ = withError == n;
    weights_.assign(n, 1.0);
    if (weighted_) {
        // Only the errors' ratios matter to a fit: measured against the smallest, scaled by a
        // power of two, which is exact, they weigh the same in any unit, and the largest weight
        // is at most 4, so that no sum of weights overflows.
        const Reading &smallest = *std::min_element(
            sorted_.begin(), sorted_.end(),
            [](const Reading &a, const Reading &b) { return *a.error < *b.error; });
        int exponent = 0;
        std::frexp(*smallest.error, &exponent);
        for (std::size_t i = 0; i < n; ++i) {
            const double relative = std::ldexp(*sorted_[i].error, -exponent);
            weights_[i] = 1 / (relative * relative);
            if (!std::isnormal(weights_[i]))
                throw Error("the width error " + numberText(*sorted_[i].error) +
                                " is too large beside the smallest, " +
                                numberText(*smallest.error) + ", to weigh the reading by",
                            sorted_[i].line);
        }
    }
    rootWeights_.resize(n);
    for (std::size_t i = 0; i < n; ++i)
        rootWeights_[i] = std::sqrt(weights_[i]);
    if (!weighted_ && withError > 0) {
        warnings_.push_back({"only " + std::to_string(withError) + " of " + std::to_string(n) +
                             " readings have a positive width error; the fit is unweighted"});
    }
}

void Run::sumWidths()
{
    double weightSum = 0;
    double weightedWidthSum = 0;
    double largest = 0;
    for (std::size_t i = 0; i < sorted_.size(); ++i) {
        weightSum += weights_[i];
        weightedWidthSum += weights_[i] * widths_[i];
        largest = std::max(largest, std::abs(widths_[i]));
    }
    meanWidth_ = weightedWidthSum / weightSum;
    totalSumOfSquares_ = 0;
    double sumOfSquares = 0;
    for (std::size_t i = 0; i < sorted_.size(); ++i) {
        const double deviation = widths_[i] - meanWidth_;
        totalSumOfSquares_ += weights_[i] * deviation * deviation;
        sumOfSquares += weights_[i] * widths_[i] * widths_[i];
    }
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
    const std::size_t n = sorted_.size();
    std::size_t first = 0;
    std::size_t last = 0;
    for (std::size_t i = 1; i < n; ++i) {
        if (sorted_[i].width < sorted_[first].width)
            first = last = i;
        else if (sorted_[i].width == sorted_[first].width)
            last = i;
    }
    if (first == 0)
        warnings_.push_back({"the lowest width is at the lowest position, " +
                                 numberText(sorted_.front().position) +
                                 ": focus is not bracketed and may lie below the run",
                             sorted_.front().line});
    else if (last == n - 1)
        warnings_.push_back({"the lowest width is at the highest position, " +
                                 numberText(sorted_.back().position) +
                                 ": focus is not bracketed and may lie above the run",
                             sorted_.back().line});
}

} // namespace fit
