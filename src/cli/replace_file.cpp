#include "cli/replace_file.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <random>
#include <sys/stat.h>
#include <unistd.h>

namespace cli {
namespace {

// As many links as the system itself follows before it gives ELOOP.
constexpr int mostLinks = 40;

[[noreturn]] void cannotWrite(const std::string &path, int error)
{
    throw FileWriteError("cannot write " + path + ": " + std::strerror(error));
}

/// The file `path` ends at through its symbolic links, which is the one to replace: a link stays
/// a link to the new file. `path` itself when it is no link or names nothing.
std::string linkedFile(const std::string &path)
{
    std::filesystem::path at = path;
    for (int links = 0;; ++links) {
        std::error_code error;
        if (!std::filesystem::is_symlink(std::filesystem::symlink_status(at, error)))
            return at.string();
        if (links == mostLinks)
            cannotWrite(path, ELOOP);
        const std::filesystem::path target = std::filesystem::read_symlink(at, error);
        if (error)
            cannotWrite(path, error.value());
        at = target.is_absolute() ? target : at.parent_path() / target;
    }
}

void writeAll(int descriptor, std::string_view content, const std::string &path)
{
    while (!content.empty()) {
        const ssize_t written = ::write(descriptor, content.data(), content.size());
        if (written < 0) {
            if (errno == EINTR)
                continue;
            cannotWrite(path, errno);
        }
        content.remove_prefix(static_cast<std::size_t>(written));
    }
}

/// A new file beside the one it is to replace, in the same folder so that a rename moves it
/// there at once; removed unless it was moved.
class TemporaryFile {
public:
    TemporaryFile(const std::string &file, const std::string &path) : path_(path)
    {
        static constexpr std::string_view letters =
            "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
        std::random_device seed;
        std::uniform_int_distribution<std::size_t> pick(0, letters.size() - 1);
        for (int attempt = 0; attempt < 100; ++attempt) {
            name_ = file + '.';
            for (int i = 0; i < 6; ++i)
                name_ += letters[pick(seed)];
            // Made as any new file is, with the permissions the umask leaves.
            descriptor_ = ::open(name_.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
            if (descriptor_ >= 0)
                return;
            if (errno != EEXIST)
                cannotWrite(path_, errno);
        }
        cannotWrite(path_, EEXIST);
    }
    TemporaryFile(const TemporaryFile &) = delete;
    TemporaryFile &operator=(const TemporaryFile &) = delete;
    ~TemporaryFile()
    {
        if (descriptor_ >= 0)
            ::close(descriptor_);
        if (!name_.empty())
            ::unlink(name_.c_str());
    }

    int descriptor() const noexcept { return descriptor_; }

    /// Makes the file whole on the disk, then puts it in the place of `file`.
    void replace(const std::string &file)
    {
        if (::fsync(descriptor_) != 0)
            cannotWrite(path_, errno);
        const int closing = ::close(descriptor_);
        descriptor_ = -1;
        if (closing != 0)
            cannotWrite(path_, errno);
        if (::rename(name_.c_str(), file.c_str()) != 0)
            cannotWrite(path_, errno);
        name_.clear();
    }

private:
    std::string path_;
    std::string name_;
    int descriptor_ = -1;
};

/// Writes into the file at `path` as it is, truncated.
void writeInto(const std::string &path, std::string_view content)
{
    const int descriptor = ::open(path.c_str(), O_WRONLY | O_TRUNC | O_CLOEXEC);
    if (descriptor < 0)
        cannotWrite(path, errno);
    try {
        writeAll(descriptor, content, path);
    } catch (const FileWriteError &) {
        ::close(descriptor);
        throw;
    }
    if (::close(descriptor) != 0)
        cannotWrite(path, errno);
}

} // namespace

void replaceFile(const std::string &path, std::string_view content)
{
    const std::string file = linkedFile(path);
    struct stat old {};
    const bool exists = ::stat(path.c_str(), &old) == 0;
    if (exists && S_ISDIR(old.st_mode))
        cannotWrite(path, EISDIR);
    if (exists) {
        struct stat linked {};
        // A device or a pipe, or what a descriptor's link in /proc names (/dev/stdout), which
        // its link's text does not: no file to put a new one in the place of.
        if (!S_ISREG(old.st_mode) || ::stat(file.c_str(), &linked) != 0 ||
            linked.st_dev != old.st_dev || linked.st_ino != old.st_ino) {
            writeInto(path, content);
            return;
        }
        // A file that may not be written is not replaced either.
        if (::access(file.c_str(), W_OK) != 0)
            cannotWrite(path, errno);
    }
    TemporaryFile temporary(file, path);
    if (exists && ::fchmod(temporary.descriptor(), old.st_mode & 07777) != 0)
        cannotWrite(path, errno);
    writeAll(temporary.descriptor(), content, path);
    temporary.replace(file);
}

} // namespace cli
