#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace cli {

/// What the shell's completion offers for an option's value or for an operand.
enum class Completion {
    nothing,  ///< free text, such as a number or a filter's name
    words,    ///< one of the option's words
    files,    ///< file names
    folders,  ///< folder names
    pictures, ///< folders to walk into, and files ending in .svg or .png
};

/// One option of a program, as its parser, its --help and the shell's completion know it.
struct Option {
    std::string name{};      ///< as typed: "--model"; "--" is the end of the options
    std::string shortName{}; ///< "-h" beside "--help", or empty
    std::string value{};     ///< its value's placeholder in --help ("FILE"), empty for a flag
    std::string help{};      ///< its lines in --help, '\n' between them
    Completion completion = Completion::nothing; ///< what its value completes to
    std::vector<std::string> words{};            ///< the values offered for Completion::words
    /// Whether the program only prints something and exits when given it (--help,
    /// --list-models), so that the completion offers nothing after it.
    bool exits = false;
};

/// Every option of one program, in the order of its --help.
struct OptionTable {
    std::string program{}; ///< "vfocus-fit"
    std::vector<Option> options{};
    Completion operands = Completion::nothing; ///< what its other arguments complete to
    /// The column --help writes the options' help at. An option whose name and value leave no
    /// space before it has a line to itself.
    std::size_t helpColumn = 15;

    /// The option named `name` ("--model", or a short name such as "-h"), or nullptr. The end of
    /// the options, "--", is none.
    const Option *find(std::string_view name) const;
};

/// The options every command-line program takes, with the words every program's help gives them.
Option helpOption();
Option versionOption();
/// The options several take, with each program's own help.
Option endOfOptions(std::string help); ///< "--"
Option jsonOption(std::string help);
Option plotOption(std::string help); ///< --plot FILE
Option sizeOption(std::string help); ///< --size WxH

/// The lines of --help that list the table's options, each with its help.
std::string optionsHelp(const OptionTable &table);

/// The line after a usage error's synopsis that points to `program`'s --help.
std::string helpHint(std::string_view program);

} // namespace cli
