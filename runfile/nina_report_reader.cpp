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
#include <span>
#include <string>
#include <string_view>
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
    explicit ReportHandler(const LineCounter &counter) : counter_(counter) {}

    RunFile result()
    {
        if (!hasMeasurePoints_) {
            std::string message = "the report has no MeasurePoints: vfocus-fit reads "
                                  "N.I.N.A. autofocus reports (or their {\"Response\": ...} "
                                  "envelope) and lines of position, width and error";
            if (envelopeError_ && !envelopeError_->empty())
                message += "; the response says: " + inQuotes(*envelopeError_);
            throw Error(message);
        }
        RunFile run;
        run.format = Format::ninaReport;
        run.readings = std::move(readings_);
        run.warnings = std::move(warnings_);
        run.report = focus_;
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
        if (atReportField("Fitting"))
            focus_.fitting = value;
        return scalar(inQuotes(value, '"'), std::nullopt, value == "NaN");
    }
    bool binary(binary_t &) override { return scalar("binary", std::nullopt, false); }

    bool start_object(std::size_t) override
    {
        if (frames_.empty()) {
            rootIsObject_ = true;
        } else if (!reportDepth_ && frames_.size() == 1 && frames_[0].key == "Response") {
            reportDepth_ = 1;
            focus_ = {};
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
            throw Error("the report is a JSON list, not an object: vfocus-fit reads N.I.N.A. "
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

    bool scalar(const std::string &shown, std::optional<double> number, bool isNaN)
    {
        if (frames_.empty())
            throw Error("the report is not a JSON object: vfocus-fit reads N.I.N.A. autofocus "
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
                if (!number && !isNaN)
                    notANumber(shown);
                *field = {true, isNaN, number.value_or(0), counter_.tokenLine};
            }
        } else if (atFocusPosition()) {
            focus_.position = number;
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
    [[noreturn]] void notANumber(const std::string &shown) const
    {
        throw Error(pointName(point_->index) + "." + frames_.back().key + " is " + shown +
                        ", not a number",
                    counter_.tokenLine);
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
        if (point.position.notANumber || point.value.notANumber) {
            const Field &nan = point.position.notANumber ? point.position : point.value;
            const std::string which = point.position.notANumber && point.value.notANumber
                                          ? "Position and Value are"
                                      : point.position.notANumber ? "Position is"
                                                                  : "Value is";
            warnings_.push_back({name + "." + which + " NaN; the reading is skipped", nan.line});
            return;
        }
        fit::Reading reading;
        reading.position = point.position.value;
        reading.width = point.value.value;
        reading.line = point.position.line;
        if (point.error.present) {
            if (point.error.notANumber)
                warnings_.push_back({name + ".Error is NaN; the reading is kept without a "
                                            "width error",
                                     point.error.line});
            else
                reading.error = point.error.value;
        }
        readings_.push_back(reading);
    }

    const LineCounter &counter_;
    std::vector<Frame> frames_;
    bool rootIsObject_ = false;
    /// 0 when the root is the report, 1 when it is an envelope; nothing until one is known.
    std::optional<std::size_t> reportDepth_;
    bool hasMeasurePoints_ = false;
    std::vector<fit::Reading> readings_;
    std::vector<fit::Note> warnings_;
    std::optional<Point> point_;
    ReportFocus focus_;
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
