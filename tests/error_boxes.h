#pragma once

#include <QApplication>
#include <QLabel>
#include <QList>
#include <QMessageBox>
#include <QPushButton>
#include <QScreen>
#include <QTimer>

/// Closes every error box the code under test opens, after noting what it showed, so a test
/// can run code that opens a modal box and then check what the user would have seen.
class ErrorBoxes : public QObject {
public:
    struct Shown {
        QString title;
        QString text;
        QMessageBox::Icon icon = QMessageBox::NoIcon;
        QStringList buttons;
        Qt::TextFormat shownAs = Qt::AutoText; ///< the format of the label the user reads
        Qt::WindowModality modality = Qt::NonModal;
        QWidget *parent = nullptr;
        Qt::WindowFlags flags;
        QRect geometry;    ///< where the box was, frame included
        QRect screenSpace; ///< the part of its screen that windows may take
        QRect textArea;    ///< where the label lays out its text, in the box
        QRect inside;      ///< the box's own area, frame excluded
        QFont font;        ///< the label's
    };

    ErrorBoxes()
    {
        connect(&poll_, &QTimer::timeout, this, &ErrorBoxes::closeOpenBox);
        poll_.start(5);
    }

    QList<Shown> shown;

private:
    void closeOpenBox()
    {
        auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget());
        if (!box)
            return;
        Shown seen;
        seen.title = box->windowTitle();
        seen.text = box->text();
        seen.icon = box->icon();
        seen.modality = box->windowModality();
        seen.parent = box->parentWidget();
        seen.flags = box->windowFlags();
        for (QAbstractButton *button : box->buttons())
            seen.buttons << button->text().remove(u'&');
        if (const auto *label = box->findChild<QLabel *>(QStringLiteral("qt_msgbox_label"))) {
            seen.shownAs = label->textFormat();
            seen.textArea = label->contentsRect().translated(label->mapTo(box, QPoint()));
            seen.font = label->font();
        }
        seen.inside = box->rect();
        seen.geometry = box->frameGeometry();
        seen.screenSpace = box->screen()->availableGeometry();
        shown << seen;
        box->buttons().constFirst()->click();
    }

    QTimer poll_;
};
