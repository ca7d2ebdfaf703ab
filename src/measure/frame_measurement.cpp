// A frame's stars: detected, measured one by one, then judged against each other (blends,
// hot pixels and cosmic rays), and summed up in robust widths.

#include "detection.h"
#include "extended_objects.h"
#include "measure/measurement.h"
#include "median.h"
#include "pixel_memory.h"
#include "saturation_level.h"
#include "star_measure.h"

#include <algorithm>
#include <cmath>
#include <numeric>
#include <optional>
#include <utility>

namespace measure {

namespace {

// A star is at least sampled by its pixels: the sharpest has a FWHM of a pixel before it falls
// on them. The pixels widen every star (one of 0.6 px fits at 0.9), and that one fits at 1.15 px
// or more: a fit under a pixel followed the light of one or two pixels, a hot pixel or a cosmic
// ray. Its half-flux radius is 0.73 where it is centred on a pixel and 0.9 on a corner, but two
// or three lit pixels side by side have 0.6 to 0.8 (a single one 0.4): the half-flux radius alone
// tells specks only below 0.8, which a star of 1.2 px exceeds unless it is at the faintest.
constexpr double smallestStarFwhm = 1.0;
constexpr double smallestStarHfr = 0.8;
// Light whose half lies within a pixel of its centre is a star at the sampling limit or a speck
// of two or three pixels, and only a star's profile tells them apart.
constexpr double compactHfr = 1.0;
// A neighbour this bright, relative to a star, spoils the star's measuring circle.
constexpr double neighbourFraction = 0.02;
// A family of deblended detections whose light is this round (1 - b/a) is one object.
constexpr double roundFamily = 0.2;
// The median of this many stars is known to a tenth of their spread: fainter stars would add
// time and little precision.
constexpr std::size_t mostStarsMeasured = 150;
// A Moffat fit costs as much as measuring tens of stars; the median FWHM of the brightest
// accepted stars is as good as that of all of them.
constexpr std::size_t mostStarsFitted = 50;
// Measuring a family as one object costs a large circle; in a crowded field most families are
// stars run together, and after this many of them the rest are taken for blends too.
constexpr std::size_t mostBlendsMeasured = 20;
// Deblending splits a ring into a few arcs; a larger family is a crowd of stars.
constexpr std::size_t largestFamily = 8;

/// Narrower than a star can be (see smallestStarFwhm), by its half-flux radius or, once it is
/// fitted, its FWHM.
bool belowSamplingLimit(const Star &star)
{
    return star.hfr < smallestStarHfr || (star.fwhm && *star.fwhm < smallestStarFwhm);
}

/// The families of detections that deblending split from one object: those whose boxes
/// overlap, found with a union–find over the deblended ones.
std::vector<std::vector<std::size_t>> familiesOf(const std::vector<Detection> &list)
{
    std::vector<std::size_t> parent(list.size());
    std::iota(parent.begin(), parent.end(), std::size_t{0});
    const auto root = [&parent](std::size_t i) {
        while (parent[i] != i)
            i = parent[i] = parent[parent[i]];
        return i;
    };
    for (std::size_t i = 0; i < list.size(); ++i) {
        if (!list[i].deblended)
            continue;
        for (std::size_t j = i + 1; j < list.size(); ++j)
            if (list[j].deblended && list[i].xmin <= list[j].xmax && list[j].xmin <= list[i].xmax &&
                list[i].ymin <= list[j].ymax && list[j].ymin <= list[i].ymax)
                parent[root(j)] = root(i);
    }
    std::vector<std::vector<std::size_t>> families(list.size());
    for (std::size_t i = 0; i < list.size(); ++i)
        families[root(i)].push_back(i);
    std::erase_if(families, [](const auto &family) { return family.empty(); });
    return families;
}

/// One detection standing for a whole family: its boxes' union, at the centre of its light.
Detection unionOf(const std::vector<Detection> &list, const std::vector<std::size_t> &family)
{
    Detection whole = list[family.front()];
    double sum = 0;
    double x = 0;
    double y = 0;
    for (const std::size_t i : family) {
        const Detection &part = list[i];
        whole.xmin = std::min(whole.xmin, part.xmin);
        whole.xmax = std::max(whole.xmax, part.xmax);
        whole.ymin = std::min(whole.ymin, part.ymin);
        whole.ymax = std::max(whole.ymax, part.ymax);
        const double weight = std::max(part.flux, 0.0);
        sum += weight;
        x += weight * part.x;
        y += weight * part.y;
    }
    if (sum > 0) {
        whole.x = x / sum;
        whole.y = y / sum;
    }
    whole.flux = sum;
    return whole;
}

/// Why no star of the frame can be measured; `crowded` when its last ones were taken for blends
/// of a crowded field (see rejectCrowdedField).
std::string problemOf(const FrameMeasurement &measurement, bool crowded)
{
    if (measurement.stars.empty())
        return "no star can be measured: nothing stands out of the sky (detection at " +
               std::to_string(static_cast<int>(detectionThreshold)) + " times its noise)";
    std::string text = std::string("no star can be measured: ") +
                       (crowded ? "the field is too crowded: " : "") + "of " +
                       std::to_string(measurement.stars.size()) + " detections";
    const char *separator = ", ";
    const auto counts = rejectionCounts(measurement.stars);
    for (std::size_t i = 0; i < rejections.size(); ++i)
        if (counts[i] > 0) {
            text += separator + std::to_string(counts[i]) + " " + rejectionName(rejections[i]);
            separator = ", ";
        }
    return text;
}

/// The stars of a frame so far, each with the detections it stands for: itself, or the family
/// deblending split from it.
struct StarsFound {
    std::vector<Star> stars;
    std::vector<std::vector<std::size_t>> members;

