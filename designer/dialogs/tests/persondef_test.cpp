#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QKeyEvent>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <cstdlib>

#include "autoactiondef.h"
#include "deffile.h"
#include "dialogtest.h"
#include "doubles.h"
#include "fixedtext.h"
#include "persondef.h"
#include "sjis.h"

using namespace zeldesk;
using namespace zeldesk::dialogtest;

namespace {

struct Harness {
    AppFirst appFirst;
    zeldesk::testing::ScriptedServices services;
    Definition def;
    AutoActionWorkState work;
    QWidget main;
    PersonDef *dlg;
    Harness() {
        main.setGeometry(100, 100, 900, 600);
        dlg = new PersonDef(def, work, services.services(), &main);
    }
    template <class T = QLineEdit>
    T *c(const char *name) {
        return child<T>(dlg, name);
    }
    QComboBox *supervisor() { return c<QComboBox>("PersonList"); }
    QPushButton *ok() { return c<QPushButton>("C_OK"); }
    void open(int16_t node, int16_t person) {
        def.NIndex = node;
        def.PIndex = person;
        dlg->activate();
    }
    // Adds an approver (or another kind) through the definition.
    void node(const char *type, const char *comment, const char *manager = "") { addNode(def, type, comment, manager); }
    QStringList supervisors() {
        QStringList l;
        for (int i = 0; i < supervisor()->count(); ++i) l << supervisor()->itemText(i);
        return l;
    }
};

FmdAutoAction act(int16_t kind, int16_t timeKind, int16_t hours, const char *person) {
    FmdAutoAction a;
    std::memset(&a, 0, sizeof a);
    a.sActionKind = kind;
    a.sTimeKind = timeKind;
    a.sTimeUnit = 2;
    a.sTimeValue = hours;
    setField(a.szTarget, "");
    setField(a.szFieldName, "");
    setField(a.szPersonName, person);
    return a;
}

TEST(PersonDef, NewApproverNeedsMoreThanAName) {
    struct Case {
        bool withNodes;
        const char *user, *level, *supervisorText;
        bool enabled;
    } cases[] = {
        {false, "", "", "", false},      {false, "u1", "", "", true},  {false, "", "3", "", true},
        {false, "", "0", "", false},     {true, "", "", "Boss", true}, {true, "", "", "", false},
        {true, "", "", "Nobody", false},  // names no approver: no supervisor either
    };
    for (const Case &k : cases) {
        Harness h;
        if (k.withNodes) h.node("P", "Boss");
        h.open(-1, -1);
        EXPECT_EQ(h.supervisor()->isEnabled(), k.withNodes);
        EXPECT_FALSE(h.ok()->isEnabled());
        h.c("Comment")->setText("Clerk");
        h.c("UserID")->setText(k.user);
        h.c("Level")->setText(k.level);
        if (k.withNodes) h.supervisor()->setEditText(k.supervisorText);
        EXPECT_EQ(h.ok()->isEnabled(), k.enabled) << k.user << "/" << k.level << "/" << k.supervisorText;
    }
}

TEST(PersonDef, NewApproverIsStoredWithItsSupervisor) {
    Harness h;
    h.node("P", "Boss");
    h.node("R", "Batch");
    h.open(-1, -1);
    EXPECT_EQ(h.supervisors(), QStringList{"Boss"});
    h.c("Comment")->setText("Clerk");
    h.c("UserID")->setText("clerk01");
    h.c("Level")->setText("12");
    h.supervisor()->setCurrentIndex(0);
    h.c<QCheckBox>("Terminated")->setChecked(true);
    h.ok()->click();
    EXPECT_EQ(h.def.DialogRC, 1);
    EXPECT_EQ(h.def.NeedToSave, True);
    EXPECT_EQ(h.def.NeedToRegist, True);
    ASSERT_EQ(h.def.NodeDefs.count(), 3);
    const FmdNodeDef &n = h.def.NodeDefs(3);
    const FmdPersonDef &p = h.def.PersonDefs(2);
    EXPECT_EQ(fieldText(n.szNodeType), "P");
    EXPECT_EQ(fieldText(n.szNodeIs), "PERSON2");
    EXPECT_EQ(fieldText(n.szComment), "Clerk");
    EXPECT_EQ(n.sTermNode, -1);
    EXPECT_EQ(fieldText(p.szComment), "Clerk");
    EXPECT_EQ(fieldText(p.szUserID), "clerk01");
    EXPECT_EQ(p.sLevel, 12);
    EXPECT_EQ(fieldText(p.szManageOf), "PERSON1");
}

TEST(PersonDef, StartNodeNeedsOnlyItsNameAndHasNoSupervisor) {
    Harness h;
    h.node("P", "Boss");
    h.node("P", "Clerk", "PERSON1");
    h.open(1, 1);
    EXPECT_FALSE(h.supervisor()->isEnabled());
    EXPECT_EQ(h.c("Level")->text(), "0");
    EXPECT_TRUE(h.ok()->isEnabled());
    h.ok()->click();
    EXPECT_EQ(h.def.DialogRC, 1);
    EXPECT_EQ(fieldText(h.def.PersonDefs(1).szManageOf), "");
}

TEST(PersonDef, SupervisorListAndTypedNames) {
    Harness h;
    h.node("P", "Boss");
    h.node("P", "Clerk", "PERSON1");
    h.node("P", "Aide");
    h.node("T", "Post");
    h.open(2, 2);
    EXPECT_TRUE(h.supervisor()->isEnabled());
    EXPECT_EQ(h.supervisors(), (QStringList{"Boss", "Aide"})) << "never the approver itself";
    EXPECT_EQ(h.supervisor()->currentText(), "Boss");
    h.supervisor()->setEditText("Nobody");
    h.ok()->click();
    EXPECT_EQ(fieldText(h.def.PersonDefs(2).szManageOf), "PERSON1") << "an unknown name keeps the supervisor";

    h.open(2, 2);
    h.supervisor()->setEditText("Aide");
    h.ok()->click();
    EXPECT_EQ(fieldText(h.def.PersonDefs(2).szManageOf), "PERSON3");
    h.open(2, 2);
    EXPECT_EQ(h.supervisor()->currentText(), "Aide");
    h.supervisor()->setEditText(" ");
    h.c("UserID")->setText("u");
    h.ok()->click();
    EXPECT_EQ(fieldText(h.def.PersonDefs(2).szManageOf), "");
}

// A new user's first look: every approver of the shipped sample opens with
// its name and can be stored as it is.
TEST(PersonDef, TheSampleApproversHaveNames) {
    Harness h;
    BoundZeldLib zeld;
    zeldesk::testing::RecordingCanvas canvas;
    ErrorReport errors(zeld, h.services.messages);
    DefinitionFile file(h.def, zeld, canvas, errors, h.services.messages);
    const char *source = std::getenv("ZEL_SOURCE_DIR");
    ASSERT_NE(source, nullptr);
    ASSERT_EQ(file.ReadDefinitionFile(std::string(source) + "/designer/shell/fixtures/sample.fmd"), ReadOutcome::Read);
    int approvers = 0;
    for (int n = 1; n <= h.def.NodeDefs.count(); ++n) {
        const FmdNodeDef &node = h.def.NodeDefs(n);
        if (fieldText(node.szNodeType) != "P") continue;
        ++approvers;
        h.open(static_cast<int16_t>(n), h.def.FindPerson(fieldText(node.szNodeIs)));
        EXPECT_EQ(toSjis(h.c("Comment")->text()), fieldText(node.szComment)) << n;
        EXPECT_FALSE(h.c("Comment")->text().isEmpty()) << n;
        EXPECT_TRUE(h.ok()->isEnabled()) << n;
        h.c<QPushButton>("C_CANCEL")->click();
    }
    EXPECT_EQ(approvers, 3);
    EXPECT_TRUE(h.services.messages.asked.empty());
}

TEST(PersonDef, LevelTakesFourDigitsOnly) {
    Harness h;
    h.open(-1, -1);
    QLineEdit *level = h.c("Level");
    EXPECT_EQ(level->maxLength(), 4);
    for (const char *k : {"1", "a", "2", "-", "3", "4", "5"}) key(level, k);
    EXPECT_EQ(level->text(), "1234");
    h.c("Comment")->setText("Clerk");
    h.ok()->click();
    EXPECT_EQ(h.def.PersonDefs(1).sLevel, 1234);
}

TEST(PersonDef, DisplayNamesAreUniqueAcrossKinds) {
    Harness h;
    h.node("P", "Boss");
    h.node("R", "Batch");
    h.open(1, 1);
    h.c("Comment")->setText("Batch");
    h.ok()->click();
    ASSERT_EQ(h.services.messages.asked.size(), 1u);
    EXPECT_EQ(h.services.messages.asked[0].text, "ZEL6504 A duplicate name is specified.");
    EXPECT_EQ(h.services.messages.asked[0].caption, "Approver");
    EXPECT_EQ(fieldText(h.def.NodeDefs(1).szComment), "Boss");
    EXPECT_EQ(h.def.DialogRC, 2);
    h.c("Comment")->setText("Boss");
    h.ok()->click();
    EXPECT_EQ(h.def.DialogRC, 1);
}

TEST(PersonDef, CancelAndHelp) {
    Harness h;
    h.node("P", "Boss");
    h.open(1, 1);
    h.c("Comment")->setText("Renamed");
    h.c<QPushButton>("C_HELP")->click();
    ASSERT_EQ(h.services.help.asked.size(), 1u);
    EXPECT_EQ(h.services.help.asked[0].context, 71);
    h.c<QPushButton>("C_CANCEL")->click();
    EXPECT_EQ(h.def.DialogRC, 2);
    EXPECT_EQ(fieldText(h.def.NodeDefs(1).szComment), "Boss");
    EXPECT_EQ(h.def.NeedToSave, False);
    // The next use fills again.
    h.open(1, 1);
    EXPECT_EQ(h.c("Comment")->text(), "Boss");
}

// The approver Boss (NODE1) with two actions that are not adjacent, and Aide's one.
struct WithActions : Harness {
    WithActions() {
        node("P", "Boss");
        node("P", "Aide");
        def.AppendRecord(def.AutoActions, act(1, 0, 48, "PERSON1"));
        def.AppendRecord(def.AutoActions, act(2, 0, 10, "PERSON2"));
        def.AppendRecord(def.AutoActions, act(5, 1, 24, "PERSON1"));
        open(1, 1);
    }
    QListWidget *list() { return dlg->detailDialog()->findChild<QListWidget *>("RegisteredList"); }
    QPushButton *listButton(const char *name) { return dlg->detailDialog()->findChild<QPushButton *>(name); }
    // Opens Detail, runs step inside the list dialog, then closes it with Close.
    void detail(std::function<void()> step, bool close = true) {
        inModal([this, step, close] {
            step();
            if (close) listButton("C_CLOSE")->click();
            else dlg->detailDialog()->close();
        });
        c<QPushButton>("C_DETAIL")->click();
    }
    int actionsOf(const char *person) {
        int n = 0;
        for (const FmdAutoAction &a : def.AutoActions) n += fieldText(a.szPersonName) == person;
        return n;
    }
};

TEST(ApproverDetail, DeletingInTheListReplacesTheActionsOnOk) {
    WithActions h;
    QStringList lines;
    h.detail([&] {
        for (int i = 0; i < h.list()->count(); ++i) lines << h.list()->item(i)->text();
        EXPECT_FALSE(h.listButton("C_OPEN")->isEnabled());
        h.list()->setCurrentRow(0);
        EXPECT_TRUE(h.listButton("C_DELETE")->isEnabled());
        h.listButton("C_DELETE")->click();
        EXPECT_FALSE(h.listButton("C_DELETE")->isEnabled());
    });
    EXPECT_EQ(lines,
              (QStringList{"2 days after receiving the form: Automatic Approval",
                           "1 days after receiving the form: Automatic Sending of reminder mail to Supervisor"}));
    EXPECT_EQ(h.def.DialogRC, 2) << "Detail keeps the approver dialog's result";
    EXPECT_EQ(h.actionsOf("PERSON1"), 2) << "nothing is stored before OK";
    h.ok()->click();
    EXPECT_EQ(h.actionsOf("PERSON1"), 1);
    EXPECT_EQ(h.actionsOf("PERSON2"), 1);
    const FmdAutoAction &a = h.def.AutoActions(h.def.AutoActions.count());
    EXPECT_EQ(a.sActionKind, 5);
    EXPECT_EQ(fieldText(a.szTarget), "NODE1");
    EXPECT_EQ(h.def.DefinitionHeader.sNumAutoAction, 2);
}

TEST(ApproverDetail, CancelAfterDetailDiscardsTheList) {
    WithActions h;
    h.detail([&] {
        h.list()->setCurrentRow(1);
        h.listButton("C_DELETE")->click();
    });
    h.c<QPushButton>("C_CANCEL")->click();
    EXPECT_EQ(h.actionsOf("PERSON1"), 2);
    // The next use starts from the stored actions again.
    h.open(1, 1);
    int lines = -1;
    h.detail([&] { lines = h.list()->count(); });
    EXPECT_EQ(lines, 2);
}

TEST(ApproverDetail, ClosingWithoutChangesStillCommits) {
    WithActions h;
    h.detail([] {});
    h.ok()->click();
    EXPECT_EQ(h.actionsOf("PERSON1"), 2);
    // Committed entries follow the other approvers' ones.
    EXPECT_EQ(fieldText(h.def.AutoActions(1).szPersonName), "PERSON2");
    EXPECT_EQ(h.def.AutoActions(2).sTimeValue, 48);
    EXPECT_EQ(h.def.AutoActions(3).sTimeValue, 24);
}

TEST(ApproverDetail, TheWindowMenuCloseCommitsNothing) {
    WithActions h;
    h.detail(
        [&] {
            h.list()->setCurrentRow(0);
            h.listButton("C_DELETE")->click();
        },
        false);
    h.ok()->click();
    EXPECT_EQ(h.actionsOf("PERSON1"), 2);
}

TEST(ApproverDetail, DeletedEntriesStayDeletedWhenTheListReopens) {
    WithActions h;
    h.detail([&] {
        while (h.list()->count()) {
            h.list()->setCurrentRow(0);
            h.listButton("C_DELETE")->click();
        }
    });
    EXPECT_EQ(h.work.AutoActionWorkCount(), 0);
    int lines = -1;
    h.detail([&] { lines = h.list()->count(); });
    EXPECT_EQ(lines, 0);
    h.ok()->click();
    EXPECT_EQ(h.actionsOf("PERSON1"), 0);
    EXPECT_EQ(h.actionsOf("PERSON2"), 1);
}

TEST(ApproverDetail, AddUpToThreeThroughTheActionDialog) {
    WithActions h;
    std::vector<std::string> asked;
    h.detail([&] {
        // Third entry: a reminder 1 hour after receiving.
        inModal([&] {
            AutoActionDef *a = h.dlg->detailDialog()->actionDialog();
            a->findChild<QRadioButton *>("O_SEND")->setChecked(true);
            a->findChild<QComboBox *>("SendToList")->setEditText("Aide");
            a->findChild<QRadioButton *>("O_TIME_RECEIVE")->setChecked(true);
            a->Time(2, 2)->setText("1");
            a->findChild<QPushButton *>("C_OK")->click();
        });
        h.listButton("C_ADD")->click();
        EXPECT_EQ(h.list()->count(), 3);
        EXPECT_EQ(h.list()->item(2)->text(),
                  "1 hours after receiving the form: Automatic Sending of reminder mail to Aide");
        h.listButton("C_ADD")->click();
        for (const auto &m : h.services.messages.asked) asked.push_back(m.caption + "|" + m.text);
    });
    ASSERT_EQ(asked.size(), 1u);
    EXPECT_EQ(asked[0], "Detail Setting|ZEL6581 Cannot add. The maximum of actions that can be regitered is 3.");
    h.ok()->click();
    EXPECT_EQ(h.actionsOf("PERSON1"), 3);
    const FmdAutoAction &a = h.def.AutoActions(h.def.AutoActions.count());
    EXPECT_EQ(a.sTimeKind, 2);
    EXPECT_EQ(fieldText(a.szTarget), "NODE2");
}

TEST(ApproverDetail, ANewApproverTakesTheActionsAddedBeforeOk) {
    Harness h;
    h.node("P", "Boss");
    h.open(-1, -1);
    inModal([&] {
        auto *list = h.dlg->detailDialog();
        inModal([&] {
            AutoActionDef *a = list->actionDialog();
            a->findChild<QRadioButton *>("O_FORWARD")->setChecked(true);
            a->findChild<QComboBox *>("ForwardToList")->setCurrentIndex(0);
            a->findChild<QRadioButton *>("O_TIME_RECEIVE")->setChecked(true);
            a->Time(2, 1)->setText("1");
            a->findChild<QPushButton *>("C_OK")->click();
        });
        list->findChild<QPushButton *>("C_ADD")->click();
        list->findChild<QPushButton *>("C_CLOSE")->click();
    });
    h.c<QPushButton>("C_DETAIL")->click();
    h.c("Comment")->setText("Clerk");
    h.c("UserID")->setText("c");
    h.ok()->click();
    ASSERT_EQ(h.def.AutoActions.count(), 1);
    const FmdAutoAction &a = h.def.AutoActions(1);
    EXPECT_EQ(fieldText(a.szPersonName), "PERSON2");
    EXPECT_EQ(a.sTimeKind, 1);
    EXPECT_EQ(fieldText(a.szTarget), "NODE2") << "the supervisor target names the new node";
    EXPECT_EQ(a.sTimeValue, 24);
}

}  // namespace
