// The floor vfocus-fit is measured against: the least a program must do to fit a focus run of
// "position,width" lines. One read of the whole file, one forward scan with std::from_chars, the
// positions scaled onto [-1, 1], and then
//   hyperbola: Levenberg–Marquardt on the 3 x 3 normal equations, one fused pass per iteration
//              giving SSE, JᵀJ and Jᵀr at the trial point, started from a parabola through w²
//              of a thousand readings, and stopped by vfocus-fit's test;
//   parabola:  its five power sums and one more pass for the residuals.
// No checks beyond what the arithmetic needs, no messages, no warnings. It prints best focus and
// its standard error, which the benchmark compares with vfocus-fit's.
//
// Usage: vfocus-fit-floor hyperbola|parabola FILE

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <string_view>
#include <vector>

namespace {

using Matrix3 = std::array<std::array<long double, 3>, 3>;
using Vector3 = std::array<long double, 3>;

std::vector<char> readWhole(const char *path)
{
    const int fd = open(path, O_RDONLY);
    struct stat status {};
    if (fd < 0 || fstat(fd, &status) != 0)
        return {};
    std::vector<char> bytes(static_cast<std::size_t>(status.st_size));
    std::size_t done = 0;
    while (done < bytes.size()) {
        const ssize_t got = read(fd, bytes.data() + done, bytes.size() - done);
        if (got <= 0)
            break;
        done += static_cast<std::size_t>(got);
    }
    close(fd);
    bytes.resize(done);
    return bytes;
}

/// Solves a x = b for a symmetric positive definite 3 x 3 a by Cholesky; false when it is not.
bool solve3(const Matrix3 &a, const Vector3 &b, Vector3 &x)
{
    long double l[3][3] = {};
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j <= i; ++j) {
            long double sum = a[static_cast<std::size_t>(i)][static_cast<std::size_t>(j)];
            for (int k = 0; k < j; ++k)
                sum -= l[i][k] * l[j][k];
            if (i == j) {
                if (!(sum > 0))
                    return false;
                l[i][i] = std::sqrt(sum);
            } else {
                l[i][j] = sum / l[j][j];
            }
        }
    long double y[3];
    for (int i = 0; i < 3; ++i) {
        long double sum = b[static_cast<std::size_t>(i)];
        for (int k = 0; k < i; ++k)
            sum -= l[i][k] * y[k];
        y[i] = sum / l[i][i];
    }
    for (int i = 2; i >= 0; --i) {
        long double sum = y[i];
        for (int k = i + 1; k < 3; ++k)
            sum -= l[k][i] * x[static_cast<std::size_t>(k)];
        x[static_cast<std::size_t>(i)] = sum / l[i][i];
    }
    return true;
}

/// The (2, 2) element of a⁻¹: the variance factor of the third parameter.
long double inverseCorner(const Matrix3 &a)
{
    Vector3 x{};
    solve3(a, {0, 0, 1}, x);
    return x[2];
}

struct Pass {
    long double sse = 0;
    Matrix3 normal{};
    Vector3 gradient{};
};

/// One pass over the run at p = (a, b, c): SSE, JᵀJ and Jᵀr of w = a·√(1 + ((u - c)/b)²).
Pass hyperbolaPass(const std::vector<double> &u, const std::vector<double> &w, const Vector3 &p)
{
    Pass pass;
    const double a = static_cast<double>(p[0]), inverseB = static_cast<double>(1 / p[1]),
                 c = static_cast<double>(p[2]);
    double sse = 0, n00 = 0, n01 = 0, n02 = 0, n11 = 0, n12 = 0, n22 = 0, g0 = 0, g1 = 0, g2 = 0;
    for (std::size_t i = 0; i < u.size(); ++i) {
        const double t = (u[i] - c) * inverseB;
        const double h = std::sqrt(1 + t * t);
        const double r = a * h - w[i];
        const double k = a * inverseB / h;
        const double j0 = h, j1 = -k * t * t, j2 = -k * t;
        sse += r * r;
        n00 += j0 * j0, n01 += j0 * j1, n02 += j0 * j2;
        n11 += j1 * j1, n12 += j1 * j2, n22 += j2 * j2;
        g0 += j0 * r, g1 += j1 * r, g2 += j2 * r;
    }
    pass.sse = sse;
    pass.normal = {{{n00, n01, n02}, {n01, n11, n12}, {n02, n12, n22}}};
    pass.gradient = {g0, g1, g2};
    return pass;
}

