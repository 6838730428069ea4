/*
 * Asks for a form server name in a modal box and passes the answer to the bridge and the session
 * together. The outcome travels through DialogRC in the shared definition, 1 for a name taken and
 * 2 for none; showModal returns it once a slot has hidden the dialog.
 */
#include "setsvname.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include "designersession.h"
#include "fixedtext.h"
#include "placement.h"
#include "sjis.h"

namespace zeldesk {

SetSvName::SetSvName(DesignerSession &session, QWidget *mainWindow)
    : QDialog(mainWindow), session_(session), mainWindow_(mainWindow) {
    setObjectName("SetSvName");
    setWindowTitle("Set Form Server Name");
    setModal(true);
    Label1 = new QLabel("No form server name is specified.", this);
    Label1->setObjectName("Label1");
    Label2 = new QLabel("Enter the name of a server.", this);
    Label2->setObjectName("Label2");
    ServerName = new QLineEdit(this);
    ServerName->setObjectName("ServerName");
    C_OK = new QPushButton("OK", this);
    C_OK->setObjectName("C_OK");
    C_OK->setDefault(true);
    C_Cancel = new QPushButton("Cancel", this);
    C_Cancel->setObjectName("C_Cancel");

    auto *v = new QVBoxLayout(this);
    v->addWidget(Label1);
    v->addWidget(Label2);
    v->addWidget(ServerName);
    auto *h = new QHBoxLayout;
    h->addStretch();
    h->addWidget(C_OK);
    h->addWidget(C_Cancel);
    v->addLayout(h);
    // Pairs the two clicked slots with the buttons by object name, so the names set above must
    // match the slots and the children must exist by now.
    QMetaObject::connectSlotsByName(this);
}

int16_t SetSvName::showModal() {
    Definition &def = session_.definition();
    // Preset to cancelled, so only OK with a name in the box yields 1.
    def.DialogRC = 2;
    ServerName->clear();
    if (!placed_ && mainWindow_) {
        adjustSize();
        centreOver(this, mainWindow_);
        placed_ = true;
    }
    exec();
    return def.DialogRC;
}

void SetSvName::on_C_OK_clicked() {
    std::string name = toSjis(ServerName->text());
    // No name is no answer: the ini variable stays as it is.
    if (trimBlanks(name).empty()) {
        on_C_Cancel_clicked();
        return;
    }
    session_.bridge().ZELIVBSetServerName(name.c_str());
    session_.FormServerName = name;
    session_.definition().DialogRC = 1;
    hide();
}

void SetSvName::on_C_Cancel_clicked() {
    session_.definition().DialogRC = 2;
    hide();
}

// Escape and the window's close button arrive here in Qt; they take the Cancel path, so DialogRC
// is 2 for them too.
void SetSvName::reject() { on_C_Cancel_clicked(); }

}  // namespace zeldesk
