/*
 * Draws through the entry point looked up by name, typed so that the arguments match.
 */
#include "plot/panels_module.h"

#include "drawing_module.h"

namespace plot {

void writePanelsWithModule(std::span<const Figure> panels, const std::string &path, Size size)
{
    callDrawing(drawingEntry<WritePanelsEntry>(writePanelsEntryName), panels, path, size);
}

} // namespace plot
