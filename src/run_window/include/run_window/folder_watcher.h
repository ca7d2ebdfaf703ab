#pragma once

#include <QElapsedTimer>
#include <QFileSystemWatcher>
#include <QHash>
#include <QObject>
#include <QString>
#include <QThreadPool>
#include <QTimer>

#include <chrono>
#include <vector>

namespace run_window {

/// A file as a look at its folder finds it: what tells a file that has changed, and whether
/// its data are all there.
struct FileState {
    qint64 size = 0;
    /// The modification time, in nanoseconds since the epoch.
    qint64 modified = 0;
    /// Whether every byte up to its size is written: a file made at its full size before its
    /// data (as copies to network shares are) has a hole where the data are still to come.
    bool filled = true;

    bool operator==(const FileState &other) const
    {
        return size == other.size && modified == other.modified && filled == other.filled;
    }
};

/// Watches a folder for the frames a capture program saves into it and reports each frame
/// when it is complete: those already there at once, in name order, and each new one when its
/// file has kept its size and modification time for the settle time with all its data written.
/// A frame that changes after it was reported (written further, or overwritten under its name)
/// is reported again once it settles. The folder is looked at every settle time, off the
/// interface's thread, as well as when the system says it changed; when it goes, the watcher
/// waits for it to come back and follows it then.
class FolderWatcher : public QObject {
    Q_OBJECT

public:
    explicit FolderWatcher(QObject *parent = nullptr);
    ~FolderWatcher() override;

    /// Starts watching `folder`, and stops watching any other.
    void watch(const QString &folder);
    void stop();
    /// The folder being watched; empty when none is.
    const QString &folder() const { return folder_; }
    /// Whether the folder watched was there at the last look.
    bool isFolderThere() const { return there_; }

    /// How long a new file must stay the same before it is reported; half a second unless set
    /// otherwise.
    void setSettleTime(std::chrono::milliseconds settleTime);

signals:
    /// A frame to measure: new, or changed since it was last reported.
    void frameArrived(const QString &path);
    /// The folder watched has gone, or has come back.
    void folderThereChanged(bool there);

private:
    struct Look {
        bool folderThere = false;
        std::vector<std::pair<QString, FileState>> frames;
    };
    /// What the folder holds now: its frames in name order with their states.
    static Look lookAt(const QString &folder);
    void lookSoon();
    void take(const Look &look);
    void setThere(bool there);

    QFileSystemWatcher watcher_;
    QTimer lookTimer_;
    std::chrono::milliseconds settleTime_{500};
    QString folder_;
    bool there_ = false;
    /// Counts the folders watched, so that a look at an earlier one is dropped.
    quint64 watchNumber_ = 0;
    bool looking_ = false;
    bool lookAgain_ = false;
    /// Each frame's state when it was last reported.
    QHash<QString, FileState> reported_;
    /// Each frame not reported as it is: its state at the last look, and since when it has had it.
    struct Changing {
        FileState state;
        qint64 since = 0;
    };
    QHash<QString, Changing> changing_;
    QElapsedTimer clock_;
    // Last, so that it is the first to go: it waits for the look under way.
    QThreadPool looker_;
};

} // namespace run_window