/// The least-squares parabola y = q0 + q1·u + q2·u² from power sums.
bool parabolaThrough(const std::vector<double> &u, const std::vector<double> &y, Vector3 &q,
                     Matrix3 &normal)
{
    long double s[5] = {}, t[3] = {};
    for (std::size_t i = 0; i < u.size(); ++i) {
        const long double x = u[i], x2 = x * x;
        s[0] += 1, s[1] += x, s[2] += x2, s[3] += x2 * x, s[4] += x2 * x2;
        t[0] += y[i], t[1] += x * y[i], t[2] += x2 * y[i];
    }
    normal = {{{s[0], s[1], s[2]}, {s[1], s[2], s[3]}, {s[2], s[3], s[4]}}};
    return solve3(normal, {t[0], t[1], t[2]}, q);
}

/// A run's readings; scale() puts their positions onto [-1, 1] about `centre` by `halfSpan`.
struct Run {
    std::vector<double> u, w;
    double lowest = INFINITY, highest = -INFINITY;
    double centre = 0, halfSpan = 0;
};

/// The "position,width" lines of `bytes` in one forward scan, skipping any other line.
Run scanRun(const std::vector<char> &bytes)
{
    Run run;
    run.u.reserve(bytes.size() / 12);
    run.w.reserve(bytes.size() / 12);
    const char *p = bytes.data(), *end = bytes.data() + bytes.size();
    while (p < end) {
        double position = 0, width = 0;
        auto [afterPosition, positionError] = std::from_chars(p, end, position);
        if (positionError == std::errc() && afterPosition < end && *afterPosition == ',') {
            auto [afterWidth, widthError] = std::from_chars(afterPosition + 1, end, width);
            if (widthError == std::errc()) {
                run.u.push_back(position);
                run.w.push_back(width);
                run.lowest = std::min(run.lowest, position);
                run.highest = std::max(run.highest, position);
            }
            p = afterWidth;
        }
        p = static_cast<const char *>(std::memchr(p, '\n', static_cast<std::size_t>(end - p)));
        if (p == nullptr)
            break;
        ++p;
    }
    return run;
}

void scale(Run &run)
{
    run.centre = (run.lowest + run.highest) / 2;
    run.halfSpan = (run.highest - run.lowest) / 2;
    for (double &position : run.u)
        position = (position - run.centre) / run.halfSpan;
}

/// Best focus on the scaled positions, and its variance.
struct Focus {
    long double best = 0, variance = 0;
};

bool parabolaFocus(const Run &run, Focus &focus)
{
    const std::vector<double> &x = run.u, &w = run.w;
    const auto n = static_cast<long double>(x.size());
    Vector3 q{};
    Matrix3 normal{};
    if (!parabolaThrough(x, w, q, normal))
        return false;
    long double sse = 0;
    for (std::size_t i = 0; i < x.size(); ++i) {
        const long double r = q[0] + (q[1] + q[2] * x[i]) * x[i] - w[i];
        sse += r * r;
    }
    focus.best = -q[1] / (2 * q[2]);
    // Delta method on best = -q1 / 2q2.
    const Vector3 gradient{0, -1 / (2 * q[2]), q[1] / (2 * q[2] * q[2])};
    long double variance = 0;
    for (std::size_t i = 0; i < 3; ++i) {
        Vector3 column{};
        Vector3 unit{};
        unit[i] = 1;
        solve3(normal, unit, column);
        for (std::size_t j = 0; j < 3; ++j)
            variance += gradient[i] * column[j] * gradient[j];
    }
    variance *= sse / (n - 3);
    focus.variance = variance;
    return true;
}

