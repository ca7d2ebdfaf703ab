/*
 * Converts the runs that runfile reads from one file into the night's own SourceRun records,
 * keeping their order and turning the file's warnings into located text.
 */
#include "night_sources.h"

#include "cli/run_text.h"

#include "runfile/location.h"
#include "runfile/run_file.h"

namespace cli {
namespace {

std::optional<std::string> given(std::string text)
{
    // An empty text means the source gave none, so later code tests one optional.
    return text.empty() ? std::nullopt : std::optional(std::move(text));
}

} // namespace

Source readSource(const std::string &file)
{
    runfile::RunLog log = runfile::readRuns(file);
    const std::string name = file == "-" ? std::string(runfile::standardInputName) : file;
    Source source;
    for (const fit::Note &note : log.warnings)
        source.warnings.push_back(runfile::located(name, note.line, note.text));
    for (runfile::FocusRun &found : log.runs) {
        SourceRun run;
        run.source = name;
        run.number = found.number;
        // Read before the moves below, while the run is still whole.
        run.time = runTime(found);
        run.filter = given(std::move(found.filter));
        run.temperature = found.temperature;
        run.completed = found.completed;
        run.readings = std::move(found.readings);
        run.warnings = std::move(found.notes);
        // Without a result writerFocus stays empty, which differs from a focus of 0.
        if (found.result)
            run.writerFocus = found.result->position;
        source.runs.push_back(std::move(run));
    }
    return source;
}

} // namespace cli
