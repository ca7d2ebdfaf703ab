#pragma once

// The colours, fonts, pens and sizes that the parts of a figure's picture share.

#include <QColor>
#include <QFont>
#include <QPen>
#include <QString>

#include <cstdint>
#include <string>

namespace plot::draw {

inline QColor colour(std::uint32_t rgb, int alpha = 255)
{
    QColor result = QColor::fromRgb(static_cast<QRgb>(rgb));
    result.setAlpha(alpha);
    return result;
}

inline QString qText(const std::string &utf8)
{
    return QString::fromStdString(utf8);
}

// Pixel sizes, so that an SVG file and a PNG image of the same size look the same.
inline QFont font(int pixelSize, bool bold = false, bool italic = false)
{
    QFont result(QStringLiteral("DejaVu Sans"));
    result.setStyleHint(QFont::SansSerif);
    result.setPixelSize(pixelSize);
    result.setBold(bold);
    result.setItalic(italic);
    return result;
}

inline QPen pen(const QColor &penColour, double width, Qt::PenStyle style = Qt::SolidLine)
{
    return QPen(penColour, width, style, Qt::FlatCap, Qt::RoundJoin);
}

inline const QColor background(Qt::white);
inline const QColor halo(255, 255, 255, 210);
inline const QColor textColour(0x20, 0x20, 0x20);
inline const QColor gridColour(0xe6, 0xe6, 0xe6);
inline constexpr int labelPixels = 12;
inline constexpr double markerRadius = 4, diamondRadius = 5, capHalfWidth = 4;

} // namespace plot::draw
