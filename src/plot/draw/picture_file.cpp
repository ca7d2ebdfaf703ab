#include "picture_file.h"

#include "plot/plot_error.h"

#include <QBuffer>
#include <QImage>
#include <QSaveFile>

#include <string>

namespace plot {
namespace {

// Qt 6.4's QSaveFile renames its file into place even when writing it failed (QTBUG-75077,
// https://bugreports.qt.io/browse/QTBUG-75077), so every byte is seen on its way to the file
// before commit(). A write that stops part way (a full disk, a size limit) reports no reason;
// the next attempt fails at once and says why, so writing goes on until it makes no progress.
void writeWhole(QSaveFile &file, const QByteArray &bytes)
{
    for (qint64 done = 0; done < bytes.size();) {
        const qint64 written = file.write(bytes.constData() + done, bytes.size() - done);
        if (written <= 0)
            throw Error(file.errorString().toStdString());
        done += written;
    }
    while (file.bytesToWrite() > 0) {
        const qint64 waiting = file.bytesToWrite();
        if (!file.flush() && file.bytesToWrite() == waiting)
            throw Error(file.errorString().toStdString());
    }
}

} // namespace

void requireImage(const QImage &image, int width, int height)
{
    if (image.isNull())
        throw Error("there is not enough memory for a " + std::to_string(width) + "x" +
                    std::to_string(height) + " picture");
}

QByteArray pngBytes(const QImage &image, int quality)
{
    QBuffer picture;
    picture.open(QIODevice::WriteOnly);
    if (!image.save(&picture, "PNG", quality))
        throw Error("the PNG encoder failed");
    return picture.data();
}

void replaceFile(const std::string &path, const QByteArray &bytes)
{
    // On an error the temporary file goes with `file`, and `path` keeps what it had.
    QSaveFile file(QString::fromStdString(path));
    if (!file.open(QIODevice::WriteOnly))
        throw Error(file.errorString().toStdString());
    writeWhole(file, bytes);
    if (!file.commit())
        throw Error(file.errorString().toStdString());
}

} // namespace plot
