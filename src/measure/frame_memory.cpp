#include "measure/frame_memory.h"

#include <algorithm>
#include <charconv>
#include <fstream>
#include <iterator>
#include <limits>
#include <sstream>

#include <unistd.h>

namespace measure {

namespace {

/// The number a cgroup's limit file holds; nothing for "max", an unreadable file or no file.
std::optional<std::uint64_t> limitIn(const std::filesystem::path &file)
{
    std::ifstream in(file);
    std::string text;
    if (!(in >> text))
        return std::nullopt;
    std::uint64_t value = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (error != std::errc() || end != text.data() + text.size())
        return std::nullopt;
    return value;
}

/// The lowest limit in `file` of the cgroup at `path` under `root` and of each above it.
std::optional<std::uint64_t> lowestLimit(const std::filesystem::path &root, std::string path,
                                         const char *file)
{
    std::optional<std::uint64_t> lowest;
    for (;;) {
        const std::optional<std::uint64_t> limit = limitIn(root / path.substr(1) / file);
        if (limit && (!lowest || *limit < *lowest))
            lowest = limit;
        if (path.size() <= 1)
            return lowest;
        path.erase(std::max<std::size_t>(path.rfind('/'), 1));
    }
}

} // namespace

std::size_t frameBytes(std::size_t pixels)
{
    constexpr std::size_t bytesPerPixel = 5;
    return pixels > std::numeric_limits<std::size_t>::max() / bytesPerPixel
               ? std::numeric_limits<std::size_t>::max()
               : pixels * bytesPerPixel;
}

std::optional<std::uint64_t> cgroupMemoryLimit(const std::filesystem::path &root,
                                               const std::string &membership)
{
    // Each line is "ID:CONTROLLERS:PATH": v2's hierarchy has ID 0 and no controllers, v1's
    // memory controller is one of a comma-separated list.
    std::optional<std::uint64_t> lowest;
    std::istringstream lines(membership);
    std::string line;
    while (std::getline(lines, line)) {
        const std::size_t first = line.find(':');
        const std::size_t second = line.find(':', first + 1);
        if (first == std::string::npos || second == std::string::npos ||
            line.compare(second + 1, 1, "/") != 0)
            continue;
        // Built by appending: GCC 12 at -O3 takes "," + substr + "," for an overlapping copy.
        std::string controllers(1, ',');
        controllers.append(line, first + 1, second - first - 1).push_back(',');
        const std::string path = line.substr(second + 1);
        std::optional<std::uint64_t> limit;
        if (line.compare(0, first, "0") == 0 && controllers == ",,")
            limit = lowestLimit(root, path, "memory.max");
        else if (controllers.find(",memory,") != std::string::npos)
            limit = lowestLimit(root / "memory", path, "memory.limit_in_bytes");
        if (limit && (!lowest || *limit < *lowest))
            lowest = limit;
    }
    return lowest;
}

std::uint64_t processMemory()
{
    const long pages = sysconf(_SC_PHYS_PAGES);
    const long pageSize = sysconf(_SC_PAGESIZE);
    std::uint64_t memory = pages > 0 && pageSize > 0 ? static_cast<std::uint64_t>(pages) *
                                                           static_cast<std::uint64_t>(pageSize)
                                                     : std::numeric_limits<std::uint64_t>::max();
    std::ifstream in("/proc/self/cgroup");
    const std::string membership{std::istreambuf_iterator<char>(in), {}};
    if (const std::optional<std::uint64_t> limit = cgroupMemoryLimit("/sys/fs/cgroup", membership))
        memory = std::min(memory, *limit);
    return memory;
}

std::size_t frameMemoryShare(std::uint64_t memory)
{
    // A focus run is measured beside the capture program, its camera's buffers and a desktop,
    // which keep the rest.
    const std::uint64_t share = memory / 4;
    return static_cast<std::size_t>(
        std::min<std::uint64_t>(share, std::numeric_limits<std::size_t>::max()));
}

} // namespace measure
