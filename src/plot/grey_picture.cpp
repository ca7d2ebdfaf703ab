#include "plot/grey_picture.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <utility>

namespace plot {
namespace {

/// The mean of each step × step block of finite values (fewer at the right and bottom edges),
/// NaN for a block with none.
std::vector<float> blockMeans(const float *values, int width, int height, int step,
                              const GreyPicture &picture)
{
    const auto columns = static_cast<std::size_t>(picture.width);
    std::vector<float> means(columns * static_cast<std::size_t>(picture.height));
    std::vector<double> sums(columns);
    std::vector<int> counts(columns);
    for (int row = 0; row < picture.height; ++row) {
        std::fill(sums.begin(), sums.end(), 0.0);
        std::fill(counts.begin(), counts.end(), 0);
        const int lastY = std::min(height, (row + 1) * step);
        for (int y = row * step; y < lastY; ++y) {
            const float *line =
                values + static_cast<std::size_t>(y) * static_cast<std::size_t>(width);
            for (std::size_t column = 0; column < columns; ++column) {
                const int first = static_cast<int>(column) * step;
                const int last = std::min(width, first + step);
                for (int x = first; x < last; ++x)
                    if (std::isfinite(line[x])) {
                        sums[column] += line[x];
                        ++counts[column];
                    }
            }
        }
        float *out = means.data() + static_cast<std::size_t>(row) * columns;
        for (std::size_t column = 0; column < columns; ++column)
            out[column] = counts[column] > 0 ? static_cast<float>(sums[column] / counts[column])
                                             : std::numeric_limits<float>::quiet_NaN();
    }
    return means;
}

/// The median of a sample of `values`, and 1.4826 times the median absolute deviation about it:
/// the sky and its noise, which the stretch starts from.
std::pair<float, float> skyAndNoise(const std::vector<float> &values)
{
    const std::size_t step = std::max<std::size_t>(1, values.size() / 200000);
    std::vector<float> sample;
    for (std::size_t i = 0; i < values.size(); i += step)
        if (std::isfinite(values[i]))
            sample.push_back(values[i]);
    if (sample.empty())
        return {0, 1};
    const auto middle = sample.begin() + static_cast<std::ptrdiff_t>(sample.size() / 2);
    std::nth_element(sample.begin(), middle, sample.end());
    const float sky = *middle;
    for (float &value : sample)
        value = std::abs(value - sky);
    std::nth_element(sample.begin(), middle, sample.end());
    return {sky, std::max(1.4826f * *middle, 1e-6f)};
}

} // namespace

GreyPicture greyPicture(const float *values, std::size_t count, int width, int height)
{
    GreyPicture picture;
    if (width <= 0 || height <= 0 ||
        count < static_cast<std::size_t>(width) * static_cast<std::size_t>(height))
        return picture;
    const int step =
        std::max(1, (std::max(width, height) + largestPictureSide - 1) / largestPictureSide);
    picture.step = step;
    picture.width = (width + step - 1) / step;
    picture.height = (height + step - 1) / step;
    const std::vector<float> means = blockMeans(values, width, height, step, picture);
    // Dark sky, and stars bright well before they saturate: from a little below the sky to
    // thirty times its noise above it, with a square root to show the faint ones.
    const auto [sky, noise] = skyAndNoise(means);
    const float black = sky - 2 * noise, white = sky + 30 * noise;
    picture.pixels.resize(means.size());
    std::transform(means.begin(), means.end(), picture.pixels.begin(), [&](float value) {
        const float level =
            std::isfinite(value) ? std::clamp((value - black) / (white - black), 0.f, 1.f) : 0;
        return static_cast<std::uint8_t>(std::lround(255 * std::sqrt(level)));
    });
    return picture;
}

} // namespace plot
