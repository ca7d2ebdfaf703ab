#pragma once

#include <QByteArray>

#include <string>

class QImage;

namespace plot {

/// Throws Error "there is not enough memory for a WxH picture" when `image`, made `width` x
/// `height`, is null: Qt makes a null image where it cannot have the memory for one.
void requireImage(const QImage &image, int width, int height);

/// `image` encoded as PNG, at `quality` from 0 (the smallest file, slowest) to 100 (no
/// compression), or Qt's default for -1. Throws Error when the encoder fails.
QByteArray pngBytes(const QImage &image, int quality = -1);

/// Replaces the file at `path` with `bytes`. They go into a temporary file beside `path`, which
/// replaces it only once every byte is written: on a failure `path` keeps what it had and no
/// other file is left. Throws Error with the reason, which does not name the file.
void replaceFile(const std::string &path, const QByteArray &bytes);

} // namespace plot
