// The drawing module's side in the programs: each call loads vfocus-plot.so on first use and
// passes its work to the module's entry.
#include "drawing_loader.h"
#include "plot/frame_picture.h"
#include "plot/panels_module.h"
#include "plot/plot_module.h"

namespace plot {

void writePlotWithModule(const Figure &figure, const std::string &path, Size size)
{
    callDrawing(drawingEntry<WritePlotEntry>(writePlotEntryName), figure, path, size);
}

void writePanelsWithModule(std::span<const Figure> panels, const std::string &path, Size size)
{
    callDrawing(drawingEntry<WritePanelsEntry>(writePanelsEntryName), panels, path, size);
}

void writeFramePictureWithModule(const FramePicture &picture, const std::string &path)
{
    callDrawing(drawingEntry<WriteFramePictureEntry>(writeFramePictureEntryName), picture, path);
}

} // namespace plot
