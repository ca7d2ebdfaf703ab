#include "ui/untMain.h"

#include "focus/calculate_focus.h"

#include "separator/decimal_separator.h"
#include "ui/accessibility.h"
#include "ui/event_guard.h"
#include "ui/key_press_filter.h"

#include <QEvent>
#include <QFont>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

#include <initializer_list>

namespace ui {
namespace {

// The design's faces at their pixel height. Set as fonts rather than by a style sheet, which
// would have every control polished through the style-sheet style at start-up.
QFont designFont(const QString &family, QFont::StyleHint fallback)
{
    QFont font(family);
    font.setStyleHint(fallback);
    font.setPixelSize(11);
    return font;
}

} // namespace

TfrmMain::TfrmMain(QWidget *parent)
    : QWidget(parent), decimalSeparator_(separator::readDecimalSeparator())
{
    installAccessibleInterfaces();
    setupUi(this);
    // The window's face reaches its captions and its button; the eight edits have their own.
    setFont(designFont(QStringLiteral("Liberation Sans"), QFont::SansSerif));
    const QFont editFont = designFont(QStringLiteral("Liberation Mono"), QFont::Monospace);
    for (QLineEdit *edit : std::initializer_list<QLineEdit *>{
             edPos1, edPos2, edPos3, edFWHM1, edFWHM2, edFWHM3, edBestFocus, edUncertainty})
        edit->setFont(editFont);

    // The captions size themselves to their text at their place, so a font whose metrics
    // differ from the design's clips nothing.
    for (QLabel *label : {Label1, Label2, Label3, Label4})
        label->adjustSize();

    keyFilter_ = new KeyPressFilter(
        [this](QObject *Sender, QChar &Key) { FormKeyPress(Sender, Key); }, this);
    for (const focus::TFocusField field : focus::allFocusFields) {
        QLineEdit *edit = editFor(field);
        edit->setAccessibleName(QString::fromUtf8(focus::focusFieldCaption(field)));
        keyFilter_->watch(edit);
    }
    // Sees only what reaches the window itself, when none of its controls takes the key.
    keyFilter_->watch(this);

    connect(btnCalculate, &QPushButton::clicked, this,
            guarded([this] { btnCalculateClick(btnCalculate); }));

    edPos1->setFocus();
}

TfrmMain::~TfrmMain() = default;

void TfrmMain::FormKeyPress([[maybe_unused]] QObject *Sender, QChar &Key)
{
    const char16_t code = Key.unicode();
    const bool digit = code >= u'0' && code <= u'9';
    const bool control = code < 32 || code == 127;
    // The separator widths are read with, so that "2,5" can be typed where it is the one that
    // reads; one outside the BMP would take two keystroke units and is only pasted.
    const QString separator = QString::fromStdString(decimalSeparator_);
    const bool decimalSeparator = separator.size() == 1 && Key == separator.front();
    if (!(digit || control || code == u'.' || code == u'-' || decimalSeparator))
        Key = QChar();
}

void TfrmMain::btnCalculateClick([[maybe_unused]] QObject *Sender)
{
    focus::TFocusTexts texts;
    for (const focus::TFocusField field : focus::allFocusFields)
        texts[field] = editFor(field)->text().toStdString();

    const focus::TCalculateOutcome outcome = focus::CalculateFocus(texts, decimalSeparator_);
    if (outcome.Kind == focus::TCalculateOutcome::EmptyField) {
        editFor(outcome.Field)->setFocus();
        return;
    }
    edBestFocus->setResult(QString::fromStdString(outcome.BestFocusText));
    edUncertainty->setResult(QString::fromStdString(outcome.UncertaintyText));
}

QLineEdit *TfrmMain::editFor(focus::TFocusField field) const
{
    switch (field) {
    case focus::TFocusField::edPos1: return edPos1;
    case focus::TFocusField::edPos2: return edPos2;
    case focus::TFocusField::edPos3: return edPos3;
    case focus::TFocusField::edFWHM1: return edFWHM1;
    case focus::TFocusField::edFWHM2: return edFWHM2;
    case focus::TFocusField::edFWHM3: return edFWHM3;
    }
    return nullptr;
}

void TfrmMain::changeEvent(QEvent *event)
{
    // Qt's form of the desktop's settings-change announcement: the decimal separator the next
    // Calculate reads with may have changed.
    if (event->type() == QEvent::LocaleChange)
        runGuarded([this] { decimalSeparator_ = separator::readDecimalSeparator(); });
    QWidget::changeEvent(event);
}

} // namespace ui
