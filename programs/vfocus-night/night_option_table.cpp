/*
 * Holds the option table of vfocus-night and the wording of the model names in it. Names, help and
 * completion words are all drawn from fit::allModels, so a model added there appears in each of
 * them without a change here.
 */
#include "vfocus_night/night_option_table.h"

#include "fit/model.h"

#include <vector>

namespace vfocus_night {

std::string nightModelNames(const std::string &between, const std::string &last)
{
    std::string names;
    const auto models = fit::allModels();
    // The first name gets nothing before it, the last one gets `last` and those between get
    // `between`. For v, trend, hyperbola and parabola with ", " and " or ", index 3 is the last
    // since 3 + 1 equals 4, which gives "v, trend, hyperbola or parabola". The test for the first
    // comes before the one for the last, so a single model stands without a separator.
    for (std::size_t i = 0; i < models.size(); ++i)
        names += (i == 0                   ? ""
                  : i + 1 == models.size() ? last
                                           : between) +
                 std::string(fit::modelName(models[i]));
    return names;
}

namespace {

// The same names one by one, as completion needs separate words where the help needs a sentence.
std::vector<std::string> modelWords()
{
    std::vector<std::string> words;
    for (const fit::Model model : fit::allModels())
        words.emplace_back(fit::modelName(model));
    return words;
}

} // namespace

const cli::OptionTable &nightOptionTable()
{
    // Built on the first call, when the model names are put into the help text, and kept until the
    // program ends, so the returned reference stays valid. The members are named in the order of
    // their declaration, as designated initialisers require. The default model is named through
    // fit::defaultModel, which also initialises NightOptions, so help and behaviour change
    // together.
    static const cli::OptionTable table{
        .program = "vfocus-night",
        .options = {{.name = "--model",
                     .value = "M",
                     .help = "the curve each run is fitted with (default " +
                             std::string(fit::modelName(fit::defaultModel)) + "):\n" +
                             nightModelNames(", ", " or "),
                     .completion = cli::Completion::words,
                     .words = modelWords()},
                    {.name = "--list-models",
                     .help = "print the names --model takes, one a line, and exit",
                     .exits = true},
                    {.name = "--reference",
                     .value = "FILTER",
                     .help = "measure the offsets from FILTER (default: the filter with\n"
                             "the most runs, the first by name of those with as many)"},
                    {.name = "--train",
                     .value = "NAME",
                     .help = "fit only the runs of the optical train NAME, as the logs\n"
                             "name it (default: each train on its own)"},
                    cli::jsonOption("print the result, or what went wrong, as one JSON object"),
                    cli::plotOption("also draw best focus against temperature, each filter's\n"
                                    "line and the runs with their ±sigma, and below it best\n"
                                    "focus against time (the one panel there are runs for\n"
                                    "when no run has a temperature, or none a time), into\n"
                                    "FILE, an SVG or PNG picture by its name's ending"),
                    cli::sizeOption("the picture's size in pixels, which the panels share\n"
                                    "(default 800 wide and 250 high a panel, at least\n"
                                    "800x500)"),
                    cli::helpOption(),
                    cli::versionOption(),
                    cli::endOfOptions("end the options; every later argument is a FILE")},
        .operands = cli::Completion::files,
        .helpColumn = 22};
    return table;
}

} // namespace vfocus_night
