#include "run_window/frame_measurer.h"

#include "measure/frame_kind.h"

#include <QFile>
#include <QFileInfo>

namespace run_window {
namespace {

// FITS, as astronomy cameras save it (".fz" compressed by fpack), and the raw formats of
// photographic cameras. A watched folder's new files are told by name alone: they are looked at
// while they may still be written.
const QStringList frameSuffixes{
    QStringLiteral("fits"), QStringLiteral("fit"), QStringLiteral("fts"), QStringLiteral("fz"),
    QStringLiteral("cr2"),  QStringLiteral("cr3"), QStringLiteral("nef"), QStringLiteral("nrw"),
    QStringLiteral("arw"),  QStringLiteral("dng"), QStringLiteral("orf"), QStringLiteral("raf"),
    QStringLiteral("rw2"),  QStringLiteral("pef"), QStringLiteral("srw")};

} // namespace

QStringList frameNamePatterns()
{
    QStringList patterns;
    for (const QString &suffix : frameSuffixes)
        patterns << QStringLiteral("*.") + suffix;
    return patterns;
}

bool isFrameFile(const QString &path)
{
    return frameSuffixes.contains(QFileInfo(path).suffix(), Qt::CaseInsensitive) ||
           measure::isFrameFile(QFile::encodeName(path).toStdString());
}

} // namespace run_window
