#include "run_window/run_export.h"

#include "fit/number_text.h"
#include "run_window/run_window_error.h"
#include "runfile/delimited_writer.h"
#include "runfile/frame_run_writer.h"

#include <QDir>
#include <QFileInfo>
#include <QSaveFile>

namespace run_window {

std::string exportedRun(const ReadingsModel &readings)
{
    bool withErrors = false;
    bool frames = false;
    for (int row = 0; row < readings.size(); ++row) {
        const RunEntry &entry = readings.entry(row);
        withErrors =
            withErrors || (entry.state == RunEntry::State::measured && entry.reading.error);
        frames = frames || !entry.path.isEmpty();
    }
    // Frames keep their file names, stars and temperatures in the columns vfocus-measure
    // writes after the first three; the widths stay exact, so that the file fits as the window.
    withErrors = withErrors || frames;
    std::string text =
        (frames ? std::string(runfile::frameRunHeader) : runfile::delimitedHeader(withErrors)) +
        '\n';
    std::string leftOut;
    for (int row = 0; row < readings.size(); ++row) {
        const RunEntry &entry = readings.entry(row);
        if (entry.state != RunEntry::State::measured)
            continue;
        std::string line = runfile::delimitedLine(entry.reading, withErrors);
        if (frames)
            line += ',' + (entry.stars ? std::to_string(*entry.stars) : std::string()) + ',' +
                    (entry.temperature ? fit::numberText(*entry.temperature) : std::string()) +
                    ',' + runfile::csvCell(QFileInfo(entry.path).fileName().toStdString());
        if (entry.included)
            text += line + '\n';
        else
            leftOut += "# left out: " + line + '\n';
    }
    return text + leftOut;
}

void writeTextFile(const QString &path, const std::string &text)
{
    QSaveFile file(path);
    const auto fail = [&path, &file] {
        return Error("cannot write '" + QDir::toNativeSeparators(path).toStdString() +
                     "': " + file.errorString().toStdString());
    };
    if (!file.open(QIODevice::WriteOnly))
        throw fail();
    // Qt 6.4's QSaveFile renames its file into place even when a write failed
    // (https://bugreports.qt.io/browse/QTBUG-75077), so every byte is checked before commit().
    if (file.write(text.data(), static_cast<qint64>(text.size())) !=
            static_cast<qint64>(text.size()) ||
        !file.flush())
        throw fail();
    if (!file.commit())
        throw fail();
}

} // namespace run_window
