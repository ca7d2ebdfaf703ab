#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace measure {

/// The bytes read from a file's start to tell its kind.
inline constexpr std::size_t sniffedBytes = 16;

/// True when `start`, the first bytes of a file, begins a FITS file: the card "SIMPLE  =".
bool beginsAsFits(std::string_view start) noexcept;

/// True when `start` begins a FITS file or a camera raw file: TIFF-based raws (CR2, NEF, ARW,
/// DNG, PEF, ...), Canon CR3, Fujifilm RAF, Olympus ORF and Panasonic RW2.
bool beginsAsFrame(std::string_view start) noexcept;

/// True when `path` holds a frame by its first bytes (beginsAsFrame) rather than, say, text;
/// false also for a folder and for a file that cannot be opened or read.
bool isFrameFile(const std::string &path);

} // namespace measure
