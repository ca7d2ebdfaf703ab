#include "run_window/folder_watcher.h"

#include "deliver_later.h"
#include "run_window/frame_measurer.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <algorithm>
#include <optional>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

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

/// The state of the file at `path`; nothing when it is not a file there now.
std::optional<FileState> stateOf(const QString &path)
{
    const QByteArray name = QFile::encodeName(path);
    const int fd = ::open(name.constData(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0)
        return std::nullopt;
    struct stat status {};
    std::optional<FileState> state;
    if (::fstat(fd, &status) == 0 && S_ISREG(status.st_mode)) {
        state = FileState{};
        state->size = status.st_size;
        state->modified = qint64(status.st_mtim.tv_sec) * 1000000000 + status.st_mtim.tv_nsec;
        // The first hole is at the end unless some data are not written yet; a file system
        // that keeps no holes always says the end.
        const off_t hole = ::lseek(fd, 0, SEEK_HOLE);
        state->filled = hole < 0 || hole >= status.st_size;
    }
    ::close(fd);
    return state;
}

} // namespace

FolderWatcher::FolderWatcher(QObject *parent) : QObject(parent)
{
    looker_.setMaxThreadCount(1);
    lookTimer_.setInterval(settleTime_);
    clock_.start();
    connect(&watcher_, &QFileSystemWatcher::directoryChanged, this, &FolderWatcher::lookSoon);
    connect(&lookTimer_, &QTimer::timeout, this, &FolderWatcher::lookSoon);
}

FolderWatcher::~FolderWatcher()
{
    ++watchNumber_;
}

void FolderWatcher::setSettleTime(std::chrono::milliseconds settleTime)
{
    settleTime_ = settleTime;
    lookTimer_.setInterval(settleTime);
}

FolderWatcher::Look FolderWatcher::lookAt(const QString &folder)
{
    Look look;
    const QDir dir(folder);
    look.folderThere = dir.exists();
    if (!look.folderThere)
        return look;
    QStringList names = dir.entryList(frameNamePatterns(), QDir::Files);
    std::sort(names.begin(), names.end(), beforeInNumberOrder);
    for (const QString &name : names) {
        const QString path = dir.filePath(name);
        if (const std::optional<FileState> state = stateOf(path))
            look.frames.emplace_back(path, *state);
    }
    return look;
}

void FolderWatcher::watch(const QString &folder)
{
    stop();
    folder_ = QDir(folder).absolutePath();
    there_ = QFileInfo(folder_).isDir();
    if (there_)
        watcher_.addPath(folder_);
    // What is there already is a run taken before: measured at once, in name order.
    for (const auto &[path, state] : lookAt(folder_).frames) {
        reported_.insert(path, state);
        emit frameArrived(path);
    }
    lookTimer_.start();
}

void FolderWatcher::stop()
{
    ++watchNumber_;
    if (!watcher_.directories().isEmpty())
        watcher_.removePaths(watcher_.directories());
    lookTimer_.stop();
    folder_.clear();
    there_ = false;
    looking_ = lookAgain_ = false;
    reported_.clear();
    changing_.clear();
}

void FolderWatcher::lookSoon()
{
    if (folder_.isEmpty())
        return;
    if (looking_) {
        lookAgain_ = true;
        return;
    }
    looking_ = true;
    runThenDeliver(
        looker_, this, [folder = folder_] { return lookAt(folder); },
        [this, number = watchNumber_](const Look &look) {
            if (number != watchNumber_)
                return;
            looking_ = false;
            take(look);
            if (lookAgain_) {
                lookAgain_ = false;
                lookSoon();
            }
        });
}

void FolderWatcher::setThere(bool there)
{
    if (there == there_)
        return;
    there_ = there;
    // The system's watch ends with the folder; one on the folder made again is set anew.
    if (there && !watcher_.directories().contains(folder_))
        watcher_.addPath(folder_);
    emit folderThereChanged(there);
}

void FolderWatcher::take(const Look &look)
{
    setThere(look.folderThere);
    const qint64 now = clock_.elapsed();
    QHash<QString, Changing> stillChanging;
    std::vector<std::pair<QString, FileState>> settled;
    for (const auto &[path, state] : look.frames) {
        const auto reported = reported_.constFind(path);
        if (reported != reported_.constEnd() && *reported == state)
            continue;
        const auto before = changing_.constFind(path);
        const qint64 since =
            before != changing_.constEnd() && before->state == state ? before->since : now;
        if (state.size > 0 && state.filled && now - since >= settleTime_.count())
            settled.emplace_back(path, state);
        else
            stillChanging.insert(path, {state, since});
    }
    // A file gone before it settled is forgotten.
    changing_ = std::move(stillChanging);
    for (const auto &[path, state] : settled) {
        reported_.insert(path, state);
        emit frameArrived(path);
    }
}

} // namespace run_window
