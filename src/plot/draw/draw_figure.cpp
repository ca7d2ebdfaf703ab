#include "draw_figure.h"

#include "plot/palette.h"

#include <QFont>
#include <QFontMetricsF>
#include <QPainter>
#include <QPen>
#include <QPolygonF>
#include <QRectF>
#include <QString>

#include <algorithm>
#include <array>
#include <cmath>
#include <limits>
#include <optional>
#include <tuple>
#include <vector>

namespace plot {
namespace {

QColor colour(std::uint32_t rgb, int alpha = 255)
{
    QColor result = QColor::fromRgb(static_cast<QRgb>(rgb));
    result.setAlpha(alpha);
    return result;
}

QString qText(const std::string &utf8)
{
    return QString::fromStdString(utf8);
}

// Pixel sizes, so that an SVG file and a PNG image of the same size look the same.
QFont font(int pixelSize, bool bold = false, bool italic = false)
{
    QFont result(QStringLiteral("DejaVu Sans"));
    result.setStyleHint(QFont::SansSerif);
    result.setPixelSize(pixelSize);
    result.setBold(bold);
    result.setItalic(italic);
    return result;
}

QPen pen(const QColor &penColour, double width, Qt::PenStyle style = Qt::SolidLine)
{
    return QPen(penColour, width, style, Qt::FlatCap, Qt::RoundJoin);
}

const QColor background(Qt::white);
const QColor halo(255, 255, 255, 210);
const QColor textColour(0x20, 0x20, 0x20);
const QColor mutedTextColour(0x70, 0x70, 0x70);
const QColor frameColour(0x40, 0x40, 0x40);
const QColor gridColour(0xe6, 0xe6, 0xe6);
constexpr int labelPixels = 12, axisTitlePixels = 13, titlePixels = 15;
constexpr int bandAlpha = 40;
constexpr double markerRadius = 4, diamondRadius = 5, tickLength = 5, capHalfWidth = 4;
constexpr double legendRow = 18, legendPadding = 6, legendSwatch = 22;
constexpr double arrowLength = 8, arrowHalfWidth = 5;
// Texts keep this far apart, so that each reads on its own.
constexpr double textGap = 2;

// Up to this many readings each marker is drawn in full. Beyond, markers shrink and fade with
// the square root of the count, so that a cloud of 10^5 readings stays a cloud through which
// the curves show, while a sparse run keeps markers that catch the eye.
constexpr double sparseRun = 2000;
constexpr double smallestMarker = 1.2, faintestMarker = 0.12;

struct MarkerStyle {
    double radius = markerRadius;
    int alpha = 255;
    bool dense = false;
};

MarkerStyle markerStyle(std::size_t readings)
{
    const double count = static_cast<double>(readings);
    if (count <= sparseRun)
        return {};
    const double scale = std::sqrt(sparseRun / count);
    return {std::max(smallestMarker, markerRadius * scale),
            static_cast<int>(std::lround(255 * std::max(faintestMarker, scale))), true};
}

// Places texts where they cover no other text and as few marks (markers, the legend) as they
// can, trying each text's own places in the order given.
class TextPlacer {
public:
    explicit TextPlacer(const QRectF &bounds) : bounds_(bounds) {}

    void addMark(const QRectF &mark) { marks_.push_back(mark); }
    void addText(const QRectF &text) { texts_.push_back(text); }

    // The first of `candidates` (boxes of the text's size) that covers nothing, kept inside the
    // bounds; else the one that covers least, a text counting for more than any number of marks.
    QRectF place(const std::vector<QRectF> &candidates)
    {
        QRectF best;
        std::pair<std::size_t, std::size_t> bestCost{std::numeric_limits<std::size_t>::max(), 0};
        for (QRectF box : candidates) {
            box.moveLeft(std::clamp(box.left(), bounds_.left(),
                                    std::max(bounds_.left(), bounds_.right() - box.width())));
            box.moveTop(std::clamp(box.top(), bounds_.top(),
                                   std::max(bounds_.top(), bounds_.bottom() - box.height())));
            const std::pair cost{
                covered(texts_, box.adjusted(-textGap, -textGap, textGap, textGap)),
                covered(marks_, box)};
            if (cost < bestCost) {
                best = box;
                bestCost = cost;
            }
            if (cost == std::pair<std::size_t, std::size_t>{0, 0})
                break;
        }
        texts_.push_back(best);
        return best;
    }

private:
    static std::size_t covered(const std::vector<QRectF> &boxes, const QRectF &box)
    {
        return static_cast<std::size_t>(
            std::count_if(boxes.begin(), boxes.end(),
                          [&](const QRectF &other) { return other.intersects(box); }));
    }

