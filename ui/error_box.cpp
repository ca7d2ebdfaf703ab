#include "ui/error_box.h"

#include "focus/error_text.h"
#include "focus/errors.h"

#include <QApplication>
#include <QMessageBox>
#include <QPointer>

#include <string>

namespace gui {

QString ApplicationTitle()
{
    return QCoreApplication::applicationName();
}

void ShowError(const std::exception &error)
{
    const auto *ours = dynamic_cast<const focus::Exception *>(&error);
    const std::string message = ours ? ours->message() : std::string(error.what());

    // No parent: the box belongs to the application, not to the window that was active.
    QMessageBox box(QMessageBox::Critical, ApplicationTitle(),
                    QString::fromStdString(focus::withClosingFullStop(message)), QMessageBox::Ok);
    // The message quotes what the user pasted into a field; "<b>" must be shown, not rendered.
    box.setTextFormat(Qt::PlainText);
    box.setWindowModality(Qt::ApplicationModal);

    const QPointer<QWidget> wasActive = QApplication::activeWindow();
    box.exec();
    if (wasActive)
        wasActive->activateWindow();
}

} // namespace gui
