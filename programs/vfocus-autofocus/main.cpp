/*
 * Runs one autofocus from parsed options to printed result and exit status. run connects to the
 * devices and, on a dry run, prints the plan and stops; otherwise it opens the frame folder and
 * calls autofocus::runAutofocus with callbacks that measure a frame, store it and report progress.
 * The devices are let go before run.csv and the result are written. Errors of the file functions
 * are not caught in run and pass on to cli::runProgram.
 */
#include "vfocus_autofocus/autofocus_options.h"
#include "vfocus_autofocus/autofocus_report.h"
#include "vfocus_autofocus/frame_folder.h"

#include "autofocus/autofocus_error.h"
#include "autofocus/focus_run.h"
#include "autofocus/plan.h"
#include "autofocus/run_rows.h"
#include "cli/json_output.h"
#include "cli/program_main.h"
#include "cli/replace_file.h"
#include "cli/terminal_text.h"
#include "frames/frames.h"
#include "indi_client/indi_devices.h"

#include <atomic>
#include <csignal>
#include <iostream>
#include <unistd.h>

namespace {

// Shared between the signal handler, which sets it, and the devices, which are given its address.
std::atomic<bool> interrupted{false};

// A handler may do very little, so it sets the flag and leaves the stopping to the code that reads
// it.
extern "C" void interrupt(int)
{
    interrupted = true;
}

// A line a frame on stderr; on a terminal, one status line written over itself.
class Progress {
public:
    Progress() : terminal_(isatty(STDERR_FILENO) == 1) {}
    ~Progress()
    {
        if (terminal_ && shown_)
            std::cerr << "\r\033[K" << std::flush;
    }

    void frame(const std::string &line)
    {
        if (terminal_)
            status(line);
        else
            std::cerr << "vfocus-autofocus: " << cli::escapeControls(line) << '\n';
    }

    // Off a terminal this prints nothing, so a log holds one line a frame. On a terminal the step
    // follows the last frame's line; keep is false so that the next step replaces this one and is
    // not added to it.
    void doing(const std::string &what)
    {
        if (terminal_)
            status(last_.empty() ? what : last_ + "; " + what, false);
    }

private:
    void status(const std::string &line, bool keep = true)
    {
        if (keep)
            last_ = line;
        // Returns to the start of the line and clears it, so a shorter text leaves no remains of a
        // longer one.
        std::cerr << "\r\033[K" << cli::escapeControls(line) << std::flush;
        shown_ = true;
    }

    bool terminal_;
    bool shown_ = false;
    std::string last_;
};

// For failures before a run has an outcome. The JSON has the same "error" object as outcomeJson,
// with a null focuser.
int failed(const vfocus_autofocus::AutofocusOptions &options, const std::string &message)
{
    if (options.json)
        cli::printJson({{"error", {{"message", message}, {"focuser", nullptr}}}});
    else
        std::cerr << "vfocus-autofocus: " << cli::escapeControls(message) << '\n';
    return 1;
}

int run(const vfocus_autofocus::AutofocusOptions &options)
{
    std::signal(SIGINT, interrupt);
    std::signal(SIGTERM, interrupt);
    // An optional lets the devices be made inside the try block, used after it and released early
    // by reset.
    std::optional<indi_client::IndiDevices> devices;
    try {
        devices.emplace(options.connection, options.settings.timeouts, &interrupted);
    } catch (const autofocus::Error &error) {
        return failed(options, error.message());
    }
    // Handled before the frame folder is made, so a dry run leaves no folder behind.
    if (options.dryRun) {
        const long start = devices->focuserPosition();
        autofocus::Plan plan;
        try {
            plan = autofocus::planRun(start, options.settings, devices->focuserRange());
        } catch (const autofocus::Error &error) {
            return failed(options, error.message());
        }
        if (options.json)
            cli::printJson(vfocus_autofocus::planJson(plan, start));
        else
            std::cout << vfocus_autofocus::planText(plan, options.settings, start);
        return 0;
    }

    const vfocus_autofocus::FrameFolder folder(options.saveFolder);
    Progress progress;
    const autofocus::Measurer measure = [&](const std::string &path) {
        const frames::MeasuredFrame frame = frames::measureFrameWithModule(path, options.width);
        return autofocus::FrameWidth{frame.width, frame.error, frame.stars};
    };
    const autofocus::Listener listener{
        [&](const std::vector<autofocus::Frame> &frames, const std::optional<fit::Fit> &fit) {
            progress.frame(vfocus_autofocus::frameLine(frames, fit));
        },
        [&](const std::string &what) { progress.doing(what); }};
    const autofocus::Outcome outcome = autofocus::runAutofocus(
        *devices, options.settings, measure,
        [&](std::size_t index, const std::string &fits) { return folder.write(index, fits); },
        listener, options.stay);
    devices.reset();
    // A failed run is saved too, as long as it took a frame.
    if (folder.kept() && !outcome.frames.empty())
        cli::replaceFile(folder.path() + "/run.csv",
                         runfile::frameRunCsv(autofocus::runRows(outcome)));
    // The JSON is printed for success and failure alike, with the error inside it, so the branches
    // below write text only without --json.
    if (options.json)
        cli::printJson(vfocus_autofocus::outcomeJson(outcome, folder.kept()));
    if (outcome.error) {
        if (!options.json) {
            std::cerr << "vfocus-autofocus: " << cli::escapeControls(*outcome.error) << '\n';
            if (outcome.afterError)
                std::cerr << "vfocus-autofocus: " << cli::escapeControls(*outcome.afterError)
                          << '\n';
        }
        return 1;
    }
    if (!options.json)
        std::cout << vfocus_autofocus::outcomeText(outcome);
    return 0;
}

} // namespace

int main(int argc, char **argv)
{
    return cli::runProgram<vfocus_autofocus::AutofocusOptions>(
        {"vfocus-autofocus", vfocus_autofocus::parseAutofocusOptions,
         vfocus_autofocus::autofocusUsageText, vfocus_autofocus::autofocusHelpText, run},
        argc, argv);
}
