// N.I.N.A. autofocus reports: a JSON object whose MeasurePoints list the readings (Position,
// Value, and Error as the width's error), with the program's own result in CalculatedFocusPoint
// and Fitting. Its web interface wraps the same report as {"Response": {…}, "Success": …}.
// AutoFocuserName, like StarDetectorName, names the routine that ran (N.I.N.A.'s own writes
// "NINA", a plugin its own name), not the focuser; no field names the focuser or the optical
// train, so a report's run names no train.
// Doubles that are not numbers are written as strings: "NaN" for a value not measured, which is
// skipped, and "Infinity" or "-Infinity", which leave the run unusable.
//
// The report is read as a stream of SAX events rather than into a document, which keeps only
// the readings in memory, and through an iterator that counts lines, so that messages can name
// the line of the value they are about.

#include "readers.h"
#include "runfile/runfile_error.h"

#include <nlohmann/json.hpp>

#include <iterator>
#include <limits>
#include <map>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace runfile {

namespace {

using Json = nlohmann::json;

/// Where the parser has got to in the file.
struct LineCounter {
    explicit LineCounter(std::size_t first) : line(first), lastLine(first), tokenLine(first) {}

    std::size_t line;
    /// The line of the last character read.
    std::size_t lastLine;
    /// The line of the last character read that is not white space: the parser reads one
    /// character past a number, and that may be the newline after it.
    std::size_t tokenLine;

    void read(char c)
    {
        lastLine = line;
        if (c == '\n')
            ++line;
        else if (c != ' ' && c != '\t' && c != '\r')
            tokenLine = lastLine;
    }
};

/// The input's bytes for the parser, telling a LineCounter what it reads. The end is the
/// iterator without an input.
class CountingIterator {
public:
    using iterator_category = std::input_iterator_tag;
    using value_type = char;
    using difference_type = std::ptrdiff_t;
    using pointer = const char *;
    using reference = char;

    CountingIterator(Input *input, LineCounter *counter) : input_(input), counter_(counter) {}

    char operator*() const { return static_cast<char>(input_->peek()); }
    CountingIterator &operator++()
    {
        counter_->read(static_cast<char>(input_->peek()));
        input_->advance();
        return *this;
    }
    bool operator==(const CountingIterator &other) const { return atEnd() == other.atEnd(); }
    bool operator!=(const CountingIterator &other) const { return !(*this == other); }

private:
    bool atEnd() const { return !input_ || input_->peek() == EOF; }

    Input *input_;
    LineCounter *counter_;
};

/// How the report writes a double that is not a number, as a string.
enum class NotANumber { no, nan, infinity };

/// One field of a measure point as the report gives it.
struct Field {
    bool present = false;
    NotANumber notANumber = NotANumber::no;
    double value = 0;
    std::size_t line = 0;
};

struct Point {
    std::size_t index = 0;
    std::size_t line = 0;
    Field position, value, error;
};

std::string pointName(std::size_t index)
{
    return "MeasurePoints[" + std::to_string(index) + "]";
}

/// Reads the report as the parser walks it. The report is the root object, or the object under
/// the root's "Response" key when the file is an envelope. Which of the two is settled once, by
/// whichever comes first at the root: a MeasurePoints key (the root is the report) or a
/// Response object (the file is an envelope). Until then the root is taken to be the report;
/// anything it held is dropped when the envelope shows. Every check then looks at the path
/// from the report's own object down.
class ReportHandler : public nlohmann::json_sax<Json> {
public:
    ReportHandler(const LineCounter &counter, Input &input) : counter_(counter), input_(input) {}

