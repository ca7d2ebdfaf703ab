#pragma once

#include <QColor>

namespace ui {

/// How far apart two colours are to the eye: (L1 + 0.05) / (L2 + 0.05) of their relative
/// luminances, the lighter over the darker; from 1 (the same) to 21 (black on white).
double contrastRatio(QColor a, QColor b);

/// The colour of greyed text on `field` that a person can still read: `grey` itself when it
/// stands out 5 times or more (4.5 is what text read at a glance needs), else the first step
/// from it towards `text` that does. It stays
/// a grey, between the two, so that greyed text still looks greyed.
QColor readableGrey(QColor grey, QColor text, QColor field);

} // namespace ui
