// The floor for vfocus's window: the same thirteen controls with the same geometry, fonts, texts,
// states and icon, built directly in code by a plain Qt program with no form, no key filter and
// no calculation behind it. Quits on its first paint, as the measured shell does.
#include <QApplication>
#include <QFont>
#include <QIcon>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTimer>
#include <QWidget>

namespace {

class FirstPaintQuits : public QWidget {
protected:
    void paintEvent(QPaintEvent *) override { QTimer::singleShot(0, qApp, &QApplication::quit); }
};

QFont pixelFont(const char *family, QFont::StyleHint fallback)
{
    QFont font(QString::fromLatin1(family));
    font.setStyleHint(fallback);
    font.setPixelSize(11);
    return font;
}

QLineEdit *edit(QWidget *window, int x, int y, int width)
{
    auto *edit = new QLineEdit(window);
    edit->setGeometry(x, y, width, 23);
    edit->setMaxLength(2147483647);
    edit->setFont(pixelFont("Liberation Mono", QFont::Monospace));
    return edit;
}

void label(QWidget *window, int x, int y, const char *text)
{
    auto *label = new QLabel(QString::fromLatin1(text), window);
    label->move(x, y);
    label->adjustSize();
}

} // namespace

int main(int argc, char **argv)
{
    QApplication application(argc, argv);
    QApplication::setWindowIcon(QIcon(QStringLiteral(":/MAINICON")));

    FirstPaintQuits window;
    window.setWindowTitle(QStringLiteral("Focus"));
    window.resize(152, 201);
    window.setFont(pixelFont("Liberation Sans", QFont::SansSerif));
    QLineEdit *inputs[] = {edit(&window, 8, 32, 81), edit(&window, 96, 32, 49),
                           edit(&window, 8, 56, 81), edit(&window, 96, 56, 49),
                           edit(&window, 8, 80, 81), edit(&window, 96, 80, 49)};
    for (QLineEdit *result : {edit(&window, 72, 112, 73), edit(&window, 72, 136, 73)}) {
        result->setEnabled(false);
        result->setFocusPolicy(Qt::NoFocus);
    }
    label(&window, 23, 8, "Distance");
    label(&window, 103, 8, "FWHM");
    label(&window, 8, 116, "Best focus");
    label(&window, 8, 140, "Uncertainty");
    auto *button = new QPushButton(QStringLiteral("Calculate"), &window);
    button->setGeometry(8, 168, 129, 25);
    button->setAutoDefault(true);
    inputs[0]->setFocus();

    window.show();
    return application.exec();
}
