// The tables of docs/sigma.md: how often each model's ±sigma and 95 % interval cover the true
// best focus, and how often the outlier test names a reading, on seeded simulated runs.
// Usage: vfocus-sigma-tables [RUNS-A-CELL [SEED [coverage]]] (coverage: that table alone)

#include "../simulated_runs.h"

#include "fit/fit_error.h"
#include "fit/model.h"
#include "fit/run.h"
#include "fit/student_t.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

// Draws seeded runs whose true focus is known, fits them and prints, as Markdown tables, how often
// the fits' claims about that focus hold. main() prints one table after another; a table function
// loops over its rows and columns, and a cell starts its own random generators, so no state passes
// from one cell to the next. A run is drawn before its fit is tried, so a fit that throws
// fit::Error leaves the random stream in step and merely drops out of the counts.
struct Coverage {
    std::size_t fitted = 0, failed = 0, oneSigma = 0, interval = 0;
    /// Each fit's 95 % interval over 2·t·sigma, the width of best focus ± t·sigma.
    std::vector<double> widths;
};

// Tallies `runs` fits of `model` to runs drawn from `base`. base.weighted has no effect: it is
// overwritten for each run, even runs going without errors and odd ones carrying them.
Coverage coverageOf(const simulated::Recipe &base, fit::Model model, std::size_t runs,
                    std::uint64_t seed)
{
    // simulated::draw takes the same random numbers whatever the shape or model, so cells given
    // the same seed and number of readings get the same focus, bottom width, growth and underlying
    // noise. Their differences then come from the shape and the model, not from the luck of the
    // draw.
    std::mt19937_64 random(seed);
    Coverage coverage;
    for (std::size_t k = 0; k < runs; ++k) {
        simulated::Recipe recipe = base;
        recipe.weighted = k % 2 == 1;
        const simulated::Run run = simulated::draw(recipe, random);
        try {
            const fit::Fit fit = fit::fitModel(model, fit::Run(run.readings));
            // An infinite sigma would pass error <= sigma and count as a hit while saying nothing
            // about focus, so a sigma that isn't finite is counted with the failed fits.
            if (!std::isfinite(fit.sigma)) {
                ++coverage.failed;
                continue;
            }
            const double error = std::abs(fit.bestFocus - run.focus);
            ++coverage.fitted;
            // The comparison adds 1 or 0. Both bounds count as inside, here and for the interval.
            coverage.oneSigma += error <= fit.sigma;
            coverage.interval += fit.interval95Low <= run.focus && run.focus <= fit.interval95High;
            // N − k, the degrees of freedom: 11 readings and the hyperbola's three parameters
            // leave 8. The subtraction is done on unsigned counts before the cast, so it relies on
            // a fit never having more parameters than readings.
            const double degrees = static_cast<double>(fit.readings - fit.parameters.size());
            // 1 means an interval as wide as best focus ± t·sigma. With 8 degrees t is about
            // 2.306, so for a sigma of 10 that width is 46.1, and an interval 60 wide gives 1.30.
            // One ratio is kept for each fit counted in `fitted`.
            coverage.widths.push_back((fit.interval95High - fit.interval95Low) /
                                      (2 * fit::studentTQuantile(0.025, degrees) * fit.sigma));
        } catch (const fit::Error &) {
            ++coverage.failed;
        }
    }
    return coverage;
}

std::string percent(std::size_t part, std::size_t whole)
{
    // With nothing to take a share of, the cell shows a dash rather than a 0 that would read as a
    // measured result.
    if (whole == 0)
        return "–";
    // Whole percents without the sign, which the table's heading gives: 683 of 1000 prints as 68.
    // `part` is a subset of `whole`, so the text is never longer than "100".
    char text[16];
    std::snprintf(text, sizeof text, "%.0f",
                  100.0 * static_cast<double>(part) / static_cast<double>(whole));
    return text;
}

const char *shapeName(simulated::Shape shape)
{
    // There is no default case, so a compiler that checks switches over enums can point out a
    // shape added later; the empty name below serves only a value outside the enum.
    switch (shape) {
    case simulated::Shape::hyperbola: return "hyperbola-shaped";
    case simulated::Shape::asymmetric: return "sides differ";
    case simulated::Shape::own: return "own shape";
    }
    return "";
}