    QRectF bounds_;
    std::vector<QRectF> marks_, texts_;
};

// A box of `size` with its point xFraction of its width and yFraction of its height from its
// top left at `at`: (0, 1) puts its bottom left there, (0.5, 0.5) its centre.
QRectF boxAt(QPointF at, QSizeF size, double xFraction, double yFraction)
{
    return {QPointF(at.x() - size.width() * xFraction, at.y() - size.height() * yFraction), size};
}

class FigurePainter {
public:
    FigurePainter(QPainter &painter, const Figure &figure, const Layout &layout, Size size)
        : painter_(painter), figure_(figure), layout_(layout), size_(size),
          markers_(markerStyle(figure.readings.size())), placer_(area())
    {
    }

    void draw()
    {
        painter_.fillRect(QRectF(0, 0, size_.width, size_.height), background);
        painter_.setRenderHints(QPainter::Antialiasing | QPainter::TextAntialiasing);
        grid();

        const Construction &construction = figure_.construction;
        const QColor constructionFocus = colour(constructionFocusRgb);
        if (construction.bestFocus)
            band(*construction.bestFocus, constructionFocus);
        for (std::size_t i = 0; i < figure_.curves.size(); ++i)
            if (figure_.curves[i].bestFocus)
                band(*figure_.curves[i].bestFocus, curveColour(i));

        for (const Interval &interval : construction.intervals)
            bar(interval);
        painter_.setPen(pen(colour(constructionRgb), 1.5));
        for (const Segment &segment : construction.segments)
            painter_.drawLine(at(segment.from), at(segment.to));
        // A cloud of readings goes beneath the curves, a few markers above them.
        if (markers_.dense)
            readings();
        for (std::size_t i = 0; i < figure_.curves.size(); ++i)
            curve(figure_.curves[i], curveColour(i));

        if (construction.bestFocus)
            focusLine(*construction.bestFocus, constructionFocus);
        for (std::size_t i = 0; i < figure_.curves.size(); ++i)
            if (figure_.curves[i].bestFocus)
                focusLine(*figure_.curves[i].bestFocus, curveColour(i));
        for (const MarkedPoint &point : construction.points)
            diamond(point);
        if (!markers_.dense)
            readings();

        // The legend's place is chosen first, so that the texts keep clear of it.
        const std::optional<QRectF> legendBox =
            figure_.curves.size() > 1 ? std::optional(legendPlace()) : std::nullopt;
        labels(legendBox);
        axes();
        title();
        if (legendBox)
            legend(*legendBox);
    }

private:
    QPointF at(const Point &point) const
    {
        return {layout_.x(point.position), layout_.y(point.width)};
    }
    QRectF area() const
    {
        return QRectF(QPointF(layout_.left, layout_.top), QPointF(layout_.right, layout_.bottom));
    }
    QColor curveColour(std::size_t index) const
    {
        return colour(curveRgb(figure_.curves[index].colour.value_or(index)));
    }
    // What a reading takes in the picture: its marker and its error bar.
    QRectF readingBox(const Reading &reading) const
    {
        const double r = markers_.radius + 1;
        const QRectF marker(at({reading.position, reading.width}) - QPointF(r, r),
                            QSizeF(2 * r, 2 * r));
        if (!reading.error)
            return marker;
        const double x = layout_.x(reading.position);
        const double error = std::abs(*reading.error);
        return marker.united(QRectF(QPointF(x - capHalfWidth, layout_.y(reading.width + error)),
                                    QPointF(x + capHalfWidth, layout_.y(reading.width - error))));
    }

