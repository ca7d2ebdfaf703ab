#pragma once

#include "night/run_result.h"

#include <cstddef>
#include <optional>
#include <string>
#include <vector>

namespace night {

/// A fitted value and its standard error.
struct Estimate {
    double value = 0;
    /// NaN when the fit cannot tell: no run has a known sigma and none is left over to measure
    /// the scatter with.
    double sigma = 0;
};

/// One filter's part of the night.
struct FilterFocus {
    std::string filter;
    /// Its runs in the fit.
    std::size_t runs = 0;
    /// With a temperature coefficient: the filter's line at NightFit::referenceTemperature.
    /// Without one: the weighted mean best focus of its runs.
    Estimate focus;
    /// focus minus the reference filter's focus, its sigma from the fit's covariance (so the
    /// reference filter's own uncertainty is part of it); 0 ± 0 for the reference filter.
    Estimate offset;
};

/// A run whose best focus lies further off what the other runs say than a night that follows
/// the line puts any run (see NightFit).
struct OutlyingRun {
    /// Its index in the runs given to fitNight.
    std::size_t run = 0;
    /// Its best focus minus the line (or filter mean) fitted to every other run.
    double deviation = 0;
    /// The sigma the deviation is measured in: the run's own sigma, scaled by the other runs'
    /// residual scale, combined with the uncertainty of their line at the run's temperature.
    double sigma = 0;
};

/// What a night of runs says.
///
/// Best focus is fitted as focus = k·(T − T₀) + c_f: one slope k shared by every filter, one
/// intercept c_f per filter, so runs in different filters never pull on each other's line.
/// Each run weighs 1/sigma². A run with an unknown sigma weighs as if its sigma were the median
/// of the known ones; when no run has a known sigma, every run weighs the same.
///
/// Sigmas come from the covariance (AᵀWA)⁻¹ scaled by S² (see scale). A run's deviation from
/// the line fitted to all the other runs is measured in sigma = √(S₋²·σ² + v): σ its own sigma,
/// S₋ the other runs' scale, v the variance of their line at its temperature. Where S₋ is
/// measured that ratio follows Student's t with the other runs' n − p − 1 degrees of freedom,
/// and where it is 1 it lies within such a t. A run is outlying when the ratio lies beyond the
/// t quantile at which each of the n runs is tested at 1 % / n (Bonferroni, two-sided), as the
/// readings of one run are: a night that follows the line loses a run in about one night in a
/// hundred, fewer when the runs' sigmas hold. Judged against the others, a run far off cannot
/// hide by widening the scale it is judged with. A run that is the only one of its filter, or
/// without which the temperatures no longer vary, cannot be judged, nor can any run when the
/// others leave no degree of freedom. Outlying runs are left out of the fit, so that one run
/// gone wrong (a focuser that slipped, a cloud) neither moves the line nor widens every sigma,
/// unless leaving all of them out would leave a filter without runs or the temperatures without
/// spread.
struct NightFit {
    /// Steps per °C: how far best focus moves when the temperature rises by one degree. Nothing
    /// when the runs cannot give one; `refusal` then says why, and the filters' focus are their
    /// weighted means.
    std::optional<Estimate> temperatureCoefficient;
    std::string refusal;
    /// T₀, the mean temperature of the runs fitted, at which FilterFocus::focus is given; NaN
    /// without a coefficient.
    double referenceTemperature = 0;
    /// The share of the runs' weighted scatter about their filters' means that the temperature
    /// explains; NaN without a coefficient.
    double rSquared = 0;

    /// Whether the runs were weighted by 1/sigma² (false when no run has a known sigma).
    bool weighted = false;
    /// The sigma given to the runs in `assumedSigmaRuns` (in the order given), whose own is
    /// unknown; NaN when none.
    double assumedSigma = 0;
    std::vector<std::size_t> assumedSigmaRuns;
    /// S, the factor every sigma is scaled by. Weighted: √(χ²/(n − p)) when the runs scatter about
    /// the line more than their own sigmas say, else 1 (the Particle Data Group's scale factor;
    /// 1 also when no degree of freedom is left). Unweighted: the runs' residual standard
    /// deviation, in steps, NaN when no degree of freedom is left.
    double scale = 1;
    /// n − p: the runs fitted less the parameters (the slope and one intercept per filter).
    std::size_t degreesOfFreedom = 0;

    /// The filter the offsets are measured from.
    std::string referenceFilter;
    /// Every filter of the runs fitted, ordered by name.
    std::vector<FilterFocus> filters;

    /// The outlying runs, in the order given.
    std::vector<OutlyingRun> outliers;
    /// Whether they were left out of the fit.
    bool outliersLeftOut = false;
    /// Runs without a temperature, in the order given, left out of a fit that has a temperature
    /// coefficient; every
    /// other run is in the fit, unless it is outlying and outliersLeftOut.
    std::vector<std::size_t> withoutTemperature;
};

/// Fits the night's runs. `reference` names the filter the offsets are measured from; without
/// it, the filter with the most runs in the fit (the first by name of those with as many).
/// Temperatures closer together than rounding makes them count as one. Throws night::Error
/// when there is no run, when a run's best focus or temperature is not finite, when a run's
/// temperature is one no focuser meets (beyond -100 to 100 °C), when the runs' sigmas give
/// weights beyond double precision, or when no run fitted was made in the reference filter
/// asked for.
NightFit fitNight(const std::vector<RunResult> &runs,
                  const std::optional<std::string> &reference = std::nullopt);

} // namespace night
