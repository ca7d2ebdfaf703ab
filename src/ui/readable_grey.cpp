#include "ui/readable_grey.h"

#include <algorithm>
#include <cmath>

namespace ui {
namespace {

// The contrast of normal text that can be read at a glance is 4.5; a little more, so that the
// smoothed edges of thin glyphs, lighter than their colour, reach it too.
constexpr double readableContrast = 5;
constexpr int steps = 64;

double linear(double channel)
{
    return channel <= 0.04045 ? channel / 12.92 : std::pow((channel + 0.055) / 1.055, 2.4);
}

double luminance(QColor colour)
{
    return 0.2126 * linear(colour.redF()) + 0.7152 * linear(colour.greenF()) +
           0.0722 * linear(colour.blueF());
}

int mixed(int from, int to, int step)
{
    return from + (to - from) * step / steps;
}

} // namespace

double contrastRatio(QColor a, QColor b)
{
    const double la = luminance(a), lb = luminance(b);
    return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

QColor readableGrey(QColor grey, QColor text, QColor field)
{
    for (int step = 0; step < steps; ++step) {
        const QColor candidate(mixed(grey.red(), text.red(), step),
                               mixed(grey.green(), text.green(), step),
                               mixed(grey.blue(), text.blue(), step));
        if (contrastRatio(candidate, field) >= readableContrast)
            return candidate;
    }
    return text;
}

} // namespace ui