    void grid()
    {
        painter_.setPen(pen(gridColour, 1));
        for (const double position : layout_.positionTicks.values)
            painter_.drawLine(QPointF(layout_.x(position), layout_.top),
                              QPointF(layout_.x(position), layout_.bottom));
        for (const double width : layout_.widthTicks.values)
            painter_.drawLine(QPointF(layout_.left, layout_.y(width)),
                              QPointF(layout_.right, layout_.y(width)));
    }

    // The part of the band inside the plot area.
    void band(const FocusLine &line, const QColor &lineColour)
    {
        if (line.sigma == 0)
            return;
        const double from = std::max(layout_.left, layout_.x(line.position - std::abs(line.sigma)));
        const double to = std::min(layout_.right, layout_.x(line.position + std::abs(line.sigma)));
        if (from >= to)
            return;
        QColor shade = lineColour;
        shade.setAlpha(bandAlpha);
        painter_.fillRect(QRectF(QPointF(from, layout_.top), QPointF(to, layout_.bottom)), shade);
    }

    // A line beyond the axis is marked at its edge instead (edgeMark).
    void focusLine(const FocusLine &line, const QColor &lineColour)
    {
        if (!isShown(line, layout_))
            return;
        painter_.setPen(pen(lineColour, 1.5, Qt::DashLine));
        const double x = layout_.x(line.position);
        painter_.drawLine(QPointF(x, layout_.top), QPointF(x, layout_.bottom));
    }

    void bar(const Interval &interval)
    {
        painter_.setPen(pen(colour(constructionRgb), 2));
        const double y = layout_.y(interval.width);
        const double from = layout_.x(interval.from), to = layout_.x(interval.to);
        painter_.drawLine(QPointF(from, y), QPointF(to, y));
        for (const double x : {from, to})
            painter_.drawLine(QPointF(x, y - 2 * capHalfWidth), QPointF(x, y + 2 * capHalfWidth));
    }

    void curve(const Curve &curve, const QColor &lineColour)
    {
        if (curve.points.empty())
            return;
        QPolygonF line;
        for (const Point &point : curve.points)
            line << at(point);
        painter_.setPen(pen(lineColour, 2));
        painter_.drawPolyline(line);
    }

    void diamond(const MarkedPoint &point)
    {
        const QPointF centre = at(point.at);
        const QPolygonF shape{
            centre + QPointF(0, -diamondRadius), centre + QPointF(diamondRadius, 0),
            centre + QPointF(0, diamondRadius), centre + QPointF(-diamondRadius, 0)};
        painter_.setPen(pen(colour(constructionRgb), 1.5));
        painter_.setBrush(background);
        painter_.drawPolygon(shape);
        painter_.setBrush(Qt::NoBrush);
    }

    QColor readingColour(const Reading &reading) const
    {
        return colour(reading.colour ? curveRgb(*reading.colour) : readingRgb, markers_.alpha);
    }

    // Each state change is a group of its own in an SVG file, so a run of readings in one
    // colour is drawn with one pen and one brush.
    void readings()
    {
        std::optional<QColor> inked;
        const auto ink = [&](const Reading &reading, auto use) {
            const QColor wanted = readingColour(reading);
            if (inked != wanted) {
                use(wanted);
                inked = wanted;
            }
        };
        const auto errorPen = [&](const QColor &c) {
            painter_.setPen(pen(c, markers_.dense ? 1 : 1.2));
        };
        for (const Reading &reading : figure_.readings) {
            if (!reading.error)
                continue;
            ink(reading, errorPen);
            const double x = layout_.x(reading.position);
            const double low = layout_.y(reading.width - std::abs(*reading.error));
            const double high = layout_.y(reading.width + std::abs(*reading.error));
            painter_.drawLine(QPointF(x, low), QPointF(x, high));
            for (const double y : {low, high})
                painter_.drawLine(QPointF(x - capHalfWidth, y), QPointF(x + capHalfWidth, y));
        }
        const double r = markers_.radius;
        painter_.setPen(Qt::NoPen);
        inked.reset();
        for (const Reading &reading : figure_.readings)
            if (!reading.rejected) {
                ink(reading, [&](const QColor &c) { painter_.setBrush(c); });
                painter_.drawEllipse(at({reading.position, reading.width}), r, r);
            }
        // A rejected reading is an open ring, its line inside the marker's outline.
        painter_.setBrush(background);
        inked.reset();
        for (const Reading &reading : figure_.readings)
            if (reading.rejected) {
                ink(reading, [&](const QColor &c) { painter_.setPen(pen(c, 1.5)); });
                painter_.drawEllipse(at({reading.position, reading.width}), r - 0.75, r - 0.75);
            }
        painter_.setBrush(Qt::NoBrush);
    }

