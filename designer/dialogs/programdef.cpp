#include "programdef.h"

#include <QCheckBox>
#include <QCloseEvent>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include "dialogkit.h"

namespace zeldesk {

using namespace dialogkit;

namespace {
const char *const kCaption = "Program";
}

ProgramDef::ProgramDef(Definition &def, const DesignerServices &services, QWidget *mainWindow)
    : QDialog(mainWindow), def_(def), services_(services) {
    setUpDialog(this, "ProgramDef", kCaption);

    auto *grid = new QGridLayout;
    int row = 0;
    auto box = [&](const char *name, const char *label, int limit) {
        auto *e = new QLineEdit(this);
        e->setObjectName(name);
        limitBytes(e, limit);
        if (label) {
            grid->addWidget(new QLabel(label, this), row, 0);
            grid->addWidget(e, row++, 1);
        } else {
            e->hide();
        }
        return e;
    };
    Comment = box("Comment", "Program Name", 59);
    Executable = box("Executable", "Execution File Name", 255);
    ExecuteServer = box("ExecuteServer", "Execution Server Name", 255);
    Stdout = box("Stdout", "Standard Output", 255);
    Stderr = box("Stderr", "Standard Error", 255);
    Parameter = box("Parameter", nullptr, 255);
    Result = box("Result", nullptr, 255);
    Terminated = new QCheckBox("End", this);
    Terminated->setObjectName("Terminated");
    grid->addWidget(Terminated, row++, 1);
    Comment->setMinimumWidth(320);

    C_OK = button(this, "C_OK", "OK");
    C_OK->setEnabled(false);
    C_CANCEL = button(this, "C_CANCEL", "Cancel");
    C_HELP = button(this, "C_HELP", "Help");
    auto *top = new QVBoxLayout(this);
    top->addLayout(grid);
    top->addLayout(buttonRow({}, {C_OK, C_CANCEL, C_HELP}));
    QMetaObject::connectSlotsByName(this);

    adjustSize();
    setFixedSize(size());
    centreOver(this, mainWindow);
}

bool ProgramDef::isNew() const { return !def_.NodeDefs.valid(def_.NIndex); }

int16_t ProgramDef::showModal() {
    activate();
    centreOver(this, parentWidget());
    exec();
    return def_.DialogRC;
}

void ProgramDef::activate() {
    def_.DialogRC = 2;
    if (isNew()) {
        // Nothing of the node shown last, the hidden boxes least of all.
        for (QLineEdit *e : boxes()) e->clear();
        Terminated->setChecked(false);
    } else {
        const FmdNodeDef &n = def_.NodeDefs(def_.NIndex);
        Terminated->setChecked(n.sTermNode != 0);
        if (const FmdProgramDef *p = def_.ProgramDefs.get(def_.PIndex)) {
            Comment->setText(shown(p->szComment));
            Executable->setText(shown(p->szExecutable));
            ExecuteServer->setText(shown(p->szExecuteServer));
            Stdout->setText(shown(p->szStdout));
            Stderr->setText(shown(p->szStderr));
            Parameter->setText(shown(p->szParameter));
            Result->setText(shown(p->szResult));
        } else {
            // The node's program record is missing: start from its name.
            Comment->setText(shown(n.szComment));
            for (QLineEdit *e : {Executable, ExecuteServer, Stdout, Stderr, Parameter, Result}) e->clear();
        }
    }
    updateOk();
}

std::array<QLineEdit *, 7> ProgramDef::boxes() const {
    return {Comment, Executable, ExecuteServer, Stdout, Stderr, Parameter, Result};
}

void ProgramDef::updateOk() {
    C_OK->setEnabled(!trimmedOf(Comment->text()).empty() && !trimmedOf(Executable->text()).empty());
}

void ProgramDef::on_Comment_textChanged(const QString &) { updateOk(); }
void ProgramDef::on_Executable_textChanged(const QString &) { updateOk(); }

void ProgramDef::on_C_OK_clicked() {
    for (QLineEdit *e : boxes())
        if (refuseBoxText(services_, kCaption, e)) return;
    const bool adding = isNew();
    if (refuseDuplicateNodeName(def_, services_, kCaption, trimmedOf(Comment->text()), adding ? 0 : def_.NIndex))
        return;
    int16_t node = def_.NIndex, program = def_.PIndex;
    attachNodeRecord(def_, adding, "R", def_.ProgramDefs, &Definition::AddProgramRecord, &FmdProgramDef::szProgramName,
                     node, program);
    FmdNodeDef &n = def_.NodeDefs(node);
    FmdProgramDef &p = def_.ProgramDefs(program);
    const std::string comment = bytesOf(Comment->text());
    setField(n.szComment, comment);
    setField(p.szComment, comment);
    setField(p.szExecutable, bytesOf(Executable->text()));
    setField(p.szExecuteServer, bytesOf(ExecuteServer->text()));
    setField(p.szStdout, bytesOf(Stdout->text()));
    setField(p.szStderr, bytesOf(Stderr->text()));
    setField(p.szParameter, bytesOf(Parameter->text()));
    setField(p.szResult, bytesOf(Result->text()));
    n.sTermNode = Terminated->isChecked() ? True : False;
    def_.NeedToSave = True;
    def_.NeedToRegist = True;
    def_.DialogRC = 1;
    hide();
}

void ProgramDef::on_C_CANCEL_clicked() {
    def_.DialogRC = 2;
    hide();
}

void ProgramDef::on_C_HELP_clicked() { pressF1(this); }

void ProgramDef::keyPressEvent(QKeyEvent *e) {
    if (!helpKey(e, services_, kHelpContext)) QDialog::keyPressEvent(e);
}

void ProgramDef::closeEvent(QCloseEvent *e) {
    on_C_CANCEL_clicked();
    e->accept();
}

}  // namespace zeldesk
