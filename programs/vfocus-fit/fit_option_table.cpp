/*
 * Lays out vfocus-fit's options, with a help text for --model that is put together from the fit
 * library's own list of models. fitModelChoices gives the names --model takes, and the table
 * offers the same names for completion, so a model added to fit::allModels appears in both without
 * a change here. modelList pads the names into a column, and wrapped breaks the descriptions
 * beside it.
 */
#include "vfocus_fit/fit_option_table.h"

#include "cli/position_options.h"
#include "cli/width_option.h"

#include "fit/model.h"

#include <algorithm>
#include <string_view>

namespace vfocus_fit {
namespace {

/// `text` broken into lines of at most `width` characters after `indent` spaces, the first
/// line's indent already written by the caller.
std::string wrapped(std::string_view text, std::size_t indent, std::size_t width)
{
    std::string lines;
    // Counts from the help's column with the indent included; column equal to indent means that
    // the line is still empty.
    std::size_t column = indent;
    while (!text.empty()) {
        const std::size_t space = text.find(' ');
        const std::string_view word = text.substr(0, space);
        // Drops the word and the one space after it. The last word has no space after it, so the
        // text becomes empty and the loop ends.
        text = space == std::string_view::npos ? std::string_view{} : text.substr(space + 1);
        // The 1 is the space before the word. With width 77 and column 70, a word of 6 characters
        // ends at 77 and stays, while one of 7 goes to the next line. A word too long for a line
        // is kept whole, since an empty line takes whatever comes.
        if (column > indent && column + 1 + word.size() > width) {
            lines += '\n' + std::string(indent, ' ');
            column = indent;
        } else if (column > indent) {
            lines += ' ';
            ++column;
        }
        lines += word;
        column += word.size();
    }
    return lines;
}

/// The lines of --model's help that name each model, two spaces in from the help's column and
/// at most 77 characters past it.
std::string modelList()
{
    std::string list;
    const std::string margin(2, ' ');
    for (const fit::Model model : fit::allModels()) {
        std::string name(fit::modelName(model));
        // Pads to 11 characters, as the "all" line below is spaced by hand, or to one space after
        // a longer name. At 11, the descriptions get 77 - 2 - 11 = 64 characters a line.
        name.resize(std::max<std::size_t>(name.size() + 1, 11), ' ');
        list += '\n' + margin + name +
                wrapped(fit::modelDescription(model), margin.size() + name.size(), 77);
    }
    return list + '\n' + margin + "all        each of them, in that order";
}

} // namespace

std::vector<std::string> fitModelChoices()
{
    std::vector<std::string> names;
    for (const fit::Model model : fit::allModels())
        names.emplace_back(fit::modelName(model));
    names.emplace_back("all");
    return names;
}

const cli::OptionTable &fitOptionTable()
{
    static const cli::OptionTable table{
        .program = "vfocus-fit",
        .options =
            {{.name = "--model",
              .value = "M",
              .help = "the curve to fit (default " +
                      std::string(fit::modelName(fit::defaultModel)) + "):" + modelList(),
              .completion = cli::Completion::words,
              .words = fitModelChoices()},
             {.name = "--list-models",
              .help = "print the names --model takes, one a line, and exit",
              .exits = true},
             {.name = "--list-runs",
              .help = "list every run of the FILEs: its number, time, filter, temperature,\n"
                      "readings, whether it completed, and its writer's own result"},
             {.name = "--run",
              .value = "N",
              .help = "fit run N of the FILEs, counted from 1 over all of them in order"},
             cli::widthOption("the width measured on frames: half-flux radius (default) or FWHM"),
             cli::positionsOption(),
             cli::positionFromNameOption(),
             cli::jsonOption("print the result, or what went wrong, as one JSON object on stdout"),
             {.name = "--reject-outliers",
              .help = "fit again without the readings named outliers, at most three times,\n"
                      "keeping two positions or more on each side of best focus"},
             cli::plotOption(
                 "also draw the readings, each fitted curve and its best focus with the\n"
                 "±sigma band into FILE, an SVG or PNG picture by its name's ending"),
             cli::sizeOption("the picture's size in pixels (default 800x500)"),
             cli::helpOption(),
             cli::versionOption(),
             cli::endOfOptions("end the options; a later argument is the file")},
        .operands = cli::Completion::files,
        .helpColumn = 15};
    return table;
}

} // namespace vfocus_fit
