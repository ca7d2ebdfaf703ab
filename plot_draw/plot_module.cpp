// The drawing module: writePlot behind a plain entry point, loaded by the programs with dlopen.
#include "plot/plot_module.h"
#include "plot/error.h"
#include "plot_draw/plot_file.h"

#include <exception>

extern "C" __attribute__((visibility("default"))) bool
vfocus_write_plot(const plot::Figure &figure, const std::string &path, plot::Size size,
                  std::string &error) noexcept
{
    try {
        plot::writePlot(figure, path, size);
        return true;
    } catch (const std::exception &failure) {
        // plot::Error among them; its message names the file.
        try {
            error = failure.what();
        } catch (...) {
        }
    }
    return false;
}

// The entry point has the type the loader casts it to.
static_assert(std::is_same_v<decltype(vfocus_write_plot), plot::WritePlotEntry>);