    void add(const Star &star, std::vector<std::size_t> detections)
    {
        stars.push_back(star);
        members.push_back(std::move(detections));
    }
};

/// The indices of `families`, brightest first and in their own order among equals.
std::vector<std::size_t> brightestFirst(const std::vector<Detection> &list,
                                        const std::vector<std::vector<std::size_t>> &families)
{
    std::vector<double> familyFlux;
    for (const std::vector<std::size_t> &family : families)
        familyFlux.push_back(unionOf(list, family).flux);
    std::vector<std::size_t> order(families.size());
    std::iota(order.begin(), order.end(), std::size_t{0});
    std::stable_sort(order.begin(), order.end(),
                     [&](std::size_t a, std::size_t b) { return familyFlux[a] > familyFlux[b]; });
    return order;
}

/// A family measured as one star, when it is a defocused ring; nothing for stars run together.
/// Each family it measures and refuses counts in `blendsMeasured`: past mostBlendsMeasured of
/// them, the rest are taken for blends unmeasured.
std::optional<Star> ringOf(const Frame &frame, const Detections &detections,
                           const std::vector<std::size_t> &family, std::size_t &blendsMeasured)
{
    // A defocused ring breaks into arcs at the higher thresholds of deblending; as a whole it
    // is round, and not much larger than its largest arc. Stars run together are neither.
    const std::vector<Detection> &list = detections.list;
    const Detection whole = unionOf(list, family);
    double largestPart = 0;
    for (const std::size_t i : family)
        largestPart = std::max(largestPart, extentOf(list[i]));
    if (!(blendsMeasured < mostBlendsMeasured && family.size() <= largestFamily &&
          extentOf(whole) <= 2 * largestPart))
        return std::nullopt;
    Star star = measureStar(frame, detections, whole);
    if (star.rejection == Rejection::none && star.ellipticity < roundFamily)
        return star;
    ++blendsMeasured;
    return std::nullopt;
}

/// Each detection of a family of stars run together, as blended: where the stars are is all
/// that is worth knowing.
void addBlended(const std::vector<Detection> &list, const std::vector<std::size_t> &family,
                StarsFound &found)
{
    for (const std::size_t i : family) {
        Star star;
        star.x = list[i].x;
        star.y = list[i].y;
        star.flux = list[i].flux;
        star.rejection = Rejection::blended;
        found.add(star, {i});
    }
}

/// Every star of the detections measured, brightest first, until enough are accepted for a
/// median that more would not move.
StarsFound measureStars(const Frame &frame, const Detections &detections)
{
    const std::vector<Detection> &list = detections.list;
    const std::vector<std::vector<std::size_t>> families = familiesOf(list);
    StarsFound found;
    std::size_t measured = 0;
    std::size_t blendsMeasured = 0;
    for (const std::size_t f : brightestFirst(list, families)) {
        if (measured >= mostStarsMeasured)
            break;
        const std::vector<std::size_t> &family = families[f];
        if (family.size() == 1) {
            const Star star = measureStar(frame, detections, list[family.front()]);
            measured += star.rejection == Rejection::none ? 1 : 0;
            found.add(star, family);
        } else if (const std::optional<Star> ring =
                       ringOf(frame, detections, family, blendsMeasured)) {
            found.add(*ring, family);
            ++measured;
        } else {
            addBlended(list, family, found);
        }
    }
    return found;
}

/// Rejects as tiny the accepted stars smaller than a star can be, or far smaller than the
/// frame's typical star.
void rejectTiny(std::vector<Star> &stars)
{
    std::vector<double> candidates;
    for (const Star &star : stars)
        if (star.rejection == Rejection::none && !belowSamplingLimit(star))
            candidates.push_back(star.hfr);
    const double typical = candidates.empty() ? 0 : robustWidth(candidates)->value;
    for (Star &star : stars)
        if (star.rejection == Rejection::none &&
            (belowSamplingLimit(star) || star.hfr < 0.6 * typical))
            star.rejection = Rejection::tiny;
}

/// Rejects as blended the accepted stars with a neighbour inside their measuring circle, which
/// spoils it: a detection of another star, unless it is tiny (a hot pixel or a cosmic ray moves
/// the half-flux radius little) or far fainter.
void rejectCrowded(StarsFound &found, const std::vector<Detection> &list)
{
    std::vector<Star> &stars = found.stars;
    const std::vector<std::vector<std::size_t>> &members = found.members;
    std::vector<bool> tinyDetection(list.size(), false);
    for (std::size_t s = 0; s < stars.size(); ++s)
        if (stars[s].rejection == Rejection::tiny)
            for (const std::size_t i : members[s])
                tinyDetection[i] = true;
    for (std::size_t s = 0; s < stars.size(); ++s) {
        Star &star = stars[s];
        if (star.rejection != Rejection::none)
            continue;
        for (std::size_t i = 0; i < list.size(); ++i) {
            // The distance is never less than either of its sides: most detections are told
            // outside the circle without it.
            const double dx = list[i].x - star.x;
            const double dy = list[i].y - star.y;
            if (!(std::abs(dx) < star.radius && std::abs(dy) < star.radius) || tinyDetection[i] ||
                std::find(members[s].begin(), members[s].end(), i) != members[s].end())
                continue;
            if (std::hypot(dx, dy) < star.radius && list[i].flux > neighbourFraction * star.flux) {
                star.rejection = Rejection::blended;
                break;
            }
        }
    }
}

/// Rejects as blended every accepted star of a crowded field, and tells whether it did. Deblending
/// splits a crowded field into its stars until most detections are blended; the few objects left
/// alone are then stars run together past what deblending splits, measured with the unresolved
/// stars about them. A typical detection there is one star, and a star's half-flux radius lies
/// well within the reach of its detection's box (a fifth to two thirds of it on focus runs, at
/// every defocus): accepted stars whose typical half-flux radius exceeds that reach are blends.
bool rejectCrowdedField(std::vector<Star> &stars, const std::vector<Detection> &list)
{
    std::vector<double> hfrs;
    for (const Star &star : stars)
        if (star.rejection == Rejection::none)
            hfrs.push_back(star.hfr);
    const auto blended =
        static_cast<std::size_t>(std::count_if(stars.begin(), stars.end(), [](const Star &star) {
            return star.rejection == Rejection::blended;
        }));
    if (hfrs.empty() || 2 * blended <= stars.size())
        return false;
    std::vector<double> reaches;
    for (const Detection &detection : list)
        reaches.push_back(extentOf(detection));
    if (!(robustWidth(std::move(hfrs))->value > robustWidth(std::move(reaches))->value))
        return false;
    for (Star &star : stars)
        if (star.rejection == Rejection::none)
            star.rejection = Rejection::blended;
    return true;
}

/// Fits the first mostStarsFitted accepted stars, the brightest, with a Moffat profile for their
/// FWHM. A fit narrower than a star can be on compact light (see compactHfr) is a speck's, whose
/// half-flux radius is a speck's too: the star is rejected as tiny. On wider light it is a fit gone
/// wrong (wings with β under 1 spreading a blend), and the star keeps its half-flux radius alone.
/// Wider light counts among the fitted whatever its fit gives, so Profiles::forRejectionOnly
/// fits compact light alone and rejects the same stars.
void fitProfiles(const Frame &frame, std::vector<Star> &stars, Profiles profiles)
{
    std::size_t fitted = 0;
    for (Star &star : stars) {
        if (star.rejection != Rejection::none || fitted == mostStarsFitted)
            continue;
        if (profiles == Profiles::forRejectionOnly && star.hfr >= compactHfr) {
            ++fitted;
            continue;
        }
        fitProfile(frame, star);
        if (!belowSamplingLimit(star)) {
            ++fitted;
        } else if (star.hfr < compactHfr) {
            star.rejection = Rejection::tiny;
        } else {
            star.fwhm.reset();
            star.beta.reset();
            ++fitted;
        }
    }
}

/// Rejects as tiny every accepted star when all are compact (see compactHfr) and none has a
/// star's profile: specks' fits do not converge, or follow a pixel, and a frame where no such
/// light fits as a star holds specks alone.
void rejectSpeckField(std::vector<Star> &stars)
{
    for (const Star &star : stars)
        if (star.rejection == Rejection::none && (star.hfr >= compactHfr || star.fwhm))
            return;
    for (Star &star : stars)
        if (star.rejection == Rejection::none)
            star.rejection = Rejection::tiny;
}

/// The frame's widths over its accepted stars.
void setWidths(FrameMeasurement &measurement)
{
    std::vector<double> hfrs;
    std::vector<double> fwhms;
    for (const Star &star : measurement.stars) {
        if (star.rejection != Rejection::none)
            continue;
        hfrs.push_back(star.hfr);
        if (star.fwhm)
            fwhms.push_back(*star.fwhm);
    }
    measurement.accepted = hfrs.size();
    measurement.hfr = robustWidth(std::move(hfrs));
    measurement.fwhm = robustWidth(std::move(fwhms));
}

} // namespace

const char *rejectionName(Rejection rejection) noexcept
{
    switch (rejection) {
    case Rejection::none: return "accepted";
    case Rejection::saturated: return "saturated";
    case Rejection::edge: return "at the edge";
    case Rejection::blended: return "blended";
    case Rejection::tiny: return "too small";
    case Rejection::faint: return "too faint";
    case Rejection::extended: return "extended";
    }
    return "accepted";
}

std::array<std::size_t, rejections.size()> rejectionCounts(const std::vector<Star> &stars)
{
    std::array<std::size_t, rejections.size()> counts{};
    for (const Star &star : stars)
        for (std::size_t i = 0; i < rejections.size(); ++i)
            counts[i] += star.rejection == rejections[i] ? 1u : 0u;
    return counts;
}

std::optional<FrameWidth> robustWidth(std::vector<double> values)
{
    if (values.empty())
        return std::nullopt;
    FrameWidth width;
    width.stars = values.size();
    width.value = medianOf(values);
    for (double &value : values)
        value = std::abs(value - width.value);
    // A spread of two percent at least: stars are never measured better than that, and a
    // frame of a few identical widths would otherwise weigh without limit. Below three stars
    // the spread says little, so it is taken as a tenth of the width at least.
    double spread = std::max(1.4826 * medianOf(values), 0.02 * width.value);
    if (width.stars < 3)
        spread = std::max(spread, 0.1 * width.value);
    width.error = spread / std::sqrt(static_cast<double>(width.stars));
    return width;
}

FrameMeasurement measureFrame(const Frame &frame, const MeasureSettings &settings)
{
    keepFreedMemory();
    FrameMeasurement measurement;
    measurement.file = frame.file;
    measurement.width = frame.width;
    measurement.height = frame.height;
    measurement.header = frame.header;
    measurement.notes = frame.notes;
    Detections detections = detect(frame);
    measurement.background = detections.level;
    measurement.backgroundRms = detections.rms;
    detections.saturation =
        saturationLevel(frame, settings.saturation, detections.level, detections.rms);
    measurement.saturation = detections.saturation;
    StarsFound found = measureStars(frame, detections);
    rejectTiny(found.stars);
    rejectCrowded(found, detections.list);
    measurement.stars = std::move(found.stars);
    const bool crowded = rejectCrowdedField(measurement.stars, detections.list);
    rejectExtended(measurement.stars);
    fitProfiles(frame, measurement.stars, settings.profiles);
    rejectSpeckField(measurement.stars);
    if (settings.profiles == Profiles::forRejectionOnly)
        for (Star &star : measurement.stars) {
            // The few fitted are no FWHM of the frame's stars.
            star.fwhm.reset();
            star.beta.reset();
        }
    setWidths(measurement);
    if (measurement.accepted == 0)
        measurement.problem = problemOf(measurement, crowded);
    return measurement;
}

} // namespace measure
