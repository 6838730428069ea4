/*
 * Edits one approver: its node record, its person record and, through Detail, its automatic
 * actions. showModal() calls activate(), which fills the boxes from def_.NIndex and def_.PIndex;
 * the definition's records change only when OK passes its checks. Automatic actions are edited in
 * the shared work list and written back on OK. DialogRC in the definition carries the result and
 * is shared with the nested dialogs. OK and Cancel both clear activated_, without which the next
 * use would show the old contents.
 */
#include "persondef.h"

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

PersonDef::PersonDef(Definition &def, AutoActionWorkState &work, const DesignerServices &services, QWidget *mainWindow)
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
    // A negative row creates the box without placing it in the grid, as NodeID needs.
    auto box = [&](const char *name, int limit, int row) {
        auto *e = new QLineEdit(frame);
        e->setObjectName(name);
        limitBytes(e, limit, std::strcmp(name, "Level") == 0);
        if (row >= 0) grid->addWidget(e, row, 1);
        return e;
    };
    label("CommentLabel", "Approver", 0);
    Comment = box("Comment", 59, 0);
    label("UserIDLabel", "User Name", 1);
    UserID = box("UserID", 255, 1);
    label("ManagerOfLabel", "Supervisor", 2);
    PersonList = new QComboBox(frame);
    PersonList->setObjectName("PersonList");
    PersonList->setEditable(true);
    PersonList->setInsertPolicy(QComboBox::NoInsert);
    grid->addWidget(PersonList, 2, 1);
    label("LevelLabel", "Level", 3);
    Level = box("Level", 4, 3);
    Level->installEventFilter(this);
    // Never shown, but it carries szNodeID from loading to OK, so that OK writes the stored value
    // back.
    NodeID = box("NodeID", 15, -1);
    NodeID->hide();
    NodeID->setFocusPolicy(Qt::NoFocus);
    Terminated = new QCheckBox("End", frame);
    Terminated->setObjectName("Terminated");
    grid->addWidget(Terminated, 4, 1);
    Comment->setMinimumWidth(300);

    C_DETAIL = button(this, "C_DETAIL", "Detail");
    C_OK = button(this, "C_OK", "OK");
    C_OK->setEnabled(false);
    C_CANCEL = button(this, "C_CANCEL", "Cancel");
    C_HELP = button(this, "C_HELP", "Help");
    auto *top = new QVBoxLayout(this);
    top->addWidget(frame);
    top->addLayout(buttonRow({C_DETAIL}, {C_OK, C_CANCEL, C_HELP}));
    // Runs after all widgets exist, because the text slots it connects use C_OK and the other
    // boxes.
    QMetaObject::connectSlotsByName(this);

    adjustSize();
    setFixedSize(size());
    centreOver(this, mainWindow);
}

PersonDef::~PersonDef() = default;

// An NIndex that points at no node, such as -1, means a new approver.
bool PersonDef::isNew() const { return !def_.NodeDefs.valid(def_.NIndex); }

int16_t PersonDef::showModal() {
    activate();
    centreOver(this, parentWidget());
    exec();
    return def_.DialogRC;
}

void PersonDef::activate() {
    if (activated_) return;
    work_.AutoActionWork.clear();
    actionsChanged_ = false;
    actionsLoaded_ = false;
    // Cancel is the result until OK says otherwise.
    def_.DialogRC = 2;
    if (isNew()) {
        Comment->clear();
        UserID->clear();
        NodeID->clear();
        Level->clear();
        Terminated->setChecked(false);
        if (def_.NodeDefs.count() == 0) {
            PersonList->clear();
            PersonList->clearEditText();
            PersonList->setEnabled(false);
        } else {
            FillSupervisorList(-1);
            PersonList->setEnabled(true);
        }
    } else {
        const FmdNodeDef &n = def_.NodeDefs(def_.NIndex);
        // The start node cannot be given a supervisor, so its list is disabled.
        // FillSupervisorList() may also disable the list, but does not enable it again.
        PersonList->setEnabled(fieldText(n.szNodeName) != fieldText(def_.DefinitionHeader.szStartNode));
        Terminated->setChecked(n.sTermNode != 0);
        if (const FmdPersonDef *p = def_.PersonDefs.get(def_.PIndex)) {
            Comment->setText(shown(p->szComment));
            UserID->setText(shown(p->szUserID));
            NodeID->setText(shown(p->szNodeID));
            Level->setText(QString::number(p->sLevel));
        } else {
            // The node's person record is missing: start from its name.
            Comment->setText(shown(n.szComment));
            UserID->clear();
            NodeID->clear();
            Level->setText("0");
        }
        FillSupervisorList(def_.PIndex);
    }
    activated_ = true;
    // The setText() calls above already triggered this check on half-filled boxes, so it runs once
    // more on the complete contents.
    UpdateApproverOkButton();
}

