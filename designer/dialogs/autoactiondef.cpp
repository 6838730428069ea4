/*
 * Lets the user set one automatic action (its kind, target and time) and stores it in a shared
 * work list. The constructor builds the controls once and binds the slots by object name.
 * showModal() then runs one edit: activate() loads the entry at AutoActionWorkIndex, the slots
 * keep enabled states and the OK button in step, and on_C_OK_clicked() checks the input before it
 * writes to work_. The outcome travels in def_.DialogRC, 1 after OK and 2 otherwise. Times are
 * held in hours, whether shown as days and hours or as one total.
 */
#include "autoactiondef.h"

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

// The total limit is the other two combined: 999 * 24 + 23 = 23999. That still fits the int16_t in
// which sTimeValue is stored, so raising a limit means checking that cast too.
constexpr int kDaysLimit = 999, kTotalLimit = 23999, kHoursLimit = 23;

const char *const kDaysAnd = "days and";
const char *const kHoursColon = "hours : ";

long amount(const QLineEdit *e) { return valueOf(toSjis(e->text())); }

}  // namespace

// The arrows refuse focus, so clicking one does not take it from the amount box. This widget holds
// no value; it turns clicks into SpinUp and SpinDown, and AutoActionDef::spin() changes the
// number.
ActionSpinButton::ActionSpinButton(QWidget *parent) : QWidget(parent) {
    auto *up = new QToolButton(this);
    up->setArrowType(Qt::UpArrow);
    up->setObjectName("up");
    auto *down = new QToolButton(this);
    down->setArrowType(Qt::DownArrow);
    down->setObjectName("down");
    for (QToolButton *b : {up, down}) {
        b->setFixedSize(16, 11);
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

// def and work are kept as references and must outlive the dialog, while services is copied.
// Nothing is loaded from them here; that waits for activate().
AutoActionDef::AutoActionDef(Definition &def, AutoActionWorkState &work, const DesignerServices &services,
                             QWidget *mainWindow)
    : QDialog(mainWindow), def_(def), work_(work), services_(services) {
    setUpDialog(this, "AutoActionDef", kCaption);

    auto named = [](QWidget *w, const char *name) {
        w->setObjectName(name);
        return w;
    };
    // Targets can be typed as well as picked. NoInsert keeps typed text out of the list, so the
    // supervisor item stays at index 0, where activate() expects it.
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
    O_APPROVE = option(frame1, "O_APPROVE", "Approve");
    O_REJECT = option(frame1, "O_REJECT", "Reject");
    O_FORWARD = option(frame1, "O_FORWARD", "");
    O_CANCEL = option(frame1, "O_CANCEL", "Cancel(Invisible)");
    // Hidden but still in use: activate() checks this option for an entry of kind kActCancel and
    // selectedKind() reads it back, so such an entry keeps its kind when just its time is edited.
    O_CANCEL->hide();
    O_SEND = option(frame1, "O_SEND", "");
    ForwardToList = targetBox(frame1, "ForwardToList");
    SendToList = targetBox(frame1, "SendToList");
    auto *kinds = new QGridLayout(frame1);
    kinds->addWidget(O_APPROVE, 0, 0, 1, 3);
    kinds->addWidget(O_REJECT, 1, 0, 1, 3);
    kinds->addWidget(O_FORWARD, 2, 0);
    kinds->addWidget(named(new QLabel("Forward to", frame1), "Label1"), 2, 1);
    kinds->addWidget(ForwardToList, 2, 2);
    kinds->addWidget(O_SEND, 3, 0);
    kinds->addWidget(named(new QLabel("Send Reminder Mail to", frame1), "Label2"), 3, 1);
    kinds->addWidget(SendToList, 3, 2);

    // Time of action: three rows of amounts.
    auto *frame3 = new QGroupBox("Time of Action", this);
    frame3->setObjectName("Frame3");
    O_TIME_PROCESS = option(frame3, "O_TIME_PROCESS", "");
    O_TIME_RECEIVE = option(frame3, "O_TIME_RECEIVE", "");
    O_TIME_FIELD = option(frame3, "O_TIME_FIELD", "");
    ProcessedUser = static_cast<QComboBox *>(named(new QComboBox(frame3), "ProcessedUser"));
    FieldName = static_cast<QComboBox *>(named(new QComboBox(frame3), "FieldName"));
    ProcessedUser->setMinimumWidth(160);
    FieldName->setMinimumWidth(160);
    auto *rows = new QGridLayout(frame3);
    // The order must match selectedRow(), whose result minus 1 is used as the index into time_.
    QRadioButton *options[3] = {O_TIME_PROCESS, O_TIME_RECEIVE, O_TIME_FIELD};
    for (int r = 0; r < 3; ++r) {
        rows->addWidget(options[r], r, 0);
        for (int c = 0; c < 2; ++c) {
            const std::string suffix = std::to_string(r + 1) + std::to_string(c + 1);
            auto *e = new QLineEdit("0", frame3);
            e->setObjectName(QString::fromStdString("Time" + suffix));
            e->setFixedWidth(50);
            e->setAlignment(Qt::AlignRight);
            // Routes key presses in the box through eventFilter(), which turns away characters and
            // values that do not fit.
            e->installEventFilter(this);
            if (c == 1) e->setMaxLength(3);
            time_[r][c] = e;
            spin_[r][c] = new ActionSpinButton(frame3);
            spin_[r][c]->setObjectName(QString::fromStdString("SpinTime" + suffix));
            timeLabel_[r][c] = new QLabel(c == 0 ? kDaysAnd : kHoursColon, frame3);
            timeLabel_[r][c]->setObjectName(QString::fromStdString("TimeLabel" + suffix));
            // The hours column disappears in total-hours mode. Its widgets hold their space so
            // that the rest of the row does not shift inside a window whose size is fixed once,
            // below.
            if (c == 1)
                for (QWidget *w : std::initializer_list<QWidget *>{e, spin_[r][c], timeLabel_[r][c]})
                    keepPlaceWhenHidden(w);
            // Each amount takes three grid columns (box, arrows, label): 1 to 3 for c = 0 and 4 to
            // 6 for c = 1. The trailing texts therefore start at column 7.
            rows->addWidget(e, r, 1 + 3 * c);
            rows->addWidget(spin_[r][c], r, 2 + 3 * c);
            rows->addWidget(timeLabel_[r][c], r, 3 + 3 * c);
        }
    }
    rows->addWidget(named(new QLabel("after", frame3), "Label5"), 0, 7);
    rows->addWidget(ProcessedUser, 0, 8);
    rows->addWidget(named(new QLabel("processed", frame3), "Label3"), 0, 9);
    rows->addWidget(named(new QLabel("after receiving", frame3), "Label6"), 1, 7, 1, 3);
    rows->addWidget(named(new QLabel("before date field", frame3), "Label4"), 2, 7);
    rows->addWidget(FieldName, 2, 8);
    O_ByTotalHours = checkBox(frame3, "O_ByTotalHours", "by Total Hours");
    rows->addWidget(O_ByTotalHours, 3, 1, 1, 6);

    C_OK = button(this, "C_OK", "OK");
    C_CANCEL = button(this, "C_CANCEL", "Cancel");
    auto *top = new QVBoxLayout(this);
    top->addWidget(frame1);
    top->addWidget(frame3);
    top->addLayout(buttonRow({}, {C_OK, C_CANCEL}));
    // Must come after the controls exist and have their names, because slots are matched by the
    // pattern on_<object name>_<signal>. Renaming a control or a slot alone breaks the link
    // without a compile error.
    QMetaObject::connectSlotsByName(this);

    adjustSize();
    setFixedSize(size());
    centreOver(this, mainWindow);
}

// The return value of exec() is ignored; the result is what the slots leave in DialogRC. Hiding
// the dialog, as OK and Cancel do, is what ends exec().
int16_t AutoActionDef::showModal() {
    closedByWindowMenu_ = false;
    activate();
    centreOver(this, parentWidget());
    exec();
    return def_.DialogRC;
}

void AutoActionDef::activate() {
    // Set to the cancelled result up front, so any way out other than a successful OK reports 2.
    def_.DialogRC = 2;

    // The lists.
    QSignalBlocker b1(ForwardToList), b2(SendToList), b3(ProcessedUser), b4(FieldName);
    for (QComboBox *c : {ForwardToList, SendToList}) {
        c->clear();
        c->addItem(kSupervisorItem);
        for (const FmdNodeDef &n : def_.NodeDefs) c->addItem(shown(n.szComment));
        c->setCurrentIndex(-1);
        c->setEditText(QString());
    }
    FieldName->clear();
    for (const FmdFieldDef &f : def_.FieldDefs)
        if (fieldText(f.szType) == "DATE") FieldName->addItem(shown(f.szComment));
    ProcessedUser->clear();
    // Counts from 1 so that i can be compared with NIndex. The node at NIndex and nodes of type
    // "T" are not offered as the user whose processing starts the clock.
    for (int i = 1; i <= def_.NodeDefs.count(); ++i) {
        const FmdNodeDef &n = def_.NodeDefs(i);
        if (fieldText(n.szNodeType) != "T" && i != def_.NIndex) ProcessedUser->addItem(shown(n.szComment));
    }
    ProcessedUser->setCurrentIndex(-1);
    FieldName->setCurrentIndex(-1);
    for (auto &row : time_)
        for (QLineEdit *e : row) e->clear();

    const int16_t k = work_.AutoActionWorkIndex;
    // An index outside 1..count means a new entry. ProcessedUser has no selection at this point,
    // so OK stays disabled until a user is picked or another time option is chosen. The
    // total-hours box is left as the last use had it.
    if (k < 1 || k > work_.AutoActionWorkCount()) {
        O_APPROVE->setChecked(true);
        O_TIME_PROCESS->setChecked(true);
    } else {
        const FmdAutoAction &e = work_.entry(k);
        QRadioButton *kind = e.sActionKind == kActReject    ? O_REJECT
                             : e.sActionKind == kActForward ? O_FORWARD
                             : e.sActionKind == kActCancel  ? O_CANCEL
                             : e.sActionKind == kActRemind  ? O_SEND
                                                            : O_APPROVE;
        kind->setChecked(true);
        // sTimeKind tells how to read the target: the supervisor, a node name in szTarget that is
        // shown by its comment, or plain typed text. A node that can't be found leaves the box
        // empty, which keeps OK disabled.
        if (isNoticeAction(e.sActionKind)) {
            QComboBox *target = e.sActionKind == kActForward ? ForwardToList : SendToList;
            if (e.sTimeKind == kToSupervisor) {
                target->setCurrentIndex(0);
            } else if (e.sTimeKind == kToNode) {
                const FmdNodeDef *n = def_.NodeDefs.get(def_.FindNode(fieldText(e.szTarget)));
                target->setEditText(n ? shown(n->szComment) : QString());
            } else {
                target->setEditText(shown(e.szTarget));
            }
        }
        // Starts as the row for "after receiving", which is also the fallback when sTimeUnit
        // matches neither of the tests below.
        int row = 2;
        if (e.sTimeUnit == kAfterProcessed) {
            O_TIME_PROCESS->setChecked(true);
            row = 1;
            // For this unit szFieldName holds a node name, not a field name. If the node is gone
            // or was left out of the list, nothing is selected and OK stays disabled until the
            // user picks one.
            if (const FmdNodeDef *n = def_.NodeDefs.get(def_.FindNode(fieldText(e.szFieldName))))
                ProcessedUser->setCurrentIndex(ProcessedUser->findText(shown(n->szComment)));
        } else if (e.sTimeUnit == kBeforeDateField) {
            O_TIME_FIELD->setChecked(true);
            row = 3;
            if (const FmdFieldDef *f = def_.FieldDefs.get(def_.FindField(fieldText(e.szFieldName))))
                FieldName->setCurrentIndex(FieldName->findText(shown(f->szComment)));
        } else {
            O_TIME_RECEIVE->setChecked(true);
        }
        // sTimeValue is in hours: 53 appears as 2 days and 5 hours, or as 53 in total-hours mode.
        // The mode belongs to the work list, not to the single entry.
        if (work_.ShowDaysAndHours == 1) {
            time_[row - 1][0]->setText(QString::number(e.sTimeValue / 24));
            time_[row - 1][1]->setText(QString::number(e.sTimeValue % 24));
        } else {
            time_[row - 1][0]->setText(QString::number(e.sTimeValue));
        }
        // setChecked() does not emit clicked, so on_O_ByTotalHours_clicked() does not run and the
        // amounts just filled in are not converted again.
        O_ByTotalHours->setChecked(work_.ShowDaysAndHours != 1);
        applyRowMode(O_ByTotalHours->isChecked());
    }
    // Needed even after the setChecked() calls: an option that was already checked emits no
    // toggled, and the list signals were blocked, so enabled states could be left over from the
    // last use.
    kindClicked();
    timeClicked();
}

// Changes just visibility and labels; converting the numbers is up to the caller. In total-hours
// mode the first box holds the whole amount, so its label changes from days to hours.
void AutoActionDef::applyRowMode(bool totalHours) {
    for (int r = 0; r < 3; ++r) {
        time_[r][1]->setVisible(!totalHours);
        spin_[r][1]->setVisible(!totalHours);
        timeLabel_[r][1]->setVisible(!totalHours);
        timeLabel_[r][0]->setText(totalHours ? kHoursColon : kDaysAnd);
        timeLabel_[r][1]->setText(kHoursColon);
    }
}

void AutoActionDef::kindClicked() {
    ForwardToList->setEnabled(O_FORWARD->isChecked());
    SendToList->setEnabled(O_SEND->isChecked());
    UpdateActionOkButton();
}

void AutoActionDef::timeClicked() {
    const int row = selectedRow();
    for (int r = 1; r <= 3; ++r)
        for (int c = 0; c < 2; ++c) {
            time_[r - 1][c]->setEnabled(r == row);
            spin_[r - 1][c]->setEnabled(r == row);
        }
    ProcessedUser->setEnabled(row == 1);
    FieldName->setEnabled(row == 3);
    UpdateActionOkButton();
}

// The row number is also saved as sTimeUnit, so kAfterProcessed has to equal 1 and
// kBeforeDateField 3 for an entry to reopen on the row it was saved from.
int AutoActionDef::selectedRow() const { return O_TIME_PROCESS->isChecked() ? 1 : O_TIME_RECEIVE->isChecked() ? 2 : 3; }

int16_t AutoActionDef::selectedKind() const {
    if (O_APPROVE->isChecked()) return kActApprove;
    if (O_REJECT->isChecked()) return kActReject;
    if (O_FORWARD->isChecked()) return kActForward;
    if (O_CANCEL->isChecked()) return kActCancel;
    return kActRemind;
}

// Blocks OK while a chosen option lacks its target, user or field. Amounts play no part here; they
// are checked when OK is pressed.
void AutoActionDef::UpdateActionOkButton() {
    bool off = (O_FORWARD->isChecked() && trimmedOf(ForwardToList->currentText()).empty()) ||
               (O_SEND->isChecked() && trimmedOf(SendToList->currentText()).empty()) ||
               (O_TIME_PROCESS->isChecked() && ProcessedUser->currentIndex() < 0) ||
               (O_TIME_FIELD->isChecked() && FieldName->currentIndex() < 0);
    C_OK->setEnabled(!off);
}

// toggled also fires for the option being switched off. Acting on the switched-on one alone gives
// a single refresh per change, made when the new option is already checked. The other option slots
// work the same way.
void AutoActionDef::on_O_APPROVE_toggled(bool on) {
    if (on) kindClicked();
}
void AutoActionDef::on_O_REJECT_toggled(bool on) {
    if (on) kindClicked();
}
void AutoActionDef::on_O_FORWARD_toggled(bool on) {
    if (on) kindClicked();
}
void AutoActionDef::on_O_CANCEL_toggled(bool on) {
    if (on) kindClicked();
}
void AutoActionDef::on_O_SEND_toggled(bool on) {
    if (on) kindClicked();
}
void AutoActionDef::on_O_TIME_PROCESS_toggled(bool on) {
    if (on) timeClicked();
}
void AutoActionDef::on_O_TIME_RECEIVE_toggled(bool on) {
    if (on) timeClicked();
}
void AutoActionDef::on_O_TIME_FIELD_toggled(bool on) {
    if (on) timeClicked();
}
void AutoActionDef::on_ForwardToList_editTextChanged(const QString &) { UpdateActionOkButton(); }
void AutoActionDef::on_SendToList_editTextChanged(const QString &) { UpdateActionOkButton(); }
void AutoActionDef::on_ForwardToList_activated(int) { UpdateActionOkButton(); }
void AutoActionDef::on_SendToList_activated(int) { UpdateActionOkButton(); }
void AutoActionDef::on_ProcessedUser_currentIndexChanged(int) { UpdateActionOkButton(); }
void AutoActionDef::on_FieldName_currentIndexChanged(int) { UpdateActionOkButton(); }
void AutoActionDef::on_Time11_textChanged(const QString &) { UpdateActionOkButton(); }
void AutoActionDef::on_Time12_textChanged(const QString &) { UpdateActionOkButton(); }
void AutoActionDef::on_Time21_textChanged(const QString &) { UpdateActionOkButton(); }
void AutoActionDef::on_Time22_textChanged(const QString &) { UpdateActionOkButton(); }
void AutoActionDef::on_Time31_textChanged(const QString &) { UpdateActionOkButton(); }
void AutoActionDef::on_Time32_textChanged(const QString &) { UpdateActionOkButton(); }
// In the spin slots the digits in the name are row and column, both counted from 1 as spin()
// expects.
void AutoActionDef::on_SpinTime11_SpinUp() { spin(1, 1, true); }
void AutoActionDef::on_SpinTime11_SpinDown() { spin(1, 1, false); }
void AutoActionDef::on_SpinTime12_SpinUp() { spin(1, 2, true); }
void AutoActionDef::on_SpinTime12_SpinDown() { spin(1, 2, false); }
void AutoActionDef::on_SpinTime21_SpinUp() { spin(2, 1, true); }
void AutoActionDef::on_SpinTime21_SpinDown() { spin(2, 1, false); }
void AutoActionDef::on_SpinTime22_SpinUp() { spin(2, 2, true); }
void AutoActionDef::on_SpinTime22_SpinDown() { spin(2, 2, false); }
void AutoActionDef::on_SpinTime31_SpinUp() { spin(3, 1, true); }
void AutoActionDef::on_SpinTime31_SpinDown() { spin(3, 1, false); }
void AutoActionDef::on_SpinTime32_SpinUp() { spin(3, 2, true); }
void AutoActionDef::on_SpinTime32_SpinDown() { spin(3, 2, false); }

// c counts from 1. Column 2 is the hours part of a day; column 1 holds days or total hours, so its
// limit follows the check box.
int AutoActionDef::amountLimit(int c) const {
    if (c == 2) return kHoursLimit;
    return O_ByTotalHours->isChecked() ? kTotalLimit : kDaysLimit;
}

// Stops at 0 and at the limit without wrapping or carrying: stepping up from 23 hours leaves 23
// and does not add a day.
void AutoActionDef::spin(int r, int c, bool up) {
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

void AutoActionDef::on_O_ByTotalHours_clicked(bool checked) {
    const int r = selectedRow() - 1;
    QLineEdit *first = time_[r][0], *second = time_[r][1];
    if (!checked) {
        for (auto &row : time_) row[0]->setMaxLength(3);
        const long t = amount(first);
        second->setText(QString::number(t % 24));
        first->setText(QString::number(t / 24));
        applyRowMode(false);
    } else {
        // The conversion to one total: 2 days and 5 hours become 2 * 24 + 5 = 53. The length limit
        // is raised before the text is set because QLineEdit cuts text to its maximum length, and
        // 23999 needs five digits.
        applyRowMode(true);
        for (auto &row : time_) row[0]->setMaxLength(5);
        first->setText(QString::number(amount(first) * 24 + amount(second)));
        second->setText("0");
    }
}

// Returning true swallows the key, false lets the box handle it. Ctrl combinations such as paste
// pass through, which is why amountsAccepted() checks the content again at OK.
bool AutoActionDef::eventFilter(QObject *watched, QEvent *event) {
    if (event->type() != QEvent::KeyPress) return QDialog::eventFilter(watched, event);
    auto *edit = qobject_cast<QLineEdit *>(watched);
    int column = 0;
    for (auto &row : time_)
        for (int c = 0; c < 2; ++c)
            if (row[c] == edit) column = c + 1;
    if (!column) return QDialog::eventFilter(watched, event);

    auto *key = static_cast<QKeyEvent *>(event);
    const QString text = key->text();
    if (key->key() == Qt::Key_Backspace) return false;
    // Keys without a character (arrows, Tab, Enter, Esc) keep their usual meaning.
    if (text.isEmpty() || key->key() == Qt::Key_Tab || key->key() == Qt::Key_Backtab || key->key() == Qt::Key_Return ||
        key->key() == Qt::Key_Enter || key->key() == Qt::Key_Escape ||
        (key->modifiers() & (Qt::ControlModifier | Qt::AltModifier)))
        return false;
    if (text.size() == 1 && text[0] >= '0' && text[0] <= '9') {
        // Builds the text as it would be after the key, with any selection replaced, and judges
        // that result. In an hours box holding "2", typing 3 gives 23 and passes, while 4 gives 24
        // and is refused with a beep.
        QString result = edit->text();
        if (edit->hasSelectedText()) result.replace(edit->selectionStart(), edit->selectedText().size(), text);
        else result.insert(edit->cursorPosition(), text);
        const long v = result.toLong();
        // The lower bound of 1 refuses a lone 0 and also text that toLong() can't read, since that
        // yields 0. Zero is reached by emptying the box or with the down arrow.
        if (v >= 1 && v <= amountLimit(column)) return false;
        QApplication::beep();
    }
    return true;
}

// r counts from 0, unlike the argument of spin(). In total-hours mode the hidden second box is
// left out, as it takes no part in the result.
bool AutoActionDef::amountsAccepted(int r) {
    const int boxes = O_ByTotalHours->isChecked() ? 1 : 2;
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

bool AutoActionDef::targetAccepted(int16_t kind) {
    if (!isNoticeAction(kind)) return true;
    // A typed target is stored as it stands.
    QComboBox *target = kind == kActForward ? ForwardToList : SendToList;
    // The limit is one less than the size of szTarget, the field a typed target ends up in. On
    // refusal the focus goes to the box so the user can correct it.
    if (!refuseText(services_, kCaption, target->currentText(), static_cast<int>(sizeof(FmdAutoAction::szTarget)) - 1))
        return true;
    target->setFocus();
    return false;
}

// Every check comes before the first write to work_, so a refusal leaves the list unchanged and
// the dialog open.
void AutoActionDef::on_C_OK_clicked() {
    const int16_t count = work_.AutoActionWorkCount();
    const int16_t idx = work_.AutoActionWorkIndex;
    const bool adding = idx < 1 || idx > count;
    // The position the entry will have. For a new one it is count + 1, which no existing entry
    // matches, so the loops below compare against the whole list; for an edited one it makes them
    // skip the entry itself.
    const int k = adding ? count + 1 : idx;
    const int16_t kind = selectedKind();
    const bool final = !isNoticeAction(kind);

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
    const long hours =
        O_ByTotalHours->isChecked() ? amount(time_[r][0]) : amount(time_[r][0]) * 24 + amount(time_[r][1]);

    for (int j = 1; j <= count; ++j) {
        if (j == k) continue;
        const FmdAutoAction &o = work_.entry(j);
        // Hours counted from different starting points can't be compared, so entries with another
        // time unit are skipped. On the same unit, a reminder at 50 hours is refused when a final
        // action stands at 48.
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
    // A new record starts zeroed. An edited one starts as a copy, so members this dialog does not
    // set, such as szPersonName, survive.
    if (adding) {
        std::memset(&rec, 0, sizeof rec);
        setField(rec.szPersonName, "");
    } else {
        rec = work_.entry(k);
    }
    // Clears what depends on the chosen options, so that changing a forward to an approval leaves
    // no old target behind. The 0 in sTimeKind also serves below as the mark for "no target
    // matched yet".
    rec.sTimeKind = 0;
    rec.sTimeUnit = 0;
    setField(rec.szTarget, "");
    setField(rec.szFieldName, "");
    rec.sActionKind = kind;
    if (isNoticeAction(kind)) {
        const std::string t = trimmedOf((kind == kActForward ? ForwardToList : SendToList)->currentText());
        if (t == kSupervisorItem) {
            rec.sTimeKind = kToSupervisor;
        } else {
            // A text equal to a node's comment is stored as that node's name, which activate()
            // turns back into the comment. The loop runs on after a match, so with duplicate
            // comments the last node wins. Text that matches no node is stored as typed.
            for (const FmdNodeDef &n : def_.NodeDefs)
                if (fieldText(n.szComment) == t) {
                    setField(rec.szTarget, fieldText(n.szNodeName));
                    rec.sTimeKind = kToNode;
                }
            if (rec.sTimeKind == 0) {
                setField(rec.szTarget, t);
                rec.sTimeKind = kToTyped;
            }
        }
    }
    // The cast can't overflow: amountsAccepted() has limited the boxes, so hours is at most 23999
    // in either mode.
    rec.sTimeValue = static_cast<int16_t>(hours);
    rec.sTimeUnit = base;
    // szFieldName takes a node name for kAfterProcessed and a field name for kBeforeDateField. For
    // "after receiving" it stays empty.
    if (base == kAfterProcessed) {
        const std::string t = trimmedOf(ProcessedUser->currentText());
        for (const FmdNodeDef &n : def_.NodeDefs)
            if (fieldText(n.szComment) == t) setField(rec.szFieldName, fieldText(n.szNodeName));
    } else if (base == kBeforeDateField) {
        const std::string t = trimmedOf(FieldName->currentText());
        for (const FmdFieldDef &f : def_.FieldDefs)
            if (fieldText(f.szComment) == t) setField(rec.szFieldName, fieldText(f.szFieldName));
    }
    // Written on OK alone, so cancelling also discards a change of display mode.
    work_.ShowDaysAndHours = O_ByTotalHours->isChecked() ? 0 : 1;
    if (adding) {
        work_.AutoActionWork.push_back(rec);
        // The index counts from 1, so the new count is the position of the entry just appended and
        // the caller finds it selected.
        work_.AutoActionWorkIndex = work_.AutoActionWorkCount();
    } else {
        work_.entry(k) = rec;
    }
    def_.DialogRC = 1;
    hide();
}

// Leaves work_ untouched. Esc arrives here too, through reject().
void AutoActionDef::on_C_CANCEL_clicked() {
    def_.DialogRC = 2;
    hide();
}

// Does not call the base class, whose closeEvent() would go through reject(). DialogRC keeps the 2
// set by activate(), and the flag lets the owner tell this exit from OK and Cancel, which just
// hide the window.
void AutoActionDef::closeEvent(QCloseEvent *e) {
    closedByWindowMenu_ = true;
    e->accept();
}

}  // namespace zeldesk
