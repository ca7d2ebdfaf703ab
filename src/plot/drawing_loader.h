#pragma once

#include "plot/plot_error.h"

#include "modules/loader.h"

#include <string>

namespace plot {

/// The entry point `name` of the drawing module, loaded on the first call; a module that cannot
/// be loaded is a plot::Error with the loader's message.
template <typename Entry> Entry &drawingEntry(const char *name)
{
    try {
        return modules::loadEntry<Entry>("vfocus-plot.so", name, "the drawing module");
    } catch (const modules::Error &error) {
        throw Error(error.message());
    }
}

/// Calls the entry `entry` with `arguments` and the text of its error, and throws that as a
/// plot::Error when it fails.
template <typename Entry, typename... Arguments>
void callDrawing(Entry &entry, const Arguments &...arguments)
{
    std::string error;
    if (!entry(arguments..., error))
        throw Error(error);
}

} // namespace plot
