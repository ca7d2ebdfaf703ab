#pragma once

#include "errors/message_error.h"
#include "fit/fit_error.h"
#include "runfile/run_file.h"

#include <cstddef>
#include <string>

namespace cli {

/// A file of the command line that cannot be read, or holds nothing the program can take: the
/// message names the file ("<stdin>" for standard input) and its line where there is one
/// ("night.analyze:12: ..."), which line() gives too (0 for none).
class SourceError : public errors::LineError {
public:
    using LineError::LineError;
};

/// What messages call `file`: "<stdin>" for "-", else the file as given.
std::string sourceName(const std::string &file);

/// `error`, about the file `file`, as a SourceError that names it.
SourceError sourceError(const std::string &file, const fit::Error &error);

/// Every run in `file` ("-" for standard input), read as runfile::readRuns reads. Throws
/// SourceError.
runfile::RunLog readLog(const std::string &file, const runfile::Limits &limits = {});

} // namespace cli
