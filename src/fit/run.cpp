#include "fit/run.h"

#include "fit/fit_error.h"
#include "fit/number_text.h"
#include "fit/position_order.h"
#include "normal_equations.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <limits>
#include <memory>
#include <string>
#include <system_error>
#include <thread>

namespace fit {

namespace {

/// Throws unless `value`, of reading i, is finite; the reading's line is looked up only then.
void requireFinite(double value, const char *what, const Readings &readings, std::size_t i)
{
    if (!std::isfinite(value))
        throw Error(std::string("the ") + what + " is " + numberText(value) +
                        "; every value must be a finite number",
                    readings.line(i));
}

/// `values` in `order`, gathered in shares on passThreads threads.
std::vector<double> ordered(const std::vector<double> &values,
                            const std::vector<std::uint32_t> &order)
{
    const std::size_t n = order.size();
    std::vector<double> sorted(n);
    const auto gather = [&](std::size_t first, std::size_t last) {
        for (std::size_t k = first; k < last; ++k)
            sorted[k] = values[order[k]];
    };
    const std::size_t threads = passThreads(n), share = (n + threads - 1) / threads;
    std::vector<std::jthread> helpers;
    for (std::size_t t = 1; t < threads; ++t) {
        const std::size_t first = std::min(n, t * share), last = std::min(n, (t + 1) * share);
        try {
            helpers.emplace_back(gather, first, last);
        } catch (const std::system_error &) {
            // No thread to be had: this one gathers that share too.
            gather(first, last);
        }
    }
    gather(0, std::min(n, share));
    return sorted;
}

} // namespace

Run::Run(Readings readings) : readings_(std::move(readings))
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
      orderedWidths_(ordered(inFileOrder.widths(), order_)),
      scaled_(ordered(inFileOrder.scaled_, order_)), weighted_(inFileOrder.weighted_),
      centre_(inFileOrder.centre_), halfSpan_(inFileOrder.halfSpan_),
      warnings_(inFileOrder.warnings_)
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
        ordered_.run =
            std::shared_ptr<const Run>(new Run(*this, positionOrder(readings_.positions())));
    }
    return *ordered_.run;
}

const Readings &Run::readings() const
{
    const Run &ordered = inPositionOrder();
    if (!ordered.inFileOrder_)
        return ordered.readings_;
    if (ordered.orderedReadings_.empty()) {
        ordered.orderedReadings_.reserve(size(), withError_ > 0);
        for (std::size_t i = 0; i < size(); ++i)
            ordered.orderedReadings_.push_back(ordered.reading(i));
    }
    return ordered.orderedReadings_;
}

void Run::surveyReadings()
{
    const std::size_t n = readings_.size();
    if (n < 3)
        throw Error((n == 0   ? std::string("no usable readings")
                     : n == 1 ? std::string("only 1 usable reading")
                              : "only " + std::to_string(n) + " usable readings") +
                    "; a fit needs at least 3, taken across focus");
    // One pass: each value checked, in file order; the positions copied, to be scaled later;
    // and the order, the ends and the first three positions that differ.
    const std::vector<double> &positions = readings_.positions();
    const std::vector<double> &widths = readings_.widths();
    scaled_.resize(n);
    const bool withErrors = readings_.hasErrors();
    const double firstWidth = widths.front();
    bool widthsDiffer = false;
    lowest_ = highest_ = positions.front();
    std::array<double, 3> distinct{positions.front()};
    std::size_t distinctCount = 1;
    for (std::size_t i = 0; i < n; ++i) {
        const double position = positions[i];
        const double width = widths[i];
        requireFinite(position, "position", readings_, i);
        requireFinite(width, "width", readings_, i);
        if (withErrors)
            if (const std::optional<double> error = readings_.error(i)) {
                requireFinite(*error, "width error", readings_, i);
                if (*error < 0)
                    throw Error("the width error " + numberText(*error) +
                                    " is negative; give its size, or leave it out",
                                readings_.line(i));
                withError_ += *error > 0;
            }
        widthsDiffer = widthsDiffer || width != firstWidth;
        scaled_[i] = position;
        arrivedInOrder_ = arrivedInOrder_ && !(i > 0 && position < positions[i - 1]);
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
        throw Error("all " + count + " readings are at position " + numberText(lowest_) +
                    "; a fit needs readings taken at different positions");
    if (!widthsDiffer)
        throw Error("all " + count + " widths are " + numberText(firstWidth) +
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
        // Every reading has an error here.
        double smallest = *readings_.error(0);
        for (std::size_t i = 1; i < n; ++i)
            smallest = std::min(smallest, *readings_.error(i));
        int exponent = 0;
        std::frexp(smallest, &exponent);
        weights_.resize(n);
        for (std::size_t i = 0; i < n; ++i) {
            const double error = *readings_.error(i);
            const double relative = std::ldexp(error, -exponent);
            weights_[i] = 1 / (relative * relative);
            if (!std::isnormal(weights_[i]))
                throw Error("the width error " + numberText(error) +
                                " is too large beside the smallest, " + numberText(smallest) +
                                ", to weigh the reading by",
                            readings_.line(i));
        }
    }
    if (!weighted_ && withError > 0) {
        warnings_.push_back({"only " + std::to_string(withError) + " of " + std::to_string(n) +
                             " readings have a positive width error; the fit is unweighted"});
    }
}

void Run::sumWidths()
{
    // Two passes, the weighted mean and then the squared deviations from it: each term of SST
    // is a square, so SST cannot come out below zero, as a running one-pass sum does where one
    // reading outweighs the others by orders of magnitude and the mean overshoots it by a
    // rounding.
    const std::array<long double, 3> sums =
        sharedBlockSums<3>(size(), [&](std::size_t i, std::array<double, 3> &sum) {
            const double w = weight(i);
            const double width = widths()[i];
            sum[0] += w;
            sum[1] += w * width;
            sum[2] += w * width * width;
        });
    const double mean = static_cast<double>(sums[1] / sums[0]);
    const double sumOfSquares = static_cast<double>(sums[2]);
    meanWidth_ = mean;
    totalSumOfSquares_ = static_cast<double>(
        sharedBlockSums<1>(size(), [&](std::size_t i, std::array<double, 1> &sum) {
            const double deviation = widths()[i] - mean;
            sum[0] += weight(i) * deviation * deviation;
        })[0]);
    // Every model sums squared widths: where they overflow, or the squares of the widths'
    // changes underflow, no fit is worth making.
    const auto largest = [this] {
        double most = 0;
        for (const double width : widths())
            most = std::max(most, std::abs(width));
        return numberText(most);
    };
    if (!std::isfinite(meanWidth_) || !std::isfinite(sumOfSquares) ||
        !std::isfinite(totalSumOfSquares_))
        throw Error("the widths are too large to fit (up to " + largest() +
                    "); give them in a smaller unit");
    if (!std::isnormal(totalSumOfSquares_))
        throw Error("the widths are too small to fit (up to " + largest() +
                    ", their changes too small to square); give them in a larger unit");
}

void Run::warnUnlessBracketed()
{
    // A run whose lowest width is at one end may not reach focus at all.
    const double lowestWidth = *std::min_element(widths().begin(), widths().end());
    const Reading lowEnd = readings_[lowestEnd_];
    const Reading highEnd = readings_[highestEnd_];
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