void coverageTable(std::size_t runs, std::uint64_t seed)
{
    // Both the heading and the row of dashes are built from this list, so a length added here
    // brings its column with it.
    const std::vector<std::size_t> lengths{5, 6, 7, 9, 11, 15};
    std::printf("| model | runs | ");
    for (const std::size_t n : lengths)
        std::printf("%zu readings | ", n);
    std::printf("\n|---|---|");
    for (std::size_t i = 0; i < lengths.size(); ++i)
        std::printf("---|");
    std::printf("\n");
    for (const fit::Model model : fit::allModels())
        for (const simulated::Shape shape :
             {simulated::Shape::hyperbola, simulated::Shape::asymmetric, simulated::Shape::own}) {
            std::printf("| %s | %s | ", std::string(fit::modelName(model)).c_str(),
                        shapeName(shape));
            for (const std::size_t n : lengths) {
                // The recipe's `own` is the fitted model itself, so the "own shape" rows show a
                // model fitted to data it describes. The seed depends on the length alone, so the
                // cells of one column share their draws.
                const Coverage c =
                    coverageOf({shape, model, n, simulated::Noise::proportional, false}, model,
                               runs, seed + n);
                std::printf("%s / %s | ", percent(c.oneSigma, c.fitted).c_str(),
                            percent(c.interval, c.fitted).c_str());
            }
            std::printf("\n");
            // Output sent to a file or pipe is usually held in a buffer; flushing after each row
            // shows the progress of a long run.
            std::fflush(stdout);
        }
}

/// The median width of the 95 % interval, over that of best focus ± t·sigma, at 11 readings.
void widthTable(std::size_t runs, std::uint64_t seed)
{
    // With this length and the same seed + n, the cells repeat the very runs behind the 11-reading
    // column of coverageTable(), so the two tables can be read side by side.
    const std::size_t n = 11;
    std::printf("| model | hyperbola-shaped | sides differ | own shape |\n|---|---|---|---|\n");
    for (const fit::Model model : fit::allModels()) {
        std::printf("| %s | ", std::string(fit::modelName(model)).c_str());
        for (const simulated::Shape shape :
             {simulated::Shape::hyperbola, simulated::Shape::asymmetric, simulated::Shape::own}) {
            Coverage c = coverageOf({shape, model, n, simulated::Noise::proportional, false}, model,
                                    runs, seed + n);
            std::sort(c.widths.begin(), c.widths.end());
            // The middle element of the sorted ratios, and the upper of the two middle ones for an
            // even count: of 1000 it is index 500. A cell without a fit prints 0.00.
            std::printf("%.2f | ", c.widths.empty() ? 0.0 : c.widths[c.widths.size() / 2]);
        }
        std::printf("\n");
    }
}