    RunLog result()
    {
        if (!hasMeasurePoints_) {
            std::string message = "the report has no MeasurePoints: " + input_.limits().program +
                                  " reads "
                                  "N.I.N.A. autofocus reports (or their {\"Response\": ...} "
                                  "envelope) and lines of position, width and error";
            if (envelopeError_ && !envelopeError_->empty())
                message += "; the response says: " + inQuotes(*envelopeError_);
            throw Error(message);
        }
        FocusRun run;
        run.number = 1;
        run.line = reportLine_;
        run.time = std::move(timestamp_);
        run.filter = std::move(filter_);
        run.temperature = temperature_;
        run.readings = std::move(readings_);
        run.notes = std::move(warnings_);
        run.result = focus_;
        if (spoiledBy_)
            leaveUnusable(run, pointName(spoiledBy_->index), spoiledBy_->line);
        RunLog log;
        log.format = Format::ninaReport;
        log.runs.push_back(std::move(run));
        return log;
    }

    bool null() override { return scalar("null", std::nullopt); }
    bool boolean(bool value) override { return scalar(value ? "true" : "false", std::nullopt); }
    bool number_integer(number_integer_t value) override
    {
        return scalar(std::to_string(value), static_cast<double>(value));
    }
    bool number_unsigned(number_unsigned_t value) override
    {
        return scalar(std::to_string(value), static_cast<double>(value));
    }
    bool number_float(number_float_t value, const string_t &text) override
    {
        return scalar(text, value);
    }
    bool string(string_t &value) override
    {
        if (frames_.size() == 1 && frames_[0].key == "Error")
            envelopeError_ = value;
        if (atReportField("Fitting"))
            focus_.fitting = value;
        else if (atReportField("Filter"))
            filter_ = value;
        else if (atReportField("Timestamp"))
            timestamp_ = value;
        return scalar(inQuotes(value, '"'), std::nullopt,
                      value == "NaN"                                ? NotANumber::nan
                      : value == "Infinity" || value == "-Infinity" ? NotANumber::infinity
                                                                    : NotANumber::no);
    }
    bool binary(binary_t &) override { return scalar("binary", std::nullopt); }

    bool start_object(std::size_t) override
    {
        if (frames_.empty()) {
            rootIsObject_ = true;
            reportLine_ = counter_.tokenLine;
        } else if (!reportDepth_ && frames_.size() == 1 && frames_[0].key == "Response") {
            reportDepth_ = 1;
            reportLine_ = counter_.tokenLine;
            focus_ = {};
            filter_.clear();
            timestamp_.clear();
            temperature_.reset();
            reportKeys_ = {};
        } else if (atPointList()) {
            point_ = Point{frames_.back().index, counter_.tokenLine, {}, {}, {}};
        } else if (atPointField() && isPointField(frames_.back().key)) {
            notANumber("an object");
        } else if (atReportField("MeasurePoints")) {
            notAList();
        }
        frames_.push_back({false, {}, 0});
        return true;
    }

    bool key(string_t &key) override
    {
        frames_.back().key = key;
        checkOnce(key);
        return true;
    }

    bool end_object() override
    {
        frames_.pop_back();
        if (atPointList() && point_)
            finishPoint();
        valueDone();
        return true;
    }

