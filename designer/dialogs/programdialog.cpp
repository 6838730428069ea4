#include "programdialog.h"

#include <QApplication>
#include <QCheckBox>
#include <QCloseEvent>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QValidator>
#include <QVBoxLayout>
#include <cstdlib>
#include <cstring>

namespace zeldesk {

namespace dialogkit {

namespace {

// Refuses a text whose Shift-JIS form is longer than a byte count.
class ByteLengthValidator : public QValidator {
public:
    ByteLengthValidator(int maxBytes, bool digitsOnly, QObject *parent)
        : QValidator(parent), max_(maxBytes), digits_(digitsOnly) {}
    State validate(QString &input, int &) const override {
        if (digits_)
            for (QChar c : input)
                if (c < '0' || c > '9') return Invalid;
        return static_cast<int>(toSjis(input).size()) > max_ ? Invalid : Acceptable;
    }

private:
    int max_;
    bool digits_;
};

}  // namespace

void centreOver(QWidget *dialog, QWidget *mainWindow) {
    if (!mainWindow) return;
    QRect m = mainWindow->frameGeometry();
    QRect d = dialog->frameGeometry();
    dialog->move(m.left() + (m.width() - d.width()) / 2, m.top() + (m.height() - d.height()) / 2);
}

void limitBytes(QLineEdit *edit, int maxBytes, bool digitsOnly) {
    edit->setMaxLength(maxBytes);
    edit->setValidator(new ByteLengthValidator(maxBytes, digitsOnly, edit));
}

std::string bytesOf(const QString &text) { return toSjis(text); }

std::string trimmedOf(const QString &text) { return trimBlanks(toSjis(text)); }

long valueOf(const std::string &text) {
    std::string t = trimBlanks(text);
    return std::strtol(t.c_str(), nullptr, 10);
}

void refuse(const DesignerServices &services, const std::string &caption, const std::string &text) {
    services.messages->messageBox(caption, text, MsgButtons::Ok, MsgIcon::Exclamation);
}

void helpAt(const DesignerServices &services, int32_t context) {
    if (!services.help) return;
    HelpRequest r;
    r.command = HelpRequest::Context;
    r.context = context;
    services.help->showHelp(r);
}

}  // namespace dialogkit

using namespace dialogkit;

namespace {
const char *const kCaption = "Program";
}

ProgramDialog::ProgramDialog(Definition &def, const DesignerServices &services, QWidget *mainWindow)
    : QDialog(mainWindow), def_(def), services_(services) {
    setObjectName("ProgramDef");
    setWindowTitle(kCaption);
    setModal(true);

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

    auto button = [this](const char *name, const char *text) {
        auto *b = new QPushButton(text, this);
        b->setObjectName(name);
        b->setAutoDefault(false);
        return b;
    };
    ok_ = button("C_OK", "OK");
    ok_->setEnabled(false);
    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(ok_);
    buttons->addWidget(button("C_CANCEL", "Cancel"));
    buttons->addWidget(button("C_HELP", "Help"));
    auto *top = new QVBoxLayout(this);
    top->addLayout(grid);
    top->addLayout(buttons);
    QMetaObject::connectSlotsByName(this);

    adjustSize();
    setFixedSize(size());
    centreOver(this, mainWindow);
}

bool ProgramDialog::isNew() const { return !def_.NodeDefs.valid(def_.NIndex); }

int16_t ProgramDialog::showModal() {
    activate();
    exec();
    return def_.DialogRC;
}

void ProgramDialog::activate() {
    def_.DialogRC = 2;
    if (isNew()) {
        comment_->clear();
        terminated_->setChecked(false);
    } else {
        const FmdNodeDef &n = def_.NodeDefs(def_.NIndex);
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
    updateOk();
}

void ProgramDialog::updateOk() {
    ok_->setEnabled(!trimmedOf(comment_->text()).empty() && !trimmedOf(executable_->text()).empty());
}

void ProgramDialog::on_Comment_textChanged(const QString &) { updateOk(); }
void ProgramDialog::on_Executable_textChanged(const QString &) { updateOk(); }

void ProgramDialog::on_C_OK_clicked() {
    const bool adding = isNew();
    const std::string name = trimmedOf(comment_->text());
    for (int16_t j = 1; j <= def_.NodeDefs.count(); ++j) {
        if (!adding && j == def_.NIndex) continue;
        if (fieldText(def_.NodeDefs(j).szComment) == name) {
            refuse(services_, kCaption, "ZEL6504 A duplicate name is specified.");
            return;
        }
    }
    int16_t node = def_.NIndex, program = def_.PIndex;
    if (adding) {
        def_.AddProgramRecord();
        def_.AddNodeRecord();
        node = def_.NodeDefs.count();
        program = def_.ProgramDefs.count();
        FmdNodeDef &n = def_.NodeDefs(node);
        std::memcpy(n.szNodeIs, def_.ProgramDefs(program).szProgramName, sizeof n.szNodeIs);
        setField(n.szNodeType, "R");
    } else if (!def_.ProgramDefs.valid(program)) {
        // Give a node without a program record a new one.
        def_.AddProgramRecord();
        program = def_.ProgramDefs.count();
        std::memcpy(def_.NodeDefs(node).szNodeIs, def_.ProgramDefs(program).szProgramName,
                    sizeof def_.NodeDefs(node).szNodeIs);
    }
    FmdNodeDef &n = def_.NodeDefs(node);
    FmdProgramDef &p = def_.ProgramDefs(program);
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
    def_.DialogRC = 1;
    hide();
}

void ProgramDialog::on_C_CANCEL_clicked() {
    def_.DialogRC = 2;
    hide();
}

void ProgramDialog::on_C_HELP_clicked() {
    QKeyEvent f1(QEvent::KeyPress, Qt::Key_F1, Qt::NoModifier);
    QApplication::sendEvent(this, &f1);
}

void ProgramDialog::keyPressEvent(QKeyEvent *e) {
    if (e->key() == Qt::Key_F1) {
        helpAt(services_, kHelpContext);
        return;
    }
    QDialog::keyPressEvent(e);
}

void ProgramDialog::closeEvent(QCloseEvent *e) {
    on_C_CANCEL_clicked();
    e->accept();
}

}  // namespace zeldesk
