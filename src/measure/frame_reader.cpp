// Tells a frame's format from its content: FITS begins with the card "SIMPLE  =", anything
// else is offered to LibRaw, which knows the raw formats by their own signatures.
#include "fits_reader.h"
#include "measure/frame.h"
#include "measure/frame_kind.h"
#include "measure/measure_error.h"
#include "raw_reader.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <memory>
#include <string_view>

namespace measure {

Frame readFrame(const std::string &path)
{
    std::error_code error;
    const std::filesystem::file_status status = std::filesystem::status(path, error);
    if (std::filesystem::is_directory(status))
        throw Error(path, "is a directory; give the frames inside it");
    // A frame is read by name twice, once to tell its kind: a named pipe could give it once.
    if (std::filesystem::exists(status) && !std::filesystem::is_regular_file(status))
        throw Error(path, "is not a regular file; give the frame as a file");
    std::unique_ptr<std::FILE, int (*)(std::FILE *)> file(std::fopen(path.c_str(), "rb"),
                                                          std::fclose);
    if (!file)
        throw Error(path, std::string("cannot open the file: ") + std::strerror(errno));
    char start[9] = {};
    const std::size_t got = std::fread(start, 1, sizeof start, file.get());
    if (std::ferror(file.get()))
        throw Error(path, std::string("cannot read the file: ") + std::strerror(errno));
    const auto bytes = static_cast<double>(std::filesystem::file_size(path, error));
    if (error)
        throw Error(path, "cannot tell the file's size: " + error.message());
    file.reset();
    if (got == 0)
        throw Error(path, "is empty");
    if (measure::beginsAsFits(std::string_view(start, got)))
        return readFitsFile(path, bytes);
    return readRawFile(path, bytes);
}

} // namespace measure
