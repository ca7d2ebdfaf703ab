#pragma once

// The frame the reading tests measure, as values to store in any BITPIX.

#include <algorithm>
#include <cmath>
#include <random>
#include <utility>
#include <vector>

/// A 200 × 150 sky of 1000 with noise of 10 and round stars of the given peak above it.
inline std::vector<double> starField(double peak, double ceiling = 1e9)
{
    std::mt19937 random(7);
    std::normal_distribution<double> noise(0, 10);
    std::vector<double> pixels(200 * 150);
    for (int y = 0; y < 150; ++y)
        for (int x = 0; x < 200; ++x) {
            double v = 1000 + noise(random);
            for (const auto &[sx, sy] : {std::pair{50.3, 40.6}, {120.7, 70.2}, {70.1, 110.4}}) {
                const double r2 = (x - sx) * (x - sx) + (y - sy) * (y - sy);
                v += peak * std::pow(1 + r2 / 9, -3);
            }
            pixels[static_cast<std::size_t>(y * 200 + x)] = std::min(std::round(v), ceiling);
        }
    return pixels;
}
