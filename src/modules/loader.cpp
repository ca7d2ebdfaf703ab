#include "modules/loader.h"

#include <dlfcn.h>
#include <unistd.h>

#ifndef VFOCUS_MODULE_DIR
#error "VFOCUS_MODULE_DIR: the modules' folder, relative to the programs' folder"
#endif

namespace modules {
namespace {

// The module's path from the program's own (/proc/self/exe, not argv[0] or PATH, which the
// caller controls).
std::string modulePath(std::string_view fileName, std::string_view what)
{
    std::string program(4096, '\0');
    const ssize_t length = readlink("/proc/self/exe", program.data(), program.size());
    if (length <= 0 || static_cast<std::size_t>(length) >= program.size())
        throw Error("cannot find the program's own folder to load " + std::string(what) + " from");
    program.resize(static_cast<std::size_t>(length));
    return program.substr(0, program.rfind('/') + 1) + VFOCUS_MODULE_DIR "/" +
           std::string(fileName);
}

} // namespace

void *moduleEntry(std::string_view fileName, const char *entry, std::string_view what)
{
    const std::string path = modulePath(fileName, what);
    // Never unloaded: a library like Qt keeps state of its own for the rest of the process.
    void *module = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (module == nullptr)
        throw Error(std::string(what) + " cannot be loaded: " + dlerror());
    void *address = dlsym(module, entry);
    if (address == nullptr)
        throw Error(std::string(what) + " " + path + " has no entry " + entry);
    return address;
}

} // namespace modules
