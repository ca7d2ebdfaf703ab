#pragma once

#include "fit/reading.h"
#include "run_window/frame_measurer.h"

#include <QAbstractTableModel>
#include <QString>

#include <cstddef>
#include <optional>
#include <string>
#include <vector>

namespace run_window {

/// One row of the readings table: a reading of a run file, or a frame, being measured, measured
/// or failed; or measured without a position, which waits for one to be typed.
struct RunEntry {
    enum class State { measuring, measured, failed, withoutPosition };
    State state = State::measured;
    /// The file the reading comes from, as messages name it: the run file or the frame.
    QString source;
    /// The line of the run file it is on; 0 for a frame.
    std::size_t line = 0;
    /// The frame's path, for a frame.
    QString path;
    /// The reading, once measured; its line is the run file's.
    fit::Reading reading;
    /// How many stars a frame's width was measured on, and every star found on it.
    std::optional<std::size_t> stars;
    std::vector<StarMark> marks;
    /// The frame's focuser temperature (°C) and filter, when it gives them.
    std::optional<double> temperature;
    QString filter;
    /// Whether the reading is fitted; the user leaves a reading out by clearing its check box.
    bool included = true;
    /// Why a frame failed, or what the fit says of this reading.
    QString note;
    /// What the frame's measurement says of its position: why it has none, or a warning.
    QString positionNote;
    /// Whether the position was typed into the table, for a frame that gave none.
    bool positionTyped = false;

    /// Where the reading is: "run.csv:4", or the frame's name.
    QString place() const;
};

/// The readings of the run on show, a row each in the order they came: the run file's order,
/// or the frames' order of arrival. The first column's check box says whether a reading is
/// fitted.
class ReadingsModel : public QAbstractTableModel {
    Q_OBJECT

public:
    enum Column {
        useColumn,
        positionColumn,
        widthColumn,
        errorColumn,
        starsColumn,
        temperatureColumn,
        filterColumn,
        fileColumn,
        noteColumn
    };
    static constexpr int columns = noteColumn + 1;

    using QAbstractTableModel::QAbstractTableModel;

    /// Shows these rows in place of all others.
    void reset(std::vector<RunEntry> entries = {});
    /// What the width column's header calls the widths: "Width" unless told what they are,
    /// such as "HFR (px)" for frames.
    void setWidthName(const QString &name);
    const QString &widthName() const { return widthName_; }
    /// Adds a row at the end and returns its number.
    int append(RunEntry entry);
    const RunEntry &entry(int row) const { return entries_.at(static_cast<std::size_t>(row)); }
    int size() const { return static_cast<int>(entries_.size()); }

    /// Takes the row's frame to be measured again: it leaves the fit until it is.
    void setMeasuring(int row);
    void setMeasured(int row, const FrameReading &reading);
    void setFailed(int row, const QString &reason);
    void setIncluded(int row, bool included);
    /// Gives the frame in `row`, measured without a position, the position typed; nothing
    /// takes it back to waiting for one.
    void setTypedPosition(int row, std::optional<double> position);
    /// Shows these notes on the measured rows (a row number each), and clears the others'.
    void setNotes(const std::vector<std::pair<int, QString>> &notes);

    /// Each row's count of stars, for the rows measured with one.
    std::vector<std::optional<std::size_t>> starCounts() const;
    /// The measured readings that are checked, in row order, each with `line` set to its row
    /// number + 1: a fit's notes about a reading name that line (see rowOfLine).
    std::vector<fit::Reading> fittedReadings() const;
    /// The row that fittedReadings gave `line`; -1 for line 0, which is about no reading.
    static int rowOfLine(std::size_t line) { return static_cast<int>(line) - 1; }
    /// How many rows are measured and checked, and how many measured and left out.
    int includedCount() const { return included_; }
    int leftOutCount() const { return leftOut_; }
    /// Whether any row has a count of stars: frames do, run files' readings do not.
    bool hasStars() const { return withStars_ > 0; }
    /// Whether any reading has a temperature, or a filter: their columns are shown only then.
    bool hasTemperatures() const { return withTemperature_ > 0; }
    bool hasFilters() const { return withFilter_ > 0; }

    /// "run.csv:4: text" or "frame_0003.fits: text": a message about the reading in `row` as
    /// a message about its file names it.
    std::string located(int row, const std::string &text) const;

    int rowCount(const QModelIndex &parent = {}) const override;
    int columnCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;
    Qt::ItemFlags flags(const QModelIndex &index) const override;
    bool setData(const QModelIndex &index, const QVariant &value, int role) override;

signals:
    /// The readings to fit have changed: a check box, or a frame measured.
    void readingsChanged();

private:
    void rowChanged(int row);
    /// "Position 9800", "Fit reading 4", "no error": how assistive technology names a cell.
    QString accessibleText(const QModelIndex &index) const;
    /// Adds the entry to the counts (`sign` 1) or takes it out of them (-1).
    void count(const RunEntry &entry, int sign);

    std::vector<RunEntry> entries_;
    QString widthName_ = tr("Width");
    // Kept as rows change, so that a window can show them after every change of a long run.
    int included_ = 0;
    int leftOut_ = 0;
    int withStars_ = 0;
    int withTemperature_ = 0;
    int withFilter_ = 0;
};

} // namespace run_window
