#include "figure_labels.h"

#include "figure_style.h"
#include "plot/palette.h"

#include <QFontMetricsF>
#include <QPainter>
#include <QPolygonF>
#include <QSizeF>

#include <algorithm>
#include <array>
#include <limits>
#include <utility>
#include <vector>

namespace plot::draw {
namespace {

constexpr double arrowLength = 8, arrowHalfWidth = 5;
// Texts keep this far apart, so that each reads on its own.
constexpr double textGap = 2;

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

class LabelPainter {
public:
    LabelPainter(QPainter &painter, const FigureView &view)
        : painter_(painter), view_(view), figure_(view.figure), layout_(view.layout),
          placer_(view.area())
    {
    }

    void draw(const std::optional<QRectF> &legendBox)
    {
        for (const Reading &reading : figure_.readings)
            placer_.addMark(view_.readingBox(reading));
        for (const MarkedPoint &point : figure_.construction.points) {
            const QPointF centre = view_.at(point.at);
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
                focus(*figure_.curves[i].bestFocus, view_.curveColour(i));

        for (const Interval &interval : construction.intervals)
            intervalLabel(interval);
        for (const MarkedPoint &point : construction.points)
            pointLabel(point);
        for (const Reading &reading : figure_.readings)
            readingLabel(reading);
    }

private:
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
        const QPointF above = view_.at(point.at) - QPointF(0, diamondRadius + 2);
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
        const QPointF centre = view_.at({reading.position, reading.width});
        const double d = view_.markers.radius + 2;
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

    QPainter &painter_;
    const FigureView &view_;
    const Figure &figure_;
    const Layout &layout_;
    TextPlacer placer_;
};

} // namespace

void drawLabels(QPainter &painter, const FigureView &view, const std::optional<QRectF> &legendBox)
{
    LabelPainter(painter, view).draw(legendBox);
}

} // namespace plot::draw
