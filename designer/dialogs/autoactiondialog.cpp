/*
 * Edits one automatic action of the work list: its kind, whom it notifies and when it falls due.
 * showModal runs activate, which loads the entry at AutoActionWorkIndex or prepares a new one, and
 * then waits in exec. While the dialog is open, slots bound by object name keep the enabled boxes
 * and the OK button in step with the choices. OK runs its checks before it writes to the shared
 * work list, so a refusal leaves the list as it was. The outcome travels in def_.DialogRC: 1 after
 * OK, 2 otherwise.
 */
#include "autoactiondialog.h"

#include <QApplication>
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
#include <QRadioButton>
#include <QToolButton>
#include <QVBoxLayout>
#include <algorithm>
#include <cstring>

#include "dialogkit.h"

namespace zeldesk {

using namespace dialogkit;

namespace {

// The total limit is the other two combined: 999 days and 23 hours are 999 * 24 + 23 = 23999
// hours. It has to stay within int16_t, the type OK casts the time to.
constexpr int kDaysLimit = 999, kTotalLimit = 23999, kHoursLimit = 23;

const char *const kDaysAnd = "days and";
const char *const kHoursColon = "hours : ";

long amount(const QLineEdit *e) { return valueOf(toSjis(e->text())); }

}  // namespace

// A pair of arrows that holds no value. It passes clicks on as SpinUp and SpinDown, and the dialog
// changes the amount.
ActionSpinButton::ActionSpinButton(QWidget *parent) : QWidget(parent) {
    auto *up = new QToolButton(this);
    up->setArrowType(Qt::UpArrow);
    up->setObjectName("up");
    auto *down = new QToolButton(this);
    down->setArrowType(Qt::DownArrow);
    down->setObjectName("down");
    for (QToolButton *b : {up, down}) {
        b->setFixedSize(16, 11);
        // Clicking an arrow leaves the focus where it was; AutoActionDialog::spin then moves it to
        // the amount box.
        b->setFocusPolicy(Qt::NoFocus);
    }
    auto *l = new QVBoxLayout(this);
    l->setContentsMargins(0, 0, 0, 0);
    l->setSpacing(0);
    l->addWidget(up);
    l->addWidget(down);
    connect(up, &QToolButton::clicked, this, &ActionSpinButton::SpinUp);
    connect(down, &QToolButton::clicked, this, &ActionSpinButton::SpinDown);
}

// Builds the widgets once; activate fills them at each showing. The object names are part of the
// wiring, because slots such as on_Time11_textChanged are found through them: renaming a widget
// means renaming its slots.
AutoActionDialog::AutoActionDialog(Definition &def, AutoActionWorkState &work, const DesignerServices &services,
                                   QWidget *mainWindow)
    : QDialog(mainWindow), def_(def), work_(work), services_(services) {
    setUpDialog(this, "AutoActionDef", kCaption);

    auto named = [](QWidget *w, const char *name) {
        w->setObjectName(name);
        return w;
    };
    // Editable, so that a target outside the list can be typed. NoInsert keeps such text from
    // becoming a list item when Enter is pressed.
    auto targetBox = [&](QWidget *parent, const char *name) {
        auto *c = new QComboBox(parent);
        c->setObjectName(name);
        c->setEditable(true);
        c->setInsertPolicy(QComboBox::NoInsert);
        c->setMinimumWidth(220);
        return c;
    };

    // Kind of action.
    auto *frame1 = new QGroupBox("Kind of Action", this);
    frame1->setObjectName("Frame1");
    approve_ = option(frame1, "O_APPROVE", "Approve");
    rejectOpt_ = option(frame1, "O_REJECT", "Reject");
    forward_ = option(frame1, "O_FORWARD", "");
    cancelOpt_ = option(frame1, "O_CANCEL", "Cancel(Invisible)");
    // Hidden but still in use: activate checks it for a stored kActCancel entry, and selectedKind
    // then gives the same kind back on OK.
    cancelOpt_->hide();
    send_ = option(frame1, "O_SEND", "");
    forwardTo_ = targetBox(frame1, "ForwardToList");
    sendTo_ = targetBox(frame1, "SendToList");
    auto *kinds = new QGridLayout(frame1);
    kinds->addWidget(approve_, 0, 0, 1, 3);
    kinds->addWidget(rejectOpt_, 1, 0, 1, 3);
    kinds->addWidget(forward_, 2, 0);
    kinds->addWidget(named(new QLabel("Forward to", frame1), "Label1"), 2, 1);
    kinds->addWidget(forwardTo_, 2, 2);
    kinds->addWidget(send_, 3, 0);
    kinds->addWidget(named(new QLabel("Send Reminder Mail to", frame1), "Label2"), 3, 1);
    kinds->addWidget(sendTo_, 3, 2);

    // Time of action: three rows of amounts.
    auto *frame3 = new QGroupBox("Time of Action", this);
    frame3->setObjectName("Frame3");
    timeProcess_ = option(frame3, "O_TIME_PROCESS", "");
    timeReceive_ = option(frame3, "O_TIME_RECEIVE", "");
    timeField_ = option(frame3, "O_TIME_FIELD", "");
    processedUser_ = static_cast<QComboBox *>(named(new QComboBox(frame3), "ProcessedUser"));
    fieldName_ = static_cast<QComboBox *>(named(new QComboBox(frame3), "FieldName"));
    processedUser_->setMinimumWidth(160);
    fieldName_->setMinimumWidth(160);
    auto *rows = new QGridLayout(frame3);
    QRadioButton *options[3] = {timeProcess_, timeReceive_, timeField_};
    // The arrays count from 0, the object names and the arguments of spin from 1: time_[2][1] is
    // Time32, and its arrows call spin(3, 2, ...).
    for (int r = 0; r < 3; ++r) {
        rows->addWidget(options[r], r, 0);
        for (int c = 0; c < 2; ++c) {
            const std::string suffix = std::to_string(r + 1) + std::to_string(c + 1);
            auto *e = new QLineEdit("0", frame3);
            e->setObjectName(QString::fromStdString("Time" + suffix));
            e->setFixedWidth(50);
            e->setAlignment(Qt::AlignRight);
            // Key presses reach eventFilter before the box, which is where digits beyond the limit
            // are stopped.
            e->installEventFilter(this);
            if (c == 1) e->setMaxLength(3);
            time_[r][c] = e;
            spin_[r][c] = new ActionSpinButton(frame3);
            spin_[r][c]->setObjectName(QString::fromStdString("SpinTime" + suffix));
            timeLabel_[r][c] = new QLabel(c == 0 ? kDaysAnd : kHoursColon, frame3);
            timeLabel_[r][c]->setObjectName(QString::fromStdString("TimeLabel" + suffix));
            // applyRowMode hides the hours column in total mode. Keeping its place stops the rest
            // of the row from moving.
            if (c == 1)
                for (QWidget *w : std::initializer_list<QWidget *>{e, spin_[r][c], timeLabel_[r][c]})
                    keepPlaceWhenHidden(w);
            // A column takes three grid cells: 1 to 3 for the first amount, 4 to 6 for the second.
            // Cell 0 has the radio button, and the wording starts at cell 7.
            rows->addWidget(e, r, 1 + 3 * c);
            rows->addWidget(spin_[r][c], r, 2 + 3 * c);
            rows->addWidget(timeLabel_[r][c], r, 3 + 3 * c);
        }
    }
    rows->addWidget(named(new QLabel("after", frame3), "Label5"), 0, 7);
    rows->addWidget(processedUser_, 0, 8);
    rows->addWidget(named(new QLabel("processed", frame3), "Label3"), 0, 9);
    rows->addWidget(named(new QLabel("after receiving", frame3), "Label6"), 1, 7, 1, 3);
    rows->addWidget(named(new QLabel("before date field", frame3), "Label4"), 2, 7);
    rows->addWidget(fieldName_, 2, 8);
    byTotal_ = checkBox(frame3, "O_ByTotalHours", "by Total Hours");
    rows->addWidget(byTotal_, 3, 1, 1, 6);

    ok_ = button(this, "C_OK", "OK");
    auto *top = new QVBoxLayout(this);
    top->addWidget(frame1);
    top->addWidget(frame3);
    top->addLayout(buttonRow({}, {ok_, button(this, "C_CANCEL", "Cancel")}));
    // Has to follow the creation of the named children: slots are bound to the children that exist
    // at this moment, and a widget made later would stay unconnected.
    QMetaObject::connectSlotsByName(this);

    adjustSize();
    setFixedSize(size());
    centreOver(this, mainWindow);
}

// Hiding the dialog ends exec, whose own result is ignored in favour of DialogRC. The flag is
// cleared for each run because closeEvent only ever sets it.
int16_t AutoActionDialog::showModal() {
    closedByWindowMenu_ = false;
    activate();
    centreOver(this, parentWidget());
    exec();
    return def_.DialogRC;
}

void AutoActionDialog::activate() {
    // Preset to the cancelled result, so that Esc or the window's close button reports 2 with no
    // further code. OK overwrites it with 1.
    def_.DialogRC = 2;

    // The lists.
    QSignalBlocker b1(forwardTo_), b2(sendTo_), b3(processedUser_), b4(fieldName_);
    // Item 0 is the supervisor and the nodes follow, which is why a supervisor entry is loaded
    // below by selecting index 0. The combo boxes' signals are blocked, so filling them does not
    // recompute the OK button.
    for (QComboBox *c : {forwardTo_, sendTo_}) {
        c->clear();
        c->addItem(kSupervisorItem);
        for (const FmdNodeDef &n : def_.NodeDefs) c->addItem(shown(n.szComment));
        c->setCurrentIndex(-1);
        c->setEditText(QString());
    }
    fieldName_->clear();
    // The third row counts from a date, so other field types are left out. A position in this list
    // is therefore not a field number, and fields are matched by their comment text.
    for (const FmdFieldDef &f : def_.FieldDefs)
        if (fieldText(f.szType) == "DATE") fieldName_->addItem(shown(f.szComment));
    processedUser_->clear();
    // Counted by number because the current node is recognised by its position, NIndex. It is left
    // out, as are nodes of type T.
    for (int i = 1; i <= def_.NodeDefs.count(); ++i) {
        const FmdNodeDef &n = def_.NodeDefs(i);
        if (fieldText(n.szNodeType) != "T" && i != def_.NIndex) processedUser_->addItem(shown(n.szComment));
    }
    processedUser_->setCurrentIndex(-1);
    fieldName_->setCurrentIndex(-1);
    for (auto &row : time_)
        for (QLineEdit *e : row) e->clear();

    const int16_t k = work_.AutoActionWorkIndex;
    // An index outside 1 to count means a new entry. on_C_OK_clicked makes the same test, and the
    // two must agree.
    if (k < 1 || k > work_.AutoActionWorkCount()) {
        approve_->setChecked(true);
        timeProcess_->setChecked(true);
    } else {
        const FmdAutoAction &e = work_.entry(k);
        // An unknown kind falls through to Approve, so one button gets checked whatever the entry
        // holds.
        QRadioButton *kind = e.sActionKind == kActReject    ? rejectOpt_
                             : e.sActionKind == kActForward ? forward_
                             : e.sActionKind == kActCancel  ? cancelOpt_
                             : e.sActionKind == kActRemind  ? send_
                                                            : approve_;
        kind->setChecked(true);
        if (isNoticeAction(e.sActionKind)) {
            QComboBox *target = e.sActionKind == kActForward ? forwardTo_ : sendTo_;
            // Despite its name, sTimeKind tells how to read the target: the supervisor, a node
            // name in szTarget, or text that was typed.
            if (e.sTimeKind == kToSupervisor) {
                target->setCurrentIndex(0);
            } else if (e.sTimeKind == kToNode) {
                // The entry stores the node's name, the box shows its comment. If the node is gone
                // the box stays empty, and OK is disabled until a target is given.
                const FmdNodeDef *n = def_.NodeDefs.get(def_.FindNode(fieldText(e.szTarget)));
                target->setEditText(n ? shown(n->szComment) : QString());
            } else {
                target->setEditText(shown(e.szTarget));
            }
        }
        // Counts from 1. The receiving row serves for any unit other than the two tested below.
        int row = 2;
        if (e.sTimeUnit == kAfterProcessed) {
            timeProcess_->setChecked(true);
            row = 1;
            // szFieldName has two uses: a node name in this row, a date field's name in the third.
            // A node that is not in the list gives index -1, which leaves nothing selected and OK
            // disabled.
            if (const FmdNodeDef *n = def_.NodeDefs.get(def_.FindNode(fieldText(e.szFieldName))))
                processedUser_->setCurrentIndex(processedUser_->findText(shown(n->szComment)));
        } else if (e.sTimeUnit == kBeforeDateField) {
            timeField_->setChecked(true);
            row = 3;
            if (const FmdFieldDef *f = def_.FieldDefs.get(def_.FindField(fieldText(e.szFieldName))))
                fieldName_->setCurrentIndex(fieldName_->findText(shown(f->szComment)));
        } else {
            timeReceive_->setChecked(true);
        }
        // The stored value is in hours whichever way it is shown: 50 appears as 2 days and 2
        // hours, or as 50 in a single box.
        if (work_.ShowDaysAndHours == 1) {
            time_[row - 1][0]->setText(QString::number(e.sTimeValue / 24));
            time_[row - 1][1]->setText(QString::number(e.sTimeValue % 24));
        } else {
            time_[row - 1][0]->setText(QString::number(e.sTimeValue));
        }
        // setChecked does not emit clicked, so on_O_ByTotalHours_clicked does not convert the
        // amounts just written. The row layout has to be set by the call that follows.
        byTotal_->setChecked(work_.ShowDaysAndHours != 1);
        applyRowMode(byTotal_->isChecked());
    }
    // Called directly because a radio button that was already checked emits no toggled signal, and
    // its slot would not run.
    kindClicked();
    timeClicked();
}

// Changes labels and visibility in the three rows but no amounts. In total mode the first box
// holds hours, so it takes over the hours label.
void AutoActionDialog::applyRowMode(bool totalHours) {
    for (int r = 0; r < 3; ++r) {
        time_[r][1]->setVisible(!totalHours);
        spin_[r][1]->setVisible(!totalHours);
        timeLabel_[r][1]->setVisible(!totalHours);
        timeLabel_[r][0]->setText(totalHours ? kHoursColon : kDaysAnd);
        timeLabel_[r][1]->setText(kHoursColon);
    }
}

void AutoActionDialog::kindClicked() {
    forwardTo_->setEnabled(forward_->isChecked());
    sendTo_->setEnabled(send_->isChecked());
    UpdateActionOkButton();
}

// Leaves just the chosen row open for input. The receiving row has no list of its own, so both
// lists are disabled for it.
void AutoActionDialog::timeClicked() {
    const int row = selectedRow();
    for (int r = 1; r <= 3; ++r)
        for (int c = 0; c < 2; ++c) {
            time_[r - 1][c]->setEnabled(r == row);
            spin_[r - 1][c]->setEnabled(r == row);
        }
    processedUser_->setEnabled(row == 1);
    fieldName_->setEnabled(row == 3);
    UpdateActionOkButton();
}

// The result is also what OK stores as sTimeUnit, so the order of the rows must match
// kAfterProcessed (1) and kBeforeDateField (3).
int AutoActionDialog::selectedRow() const { return timeProcess_->isChecked() ? 1 : timeReceive_->isChecked() ? 2 : 3; }

int16_t AutoActionDialog::selectedKind() const {
    if (approve_->isChecked()) return kActApprove;
    if (rejectOpt_->isChecked()) return kActReject;
    if (forward_->isChecked()) return kActForward;
    if (cancelOpt_->isChecked()) return kActCancel;
    return kActRemind;
}

// Tests whether the choices are complete, not whether the amounts are valid; those are judged when
// OK is pressed. A target box counts only while its kind is chosen, so an empty Forward box does
// not hold back Approve.
void AutoActionDialog::UpdateActionOkButton() {
    bool off = (forward_->isChecked() && trimmedOf(forwardTo_->currentText()).empty()) ||
               (send_->isChecked() && trimmedOf(sendTo_->currentText()).empty()) ||
               (timeProcess_->isChecked() && processedUser_->currentIndex() < 0) ||
               (timeField_->isChecked() && fieldName_->currentIndex() < 0);
    ok_->setEnabled(!off);
}

// Changing the choice toggles two buttons, one off and one on. Reacting to the one switched on
// runs the update once; the other toggled slots do the same.
void AutoActionDialog::on_O_APPROVE_toggled(bool on) {
    if (on) kindClicked();
}
void AutoActionDialog::on_O_REJECT_toggled(bool on) {
    if (on) kindClicked();
}
void AutoActionDialog::on_O_FORWARD_toggled(bool on) {
    if (on) kindClicked();
}
void AutoActionDialog::on_O_CANCEL_toggled(bool on) {
    if (on) kindClicked();
}
void AutoActionDialog::on_O_SEND_toggled(bool on) {
    if (on) kindClicked();
}
void AutoActionDialog::on_O_TIME_PROCESS_toggled(bool on) {
    if (on) timeClicked();
}
void AutoActionDialog::on_O_TIME_RECEIVE_toggled(bool on) {
    if (on) timeClicked();
}
void AutoActionDialog::on_O_TIME_FIELD_toggled(bool on) {
    if (on) timeClicked();
}
void AutoActionDialog::on_ForwardToList_editTextChanged(const QString &) { UpdateActionOkButton(); }
void AutoActionDialog::on_SendToList_editTextChanged(const QString &) { UpdateActionOkButton(); }
void AutoActionDialog::on_ForwardToList_activated(int) { UpdateActionOkButton(); }
void AutoActionDialog::on_SendToList_activated(int) { UpdateActionOkButton(); }
void AutoActionDialog::on_ProcessedUser_currentIndexChanged(int) { UpdateActionOkButton(); }
void AutoActionDialog::on_FieldName_currentIndexChanged(int) { UpdateActionOkButton(); }
void AutoActionDialog::on_Time11_textChanged(const QString &) { UpdateActionOkButton(); }
void AutoActionDialog::on_Time12_textChanged(const QString &) { UpdateActionOkButton(); }
void AutoActionDialog::on_Time21_textChanged(const QString &) { UpdateActionOkButton(); }
void AutoActionDialog::on_Time22_textChanged(const QString &) { UpdateActionOkButton(); }
void AutoActionDialog::on_Time31_textChanged(const QString &) { UpdateActionOkButton(); }
void AutoActionDialog::on_Time32_textChanged(const QString &) { UpdateActionOkButton(); }
void AutoActionDialog::on_SpinTime11_SpinUp() { spin(1, 1, true); }
void AutoActionDialog::on_SpinTime11_SpinDown() { spin(1, 1, false); }
void AutoActionDialog::on_SpinTime12_SpinUp() { spin(1, 2, true); }
void AutoActionDialog::on_SpinTime12_SpinDown() { spin(1, 2, false); }
void AutoActionDialog::on_SpinTime21_SpinUp() { spin(2, 1, true); }
void AutoActionDialog::on_SpinTime21_SpinDown() { spin(2, 1, false); }
void AutoActionDialog::on_SpinTime22_SpinUp() { spin(2, 2, true); }
void AutoActionDialog::on_SpinTime22_SpinDown() { spin(2, 2, false); }
void AutoActionDialog::on_SpinTime31_SpinUp() { spin(3, 1, true); }
void AutoActionDialog::on_SpinTime31_SpinDown() { spin(3, 1, false); }
void AutoActionDialog::on_SpinTime32_SpinUp() { spin(3, 2, true); }
void AutoActionDialog::on_SpinTime32_SpinDown() { spin(3, 2, false); }

// c counts from 1. The limit of the first box depends on the check box, since it holds either days
// or total hours.
int AutoActionDialog::amountLimit(int c) const {
    if (c == 2) return kHoursLimit;
    return byTotal_->isChecked() ? kTotalLimit : kDaysLimit;
}

// Moves an amount by one between 0 and its limit. setText does not go through eventFilter, so the
// bounds are tested here: 23 hours stay at 23.
void AutoActionDialog::spin(int r, int c, bool up) {
    QLineEdit *e = time_[r - 1][c - 1];
    const long v = amount(e);
    if (!up) {
        if (v > 0) {
            e->setText(QString::number(v - 1));
            e->setFocus();
        }
        return;
    }
    if (v < amountLimit(c)) e->setText(QString::number(v + 1));
    e->setFocus();
}

// Runs for a user's click, not for the setChecked in activate. It converts the chosen row.
void AutoActionDialog::on_O_ByTotalHours_clicked(bool checked) {
    const int r = selectedRow() - 1;
    QLineEdit *first = time_[r][0], *second = time_[r][1];
    if (!checked) {
        for (auto &row : time_) row[0]->setMaxLength(3);
        const long t = amount(first);
        second->setText(QString::number(t % 24));
        first->setText(QString::number(t / 24));
        applyRowMode(false);
    } else {
        applyRowMode(true);
        // The longer text must be allowed before the total is written, because setText cuts at the
        // maximum length: 999 days and 23 hours become the five digits of 23999.
        for (auto &row : time_) row[0]->setMaxLength(5);
        first->setText(QString::number(amount(first) * 24 + amount(second)));
        // The hours are now part of the total, so the hidden box goes back to zero.
        second->setText("0");
    }
}

// Filters typing in the six amount boxes. Returning false lets the box handle the key, returning
// true swallows it; other widgets and events go to QDialog.
bool AutoActionDialog::eventFilter(QObject *watched, QEvent *event) {
    if (event->type() != QEvent::KeyPress) return QDialog::eventFilter(watched, event);
    auto *edit = qobject_cast<QLineEdit *>(watched);
    int column = 0;
    for (auto &row : time_)
        for (int c = 0; c < 2; ++c)
            if (row[c] == edit) column = c + 1;
    if (!column) return QDialog::eventFilter(watched, event);

    auto *key = static_cast<QKeyEvent *>(event);
    const QString text = key->text();
    // Backspace can carry a character of its own, so it is let through before the character tests
    // would swallow it.
    if (key->key() == Qt::Key_Backspace) return false;
    // Keys without a character (arrows, Tab, Enter, Esc) keep their usual meaning.
    if (text.isEmpty() || key->key() == Qt::Key_Tab || key->key() == Qt::Key_Backtab || key->key() == Qt::Key_Return ||
        key->key() == Qt::Key_Enter || key->key() == Qt::Key_Escape ||
        (key->modifiers() & (Qt::ControlModifier | Qt::AltModifier)))
        return false;
    // Judges the whole text as it would read after the key, with a selection replaced. In the
    // hours box 2 is accepted, but 4 after it would make 24 and is refused with a beep.
    if (text.size() == 1 && text[0] >= '0' && text[0] <= '9') {
        QString result = edit->text();
        if (edit->hasSelectedText()) result.replace(edit->selectionStart(), edit->selectedText().size(), text);
        else result.insert(edit->cursorPosition(), text);
        // Text too long for a number converts to 0 and so fails the lower bound too.
        const long v = result.toLong();
        if (v >= 1 && v <= amountLimit(column)) return false;
        QApplication::beep();
    }
    return true;
}

// r counts from 0 here. This second check is needed because pasted text arrives through a Ctrl
// combination, which eventFilter lets pass.
bool AutoActionDialog::amountsAccepted(int r) {
    // In total mode the hours box is hidden and takes no part in the result.
    const int boxes = byTotal_->isChecked() ? 1 : 2;
    for (int c = 0; c < boxes; ++c) {
        QLineEdit *e = time_[r][c];
        if (refuseBoxText(services_, kCaption, e, isAsciiDigit)) return false;
        // Empty is 0, which the spin buttons reach too.
        if (amount(e) > amountLimit(c + 1)) {
            refuse(services_, kCaption, kOutOfRange);
            e->setFocus();
            e->selectAll();
            return false;
        }
    }
    return true;
}

// Approve, Reject and Cancel have no target. For the others the text must fit szTarget with one
// byte left for the terminator.
bool AutoActionDialog::targetAccepted(int16_t kind) {
    if (!isNoticeAction(kind)) return true;
    // A typed target is stored as it stands.
    QComboBox *target = kind == kActForward ? forwardTo_ : sendTo_;
    if (!refuseText(services_, kCaption, target->currentText(), static_cast<int>(sizeof(FmdAutoAction::szTarget)) - 1))
        return true;
    target->setFocus();
    return false;
}

void AutoActionDialog::on_C_OK_clicked() {
    const int16_t count = work_.AutoActionWorkCount();
    const int16_t idx = work_.AutoActionWorkIndex;
    const bool adding = idx < 1 || idx > count;
    // A new entry gets the number after the last one, so the loops below, which skip entry k,
    // compare it with all existing entries.
    const int k = adding ? count + 1 : idx;
    const int16_t kind = selectedKind();
    const bool final = !isNoticeAction(kind);

    // The list may hold one final action beside its notices. Entry k is skipped, so a final action
    // can be edited or changed into another.
    if (final)
        for (int j = 1; j <= count; ++j)
            if (j != k && isFinalAction(work_.entry(j).sActionKind)) {
                refuse(services_, kCaption,
                       "ZEL6588 The other automatic action was registerd. Cannot register action than "
                       "forarding/sending-reminder.");
                return;
            }

    const int16_t base = static_cast<int16_t>(selectedRow());
    const int r = base - 1;
    if (!amountsAccepted(r) || !targetAccepted(kind)) return;
    // Both modes end in hours: 2 days and 5 hours give 2 * 24 + 5 = 53.
    const long hours = byTotal_->isChecked() ? amount(time_[r][0]) : amount(time_[r][0]) * 24 + amount(time_[r][1]);

    // Times are compared only between entries of the same unit, as hours counted from different
    // events have no common order. With a final action at 48, a notice at 50 is refused; a final
    // action at 24 is refused while a notice stands at 30.
    for (int j = 1; j <= count; ++j) {
        if (j == k) continue;
        const FmdAutoAction &o = work_.entry(j);
        if (o.sTimeUnit != base) continue;
        if ((isFinalAction(o.sActionKind) && o.sTimeValue <= hours) ||
            (isNoticeAction(o.sActionKind) && final && o.sTimeValue > hours)) {
            refuse(services_, kCaption,
                   "ZEL6589 Cannot register. Because the time of forwarding/sending-reminder is later than the time "
                   "of other action.");
            return;
        }
    }

    FmdAutoAction rec;
    // A new record starts zeroed; an edited one starts as a copy, which keeps members the dialog
    // does not show, such as szPersonName.
    if (adding) {
        std::memset(&rec, 0, sizeof rec);
        setField(rec.szPersonName, "");
    } else {
        rec = work_.entry(k);
    }
    // Cleared first, so that nothing of the former target or unit remains after a change of kind.
    // The test for a typed target below also relies on sTimeKind being 0.
    rec.sTimeKind = 0;
    rec.sTimeUnit = 0;
    setField(rec.szTarget, "");
    setField(rec.szFieldName, "");
    rec.sActionKind = kind;
    if (isNoticeAction(kind)) {
        const std::string t = trimmedOf((kind == kActForward ? forwardTo_ : sendTo_)->currentText());
        if (t == kSupervisorItem) {
            rec.sTimeKind = kToSupervisor;
        } else {
            // The text is compared with the nodes' comments but the node's name is stored. The
            // loop does not stop at a match, so among equal comments the last node counts.
            for (const FmdNodeDef &n : def_.NodeDefs)
                if (fieldText(n.szComment) == t) {
                    setField(rec.szTarget, fieldText(n.szNodeName));
                    rec.sTimeKind = kToNode;
                }
            // Neither the supervisor nor a node matched, so the text itself becomes the target.
            if (rec.sTimeKind == 0) {
                setField(rec.szTarget, t);
                rec.sTimeKind = kToTyped;
            }
        }
    }
    // The cast loses nothing: amountsAccepted has capped the sum at 23999.
    rec.sTimeValue = static_cast<int16_t>(hours);
    rec.sTimeUnit = base;
    if (base == kAfterProcessed) {
        const std::string t = trimmedOf(processedUser_->currentText());
        for (const FmdNodeDef &n : def_.NodeDefs)
            if (fieldText(n.szComment) == t) setField(rec.szFieldName, fieldText(n.szNodeName));
    } else if (base == kBeforeDateField) {
        const std::string t = trimmedOf(fieldName_->currentText());
        for (const FmdFieldDef &f : def_.FieldDefs)
            if (fieldText(f.szComment) == t) setField(rec.szFieldName, fieldText(f.szFieldName));
    }
    // Kept beside the entries, not in them: the display mode applies to the whole work list.
    work_.ShowDaysAndHours = byTotal_->isChecked() ? 0 : 1;
    if (adding) {
        work_.AutoActionWork.push_back(rec);
        // The index moves to the new entry, so a next activate would load it for editing.
        work_.AutoActionWorkIndex = work_.AutoActionWorkCount();
    } else {
        work_.entry(k) = rec;
    }
    def_.DialogRC = 1;
    hide();
}

void AutoActionDialog::on_C_CANCEL_clicked() {
    def_.DialogRC = 2;
    hide();
}

// Notes that the window itself was closed, not a button pressed. DialogRC keeps the 2 set by
// activate.
void AutoActionDialog::closeEvent(QCloseEvent *e) {
    closedByWindowMenu_ = true;
    e->accept();
}

}  // namespace zeldesk
