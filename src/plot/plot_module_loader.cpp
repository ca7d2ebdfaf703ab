/*
 * Looks up the single-figure entry point by name and passes the arguments on.
 */
#include "plot/plot_module.h"

#include "drawing_module.h"

namespace plot {

void writePlotWithModule(const Figure &figure, const std::string &path, Size size)
{
    callDrawing(drawingEntry<WritePlotEntry>(writePlotEntryName), figure, path, size);
}

} // namespace plot
