/*
 * Draws one figure through the drawing module, loaded on demand, so that callers need to catch
 * only the plot's own Error.
 */
#include "plot/error.h"
#include "plot/plot_module.h"

#include "modules/program_module.h"

#include <string>

namespace plot {

void writePlotWithModule(const Figure &figure, const std::string &path, Size size)
{
    WritePlotEntry *entry = nullptr;
    try {
        entry = &modules::loadEntry<WritePlotEntry>("vfocus-plot.so", writePlotEntryName,
                                                    "the drawing module");
    } catch (const modules::Error &error) {
        // Rethrown because callers know nothing of modules::Error.
        throw Error(error.message());
    }
    std::string error;
    if (!(*entry)(figure, path, size, error))
        throw Error(error);
}

} // namespace plot
