/*
 * Edits one approver of a workflow definition, a node record and a person record, in a modal
 * window that can be shown again and again. showModal() lets activate() fill the boxes from the
 * shared def_, and each text change then decides whether OK is enabled. The records are written
 * only in the OK handler, and the caller reads the outcome from def_.DialogRC: 1 for OK, 2 for
 * cancel. Automatic actions are edited separately in work_ and reach the definition only if OK
 * follows. OK, Cancel and closing the window clear activated_, without which the next showing
 * would keep the old contents.
 */
#include "approverdialog.h"

#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>
#include <cstring>

#include "dialogkit.h"

namespace zeldesk {

using namespace dialogkit;

ApproverDialog::ApproverDialog(Definition &def, AutoActionWorkState &work, const DesignerServices &services,
                               QWidget *mainWindow)
    : QDialog(mainWindow), def_(def), work_(work), services_(services), main_(mainWindow) {
    setUpDialog(this, "PersonDef", kCaption);

    auto *frame = new QGroupBox(this);
    frame->setObjectName("Frame1");
    auto *grid = new QGridLayout(frame);
    auto label = [&](const char *name, const char *text, int row) {
        auto *l = new QLabel(text, frame);
        l->setObjectName(name);
        grid->addWidget(l, row, 0);
    };
    // A negative row creates the box without placing it in the grid, which is how NodeID is made.
    auto box = [&](const char *name, int limit, int row) {
        auto *e = new QLineEdit(frame);
        e->setObjectName(name);
        limitBytes(e, limit, std::strcmp(name, "Level") == 0);
        if (row >= 0) grid->addWidget(e, row, 1);
        return e;
    };
    label("CommentLabel", "Approver", 0);
    comment_ = box("Comment", 59, 0);
    label("UserIDLabel", "User Name", 1);
    userId_ = box("UserID", 255, 1);
    label("ManagerOfLabel", "Supervisor", 2);
    personList_ = new QComboBox(frame);
    personList_->setObjectName("PersonList");
    personList_->setEditable(true);
    personList_->setInsertPolicy(QComboBox::NoInsert);
    grid->addWidget(personList_, 2, 1);
    label("LevelLabel", "Level", 3);
    level_ = box("Level", 4, 3);
    level_->installEventFilter(this);
    // Hidden carrier for the person's node ID: activate() loads it and OK writes it back, so the
    // value survives an edit that never shows it.
    nodeId_ = box("NodeID", 15, -1);
    nodeId_->hide();
    nodeId_->setFocusPolicy(Qt::NoFocus);
    terminated_ = new QCheckBox("End", frame);
    terminated_->setObjectName("Terminated");
    grid->addWidget(terminated_, 4, 1);
    comment_->setMinimumWidth(300);

    auto *detail = button(this, "C_DETAIL", "Detail");
    ok_ = button(this, "C_OK", "OK");
    ok_->setEnabled(false);
    auto *top = new QVBoxLayout(this);
    top->addWidget(frame);
    top->addLayout(buttonRow({detail}, {ok_, button(this, "C_CANCEL", "Cancel"), button(this, "C_HELP", "Help")}));
    // Connects the on_<object name>_<signal> slots, so the widgets must already exist under this
    // dialog with their names set. Renaming one without its slot silently breaks the connection.
    QMetaObject::connectSlotsByName(this);

    adjustSize();
    setFixedSize(size());
    centreOver(this, mainWindow);
}

ApproverDialog::~ApproverDialog() = default;

// Decided afresh from NIndex on each call, so the OK handler takes the answer once, before it
// attaches a record.
bool ApproverDialog::isNew() const { return !def_.NodeDefs.valid(def_.NIndex); }

// exec() returns when a handler hides the dialog; its own result is ignored in favour of DialogRC.
int16_t ApproverDialog::showModal() {
    activate();
    centreOver(this, parentWidget());
    exec();
    return def_.DialogRC;
}

// Fills the dialog once per use. While activated_ is set it returns at once, leaving the typed
// text and the pending actions alone.
void ApproverDialog::activate() {
    if (activated_) return;
    work_.AutoActionWork.clear();
    actionsChanged_ = false;
    actionsLoaded_ = false;
    // Cancel is the result from the start, and only the OK handler turns it into 1.
    def_.DialogRC = 2;
    if (isNew()) {
        comment_->clear();
        userId_->clear();
        nodeId_->clear();
        level_->clear();
        terminated_->setChecked(false);
        if (def_.NodeDefs.count() == 0) {
            personList_->clear();
            personList_->clearEditText();
            personList_->setEnabled(false);
        } else {
            FillSupervisorList(-1);
            personList_->setEnabled(true);
        }
    } else {
        const FmdNodeDef &n = def_.NodeDefs(def_.NIndex);
        // The start node cannot be given a supervisor. This must come before FillSupervisorList(),
        // which disables the box as well when there is nobody to offer.
        personList_->setEnabled(fieldText(n.szNodeName) != fieldText(def_.DefinitionHeader.szStartNode));
        terminated_->setChecked(n.sTermNode != 0);
        if (const FmdPersonDef *p = def_.PersonDefs.get(def_.PIndex)) {
            comment_->setText(shown(p->szComment));
            userId_->setText(shown(p->szUserID));
            nodeId_->setText(shown(p->szNodeID));
            level_->setText(QString::number(p->sLevel));
        } else {
            // The node's person record is missing: start from its name.
            comment_->setText(shown(n.szComment));
            userId_->clear();
            nodeId_->clear();
            level_->setText("0");
        }
        FillSupervisorList(def_.PIndex);
    }
    activated_ = true;
    // Filling the boxes fires the change slots while others still hold old values, and unchanged
    // text fires none, so the button is settled here.
    UpdateApproverOkButton();
}

// Offers the persons behind the "P" nodes, leaving out the given person so that nobody is offered
// as their own supervisor. Then shows that person's present supervisor, if any.
void ApproverDialog::FillSupervisorList(int16_t person) {
    personList_->clear();
    personList_->clearEditText();
    for (const FmdNodeDef &n : def_.NodeDefs) {
        if (fieldText(n.szNodeType) != "P") continue;
        const int16_t k = def_.FindPerson(fieldText(n.szNodeIs));
        const FmdPersonDef *p = def_.PersonDefs.get(k);
        if (p && k != person) personList_->addItem(shown(p->szComment));
    }
    if (personList_->count() == 0) {
        personList_->setEnabled(false);
        return;
    }
    // Qt selects the first item added to an empty combo box; without this reset that person would
    // appear as a supervisor nobody chose.
    personList_->setCurrentIndex(-1);
    personList_->clearEditText();
    const FmdPersonDef *self = def_.PersonDefs.get(person);
    if (!self) return;
    const std::string manager = fieldText(self->szManageOf);
    if (manager.empty()) return;
    // The record refers to the supervisor by szPersonName while the box shows szComment, so the
    // name is translated here and back again on OK.
    for (const FmdPersonDef &p : def_.PersonDefs)
        if (fieldText(p.szPersonName) == manager) {
            personList_->setEditText(shown(p.szComment));
            break;
        }
}

// An approver name is always required. Any node but the start node also needs a user name, a
// non-zero level or a supervisor: name "A" with level 0 and nothing else keeps OK disabled, while
// level 2 enables it.
void ApproverDialog::UpdateApproverOkButton() {
    if (trimmedOf(comment_->text()).empty()) {
        ok_->setEnabled(false);
        return;
    }
    const bool startNode = def_.NIndex == def_.FindNode(fieldText(def_.DefinitionHeader.szStartNode));
    if (!startNode && trimmedOf(userId_->text()).empty() && valueOf(toSjis(level_->text())) == 0 && !hasSupervisor()) {
        ok_->setEnabled(false);
        return;
    }
    ok_->setEnabled(true);
}

bool ApproverDialog::hasSupervisor() const {
    const std::string text = trimmedOf(personList_->currentText());
    if (text.empty()) return false;
    const FmdPersonDef *self = isNew() ? nullptr : def_.PersonDefs.get(def_.PIndex);
    for (const FmdPersonDef &q : def_.PersonDefs)
        if (&q != self && fieldText(q.szComment) == text) return true;
    // A text that names no approver keeps the supervisor there was.
    return self && !fieldText(self->szManageOf).empty();
}

void ApproverDialog::on_Comment_textChanged(const QString &) { UpdateApproverOkButton(); }
void ApproverDialog::on_UserID_textChanged(const QString &) { UpdateApproverOkButton(); }
void ApproverDialog::on_Level_textChanged(const QString &) { UpdateApproverOkButton(); }
void ApproverDialog::on_PersonList_editTextChanged(const QString &) { UpdateApproverOkButton(); }
void ApproverDialog::on_PersonList_activated(int) { UpdateApproverOkButton(); }

// Returning true swallows the key. In the level box "7" passes and "a" is dropped, while editing
// keys and Ctrl or Alt combinations go through. Pasted text therefore gets past this filter, and
// the OK handler tests the box for digits again.
bool ApproverDialog::eventFilter(QObject *watched, QEvent *event) {
    if (watched == level_ && event->type() == QEvent::KeyPress) {
        auto *key = static_cast<QKeyEvent *>(event);
        const QString text = key->text();
        if (key->key() == Qt::Key_Backspace || text.isEmpty() || key->key() == Qt::Key_Tab ||
            key->key() == Qt::Key_Backtab || key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter ||
            key->key() == Qt::Key_Escape || (key->modifiers() & (Qt::ControlModifier | Qt::AltModifier)))
            return false;
        return !(text.size() == 1 && text[0] >= '0' && text[0] <= '9');
    }
    return QDialog::eventFilter(watched, event);
}

void ApproverDialog::on_C_DETAIL_clicked() {
    // The list dialog works on the same def_, so this dialog's own result is put back afterwards.
    const int16_t saved = def_.DialogRC;
    // The stored actions are taken once per use, so that entries deleted in
    // the list stay deleted when the list is opened again.
    if (!actionsLoaded_ && def_.PIndex > 0 && work_.AutoActionWork.empty()) LoadWorkList(def_, work_, def_.PIndex);
    actionsLoaded_ = true;
    if (!detail_) detail_ = std::make_unique<AutoActionListDialog>(def_, work_, services_, main_);
    // The flag is only ever raised here: a later visit that ends in cancel does not withdraw
    // changes accepted earlier.
    if (detail_->showModal() == 1) actionsChanged_ = true;
    def_.DialogRC = saved;
}

// All refusals come before the first write, so a rejected entry leaves the dialog open and the
// definition as it was.
void ApproverDialog::on_C_OK_clicked() {
    if (refuseBoxText(services_, kCaption, comment_) || refuseBoxText(services_, kCaption, userId_) ||
        refuseBoxText(services_, kCaption, level_, isAsciiDigit) || refuseBoxText(services_, kCaption, nodeId_))
        return;
    const bool adding = isNew();
    if (refuseDuplicateNodeName(def_, services_, kCaption, trimmedOf(comment_->text()), adding ? 0 : def_.NIndex))
        return;
    int16_t node = def_.NIndex, person = def_.PIndex;
    attachNodeRecord(def_, adding, "P", def_.PersonDefs, &Definition::AddPersonRecord, &FmdPersonDef::szPersonName,
                     node, person);
    // Looked up only after the attach, because for a new approver the earlier index names no valid
    // node.
    FmdNodeDef &n = def_.NodeDefs(node);
    FmdPersonDef &p = def_.PersonDefs(person);
    const std::string comment = bytesOf(comment_->text());
    setField(n.szComment, comment);
    setField(p.szComment, comment);
    setField(p.szUserID, bytesOf(userId_->text()));
    setField(p.szNodeID, bytesOf(nodeId_->text()));
    // Four digits give at most 9999, which fits in int16_t.
    p.sLevel = static_cast<int16_t>(valueOf(toSjis(level_->text())));

    const std::string supervisor = trimmedOf(personList_->currentText());
    if (supervisor.empty()) {
        setField(p.szManageOf, "");
    } else {
        // The first person with this comment wins. If none matches, szManageOf is left alone,
        // which hasSupervisor() relies on when it accepts such a text for an existing person.
        for (const FmdPersonDef &q : def_.PersonDefs)
            if (fieldText(q.szComment) == supervisor) {
                // Copies the full width of the destination, so szPersonName must be at least as
                // wide as szManageOf.
                std::memcpy(p.szManageOf, q.szPersonName, sizeof p.szManageOf);
                break;
            }
    }
    n.sTermNode = terminated_->isChecked() ? True : False;
    // Without accepted changes the stored actions are not touched, even if the list was opened.
    if (actionsChanged_) {
        CommitWorkList(def_, work_, node, person);
        detail_.reset();
    }
    def_.NeedToSave = True;
    def_.NeedToRegist = True;
    def_.DialogRC = 1;
    activated_ = false;
    hide();
}

void ApproverDialog::on_C_CANCEL_clicked() {
    def_.DialogRC = 2;
    activated_ = false;
    hide();
}

void ApproverDialog::on_C_HELP_clicked() { pressF1(this); }

void ApproverDialog::keyPressEvent(QKeyEvent *e) {
    if (!helpKey(e, services_, kHelpContext)) QDialog::keyPressEvent(e);
}

// Closing the window counts as Cancel, so the result is set and the next showModal() refills the
// boxes.
void ApproverDialog::closeEvent(QCloseEvent *e) {
    on_C_CANCEL_clicked();
    e->accept();
}

}  // namespace zeldesk
