// A frame's kind from the signature its format puts at the start of the file.
#include "measure/frame_kind.h"

#include <array>
#include <cstdio>
#include <filesystem>
#include <memory>

namespace measure {

namespace {

using namespace std::string_view_literals;

bool hasAt(std::string_view start, std::size_t offset, std::string_view signature) noexcept
{
    return start.size() >= offset + signature.size() &&
           start.substr(offset, signature.size()) == signature;
}

// The signatures of the camera raw formats, each at the start of the file but CR3's, whose
// ISO media box type follows the box's size.
bool beginsAsRaw(std::string_view start) noexcept
{
    constexpr std::array atStart{"II*\0"sv, // TIFF, little-endian: CR2, NEF, ARW, DNG, PEF, ...
                                 "MM\0*"sv, // TIFF, big-endian
                                 "IIRO"sv,  // Olympus ORF
                                 "IIRS"sv,  // Olympus ORF
                                 "MMOR"sv,  // Olympus ORF, big-endian
                                 "IIU\0"sv, // Panasonic RW2
                                 "FUJIFILMCCD-RAW"sv}; // Fujifilm RAF
    for (const std::string_view signature : atStart)
        if (hasAt(start, 0, signature))
            return true;
    return hasAt(start, 4, "ftypcrx "sv);
}

} // namespace

bool beginsAsFits(std::string_view start) noexcept
{
    return hasAt(start, 0, "SIMPLE  ="sv);
}

bool beginsAsFrame(std::string_view start) noexcept
{
    return beginsAsFits(start) || beginsAsRaw(start);
}

bool isFrameFile(const std::string &path)
{
    // A pipe is never opened to look: that would take the bytes its reader needs, or wait on
    // a named pipe without end.
    std::error_code error;
    if (!std::filesystem::is_regular_file(path, error))
        return false;
    const std::unique_ptr<std::FILE, int (*)(std::FILE *)> file(std::fopen(path.c_str(), "rb"),
                                                                std::fclose);
    if (!file)
        return false;
    std::array<char, sniffedBytes> start{};
    const std::size_t got = std::fread(start.data(), 1, start.size(), file.get());
    return beginsAsFrame(std::string_view(start.data(), got));
}

} // namespace measure
