#include "fit/run.h"

#include "fit/error.h"
#include "fit/position_order.h"
#include "number_text.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <limits>
#include <memory>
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

/// `values` in `order`.
std::vector<double> ordered(const std::vector<double> &values,
                            const std::vector<std::uint32_t> &order)
{
    std::vector<double> sorted(order.size());
    for (std::size_t k = 0; k < order.size(); ++k)
        sorted[k] = values[order[k]];
    return sorted;
}

} // namespace

Run::Run(std::vector<Reading> readings) : readings_(std::move(readings))
{
    surveyReadings();
    scalePositions();
    weighReadings();
    sumWidths();
    warnUnlessBracketed();
}

Run::Run(const Run &inFileOrder, std::vector<std::uint32_t> order)
    : inFileOrder_(&inFileOrder), order_(std::move(order)),
      weights_(inFileOrder.weighted_ ? ordered(inFileOrder.weights_, order_)
                                     : std::vector<double>()),
      widths_(ordered(inFileOrder.widths_, order_)), scaled_(ordered(inFileOrder.scaled_, order_)),
      weighted_(inFileOrder.weighted_), centre_(inFileOrder.centre_),
      halfSpan_(inFileOrder.halfSpan_), warnings_(inFileOrder.warnings_)
{
    lowest_ = inFileOrder.lowest_;
    highest_ = inFileOrder.highest_;
    withError_ = inFileOrder.withError_;
    // Summed in position order, as for a run read in that order.
    sumWidths();
}

const Run &Run::inPositionOrder() const
{
    if (arrivedInOrder_)
        return *this;
    if (!ordered_.run) {
        // More readings than a 32-bit index counts would take hundreds of gigabytes.
        if (size() > std::numeric_limits<std::uint32_t>::max())
            throw Error("the run has more readings than vfocus can sort, " +
                        std::to_string(size()));
        // The positions sorted are freed before the sorted run's columns are made.
        std::vector<std::uint32_t> order = [this] {
            std::vector<double> positions(size());
            for (std::size_t i = 0; i < size(); ++i)
                positions[i] = readings_[i].position;
            return positionOrder(positions);
        }();
        ordered_.run = std::shared_ptr<const Run>(new Run(*this, std::move(order)));
    }
    return *ordered_.run;
}

const std::vector<Reading> &Run::readings() const
{
    const Run &ordered = inPositionOrder();
    if (!ordered.inFileOrder_)
        return ordered.readings_;
    if (ordered.orderedReadings_.empty()) {
        ordered.orderedReadings_.reserve(size());
        for (std::size_t i = 0; i < size(); ++i)
            ordered.orderedReadings_.push_back(ordered.reading(i));
    }
    return ordered.orderedReadings_;
}

void Run::surveyReadings()
{
    const std::size_t n = readings_.size();
    if (n < 3)
        throw Error("only " + std::to_string(n) +
                    (n == 1 ? " usable reading" : " usable readings") +
                    "; a fit needs at least 3, taken across focus");
    // One pass: each value checked, in file order; the widths and the positions (scaled later)
    // copied side by side; and the order, the ends and the first three positions that differ.
    widths_.resize(n);
    scaled_.resize(n);
    const Reading &first = readings_.front();
    bool widthsDiffer = false;
    lowest_ = highest_ = first.position;
    std::array<double, 3> distinct{first.position};
    std::size_t distinctCount = 1;
    for (std::size_t i = 0; i < n; ++i) {
        const Reading &reading = readings_[i];
        requireFinite(reading.position, "position", reading.line);
        requireFinite(reading.width, "width", reading.line);
        if (reading.error) {
            requireFinite(*reading.error, "width error", reading.line);
            if (*reading.error < 0)
                throw Error("the width error " + numberText(*reading.error) +
                                " is negative; give its size, or leave it out",
                            reading.line);
            if (*reading.error > 0)
                ++withError_;
        }
        widths_[i] = reading.width;
        scaled_[i] = reading.position;
        widthsDiffer = widthsDiffer || reading.width != first.width;
        const double position = reading.position;
        arrivedInOrder_ = arrivedInOrder_ && !(i > 0 && position < readings_[i - 1].position);
        if (position < lowest_) {
            lowest_ = position;
            lowestEnd_ = i;
        }
        if (position >= highest_) {
            highest_ = position;
            highestEnd_ = i;
        }
        const auto seen = distinct.begin() + static_cast<std::ptrdiff_t>(distinctCount);
        if (distinctCount < 3 && std::find(distinct.begin(), seen, position) == seen)
            distinct[distinctCount++] = position;
    }
    const std::string count = std::to_string(n);
    if (distinctCount == 1)
        throw Error("all " + count + " readings are at position " + numberText(first.position) +
                    "; a fit needs readings taken at different positions");
    if (!widthsDiffer)
        throw Error("all " + count + " widths are " + numberText(first.width) +
                    "; a fit needs widths that change across focus");
    // Three parameters or more need three positions or more: readings at two positions fix two
    // widths, through which every curve of a model passes alike.
    if (distinctCount < 3)
        throw Error("the readings are at only 2 positions, " + numberText(lowest_) + " and " +
                    numberText(highest_) + "; a fit needs readings at 3 or more positions");
}

void Run::scalePositions()
{
    // The midpoint and half the span, each formed so that neither overflows.
    centre_ = lowest_ / 2 + highest_ / 2;
    halfSpan_ = highest_ / 2 - lowest_ / 2;
    if (!(halfSpan_ > 0))
        throw Error("the positions " + numberText(lowest_) + " and " + numberText(highest_) +
                    " are too close together to fit");
    for (double &position : scaled_)
        position = (position - centre_) / halfSpan_;
}

void Run::weighReadings()
{
    const std::size_t n = size();
    const std::size_t withError = withError_;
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
            const Reading &at = readings_[i];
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
    // A run whose lowest width is at one end may not reach focus at all.
    const double lowestWidth = *std::min_element(widths_.begin(), widths_.end());
    const Reading &lowEnd = readings_[lowestEnd_];
    const Reading &highEnd = readings_[highestEnd_];
    if (lowEnd.width == lowestWidth)
        warnings_.push_back({"the lowest width is at the lowest position, " +
                                 numberText(lowEnd.position) +
                                 ": focus is not bracketed and may lie below the run",
                             lowEnd.line});
    else if (highEnd.width == lowestWidth)
        warnings_.push_back({"the lowest width is at the highest position, " +
                                 numberText(highEnd.position) +
                                 ": focus is not bracketed and may lie above the run",
                             highEnd.line});
}

} // namespace fit
