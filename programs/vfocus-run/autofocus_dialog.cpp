/*
 * Shows the form for an autofocus, filled from the values last kept, and turns its fields into a
 * request. The constructor reads the same QSettings group and keys that remember writes, so a key
 * renamed in one must be renamed in the other. The number boxes hold their values within range,
 * which lets request take them without checks of its own.
 */
#include "vfocus_run/autofocus_dialog.h"

#include <QDialogButtonBox>
#include <QDoubleSpinBox>
#include <QFormLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QSettings>
#include <QSpinBox>

#include <limits>

namespace vfocus_run {

namespace {

constexpr const char *group = "autofocus";

QSpinBox *spinBox(int minimum, int maximum, int value)
{
    auto *box = new QSpinBox;
    // The range comes before the value: a new QSpinBox ends at 99, so a port of 7624 set first
    // would be cut to 99. A kept value outside the range is likewise moved to its nearest end.
    box->setRange(minimum, maximum);
    box->setValue(value);
    return box;
}

} // namespace

AutofocusDialog::AutofocusDialog(QWidget *parent) : QDialog(parent)
{
    setWindowTitle(tr("Autofocus"));
    QSettings settings(QStringLiteral("vfocus"), QStringLiteral("vfocus-run"));
    settings.beginGroup(QString::fromLatin1(group));
    // Gives the exposure, step and points shown when none have been kept.
    const autofocus::Settings defaults;
    host_ = new QLineEdit(settings.value("host", QStringLiteral("localhost")).toString());
    port_ = spinBox(1, 65535, settings.value("port", 7624).toInt());
    camera_ = new QLineEdit(settings.value("camera").toString());
    camera_->setPlaceholderText(tr("the server's only camera"));
    focuser_ = new QLineEdit(settings.value("focuser").toString());
    focuser_->setPlaceholderText(tr("the server's only focuser"));
    exposure_ = new QDoubleSpinBox;
    exposure_->setRange(0.001, 86'400);
    // Set before the value, which is rounded to the box's decimals: with the usual two, 0.125
    // would become 0.13.
    exposure_->setDecimals(3);
    exposure_->setSuffix(tr(" s"));
    exposure_->setValue(settings.value("exposure", defaults.exposure).toDouble());
    step_ = spinBox(1, std::numeric_limits<int>::max(),
                    settings.value("step", static_cast<int>(defaults.step)).toInt());
    points_ = spinBox(5, 99, settings.value("points", static_cast<int>(defaults.points)).toInt());

    // Named for the tests, as the settings name them.
    host_->setObjectName(QStringLiteral("host"));
    port_->setObjectName(QStringLiteral("port"));
    camera_->setObjectName(QStringLiteral("camera"));
    focuser_->setObjectName(QStringLiteral("focuser"));
    exposure_->setObjectName(QStringLiteral("exposure"));
    step_->setObjectName(QStringLiteral("step"));
    points_->setObjectName(QStringLiteral("points"));

    // The fields have no parent until now; adding them to the dialog's layout makes the dialog
    // their owner.
    auto *form = new QFormLayout(this);
    form->addRow(tr("&Server:"), host_);
    form->addRow(tr("P&ort:"), port_);
    form->addRow(tr("&Camera:"), camera_);
    form->addRow(tr("&Focuser:"), focuser_);
    form->addRow(tr("&Exposure:"), exposure_);
    form->addRow(tr("S&tep:"), step_);
    form->addRow(tr("&Points:"), points_);
    auto *buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel);
    buttons->button(QDialogButtonBox::Ok)->setText(tr("&Start"));
    form->addRow(buttons);
    // Accepting only closes the dialog with its result. The caller then asks for the request and
    // has the fields kept, while a cancelled dialog changes no settings.
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
}

// Reads the fields as they stand, with the spaces around the names trimmed. An empty host becomes
// localhost, but an empty camera or focuser is passed on empty, which the placeholders present as
// the server's only one.
AutofocusRequest AutofocusDialog::request() const
{
    AutofocusRequest request;
    request.connection.host = host_->text().trimmed().toStdString();
    if (request.connection.host.empty())
        request.connection.host = "localhost";
    request.connection.port = static_cast<unsigned>(port_->value());
    request.connection.camera = camera_->text().trimmed().toStdString();
    request.connection.focuser = focuser_->text().trimmed().toStdString();
    request.settings.exposure = exposure_->value();
    request.settings.step = step_->value();
    request.settings.points = static_cast<std::size_t>(points_->value());
    return request;
}

// Keeps the texts as typed, untrimmed, since request trims them each time it is called.
void AutofocusDialog::remember() const
{
    QSettings settings(QStringLiteral("vfocus"), QStringLiteral("vfocus-run"));
    settings.beginGroup(QString::fromLatin1(group));
    settings.setValue("host", host_->text());
    settings.setValue("port", port_->value());
    settings.setValue("camera", camera_->text());
    settings.setValue("focuser", focuser_->text());
    settings.setValue("exposure", exposure_->value());
    settings.setValue("step", step_->value());
    settings.setValue("points", points_->value());
}

} // namespace vfocus_run
