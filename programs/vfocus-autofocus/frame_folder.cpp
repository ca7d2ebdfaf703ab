/*
 * Gives a run's frames a folder and names the files in it. The constructor either takes the --save
 * folder, which stays, or makes a temporary one, which the destructor removes. The paths that
 * write returns therefore hold for a temporary folder only while the object lives.
 */
#include "vfocus_autofocus/frame_folder.h"

#include "cli/replace_file.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <vector>

namespace vfocus_autofocus {

namespace {

// Numbers are padded to three digits but not cut: 7 gives frame_007.fits and 1000 gives
// frame_1000.fits.
std::string frameName(std::size_t index)
{
    if (index == 0)
        return "check.fits";
    char name[32];
    std::snprintf(name, sizeof name, "frame_%03zu.fits", index);
    return name;
}

} // namespace

FrameFolder::FrameFolder(const std::optional<std::string> &saveFolder) : temporary_(!saveFolder)
{
    if (saveFolder) {
        path_ = *saveFolder;
        std::error_code error;
        std::filesystem::create_directories(path_, error);
        if (error)
            throw cli::FileWriteError("cannot make the folder " + path_ + ": " + error.message());
        // Frames of an earlier run stay as they were: a run is kept whole or not at all.
        if (std::filesystem::exists(path_ + "/" + frameName(1)))
            throw cli::FileWriteError("the folder " + path_ + " already holds a run's frames (" +
                                      frameName(1) + "): give another folder to --save");
        return;
    }
    // An empty TMPDIR counts as unset; it would otherwise put the folder in the file system's
    // root.
    const char *temporary = std::getenv("TMPDIR");
    std::string pattern =
        std::string(temporary && *temporary ? temporary : "/tmp") + "/vfocus-autofocus-XXXXXX";
    // mkdtemp replaces the X's in place, so it needs a writable copy that ends in a null
    // character.
    std::vector<char> name(pattern.begin(), pattern.end());
    name.push_back('\0');
    if (!mkdtemp(name.data()))
        throw cli::FileWriteError("cannot make a folder for the frames in " + pattern + ": " +
                                  std::strerror(errno));
    path_ = name.data();
}

FrameFolder::~FrameFolder()
{
    if (temporary_) {
        std::error_code ignored; // a folder left in the temporary folder harms nothing
        std::filesystem::remove_all(path_, ignored);
    }
}

std::string FrameFolder::write(std::size_t index, const std::string &fits) const
{
    const std::string path = path_ + "/" + frameName(index);
    cli::replaceFile(path, fits);
    return path;
}

} // namespace vfocus_autofocus
