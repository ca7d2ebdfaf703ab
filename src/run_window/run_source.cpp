/*
 * Sorts the paths to be opened into one kind of source: a run file, several run files, frames or a
 * folder. A single path and several paths follow separate rules, and a choice that fits none ends
 * in an Error whose text can be shown as it stands. The paths handed back are absolute, cleaned
 * and in the order given, except that a folder of reports is replaced by its files.
 */
#include "run_window/run_source.h"

#include "counted_text.h"
#include "run_window/frame_measurer.h"
#include "run_window/run_window_error.h"

#include <QDir>
#include <QFileInfo>
#include <QObject>

#include <algorithm>

namespace run_window {
namespace {

// Appended piece by piece: GCC 12 warns of overlapping copies (-Wrestrict, a false positive)
// when "'" + string is inlined in an optimised build.
std::string quoted(const QString &path)
{
    std::string text("'");
    text.append(QDir::toNativeSeparators(path).toStdString()).append("'");
    return text;
}

} // namespace

RunSource sourceOf(const QStringList &paths)
{
    if (paths.isEmpty())
        throw Error("nothing to open: give a run file, frames or a folder of frames");
    QStringList absolute;
    for (const QString &path : paths)
        absolute << QDir::cleanPath(QFileInfo(path).absoluteFilePath());
    if (paths.size() == 1) {
        const QFileInfo file(absolute.front());
        // A root folder such as "/" has no file name, so its whole path serves as the name.
        const QString name = file.fileName().isEmpty() ? absolute.front() : file.fileName();
        if (file.isDir()) {
            const QDir folder(absolute.front());
            const QStringList reports =
                folder.entryList({QStringLiteral("*.json")}, QDir::Files, QDir::Name);
            // One frame beside the reports is enough to keep the folder a folder of frames.
            if (!reports.isEmpty() &&
                folder.entryList(frameNamePatterns(), QDir::Files).isEmpty()) {
                QStringList files;
                for (const QString &report : reports)
                    files << folder.filePath(report);
                return {RunSource::Kind::runFiles, files, name};
            }
            return {RunSource::Kind::folder, absolute, name};
        }
        if (!isFrameFile(paths.front()))
            return {RunSource::Kind::runFile, absolute, file.fileName()};
        return {RunSource::Kind::frames, absolute, file.fileName()};
    }
    for (const QString &path : paths)
        if (QFileInfo(path).isDir())
            throw Error(quoted(path) + " is a folder, which opens by itself: give the folder "
                                       "alone, or frames");
    // Past this test at least one path is a frame, so the loop below has to find only the odd ones
    // out.
    if (std::none_of(paths.begin(), paths.end(), isFrameFile))
        return {RunSource::Kind::runFiles, absolute,
                counted(paths.size(), QObject::tr("run file"), QObject::tr("run files"))};
    for (const QString &path : paths) {
        if (!isFrameFile(path))
            throw Error(quoted(path) + " is not a frame, and a run file opens by itself: give "
                                       "the run file alone, or frames");
    }
    return {RunSource::Kind::frames, absolute,
            counted(paths.size(), QObject::tr("frame"), QObject::tr("frames"))};
}

} // namespace run_window
