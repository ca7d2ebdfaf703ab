// The drawing module's entry for pictures of several panels, beside vfocus_write_plot.
#include "plot/panels_module.h"
#include "modules/program_module.h"
#include "plot/plot_error.h"
#include "plot/draw/plot_file.h"

extern "C" __attribute__((visibility("default"))) bool
vfocus_write_panels(std::span<const plot::Figure> panels, const std::string &path, plot::Size size,
                    std::string &error) noexcept
{
    // plot::Error among what it may throw; its message names the file.
    return modules::withErrorText(error, [&] { plot::writePanels(panels, path, size); });
}

// The entry point has the type the loader casts it to.
static_assert(std::is_same_v<decltype(vfocus_write_panels), plot::WritePanelsEntry>);
