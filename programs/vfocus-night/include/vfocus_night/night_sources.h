#pragma once

#include "cli/source_log.h"
#include "fit/reading.h"
#include "fit/readings.h"
#include "night/night_runs.h"

#include <cstddef>
#include <optional>
#include <string>
#include <vector>

namespace vfocus_night {

/// The runs in `source`: a file of any format runfile reads ("-" for standard input), or a
/// folder of N.I.N.A. autofocus reports, each a run named by its file in the folder
/// ("reports/2.json"). A folder's reports are its files ending in ".json" (in any case), but for
/// hidden ones; its other files and folders are none of the night's business and are passed over.
/// Its runs are in the order of their Timestamps when every report has one, else in the order of
/// their file names. Throws SourceError for a file that cannot be read, a folder without
/// reports, and a ".json" file in a folder that is not a N.I.N.A. report.
night::Source readSource(const std::string &source);

/// The first of `sources` before the one at `index` that is the same file or folder (also by
/// another path or a link), when there is one; standard input ("-") is none's.
std::optional<std::string> earlierSame(const std::vector<std::string> &sources, std::size_t index);

} // namespace vfocus_night
