/*
 * Holds the run's readings as a table, one row per entry, and hands the fit those that are
 * measured and included. A frame's row goes through measuring to measured, failed or without a
 * position; in the last case a typed position makes it a measured one. Each change to an entry
 * takes it out of the running counts, alters it, counts it again and then tells the views. Changes
 * that can alter what is fitted also emit readingsChanged, while notes written back from a fit do
 * not, so they cannot set off another fit through that signal.
 */
#include "run_window/readings_model.h"

#include "runfile/location.h"
#include "shown_number.h"

#include <QFile>
#include <QGuiApplication>
#include <QLocale>
#include <QPalette>

#include <algorithm>
#include <cmath>

namespace run_window {
namespace {

bool isMeasured(const RunEntry &entry)
{
    return entry.state == RunEntry::State::measured;
}

/// Whether the row's position may be typed: its frame gave none.
bool takesTypedPosition(const RunEntry &entry)
{
    // The second test keeps a typed position open to correction: once typed, the row's state is
    // measured and the first test no longer holds.
    return entry.state == RunEntry::State::withoutPosition || entry.positionTyped;
}

/// What a row's note says before a fit adds its own.
QString frameNote(const RunEntry &entry)
{
    // With a position typed, the remark that the frame gave none no longer applies.
    if (entry.positionTyped)
        return {};
    if (entry.state != RunEntry::State::withoutPosition)
        return entry.positionNote;
    return entry.positionNote + QObject::tr("; type its position in the Position column");
}

/// A typed position in the user's notation or in C's; nothing for one that is not a number.
std::optional<double> typedNumber(const QString &text)
{
    bool ok = false;
    // The user's locale comes first, so where the comma is the decimal sign "12,5" gives 12.5;
    // text it rejects is tried again in C notation.
    double value = QLocale().toDouble(text.trimmed(), &ok);
    if (!ok)
        value = QLocale::c().toDouble(text.trimmed(), &ok);
    // Infinity and not-a-number can parse without an error, so they are turned away here.
    return ok && std::isfinite(value) ? std::optional<double>(value) : std::nullopt;
}

} // namespace

QString RunEntry::place() const
{
    return line == 0 ? source : source + u':' + QString::number(line);
}

// Adds the entry to the running counts with sign 1 and takes it out with -1. Both calls must
// surround a change, the -1 while the entry still has its old values, or the counts drift from the
// rows. Included and left out count measured rows only.
void ReadingsModel::count(const RunEntry &entry, int sign)
{
    if (isMeasured(entry))
        (entry.included ? included_ : leftOut_) += sign;
    if (entry.stars)
        withStars_ += sign;
    if (entry.temperature)
        withTemperature_ += sign;
    if (!entry.filter.isEmpty())
        withFilter_ += sign;
}

void ReadingsModel::reset(std::vector<RunEntry> entries)
{
    beginResetModel();
    entries_ = std::move(entries);
    // The old entries are gone by now, so the counts start again from zero instead of being taken
    // back one by one.
    included_ = leftOut_ = withStars_ = withTemperature_ = withFilter_ = 0;
    for (const RunEntry &entry : entries_)
        count(entry, 1);
    endResetModel();
    emit readingsChanged();
}

void ReadingsModel::setWidthName(const QString &name)
{
    if (name == widthName_)
        return;
    widthName_ = name;
    emit headerDataChanged(Qt::Horizontal, widthColumn, widthColumn);
}

// Returns the new entry's row, which is the size before it is added.
int ReadingsModel::append(RunEntry entry)
{
    const int row = size();
    beginInsertRows({}, row, row);
    // Counted before the move on the next line, which may leave entry without its text and marks.
    count(entry, 1);
    entries_.push_back(std::move(entry));
    endInsertRows();
    if (isMeasured(entries_.back()))
        emit readingsChanged();
    return row;
}

void ReadingsModel::rowChanged(int row)
{
    emit dataChanged(index(row, 0), index(row, columns - 1));
}

void ReadingsModel::setMeasuring(int row)
{
    // Here and in the setters below, at() throws for a row outside the table, a negative one
    // included, since the cast makes it a huge index.
    RunEntry &entry = entries_.at(static_cast<std::size_t>(row));
    // Noted before the state changes: only a row that was measured leaves the readings to fit, and
    // only then is there something to announce at the end.
    const bool wasMeasured = isMeasured(entry);
    count(entry, -1);
    entry.state = RunEntry::State::measuring;
    entry.note.clear();
    entry.stars.reset();
    entry.marks.clear();
    entry.temperature.reset();
    entry.filter.clear();
    count(entry, 1);
    rowChanged(row);
    if (wasMeasured)
        emit readingsChanged();
}

void ReadingsModel::setMeasured(int row, const FrameReading &reading)
{
    RunEntry &entry = entries_.at(static_cast<std::size_t>(row));
    count(entry, -1);
    entry.state =
        reading.hasPosition ? RunEntry::State::measured : RunEntry::State::withoutPosition;
    // The position means nothing when the frame has none; the state says so, and data() then
    // leaves the cell empty. The last value is the line, which fittedReadings fills in.
    entry.reading = {reading.position, reading.width, reading.error, 0};
    entry.stars = reading.stars;
    entry.marks = reading.marks;
    entry.temperature = reading.temperature;
    entry.filter = reading.filter;
    entry.positionNote = reading.positionNote;
    // A new measurement replaces a typed position, whether or not the frame gives one this time.
    entry.positionTyped = false;
    entry.note = frameNote(entry);
    count(entry, 1);
    rowChanged(row);
    emit readingsChanged();
}

void ReadingsModel::setFailed(int row, const QString &reason)
{
    RunEntry &entry = entries_.at(static_cast<std::size_t>(row));
    count(entry, -1);
    entry.state = RunEntry::State::failed;
    entry.note = reason;
    count(entry, 1);
    rowChanged(row);
}

void ReadingsModel::setIncluded(int row, bool included)
{
    RunEntry &entry = entries_.at(static_cast<std::size_t>(row));
    // A row that is not measured cannot be included or left out by hand, and an unchanged choice
    // must not announce new readings.
    if (!isMeasured(entry) || entry.included == included)
        return;
    count(entry, -1);
    entry.included = included;
    count(entry, 1);
    rowChanged(row);
    emit readingsChanged();
}

// Nothing as the position takes a typed one back: the row returns to being without a position,
// drops out of the readings to fit and shows its frame's note again. Rows whose frame gave a
// position are left alone.
void ReadingsModel::setTypedPosition(int row, std::optional<double> position)
{
    RunEntry &entry = entries_.at(static_cast<std::size_t>(row));
    if (!takesTypedPosition(entry))
        return;
    count(entry, -1);
    entry.state = position ? RunEntry::State::measured : RunEntry::State::withoutPosition;
    entry.positionTyped = position.has_value();
    entry.reading.position = position.value_or(0);
    entry.note = frameNote(entry);
    count(entry, 1);
    rowChanged(row);
    emit readingsChanged();
}

// Replaces the notes of the previous fit. Each row starts again from its frame's own note, so
// calling this twice does not pile notes up, and an empty list clears what a fit had added.
void ReadingsModel::setNotes(const std::vector<std::pair<int, QString>> &notes)
{
    std::vector<QString> shown(entries_.size());
    for (std::size_t row = 0; row < entries_.size(); ++row)
        shown[row] = frameNote(entries_[row]);
    for (const auto &[row, note] : notes) {
        QString &text = shown.at(static_cast<std::size_t>(row));
        // Several notes for a row are joined in the order given: "a" and then "b" show as "a; b".
        text = text.isEmpty() ? note : text + QStringLiteral("; ") + note;
    }
    // One signal for the rows whose notes changed, however many: a long run's fit may have
    // thousands of notes.
    int first = -1, last = -1;
    for (std::size_t row = 0; row < entries_.size(); ++row) {
        RunEntry &entry = entries_[row];
        // Rows being measured, failed or without a position keep the note their state gave them.
        if (isMeasured(entry) && entry.note != shown[row]) {
            entry.note = std::move(shown[row]);
            last = static_cast<int>(row);
            if (first < 0)
                first = last;
        }
    }
    // The range may take in unchanged rows: with changes in rows 3 and 7, rows 3 to 7 are
    // announced.
    if (first >= 0)
        emit dataChanged(index(first, noteColumn), index(last, noteColumn));
}

// One item per row, so that an index in the list is also a row; unmeasured rows hold nothing
// instead of being skipped.
std::vector<std::optional<std::size_t>> ReadingsModel::starCounts() const
{
    std::vector<std::optional<std::size_t>> counts;
    counts.reserve(entries_.size());
    for (const RunEntry &entry : entries_)
        counts.push_back(isMeasured(entry) ? entry.stars : std::nullopt);
    return counts;
}

std::vector<fit::Reading> ReadingsModel::fittedReadings() const
{
    std::vector<fit::Reading> readings;
    for (std::size_t row = 0; row < entries_.size(); ++row) {
        const RunEntry &entry = entries_[row];
        if (isMeasured(entry) && entry.included) {
            readings.push_back(entry.reading);
            readings.back().line = row + 1;
        }
    }
    return readings;
}

std::string ReadingsModel::located(int row, const std::string &text) const
{
    // Uses the entry's own line in its source, unlike fittedReadings, which numbers by row.
    const RunEntry &item = entry(row);
    return runfile::located(QFile::encodeName(item.source).toStdString(), item.line, text);
}

int ReadingsModel::rowCount(const QModelIndex &parent) const
{
    // A table's cells have no children, so a valid parent has no rows; the same holds for columns
    // below.
    return parent.isValid() ? 0 : size();
}

int ReadingsModel::columnCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : columns;
}

