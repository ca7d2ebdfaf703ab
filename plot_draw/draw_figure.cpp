/*
 * Paints a laid-out figure with a QPainter, in layers from back to front. The layout turns
 * positions and widths into pixels, and the painter class draws each layer through it, so a
 * layer's place in the order decides what it may hide. The layers share the painter's state: each
 * sets the pen it needs, and those that set a brush clear it again, so that later shapes are not
 * filled by accident. A curve's index picks its colour in each layer, which is what ties its line,
 * band and legend row together.
 */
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

namespace plot {
namespace {

QColor colour(std::uint32_t rgb, int alpha = 255)
{
    // fromRgb ignores any alpha bits in the number, so a plain 0xRRGGBB value comes out opaque and
    // the next line alone sets the transparency.
    QColor result = QColor::fromRgb(static_cast<QRgb>(rgb));
    result.setAlpha(alpha);
    return result;
}

QString qText(const std::string &utf8)
{
    return QString::fromStdString(utf8);
}

// Pixel sizes, so that an SVG file and a PNG image of the same size look the same.
QFont font(int pixelSize, bool bold = false)
{
    QFont result(QStringLiteral("DejaVu Sans"));
    // If the named family is not installed, the hint makes Qt choose another sans-serif font.
    result.setStyleHint(QFont::SansSerif);
    result.setPixelSize(pixelSize);
    result.setBold(bold);
    return result;
}

QPen pen(const QColor &penColour, double width, Qt::PenStyle style = Qt::SolidLine)
{
    // Flat caps end a line exactly at its end points, where Qt's default square caps would add
    // half the pen's width to ticks and error bars. Round joins keep sharp bends in a curve from
    // growing spikes.
    return QPen(penColour, width, style, Qt::FlatCap, Qt::RoundJoin);
}

const QColor background(Qt::white);
const QColor halo(255, 255, 255, 210);
const QColor textColour(0x20, 0x20, 0x20);
const QColor frameColour(0x40, 0x40, 0x40);
const QColor gridColour(0xe6, 0xe6, 0xe6);
constexpr int labelPixels = 12, axisTitlePixels = 13, titlePixels = 15;
// Out of 255, so about 16 percent: the grid shows through a band, and where two bands overlap both
// stay visible.
constexpr int bandAlpha = 40;
// These are pixels, not figure units, so markers and ticks keep their size whatever the plot's
// size or scale.
constexpr double markerRadius = 4, diamondRadius = 5, tickLength = 5, capHalfWidth = 4;
constexpr double legendRow = 18, legendPadding = 6, legendSwatch = 22;

// Keeps references to the painter and the layout, so it must not outlive either; drawFigure uses
// it as a temporary within one call.
class FigurePainter {
public:
    FigurePainter(QPainter &painter, const Layout &layout, Size size)
        : painter_(painter), layout_(layout), size_(size)
    {
    }

