#include "cli/output_file.h"

#include "cli/usage_error.h"

#include "fit/fit_error.h"
#include "measure/frame_kind.h"
#include "runfile/run_file.h"

#include <fstream>
#include <optional>
#include <sys/stat.h>
#include <unistd.h>

namespace cli {
namespace {

struct Identity {
    dev_t device;
    ino_t inode;
    bool operator==(const Identity &) const = default;
};

Identity identityOf(const struct stat &status)
{
    return {status.st_dev, status.st_ino};
}

/// The file `path` names, through its links; nothing when there is none.
std::optional<Identity> fileIdentity(const std::string &path)
{
    struct stat status {};
    if (::stat(path.c_str(), &status) != 0)
        return std::nullopt;
    return identityOf(status);
}

/// The regular file standard input reads; nothing for a pipe, a terminal or none.
std::optional<Identity> standardInputIdentity()
{
    struct stat status {};
    if (::fstat(STDIN_FILENO, &status) != 0 || !S_ISREG(status.st_mode))
        return std::nullopt;
    return identityOf(status);
}

bool beginsWithLine(const std::string &path, const std::string &line)
{
    std::ifstream file(path, std::ios::binary);
    std::string start(line.size() + 2, '\0');
    file.read(start.data(), static_cast<std::streamsize>(start.size()));
    start.resize(static_cast<std::size_t>(file.gcount()));
    return start.starts_with(line + '\n') || start.starts_with(line + "\r\n");
}

bool readsAsRun(const std::string &path)
{
    try {
        // "./-" so that a file named "-" is read rather than standard input.
        runfile::readRuns(path == "-" ? "./-" : path);
        return true;
    } catch (const fit::Error &) {
        // Whatever cannot be read as runs is no run file to keep.
        return false;
    }
}

std::string subject(const OutputFile &output)
{
    return output.name + " '" + output.file + "'";
}

} // namespace

OutputFile plotOutput(const std::string &file)
{
    return {"--plot", file, "give a file to draw the plot into"};
}

void checkOutputFile(const OutputFile &output, const ProgramInputs &inputs)
{
    struct stat status {};
    // A file still to be made, or a folder, which cannot be written as a file anyway.
    if (::stat(output.file.c_str(), &status) != 0 || S_ISDIR(status.st_mode))
        return;
    const Identity identity = identityOf(status);
    for (const std::string &input : inputs.files) {
        const bool standardInput = inputs.dashIsStandardInput && input == "-";
        if ((standardInput ? standardInputIdentity() : fileIdentity(input)) == identity)
            throw UsageError(subject(output) + " is " +
                             (standardInput ? "the file on standard input"
                                            : "one of the " + inputs.kind + " given") +
                             ": it would be written over");
    }
    // Only a regular file is read: a device or a pipe is written, and never waited on here.
    if (!S_ISREG(status.st_mode))
        return;
    if (measure::isFrameFile(output.file))
        throw UsageError(subject(output) + " is a frame: " + output.purpose);
    if (!output.ownFirstLine.empty() && beginsWithLine(output.file, output.ownFirstLine))
        return;
    if (readsAsRun(output.file))
        throw UsageError(subject(output) + " is a run file: " + output.purpose);
}

} // namespace cli
