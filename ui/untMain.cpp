/*
 * Connects the form's controls to the focus calculation. Keys typed into the six input fields pass
 * through FormKeyPress(); Calculate gathers their texts, hands them to focus::CalculateFocus()
 * with the decimal separator, and either shows both results or moves the focus to the empty field.
 * The separator is read at construction and again when the locale changes, so it is never looked
 * up during a calculation.
 */
#include "untMain.h"

#include "event_guard.h"
#include "key_press_filter.h"
#include "regional_settings.h"
#include "ui_untMain.h"

#include <QEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

namespace ui {

TfrmMain::TfrmMain(QWidget *parent)
    : QWidget(parent), form_(std::make_unique<Ui::TfrmMain>()),
      decimalSeparator_(readDecimalSeparator())
{
    // Creates the widgets, so the pointers below can be copied only afterwards. The window owns
    // them as its children; form_ merely refers to them.
    form_->setupUi(this);
    edPos1 = form_->edPos1;
    edPos2 = form_->edPos2;
    edPos3 = form_->edPos3;
    Label1 = form_->Label1;
    edFWHM1 = form_->edFWHM1;
    edFWHM2 = form_->edFWHM2;
    edFWHM3 = form_->edFWHM3;
    edBestFocus = form_->edBestFocus;
    edUncertainty = form_->edUncertainty;
    Label2 = form_->Label2;
    Label3 = form_->Label3;
    Label4 = form_->Label4;
    btnCalculate = form_->btnCalculate;

    // The captions size themselves to their text at their place, so a font whose metrics
    // differ from the design's clips nothing.
    for (QLabel *label : {Label1, Label2, Label3, Label4})
        label->adjustSize();

    keyFilter_ = new KeyPressFilter(
        [this](QObject *Sender, QChar &Key) { FormKeyPress(Sender, Key); }, this);
    for (const focus::TFocusField field : focus::allFocusFields) {
        QLineEdit *edit = focusEdit(field);
        edit->setAccessibleName(QString::fromUtf8(focus::focusFieldCaption(field)));
        keyFilter_->watch(edit);
    }
    // Sees only what reaches the window itself, when none of its controls takes the key.
    keyFilter_->watch(this);

    connect(btnCalculate, &QPushButton::clicked, this,
            guarded([this] { btnCalculateClick(btnCalculate); }));

    edPos1->setFocus();
}

// Defined here because destroying form_ needs the complete Ui::TfrmMain, which the header only
// declares.
TfrmMain::~TfrmMain() = default;

void TfrmMain::FormKeyPress([[maybe_unused]] QObject *Sender, QChar &Key)
{
    const char16_t code = Key.unicode();
    const bool digit = code >= u'0' && code <= u'9';
    // Lets through editing keys that arrive as characters, such as Backspace (8) and Delete (127).
    const bool control = code < 32 || code == 127;
    if (!(digit || control || code == u'.' || code == u'-'))
        Key = QChar();
}

void TfrmMain::btnCalculateClick([[maybe_unused]] QObject *Sender)
{
    focus::TFocusTexts texts;
    for (const focus::TFocusField field : focus::allFocusFields)
        texts[field] = focusEdit(field)->text().toStdString();

    const focus::TCalculateOutcome outcome = focus::CalculateFocus(texts, decimalSeparator_);
    // The result fields keep their earlier texts in this case.
    if (outcome.Kind == focus::TCalculateOutcome::EmptyField) {
        focusEdit(outcome.Field)->setFocus();
        return;
    }
    edBestFocus->setText(QString::fromStdString(outcome.BestFocusText));
    edUncertainty->setText(QString::fromStdString(outcome.UncertaintyText));
}

QLineEdit *TfrmMain::focusEdit(focus::TFocusField field) const
{
    switch (field) {
    case focus::TFocusField::edPos1: return edPos1;
    case focus::TFocusField::edPos2: return edPos2;
    case focus::TFocusField::edPos3: return edPos3;
    case focus::TFocusField::edFWHM1: return edFWHM1;
    case focus::TFocusField::edFWHM2: return edFWHM2;
    case focus::TFocusField::edFWHM3: return edFWHM3;
    }
    // Reached only by a value without a case above. Callers use the result unchecked, so a field
    // added to focus::allFocusFields needs its case here.
    return nullptr;
}

void TfrmMain::changeEvent(QEvent *event)
{
    // Qt's form of the desktop's settings-change announcement: the decimal separator the next
    // Calculate reads with may have changed.
    if (event->type() == QEvent::LocaleChange)
        runGuarded([this] { decimalSeparator_ = readDecimalSeparator(); });
    QWidget::changeEvent(event);
}

} // namespace ui
