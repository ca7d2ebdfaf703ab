#pragma once

#include "plot/figure.h"

#include <span>
#include <string>

namespace plot {

/// Draws `panels` one above the other into `path`, each the full width and an equal share of
/// the height of `size`, as writePanels does (plot/draw/plot_file.h), in the drawing module that
/// writePlotWithModule (plot/plot_module.h) loads, found and loaded the same way. Throws
/// plot::Error as writePlotWithModule does, "the drawing module PATH has no entry
/// vfocus_write_panels" for a module of another build.
void writePanelsWithModule(std::span<const Figure> panels, const std::string &path, Size size = {});

/// The module's entry point for writePanelsWithModule, exported under writePanelsEntryName:
/// writePanels with its error's message in `error` and false in place of the exception.
using WritePanelsEntry = bool(std::span<const Figure> panels, const std::string &path, Size size,
                              std::string &error) noexcept;
inline constexpr const char *writePanelsEntryName = "vfocus_write_panels";

} // namespace plot
