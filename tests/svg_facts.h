#pragma once

// What a test reads back from a plot's SVG file: its elements with their attributes, and the
// boxes its texts take, measured with the font they are drawn in.

#include <gtest/gtest.h>

#include <QColor>
#include <QFile>
#include <QFont>
#include <QFontMetricsF>
#include <QGuiApplication>
#include <QHash>
#include <QPointF>
#include <QRectF>
#include <QRegularExpression>
#include <QString>
#include <QTransform>
#include <QXmlStreamReader>

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace svg_facts {

inline QString hex(std::uint32_t rgb)
{
    return QColor::fromRgb(static_cast<QRgb>(rgb)).name();
}

// One drawn element of an SVG file, with the attributes of its groups under its own.
struct SvgElement {
    QString name;
    QHash<QString, QString> attributes;
    QString text;

    std::vector<QPointF> points() const
    {
        std::vector<QPointF> result;
        for (const QString &pair : attributes["points"].split(' ', Qt::SkipEmptyParts)) {
            const QStringList xy = pair.split(',');
            result.emplace_back(xy[0].toDouble(), xy[1].toDouble());
        }
        return result;
    }
    // The corners of a path of straight lines ("M x,y L x,y ...").
    std::vector<QPointF> pathPoints() const
    {
        std::vector<QPointF> result;
        static const QRegularExpression pair(QStringLiteral("(-?[0-9.]+),(-?[0-9.]+)"));
        for (auto match = pair.globalMatch(attributes["d"]); match.hasNext();) {
            const QRegularExpressionMatch found = match.next();
            result.emplace_back(found.captured(1).toDouble(), found.captured(2).toDouble());
        }
        return result;
    }
    double number(const QString &attribute) const { return attributes[attribute].toDouble(); }
    bool is(const char *element) const { return name == QLatin1String(element); }
};

inline std::vector<SvgElement> readSvg(const QString &path)
{
    QFile file(path);
    EXPECT_TRUE(file.open(QIODevice::ReadOnly)) << path.toStdString();
    QXmlStreamReader xml(&file);
    std::vector<QHash<QString, QString>> groups{{}};
    std::vector<SvgElement> elements;
    while (!xml.atEnd()) {
        const QXmlStreamReader::TokenType token = xml.readNext();
        if (token == QXmlStreamReader::EndElement && xml.name() == QStringLiteral("g"))
            groups.pop_back();
        if (token != QXmlStreamReader::StartElement)
            continue;
        QHash<QString, QString> attributes = groups.back();
        for (const QXmlStreamAttribute &attribute : xml.attributes())
            attributes[attribute.name().toString()] = attribute.value().toString();
        if (xml.name() == QStringLiteral("g")) {
            groups.push_back(attributes);
            continue;
        }
        SvgElement element{xml.name().toString(), attributes, {}};
        if (element.name == QStringLiteral("text"))
            element.text = xml.readElementText();
        elements.push_back(element);
    }
    EXPECT_FALSE(xml.hasError()) << xml.errorString().toStdString();
    return elements;
}

inline std::vector<SvgElement> select(const std::vector<SvgElement> &elements,
                                      const std::function<bool(const SvgElement &)> &wanted)
{
    std::vector<SvgElement> result;
    for (const SvgElement &element : elements)
        if (wanted(element))
            result.push_back(element);
    return result;
}

inline std::vector<SvgElement> texts(const std::vector<SvgElement> &elements)
{
    return select(elements, [](const SvgElement &e) { return e.is("text"); });
}

inline std::size_t textCount(const std::vector<SvgElement> &elements, const std::string &text)
{
    return select(elements,
                  [&](const SvgElement &e) {
                      return e.is("text") && e.text == QString::fromStdString(text);
                  })
        .size();
}

// A QGuiApplication on the "offscreen" platform for as long as it lives, so that a test can
// measure texts; the plots drawn meanwhile use it too.
class OffscreenGui {
public:
    OffscreenGui() : application_(argumentCount_, arguments_) {}

private:
    inline static char program_[] = "svg_facts", option_[] = "-platform", platform_[] = "offscreen";
    int argumentCount_ = 3;
    char *arguments_[4] = {program_, option_, platform_, nullptr};
    QGuiApplication application_;
};

// The box a text element takes in the picture: from its start (x) and baseline (y), as wide as
// its text in its font, and as tall as the font's ascent and descent, through its transform.
// Needs a QGuiApplication (OffscreenGui).
inline QRectF textBox(const SvgElement &text)
{
    QFont font(text.attributes["font-family"]);
    font.setPixelSize(static_cast<int>(text.number("font-size")));
    font.setWeight(static_cast<QFont::Weight>(text.number("font-weight")));
    font.setItalic(text.attributes["font-style"] == QStringLiteral("italic"));
    const QFontMetricsF metrics(font);
    const QRectF local(text.number("x"), text.number("y") - metrics.ascent(),
                       metrics.horizontalAdvance(text.text), metrics.ascent() + metrics.descent());
    static const QRegularExpression matrix(QStringLiteral(
        "matrix\\(([-0-9.e]+),([-0-9.e]+),([-0-9.e]+),([-0-9.e]+),([-0-9.e]+),([-0-9.e]+)\\)"));
    const QRegularExpressionMatch found = matrix.match(text.attributes["transform"]);
    if (!found.hasMatch())
        return local;
    const auto at = [&](int i) { return found.captured(i).toDouble(); };
    return QTransform(at(1), at(2), at(3), at(4), at(5), at(6)).mapRect(local);
}

// The box a marker circle takes.
inline QRectF circleBox(const SvgElement &circle)
{
    const double r = circle.number("r");
    return {circle.number("cx") - r, circle.number("cy") - r, 2 * r, 2 * r};
}

} // namespace svg_facts
