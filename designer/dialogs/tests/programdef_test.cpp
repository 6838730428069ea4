/*
 * Drives the ProgramDef dialog through widgets found by object name and checks what reaches the
 * Definition records, DialogRC and the scripted message and help services. Every test builds its
 * own Harness, so no records carry over between tests. Opening with both indexes at -1 asks for a
 * new node, while 1-based indexes edit an existing one. OK stores a node and a program record
 * linked by name and sets DialogRC to 1; cancelling leaves it at 2.
 */
#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QLineEdit>
#include <QPushButton>

#include "dialogtest.h"
#include "doubles.h"
#include "fixedtext.h"
#include "programdef.h"

using namespace zeldesk;
using namespace zeldesk::dialogtest;

namespace {

// Member order matters: members are built top down and a QWidget needs a QApplication first, so
// appFirst leads. On the way out main goes before services and def, which the dialog was given by
// reference or handle.
struct Harness {
    AppFirst appFirst;
    zeldesk::testing::ScriptedServices services;
    Definition def;
    QWidget main;
    ProgramDef *dlg;
    Harness() {
        main.setGeometry(100, 100, 900, 600);
        dlg = new ProgramDef(def, services.services(), &main);
    }
    template <class T = QLineEdit>
    T *c(const char *name) {
        return child<T>(dlg, name);
    }
    // Both indexes must be set before activate(), which fills the dialog for the node they select.
    void open(int16_t node, int16_t program) {
        def.NIndex = node;
        def.PIndex = program;
        dlg->activate();
    }
    // An approver node named comment.
    void addApprover(const char *comment) { addNode(def, "P", comment); }
};

TEST(ProgramDef, NewNodeIsStoredAsProgramRecordAndNodeOfKindR) {
    Harness h;
    EXPECT_EQ(h.dlg->objectName(), "ProgramDef");
    EXPECT_EQ(h.dlg->windowTitle(), "Program");
    EXPECT_TRUE(h.dlg->isModal());
    EXPECT_TRUE(h.c("Parameter")->isHidden());
    EXPECT_TRUE(h.c("Result")->isHidden());
    EXPECT_EQ(h.c("Comment")->maxLength(), 59);
    EXPECT_EQ(h.c("Stderr")->maxLength(), 255);

    // Cleared to 0 so that the 2 seen after opening must come from the dialog: the result counts
    // as cancelled until OK succeeds.
    h.def.DialogRC = 0;
    h.open(-1, -1);
    EXPECT_EQ(h.def.DialogRC, 2);
    auto *ok = h.c<QPushButton>("C_OK");
    EXPECT_FALSE(ok->isEnabled());
    h.c("Comment")->setText("Nightly batch");
    EXPECT_FALSE(ok->isEnabled()) << "needs the execution file too";
    h.c("Executable")->setText("  ");
    EXPECT_FALSE(ok->isEnabled()) << "a blank file name does not count";
    h.c("Executable")->setText("batch.exe");
    EXPECT_TRUE(ok->isEnabled());
    h.c("ExecuteServer")->setText("srv1");
    h.c("Stdout")->setText("out.txt");
    h.c("Stderr")->setText("err.txt");
    h.c<QCheckBox>("Terminated")->setChecked(true);
    ok->click();

    EXPECT_EQ(h.def.DialogRC, 1);
    EXPECT_EQ(h.def.NeedToSave, True);
    EXPECT_EQ(h.def.NeedToRegist, True);
    // Asserted rather than expected, because the references below need a first record in both
    // tables.
    ASSERT_EQ(h.def.DefinitionHeader.sNumNode, 1);
    ASSERT_EQ(h.def.DefinitionHeader.sNumProgram, 1);
    const FmdNodeDef &n = h.def.NodeDefs(1);
    const FmdProgramDef &p = h.def.ProgramDefs(1);
    EXPECT_EQ(fieldText(n.szNodeType), "R");
    // The node finds its program by this name, so the two fields must stay equal.
    EXPECT_EQ(fieldText(n.szNodeIs), fieldText(p.szProgramName));
    EXPECT_EQ(fieldText(p.szProgramName), "PROGRAM1");
    EXPECT_EQ(fieldText(n.szComment), "Nightly batch");
    EXPECT_EQ(fieldText(p.szComment), "Nightly batch");
    EXPECT_EQ(fieldText(p.szExecutable), "batch.exe");
    EXPECT_EQ(fieldText(p.szExecuteServer), "srv1");
    EXPECT_EQ(fieldText(p.szStdout), "out.txt");
    EXPECT_EQ(fieldText(p.szStderr), "err.txt");
    // A ticked Terminated box is stored as -1, not 1.
    EXPECT_EQ(n.sTermNode, -1);
}

TEST(ProgramDef, DisplayNamesAreUniqueAcrossNodeKinds) {
    Harness h;
    h.addApprover("Manager");
    h.open(-1, -1);
    // The approver is a node of kind P and the spaces are typed on purpose: the name is trimmed
    // before it is compared with those of all node kinds.
    h.c("Comment")->setText(" Manager ");
    h.c("Executable")->setText("a.exe");
    h.c<QPushButton>("C_OK")->click();
    ASSERT_EQ(h.services.messages.asked.size(), 1u);
    EXPECT_EQ(h.services.messages.asked[0].caption, "Program");
    EXPECT_EQ(h.services.messages.asked[0].text, "ZEL6504 A duplicate name is specified.");
    EXPECT_EQ(h.services.messages.asked[0].icon, MsgIcon::Exclamation);
    EXPECT_EQ(h.def.DialogRC, 2);
    // The one node left is the approver, so the refused OK added neither a node nor a program.
    EXPECT_EQ(h.def.NodeDefs.count(), 1);
    EXPECT_EQ(h.def.ProgramDefs.count(), 0);
    EXPECT_EQ(h.def.NeedToSave, False);
}

TEST(ProgramDef, EditingFillsTrimmedAndKeepsItsOwnName) {
    Harness h;
    h.open(-1, -1);
    h.c("Comment")->setText("Batch");
    h.c("Executable")->setText("b.exe");
    h.c<QPushButton>("C_OK")->click();
    FmdProgramDef &p = h.def.ProgramDefs(1);
    setField(p.szParameter, "  -v  ");
    // The first OK set this flag; clearing it lets the last check prove that the second OK sets it
    // again.
    h.def.NeedToSave = False;

    h.open(1, 1);
    EXPECT_EQ(h.c("Comment")->text(), "Batch");
    EXPECT_EQ(h.c("Parameter")->text(), "-v");
    EXPECT_FALSE(h.c<QCheckBox>("Terminated")->isChecked());
    EXPECT_TRUE(h.c<QPushButton>("C_OK")->isEnabled());
    // The unchanged name must not be reported as a duplicate of the node being edited, and the
    // node is updated in place, so the count stays 1.
    h.c<QPushButton>("C_OK")->click();
    EXPECT_TRUE(h.services.messages.asked.empty());
    EXPECT_EQ(h.def.DialogRC, 1);
    EXPECT_EQ(h.def.NodeDefs.count(), 1);
    EXPECT_EQ(h.def.NeedToSave, True);
}

TEST(ProgramDef, ANewNodeStartsEmptyAfterAnotherWasShown) {
    Harness h;
    h.open(-1, -1);
    h.c("Comment")->setText("First");
    h.c("Executable")->setText("run.exe");
    h.c("ExecuteServer")->setText("host");
    h.c("Stdout")->setText("o");
    // Parameter and Result are hidden, so a user could not see or clear text left over from the
    // previous node.
    h.c("Parameter")->setText("-v");
    h.c("Result")->setText("r.txt");
    h.c<QCheckBox>("Terminated")->setChecked(true);
    h.c<QPushButton>("C_OK")->click();

    h.open(-1, -1);
    for (const char *box : {"Comment", "Executable", "ExecuteServer", "Stdout", "Stderr", "Parameter", "Result"})
        EXPECT_EQ(h.c(box)->text(), "") << box;
    EXPECT_FALSE(h.c<QCheckBox>("Terminated")->isChecked());
    EXPECT_FALSE(h.c<QPushButton>("C_OK")->isEnabled());
    h.c("Comment")->setText("Second");
    h.c("Executable")->setText("two.exe");
    h.c<QPushButton>("C_OK")->click();
    ASSERT_EQ(h.def.ProgramDefs.count(), 2);
    // The stored record is checked too, since stale hidden text would otherwise be saved with the
    // second program.
    EXPECT_EQ(fieldText(h.def.ProgramDefs(2).szParameter), "");
    EXPECT_EQ(fieldText(h.def.ProgramDefs(2).szResult), "");
}

TEST(ProgramDef, CancelChangesNothingAndHelpAsksContext72) {
    Harness h;
    h.open(-1, -1);
    h.c("Comment")->setText("X");
    h.c("Executable")->setText("x");
    h.c<QPushButton>("C_HELP")->click();
    ASSERT_EQ(h.services.help.asked.size(), 1u);
    EXPECT_EQ(h.services.help.asked[0].command, HelpRequest::Context);
    EXPECT_EQ(h.services.help.asked[0].context, 72);
    // Both required fields are filled, so OK would have stored a node here; cancelling must drop
    // the input.
    h.c<QPushButton>("C_CANCEL")->click();
    EXPECT_EQ(h.def.DialogRC, 2);
    EXPECT_EQ(h.def.NodeDefs.count(), 0);
    EXPECT_EQ(h.def.NeedToSave, False);
}

TEST(ProgramDef, IsModalAndHiddenNotDestroyedAfterOk) {
    Harness h;
    h.def.NIndex = -1;
    h.def.PIndex = -1;
    bool wasVisible = false;
    // Has to be set up before showModal(), which does not return until the dialog closes.
    inModal([&] {
        wasVisible = h.dlg->isVisible();
        h.c("Comment")->setText("Modal");
        h.c("Executable")->setText("m.exe");
        h.c<QPushButton>("C_OK")->click();
    });
    EXPECT_EQ(h.dlg->showModal(), 1);
    EXPECT_TRUE(wasVisible);
    EXPECT_FALSE(h.dlg->isVisible());
    // Two pixels of tolerance absorb integer rounding. Without a window frame, the centre of main
    // is (100 + 999) / 2 = 549 across and (100 + 699) / 2 = 399 down.
    QPoint centre = h.dlg->frameGeometry().center();
    EXPECT_NEAR(centre.x(), h.main.frameGeometry().center().x(), 2);
    EXPECT_NEAR(centre.y(), h.main.frameGeometry().center().y(), 2);
    // Esc is Cancel.
    inModal([&] { h.dlg->reject(); });
    EXPECT_EQ(h.dlg->showModal(), 2);
}

TEST(ProgramDef, ANodeWithoutProgramRecordGetsOneOnOk) {
    Harness h;
    h.def.AddNodeRecord();
    FmdNodeDef &n = h.def.NodeDefs(1);
    setField(n.szNodeType, "R");
    setField(n.szComment, "Orphan");
    setField(n.szNodeIs, "PROGRAM9");
    // No program record exists yet, so the lookup finds nothing while the node index is valid; the
    // comment shown must therefore come from the node.
    h.open(1, h.def.FindProgram("PROGRAM9"));
    EXPECT_EQ(h.c("Comment")->text(), "Orphan");
    h.c("Executable")->setText("fix.exe");
    h.c<QPushButton>("C_OK")->click();
    ASSERT_EQ(h.def.ProgramDefs.count(), 1);
    // Looks the program up by whatever name the node now holds, so the link is tested without
    // fixing the name itself.
    EXPECT_EQ(h.def.FindProgram(fieldText(h.def.NodeDefs(1).szNodeIs)), 1);
    EXPECT_EQ(fieldText(h.def.ProgramDefs(1).szExecutable), "fix.exe");
}

}  // namespace
