#pragma once

// Each model's parameters as named fields. A shape describes the curve in any units: the fits
// solve for it in the run's scaled positions and report it in positions, and the one width
// formula of each model (models.cpp) reads either.

#include <span>
#include <tuple>
#include <vector>

namespace fit {

/// w = max(A - m·x, m·x - B): falling and rising lines of one slope.
struct VShape {
    double a = 0, b = 0, m = 0;
    auto fields() { return std::tie(a, b, m); }
};

/// w = max(left_intercept + left_slope·x, right_intercept + right_slope·x).
struct TrendShape {
    double leftIntercept = 0, leftSlope = 0, rightIntercept = 0, rightSlope = 0;
    auto fields() { return std::tie(leftIntercept, leftSlope, rightIntercept, rightSlope); }
};

/// w = a·√(1 + ((x - c)/b)²).
struct HyperbolaShape {
    double a = 0, b = 0, c = 0;
    auto fields() { return std::tie(a, b, c); }
};

/// w = p0 + p1·x + p2·x².
struct ParabolaShape {
    double p0 = 0, p1 = 0, p2 = 0;
    auto fields() { return std::tie(p0, p1, p2); }
};

template <class Shape>
inline constexpr std::size_t fieldCount = std::tuple_size_v<decltype(Shape{}.fields())>;

/// The shape's fields in their order, as Fit::parameters lists them.
template <class Shape> std::vector<double> valuesOf(Shape shape)
{
    return std::apply([](auto... field) { return std::vector<double>{field...}; }, shape.fields());
}

/// The shape whose fields are `values`, in their order; values.size() is fieldCount<Shape>.
template <class Shape> Shape shapeOf(std::span<const double> values)
{
    Shape shape;
    std::size_t i = 0;
    std::apply([&](auto &...field) { ((field = values[i++]), ...); }, shape.fields());
    return shape;
}

} // namespace fit
