#pragma once

#include <cstddef>
#include <string>

namespace cli {

/// "Measured 3 of 15 frames: FILE" over itself on stderr when it is a terminal, erased when the
/// line goes; nothing when stderr is not a terminal.
class ProgressLine {
public:
    ProgressLine();
    ProgressLine(const ProgressLine &) = delete;
    ProgressLine &operator=(const ProgressLine &) = delete;
    ~ProgressLine();

    void show(std::size_t done, std::size_t total, const std::string &file) const;
    /// show, so that std::cref(line) is what a run of frames takes to tell its progress.
    void operator()(std::size_t done, std::size_t total, const std::string &file) const
    {
        show(done, total, file);
    }

private:
    bool shown_;
};

} // namespace cli
