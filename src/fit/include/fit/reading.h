#pragma once

#include <cstddef>
#include <optional>
#include <string>

namespace fit {

/// One reading of a focus run: a focuser position and the star-image width measured there.
struct Reading {
    double position = 0;
    double width = 0;
    /// The width's standard error, when the run gives one.
    std::optional<double> error;
    /// The line of the run file the reading came from, named in warnings and errors; 0 for none.
    std::size_t line = 0;
};

/// A warning about a run or a fit. It never changes a result.
struct Note {
    std::string text;
    /// The line it is about (see Reading::line); 0 when it is about the whole run or fit.
    std::size_t line = 0;
};

} // namespace fit
