// From Calculate to the error box on the screen, for a width field holding a long pasted text:
// the time the window's user waits, with the window dead meanwhile. Prints the median of three
// runs for each size and shape of paste, and the box's size against the screen's.
#include "ui/untMain.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QScreen>
#include <QTimer>

#include <algorithm>
#include <array>
#include <cstdio>

namespace {

// Notes when the box's text is first painted, then closes the box.
class BoxPaintWatch : public QObject {
public:
    QElapsedTimer sinceCalculate;
    qint64 paintedAfter = -1;
    QSize boxSize;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() == QEvent::Paint && paintedAfter < 0 &&
            watched->objectName() == QStringLiteral("qt_msgbox_label")) {
            paintedAfter = sinceCalculate.elapsed();
            auto *box = qobject_cast<QMessageBox *>(static_cast<QWidget *>(watched)->window());
            boxSize = box->frameGeometry().size();
            QTimer::singleShot(0, box, &QMessageBox::accept);
        }
        return false;
    }
};

} // namespace

int main(int argc, char **argv)
{
    // The figures are Qt's and ours, not a desktop's: offscreen unless a platform is chosen.
    if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication application(argc, argv);
    QApplication::setApplicationName(QStringLiteral("vfocus"));
    ui::TfrmMain window;
    window.show();
    BoxPaintWatch watch;
    QApplication::instance()->installEventFilter(&watch);

    const QSize screen = window.screen()->availableGeometry().size();
    std::printf("error box after a long paste (median of 3 runs; screen %dx%d)\n", screen.width(),
                screen.height());
    std::printf("%-10s %12s %14s %18s %10s\n", "paste", "characters", "paste (ms)",
                "Calculate to box", "box");
    const std::array<std::pair<const char *, QString>, 2> shapes{
        {{"one line", QStringLiteral("1234567890")}, {"a column", QStringLiteral("2.5\n")}}};
    for (const auto &[shape, piece] : shapes) {
        for (const qsizetype characters : {100'000, 1'000'000, 10'000'000}) {
            const QString pasted = piece.repeated(characters / piece.size());
            std::array<qint64, 3> pasting{}, showing{};
            for (std::size_t run = 0; run < showing.size(); ++run) {
                for (QLineEdit *field : {window.edPos1, window.edPos2, window.edPos3})
                    field->setText(QStringLiteral("1000"));
                window.edFWHM1->setText(QStringLiteral("5"));
                window.edFWHM3->setText(QStringLiteral("3"));
                QElapsedTimer timer;
                timer.start();
                window.edFWHM2->setText(pasted);
                // The field lays its text out when it is painted.
                window.edFWHM2->repaint();
                pasting[run] = timer.elapsed();

                watch.paintedAfter = -1;
                watch.sinceCalculate.start();
                window.btnCalculate->click();
                showing[run] = watch.paintedAfter;
            }
            std::sort(pasting.begin(), pasting.end());
            std::sort(showing.begin(), showing.end());
            std::printf("%-10s %12lld %14lld %15lld ms %5dx%d\n", shape,
                        static_cast<long long>(pasted.size()), static_cast<long long>(pasting[1]),
                        static_cast<long long>(showing[1]), watch.boxSize.width(),
                        watch.boxSize.height());
        }
    }
    return 0;
}