    // Writes `text` on a light halo in `box`, so that lines beneath it do not hide it.
    void text(const QRectF &box, const QString &shown, const QColor &ink = textColour)
    {
        painter_.fillRect(box, halo);
        painter_.setPen(ink);
        painter_.drawText(box, Qt::AlignCenter, shown);
    }

    QSizeF labelSize(const QString &shown) const
    {
        const QFontMetricsF metrics(font(labelPixels));
        return {metrics.horizontalAdvance(shown) + 4, metrics.height()};
    }

    // Every text of the figure, each where it covers no other and no marker if it can: the
    // best-focus lines' first, then the construction's, then the readings' numbers.
    void labels(const std::optional<QRectF> &legendBox)
    {
        for (const Reading &reading : figure_.readings)
            placer_.addMark(readingBox(reading));
        for (const MarkedPoint &point : figure_.construction.points) {
            const QPointF centre = at(point.at);
            placer_.addMark(QRectF(centre - QPointF(diamondRadius, diamondRadius),
                                   QSizeF(2 * diamondRadius, 2 * diamondRadius)));
        }
        if (legendBox)
            placer_.addText(*legendBox);
        painter_.setFont(font(labelPixels));

        const Construction &construction = figure_.construction;
        std::array<int, 2> edgeMarks{}; // on the left and on the right
        const auto focus = [&](const FocusLine &line, const QColor &lineColour) {
            if (isShown(line, layout_))
                focusLabel(line);
            else
                edgeMark(line, lineColour, edgeMarks);
        };
        if (construction.bestFocus)
            focus(*construction.bestFocus, colour(constructionFocusRgb));
        for (std::size_t i = 0; i < figure_.curves.size(); ++i)
            if (figure_.curves[i].bestFocus)
                focus(*figure_.curves[i].bestFocus, curveColour(i));

        for (const Interval &interval : construction.intervals)
            intervalLabel(interval);
        for (const MarkedPoint &point : construction.points)
            pointLabel(point);
        for (const Reading &reading : figure_.readings)
            readingLabel(reading);
    }

    // Beside the top of the line, on the side with more room first, then lower down.
    void focusLabel(const FocusLine &line)
    {
        if (line.label.empty())
            return;
        const QString shown = qText(line.label);
        const QSizeF size = labelSize(shown);
        const double x = layout_.x(line.position);
        const bool leftFirst = x > layout_.left + (layout_.right - layout_.left) * 2 / 3;
        std::vector<QRectF> candidates;
        for (int row = 0; row < 6; ++row) {
            const double y = layout_.top + 4 + row * (size.height() + textGap);
            const QRectF right(QPointF(x + 4, y), size),
                left(QPointF(x - 4 - size.width(), y), size);
            candidates.push_back(leftFirst ? left : right);
            candidates.push_back(leftFirst ? right : left);
        }
        text(placer_.place(candidates), shown);
    }

    // A best focus beyond the axis: an arrow at the edge it lies beyond, pointing out, and its
    // label or value beside it, the marks on one edge stacked from the top.
    void edgeMark(const FocusLine &line, const QColor &lineColour, std::array<int, 2> &edgeMarks)
    {
        const bool beyondRight = line.position > layout_.positions.high;
        const QString shown = qText(
            line.label.empty() ? valueText(line.position, layout_.positionTicks) : line.label);
        const QSizeF textSize = labelSize(shown);
        const QSizeF size(textSize.width() + arrowLength + 2,
                          std::max(textSize.height(), 2 * arrowHalfWidth));
        std::vector<QRectF> candidates;
        int &stacked = edgeMarks[beyondRight ? 1 : 0];
        for (int row = stacked; row < stacked + 8; ++row) {
            const double y = layout_.top + 4 + row * (size.height() + textGap);
            candidates.push_back(beyondRight
                                     ? QRectF(QPointF(layout_.right - size.width(), y), size)
                                     : QRectF(QPointF(layout_.left, y), size));
        }
        ++stacked;
        const QRectF box = placer_.place(candidates);
        const double middle = box.center().y();
        const double tip = beyondRight ? box.right() : box.left();
        const double back = beyondRight ? tip - arrowLength : tip + arrowLength;
        painter_.setPen(Qt::NoPen);
        painter_.setBrush(lineColour);
        painter_.drawPolygon(QPolygonF{QPointF(tip, middle), QPointF(back, middle - arrowHalfWidth),
                                       QPointF(back, middle + arrowHalfWidth)});
        painter_.setBrush(Qt::NoBrush);
        text(beyondRight ? QRectF(box.topLeft(), textSize)
                         : QRectF(QPointF(box.right() - textSize.width(), box.top()), textSize),
             shown);
    }

