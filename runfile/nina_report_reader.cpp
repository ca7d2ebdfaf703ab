// N.I.N.A. autofocus reports: a JSON object whose MeasurePoints list the readings (Position,
// Value, and Error as the width's error), with the program's own result in CalculatedFocusPoint
// and Fitting. Its web interface wraps the same report as {"Response": {…}, "Success": …}.
// Doubles that are not numbers are written as the string "NaN".
//
// The report is read as a stream of SAX events rather than into a document, which keeps only
// the readings in memory, and through an iterator that counts lines, so that messages can name
// the line of the value they are about.

#include "readers.h"
#include "runfile/error.h"

#include <nlohmann/json.hpp>

#include <iterator>
#include <optional>
#include <string>
#include <vector>

namespace runfile {

namespace {

using Json = nlohmann::json;

/// Where the parser has got to in the text.
struct LineCounter {
    std::size_t line = 1;
    /// The line of the last character read.
    std::size_t lastLine = 1;
    /// The line of the last character read that is not white space: the parser reads one
    /// character past a number, and that may be the newline after it.
    std::size_t tokenLine = 1;

    void read(char c)
    {
        lastLine = line;
        if (c == '\n')
            ++line;
        else if (c != ' ' && c != '\t' && c != '\r')
            tokenLine = lastLine;
    }
};

/// A character iterator that tells a LineCounter what the parser reads.
class CountingIterator {
public:
    using iterator_category = std::input_iterator_tag;
    using value_type = char;
    using difference_type = std::ptrdiff_t;
    using pointer = const char *;
    using reference = const char &;

    CountingIterator(const char *at, LineCounter *counter) : at_(at), counter_(counter) {}

    reference operator*() const { return *at_; }
    CountingIterator &operator++()
    {
        counter_->read(*at_);
        ++at_;
        return *this;
    }
    CountingIterator operator++(int)
    {
        CountingIterator before = *this;
        ++*this;
        return before;
    }
    bool operator==(const CountingIterator &other) const { return at_ == other.at_; }
    bool operator!=(const CountingIterator &other) const { return at_ != other.at_; }

private:
    const char *at_;
    LineCounter *counter_;
};

/// One field of a measure point as the report gives it.
struct Field {
    bool present = false;
    bool notANumber = false;
    double value = 0;
    std::size_t line = 0;
};

struct Point {
    std::size_t index = 0;
    std::size_t line = 0;
    Field position, value, error;
};

/// What one level of the file holds: the report itself, or the report inside an envelope.
struct Level {
    bool hasMeasurePoints = false;
    std::vector<fit::Reading> readings;
    std::vector<fit::Note> warnings;
    std::optional<Point> point;
    ReportFocus focus;
};

std::string pointName(std::size_t index)
{
    return "MeasurePoints[" + std::to_string(index) + "]";
}

class ReportHandler : public nlohmann::json_sax<Json> {
public:
    explicit ReportHandler(const LineCounter &counter) : counter_(counter) {}

    RunFile result()
    {
        Level *chosen = levels_[0].hasMeasurePoints   ? &levels_[0]
                        : levels_[1].hasMeasurePoints ? &levels_[1]
                                                      : nullptr;
        if (!chosen) {
            std::string message = "the report has no MeasurePoints: vfocus-fit reads "
                                  "N.I.N.A. autofocus reports (or their {\"Response\": ...} "
                                  "envelope) and lines of position, width and error";
            if (envelopeError_ && !envelopeError_->empty())
                message += "; the response says: " + inQuotes(*envelopeError_);
            throw Error(message);
        }
        RunFile run;
        run.format = Format::ninaReport;
        run.readings = std::move(chosen->readings);
        run.warnings = std::move(chosen->warnings);
        run.report = chosen->focus;
        return run;
    }