    // The order of the calls is the stacking order. Moving one changes what covers what, even
    // though each call works by itself.
    void draw(const Figure &figure)
    {
        painter_.fillRect(QRectF(0, 0, size_.width, size_.height), background);
        painter_.setRenderHints(QPainter::Antialiasing | QPainter::TextAntialiasing);
        grid();

        const Construction &construction = figure.construction;
        const QColor constructionFocus = colour(constructionFocusRgb);
        // Bands come before any line because they are filled areas, which would tint curves and
        // bars drawn earlier.
        if (construction.bestFocus)
            band(*construction.bestFocus, constructionFocus);
        for (std::size_t i = 0; i < figure.curves.size(); ++i)
            if (figure.curves[i].bestFocus)
                band(*figure.curves[i].bestFocus, colour(curveRgb(i)));

        for (const Interval &interval : construction.intervals)
            bar(interval);
        painter_.setPen(pen(colour(constructionRgb), 1.5));
        for (const Segment &segment : construction.segments)
            painter_.drawLine(at(segment.from), at(segment.to));
        for (std::size_t i = 0; i < figure.curves.size(); ++i)
            curve(figure.curves[i], colour(curveRgb(i)));

        // The dashed lines go over the curves, and the diamonds over both, so that their filled
        // shapes stay whole where lines cross at the marked point.
        if (construction.bestFocus)
            focusLine(*construction.bestFocus, constructionFocus);
        for (std::size_t i = 0; i < figure.curves.size(); ++i)
            if (figure.curves[i].bestFocus)
                focusLine(*figure.curves[i].bestFocus, colour(curveRgb(i)));
        for (const MarkedPoint &point : construction.points)
            diamond(point);

        // Labels carry a halo that dims what lies beneath, so the readings are drawn after them
        // and keep their full colour. The axes follow, which puts the frame over line ends that
        // touch the border.
        labels(figure);
        readings(figure.readings);
        axes();
        title(figure.title);
        // With a single curve there is nothing to tell apart, so no legend takes up room.
        if (figure.curves.size() > 1)
            legend(figure);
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

    void band(const FocusLine &line, const QColor &lineColour)
    {
        // A sigma of zero means no band, only the line itself. A negative sigma counts by its
        // size: position 5000 with sigma -20 shades 4980 to 5020.
        if (line.sigma == 0)
            return;
        const double from = layout_.x(line.position - std::abs(line.sigma));
        const double to = layout_.x(line.position + std::abs(line.sigma));
        QColor shade = lineColour;
        shade.setAlpha(bandAlpha);
        painter_.fillRect(QRectF(QPointF(from, layout_.top), QPointF(to, layout_.bottom)), shade);
    }

    void focusLine(const FocusLine &line, const QColor &lineColour)
    {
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
        // The end caps reach 8 pixels above and below the bar, twice as far as those of the
        // readings' error bars.
        for (const double x : {from, to})
            painter_.drawLine(QPointF(x, y - 2 * capHalfWidth), QPointF(x, y + 2 * capHalfWidth));
    }

    void curve(const Curve &curve, const QColor &curveColour)
    {
        // The points are joined by straight pieces in their given order, so a smooth look depends
        // on how densely the curve was sampled. Fewer than two points draw nothing.
        QPolygonF line;
        for (const Point &point : curve.points)
            line << at(point);
        painter_.setPen(pen(curveColour, 2));
        painter_.drawPolyline(line);
    }

    void diamond(const MarkedPoint &point)
    {
        const QPointF centre = at(point.at);
        // Corners run top, right, bottom, left; the top one has the negative offset because y
        // grows downwards on the screen.
        const QPolygonF shape{
            centre + QPointF(0, -diamondRadius), centre + QPointF(diamondRadius, 0),
            centre + QPointF(0, diamondRadius), centre + QPointF(-diamondRadius, 0)};
        painter_.setPen(pen(colour(constructionRgb), 1.5));
        // Filling with the background colour hides the lines that meet under the diamond, leaving
        // a clear outline.
        painter_.setBrush(background);
        painter_.drawPolygon(shape);
        painter_.setBrush(Qt::NoBrush);
    }

    void readings(const std::vector<Reading> &readings)
    {
        painter_.setPen(pen(colour(readingRgb), 1.2));
        // Error bars are drawn for the whole set first and markers in a second pass, so that no
        // bar runs across a neighbouring reading's marker. A reading without an error gets its
        // marker only.
        for (const Reading &reading : readings) {
            if (!reading.error)
                continue;
            const double x = layout_.x(reading.position);
            // The error is applied in figure units before the layout converts it: width 3.0 with
            // error 0.5 spans 2.5 to 3.5. The caps below are in pixels.
            const double low = layout_.y(reading.width - std::abs(*reading.error));
            const double high = layout_.y(reading.width + std::abs(*reading.error));
            painter_.drawLine(QPointF(x, low), QPointF(x, high));
            for (const double y : {low, high})
                painter_.drawLine(QPointF(x - capHalfWidth, y), QPointF(x + capHalfWidth, y));
        }
        // Without a pen the circles have no outline, which would otherwise enlarge them beyond
        // markerRadius.
        painter_.setPen(Qt::NoPen);
        painter_.setBrush(colour(readingRgb));
        for (const Reading &reading : readings)
            painter_.drawEllipse(at({reading.position, reading.width}), markerRadius, markerRadius);
        painter_.setBrush(Qt::NoBrush);
    }

    // Writes `text` on a light halo so that lines beneath it do not hide it. `alignment` says
    // where the text sits relative to `anchor` (Qt::AlignLeft: it starts there; Qt::AlignBottom:
    // it ends above it); it stays inside the plot area.
    void label(QPointF anchor, const std::string &text, Qt::Alignment alignment)
    {
        // Returning early matters because the padding below would still leave a narrow halo with
        // no text in it.
        if (text.empty())
            return;
        const QString shown = qText(text);
        painter_.setFont(font(labelPixels));
        const QFontMetricsF metrics(painter_.font());
        // The four extra pixels leave two on each side, since the text is centred in the box.
        QRectF box(0, 0, metrics.horizontalAdvance(shown) + 4, metrics.height());
        // Centring is the fallback in each direction: Qt::AlignHCenter matches neither test here
        // and so reaches the last branch.
        if (alignment & Qt::AlignLeft)
            box.moveLeft(anchor.x());
        else if (alignment & Qt::AlignRight)
            box.moveRight(anchor.x());
        else
            box.moveCenter(QPointF(anchor.x(), box.center().y()));
        if (alignment & Qt::AlignTop)
            box.moveTop(anchor.y());
        else if (alignment & Qt::AlignBottom)
            box.moveBottom(anchor.y());
        else
            box.moveCenter(QPointF(box.center().x(), anchor.y()));
        // std::clamp needs its upper bound no lower than its lower one, which the inner max
        // ensures for a box wider than the area. With an area from 60 to 200 and a box 180 wide,
        // 200 - 180 = 20 is raised to 60, so the text starts at the left edge and runs over the
        // right one.
        box.moveLeft(std::clamp(box.left(), layout_.left,
                                std::max(layout_.left, layout_.right - box.width())));
        box.moveTop(std::clamp(box.top(), layout_.top,
                               std::max(layout_.top, layout_.bottom - box.height())));
        painter_.fillRect(box, halo);
        painter_.setPen(textColour);
        painter_.drawText(box, Qt::AlignCenter, shown);
    }

    void labels(const Figure &figure)
    {
        const Construction &construction = figure.construction;
        // Later labels lie over earlier ones where they meet, so the readings' labels, written
        // last, stay the most legible. The offset of 7 pixels clears the diamond's upper tip.
        for (const MarkedPoint &point : construction.points)
            label(at(point.at) - QPointF(0, diamondRadius + 2), point.label,
                  Qt::AlignHCenter | Qt::AlignBottom);
        for (const Interval &interval : construction.intervals)
            label(QPointF(layout_.x((interval.from + interval.to) / 2),
                          layout_.y(interval.width) - 3),
                  interval.label, Qt::AlignHCenter | Qt::AlignBottom);
        if (construction.bestFocus)
            focusLabel(*construction.bestFocus);
        for (const Curve &curve : figure.curves)
            if (curve.bestFocus)
                focusLabel(*curve.bestFocus);
        for (const Reading &reading : figure.readings)
            label(at({reading.position, reading.width}) + QPointF(markerRadius + 2, -markerRadius),
                  reading.label, Qt::AlignLeft | Qt::AlignBottom);
    }

    // Beside the top of the line, on the side with more room.
    void focusLabel(const FocusLine &line)
    {
        const double x = layout_.x(line.position);
        // The label changes sides only past two thirds of the width. For an area from 60 to 960
        // the limit is 660, so a line at 700 has its text ending at 696, while one at 600 has it
        // starting at 604.
        const bool onLeft = x > layout_.left + (layout_.right - layout_.left) * 2 / 3;
        label(QPointF(onLeft ? x - 4 : x + 4, layout_.top + 4), line.label,
              (onLeft ? Qt::AlignRight : Qt::AlignLeft) | Qt::AlignTop);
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
        const double lineHeight = QFontMetricsF(painter_.font()).height();
        // Labels are made from the whole set of ticks and matched to them by index, so this relies
        // on tickLabels keeping the order of the values and returning no more labels than there
        // are values.
        const std::vector<std::string> positionLabels = tickLabels(layout_.positionTicks);
        for (std::size_t i = 0; i < positionLabels.size(); ++i) {
            const double x = layout_.x(layout_.positionTicks.values[i]);
            // The box is centred on the tick, 60 pixels to each side, so that centring the text in
            // it centres it under the tick mark.
            painter_.drawText(QRectF(x - 60, layout_.bottom + tickLength + 2, 120, lineHeight),
                              Qt::AlignHCenter | Qt::AlignTop, qText(positionLabels[i]));
        }
        const std::vector<std::string> widthLabels = tickLabels(layout_.widthTicks);
        for (std::size_t i = 0; i < widthLabels.size(); ++i) {
            const double y = layout_.y(layout_.widthTicks.values[i]);
            // The box ends 3 pixels short of the tick mark, so right-aligned numbers line up there
            // whatever their length.
            painter_.drawText(
                QRectF(0, y - lineHeight / 2, layout_.left - tickLength - 3, lineHeight),
                Qt::AlignRight | Qt::AlignVCenter, qText(widthLabels[i]));
        }

        painter_.setFont(font(axisTitlePixels));
        const double titleHeight = QFontMetricsF(painter_.font()).height();
        painter_.drawText(QRectF(layout_.left, size_.height - titleHeight - 6,
                                 layout_.right - layout_.left, titleHeight),
                          Qt::AlignCenter, QStringLiteral("Position"));
        // The saved state confines the shift and the turn to this one text; without the restore,
        // the title and legend drawn afterwards would be turned as well.
        painter_.save();
        painter_.translate(6, (layout_.top + layout_.bottom) / 2);
        painter_.rotate(-90);
        // After the turn the painter's x axis runs up the picture, so the box's width is the
        // area's height. Starting at minus half of it centres the text on the origin, which was
        // moved to the middle of the area's left side.
        painter_.drawText(QRectF(-(layout_.bottom - layout_.top) / 2, 0,
                                 layout_.bottom - layout_.top, titleHeight),
                          Qt::AlignCenter, QStringLiteral("Width"));
        painter_.restore();
    }

    void title(const std::string &text)
    {
        if (text.empty())
            return;
        painter_.setPen(textColour);
        painter_.setFont(font(titlePixels, true));
        const QFontMetricsF metrics(painter_.font());
        // The title has the strip above the plot area to itself, with 10 pixels free on each side.
        // A longer text is cut at its right end with an ellipsis.
        const QRectF box(10, 0, size_.width - 20, layout_.top);
        painter_.drawText(box, Qt::AlignCenter,
                          metrics.elidedText(qText(text), Qt::ElideRight, box.width()));
    }

    // In the corner of the plot area that hides the least.
    void legend(const Figure &figure)
    {
        // Set before measuring, because the metrics must belong to the font the names are drawn in
        // further down.
        painter_.setFont(font(labelPixels));
        const QFontMetricsF metrics(painter_.font());
        double nameWidth = 0;
        for (const Curve &curve : figure.curves)
            nameWidth = std::max(nameWidth, metrics.horizontalAdvance(qText(curve.name)));
        // For two curves whose widest name takes 60 pixels, the box is 22 + 6 + 60 + 12 = 100 wide
        // and 2 * 18 + 12 = 48 high.
        const QSizeF boxSize(legendSwatch + 6 + nameWidth + 2 * legendPadding,
                             legendRow * static_cast<double>(figure.curves.size()) +
                                 2 * legendPadding);
        const QRectF inner = area().adjusted(6, 6, -6, -6);
        // The order is also the preference when corners are equally good: top right, top left,
        // bottom right, bottom left.
        const std::array<QRectF, 4> corners{
            QRectF(QPointF(inner.right() - boxSize.width(), inner.top()), boxSize),
            QRectF(inner.topLeft(), boxSize),
            QRectF(inner.bottomRight() - QPointF(boxSize.width(), boxSize.height()), boxSize),
            QRectF(QPointF(inner.left(), inner.bottom() - boxSize.height()), boxSize)};
        std::array<int, 4> covered{};
        const auto count = [&](const Point &point) {
            for (std::size_t i = 0; i < corners.size(); ++i)
                covered[i] += corners[i].contains(at(point));
        };
        for (const Reading &reading : figure.readings)
            count({reading.position, reading.width});
        for (const Curve &curve : figure.curves)
            for (const Point &point : curve.points)
                count(point);
        // A best-focus line or its band under the legend hides what the picture is for, so the
        // corners that cross fewest of them come first, and then the fewest points.
        std::array<int, 4> crossed{};
        for (const Curve &curve : figure.curves) {
            if (!curve.bestFocus)
                continue;
            // The lines and bands run the full height of the area, so comparing horizontal extents
            // is enough. The 2 pixels on each side allow for the line's own thickness, which also
            // covers a sigma of zero.
            const double sigma = std::abs(curve.bestFocus->sigma);
            const double from = layout_.x(curve.bestFocus->position - sigma) - 2;
            const double to = layout_.x(curve.bestFocus->position + sigma) + 2;
            for (std::size_t i = 0; i < corners.size(); ++i)
                crossed[i] += corners[i].left() <= to && corners[i].right() >= from;
        }
        std::size_t best = 0;
        // Pairs compare by crossings first and by covered points only on a tie, and the strict
        // comparison keeps the earlier corner. With crossings 1, 0, 1, 0 and points 0, 5, 0, 3 the
        // bottom left wins, although two corners cover no points.
        for (std::size_t i = 1; i < corners.size(); ++i)
            if (std::pair(crossed[i], covered[i]) < std::pair(crossed[best], covered[best]))
                best = i;
        const QRectF box = corners[best];

        painter_.setPen(pen(gridColour, 1));
        painter_.setBrush(halo);
        painter_.drawRect(box);
        painter_.setBrush(Qt::NoBrush);
        for (std::size_t i = 0; i < figure.curves.size(); ++i) {
            // The half row puts y at the middle of the row: 15 pixels below the box's top for the
            // first curve and 33 for the second. The colour sample and the name are both centred
            // on it.
            const double y = box.top() + legendPadding + legendRow * (static_cast<double>(i) + 0.5);
            const double x = box.left() + legendPadding;
            painter_.setPen(pen(colour(curveRgb(i)), 2));
            painter_.drawLine(QPointF(x, y), QPointF(x + legendSwatch, y));
            painter_.setPen(textColour);
            // The extra pixel of width leaves the longest name a little slack beyond its measured
            // size.
            painter_.drawText(
                QRectF(x + legendSwatch + 6, y - legendRow / 2, nameWidth + 1, legendRow),
                Qt::AlignLeft | Qt::AlignVCenter, qText(figure.curves[i].name));
        }
    }

    QPainter &painter_;
    const Layout &layout_;
    Size size_;
};

} // namespace

// The layout must have been made for the same size: the plot area comes from the layout, but the
// background, the title's width and the position axis title are placed from size.
void drawFigure(QPainter &painter, const Figure &figure, const Layout &layout, Size size)
{
    FigurePainter(painter, layout, size).draw(figure);
}

} // namespace plot