    // Above the middle of the bar, else beside or higher.
    void intervalLabel(const Interval &interval)
    {
        if (interval.label.empty())
            return;
        const QString shown = qText(interval.label);
        const QSizeF size = labelSize(shown);
        const QPointF middle(layout_.x((interval.from + interval.to) / 2),
                             layout_.y(interval.width) - 3);
        std::vector<QRectF> candidates;
        for (int row = 0; row < 4; ++row)
            for (const double shift : {0.0, -0.75, 0.75}) {
                candidates.push_back(
                    boxAt(middle + QPointF(shift * size.width(), -row * (size.height() + textGap)),
                          size, 0.5, 1));
            }
        text(placer_.place(candidates), shown);
    }

    // Above the point, else to its sides or higher.
    void pointLabel(const MarkedPoint &point)
    {
        if (point.label.empty())
            return;
        const QString shown = qText(point.label);
        const QSizeF size = labelSize(shown);
        const QPointF above = at(point.at) - QPointF(0, diamondRadius + 2);
        std::vector<QRectF> candidates;
        for (int row = 0; row < 4; ++row) {
            const QPointF anchor = above - QPointF(0, row * (size.height() + textGap));
            candidates.push_back(boxAt(anchor, size, 0.5, 1));
            candidates.push_back(boxAt(anchor + QPointF(diamondRadius + 2, 0), size, 0, 1));
            candidates.push_back(boxAt(anchor - QPointF(diamondRadius + 2, 0), size, 1, 1));
        }
        text(placer_.place(candidates), shown);
    }

    // Above the marker's right, else around it.
    void readingLabel(const Reading &reading)
    {
        if (reading.label.empty())
            return;
        const QString shown = qText(reading.label);
        const QSizeF size = labelSize(shown);
        const QPointF centre = at({reading.position, reading.width});
        const double d = markers_.radius + 2;
        std::vector<QRectF> candidates;
        for (const double distance : {d, 2.5 * d}) {
            candidates.push_back(boxAt(centre + QPointF(distance, -distance / 2), size, 0, 1));
            candidates.push_back(boxAt(centre + QPointF(-distance, -distance / 2), size, 1, 1));
            candidates.push_back(boxAt(centre + QPointF(distance, distance / 2), size, 0, 0));
            candidates.push_back(boxAt(centre + QPointF(-distance, distance / 2), size, 1, 0));
            candidates.push_back(boxAt(centre + QPointF(distance, 0), size, 0, 0.5));
            candidates.push_back(boxAt(centre + QPointF(-distance, 0), size, 1, 0.5));
            candidates.push_back(boxAt(centre + QPointF(0, -distance), size, 0.5, 1));
            candidates.push_back(boxAt(centre + QPointF(0, distance), size, 0.5, 0));
        }
        text(placer_.place(candidates), shown);
    }

    // A tick label's box of `width` centred on `x`, kept inside the picture.
    double centredInPicture(double x, double width) const
    {
        return std::clamp(x - width / 2, 1.0, std::max(1.0, size_.width - 1 - width));
    }

