#pragma once

#include <QString>
#include <QStringList>

namespace run_window {

/// What the window is asked to open.
struct RunSource {
    enum class Kind {
        /// A file of readings, in any format the run file reader takes.
        runFile,
        /// Several run files, such as a folder of N.I.N.A. autofocus reports: their runs, file
        /// after file.
        runFiles,
        /// Frames, measured one by one.
        frames,
        /// A folder whose frames are measured, and whose new frames are measured as they come.
        folder,
    };
    Kind kind = Kind::runFile;
    /// The run file or the folder alone, or the frames in the order given; each absolute, so
    /// that no name is taken for standard input.
    QStringList paths;
    /// The name the window's title gives it: the file's or the folder's name, or "5 frames".
    QString name;
};

/// Tells what `paths` are: one run file, several (all of them run files), frames (by their first
/// bytes or their names, see isFrameFile), or one folder: a folder of frames, or of N.I.N.A.
/// reports (".json" files and no frames), which is their run files in name order. Throws Error
/// for no paths, for a folder together with other paths, or for run files and frames together;
/// a path that does not exist is left to whatever reads it.
RunSource sourceOf(const QStringList &paths);

} // namespace run_window
