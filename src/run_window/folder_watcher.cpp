#include "run_window/folder_watcher.h"

#include "run_window/frame_measurer.h"

#include <QDir>
#include <QFileInfo>

#include <algorithm>

namespace run_window {
namespace {

// Whether `a` comes before `b` when runs of digits are compared as numbers and the rest without
// regard to case: capture programs number their frames, and "frame_10" comes after "frame_9".
// QCollator's numeric mode would do this, but not in the C locale, where it compares code points.
bool beforeInNumberOrder(const QString &a, const QString &b)
{
    qsizetype i = 0, j = 0;
    while (i < a.size() && j < b.size()) {
        if (a[i].isDigit() && b[j].isDigit()) {
            qsizetype endA = i, endB = j;
            while (endA < a.size() && a[endA].isDigit())
                ++endA;
            while (endB < b.size() && b[endB].isDigit())
                ++endB;
            // Leading zeros aside, a longer run is the larger number.
            QStringView digitsA = QStringView(a).sliced(i, endA - i);
            QStringView digitsB = QStringView(b).sliced(j, endB - j);
            while (digitsA.size() > 1 && digitsA.front() == u'0')
                digitsA = digitsA.sliced(1);
            while (digitsB.size() > 1 && digitsB.front() == u'0')
                digitsB = digitsB.sliced(1);
            if (digitsA.size() != digitsB.size())
                return digitsA.size() < digitsB.size();
            if (const int order = digitsA.compare(digitsB))
                return order < 0;
            i = endA;
            j = endB;
            continue;
        }
        const QChar foldedA = a[i].toCaseFolded(), foldedB = b[j].toCaseFolded();
        if (foldedA != foldedB)
            return foldedA < foldedB;
        ++i;
        ++j;
    }
    if (a.size() - i != b.size() - j)
        return a.size() - i < b.size() - j;
    return a < b;
}

void sortByName(QStringList &paths)
{
    std::sort(paths.begin(), paths.end(), beforeInNumberOrder);
}

} // namespace

FolderWatcher::FolderWatcher(QObject *parent) : QObject(parent)
{
    settleTimer_.setInterval(std::chrono::milliseconds(500));
    connect(&watcher_, &QFileSystemWatcher::directoryChanged, this, &FolderWatcher::folderChanged);
    connect(&settleTimer_, &QTimer::timeout, this, &FolderWatcher::checkGrowing);
}

void FolderWatcher::setSettleTime(std::chrono::milliseconds settleTime)
{
    settleTimer_.setInterval(settleTime);
}

void FolderWatcher::watch(const QString &folder)
{
    stop();
    folder_ = QDir(folder).absolutePath();
    watcher_.addPath(folder_);
    for (const QString &frame : newFrames()) {
        reported_.insert(frame);
        emit frameArrived(frame);
    }
}

void FolderWatcher::stop()
{
    if (!watcher_.directories().isEmpty())
        watcher_.removePaths(watcher_.directories());
    settleTimer_.stop();
    folder_.clear();
    reported_.clear();
    growing_.clear();
}

QStringList FolderWatcher::newFrames()
{
    QStringList frames;
    const QDir folder(folder_);
    for (const QString &name : folder.entryList(frameNamePatterns(), QDir::Files)) {
        const QString path = folder.filePath(name);
        if (!reported_.contains(path) && !growing_.contains(path))
            frames << path;
    }
    sortByName(frames);
    return frames;
}

void FolderWatcher::folderChanged()
{
    if (folder_.isEmpty())
        return;
    for (const QString &frame : newFrames())
        growing_.insert(frame, -1);
    if (!growing_.isEmpty() && !settleTimer_.isActive())
        settleTimer_.start();
}

void FolderWatcher::checkGrowing()
{
    QStringList settled;
    for (auto file = growing_.begin(); file != growing_.end();) {
        const QFileInfo info(file.key());
        if (!info.exists()) {
            // Written under this name and then moved away, or deleted.
            file = growing_.erase(file);
            continue;
        }
        const qint64 size = info.size();
        if (size > 0 && size == file.value()) {
            settled << file.key();
            file = growing_.erase(file);
        } else {
            file.value() = size;
            ++file;
        }
    }
    sortByName(settled);
    for (const QString &frame : settled) {
        reported_.insert(frame);
        emit frameArrived(frame);
    }
    if (growing_.isEmpty())
        settleTimer_.stop();
}

} // namespace run_window
