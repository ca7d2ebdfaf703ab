#pragma once

// Seeded focus runs whose best focus is known, for measuring how often a fit's sigma and its
// outlier test say what they mean: the shape star widths follow (a hyperbola), one whose sides
// differ (one side 1.1 to 1.5 times as steep as the other), and each model's own shape, with noise
// in proportion to each width or equal across the run, and true width errors given on half of the
// runs.

#include "fit/model.h"
#include "fit/reading.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <random>
#include <vector>

namespace simulated {

enum class Shape { hyperbola, asymmetric, own };
enum class Noise { proportional, equal };

struct Run {
    std::vector<fit::Reading> readings;
    double focus = 0;
};

struct Recipe {
    Shape shape = Shape::hyperbola;
    /// The model whose own shape Shape::own draws.
    fit::Model own = fit::Model::hyperbola;
    std::size_t readings = 9;
    Noise noise = Noise::proportional;
    /// Whether the readings carry their true width errors.
    bool weighted = false;
};

/// One run of `recipe`: readings 100 steps apart from 10000, focus anywhere in the middle half
/// of the run, a bottom width of 1.5 to 3 that grows 3 to 5 times by the farther end, noise of
/// 2 to 5 % of each width (or of the mean width, for equal noise).
inline Run draw(const Recipe &recipe, std::mt19937_64 &random)
{
    const auto uniform = [&random](double low, double high) {
        return std::uniform_real_distribution<double>(low, high)(random);
    };
    const double first = 10000, step = 100;
    const double span = step * static_cast<double>(recipe.readings - 1);
    const double focus = uniform(first + span / 4, first + 3 * span / 4);
    const double bottom = uniform(1.5, 3);
    const double growth = uniform(3, 5);
    const double reach = std::max(focus - first, first + span - focus);
    // How much steeper one side is than the other, and which.
    const double unequal = uniform(1.1, 1.5);
    const bool steeperBelow = uniform(0, 1) < 0.5;
    const auto sideFactor = [&](double x) { return (x < focus) == steeperBelow ? unequal : 1.0; };
    const fit::Model shape = recipe.shape == Shape::own ? recipe.own : fit::Model::hyperbola;
    const bool sidesDiffer = recipe.shape == Shape::asymmetric ||
                             (recipe.shape == Shape::own && shape == fit::Model::trend);
    const auto width = [&](double x) {
        const double d =
            (x - focus) * (sidesDiffer ? sideFactor(x) : 1.0) / (sidesDiffer ? unequal : 1.0);
        switch (shape) {
        case fit::Model::v:
        case fit::Model::trend: return bottom * (1 + (growth - 1) * std::abs(d) / reach);
        case fit::Model::parabola: return bottom * (1 + (growth - 1) * d * d / (reach * reach));
        case fit::Model::hyperbola: break;
        }
        const double b = reach / std::sqrt(growth * growth - 1);
        return bottom * std::sqrt(1 + d * d / (b * b));
    };
    double meanWidth = 0;
    for (std::size_t i = 0; i < recipe.readings; ++i)
        meanWidth += width(first + step * static_cast<double>(i));
    meanWidth /= static_cast<double>(recipe.readings);
    const double share = uniform(0.02, 0.05);
    std::normal_distribution<double> normal;
    Run run;
    run.focus = focus;
    for (std::size_t i = 0; i < recipe.readings; ++i) {
        const double x = first + step * static_cast<double>(i);
        const double truth = width(x);
        const double sigma = share * (recipe.noise == Noise::proportional ? truth : meanWidth);
        fit::Reading reading{x, truth + sigma * normal(random), std::nullopt, i + 1};
        if (recipe.weighted)
            reading.error = sigma;
        run.readings.push_back(reading);
    }
    return run;
}

} // namespace simulated
