/*
 * Builds the modal About box and turns mouse presses on its two text lines into calls of the
 * showDebug callback. The constructor makes the dialog the event filter of both labels, so
 * eventFilter sees a press before the label does and then passes it on. OK just hides the dialog,
 * which ends exec() in showModal() and leaves the object ready to be shown again.
 */
#include "version.h"

#include <QApplication>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPushButton>
#include <QStyle>
#include <QVBoxLayout>

#include "placement.h"

namespace zeldesk {

VERSION::VERSION(QWidget *mainWindow, std::function<void(bool)> showDebug)
    : QDialog(mainWindow), showDebug_(std::move(showDebug)) {
    setObjectName("VERSION");
    setWindowTitle(kCaption);
    setModal(true);

    Picture1 = new QLabel(this);
    Picture1->setObjectName("Picture1");
    // A null main window, or one without an icon, gets the style's file icon instead.
    QIcon icon = mainWindow && !mainWindow->windowIcon().isNull() ? mainWindow->windowIcon()
                                                                  : style()->standardIcon(QStyle::SP_FileIcon);
    Picture1->setPixmap(icon.pixmap(32, 32));

    Frame1 = new QGroupBox(this);
    Frame1->setObjectName("Frame1");
    auto *lines = new QVBoxLayout(Frame1);
    const char *texts[] = {"Quorvane Form Definition Program", "Version 2.3.0"};
    for (int i = 0; i < 2; ++i) {
        Label1[i] = new QLabel(QString::fromUtf8(texts[i]), Frame1);
        Label1[i]->setObjectName("Label1");
        Label1[i]->setProperty("Index", i);
        Label1[i]->installEventFilter(this);
        lines->addWidget(Label1[i]);
    }

    C_OK = new QPushButton("OK", this);
    C_OK->setObjectName("C_OK");
    C_OK->setDefault(true);

    auto *row = new QHBoxLayout;
    row->addWidget(Picture1, 0, Qt::AlignTop);
    row->addWidget(Frame1, 1);
    auto *top = new QVBoxLayout(this);
    top->addLayout(row);
    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(C_OK);
    top->addLayout(buttons);
    // Connects C_OK to on_C_OK_clicked by object name, so the button must exist and be named
    // before this call.
    QMetaObject::connectSlotsByName(this);

    adjustSize();
    setFixedSize(size());
    centreOver(this, mainWindow);
}

void VERSION::showModal() { exec(); }

void VERSION::on_C_OK_clicked() { hide(); }

bool VERSION::eventFilter(QObject *watched, QEvent *event) {
    if (event->type() == QEvent::MouseButtonPress && (watched == Label1[0] || watched == Label1[1])) {
        // Other modifiers, such as the keypad's, are masked out; Shift+Ctrl+Alt differs from
        // kRevealKeys and so hides the menu.
        const auto mods = static_cast<QMouseEvent *>(event)->modifiers() &
                          (Qt::ShiftModifier | Qt::ControlModifier | Qt::AltModifier);
        if (showDebug_) showDebug_(mods == kRevealKeys);
    }
    return QDialog::eventFilter(watched, event);
}

}  // namespace zeldesk