    void axes()
    {
        painter_.setPen(pen(frameColour, 1));
        painter_.setBrush(Qt::NoBrush);
        painter_.drawRect(area());
        for (const double position : layout_.positionTicks.values) {
            const double x = layout_.x(position);
            painter_.drawLine(QPointF(x, layout_.bottom), QPointF(x, layout_.bottom + tickLength));
        }
        for (const double width : layout_.widthTicks.values) {
            const double y = layout_.y(width);
            painter_.drawLine(QPointF(layout_.left - tickLength, y), QPointF(layout_.left, y));
        }

        painter_.setPen(textColour);
        painter_.setFont(font(labelPixels));
        const QFontMetricsF metrics(painter_.font());
        const double lineHeight = metrics.height();
        const std::vector<std::string> &positionLabels = layout_.positionLabels.labels;
        for (std::size_t i = 0; i < positionLabels.size(); ++i) {
            const QString shown = qText(positionLabels[i]);
            const double width = metrics.horizontalAdvance(shown) + 2;
            const double x = centredInPicture(layout_.x(layout_.positionTicks.values[i]), width);
            painter_.drawText(QRectF(x, layout_.bottom + tickLength + 2, width, lineHeight),
                              Qt::AlignCenter, shown);
        }
        // Right-aligned against the tick marks, starting no further left than the picture.
        const double labelsEnd = layout_.left - tickLength - 3;
        const auto widthLabel = [&](const QString &shown, double top) {
            const double width = metrics.horizontalAdvance(shown) + 2;
            painter_.drawText(QRectF(std::max(1.0, labelsEnd - width), top, width, lineHeight),
                              Qt::AlignCenter, shown);
        };
        const std::vector<std::string> &widthLabels = layout_.widthLabels.labels;
        for (std::size_t i = 0; i < widthLabels.size(); ++i)
            widthLabel(qText(widthLabels[i]),
                       layout_.y(layout_.widthTicks.values[i]) - lineHeight / 2);
        // The width axis's offset above its top end.
        if (!layout_.widthLabels.offset.empty())
            widthLabel(qText(layout_.widthLabels.offset), layout_.top - lineHeight - 2);

        // The position axis's offset at its right end, on the row of the axis title, which
        // moves left of it where they would meet.
        const double titleTop = size_.height - lineHeight - 6;
        double titleEnd = layout_.right;
        if (!layout_.positionLabels.offset.empty()) {
            const QString offset = qText(layout_.positionLabels.offset);
            const double width = metrics.horizontalAdvance(offset) + 2;
            const double left = std::max(1.0, layout_.right - width);
            painter_.drawText(QRectF(left, titleTop, width, lineHeight), Qt::AlignCenter, offset);
            titleEnd = left - 8;
        }
        painter_.setFont(font(axisTitlePixels));
        const QFontMetricsF titleMetrics(painter_.font());
        const double titleHeight = titleMetrics.height();
        const QString xTitle = qText(figure_.xLabel);
        const double xTitleWidth = titleMetrics.horizontalAdvance(xTitle) + 2;
        const double xTitleLeft =
            std::max(1.0, std::min((layout_.left + layout_.right - xTitleWidth) / 2,
                                   titleEnd - xTitleWidth));
        painter_.drawText(
            QRectF(xTitleLeft, size_.height - titleHeight - 6, xTitleWidth, titleHeight),
            Qt::AlignCenter, xTitle);
        painter_.save();
        painter_.translate(6, (layout_.top + layout_.bottom) / 2);
        painter_.rotate(-90);
        painter_.drawText(QRectF(-(layout_.bottom - layout_.top) / 2, 0,
                                 layout_.bottom - layout_.top, titleHeight),
                          Qt::AlignCenter, qText(figure_.yLabel));
        painter_.restore();
    }

    // Centred above the plot area, above the width axis's offset where it has one.
    void title()
    {
        if (figure_.title.empty())
            return;
        painter_.setPen(textColour);
        const double offsetRoom =
            layout_.widthLabels.offset.empty() ? 0 : QFontMetricsF(font(labelPixels)).height() + 2;
        painter_.setFont(font(titlePixels, true));
        const QFontMetricsF metrics(painter_.font());
        const QRectF box(10, 0, size_.width - 20,
                         std::max(metrics.height(), layout_.top - offsetRoom));
        painter_.drawText(box, Qt::AlignCenter,
                          metrics.elidedText(qText(figure_.title), Qt::ElideRight, box.width()));
    }

