/*
 * Tests the automatic-action code at three levels: the text that describes an action, the work
 * list taken from a definition and written back, and the dialog that edits one entry of that list.
 * Model holds the definition, the work state and message services that record what was asked;
 * ActionHarness puts a real dialog on top of that same state. A dialog test seeds the work list,
 * opens the dialog on an index, sets widgets and clicks OK, then reads the entry, the return code
 * and the recorded messages. Work entries and definition records both count from 1, and index -1
 * means a new entry.
 */
#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>

#include "autoactiondef.h"
#include "dialogtest.h"
#include "doubles.h"
#include "fixedtext.h"
#include "persondef2.h"

using namespace zeldesk;
using namespace zeldesk::dialogtest;

namespace {

// Zeroes the whole record first, so whatever the caller leaves out is 0 or empty text. The meaning
// of field depends on unit: with 1 it is the name of a node, with 3 the name of a date field, and
// with 2 (time since receipt) it stays empty.
FmdAutoAction action(int16_t kind, int16_t timeKind, const char *target, int16_t unit, const char *field, int16_t hours,
                     const char *person = "PERSON1") {
    FmdAutoAction a;
    std::memset(&a, 0, sizeof a);
    a.sActionKind = kind;
    a.sTimeKind = timeKind;
    a.sTimeUnit = unit;
    a.sTimeValue = hours;
    setField(a.szTarget, target);
    setField(a.szFieldName, field);
    setField(a.szPersonName, person);
    return a;
}

// Alice (NODE1, approver being edited), Bob (NODE2), Batch (NODE3,
// program), Post (NODE4, post form); fields F1 "Due" (DATE), F2 "Qty".
struct Model {
    // Members are built in declaration order and bases before derived members, so this one exists
    // before the QWidget in ActionHarness and outlives it. Qt needs its application object before
    // the first widget.
    AppFirst appFirst;
    zeldesk::testing::ScriptedServices services;
    Definition def;
    AutoActionWorkState work;
    Model() {
        // The order of these calls matters, since the tests refer to the nodes by position: Bob as
        // NODE2, Batch as NODE3.
        addNode(def, "P", "Alice");
        addNode(def, "P", "Bob");
        addNode(def, "R", "Batch");
        addNode(def, "T", "Post");
        addField(def, {"F1", "DATE", "Due"});
        addField(def, {"F2", "INTEGER", "Qty"});
        def.NIndex = 1;
        def.PIndex = 1;
    }
    const std::vector<std::string> texts() const { return dialogtest::texts(services.messages); }
};

// The first argument picks the form: 0 gives plain hours, 1 splits by 24, so 50 becomes 2 days and
// 2 hours. A part that is zero is left out (48 is just "2 days"), but 0 hours in all still prints
// "0 hours".
TEST(FormatItem, TimeTexts) {
    struct Case {
        int16_t show;
        int hours;
        const char *text;
    } cases[] = {{0, 50, "50 hours"}, {1, 50, "2 days and 2 hours"},
                 {1, 48, "2 days"},   {1, 24, "1 days"},
                 {1, 5, "5 hours"},   {1, 0, "0 hours"},
                 {0, 0, "0 hours"}};
    for (const Case &c : cases) EXPECT_EQ(FormatItem(c.show, "%t", "", c.hours, ""), c.text) << c.hours;
}

// The third argument goes to %s, the fourth to %t and the fifth to %a, in whatever order the marks
// stand. In days mode 26 hours splits into 1 day and 2 hours.
TEST(FormatItem, FillsEachPlaceholderWhereverItStands) {
    EXPECT_EQ(FormatItem(1, "%t after %s has processed: %a", "Bob", 26, "Automatic Approval"),
              "1 days and 2 hours after Bob has processed: Automatic Approval");
    EXPECT_EQ(FormatItem(0, "Automatic Forwarding to %s", "Boss", 0, ""), "Automatic Forwarding to Boss");
    // An object that itself holds a placeholder is not filled again.
    EXPECT_EQ(FormatItem(0, "%t before the date field %s: %a", "%a", 3, "X"), "3 hours before the date field %a: X");
    // Arguments without a mark in the template are ignored.
    EXPECT_EQ(FormatItem(0, "no marks", "o", 1, "a"), "no marks");
}

// The expected lines show stored names turned into comments: NODE2 reads as Bob, NODE3 as Batch
// and F1 as Due. A time kind of 1 prints Supervisor although the target is empty, and 3 prints the
// target as typed.
TEST(DescribeWorkAction, LinesAndRegistrationErrors) {
    Model m;
    struct Case {
        FmdAutoAction entry;
        const char *line;
        // An entry gives at most one message. The forward whose target and time node are both
        // NODE9 reports the target (ZEL6586) and not the missing node (ZEL6582), so the target is
        // judged first. Unit 7 and action kind 9 lie outside the known codes and also give
        // ZEL6586.
        const char *message;  // nullptr: none
    } cases[] = {
        {action(3, 2, "NODE2", 2, "", 50), "2 days and 2 hours after receiving the form: Automatic Forwarding to Bob",
         nullptr},
        {action(5, 1, "", 1, "NODE3", 24),
         "1 days after Batch has processed: Automatic Sending of reminder mail to Supervisor", nullptr},
        {action(5, 3, "ops desk", 3, "F1", 5),
         "5 hours before the date field Due: Automatic Sending of reminder mail to ops desk", nullptr},
        {action(4, 0, "", 2, "", 0), "0 hours after receiving the form: Automatic Cancel", nullptr},
        {action(3, 2, "NODE9", 1, "NODE9", 5), "*** Registration Error ***",
         "ZEL6586 Invalid value in the data of automatic action exists."},
        {action(1, 0, "", 1, "NODE9", 5), "*** Registration Error ***",
         "ZEL6582 The node that is object of automatic action does not exist."},
        {action(2, 0, "", 3, "F9", 5), "*** Registration Error ***",
         "ZEL6584 The field that is object of automatic action does not exist."},
        {action(1, 0, "", 7, "", 5), "*** Registration Error ***",
         "ZEL6586 Invalid value in the data of automatic action exists."},
        {action(9, 0, "", 2, "", 5), "*** Registration Error ***",
         "ZEL6586 Invalid value in the data of automatic action exists."},
    };
    for (const Case &c : cases) {
        // The recorder keeps adding to the same list, so without this the size check below would
        // count messages of earlier cases.
        m.services.messages.asked.clear();
        m.work.AutoActionWork = {c.entry};
        EXPECT_EQ(DescribeWorkAction(m.def, m.work, 1, m.services.messages), c.line);
        if (c.message) {
            // ASSERT and not EXPECT, because reading element 0 of an empty vector is undefined.
            ASSERT_EQ(m.services.messages.asked.size(), 1u) << c.line;
            EXPECT_EQ(m.services.messages.asked[0].text, c.message);
            EXPECT_EQ(m.services.messages.asked[0].caption, "Detail Setting");
            EXPECT_EQ(m.services.messages.asked[0].icon, MsgIcon::Exclamation);
        } else {
            EXPECT_TRUE(m.services.messages.asked.empty()) << c.line;
        }
    }
}

TEST(WorkList, LoadCommitAndDelete) {
    Model m;
    Definition &d = m.def;
    // Alice's actions are not adjacent; Bob has one of his own.
    d.AppendRecord(d.AutoActions, action(1, 0, "", 2, "", 48, "PERSON1"));
    d.AppendRecord(d.AutoActions, action(1, 0, "", 2, "", 10, "PERSON2"));
    d.AppendRecord(d.AutoActions, action(5, 2, "NODE2", 2, "", 24, "PERSON1"));
    // The last argument is the person's number. Two of the three records belong to PERSON1, so the
    // work list gets the 48 and 24 hour entries in their stored order and skips the 10 hour one.
    LoadWorkList(d, m.work, 1);
    ASSERT_EQ(m.work.AutoActionWorkCount(), 2);
    EXPECT_EQ(m.work.entry(1).sTimeValue, 48);
    EXPECT_EQ(m.work.entry(2).sTimeValue, 24);

    // Positions 0 and 3 lie just outside a list of two; both calls leave it unchanged.
    DeleteWorkAutoAction(m.work, 0);
    DeleteWorkAutoAction(m.work, 3);
    EXPECT_EQ(m.work.AutoActionWorkCount(), 2);
    DeleteWorkAutoAction(m.work, 1);
    ASSERT_EQ(m.work.AutoActionWorkCount(), 1);
    // Later entries move up, so the former entry 2 is now entry 1.
    EXPECT_EQ(m.work.entry(1).sTimeValue, 24);
    // A new forward to the supervisor, without a person name yet.
    m.work.AutoActionWork.push_back(action(3, 1, "", 2, "", 12, ""));

    // Commit replaces the person's records with the work list and then empties the list. The
    // definition held 48 (PERSON1), 10 (PERSON2) and 24 (PERSON1); it ends as 10 (PERSON2), 24 and
    // 12 (both PERSON1). Another person's record survives but may change position.
    CommitWorkList(d, m.work, 1, 1);
    EXPECT_EQ(m.work.AutoActionWorkCount(), 0);
    ASSERT_EQ(d.DefinitionHeader.sNumAutoAction, 3);
    EXPECT_EQ(fieldText(d.AutoActions(1).szPersonName), "PERSON2");
    EXPECT_EQ(fieldText(d.AutoActions(2).szPersonName), "PERSON1");
    EXPECT_EQ(d.AutoActions(2).sTimeValue, 24);
    // The entry was pushed with an empty person name; commit filled it in.
    EXPECT_EQ(fieldText(d.AutoActions(3).szPersonName), "PERSON1");
    EXPECT_EQ(fieldText(d.AutoActions(3).szTarget), "NODE1") << "a supervisor target names the approver's node";

    DeleteWorkAutoAction(m.work, 1);  // empty list: nothing
    EXPECT_EQ(m.work.AutoActionWorkCount(), 0);
}

// A dialog working directly on the def, work and services of its Model base. The base is built
// before the dialog and destroyed after main, the widget passed as the dialog's parent, so what
// the dialog refers to outlives it.
struct ActionHarness : Model {
    QWidget main;
    AutoActionDef *dlg;
    ActionHarness() {
        main.setGeometry(100, 100, 900, 600);
        dlg = new AutoActionDef(def, work, services.services(), &main);
    }
    // Widgets are found by object name, so a renamed widget shows up when the tests run and not
    // when they compile.
    template <class T>
    T *c(const char *name) {
        return child<T>(dlg, name);
    }
    QRadioButton *opt(const char *name) { return c<QRadioButton>(name); }
    QComboBox *combo(const char *name) { return c<QComboBox>(name); }
    QPushButton *ok() { return c<QPushButton>("C_OK"); }
    // The dialog learns from AutoActionWorkIndex which entry to edit, so the index must be set
    // before activate(). It may be called again on the same dialog to open another entry.
    void open(int16_t index) {
        work.AutoActionWorkIndex = index;
        dlg->activate();
    }
    // The amounts of row r in days-and-hours mode.
    void setHours(int r, int hours) {
        // Column 1 takes the days and column 2 the rest: 53 hours go in as 2 and 5. With the
        // total-hours box checked, column 1 holds all the hours, so this helper does not fit that
        // mode.
        dlg->Time(r, 1)->setText(QString::number(hours / 24));
        dlg->Time(r, 2)->setText(QString::number(hours % 24));
    }
    static QStringList items(QComboBox *c) {
        QStringList l;
        for (int i = 0; i < c->count(); ++i) l << c->itemText(i);
        return l;
    }
};

TEST(AutoActionDef, NewEntryStartsAsApprovalAfterProcessing) {
    ActionHarness h;
    EXPECT_EQ(h.dlg->objectName(), "AutoActionDef");
    EXPECT_EQ(h.dlg->windowTitle(), "Automatic Action");
    // isHidden() reports whether the widget itself was hidden, so it is meaningful even while the
    // window is not on screen; isVisible() would be false for every child then.
    EXPECT_TRUE(h.opt("O_CANCEL")->isHidden());
    h.open(-1);
    // Opening already sets 2, the value that also remains after a cancel or a refused OK. A stored
    // entry turns it into 1.
    EXPECT_EQ(h.def.DialogRC, 2);
    EXPECT_EQ(ActionHarness::items(h.combo("ForwardToList")),
              (QStringList{"[Supervisor]", "Alice", "Bob", "Batch", "Post"}));
    EXPECT_EQ(ActionHarness::items(h.combo("SendToList")), ActionHarness::items(h.combo("ForwardToList")));
    // The edited node Alice and the post form are left out here, although both can be chosen as
    // targets. The field list below holds Due but not the INTEGER field Qty.
    EXPECT_EQ(ActionHarness::items(h.combo("ProcessedUser")), (QStringList{"Bob", "Batch"}));
    EXPECT_EQ(ActionHarness::items(h.combo("FieldName")), QStringList{"Due"});

    EXPECT_TRUE(h.opt("O_APPROVE")->isChecked());
    EXPECT_TRUE(h.opt("O_TIME_PROCESS")->isChecked());
    EXPECT_FALSE(h.combo("ForwardToList")->isEnabled());
    EXPECT_FALSE(h.combo("SendToList")->isEnabled());
    EXPECT_TRUE(h.combo("ProcessedUser")->isEnabled());
    EXPECT_FALSE(h.combo("FieldName")->isEnabled());
    // Rows of amounts match the time bases: 1 for O_TIME_PROCESS, 2 for O_TIME_RECEIVE, 3 for
    // O_TIME_FIELD. These are also the values stored in sTimeUnit.
    EXPECT_TRUE(h.dlg->Time(1, 1)->isEnabled());
    EXPECT_FALSE(h.dlg->Time(2, 1)->isEnabled());
    EXPECT_FALSE(h.dlg->SpinTime(3, 2)->isEnabled());
    EXPECT_EQ(h.dlg->Time(1, 1)->text(), "");
    EXPECT_FALSE(h.ok()->isEnabled()) << "no node chosen yet";

    // The amount box is still empty, yet choosing the node is enough for OK. An empty amount is
    // stored as 0 hours, as AmountsAreCheckedAtOk shows.
    h.combo("ProcessedUser")->setCurrentIndex(0);
    EXPECT_TRUE(h.ok()->isEnabled());
    h.opt("O_FORWARD")->setChecked(true);
    EXPECT_TRUE(h.combo("ForwardToList")->isEnabled());
    EXPECT_FALSE(h.ok()->isEnabled()) << "a forward needs a target";
    h.combo("ForwardToList")->setEditText("Bob");
    EXPECT_TRUE(h.ok()->isEnabled());
    // OK is judged again on each change: the target "Bob" still stands, but the new time base
    // needs a field of its own.
    h.opt("O_TIME_FIELD")->setChecked(true);
    EXPECT_FALSE(h.combo("ProcessedUser")->isEnabled());
    EXPECT_TRUE(h.dlg->Time(3, 1)->isEnabled());
    EXPECT_FALSE(h.ok()->isEnabled()) << "no date field chosen";
    h.combo("FieldName")->setCurrentIndex(0);
    EXPECT_TRUE(h.ok()->isEnabled());
}

// Follows each choice to the stored codes. The time kind tells how to read the target: 0 none, 1
// supervisor, 2 a node, 3 free text. "Bob" matches a node and is stored as NODE2, while " someone
// else " matches none and is stored trimmed. For a supervisor szTarget stays empty in the work
// list; CommitWorkList fills it in.
TEST(AutoActionDef, StoresTargetsTimeBasesAndHours) {
    struct Case {
        const char *kind;
        const char *target;  // typed into the kind's target box
        const char *time;
        int hours;
        int16_t actionKind, timeKind;
        const char *szTarget;
        int16_t unit;
        const char *szFieldName;
    } cases[] = {
        {"O_APPROVE", nullptr, "O_TIME_RECEIVE", 53, 1, 0, "", 2, ""},
        {"O_REJECT", nullptr, "O_TIME_PROCESS", 5, 2, 0, "", 1, "NODE3"},
        {"O_FORWARD", "[Supervisor]", "O_TIME_RECEIVE", 24, 3, 1, "", 2, ""},
        {"O_FORWARD", "Bob", "O_TIME_FIELD", 1, 3, 2, "NODE2", 3, "F1"},
        {"O_SEND", " someone else ", "O_TIME_RECEIVE", 0, 5, 3, "someone else", 2, ""},
    };
    for (const Case &c : cases) {
        // A new harness for each case, so the list starts empty and the stored entry must be
        // number 1.
        ActionHarness h;
        h.open(-1);
        h.opt(c.kind)->setChecked(true);
        if (c.target) h.combo(c.actionKind == 3 ? "ForwardToList" : "SendToList")->setEditText(c.target);
        h.opt(c.time)->setChecked(true);
        if (c.unit == 1) h.combo("ProcessedUser")->setCurrentText("Batch");
        if (c.unit == 3) h.combo("FieldName")->setCurrentIndex(0);
        // The unit doubles as the row number of the amounts.
        h.setHours(c.unit, c.hours);
        ASSERT_TRUE(h.ok()->isEnabled()) << c.kind << " " << c.time;
        h.ok()->click();
        EXPECT_EQ(h.def.DialogRC, 1);
        ASSERT_EQ(h.work.AutoActionWorkCount(), 1);
        // OK moves the index from -1 to the place of the new entry, which is how a caller can find
        // it.
        EXPECT_EQ(h.work.AutoActionWorkIndex, 1);
        const FmdAutoAction &a = h.work.entry(1);
        EXPECT_EQ(a.sActionKind, c.actionKind) << c.kind;
        EXPECT_EQ(a.sTimeKind, c.timeKind) << c.kind;
        EXPECT_EQ(fieldText(a.szTarget), c.szTarget) << c.kind;
        EXPECT_EQ(a.sTimeUnit, c.unit) << c.time;
        EXPECT_EQ(fieldText(a.szFieldName), c.szFieldName) << c.time;
        EXPECT_EQ(a.sTimeValue, c.hours);
        EXPECT_EQ(h.work.ShowDaysAndHours, 1);
        EXPECT_TRUE(h.services.messages.asked.empty());
    }
}

// Two rules are tested. Approve and reject are final actions, and a second one is refused even on
// another time base (ZEL6588). A forward or reminder must not come too late for a final action on
// the same time base (ZEL6589). Different time bases are not compared, so a reminder at 100 hours
// after receipt passes beside an approval tied to F1, and two notices never conflict in these
// cases.
TEST(AutoActionDef, FinalActionsAndNoticeTimesOnOneTimeBase) {
    struct Case {
        // Equal times depend on which entry is new: a reminder at 48 beside an approval at 48 is
        // refused, but an approval at 24 beside a reminder at 24 is stored.
        FmdAutoAction existing;
        const char *kind;
        const char *time;
        int hours;
        const char *refusal;  // nullptr: stored
    } cases[] = {
        {action(1, 0, "", 2, "", 48), "O_REJECT", "O_TIME_FIELD", 100, "ZEL6588"},
        {action(1, 0, "", 2, "", 48), "O_SEND", "O_TIME_RECEIVE", 24, nullptr},
        {action(1, 0, "", 2, "", 48), "O_SEND", "O_TIME_RECEIVE", 48, "ZEL6589"},
        {action(1, 0, "", 2, "", 48), "O_SEND", "O_TIME_RECEIVE", 72, "ZEL6589"},
        {action(5, 1, "", 2, "", 48), "O_APPROVE", "O_TIME_RECEIVE", 24, "ZEL6589"},
        {action(5, 1, "", 2, "", 24), "O_APPROVE", "O_TIME_RECEIVE", 24, nullptr},
        {action(1, 0, "", 3, "F1", 10), "O_SEND", "O_TIME_RECEIVE", 100, nullptr},
        {action(5, 1, "", 2, "", 24), "O_FORWARD", "O_TIME_RECEIVE", 240, nullptr},
    };
    // Messages are compared whole, so a change of wording in the dialog must be repeated here.
    const char *texts[] = {
        "ZEL6588 The other automatic action was registerd. Cannot register action than forarding/sending-reminder.",
        "ZEL6589 Cannot register. Because the time of forwarding/sending-reminder is later than the time of other "
        "action."};
    int n = 0;
    for (const Case &c : cases) {
        ActionHarness h;
        h.work.AutoActionWork = {c.existing};
        h.open(-1);
        h.opt(c.kind)->setChecked(true);
        // Both target boxes and the date field are filled in each case, so a missing choice cannot
        // disable OK and hide the rule under test. Setting them from code works even where the
        // widget is disabled.
        h.combo("SendToList")->setEditText("x");
        h.combo("ForwardToList")->setEditText("x");
        h.opt(c.time)->setChecked(true);
        h.combo("FieldName")->setCurrentIndex(0);
        // Converting one side to std::string compares the characters; two const char pointers
        // would compare addresses.
        h.setHours(c.time == std::string("O_TIME_RECEIVE") ? 2 : 3, c.hours);
        h.ok()->click();
        if (c.refusal) {
            ASSERT_EQ(h.services.messages.asked.size(), 1u) << "case " << n;
            EXPECT_EQ(h.services.messages.asked[0].text, texts[c.refusal == std::string("ZEL6588") ? 0 : 1]);
            EXPECT_EQ(h.services.messages.asked[0].caption, "Automatic Action");
            EXPECT_EQ(h.work.AutoActionWorkCount(), 1) << "case " << n;
            EXPECT_EQ(h.def.DialogRC, 2);
        } else {
            EXPECT_TRUE(h.services.messages.asked.empty()) << "case " << n;
            EXPECT_EQ(h.work.AutoActionWorkCount(), 2) << "case " << n;
        }
        ++n;
    }
}

// A pasted amount is held to what the keys and spin buttons allow.
TEST(AutoActionDef, AmountsAreCheckedAtOk) {
    // The largest amount is the same in both modes: 999 days and 23 hours make 999 * 24 + 23 =
    // 23999, so 24000 is refused. A value out of range gives ZEL6517 and a character that is no
    // digit ZEL6505. Two empty boxes count as 0.
    struct Case {
        bool totalHours;
        const char *first, *second;
        const char *message;  // nullptr: stored
        int16_t hours;
    } cases[] = {
        {false, "99999", "0", "ZEL6517", 0},  // was 32,767 hours
        {false, "999", "23", nullptr, 23999}, {false, "1", "24", "ZEL6517", 0},  {false, "1x", "0", "ZEL6505", 0},
        {true, "23999", "", nullptr, 23999},  {true, "24000", "", "ZEL6517", 0}, {false, "", "", nullptr, 0},
    };
    for (const Case &c : cases) {
        ActionHarness h;
        h.open(-1);
        // click() and not setChecked(), because only a click emits clicked(). It comes before the
        // amounts are set, since switching modes converts the selected row.
        if (c.totalHours) h.c<QCheckBox>("O_ByTotalHours")->click();
        h.opt("O_TIME_RECEIVE")->setChecked(true);
        h.dlg->Time(2, 1)->setText(c.first);
        h.dlg->Time(2, 2)->setText(c.second);
        h.ok()->click();
        if (c.message) {
            ASSERT_EQ(h.services.messages.asked.size(), 1u) << c.first;
            EXPECT_EQ(h.services.messages.asked[0].text.substr(0, 7), c.message);
            EXPECT_EQ(h.services.messages.asked[0].caption, "Automatic Action");
            EXPECT_EQ(h.work.AutoActionWorkCount(), 0);
        } else {
            EXPECT_TRUE(h.services.messages.asked.empty()) << c.first;
            ASSERT_EQ(h.work.AutoActionWorkCount(), 1);
            EXPECT_EQ(h.work.entry(1).sTimeValue, c.hours);
        }
    }
}

TEST(AutoActionDef, EditingAnEntryComparesWithTheOthersOnly) {
    ActionHarness h;
    // If entry 1 were compared with itself, changing it to a reject would look like a second final
    // action and give ZEL6588. The reminder at 24 hours comes before 48 and does not object.
    h.work.AutoActionWork = {action(1, 0, "", 2, "", 48), action(5, 1, "", 2, "", 24)};
    h.open(1);  // the approval itself may be changed to another final kind
    EXPECT_TRUE(h.opt("O_APPROVE")->isChecked());
    EXPECT_TRUE(h.opt("O_TIME_RECEIVE")->isChecked());
    EXPECT_EQ(h.dlg->Time(2, 1)->text(), "2");
    EXPECT_EQ(h.dlg->Time(2, 2)->text(), "0");
    h.opt("O_REJECT")->setChecked(true);
    h.ok()->click();
    EXPECT_TRUE(h.services.messages.asked.empty());
    // The entry is replaced in place: no new one is added and the index stays.
    EXPECT_EQ(h.work.AutoActionWorkCount(), 2);
    EXPECT_EQ(h.work.entry(1).sActionKind, 2);
    EXPECT_EQ(h.work.AutoActionWorkIndex, 1);
}

TEST(AutoActionDef, OpensStoredEntriesInTheirMode) {
    ActionHarness h;
    h.work.AutoActionWork = {action(3, 2, "NODE2", 1, "NODE3", 50), action(5, 1, "", 3, "F1", 7),
                             action(4, 0, "", 2, "", 1)};
    // The mode is read when the dialog opens, so it is set first. Mode 0 shows the 50 hours whole
    // in column 1 and hides column 2 with its label.
    h.work.ShowDaysAndHours = 0;
    h.open(1);
    EXPECT_TRUE(h.opt("O_FORWARD")->isChecked());
    EXPECT_EQ(h.combo("ForwardToList")->currentText(), "Bob");
    EXPECT_TRUE(h.combo("ForwardToList")->isEnabled());
    EXPECT_EQ(h.combo("SendToList")->currentText(), "");
    EXPECT_TRUE(h.opt("O_TIME_PROCESS")->isChecked());
    EXPECT_EQ(h.combo("ProcessedUser")->currentText(), "Batch");
    EXPECT_TRUE(h.c<QCheckBox>("O_ByTotalHours")->isChecked());
    EXPECT_EQ(h.dlg->Time(1, 1)->text(), "50");
    EXPECT_TRUE(h.dlg->Time(1, 2)->isHidden());
    EXPECT_TRUE(h.c<QLabel>("TimeLabel12")->isHidden());
    EXPECT_EQ(h.c<QLabel>("TimeLabel11")->text(), "hours : ");

    h.work.ShowDaysAndHours = 1;
    // The same dialog is opened again, so everything left by the forward entry, from its time row
    // to its hidden boxes, has to be replaced.
    h.open(2);
    EXPECT_TRUE(h.opt("O_SEND")->isChecked());
    // Time kind 1 with an empty target is shown as the supervisor item.
    EXPECT_EQ(h.combo("SendToList")->currentText(), "[Supervisor]");
    EXPECT_TRUE(h.opt("O_TIME_FIELD")->isChecked());
    EXPECT_EQ(h.combo("FieldName")->currentText(), "Due");
    EXPECT_FALSE(h.c<QCheckBox>("O_ByTotalHours")->isChecked());
    // A zero day count is written as "0" and not left empty: 7 hours are 0 days and 7 hours.
    EXPECT_EQ(h.dlg->Time(3, 1)->text(), "0");
    EXPECT_EQ(h.dlg->Time(3, 2)->text(), "7");
    EXPECT_FALSE(h.dlg->Time(3, 2)->isHidden());
    EXPECT_EQ(h.c<QLabel>("TimeLabel31")->text(), "days and");

    h.open(3);
    EXPECT_TRUE(h.opt("O_CANCEL")->isChecked()) << "a stored cancel shows as the hidden option";
    EXPECT_FALSE(h.combo("ForwardToList")->isEnabled());
}

TEST(AutoActionDef, SwitchingModesConvertsTheSelectedRow) {
    ActionHarness h;
    h.open(-1);
    h.opt("O_TIME_RECEIVE")->setChecked(true);
    h.dlg->Time(2, 1)->setText("2");
    h.dlg->Time(2, 2)->setText("5");
    auto *box = h.c<QCheckBox>("O_ByTotalHours");
    box->click();
    // 2 * 24 + 5 = 53. The hidden hours box is set to 0, and going back splits 53 into 2 and 5
    // again.
    EXPECT_EQ(h.dlg->Time(2, 1)->text(), "53");
    EXPECT_EQ(h.dlg->Time(2, 2)->text(), "0");
    EXPECT_TRUE(h.dlg->Time(2, 2)->isHidden());
    // The length limit changes in the other rows too: five digits for 23999, three for 999 days.
    EXPECT_EQ(h.dlg->Time(1, 1)->maxLength(), 5);
    box->click();
    EXPECT_EQ(h.dlg->Time(2, 1)->text(), "2");
    EXPECT_EQ(h.dlg->Time(2, 2)->text(), "5");
    EXPECT_EQ(h.dlg->Time(3, 1)->maxLength(), 3);
    EXPECT_FALSE(h.dlg->Time(2, 2)->isHidden());

    // Stored in total hours, the mode carries over to the next use.
    box->click();
    h.ok()->click();
    EXPECT_EQ(h.work.entry(1).sTimeValue, 53);
    EXPECT_EQ(h.work.ShowDaysAndHours, 0);
    // The new entry takes its mode from ShowDaysAndHours, which the last OK set to 0.
    h.open(-1);
    EXPECT_TRUE(box->isChecked());
    EXPECT_TRUE(h.dlg->Time(1, 2)->isHidden());
}

// Each key is judged by the text it would produce: a fourth 9 would make 9999 days and a 4 after 2
// would make 24 hours, so both are dropped and the text stays.
TEST(AutoActionDef, AmountKeysAndSpinButtons) {
    ActionHarness h;
    h.open(-1);
    QLineEdit *days = h.dlg->Time(1, 1), *hours = h.dlg->Time(1, 2);
    key(days, "0");
    EXPECT_EQ(days->text(), "") << "0 alone is no amount";
    key(days, "x");
    EXPECT_EQ(days->text(), "");
    for (const char *k : {"9", "9", "9", "9"}) key(days, k);
    EXPECT_EQ(days->text(), "999") << "1000 days is too many";
    key(days, "\b");
    EXPECT_EQ(days->text(), "99");
    key(hours, "2");
    key(hours, "4");
    EXPECT_EQ(hours->text(), "2");
    key(hours, "3");
    EXPECT_EQ(hours->text(), "23");

    // At a limit the buttons stop and do not wrap: 23 hours stay 23.
    emit h.dlg->SpinTime(1, 2)->SpinUp();
    EXPECT_EQ(hours->text(), "23");
    emit h.dlg->SpinTime(1, 2)->SpinDown();
    EXPECT_EQ(hours->text(), "22");
    days->setText("999");
    emit h.dlg->SpinTime(1, 1)->SpinUp();
    EXPECT_EQ(days->text(), "999");
    days->setText("1");
    emit h.dlg->SpinTime(1, 1)->SpinDown();
    EXPECT_EQ(days->text(), "0") << "the buttons reach 0";
    emit h.dlg->SpinTime(1, 1)->SpinDown();
    EXPECT_EQ(days->text(), "0");

    h.c<QCheckBox>("O_ByTotalHours")->click();
    // The first step up reaches the limit of 23999 and the second changes nothing.
    days->setText("23998");
    emit h.dlg->SpinTime(1, 1)->SpinUp();
    emit h.dlg->SpinTime(1, 1)->SpinUp();
    EXPECT_EQ(days->text(), "23999");
    days->setText("2399");
    key(days, "9");
    EXPECT_EQ(days->text(), "23999");
    // One more 0 would make 24000, just above the limit, while 2399 followed by 9 gave exactly
    // 23999.
    days->setText("2400");
    key(days, "0");
    EXPECT_EQ(days->text(), "2400");
}

TEST(AutoActionDef, CancelStoresNothing) {
    ActionHarness h;
    h.open(-1);
    // Time since receipt needs no further choice, so this entry could have been stored with OK;
    // nothing but the cancel keeps it out.
    h.opt("O_TIME_RECEIVE")->setChecked(true);
    h.c<QPushButton>("C_CANCEL")->click();
    EXPECT_EQ(h.def.DialogRC, 2);
    EXPECT_EQ(h.work.AutoActionWorkCount(), 0);
    EXPECT_EQ(h.work.AutoActionWorkIndex, -1);
}

}  // namespace
