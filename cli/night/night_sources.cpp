#include "night_sources.h"

#include "runfile/location.h"
#include "runfile/run_file.h"

namespace cli {
namespace {

std::optional<std::string> given(std::string text)
{
    return text.empty() ? std::nullopt : std::optional(std::move(text));
}

/// "2026-12-18T22:41:07.123+01:00" for an offset, "2026-12-18 21:30:00.000 CET" for a named zone.
std::string withZone(const std::string &time, const std::string &zone)
{
    if (zone.empty())
        return time;
    if (zone[0] == '+' || zone[0] == '-' || zone == "Z")
        return time + zone;
    return time + " " + zone;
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
        run.time = given(found.time.empty() ? std::string() : withZone(found.time, found.timeZone));
        run.filter = given(std::move(found.filter));
        run.temperature = found.temperature;
        run.completed = found.completed;
        run.readings = std::move(found.readings);
        run.warnings = std::move(found.notes);
        if (found.result)
            run.writerFocus = found.result->position;
        source.runs.push_back(std::move(run));
    }
    return source;
}

} // namespace cli
