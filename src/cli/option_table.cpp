/*
 * Looks options up by name, builds options that programs can share and lays out their help text.
 * The builders set only the fields an option needs and leave the rest at their defaults; find and
 * optionsHelp then work on the OptionTable the options are put in.
 */
#include "cli/option_table.h"

#include <utility>

namespace cli {

const Option *OptionTable::find(std::string_view name) const
{
    // The "--" entry is never returned, though optionsHelp lists it. The check for an empty
    // shortName keeps an empty name from matching an option that has none.
    for (const Option &option : options)
        if (option.name != "--" &&
            (option.name == name || (!option.shortName.empty() && option.shortName == name)))
            return &option;
    return nullptr;
}

Option helpOption()
{
    return {
        .name = "--help", .shortName = "-h", .help = "display this help and exit", .exits = true};
}

Option versionOption()
{
    return {.name = "--version", .help = "output version information and exit", .exits = true};
}

Option endOfOptions(std::string help)
{
    return {.name = "--", .help = std::move(help)};
}

Option jsonOption(std::string help)
{
    return {.name = "--json", .help = std::move(help)};
}

Option plotOption(std::string help)
{
    return {.name = "--plot",
            .value = "FILE",
            .help = std::move(help),
            .completion = Completion::pictures};
}

Option sizeOption(std::string help)
{
    return {.name = "--size", .value = "WxH", .help = std::move(help)};
}

std::string helpHint(std::string_view program)
{
    return "Try '" + std::string(program) + " --help' for more information.\n";
}

std::string optionsHelp(const OptionTable &table)
{
    const std::string indent(table.helpColumn, ' ');
    std::string text;
    for (const Option &option : table.options) {
        std::string label = "  ";
        if (!option.shortName.empty())
            label += option.shortName + ", ";
        label += option.name;
        if (!option.value.empty())
            label += " " + option.value;
        text += label;
        // At least one blank must part label and help: with helpColumn 20, a label of 19
        // characters gets one blank, and one of 20 sends its help to the next line.
        if (label.size() < table.helpColumn)
            text += std::string(table.helpColumn - label.size(), ' ');
        else
            text += '\n' + indent;
        std::string_view help = option.help;
        // Each line feed in the help starts a new line at the help column; what follows the last
        // one is added after the loop.
        for (std::size_t end = help.find('\n'); end != std::string_view::npos;
             end = help.find('\n')) {
            text += std::string(help.substr(0, end)) + '\n' + indent;
            help.remove_prefix(end + 1);
        }
        text += std::string(help) + '\n';
    }
    return text;
}

} // namespace cli
