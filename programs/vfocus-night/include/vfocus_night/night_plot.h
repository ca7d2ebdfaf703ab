#pragma once

#include "cli/plot_request.h"
#include "vfocus_night/night_report.h"

#include "plot/figure.h"

#include <optional>
#include <string>
#include <vector>

namespace vfocus_night {

/// The picture's upper panel: best focus against temperature, each run in the fit with its
/// ±sigma, labelled with its filter, and each filter's line, named with its offset
/// ("R: +40.00 ± 0.70", "L: reference"); without a coefficient, each filter's weighted mean
/// across the temperatures. Each filter has one colour, its runs and its line alike, the same in
/// both panels. None when no run has a temperature.
std::optional<plot::Figure> nightFigure(const night::NightReport &report);

/// The lower panel: best focus against time, every run with a best focus and a time, with its
/// ±sigma, in its filter's colour, and each filter's runs joined in time order. The axis reads
/// UTC when every run's time gives its offset from UTC, else each run's local time as its source
/// writes it, named with the zone when all name the same one. Runs without a time are left out,
/// and the title says how many; none when no run has a time.
std::optional<plot::Figure> nightTimeFigure(const night::NightReport &report);

/// The panels of the picture, top to bottom: temperature and time, or the one of them there is,
/// whose title then adds that no run has a time, or a temperature. Throws plot::Error naming
/// `file` when no run has either.
std::vector<plot::Figure> nightPanels(const night::NightReport &report, const std::string &file);

/// The size of a picture of `panels` panels: the one asked for with --size, or else 800 wide and
/// 250 high for each panel, no less than 800x500 and no taller than a picture may be.
plot::Size pictureSize(const cli::PlotRequest &request, std::size_t panels);

/// Draws nightPanels into the requested file, of pictureSize. Throws plot::Error naming the file.
void writeNightPlot(const cli::PlotRequest &request, const night::NightReport &report);

/// For a night of several trains: each train's panels in turn, titled with its train ("Train
/// Primary: Best focus against temperature"), those of a train with nothing to draw left out.
/// Throws plot::Error naming `file` when no train has anything to draw.
std::vector<plot::Figure> trainPanels(const std::vector<night::TrainNight> &trains,
                                      const std::string &file);
/// Draws trainPanels into the requested file, of pictureSize. Throws plot::Error naming the file.
void writeTrainsPlot(const cli::PlotRequest &request, const std::vector<night::TrainNight> &trains);

} // namespace vfocus_night