// Offers the approvers that nodes of type "P" refer to, leaving out the given person, and then
// shows that person's present supervisor. The list displays comments while records are linked by
// szPersonName: if szManageOf is "P2", the box shows the comment of the record whose szPersonName
// is "P2". Pass -1 when there is no person yet.
void PersonDef::FillSupervisorList(int16_t person) {
    PersonList->clear();
    PersonList->clearEditText();
    for (const FmdNodeDef &n : def_.NodeDefs) {
        if (fieldText(n.szNodeType) != "P") continue;
        const int16_t k = def_.FindPerson(fieldText(n.szNodeIs));
        const FmdPersonDef *p = def_.PersonDefs.get(k);
        if (p && k != person) PersonList->addItem(shown(p->szComment));
    }
    if (PersonList->count() == 0) {
        PersonList->setEnabled(false);
        return;
    }
    // Qt selects the first item added to an empty combo box. Without this reset that approver
    // would appear as the supervisor although nobody chose it.
    PersonList->setCurrentIndex(-1);
    PersonList->clearEditText();
    const FmdPersonDef *self = def_.PersonDefs.get(person);
    if (!self) return;
    const std::string manager = fieldText(self->szManageOf);
    if (manager.empty()) return;
    for (const FmdPersonDef &p : def_.PersonDefs)
        if (fieldText(p.szPersonName) == manager) {
            PersonList->setEditText(shown(p.szComment));
            break;
        }
}

// OK needs a comment and, except at the start node, some way to find the approver: a user name, a
// level other than 0 or a supervisor. With a comment, no user and no supervisor, level "0" or an
// empty level keeps OK disabled, and "2" enables it.
void PersonDef::UpdateApproverOkButton() {
    if (trimmedOf(Comment->text()).empty()) {
        C_OK->setEnabled(false);
        return;
    }
    const bool startNode = def_.NIndex == def_.FindNode(fieldText(def_.DefinitionHeader.szStartNode));
    if (!startNode && trimmedOf(UserID->text()).empty() && valueOf(toSjis(Level->text())) == 0 && !hasSupervisor()) {
        C_OK->setEnabled(false);
        return;
    }
    C_OK->setEnabled(true);
}

bool PersonDef::hasSupervisor() const {
    const std::string text = trimmedOf(PersonList->currentText());
    if (text.empty()) return false;
    const FmdPersonDef *self = isNew() ? nullptr : def_.PersonDefs.get(def_.PIndex);
    // Comparing addresses leaves the approver's own record out, so its own comment does not count
    // as a supervisor.
    for (const FmdPersonDef &q : def_.PersonDefs)
        if (&q != self && fieldText(q.szComment) == text) return true;
    // A text that names no approver keeps the supervisor there was.
    return self && !fieldText(self->szManageOf).empty();
}

void PersonDef::on_Comment_textChanged(const QString &) { UpdateApproverOkButton(); }
void PersonDef::on_UserID_textChanged(const QString &) { UpdateApproverOkButton(); }
void PersonDef::on_Level_textChanged(const QString &) { UpdateApproverOkButton(); }
void PersonDef::on_PersonList_editTextChanged(const QString &) { UpdateApproverOkButton(); }
void PersonDef::on_PersonList_activated(int) { UpdateApproverOkButton(); }

