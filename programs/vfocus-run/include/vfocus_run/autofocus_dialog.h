#pragma once

#include "autofocus/settings.h"
#include "indi_client/indi_devices.h"

#include <QDialog>

class QDoubleSpinBox;
class QLineEdit;
class QSpinBox;

namespace vfocus_run {

/// What an autofocus from the run window asks for.
struct AutofocusRequest {
    indi_client::Connection connection;
    autofocus::Settings settings;
};

/// Asks for the server, the camera, the focuser, the exposure, the step and the points of an
/// autofocus, showing those last used.
class AutofocusDialog : public QDialog {
public:
    explicit AutofocusDialog(QWidget *parent = nullptr);

    AutofocusRequest request() const;
    /// Keeps the request's fields as the ones to show next time.
    void remember() const;

private:
    QLineEdit *host_;
    QSpinBox *port_;
    QLineEdit *camera_;
    QLineEdit *focuser_;
    QDoubleSpinBox *exposure_;
    QSpinBox *step_;
    QSpinBox *points_;
};

} // namespace vfocus_run