    bool null() override { return scalar("null", std::nullopt, false); }
    bool boolean(bool value) override
    {
        return scalar(value ? "true" : "false", std::nullopt, false);
    }
    bool number_integer(number_integer_t value) override
    {
        return scalar("", static_cast<double>(value), false);
    }
    bool number_unsigned(number_unsigned_t value) override
    {
        return scalar("", static_cast<double>(value), false);
    }
    bool number_float(number_float_t value, const string_t &) override
    {
        return scalar("", value, false);
    }
    bool string(string_t &value) override
    {
        if (frames_.size() == 1 && frames_[0].key == "Error")
            envelopeError_ = value;
        for (std::size_t base = 0; base < 2; ++base)
            if (atField(base, "Fitting"))
                levels_[base].focus.fitting = value;
        return scalar(inQuotes(value, '"'), std::nullopt, value == "NaN");
    }
    bool binary(binary_t &) override { return scalar("binary", std::nullopt, false); }

    bool start_object(std::size_t) override
    {
        if (frames_.empty())
            rootIsObject_ = true;
        for (std::size_t base = 0; base < 2; ++base) {
            if (atPointList(base) && inLevel(base)) {
                levels_[base].point = Point{frames_.back().index, counter_.tokenLine, {}, {}, {}};
            } else if (atPointField(base) && isPointField(frames_.back().key)) {
                notANumber(base, "an object");
            } else if (atMeasurePoints(base)) {
                notAList();
            }
        }
        frames_.push_back({false, {}, 0});
        return true;
    }

    bool key(string_t &key) override
    {
        frames_.back().key = key;
        return true;
    }

    bool end_object() override
    {
        frames_.pop_back();
        for (std::size_t base = 0; base < 2; ++base)
            if (atPointList(base) && levels_[base].point)
                finishPoint(levels_[base]);
        valueDone();
        return true;
    }

    bool start_array(std::size_t) override
    {
        if (frames_.empty())
            throw Error("the report is a JSON list, not an object: vfocus-fit reads N.I.N.A. "
                        "autofocus reports",
                        counter_.tokenLine);
        for (std::size_t base = 0; base < 2; ++base) {
            if (atMeasurePoints(base))
                levels_[base].hasMeasurePoints = true;
            else if (atPointList(base))
                notAPoint(base);
            else if (atPointField(base) && isPointField(frames_.back().key))
                notANumber(base, "a list");
        }
        frames_.push_back({true, {}, 0});
        return true;
    }

    bool end_array() override
    {
        frames_.pop_back();
        valueDone();
        return true;
    }

    bool parse_error(std::size_t, const std::string &,
                     const nlohmann::detail::exception &error) override
    {
        // nlohmann's text begins "[json.exception.parse_error.101] parse error at line 3,
        // column 5: "; the line is told our way, so only what follows is kept.
        std::string what = error.what();
        const std::size_t column = what.find("column ");
        const std::size_t detail = column == std::string::npos ? column : what.find(": ", column);
        if (detail != std::string::npos)
            what.erase(0, detail + 2);
        throw Error("the report is not valid JSON: " + what, counter_.lastLine);
    }

private:
    struct Frame {
        bool array = false;
        std::string key;
        std::size_t index = 0;
    };

    /// Whether the frames from `base` on are those of a report: the root for base 0, the
    /// envelope's Response for base 1.
    bool inLevel(std::size_t base) const
    {
        return base == 0 ? rootIsObject_
                         : frames_.size() >= 1 && !frames_[0].array && frames_[0].key == "Response";
    }
    bool atMeasurePoints(std::size_t base) const
    {
        return inLevel(base) && frames_.size() == base + 1 && frames_[base].key == "MeasurePoints";
    }
    bool atPointList(std::size_t base) const
    {
        return inLevel(base) && frames_.size() == base + 2 && !frames_[base].array &&
               frames_[base].key == "MeasurePoints" && frames_[base + 1].array;
    }
    bool atPointField(std::size_t base) const
    {
        return inLevel(base) && frames_.size() == base + 3 && !frames_[base].array &&
               frames_[base].key == "MeasurePoints" && frames_[base + 1].array &&
               !frames_[base + 2].array && levels_[base].point;
    }
    bool atField(std::size_t base, const char *name) const
    {
        return inLevel(base) && frames_.size() == base + 1 && !frames_[base].array &&
               frames_[base].key == name;
    }
    bool atFocusPosition(std::size_t base) const
    {
        return inLevel(base) && frames_.size() == base + 2 && !frames_[base].array &&
               frames_[base].key == "CalculatedFocusPoint" && !frames_[base + 1].array &&
               frames_[base + 1].key == "Position";
    }

