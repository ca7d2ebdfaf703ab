#pragma once

#include <optional>
#include <string>

namespace vfocus_autofocus {

/// Where a run's frames go: the --save folder, made if missing, or a folder of its own in the
/// temporary folder, removed with everything in it when the run is done.
class FrameFolder {
public:
    /// Throws cli::FileWriteError when the folder cannot be made, and when the --save folder
    /// already holds a run's frames.
    explicit FrameFolder(const std::optional<std::string> &saveFolder);
    FrameFolder(const FrameFolder &) = delete;
    FrameFolder &operator=(const FrameFolder &) = delete;
    ~FrameFolder();

    /// Writes frame `index` (from 1; 0 is the check frame), whole or not at all, and returns its
    /// path: DIR/frame_001.fits ..., DIR/check.fits.
    std::string write(std::size_t index, const std::string &fits) const;
    const std::string &path() const { return path_; }
    bool kept() const { return !temporary_; }

private:
    std::string path_;
    bool temporary_;
};

} // namespace vfocus_autofocus
