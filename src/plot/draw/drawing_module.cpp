// The drawing module, vfocus-plot.so: writePlot, writePanels and writeFramePicture behind plain
// entry points, loaded by the programs with dlopen (drawing_loader.cpp is their side).
#include "modules/loader.h"
#include "plot/draw/frame_picture_file.h"
#include "plot/draw/plot_file.h"
#include "plot/frame_picture.h"
#include "plot/panels_module.h"
#include "plot/plot_error.h"
#include "plot/plot_module.h"

extern "C" __attribute__((visibility("default"))) bool
vfocus_write_plot(const plot::Figure &figure, const std::string &path, plot::Size size,
                  std::string &error) noexcept
{
    // plot::Error among what it may throw; its message names the file.
    return modules::withErrorText(error, [&] { plot::writePlot(figure, path, size); });
}

// The entry point has the type the loader casts it to.
static_assert(std::is_same_v<decltype(vfocus_write_plot), plot::WritePlotEntry>);

extern "C" __attribute__((visibility("default"))) bool
vfocus_write_frame_picture(const plot::FramePicture &picture, const std::string &path,
                           std::string &error) noexcept
{
    // plot::Error among what it may throw; its message names the file.
    return modules::withErrorText(error, [&] { plot::writeFramePicture(picture, path); });
}

static_assert(std::is_same_v<decltype(vfocus_write_frame_picture), plot::WriteFramePictureEntry>);

extern "C" __attribute__((visibility("default"))) bool
vfocus_write_panels(std::span<const plot::Figure> panels, const std::string &path, plot::Size size,
                    std::string &error) noexcept
{
    // plot::Error among what it may throw; its message names the file.
    return modules::withErrorText(error, [&] { plot::writePanels(panels, path, size); });
}

// The entry point has the type the loader casts it to.
static_assert(std::is_same_v<decltype(vfocus_write_panels), plot::WritePanelsEntry>);
