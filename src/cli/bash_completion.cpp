/*
 * Generates a bash script from option tables: shared helper functions once, then a completion
 * function and its registration for each program. programCompletion gathers the option names, the
 * case arms for values and the words that end the options in one pass, then writes only the shell
 * code the table calls for. The order of the written blocks matters, because an earlier one
 * returns before a later one can offer anything.
 */
#include "cli/bash_completion.h"

#include <algorithm>

namespace cli {
namespace {

// The helpers read compgen's output with mapfile, one candidate a line, so a file name with spaces
// stays a single entry.
constexpr const char *header =
    R"(# Bash completion for the vfocus programs, written from their tables of options when they are
# built; installed under each program's name, so that bash-completion loads it for whichever is
# typed first.

# The words of $1 that start with $2.
_vfocus_words()
{
    mapfile -t COMPREPLY < <(compgen -W "$1" -- "$2")
}

# The file names that start with $1.
_vfocus_files()
{
    mapfile -t COMPREPLY < <(compgen -f -- "$1")
}

# The folder names that start with $1.
_vfocus_folders()
{
    mapfile -t COMPREPLY < <(compgen -d -- "$1")
}

# The file names a picture may have: folders to walk into, and .svg and .png files.
_vfocus_picture_files()
{
    mapfile -t COMPREPLY < <(compgen -d -S / -- "$1"; compgen -f -X '!*.[sSpP][vVnN][gG]' -- "$1")
}
)";

std::string joined(const std::vector<std::string> &words)
{
    std::string text;
    for (const std::string &word : words)
        text += (text.empty() ? "" : " ") + word;
    return text;
}

/// The command that fills COMPREPLY with what `completion` offers for the current word, or ""
/// for nothing.
std::string offering(Completion completion, const std::vector<std::string> &words)
{
    switch (completion) {
    case Completion::nothing: return "";
    // The list stands in single quotes and compgen splits it at spaces, so a word can hold neither
    // a quote nor a space.
    case Completion::words: return "_vfocus_words '" + joined(words) + "' \"$current\"";
    case Completion::files: return "_vfocus_files \"$current\"";
    case Completion::folders: return "_vfocus_folders \"$current\"";
    case Completion::pictures: return "_vfocus_picture_files \"$current\"";
    }
    return "";
}

bool isFileName(Completion completion)
{
    return completion == Completion::files || completion == Completion::folders ||
           completion == Completion::pictures;
}

/// `command`, then return, as the arm of a case.
std::string arm(const std::string &patterns, const std::string &command)
{
    // Without a command the arm only returns, which leaves COMPREPLY as the function emptied it:
    // nothing is offered.
    return "    " + patterns + ") " + (command.empty() ? "" : command + "; ") + "return ;;\n";
}

// Gives "_vfocus_fit" for "vfocus-fit". The helpers in the header share this form, so a program
// called vfocus-words would redefine one of them.
std::string functionName(const std::string &program)
{
    std::string name = "_" + program;
    std::replace(name.begin(), name.end(), '-', '_');
    return name;
}

std::string programCompletion(const OptionTable &table)
{
    const std::string operand = offering(table.operands, {});
    std::vector<std::string> names, ending;
    std::string values;
    bool endOfOptions = false, fileNames = isFileName(table.operands);
    for (const Option &option : table.options) {
        for (const std::string *name : {&option.name, &option.shortName})
            if (!name->empty()) {
                names.push_back(*name);
                if (option.exits)
                    ending.push_back(*name);
            }
        endOfOptions = endOfOptions || option.name == "--";
        if (!option.value.empty())
            values += arm(option.name, offering(option.completion, option.words));
        fileNames = fileNames || isFileName(option.completion);
    }

    // Emptied first, since the arms below may return without filling it and earlier candidates
    // must not remain.
    std::string body = "    COMPREPLY=()\n";
    if (!names.empty() || !operand.empty()) {
        // Declares only the variables that the blocks written below will use.
        std::string locals = "current=${COMP_WORDS[COMP_CWORD]}";
        if (!values.empty())
            locals += " previous=${COMP_WORDS[COMP_CWORD - 1]}";
        if (!ending.empty() || endOfOptions)
            locals += " word";
        body = "    local " + locals + "\n" + body;
    }
    if (!ending.empty() || endOfOptions) {
        std::string patterns;
        for (const std::string &name : ending)
            patterns += (patterns.empty() ? "" : " | ") + name;
        // The slice leaves out the program's name and the word being completed: with COMP_CWORD at
        // 3 it covers words 1 and 2.
        body += "    for word in \"${COMP_WORDS[@]:1:COMP_CWORD-1}\"; do\n"
                "        case $word in\n";
        if (!ending.empty())
            body += "    " + arm(patterns, "");
        // Returning here keeps a word such as "-x" after "--" from being completed as an option.
        if (endOfOptions)
            body += "    " + arm("--", operand);
        body += "        esac\n"
                "    done\n";
    }
    // Comes before the test for a leading "-", so that a value is completed as its option says. An
    // option with free text returns with nothing rather than offering operands.
    if (!values.empty())
        body += "    case $previous in\n" + values + "    esac\n";
    if (!names.empty()) {
        body += "    if [[ $current == -* ]]; then\n"
                "        _vfocus_words '" +
                joined(names) + "' \"$current\"\n";
        if (!operand.empty())
            body += "    else\n"
                    "        " +
                    operand + "\n";
        body += "    fi\n";
    } else if (!operand.empty()) {
        body += "    " + operand + "\n";
    }
    // "-o filenames" makes readline treat the candidates as file names, quoting special characters
    // and adding a slash to folders. It is set for the whole function, so one option that takes
    // files is enough to turn it on.
    const std::string function = functionName(table.program);
    return "\n" + function + "()\n{\n" + body + "}\ncomplete " +
           (fileNames ? "-o filenames " : "") + "-F " + function + " " + table.program + "\n";
}

} // namespace

// Each pointer is dereferenced, so none may be null; with no tables the script is the helpers
// alone.
std::string bashCompletion(std::span<const OptionTable *const> tables)
{
    std::string script = header;
    for (const OptionTable *table : tables)
        script += programCompletion(*table);
    return script;
}

} // namespace cli