    bool start_array(std::size_t) override
    {
        if (frames_.empty())
            throw Error("the report is a JSON list, not an object: " + input_.limits().program +
                            " reads N.I.N.A. "
                            "autofocus reports",
                        counter_.tokenLine);
        if (!reportDepth_ && frames_.size() == 1 && frames_[0].key == "MeasurePoints")
            reportDepth_ = 0;
        if (atReportField("MeasurePoints"))
            hasMeasurePoints_ = true;
        else if (atPointList())
            notAPoint();
        else if (atPointField() && isPointField(frames_.back().key))
            notANumber("a list");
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

    /// The frames from the report's own object down, or nothing while the parser is outside
    /// the report.
    std::optional<std::span<const Frame>> inReport() const
    {
        const std::size_t depth = reportDepth_.value_or(0);
        if (depth == 0 ? !rootIsObject_
                       : frames_.empty() || frames_[0].array || frames_[0].key != "Response")
            return std::nullopt;
        return std::span<const Frame>(frames_).subspan(depth);
    }
    /// At the value of the report's key `name`.
    bool atReportField(std::string_view name) const
    {
        const auto path = inReport();
        return path && path->size() == 1 && (*path)[0].key == name;
    }
    /// At an element of the MeasurePoints list.
    bool atPointList() const
    {
        const auto path = inReport();
        return path && path->size() == 2 && !(*path)[0].array &&
               (*path)[0].key == "MeasurePoints" && (*path)[1].array;
    }
    /// At the value of a key of a measure point.
    bool atPointField() const
    {
        const auto path = inReport();
        return path && path->size() == 3 && !(*path)[0].array &&
               (*path)[0].key == "MeasurePoints" && (*path)[1].array && !(*path)[2].array && point_;
    }
    bool atFocusPosition() const
    {
        const auto path = inReport();
        return path && path->size() == 2 && !(*path)[0].array &&
               (*path)[0].key == "CalculatedFocusPoint" && !(*path)[1].array &&
               (*path)[1].key == "Position";
    }

    static bool isPointField(const std::string &key)
    {
        return key == "Position" || key == "Value" || key == "Error";
    }

    bool scalar(const std::string &shown, std::optional<double> number,
                NotANumber kind = NotANumber::no)
    {
        if (frames_.empty())
            throw Error("the report is not a JSON object: " + input_.limits().program +
                            " reads N.I.N.A. autofocus "
                            "reports",
                        counter_.tokenLine);
        if (atReportField("MeasurePoints")) {
            notAList();
        } else if (atPointList()) {
            notAPoint();
        } else if (atPointField()) {
            const std::string &name = frames_.back().key;
            Field *field = name == "Position" ? &point_->position
                           : name == "Value"  ? &point_->value
                           : name == "Error"  ? &point_->error
                                              : nullptr;
            if (field) {
                if (!number && kind == NotANumber::no)
                    notANumber(shown);
                if (number && field == &point_->value && *number <= 0)
                    throw Error(memberName() + " is " + shown + "; a width must be above zero",
                                counter_.tokenLine);
                if (number && field == &point_->error && *number < 0)
                    throw Error(memberName() + " is " + shown +
                                    "; a width error is not negative: give its size, or leave "
                                    "it out",
                                counter_.tokenLine);
                const double value = kind == NotANumber::infinity
                                         ? std::numeric_limits<double>::infinity()
                                         : number.value_or(0);
                *field = {true, kind, value, counter_.tokenLine};
            }
        } else if (atFocusPosition()) {
            focus_.position = number;
        } else if (atReportField("Temperature")) {
            temperature_ = number;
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
    [[noreturn]] void notAPoint() const
    {
        throw Error(pointName(frames_.back().index) + " is not an object with a Position "
                                                      "and a Value",
                    counter_.tokenLine);
    }
    /// The measure point's member the parser is at, as "MeasurePoints[2].Value".
    std::string memberName() const { return pointName(point_->index) + "." + frames_.back().key; }
    [[noreturn]] void notANumber(const std::string &shown) const
    {
        throw Error(memberName() + " is " + shown + ", not a number", counter_.tokenLine);
    }

    /// Throws when an object gives a key this reader reads a second time, since which of the
    /// two values is meant cannot be told; keys it does not read are the writer's business.
    void checkOnce(const std::string &key)
    {
        const auto second = [this](const std::string &object, const std::string &name,
                                   std::size_t first) {
            throw Error(object + " has a second " + name + "; the first is on line " +
                            std::to_string(first),
                        counter_.tokenLine);
        };
        const auto once = [&](std::optional<std::size_t> &line, const std::string &object) {
            if (line)
                second(object, key, *line);
            line = counter_.tokenLine;
        };
        // MeasurePoints, at the root or in the envelope's Response, is the one list of readings.
        if (key == "MeasurePoints" &&
            (frames_.size() == 1 || (frames_.size() == 2 && frames_[0].key == "Response")))
            once(measurePointsLine_, "the report");
        if (frames_.size() == 1 && key == "Response")
            once(responseLine_, "the envelope");
        const auto path = inReport();
        if (!path)
            return;
        if (path->size() == 1) {
            const auto found = reportKeys_.lines.find(key);
            if (found != reportKeys_.lines.end())
                once(found->second, "the report");
        } else if (path->size() == 2 && (*path)[0].key == "CalculatedFocusPoint" &&
                   key == "Position")
            once(reportKeys_.focusPosition, "CalculatedFocusPoint");
        else if (path->size() == 3 && point_ && isPointField(key)) {
            const Field &field = key == "Position" ? point_->position
                                 : key == "Value"  ? point_->value
                                                   : point_->error;
            if (field.present)
                second(pointName(point_->index), key, field.line);
        }
    }

    void finishPoint()
    {
        const Point point = *point_;
        point_.reset();
        const std::string name = pointName(point.index);
        for (const auto &[field, label] :
             {std::pair{&point.position, "Position"}, std::pair{&point.value, "Value"}})
            if (!field->present)
                throw Error(name + " has no " + label, point.line);
        if (!allNumbers({point.position.value, point.value.value, point.error.value})) {
            if (!spoiledBy_)
                spoiledBy_ = point;
            return;
        }
        const auto isNaN = [](const Field &field) { return field.notANumber == NotANumber::nan; };
        if (isNaN(point.position) || isNaN(point.value)) {
            const Field &nan = isNaN(point.position) ? point.position : point.value;
            const std::string which = isNaN(point.position) && isNaN(point.value)
                                          ? "Position and Value are"
                                      : isNaN(point.position) ? "Position is"
                                                              : "Value is";
            warnings_.push_back({name + "." + which + " NaN; the reading is skipped", nan.line});
            return;
        }
        fit::Reading reading;
        reading.position = point.position.value;
        reading.width = point.value.value;
        reading.line = point.position.line;
        if (point.error.present) {
            if (isNaN(point.error))
                warnings_.push_back({name + ".Error is NaN; the reading is kept without a "
                                            "width error",
                                     point.error.line});
            else
                reading.error = point.error.value;
        }
        input_.countReading(reading.line);
        readings_.push_back(reading);
    }

    const LineCounter &counter_;
    Input &input_;
    std::vector<Frame> frames_;
    bool rootIsObject_ = false;
    /// 0 when the root is the report, 1 when it is an envelope; nothing until one is known.
    std::optional<std::size_t> reportDepth_;
    bool hasMeasurePoints_ = false;
    std::vector<fit::Reading> readings_;
    std::vector<fit::Note> warnings_;
    std::optional<Point> point_;
    /// The first point with a value that is not a number, which leaves the run unusable.
    std::optional<Point> spoiledBy_;
    ReportFocus focus_;
    std::optional<std::string> envelopeError_;
    /// Where the keys read once were first given: those of the file, and those of the report.
    std::optional<std::size_t> measurePointsLine_, responseLine_;
    struct ReportKeys {
        std::map<std::string, std::optional<std::size_t>, std::less<>> lines{
            {"CalculatedFocusPoint", {}}, {"Filter", {}},    {"Fitting", {}},
            {"Temperature", {}},          {"Timestamp", {}},
        };
        std::optional<std::size_t> focusPosition;
    } reportKeys_;
    std::size_t reportLine_ = 1;
    std::string filter_, timestamp_;
    std::optional<double> temperature_;
};

} // namespace

bool sniffNinaReport(std::string_view content)
{
    // A report is a JSON object; no line of readings starts with a brace or a bracket.
    const std::size_t first = content.find_first_not_of(" \t\r");
    return first != std::string_view::npos && (content[first] == '{' || content[first] == '[');
}

RunLog readNinaReport(Input &input)
{
    LineCounter counter(input.byteLine());
    ReportHandler handler(counter, input);
    const CountingIterator begin(&input, &counter);
    const CountingIterator end(nullptr, &counter);
    try {
        Json::sax_parse(begin, end, &handler);
    } catch (const Json::exception &error) {
        throw Error(std::string("the report cannot be read: ") + error.what(), counter.lastLine);
    }
    return handler.result();
}

} // namespace runfile
