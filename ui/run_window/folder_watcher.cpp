/*
 * Announces a folder's frames through frameArrived: those present at the start immediately, later
 * ones once their size holds still between two timer checks. A directory change puts new paths
 * into growing_, the timer moves settled ones to reported_, and newFrames skips paths held in
 * either.
 */
#include "run_window/folder_watcher.h"

#include "run_window/frame_measurer.h"

#include <QCollator>
#include <QDir>
#include <QFileInfo>

#include <algorithm>

namespace runwindow {
namespace {

// Capture programs number their frames: "frame_10" comes after "frame_9".
void sortByName(QStringList &paths)
{
    QCollator collator;
    collator.setNumericMode(true);
    std::sort(paths.begin(), paths.end(), collator);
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
    // Forgets what was reported, so watching the same folder again announces its existing frames
    // anew.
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
    // No file has size -1, so the first check only records the size: 800 bytes seen then and again
    // 500 ms later settles the file.
    for (const QString &frame : newFrames())
        growing_.insert(frame, -1);
    // Restarting a running timer on each change would let a steady stream of new files postpone
    // the check indefinitely.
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
        // An empty file stays in growing_ however long its size holds, as its data may still be to
        // come.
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
    // Nothing is left to poll; the next new file restarts the timer.
    if (growing_.isEmpty())
        settleTimer_.stop();
}

} // namespace runwindow
