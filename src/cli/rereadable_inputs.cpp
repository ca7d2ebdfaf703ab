#include "cli/rereadable_inputs.h"

#include "cli/source_log.h"

#include <cerrno>
#include <charconv>
#include <cstdint>
#include <cstring>
#include <optional>
#include <string_view>
#include <vector>

#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

namespace cli {
namespace {

/// As much as a file of runs may hold; a frame is far smaller.
constexpr std::uint64_t largestPipe = std::uint64_t{4} << 30;

/// The descriptor `path` names when it is one of this process's own: "/dev/stdin",
/// "/dev/fd/N" or "/proc/self/fd/N", and the file it opens is that descriptor's.
std::optional<int> ownDescriptor(const std::string &path)
{
    using namespace std::string_view_literals;
    std::string_view text = path;
    int descriptor = -1;
    if (text == "/dev/stdin"sv) {
        descriptor = STDIN_FILENO;
    } else {
        for (std::string_view folder : {"/dev/fd/"sv, "/proc/self/fd/"sv})
            if (text.starts_with(folder)) {
                text.remove_prefix(folder.size());
                const auto [end, error] =
                    std::from_chars(text.data(), text.data() + text.size(), descriptor);
                if (error != std::errc() || end != text.data() + text.size())
                    return std::nullopt;
            }
        if (descriptor < 0)
            return std::nullopt;
    }
    struct stat named {};
    struct stat held {};
    if (stat(path.c_str(), &named) != 0 || fstat(descriptor, &held) != 0 ||
        named.st_dev != held.st_dev || named.st_ino != held.st_ino)
        return std::nullopt;
    return descriptor;
}

bool readOnce(int descriptor)
{
    struct stat status {};
    return fstat(descriptor, &status) == 0 &&
           (S_ISFIFO(status.st_mode) || S_ISSOCK(status.st_mode));
}

[[noreturn]] void cannotRead(const std::string &file, const std::string &why)
{
    throw SourceError(sourceName(file) + ": cannot read the pipe: " + why, 0);
}

/// Reads `descriptor` to its end into a new memory file, which then takes its number.
void holdInMemory(const std::string &file, int descriptor)
{
    const int memory = memfd_create("vfocus-input", MFD_CLOEXEC);
    if (memory < 0)
        cannotRead(file, std::strerror(errno));
    std::vector<char> piece(std::size_t{1} << 20);
    std::uint64_t held = 0;
    for (;;) {
        const ssize_t got = read(descriptor, piece.data(), piece.size());
        if (got < 0 && errno == EINTR)
            continue;
        if (got < 0) {
            const int why = errno;
            close(memory);
            cannotRead(file, std::strerror(why));
        }
        if (got == 0)
            break;
        held += static_cast<std::uint64_t>(got);
        if (held > largestPipe) {
            close(memory);
            cannotRead(file, "it holds more than 4 GiB");
        }
        for (ssize_t put = 0; put < got;) {
            const ssize_t wrote =
                write(memory, piece.data() + put, static_cast<std::size_t>(got - put));
            if (wrote < 0 && errno == EINTR)
                continue;
            if (wrote < 0) {
                const int why = errno;
                close(memory);
                cannotRead(file, std::strerror(why));
            }
            put += wrote;
        }
    }
    // Opening the name again opens the memory file afresh, from its start; reading the
    // descriptor itself starts there too.
    const bool taken = lseek(memory, 0, SEEK_SET) == 0 && dup2(memory, descriptor) == descriptor;
    const int why = errno;
    close(memory);
    if (!taken)
        cannotRead(file, std::strerror(why));
}

} // namespace

void makeRereadable(const std::vector<std::string> &files)
{
    for (const std::string &file : files)
        if (const std::optional<int> descriptor = ownDescriptor(file);
            descriptor && readOnce(*descriptor))
            holdInMemory(file, *descriptor);
}

} // namespace cli
