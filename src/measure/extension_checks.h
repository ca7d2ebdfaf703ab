#pragma once

#include "header_cards.h"

#include <fitsio.h>

#include <cstdint>
#include <string>

// What an extension must be before CFITSIO parses it, and a tile-compressed image before CFITSIO
// decodes it: CFITSIO trusts a table's column names, the compression keywords and the tile
// table, and a damaged one makes it write past a buffer, divide by zero or read past the
// compressed data. Each check that fails throws Error "is damaged: ..." naming `file`.

namespace measure {

/// The header `cards` of an extension, read before CFITSIO moves to it, where it already copies
/// a table's column names and computes with a compressed image's keywords: the column names
/// within what FITS allows, and for a compressed image (a binary table with ZIMAGE = T) its
/// algorithm and parameters, its image's and tiles' sizes, and a row of its table for each tile.
void checkExtensionHeader(const std::string &file, const HeaderCards &cards);

/// The tile table of the compressed image CFITSIO is at: the table and its heap within the
/// `fileBytes` bytes of the file, and every tile's data within the heap.
void checkTileTable(const std::string &file, fitsfile *fits, std::int64_t fileBytes);

} // namespace measure