/// The wild bootstrap's spread of best focus beside the fit's sigma: each run's residuals from
/// the fitted curve, scaled by √(N / (N − k)), flipped in sign at random and added back to it,
/// refitted `draws` times; how often ±spread and ±t·spread hold the true best focus.
void bootstrapTable(std::size_t runs, std::size_t draws, std::uint64_t seed)
{
    const std::size_t n = 11;
    std::printf("| model | runs | wild bootstrap | the fit's sigma |\n|---|---|---|---|\n");
    for (const fit::Model model : {fit::Model::v, fit::Model::hyperbola, fit::Model::parabola})
        for (const simulated::Shape shape :
             {simulated::Shape::hyperbola, simulated::Shape::asymmetric, simulated::Shape::own}) {
            // Runs and signs come from separate generators, so the number of refits doesn't change
            // which runs are drawn. Seeded with seed + n, the runs are the first ones of
            // coverageTable()'s matching 11-reading cell.
            std::mt19937_64 random(seed + n);
            std::mt19937_64 signs(seed);
            std::size_t fitted = 0, inSpread = 0, inSpreadInterval = 0, inSigma = 0, inInterval = 0;
            for (std::size_t k = 0; k < runs; ++k) {
                simulated::Recipe recipe{shape, model, n, simulated::Noise::proportional, false};
                recipe.weighted = k % 2 == 1;
                const simulated::Run run = simulated::draw(recipe, random);
                try {
                    const fit::Fit fit = fit::fitModel(model, fit::Run(run.readings));
                    const double degrees =
                        static_cast<double>(fit.readings - fit.parameters.size());
                    // A fitted curve bends towards its readings, so the residuals are smaller than
                    // the errors that caused them; this factor makes up for it. With 8 degrees it
                    // is √(11 / 8), about 1.17.
                    const double inflation = std::sqrt(static_cast<double>(n) / degrees);
                    // The sums hold each refit's distance from the first fit's best focus, not its
                    // position. Positions lie above 10000, and the difference of their large
                    // squares would lose digits in the spread below.
                    double sum = 0, squares = 0;
                    std::size_t refitted = 0;
                    for (std::size_t b = 0; b < draws; ++b) {
                        // Each draw starts from the readings as drawn, so the residuals are those
                        // of the first fit and never pile up from draw to draw.
                        std::vector<fit::Reading> again = run.readings;
                        for (fit::Reading &reading : again) {
                            // The curve is the first fit's, not a refit's. Where it gives 2.0 for
                            // a reading of 2.1, the new width is about 2.117 or 1.883, depending
                            // on the lowest bit of the next random number.
                            const double curve = fit::widthAt(fit, reading.position);
                            const double sign = (signs() & 1) ? 1.0 : -1.0;
                            reading.width = curve + sign * inflation * (reading.width - curve);
                        }
                        try {
                            const double focus =
                                fit::fitModel(model, fit::Run(again)).bestFocus - fit.bestFocus;
                            // Reached only when the refit didn't throw, so both sums and their
                            // count cover the same refits.
                            sum += focus, squares += focus * focus, ++refitted;
                        } catch (const fit::Error &) {
                        }
                    }
                    // With 200 draws at least 100 must refit, or the run is left out. Leaving it
                    // out of all four counts keeps both methods measured on the same runs.
                    if (refitted < draws / 2 || !std::isfinite(fit.sigma))
                        continue;
                    const double mean = sum / static_cast<double>(refitted);
                    // The root of the mean square less the squared mean, so a shift common to all
                    // refits doesn't widen it: distances 1 and 5 give 13 − 9 = 4 and a spread of
                    // 2.
                    const double spread =
                        std::sqrt(squares / static_cast<double>(refitted) - mean * mean);
                    const double error = std::abs(fit.bestFocus - run.focus);
                    const double t = fit::studentTQuantile(0.025, degrees);
                    ++fitted;
                    inSpread += error <= spread;
                    // This interval is symmetric about the first fit's best focus, whereas the
                    // fit's own interval is tested by its two bounds and may reach further on one
                    // side.
                    inSpreadInterval += error <= t * spread;
                    inSigma += error <= fit.sigma;
                    inInterval += fit.interval95Low <= run.focus && run.focus <= fit.interval95High;
                } catch (const fit::Error &) {
                }
            }
            std::printf("| %s | %s | %s / %s | %s / %s |\n",
                        std::string(fit::modelName(model)).c_str(), shapeName(shape),
                        percent(inSpread, fitted).c_str(),
                        percent(inSpreadInterval, fitted).c_str(), percent(inSigma, fitted).c_str(),
                        percent(inInterval, fitted).c_str());
            std::fflush(stdout);
        }
}

/// Of `runs` unweighted runs of the model's own shape, how many have a reading named an outlier.
std::string falseAlarms(fit::Model model, std::size_t n, simulated::Noise noise, std::size_t runs,
                        std::uint64_t seed)
{
    std::mt19937_64 random(seed);
    std::size_t fitted = 0, named = 0;
    for (std::size_t k = 0; k < runs; ++k) {
        const simulated::Run run =
            simulated::draw({simulated::Shape::own, model, n, noise, false}, random);
        try {
            const fit::Fit fit = fit::fitModel(model, fit::Run(run.readings));
            ++fitted;
            // Counts runs, not readings: a fit that names three outliers adds one.
            named += !fit.outliers.empty();
        } catch (const fit::Error &) {
        }
    }
    char text[32];
    // One decimal, where percent() has none: in 1000 fits a single alarm is 0.1. Without a fit the
    // cell reads 0.0, not a dash.
    std::snprintf(text, sizeof text, "%.1f",
                  fitted ? 100.0 * static_cast<double>(named) / static_cast<double>(fitted) : 0.0);
    return text;
}

