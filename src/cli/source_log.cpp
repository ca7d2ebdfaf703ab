/*
 * Reads run files so that an error names its source: readLog catches fit::Error, and sourceError
 * puts the file's name and the line into the message, with standard input's name in place of "-".
 */
#include "cli/source_log.h"

#include "runfile/location.h"

namespace cli {

std::string sourceName(const std::string &file)
{
    return file == "-" ? std::string(runfile::standardInputName) : file;
}

SourceError sourceError(const std::string &file, const fit::Error &error)
{
    return SourceError(runfile::located(sourceName(file), error.line(), error.message()),
                       error.line());
}

runfile::RunLog readLog(const std::string &file, const runfile::Limits &limits)
{
    try {
        return runfile::readRuns(file, limits);
    } catch (const fit::Error &error) {
        throw sourceError(file, error);
    }
}

} // namespace cli
