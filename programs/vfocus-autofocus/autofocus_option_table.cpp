/*
 * Declares the options of vfocus-autofocus as data: names, value placeholders, help texts and
 * completions. parseAutofocusOptions and autofocusHelpText read the same table, so an option's
 * name and help are stated once. What an option does is decided in the parser's handler, whose
 * last branch takes any name not matched before it as --dry-run. A new option therefore needs its
 * own branch there as well as its entry here.
 */
#include "vfocus_autofocus/autofocus_option_table.h"

#include "cli/width_option.h"
#include "fit/model.h"

namespace vfocus_autofocus {

namespace {

// The names come from fit::allModels, so the words offered for --model follow the models that
// exist. The list in that option's help text is written by hand and does not.
std::vector<std::string> modelNames()
{
    std::vector<std::string> names;
    for (const fit::Model model : fit::allModels())
        names.emplace_back(fit::modelName(model));
    return names;
}

} // namespace

const cli::OptionTable &autofocusOptionTable()
{
    // Built on the first call and kept until the program ends, so the returned reference stays
    // valid for its callers. The defaults and ranges in the help texts are plain words: the parser
    // checks against numbers of its own, so a change to one calls for a change to the other.
    static const cli::OptionTable table{
        .program = "vfocus-autofocus",
        .options =
            {{.name = "--host",
              .value = "HOST",
              .help = "the INDI server's host (default localhost)"},
             {.name = "--port", .value = "N", .help = "the INDI server's port (default 7624)"},
             {.name = "--camera",
              .value = "NAME",
              .help = "the camera's device name (default: the server's only camera)"},
             {.name = "--focuser",
              .value = "NAME",
              .help = "the focuser's device name (default: the server's only focuser)"},
             {.name = "--exposure", .value = "S", .help = "seconds a frame (default 2)"},
             {.name = "--step", .value = "N", .help = "focuser steps between frames (default 100)"},
             {.name = "--points",
              .value = "N",
              .help = "frames of the first sweep about the focuser's position, 5 or more\n"
                      "(default 9); the run takes at most three times as many to bracket\n"
                      "focus"},
             {.name = "--backlash",
              .value = "N",
              .help = "go N steps below a position before a move downwards reaches it, so\n"
                      "that every frame's position is approached from below (default 0)"},
             {.name = "--binning", .value = "N", .help = "bin the camera's pixels N x N"},
             {.name = "--roi",
              .value = "WxH",
              .help = "expose only W x H (binned) pixels about the sensor's centre"},
             cli::widthOption("the width measured: half-flux radius (default) or FWHM"),
             {.name = "--model",
              .value = "M",
              .help = "the curve fitted (default hyperbola): v, trend, hyperbola or parabola",
              .completion = cli::Completion::words,
              .words = modelNames()},
             {.name = "--timeout",
              .value = "S",
              .help = "the longest wait in seconds for a move, and for an image beyond its\n"
                      "exposure (default 60)"},
             {.name = "--save",
              .value = "DIR",
              .help = "keep the frames in DIR (frame_001.fits ..., check.fits) and write the\n"
                      "run into DIR/run.csv",
              .completion = cli::Completion::folders},
             {.name = "--stay",
              .help = "leave the focuser where it is when the run fails, not back at its start"},
             cli::jsonOption("print the result, or what went wrong, as one JSON object on stdout"),
             {.name = "--dry-run",
              .help = "print the plan (positions, exposures, the time it takes) and move nothing"},
             cli::helpOption(),
             cli::versionOption(),
             cli::endOfOptions("end the options")},
        .helpColumn = 20};
    return table;
}

} // namespace vfocus_autofocus
