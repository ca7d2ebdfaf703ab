/*
 * Draws several figures as one picture through the drawing module, and turns both a failed load
 * and a failed drawing into the plot's own Error.
 */
#include "plot/error.h"
#include "plot/panels_module.h"

#include "modules/program_module.h"

#include <string>

namespace plot {

void writePanelsWithModule(std::span<const Figure> panels, const std::string &path, Size size)
{
    WritePanelsEntry *entry = nullptr;
    try {
        entry = &modules::loadEntry<WritePanelsEntry>("vfocus-plot.so", writePanelsEntryName,
                                                      "the drawing module");
    } catch (const modules::Error &error) {
        throw Error(error.message());
    }
    std::string error;
    // A false result means error holds the module's message.
    if (!(*entry)(panels, path, size, error))
        throw Error(error);
}

} // namespace plot