    static bool isPointField(const std::string &key)
    {
        return key == "Position" || key == "Value" || key == "Error";
    }

    bool scalar(const std::string &shown, std::optional<double> number, bool isNaN)
    {
        if (frames_.empty())
            throw Error("the report is not a JSON object: vfocus-fit reads N.I.N.A. autofocus "
                        "reports",
                        counter_.tokenLine);
        for (std::size_t base = 0; base < 2; ++base) {
            if (atMeasurePoints(base)) {
                notAList();
            } else if (atPointList(base)) {
                notAPoint(base);
            } else if (atPointField(base)) {
                Point &point = *levels_[base].point;
                const std::string &name = frames_.back().key;
                Field *field = name == "Position" ? &point.position
                               : name == "Value"  ? &point.value
                               : name == "Error"  ? &point.error
                                                  : nullptr;
                if (field) {
                    if (!number && !isNaN)
                        notANumber(base, shown);
                    *field = {true, isNaN, number.value_or(0), counter_.tokenLine};
                }
            } else if (atFocusPosition(base)) {
                levels_[base].focus.position = number;
            }
        }
        valueDone();
        return true;
    }

    void valueDone()
    {
        if (!frames_.empty() && frames_.back().array)
            ++frames_.back().index;
    }

    [[noreturn]] void notAList() const
    {
        throw Error("MeasurePoints is not a list of points", counter_.tokenLine);
    }
    [[noreturn]] void notAPoint(std::size_t base) const
    {
        throw Error(pointName(frames_[base + 1].index) + " is not an object with a Position "
                                                         "and a Value",
                    counter_.tokenLine);
    }
    [[noreturn]] void notANumber(std::size_t base, const std::string &shown) const
    {
        throw Error(pointName(levels_[base].point->index) + "." + frames_.back().key + " is " +
                        shown + ", not a number",
                    counter_.tokenLine);
    }

    static void finishPoint(Level &level)
    {
        const Point point = *level.point;
        level.point.reset();
        const std::string name = pointName(point.index);
        for (const auto &[field, label] :
             {std::pair{&point.position, "Position"}, std::pair{&point.value, "Value"}})
            if (!field->present)
                throw Error(name + " has no " + label, point.line);
        if (point.position.notANumber || point.value.notANumber) {
            const Field &nan = point.position.notANumber ? point.position : point.value;
            const std::string which = point.position.notANumber && point.value.notANumber
                                          ? "Position and Value are"
                                      : point.position.notANumber ? "Position is"
                                                                  : "Value is";
            level.warnings.push_back(
                {name + "." + which + " NaN; the reading is skipped", nan.line});
            return;
        }
        fit::Reading reading;
        reading.position = point.position.value;
        reading.width = point.value.value;
        reading.line = point.position.line;
        if (point.error.present) {
            if (point.error.notANumber)
                level.warnings.push_back({name + ".Error is NaN; the reading is kept without a "
                                                 "width error",
                                          point.error.line});
            else
                reading.error = point.error.value;
        }
        level.readings.push_back(reading);
    }

    const LineCounter &counter_;
    std::vector<Frame> frames_;
    bool rootIsObject_ = false;
    Level levels_[2];
    std::optional<std::string> envelopeError_;
};

} // namespace

bool sniffNinaReport(std::string_view content)
{
    // A report is a JSON object; no line of readings starts with a brace or a bracket.
    const std::size_t first = content.find_first_not_of(" \t\r");
    return first != std::string_view::npos && (content[first] == '{' || content[first] == '[');
}

RunFile parseNinaReport(std::string_view text)
{
    LineCounter counter;
    ReportHandler handler(counter);
    const CountingIterator begin(text.data(), &counter);
    const CountingIterator end(text.data() + text.size(), &counter);
    try {
        Json::sax_parse(begin, end, &handler);
    } catch (const Json::exception &error) {
        throw Error(std::string("the report cannot be read: ") + error.what(), counter.lastLine);
    }
    return handler.result();
}

} // namespace runfile
