/*
 * Tells by name alone which files count as frames: one suffix list feeds both the wildcard
 * patterns and the path test, so a format added there reaches both.
 */
#include "run_window/frame_measurer.h"

#include "run_window/error.h"

#include <QFileInfo>

namespace runwindow {
namespace {

// FITS, as astronomy cameras save, and the raw formats of photographic cameras.
const QStringList frameSuffixes{
    QStringLiteral("fits"), QStringLiteral("fit"), QStringLiteral("fts"), QStringLiteral("cr2"),
    QStringLiteral("cr3"),  QStringLiteral("nef"), QStringLiteral("arw"), QStringLiteral("dng"),
    QStringLiteral("orf"),  QStringLiteral("raf"), QStringLiteral("rw2"), QStringLiteral("pef")};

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
    // suffix() is what follows the last dot, so "m31.light.FIT" gives "FIT" and matches; a name
    // without a dot gives an empty suffix, which is not in the list.
    return frameSuffixes.contains(QFileInfo(path).suffix(), Qt::CaseInsensitive);
}

FrameMeasurer programMeasurer()
{
    return [](const std::string &) -> FrameReading {
        throw Error("this build of vfocus-run cannot measure frames yet; open a run file of "
                    "positions and widths instead");
    };
}

} // namespace runwindow