    QSizeF legendSize() const
    {
        const QFontMetricsF metrics(font(labelPixels));
        double nameWidth = 0;
        for (const Curve &curve : figure_.curves)
            nameWidth = std::max(nameWidth, metrics.horizontalAdvance(qText(curve.name)));
        return {legendSwatch + 6 + nameWidth + 2 * legendPadding,
                legendRow * static_cast<double>(figure_.curves.size()) + 2 * legendPadding};
    }

    // Where the legend hides least: first where it covers no reading, then where it crosses no
    // best-focus line or its band, then where it covers fewest points of the curves; among
    // equals, a corner before the places along the edges and across the middle.
    QRectF legendPlace() const
    {
        const QSizeF boxSize = legendSize();
        const QRectF inner = area().adjusted(6, 6, -6, -6);
        const double xRoom = std::max(0.0, inner.width() - boxSize.width());
        const double yRoom = std::max(0.0, inner.height() - boxSize.height());
        std::vector<QRectF> places;
        const auto placeAt = [&](double x, double y) {
            places.emplace_back(inner.topLeft() + QPointF(x * xRoom, y * yRoom), boxSize);
        };
        for (const double y : {0.0, 1.0})
            for (const double x : {1.0, 0.0})
                placeAt(x, y);
        // Along the top and the bottom edge, then across the middle, from the sides inwards.
        constexpr std::array<double, 9> across{0, 1, 0.125, 0.875, 0.25, 0.75, 0.375, 0.625, 0.5};
        for (const double y : {0.0, 1.0, 0.5})
            for (const double x : across)
                if (y == 0.5 || (x != 0 && x != 1))
                    placeAt(x, y);

        std::vector<std::tuple<std::size_t, std::size_t, std::size_t, std::size_t>> costs;
        for (std::size_t i = 0; i < places.size(); ++i) {
            const QRectF &box = places[i];
            std::size_t readings = 0, crossed = 0, points = 0;
            for (const Reading &reading : figure_.readings)
                readings += box.intersects(readingBox(reading));
            for (const Curve &curve : figure_.curves) {
                for (const Point &point : curve.points)
                    points += box.contains(at(point));
                if (!curve.bestFocus || !isShown(*curve.bestFocus, layout_))
                    continue;
                const double sigma = std::abs(curve.bestFocus->sigma);
                const double from = layout_.x(curve.bestFocus->position - sigma) - 2;
                const double to = layout_.x(curve.bestFocus->position + sigma) + 2;
                crossed += box.left() <= to && box.right() >= from;
            }
            costs.emplace_back(readings, crossed, points, i);
        }
        return places[std::get<3>(*std::min_element(costs.begin(), costs.end()))];
    }

    void legend(const QRectF &box)
    {
        painter_.setPen(pen(gridColour, 1));
        painter_.setBrush(halo);
        painter_.drawRect(box);
        painter_.setBrush(Qt::NoBrush);
        const double nameWidth = box.width() - legendSwatch - 6 - 2 * legendPadding;
        for (std::size_t i = 0; i < figure_.curves.size(); ++i) {
            const Curve &curve = figure_.curves[i];
            const double y = box.top() + legendPadding + legendRow * (static_cast<double>(i) + 0.5);
            const double x = box.left() + legendPadding;
            // A curve with nothing drawn, such as a model that could not be fitted, has no
            // swatch and a muted name.
            const bool drawn = !curve.points.empty();
            if (drawn) {
                painter_.setPen(pen(curveColour(i), 2));
                painter_.drawLine(QPointF(x, y), QPointF(x + legendSwatch, y));
            }
            painter_.setFont(font(labelPixels, false, !drawn));
            painter_.setPen(drawn ? textColour : mutedTextColour);
            painter_.drawText(
                QRectF(x + legendSwatch + 6, y - legendRow / 2, nameWidth + 1, legendRow),
                Qt::AlignLeft | Qt::AlignVCenter, qText(curve.name));
        }
    }

    QPainter &painter_;
    const Figure &figure_;
    const Layout &layout_;
    Size size_;
    MarkerStyle markers_;
    TextPlacer placer_;
};

} // namespace

void drawFigure(QPainter &painter, const Figure &figure, const Layout &layout, Size size)
{
    FigurePainter(painter, figure, layout, size).draw();
}

} // namespace plot
