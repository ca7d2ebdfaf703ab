#pragma once

#include "fit/reading.h"

#include <cstddef>
#include <vector>

namespace fit {

/// A focus run checked and ready for fitting: its readings sorted by position, readings at one
/// position keeping their order in the file. Every model fits the same Run, so a run is checked
/// and sorted once however many models are fitted.
class Run {
public:
    /// Throws fit::Error when the readings cannot be fitted by any model: fewer than three, a
    /// value that is not finite, a negative width error, all at one position, or all of one width.
    explicit Run(std::vector<Reading> readings);

    /// The readings in position order.
    const std::vector<Reading> &readings() const noexcept { return sorted_; }
    std::size_t size() const noexcept { return sorted_.size(); }

    /// True when every reading has a positive width error: each then weighs 1 / error².
    bool weighted() const noexcept { return weighted_; }
    /// The weight of reading i (in position order): 1 / error², or 1 for an unweighted run.
    double weight(std::size_t i) const noexcept { return weights_[i]; }
    /// Every reading's width and √weight, in position order, side by side for the solvers.
    const std::vector<double> &widths() const noexcept { return widths_; }
    const std::vector<double> &rootWeights() const noexcept { return rootWeights_; }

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
    void sortByPosition();
    void scalePositions();
    void weighReadings();
    void sumWidths();
    void warnUnlessBracketed();

    std::vector<Reading> sorted_;
    std::vector<double> weights_;
    std::vector<double> rootWeights_;
    std::vector<double> widths_;
    std::vector<double> scaled_;
    bool weighted_ = false;
    double centre_ = 0;
    double halfSpan_ = 1;
    double meanWidth_ = 0;
    double totalSumOfSquares_ = 0;
    std::vector<Note> warnings_;
};

} // namespace fit
