#pragma once

#include <QFileSystemWatcher>
#include <QHash>
#include <QObject>
#include <QSet>
#include <QString>
#include <QTimer>

#include <chrono>

namespace run_window {

/// Watches a folder for the frames a capture program saves into it and reports each frame once:
/// those already there at once, in name order, and each new one when its file has stopped
/// growing, so that a frame is not measured half written.
class FolderWatcher : public QObject {
    Q_OBJECT

public:
    explicit FolderWatcher(QObject *parent = nullptr);

    /// Starts watching `folder`, and stops watching any other.
    void watch(const QString &folder);
    void stop();
    /// The folder being watched; empty when none is.
    const QString &folder() const { return folder_; }

    /// How long a new file's size must stay the same before it is reported; half a second unless
    /// set otherwise.
    void setSettleTime(std::chrono::milliseconds settleTime);

signals:
    void frameArrived(const QString &path);

private:
    /// The frames of the folder that have not been reported or seen yet, in name order.
    QStringList newFrames();
    void folderChanged();
    void checkGrowing();

    QFileSystemWatcher watcher_;
    QTimer settleTimer_;
    QString folder_;
    QSet<QString> reported_;
    /// New files not yet reported, with their size at the last look (-1 before the first).
    QHash<QString, qint64> growing_;
};

} // namespace run_window
