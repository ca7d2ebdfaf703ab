#include "night_sources.h"

#include "runfile/location.h"
#include "runfile/run_file.h"

namespace cli {

std::vector<SourceRun> readSourceRuns(const std::string &file)
{
    runfile::RunFile content = runfile::readRun(file);
    SourceRun run;
    run.source = file == "-" ? std::string(runfile::standardInputName) : file;
    run.number = 1;
    run.readings = std::move(content.readings);
    run.warnings = std::move(content.warnings);
    if (content.report)
        run.writerFocus = content.report->position;
    return {run};
}

} // namespace cli
