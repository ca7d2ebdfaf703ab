#include "plot/error.h"
#include "plot/plot_module.h"

#include <dlfcn.h>
#include <unistd.h>

#include <string>

#ifndef VFOCUS_PLOT_MODULE_DIR
#error "VFOCUS_PLOT_MODULE_DIR: the drawing module's folder, relative to the programs' folder"
#endif

namespace plot {
namespace {

// The module's path from the program's own (/proc/self/exe, not argv[0] or PATH, which the
// caller controls): the same relative place in the build tree and in an installed tree.
std::string modulePath()
{
    std::string program(4096, '\0');
    const ssize_t length = readlink("/proc/self/exe", program.data(), program.size());
    if (length <= 0 || static_cast<std::size_t>(length) >= program.size())
        throw Error("cannot find the program's own folder to load the drawing module from");
    program.resize(static_cast<std::size_t>(length));
    return program.substr(0, program.rfind('/') + 1) + VFOCUS_PLOT_MODULE_DIR "/vfocus-plot.so";
}

// The address of the module's entry `name`, loading the module the first time. Loaded once and
// never unloaded: Qt keeps state of its own for the rest of the process.
void *moduleEntry(const char *name)
{
    const std::string path = modulePath();
    void *module = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (module == nullptr)
        throw Error("the drawing module cannot be loaded: " + std::string(dlerror()));
    void *entry = dlsym(module, name);
    if (entry == nullptr)
        throw Error("the drawing module " + path + " has no entry " + name);
    return entry;
}

} // namespace

void writePlotWithModule(const Figure &figure, const std::string &path, Size size)
{
    auto &entry = *reinterpret_cast<WritePlotEntry *>(moduleEntry(writePlotEntryName));
    std::string error;
    if (!entry(figure, path, size, error))
        throw Error(error);
}

} // namespace plot
