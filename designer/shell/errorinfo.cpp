/*
 * Builds a modal dialog of fixed-pitch labels and an OK button that shows the texts held by an
 * ErrorReport. The widgets are made once in the constructor; each showErrorInfo call copies the
 * current texts into the labels and then blocks in the dialog's own event loop.
 */
#include "errorinfo.h"

#include <QFont>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

#include "placement.h"
#include "sjis.h"

namespace zeldesk {

ErrorInfo::ErrorInfo(ErrorReport &report, QWidget *mainWindow)
    : QDialog(mainWindow), report_(report), mainWindow_(mainWindow) {
    setObjectName("ErrorInfo");
    setWindowTitle("Error Information");
    setModal(true);
    QFont fixed("Terminal");
    fixed.setStyleHint(QFont::TypeWriter);
    fixed.setFixedPitch(true);
    auto *layout = new QVBoxLayout(this);
    for (int i = 0; i < 5; ++i) {
        lines_[i] = new QLabel(this);
        lines_[i]->setObjectName("ErrorText");
        lines_[i]->setProperty("index", i);
        lines_[i]->setFont(fixed);
        lines_[i]->setTextFormat(Qt::PlainText);
        lines_[i]->setMinimumWidth(QFontMetrics(fixed).horizontalAdvance(QString(48, 'M')));
        layout->addWidget(lines_[i]);
    }
    C_OK = new QPushButton("OK", this);
    C_OK->setObjectName("C_OK");
    C_OK->setDefault(true);
    layout->addWidget(C_OK, 0, Qt::AlignHCenter);
    // Matches on_C_OK_clicked to the child whose object name is C_OK, so the button must exist and
    // be named before this call.
    QMetaObject::connectSlotsByName(this);
}

void ErrorInfo::centreOverMainWindow() {
    adjustSize();
    centreOver(this, mainWindow_);
}

void ErrorInfo::activate() {
    for (int i = 0; i < 5; ++i) lines_[i]->setText(fromSjis(report_.detailLine(i)));
}

void ErrorInfo::showErrorInfo() {
    // Centres on the first showing only.
    if (!loaded_) {
        centreOverMainWindow();
        loaded_ = true;
    }
    activate();
    exec();
}

// Hiding a dialog ends its exec loop, which lets showErrorInfo return.
void ErrorInfo::on_C_OK_clicked() { hide(); }

}  // namespace zeldesk