/// The hyperbola's start: w² is the parabola a² + (a/b)²·(u - c)², through about a thousand
/// readings spread over the run, as vfocus-fit starts.
bool hyperbolaStart(const Run &run, Vector3 &params)
{
    const std::vector<double> &x = run.u, &w = run.w;
    const std::size_t stride = std::max<std::size_t>(1, x.size() / 1024);
    std::vector<double> someU, squares;
    for (std::size_t i = 0; i < w.size(); i += stride) {
        someU.push_back(x[i]);
        squares.push_back(w[i] * w[i]);
    }
    Vector3 q{};
    Matrix3 unused{};
    if (!parabolaThrough(someU, squares, q, unused) || !(q[2] > 0))
        return false;
    const long double c0 = -q[1] / (2 * q[2]);
    const long double a2 = q[0] - q[2] * c0 * c0;
    if (!(a2 > 0))
        return false;
    params = {std::sqrt(a2), std::sqrt(a2 / q[2]), c0};
    return true;
}

/// Levenberg–Marquardt from `params`, stopped by vfocus-fit's test or after 200 iterations:
/// the pass at the parameters it ends at, into `pass`; false when a step cannot be solved.
bool levenbergMarquardt(const Run &run, Vector3 &params, Pass &pass)
{
    const std::vector<double> &x = run.u, &w = run.w;
    pass = hyperbolaPass(x, w, params);
    long double lambda = 1e-3L;
    for (int iteration = 0; iteration < 200; ++iteration) {
        Matrix3 damped = pass.normal;
        for (std::size_t i = 0; i < 3; ++i)
            damped[i][i] *= 1 + lambda;
        Vector3 step{};
        if (!solve3(damped, {-pass.gradient[0], -pass.gradient[1], -pass.gradient[2]}, step))
            return false;
        const Vector3 trial{params[0] + step[0], params[1] + step[1], params[2] + step[2]};
        const Pass trialPass = hyperbolaPass(x, w, trial);
        if (trialPass.sse < pass.sse) {
            // vfocus-fit's own test: the SSE falls by no more than a relative 10⁻¹².
            const bool done = pass.sse - trialPass.sse <= 1e-12L * pass.sse;
            params = trial;
            pass = trialPass;
            lambda /= 10;
            if (done)
                break;
        } else {
            // A step too small to change the parameters in double precision: converged.
            long double largest = 0;
            for (std::size_t i = 0; i < 3; ++i)
                largest = std::max(largest, std::abs(step[i]) / (std::abs(params[i]) + 1e-300L));
            if (largest < 1e-13L)
                break;
            lambda *= 10;
        }
    }
    return true;
}

bool hyperbolaFocus(const Run &run, Focus &focus)
{
    Vector3 params{};
    Pass pass;
    if (!hyperbolaStart(run, params) || !levenbergMarquardt(run, params, pass))
        return false;
    const auto n = static_cast<long double>(run.u.size());
    focus.best = params[2];
    focus.variance = pass.sse / (n - 3) * inverseCorner(pass.normal);
    return true;
}

} // namespace

int main(int argc, char **argv)
{
    if (argc != 3)
        return 2;
    const std::string_view model = argv[1];
    const std::vector<char> bytes = readWhole(argv[2]);
    Run run = scanRun(bytes);
    scale(run);
    Focus focus;
    if (!(model == "parabola" ? parabolaFocus(run, focus) : hyperbolaFocus(run, focus)))
        return 1;
    std::printf("%.10Lg %.10Lg\n", run.centre + run.halfSpan * focus.best,
                run.halfSpan * std::sqrt(focus.variance));
    return 0;
}
