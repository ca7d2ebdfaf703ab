#pragma once

#include "fit/reading.h"
#include "fit/readings.h"

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

namespace fit {

/// A focus run checked and ready for fitting. Every model fits the same Run, so a run is
/// checked once however many models are fitted.
///
/// The per-reading accessors (reading, weight, widths, scaled) take the readings in the run's
/// own order: the file's. The models fit inPositionOrder(), the same run sorted by position, so
/// that a fit does not hang on the order of the file's lines, not even by its rounding.
class Run {
public:
    /// Throws fit::Error when the readings cannot be fitted by any model: fewer than three, a
    /// value that is not finite, a negative width error, all at one position, or all of one width.
    explicit Run(Readings readings);

    /// The readings in position order, readings at one position keeping their order in the
    /// file: inPositionOrder()'s. For a run that arrived out of order they are gathered on the
    /// first call, as inPositionOrder() is.
    const Readings &readings() const;
    /// Reading i in the run's own order.
    Reading reading(std::size_t i) const
    {
        return inFileOrder_ ? inFileOrder_->readings_[order_[i]] : readings_[i];
    }
    std::size_t size() const noexcept { return scaled_.size(); }

    /// Whether the readings arrived in position order, as runs usually do.
    bool inOrder() const noexcept { return arrivedInOrder_; }
    /// This run when it is in position order, else the same run sorted by position, made on the
    /// first call: which is therefore not safe alongside other calls on the same Run.
    const Run &inPositionOrder() const;

    /// The lowest and the highest position.
    double lowestPosition() const noexcept { return lowest_; }
    double highestPosition() const noexcept { return highest_; }

    /// True when every reading has a positive width error: each then weighs 1 / error².
    bool weighted() const noexcept { return weighted_; }
    /// The weight of reading i: 1 / error², or 1 for an unweighted run.
    double weight(std::size_t i) const noexcept { return weighted_ ? weights_[i] : 1.0; }
    /// √weight(i): what a least-squares row is multiplied by to weigh it.
    double rootWeight(std::size_t i) const noexcept
    {
        return weighted_ ? std::sqrt(weights_[i]) : 1.0;
    }
    /// Every reading's width, side by side for the solvers.
    const std::vector<double> &widths() const noexcept
    {
        return inFileOrder_ ? orderedWidths_ : readings_.widths();
    }

    /// Positions are fitted as u = (position - centre) / halfSpan, which maps the run onto
    /// [-1, 1] and keeps the least-squares problems well conditioned however far from zero the
    /// focuser works.
    double centre() const noexcept { return centre_; }
    double halfSpan() const noexcept { return halfSpan_; }
    double scaled(std::size_t i) const noexcept { return scaled_[i]; }

    /// The weighted mean of the widths, and the weighted sum of squared deviations from it
    /// (SST): what R² and the split search measure a fit against.
    double meanWidth() const noexcept { return meanWidth_; }
    double totalSumOfSquares() const noexcept { return totalSumOfSquares_; }

    /// Warnings about the run itself, which every fit of it repeats: focus not bracketed, width
    /// errors on only some readings.
    const std::vector<Note> &warnings() const noexcept { return warnings_; }

private:
    /// The run sorted by position, which takes its readings from `inFileOrder` through the
    /// order it sorts them in.
    explicit Run(const Run &inFileOrder, std::vector<std::uint32_t> order);

    /// The sorted run a Run keeps once made. A copy of a Run makes its own: the one kept refers
    /// to the Run that made it.
    struct OrderedCopy {
        std::shared_ptr<const Run> run;
        OrderedCopy() = default;
        OrderedCopy(const OrderedCopy &) noexcept {}
        OrderedCopy &operator=(const OrderedCopy &) noexcept
        {
            run.reset();
            return *this;
        }
    };

    void surveyReadings();
    void scalePositions();
    void weighReadings();
    void sumWidths();
    void warnUnlessBracketed();

    /// The readings, in file order; empty in a sorted run, which has inFileOrder_'s instead.
    Readings readings_;
    /// A sorted run's run in file order, and for each of its readings the index of that
    /// reading there: 4 bytes a reading, where a copy of the readings would take 16 or more.
    const Run *inFileOrder_ = nullptr;
    std::vector<std::uint32_t> order_;
    /// A sorted run's readings in position order, once readings() has been asked for them.
    mutable Readings orderedReadings_;
    /// The run sorted by position, once inPositionOrder() has made it for a run that arrived out
    /// of order.
    mutable OrderedCopy ordered_;
    bool arrivedInOrder_ = true;
    double lowest_ = 0;
    double highest_ = 0;
    /// In file order, the first reading at the lowest position and the last at the highest:
    /// the two ends of the run sorted by position.
    std::size_t lowestEnd_ = 0;
    std::size_t highestEnd_ = 0;
    /// How many readings have a positive width error.
    std::size_t withError_ = 0;
    /// Only for a weighted run.
    std::vector<double> weights_;
    /// A sorted run's widths in position order; a run in file order has its readings' own.
    std::vector<double> orderedWidths_;
    std::vector<double> scaled_;
    bool weighted_ = false;
    double centre_ = 0;
    double halfSpan_ = 1;
    double meanWidth_ = 0;
    double totalSumOfSquares_ = 0;
    std::vector<Note> warnings_;
};

} // namespace fit
