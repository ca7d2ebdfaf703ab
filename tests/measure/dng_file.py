"""Small uncompressed DNG files written tag by tag from the TIFF and DNG formats: a Bayer mosaic
of 16-bit values, one strip, little-endian, for the tests of camera raw frames."""

import struct

import numpy as np

# TIFF field types and the struct format of one value of each.
_FORMATS = {1: "B", 2: "s", 3: "H", 4: "I", 5: "II"}


def _field(tag, kind, values):
    """(tag, kind, count, value bytes) of one directory entry."""
    if kind == 2:
        data = values.encode() + b"\0"
        return tag, kind, len(data), data
    if kind == 5:
        return tag, kind, len(values), b"".join(struct.pack("<II", *v) for v in values)
    return tag, kind, len(values), struct.pack("<" + _FORMATS[kind] * len(values), *values)


def write_bayer_dng(path, pixels):
    """`pixels` (rows of 16-bit values, an RGGB mosaic) as a DNG file at `path`."""
    height, width = pixels.shape
    data = np.asarray(pixels, dtype="<u2").tobytes()
    fields = [
        _field(254, 4, [0]), _field(256, 4, [width]), _field(257, 4, [height]),
        _field(258, 3, [16]), _field(259, 3, [1]), _field(262, 3, [32803]),
        _field(271, 2, "Test"), _field(272, 2, "Synthetic"),
        (273, 4, 1, None),  # the strip's offset, known once the directory is laid out
        _field(277, 3, [1]), _field(278, 4, [height]), _field(279, 4, [len(data)]),
        _field(284, 3, [1]), _field(306, 2, "2026:03:04 21:22:23"),
        _field(33421, 3, [2, 2]), _field(33422, 1, [0, 1, 1, 2]), _field(33434, 5, [(1, 4)]),
        _field(50706, 1, [1, 4, 0, 0]), _field(50707, 1, [1, 1, 0, 0]),
        _field(50708, 2, "Test Synthetic"), _field(50710, 1, [0, 1, 2]),
        _field(50714, 4, [512]), _field(50717, 4, [60000]),
    ]
    fields.sort(key=lambda f: f[0])
    after_directory = 8 + 2 + 12 * len(fields) + 4
    blobs = b""
    entries = []
    for tag, kind, count, value in fields:
        if value is not None and len(value) > 4:
            blobs += b"\0" * ((after_directory + len(blobs)) % 2)
            entries.append((tag, kind, count, struct.pack("<I", after_directory + len(blobs))))
            blobs += value
        else:
            entries.append((tag, kind, count, value))
    blobs += b"\0" * ((after_directory + len(blobs)) % 2)
    strip = after_directory + len(blobs)
    directory = struct.pack("<H", len(entries))
    for tag, kind, count, value in entries:
        value = struct.pack("<I", strip) if value is None else value.ljust(4, b"\0")
        directory += struct.pack("<HHI", tag, kind, count) + value
    directory += struct.pack("<I", 0)
    with open(path, "wb") as f:
        f.write(b"II*\0" + struct.pack("<I", 8) + directory + blobs + data)
