#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>

// How much memory the frames measured at once may take.

namespace measure {

/// The bytes a frame of `pixels` pixels holds while it is measured: a float for each pixel, and
/// about a byte a pixel more for the detection's binned copy and SEP's work on it.
std::size_t frameBytes(std::size_t pixels);

/// The lowest memory limit of the cgroup the process is in and of those above it, read in the
/// cgroup file system at `root` for `membership`, the text of /proc/self/cgroup: memory.max under
/// cgroup v2, memory.limit_in_bytes under v1's memory controller. Nothing where none is set.
std::optional<std::uint64_t> cgroupMemoryLimit(const std::filesystem::path &root,
                                               const std::string &membership);

/// The memory the process may use: the machine's physical memory, or its cgroup's limit where
/// that is lower.
std::uint64_t processMemory();

/// The bytes the frames measured at once may take in a process that may use `memory` bytes.
std::size_t frameMemoryShare(std::uint64_t memory);

} // namespace measure
