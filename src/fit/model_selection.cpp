// The best-supported model by the corrected Akaike information criterion, AICc, which weighs
// each fit's residuals against its number of parameters.

#include "fit/model.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <vector>

namespace fit {

namespace {

bool sameReadings(const Fit &a, const Fit &b)
{
    return a.readings == b.readings &&
           std::equal(a.rejected.begin(), a.rejected.end(), b.rejected.begin(), b.rejected.end(),
                      [](const Reading &x, const Reading &y) {
                          return x.line == y.line && x.position == y.position && x.width == y.width;
                      });
}

double aiccOf(const Fit &fit)
{
    const auto n = static_cast<double>(fit.readings);
    const auto k = static_cast<double>(fit.parameters.size());
    // A fit through every reading has SSE 0 and, by the criterion, beats any that has not.
    const double logLikelihoodTerm =
        fit.sse > 0 ? n * std::log(fit.sse / n) : -std::numeric_limits<double>::infinity();
    return logLikelihoodTerm + 2 * k + 2 * k * (k + 1) / (n - k - 1);
}

} // namespace

std::optional<Support> bestSupported(std::span<const Fit> fits)
{
    // The readings most fits share.
    std::size_t reference = 0;
    std::size_t mostShared = 0;
    for (std::size_t i = 0; i < fits.size(); ++i) {
        const auto shared =
            static_cast<std::size_t>(std::count_if(fits.begin(), fits.end(), [&](const Fit &other) {
                return sameReadings(fits[i], other);
            }));
        if (shared > mostShared) {
            mostShared = shared;
            reference = i;
        }
    }
    std::vector<std::size_t> compared;
    for (std::size_t i = 0; i < fits.size(); ++i)
        if (sameReadings(fits[i], fits[reference]) &&
            fits[i].readings > fits[i].parameters.size() + 1)
            compared.push_back(i);
    if (compared.empty())
        return std::nullopt;

    std::vector<double> aicc;
    for (const std::size_t i : compared)
        aicc.push_back(aiccOf(fits[i]));
    const auto least = std::min_element(aicc.begin(), aicc.end());
    const auto best = static_cast<std::size_t>(least - aicc.begin());
    double total = 0;
    for (const double value : aicc)
        total += std::isinf(*least) ? (value == *least) : std::exp(-(value - *least) / 2);
    return Support{compared[best], 1 / total};
}

} // namespace fit