QVariant ReadingsModel::data(const QModelIndex &index, int role) const
{
    if (!index.isValid() || index.row() >= size())
        return {};
    const RunEntry &entry = this->entry(index.row());
    const bool measured = isMeasured(entry);
    // A frame without a position shows what it measured.
    const bool hasWidth = measured || entry.state == RunEntry::State::withoutPosition;
    const int column = index.column();
    switch (role) {
    case Qt::EditRole:
        // An editor opens with the typed position, or empty while there is none.
        if (column == positionColumn && takesTypedPosition(entry))
            return measured ? shownNumber(entry.reading.position) : QString();
        return {};
    case Qt::DisplayRole:
        switch (column) {
        case positionColumn: return measured ? shownNumber(entry.reading.position) : QString();
        case widthColumn: return hasWidth ? shownNumber(entry.reading.width) : QString();
        case errorColumn:
            return hasWidth && entry.reading.error ? shownNumber(*entry.reading.error) : QString();
        case starsColumn: return entry.stars ? QString::number(*entry.stars) : QString();
        case temperatureColumn:
            return entry.temperature ? shownNumber(*entry.temperature) : QString();
        case filterColumn: return entry.filter;
        case fileColumn: return entry.place();
        case noteColumn:
            return entry.state == RunEntry::State::measuring ? tr("measuring…") : entry.note;
        }
        return {};
    case Qt::CheckStateRole:
        if (column == useColumn && measured)
            return entry.included ? Qt::Checked : Qt::Unchecked;
        return {};
    case Qt::ToolTipRole:
        if (column == useColumn && measured)
            return entry.included ? tr("Fitted; clear to leave this reading out")
                                  : tr("Left out of the fit");
        if (column == fileColumn && !entry.path.isEmpty())
            return entry.path;
        if (column == positionColumn && takesTypedPosition(entry))
            return tr("The frame gives no position: type it here");
        if (column == noteColumn)
            return data(index, Qt::DisplayRole);
        return {};
    case Qt::AccessibleTextRole: return accessibleText(index);
    case Qt::TextAlignmentRole:
        // Relies on the columns from position to temperature standing next to each other, all of
        // them numbers.
        if (column >= positionColumn && column <= temperatureColumn)
            return int(Qt::AlignRight | Qt::AlignVCenter);
        return {};
    case Qt::ForegroundRole:
        if (measured && !entry.included)
            return QGuiApplication::palette().color(QPalette::Disabled, QPalette::Text);
        return {};
    }
    return {};
}