// Lets only the digits 0 to 9 be typed into Level; returning true swallows the key. Editing and
// navigation keys and Ctrl or Alt combinations pass, so "7" is entered and "-" is not. Pasted text
// does not come through here, which is why OK checks the digits again.
bool PersonDef::eventFilter(QObject *watched, QEvent *event) {
    if (watched == Level && event->type() == QEvent::KeyPress) {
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

void PersonDef::on_C_DETAIL_clicked() {
    // The list dialog writes its own result into the same DialogRC, so this dialog's value is put
    // back afterwards.
    const int16_t saved = def_.DialogRC;
    // The stored actions are taken once per use, so that entries deleted in
    // the list stay deleted when the list is opened again.
    if (!actionsLoaded_ && def_.PIndex > 0 && work_.AutoActionWork.empty()) LoadWorkList(def_, work_, def_.PIndex);
    actionsLoaded_ = true;
    if (!detail_) detail_ = std::make_unique<PersonDef2>(def_, work_, services_, main_);
    // 1 comes from the list dialog's Close button, even if no entry was edited.
    if (detail_->showModal() == 1) actionsChanged_ = true;
    def_.DialogRC = saved;
}

void PersonDef::on_C_OK_clicked() {
    // Every check comes before attachNodeRecord(), so a refusal leaves the definition as it was
    // and the dialog open.
    if (refuseBoxText(services_, kCaption, Comment) || refuseBoxText(services_, kCaption, UserID) ||
        refuseBoxText(services_, kCaption, Level, isAsciiDigit) || refuseBoxText(services_, kCaption, NodeID))
        return;
    const bool adding = isNew();
    if (refuseDuplicateNodeName(def_, services_, kCaption, trimmedOf(Comment->text()), adding ? 0 : def_.NIndex))
        return;
    int16_t node = def_.NIndex, person = def_.PIndex;
    attachNodeRecord(def_, adding, "P", def_.PersonDefs, &Definition::AddPersonRecord, &FmdPersonDef::szPersonName,
                     node, person);
    // From here on node and person are the indexes to use, for a new approver too; NIndex and
    // PIndex need not point at a record.
    FmdNodeDef &n = def_.NodeDefs(node);
    FmdPersonDef &p = def_.PersonDefs(person);
    const std::string comment = bytesOf(Comment->text());
    // The comment is stored twice and both copies must agree: action descriptions read the node's,
    // the supervisor list reads the person's.
    setField(n.szComment, comment);
    setField(p.szComment, comment);
    setField(p.szUserID, bytesOf(UserID->text()));
    setField(p.szNodeID, bytesOf(NodeID->text()));
    p.sLevel = static_cast<int16_t>(valueOf(toSjis(Level->text())));

    const std::string supervisor = trimmedOf(PersonList->currentText());
    // An empty box removes the supervisor. A text that matches no approver leaves szManageOf
    // untouched, which is what hasSupervisor() counts on.
    if (supervisor.empty()) {
        setField(p.szManageOf, "");
    } else {
        for (const FmdPersonDef &q : def_.PersonDefs)
            if (fieldText(q.szComment) == supervisor) {
                // Copies the whole array, so szPersonName must be at least as large as szManageOf.
                std::memcpy(p.szManageOf, q.szPersonName, sizeof p.szManageOf);
                break;
            }
    }
    n.sTermNode = Terminated->isChecked() ? True : False;
    // CommitWorkList() replaces all stored actions of the person. Calling it when Detail was not
    // used would delete them, because the work list is then empty.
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

// Leaves the work list as it is; the next activate() empties it.
void PersonDef::on_C_CANCEL_clicked() {
    def_.DialogRC = 2;
    activated_ = false;
    hide();
}

void PersonDef::on_C_HELP_clicked() { pressF1(this); }

void PersonDef::keyPressEvent(QKeyEvent *e) {
    if (!helpKey(e, services_, kHelpContext)) QDialog::keyPressEvent(e);
}

// Closing the window counts as Cancel, so activated_ is cleared here as well.
void PersonDef::closeEvent(QCloseEvent *e) {
    on_C_CANCEL_clicked();
    e->accept();
}

}  // namespace zeldesk