/// A seed of each cell's own, so that no two rows share their noise.
std::uint64_t cellSeed(std::uint64_t seed, std::size_t n, fit::Model model, simulated::Noise noise)
{
    // The weights keep the three parts apart while the noise's value stays below 31 and the
    // model's below 32: 9 readings, model value 2 and equal noise (1) add 9081 + 62 + 1 = 9144 to
    // the seed.
    return seed + 1009 * n + 31 * static_cast<std::uint64_t>(model) +
           static_cast<std::uint64_t>(noise);
}

void falseAlarmTable(std::size_t runs, std::uint64_t seed)
{
    // The heading below is written out by hand, so a change to these lengths must be made there
    // and in the row of dashes too.
    const std::vector<std::size_t> lengths{9, 15, 50, 1000};
    std::printf("| model | noise | 9 readings | 15 readings | 50 readings | 1000 readings |\n");
    std::printf("|---|---|---|---|---|---|\n");
    for (const fit::Model model : fit::allModels())
        for (const simulated::Noise noise :
             {simulated::Noise::equal, simulated::Noise::proportional}) {
            std::printf("| %s | %s | ", std::string(fit::modelName(model)).c_str(),
                        noise == simulated::Noise::equal ? "equal" : "width-proportional");
            for (const std::size_t n : lengths)
                std::printf(
                    "%s | ",
                    falseAlarms(model, n, noise, runs, cellSeed(seed, n, model, noise)).c_str());
            std::printf("\n");
            std::fflush(stdout);
        }
}

/// On runs of each model's own shape, those whose best-supported fit has an Akaike weight of
/// 0.9 or more, and the share of them where that model is the run's shape.
void akaikeTable(std::size_t runs, std::uint64_t seed)
{
    const std::vector<std::size_t> lengths{7, 9, 15};
    std::printf("| run's shape | 7 readings | 9 readings | 15 readings |\n|---|---|---|---|\n");
    for (const fit::Model shape : fit::allModels()) {
        std::printf("| %s | ", std::string(fit::modelName(shape)).c_str());
        for (const std::size_t n : lengths) {
            std::mt19937_64 random(seed + n);
            std::size_t sure = 0, right = 0;
            for (std::size_t k = 0; k < runs; ++k) {
                const simulated::Run run = simulated::draw(
                    {simulated::Shape::own, shape, n, simulated::Noise::proportional, k % 2 == 1},
                    random);
                const fit::Run readings(run.readings);
                // Holds only the fits that succeeded, so a place in it needn't match the place in
                // allModels(). That is why the winner is compared by the model stored in its fit,
                // not by its index.
                std::vector<fit::Fit> fits;
                for (const fit::Model model : fit::allModels())
                    try {
                        fits.push_back(fit::fitModel(model, readings));
                    } catch (const fit::Error &) {
                    }
                const std::optional<fit::Support> best = fit::bestSupported(fits);
                // The empty result is tested first, as the weight can't be read without one. Runs
                // without a clear winner count neither for nor against the models.
                if (!best || best->akaikeWeight < 0.9)
                    continue;
                ++sure;
                right += fits[best->fit].model == shape;
            }
            // The number of clear winners differs from cell to cell, so it is printed beside the
            // share: 90 % of 10 says far less than 90 % of 900.
            std::printf("%s of %zu | ", percent(right, sure).c_str(), sure);
        }
        std::printf("\n");
    }
}

