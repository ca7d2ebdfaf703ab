#pragma once

// Frames drawn for the star rules' tests: a sky with noise, Moffat stars and Sérsic galaxies,
// each pixel the mean of 5 × 5 samples of its profile.

#include "measure/frame.h"

#include <algorithm>
#include <cmath>
#include <numbers>
#include <random>
#include <string>

namespace drawn {

/// A sky of `sky` with Gaussian noise of `noise` a pixel.
inline measure::Frame skyFrame(const std::string &name, int width, int height, double sky = 1000,
                               double noise = 10, unsigned seed = 11)
{
    measure::Frame frame;
    frame.file = name;
    frame.width = width;
    frame.height = height;
    std::mt19937 random(seed);
    std::normal_distribution<float> spread(0, static_cast<float>(noise));
    frame.pixels.resize(static_cast<std::size_t>(width) * static_cast<std::size_t>(height));
    for (float &pixel : frame.pixels)
        pixel = static_cast<float>(sky) + spread(random);
    return frame;
}

inline float &pixel(measure::Frame &frame, int x, int y)
{
    return frame.pixels[static_cast<std::size_t>(y) * static_cast<std::size_t>(frame.width) +
                        static_cast<std::size_t>(x)];
}

/// Adds `flux` spread by `profile(dx, dy)` (whose integral is 1) within `reach` of (x, y).
template <class Profile>
void addProfile(measure::Frame &frame, double x, double y, double reach, double flux,
                Profile profile)
{
    const int r = static_cast<int>(std::ceil(reach));
    for (int row = std::max(0, static_cast<int>(y) - r);
         row <= std::min(frame.height - 1, static_cast<int>(y) + r); ++row)
        for (int column = std::max(0, static_cast<int>(x) - r);
             column <= std::min(frame.width - 1, static_cast<int>(x) + r); ++column) {
            double light = 0;
            for (int i = 0; i < 5; ++i)
                for (int j = 0; j < 5; ++j)
                    light += profile(column + (j - 2) / 5.0 - x, row + (i - 2) / 5.0 - y);
            pixel(frame, column, row) += static_cast<float>(flux * light / 25);
        }
}

/// A round Moffat star of β `beta`.
inline void addStar(measure::Frame &frame, double x, double y, double fwhm, double flux,
                    double beta = 3)
{
    const double alpha = fwhm / (2 * std::sqrt(std::pow(2.0, 1 / beta) - 1));
    const double norm = (beta - 1) / (std::numbers::pi * alpha * alpha);
    addProfile(frame, x, y, 8 * fwhm, flux, [&](double dx, double dy) {
        return norm * std::pow(1 + (dx * dx + dy * dy) / (alpha * alpha), -beta);
    });
}

/// A Sérsic galaxy of index `n`, half-light radius `re` along its major axis, axis ratio `q`
/// and position angle `angle`, seen through seeing of Gaussian σ `seeing` (added in quadrature
/// to the radius, which is near enough for a test of size).
inline void addGalaxy(measure::Frame &frame, double x, double y, double re, double n, double q,
                      double angle, double flux, double seeing = 1)
{
    const double b = 2 * n - 1.0 / 3 + 0.009876 / n;
    const double c = std::cos(angle);
    const double s = std::sin(angle);
    double total = 0;
    const auto shape = [&](double dx, double dy) {
        const double u = dx * c + dy * s;
        const double v = (-dx * s + dy * c) / q;
        const double r = std::sqrt(u * u + v * v + seeing * seeing);
        return std::exp(-b * (std::pow(r / re, 1 / n) - 1));
    };
    const double reach = 8 * re;
    for (double dy = -reach; dy <= reach; dy += 0.2)
        for (double dx = -reach; dx <= reach; dx += 0.2)
            total += shape(dx, dy) * 0.04;
    addProfile(frame, x, y, reach, flux,
               [&](double dx, double dy) { return shape(dx, dy) / total; });
}

} // namespace drawn
