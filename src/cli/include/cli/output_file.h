#pragma once

#include <string>
#include <vector>

namespace cli {

/// A file that one of a program's options writes, as the messages refusing it name it.
struct OutputFile {
    std::string name;    ///< what gives the file: "--stars", "--annotate's picture"
    std::string file;    ///< the path, as given or as made from what was given
    std::string purpose; ///< what to do instead of writing over a frame or a run file
    /// The first line of what the option itself writes, when that may read as a run: a file
    /// beginning with it is an earlier output of the option's, which it replaces.
    std::string ownFirstLine{};
};

/// The files a program reads, as its messages name them.
struct ProgramInputs {
    std::vector<std::string> files; ///< as given
    std::string kind;               ///< "frames", "files"
    bool dashIsStandardInput = false;
};

/// What --plot writes: "--plot", the file, and to give another file to draw the plot into.
OutputFile plotOutput(const std::string &file);

/// Throws UsageError when writing `output` would destroy what the program reads or a file that
/// other programs wrote: when it is one of `inputs` (the same file, through any link or
/// spelling of its path), the file on standard input, an existing frame (by its first bytes) or
/// an existing file that reads as a run. Pictures and other files are replaced.
void checkOutputFile(const OutputFile &output, const ProgramInputs &inputs);

} // namespace cli
