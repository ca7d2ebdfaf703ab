#pragma once

#include "autofocus/settings.h"
#include "cli/command_line.h"
#include "indi_client/indi_devices.h"
#include "measure/width_kind.h"

#include <optional>
#include <string>
#include <vector>

namespace vfocus_autofocus {

/// What the command line of vfocus-autofocus asks for.
struct AutofocusOptions {
    cli::CommandLine::Action action = cli::CommandLine::Action::Run;
    indi_client::Connection connection;
    autofocus::Settings settings;
    measure::WidthKind width = measure::WidthKind::hfr;
    std::optional<std::string> saveFolder; ///< --save DIR
    bool json = false;
    bool dryRun = false;
    bool stay = false;
};

/// Reads the arguments (without the program name) as every companion does (readCommandLine),
/// with autofocusOptionTable's options. Throws UsageError for a value out of its range, an
/// operand, and a --save folder whose run.csv would be written over another program's run.
AutofocusOptions parseAutofocusOptions(const std::vector<std::string> &arguments);

/// The synopsis printed with every usage error.
std::string autofocusUsageText();
/// The full help.
std::string autofocusHelpText();

} // namespace vfocus_autofocus