/// Runs of each model's own shape with the reading nearest focus made wider by ten of its
/// standard errors: the share of runs where it is named, and where it alone is.
void detectionTable(std::size_t runs, std::uint64_t seed)
{
    const std::vector<std::size_t> lengths{7, 9, 15};
    std::printf("| model | errors | 7 readings | 9 readings | 15 readings |\n"
                "|---|---|---|---|---|\n");
    for (const fit::Model model : fit::allModels())
        for (const bool weighted : {false, true}) {
            std::printf("| %s | %s | ", std::string(fit::modelName(model)).c_str(),
                        weighted ? "given" : "none");
            for (const std::size_t n : lengths) {
                // Seeded alike for both settings of `weighted`, so the "none" and "given" rows
                // start from the same widths and differ in whether the fit knows their errors and
                // in the size of the added offset.
                std::mt19937_64 random(seed + n);
                std::size_t fitted = 0, caught = 0;
                for (std::size_t k = 0; k < runs; ++k) {
                    simulated::Run run = simulated::draw(
                        {simulated::Shape::own, model, n, simulated::Noise::proportional, weighted},
                        random);
                    // Finds the reading closest to the true focus, not the narrowest one, which
                    // noise could move. On a tie the strict comparison keeps the lower position. A
                    // focus at 10320 picks the reading at 10300, index 3.
                    std::size_t bottom = 0;
                    for (std::size_t i = 0; i < run.readings.size(); ++i)
                        if (std::abs(run.readings[i].position - run.focus) <
                            std::abs(run.readings[bottom].position - run.focus))
                            bottom = i;
                    // A reference, so the run itself is changed before it is fitted. A given error
                    // keeps its old value, so the reading claims a precision it no longer has: an
                    // error of 0.06 adds 0.6 to the width. Without errors, a width of 2 grows by
                    // 0.7.
                    fit::Reading &off = run.readings[bottom];
                    // The noise's share of the width lies between 2 and 5 %: 3.5 % for it.
                    off.width += 10 * (off.error ? *off.error : 0.035 * off.width);
                    try {
                        const fit::Fit fit = fit::fitModel(model, fit::Run(run.readings));
                        ++fitted;
                        // Readings are matched by `line`, which simulated::draw numbers from 1
                        // without repeats. Other readings named beside the altered one neither add
                        // to the count nor spoil it.
                        for (const fit::Reading &named : fit.outliers)
                            caught += named.line == off.line;
                    } catch (const fit::Error &) {
                    }
                }
                std::printf("%s | ", percent(caught, fitted).c_str());
            }
            std::printf("\n");
        }
}

} // namespace

int main(int argc, char **argv)
{
    // Arguments go by position, so a seed needs a run count before it. Text that isn't a number
    // becomes 0, and 0 runs leave the tables with dashes and zeros.
    const std::size_t runs = argc > 1 ? std::strtoull(argv[1], nullptr, 10) : 1000;
    const std::uint64_t seed = argc > 2 ? std::strtoull(argv[2], nullptr, 10) : 1;
    // %llu needs exactly this type, and std::uint64_t is another one on some platforms, hence the
    // cast.
    std::printf("Coverage of ±sigma / of the 95 %% interval, %%, %zu runs a cell, seed %llu\n\n",
                runs, static_cast<unsigned long long>(seed));
    coverageTable(runs, seed);
    std::printf("\nMedian width of the 95 %% interval over that of best focus ± t·sigma, 11 "
                "readings\n\n");
    widthTable(runs, seed);
    // Tested after the first two tables, so "coverage" prints the coverage and the interval widths
    // and then stops. Any other third argument is ignored.
    if (argc > 3 && std::string(argv[3]) == "coverage")
        return 0;
    std::printf("\nRuns with a reading named an outlier, %%, unweighted runs of each model's own "
                "shape\n\n");
    falseAlarmTable(runs, seed);
    std::printf("\nRuns with a gross outlier at the bottom (ten standard errors): %% where it is "
                "named\n\n");
    detectionTable(runs, seed);
    std::printf("\nRuns whose best-supported model has an Akaike weight of 0.9 or more: %% of "
                "them where it is the run's own shape, of how many\n\n");
    akaikeTable(runs, seed);
    std::printf("\nCoverage of ±spread / ±t·spread of a wild bootstrap of best focus (200 draws), "
                "beside the fit's sigma, %%, 11 readings, a third of the runs\n\n");
    // The costliest table: 1000 runs become 333 in each of its nine cells, with up to 200 refits
    // apiece, about 600,000 fits. Fewer than three runs divide down to 0 and leave dashes.
    bootstrapTable(runs / 3, 200, seed);
    return 0;
}