QString ReadingsModel::accessibleText(const QModelIndex &index) const
{
    // A cell named by what it holds, and by what it lacks where it is empty: a check box's cell
    // has no text of its own.
    const RunEntry &entry = this->entry(index.row());
    const QString header = headerData(index.column(), Qt::Horizontal, Qt::DisplayRole).toString();
    if (index.column() == useColumn)
        return isMeasured(entry) ? tr("Fit reading %1").arg(index.row() + 1)
                                 : tr("reading %1, not measured").arg(index.row() + 1);
    // Taken from the display role, so the spoken text follows what the cell shows.
    const QString shown = data(index, Qt::DisplayRole).toString();
    if (!shown.isEmpty())
        return header + QStringLiteral(" ") + shown;
    return tr("no %1").arg(header.toLower());
}

QVariant ReadingsModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole)
        return QAbstractTableModel::headerData(section, orientation, role);
    switch (section) {
    case useColumn: return tr("Fit");
    case positionColumn: return tr("Position");
    case widthColumn: return widthName_;
    case errorColumn: return tr("Error");
    case starsColumn: return tr("Stars");
    case temperatureColumn: return tr("Temperature (°C)");
    case filterColumn: return tr("Filter");
    case fileColumn: return tr("File");
    case noteColumn: return tr("Note");
    }
    return {};
}

Qt::ItemFlags ReadingsModel::flags(const QModelIndex &index) const
{
    if (!index.isValid())
        return Qt::NoItemFlags;
    // The two flags added below use the same conditions as setData, so a view offers just the
    // edits that setData accepts.
    Qt::ItemFlags flags = Qt::ItemIsEnabled | Qt::ItemIsSelectable;
    if (index.column() == useColumn && isMeasured(entry(index.row())))
        flags |= Qt::ItemIsUserCheckable;
    if (index.column() == positionColumn && takesTypedPosition(entry(index.row())))
        flags |= Qt::ItemIsEditable;
    return flags;
}

bool ReadingsModel::setData(const QModelIndex &index, const QVariant &value, int role)
{
    if (index.isValid() && index.column() == positionColumn && role == Qt::EditRole &&
        takesTypedPosition(entry(index.row()))) {
        const QString text = value.toString();
        const std::optional<double> position = typedNumber(text);
        // Text that is no number is refused and the old position stays; empty text goes on as
        // nothing and takes the position back.
        if (!position && !text.trimmed().isEmpty())
            return false;
        setTypedPosition(index.row(), position);
        return true;
    }
    if (!index.isValid() || index.column() != useColumn || role != Qt::CheckStateRole ||
        !isMeasured(entry(index.row())))
        return false;
    setIncluded(index.row(), value.value<Qt::CheckState>() == Qt::Checked);
    return true;
}

} // namespace run_window
