#pragma once

#include "cli/command_line.h"
#include "cli/program_output.h"
#include "cli/terminal_text.h"
#include "cli/usage_error.h"

#include <exception>
#include <iostream>
#include <string>
#include <string_view>
#include <vector>

namespace cli {

/// The parts of a command-line program that runProgram puts together. `Options` is what its
/// command line asks for, with the CommandLine::Action as `action`.
template <class Options> struct Program {
    std::string_view name; ///< "vfocus-fit", which starts its messages
    /// Reads the arguments after the program's name. Throws UsageError.
    Options (*parse)(const std::vector<std::string> &arguments);
    std::string (*usage)(); ///< the synopsis printed after a usage error
    std::string (*help)();  ///< the text of --help
    /// Does what the command line asks for; returns the exit status.
    int (*run)(const Options &options);
};

/// The whole of a command-line program's main, the same in each: a usage error is reported with
/// the synopsis (exit status 2); --help and --version are printed; anything else is run, and an
/// exception out of it, or out of the parsing other than a usage error, reported as
/// "PROGRAM: WHAT" (exit status 1). Output that could not be
/// written makes the status 1 (checkedOutput).
template <class Options> int runProgram(const Program<Options> &program, int argc, char **argv)
{
    Options options;
    try {
        options = program.parse(std::vector<std::string>(argv + (argc > 0 ? 1 : 0), argv + argc));
    } catch (const UsageError &error) {
        return reportUsageError(program.name, error, program.usage());
    } catch (const std::exception &error) {
        // An input the command line names that cannot be read as far as telling what it is.
        std::cerr << program.name << ": " << escapeControls(error.what()) << '\n';
        return checkedOutput(program.name, 1);
    }
    int status = 0;
    switch (options.action) {
    case CommandLine::Action::Help: std::cout << program.help(); break;
    case CommandLine::Action::Version: std::cout << versionText(program.name); break;
    case CommandLine::Action::Run: try { status = program.run(options);
        } catch (const std::exception &error) {
            std::cerr << program.name << ": " << escapeControls(error.what()) << '\n';
            status = 1;
        }
        break;
    }
    return checkedOutput(program.name, status);
}

} // namespace cli
