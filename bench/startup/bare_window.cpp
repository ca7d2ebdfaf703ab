// The least a Qt Widgets program can do: show one empty window, and quit on its first paint.
#include <QApplication>
#include <QTimer>
#include <QWidget>

namespace {

class FirstPaintQuits : public QWidget {
protected:
    void paintEvent(QPaintEvent *) override { QTimer::singleShot(0, qApp, &QApplication::quit); }
};

} // namespace

int main(int argc, char **argv)
{
    QApplication application(argc, argv);
    FirstPaintQuits window;
    window.resize(152, 201);
    window.show();
    return application.exec();
}
