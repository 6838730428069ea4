/*
 * Moves one node's text and end flag between a modal dialog and the records that NIndex and PIndex
 * of the shared Definition select. showModal fills the widgets through activate, runs the event
 * loop and returns DialogRC, which the OK and Cancel handlers set before they hide the window. OK
 * checks its input before it touches a record, so Cancel has nothing to undo.
 */
#include "programdialog.h"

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

ProgramDialog::ProgramDialog(Definition &def, const DesignerServices &services, QWidget *mainWindow)
    : QDialog(mainWindow), def_(def), services_(services) {
    setUpDialog(this, "ProgramDef", kCaption);

    auto *grid = new QGridLayout;
    int row = 0;
    // A null label makes a box that stays hidden and takes no grid row. It still carries its field
    // from activate to OK, so a value the user never sees survives an edit.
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
    // The limits count Shift-JIS bytes, so 59 leaves room for 29 double-byte characters and one
    // single-byte one.
    comment_ = box("Comment", "Program Name", 59);
    executable_ = box("Executable", "Execution File Name", 255);
    server_ = box("ExecuteServer", "Execution Server Name", 255);
    stdout_ = box("Stdout", "Standard Output", 255);
    stderr_ = box("Stderr", "Standard Error", 255);
    parameter_ = box("Parameter", nullptr, 255);
    result_ = box("Result", nullptr, 255);
    terminated_ = new QCheckBox("End", this);
    terminated_->setObjectName("Terminated");
    grid->addWidget(terminated_, row++, 1);
    comment_->setMinimumWidth(320);

    ok_ = button(this, "C_OK", "OK");
    ok_->setEnabled(false);
    auto *top = new QVBoxLayout(this);
    top->addLayout(grid);
    top->addLayout(buttonRow({}, {ok_, button(this, "C_CANCEL", "Cancel"), button(this, "C_HELP", "Help")}));
    // Qt matches the on_... slots to children by object name at this moment, so the widgets must
    // exist and be named before it. Renaming one leaves its slot unconnected.
    QMetaObject::connectSlotsByName(this);

    adjustSize();
    setFixedSize(size());
    centreOver(this, mainWindow);
}

// An index that NodeDefs does not hold counts as new, not just -1; PIndex plays no part.
bool ProgramDialog::isNew() const { return !def_.NodeDefs.valid(def_.NIndex); }

int16_t ProgramDialog::showModal() {
    activate();
    centreOver(this, parentWidget());
    // The handlers hide the window instead of accepting it. That ends exec, whose own result says
    // nothing, so DialogRC carries the answer.
    exec();
    return def_.DialogRC;
}

void ProgramDialog::activate() {
    def_.DialogRC = 2;
    if (isNew()) {
        // Nothing of the node shown last, the hidden boxes least of all.
        for (QLineEdit *e : boxes()) e->clear();
        terminated_->setChecked(false);
    } else {
        const FmdNodeDef &n = def_.NodeDefs(def_.NIndex);
        // The end flag belongs to the node record, so it is filled in even when the program record
        // is missing.
        terminated_->setChecked(n.sTermNode != 0);
        if (const FmdProgramDef *p = def_.ProgramDefs.get(def_.PIndex)) {
            comment_->setText(shown(p->szComment));
            executable_->setText(shown(p->szExecutable));
            server_->setText(shown(p->szExecuteServer));
            stdout_->setText(shown(p->szStdout));
            stderr_->setText(shown(p->szStderr));
            parameter_->setText(shown(p->szParameter));
            result_->setText(shown(p->szResult));
        } else {
            // The node's program record is missing: start from its name.
            comment_->setText(shown(n.szComment));
            for (QLineEdit *e : {executable_, server_, stdout_, stderr_, parameter_, result_}) e->clear();
        }
    }
    // textChanged fires only when a text differs from the one before, so a refill with the same
    // text needs this call.
    updateOk();
}

std::array<QLineEdit *, 7> ProgramDialog::boxes() const {
    return {comment_, executable_, server_, stdout_, stderr_, parameter_, result_};
}

// Both texts are trimmed first: a name of blanks alone keeps OK disabled.
void ProgramDialog::updateOk() {
    ok_->setEnabled(!trimmedOf(comment_->text()).empty() && !trimmedOf(executable_->text()).empty());
}

void ProgramDialog::on_Comment_textChanged(const QString &) { updateOk(); }
void ProgramDialog::on_Executable_textChanged(const QString &) { updateOk(); }

void ProgramDialog::on_C_OK_clicked() {
    for (QLineEdit *e : boxes())
        if (refuseBoxText(services_, kCaption, e)) return;
    const bool adding = isNew();
    // An edited node passes its own index, so that keeping its name does not count as a duplicate
    // of itself.
    if (refuseDuplicateNodeName(def_, services_, kCaption, trimmedOf(comment_->text()), adding ? 0 : def_.NIndex))
        return;
    int16_t node = def_.NIndex, program = def_.PIndex;
    attachNodeRecord(def_, adding, "R", def_.ProgramDefs, &Definition::AddProgramRecord, &FmdProgramDef::szProgramName,
                     node, program);
    // The records are looked up only after the attach step, because for a new node the indexes in
    // def_ name none.
    FmdNodeDef &n = def_.NodeDefs(node);
    FmdProgramDef &p = def_.ProgramDefs(program);
    // The name is stored in both records and they must agree: activate falls back on the node's
    // copy when there is no program record.
    const std::string comment = bytesOf(comment_->text());
    setField(n.szComment, comment);
    setField(p.szComment, comment);
    setField(p.szExecutable, bytesOf(executable_->text()));
    setField(p.szExecuteServer, bytesOf(server_->text()));
    setField(p.szStdout, bytesOf(stdout_->text()));
    setField(p.szStderr, bytesOf(stderr_->text()));
    setField(p.szParameter, bytesOf(parameter_->text()));
    setField(p.szResult, bytesOf(result_->text()));
    n.sTermNode = terminated_->isChecked() ? True : False;
    def_.NeedToSave = True;
    def_.NeedToRegist = True;
    // Set before hide, since showModal returns this value once the event loop ends.
    def_.DialogRC = 1;
    hide();
}

void ProgramDialog::on_C_CANCEL_clicked() {
    def_.DialogRC = 2;
    hide();
}

void ProgramDialog::on_C_HELP_clicked() { pressF1(this); }

void ProgramDialog::keyPressEvent(QKeyEvent *e) {
    // Keys not taken as help go on to QDialog, which turns Esc into reject and so into Cancel.
    if (!helpKey(e, services_, kHelpContext)) QDialog::keyPressEvent(e);
}

void ProgramDialog::closeEvent(QCloseEvent *e) {
    on_C_CANCEL_clicked();
    e->accept();
}

}  // namespace zeldesk
