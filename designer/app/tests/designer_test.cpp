// The designer with every dialog wired in: the edit commands end to end on
// the sample definition, the dialogs and server dialogs opened from their
// menu commands, the About box and the debugging windows.
#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QElapsedTimer>
#include <QFocusEvent>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QMouseEvent>
#include <QPushButton>
#include <QTimer>
#include <cstring>
#include <functional>

#include "canvas.h"
#include "cchost_qt.h"
#include "debugforms.h"
#include "designer.h"
#include "doubles.h"
#include "fixedtext.h"
#include "fmdfixture.h"
#include "labels.h"
#include "mainwindow.h"
#include "menubar.h"
#include "qtapp.h"
#include "rules.h"
#include "version.h"
#include "windowtest.h"

using namespace zeldesk;
using fixture::TempDir;
using zeldesk::testing::ScriptedServices;

// AddressSanitizer looks this function up by its C name at start-up and takes its options from the
// result. Leak detection is off for the whole test program; the other checks stay on.
extern "C" const char *__asan_default_options() { return "detect_leaks=0"; }

namespace {

using cchost::testing::app;

// Delivers the event directly and returns when the widget has handled it. The button state
// describes the moment after the event, so a release reports no button held while a press or
// double click reports the left one.
void mouse(QWidget *w, QEvent::Type type, QPoint pos, Qt::KeyboardModifiers mods = Qt::NoModifier) {
    Qt::MouseButtons buttons = type == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::LeftButton;
    QMouseEvent e(type, QPointF(pos), QPointF(w->mapTo(w->window(), pos)), QPointF(w->mapToGlobal(pos)), Qt::LeftButton,
                  buttons, mods);
    QApplication::sendEvent(w, &e);
}

void click(QWidget *w, Qt::KeyboardModifiers mods = Qt::NoModifier) {
    mouse(w, QEvent::MouseButtonPress, {5, 5}, mods);
    mouse(w, QEvent::MouseButtonRelease, {5, 5}, mods);
}

// Follows Qt's own sequence: press, release, double click, release. The double-click event stands
// in the place of the second press.
void doubleClick(QWidget *w) {
    click(w);
    mouse(w, QEvent::MouseButtonDblClick, {5, 5});
    mouse(w, QEvent::MouseButtonRelease, {5, 5});
}

template <class Pred>
bool waitFor(Pred done) {
    QElapsedTimer t;
    t.start();
    while (!done() && t.elapsed() < 2000) QApplication::processEvents(QEventLoop::AllEvents, 20);
    return done();
}

// Runs step inside the modal dialog the next command opens; step gets it.
void inModal(std::function<void(QWidget *)> step) {
    // The zero timer fires from the event loop of the modal dialog, so inModal must be called
    // before the command that opens it. The step has to close the dialog, otherwise the command
    // does not return. What the step captures by reference must still exist when the command runs.
    QTimer::singleShot(0, [step = std::move(step)] {
        QWidget *m = QApplication::activeModalWidget();
        EXPECT_NE(m, nullptr) << "no modal dialog";
        if (m) step(m);
    });
}

template <class T>
T *child(const QObject *parent, const char *name) {
    // A missing child is recorded as a failure, but the test goes on and the caller receives null.
    T *w = parent->findChild<T *>(name);
    EXPECT_NE(w, nullptr) << name;
    return w;
}

// Clicks a button of dialog; a button that cannot be clicked fails the
// test and the dialog is dismissed, so that the command returns.
void press(QWidget *dialog, const char *button) {
    auto *b = child<QPushButton>(dialog, button);
    if (b && b->isEnabled()) {
        b->click();
        return;
    }
    ADD_FAILURE() << button << " cannot be clicked";
    if (auto *d = qobject_cast<QDialog *>(dialog)) d->reject();
}

// A bridge with one form server, one registered definition and answers of
// 0 for everything else.
class FakeBridge final : public BridgeApi {
public:
    // Calls per function name. Reading a name that was not called gives 0, so tests can compare
    // with 0 directly.
    std::map<std::string, int> calls;
    // The number of definitions reported by both the form view and the title list. Setting it to 0
    // leaves a post form without a destination.
    int16_t definitions = 1;
    // The answer to ZELIVBLedraInit; a nonzero value makes the session fail to start.
    int16_t initStatus = 0;
// Turns each listed function into an override that counts its call and answers 0. The name serves
// as both the method and the key in calls; exp and args do not appear in the expansion.
#define FAKE_ZERO(name, exp, params, args) \
    int16_t name params override { return count(#name); }
    FAKE_ZERO(ZELIVBLedraTerm, , (), ())
    FAKE_ZERO(ZELIVBSetServerName, , (const char *), ())
    FAKE_ZERO(ZELIVBGetNewFormID, , (char *), ())
    FAKE_ZERO(ZELIVBGetNewLayoutID, , (char *), ())
    FAKE_ZERO(ZELIVBRegistFormdef, , (ZELIVBFORMDEF *, char *), ())
    FAKE_ZERO(ZELIVBRegistLayout, , (ZELLAYOUTREC *), ())
    FAKE_ZERO(ZELIVBExtractLayout, , (char *, char *, char *), ())
    FAKE_ZERO(ZELIVBGetFormdef, , (int32_t, ZELIVBFORMDEF *, char *), ())
    FAKE_ZERO(ZELIVBCopyLayout, , (char *, char *, char *, char *), ())
    FAKE_ZERO(ZELIVBDeleteFormdef, , (char *), ())
    FAKE_ZERO(ZELIVBDeleteLayout, , (char *, char *), ())
    FAKE_ZERO(ZELIVBStartFormdef, , (ZELIVBFORMDEF *, char *), ())
    FAKE_ZERO(ZELIVBKeepLayout, , (char *, char *), ())
    FAKE_ZERO(ZELIVBRestoreLayout, , (char *, char *), ())
    FAKE_ZERO(ZELIVBStartPutBlankform, , (int32_t *, ZELIVBBLANKFORM *, char *), ())
    FAKE_ZERO(ZELIVBSetUserItem, , (int32_t, char *, const char *, int16_t), ())
    FAKE_ZERO(ZELIVBEndPutBlankform, , (int32_t), ())
    FAKE_ZERO(ZELIVBSetLedraForm, , (int32_t, char *), ())
    FAKE_ZERO(ZELIVBEndFDView, , (int32_t), ())
    FAKE_ZERO(ZELIVBEndListIdTitle, , (int32_t), ())
    FAKE_ZERO(ZELIVBEndGetServerList, , (), ())
    FAKE_ZERO(ZELIVBGetDBList, , (int16_t, ZELIVBDBINFO *), ())
    FAKE_ZERO(ZELIVBEndGetDBList, , (), ())
#undef FAKE_ZERO
    int16_t ZELIVBLedraInit() override { return count("ZELIVBLedraInit", initStatus); }
    // Unlike the counted zeros above, this answers 1 and ignores the value from count().
    int16_t ZELIVBCheckServerName(char *name) override {
        setField(name, ZELB_SERVERNAME_WIDTH, "CN=Local/O=Quorvane");
        count("ZELIVBCheckServerName");
        return 1;
    }
    // Writes exactly five bytes, the last a blank, and no terminating null.
    int16_t ZELIVBGetServerID(char *id) override {
        std::memcpy(id, "SV01 ", 5);
        return count("ZELIVBGetServerID");
    }
    int16_t ZELIVBGetFormdefByID(char *, ZELIVBFORMDEF *, char *) override { return count("ZELIVBGetFormdefByID", 4); }
    // The form view and the title list hand out different handles, 7 here and 8 there, so the two
    // can be told apart.
    int16_t ZELIVBStartFDView(int32_t *handle, int16_t *n, char *header) override {
        *handle = 7;
        *n = definitions;
        setField(header, ZELB_ROW_WIDTH, "Form ID  Title");
        return count("ZELIVBStartFDView");
    }
    // Gives the same row for each index, which suits the default of one definition.
    int16_t ZELIVBListFDView(int16_t, int32_t *noteId, char *row) override {
        *noteId = 42;
        setField(row, ZELB_ROW_WIDTH, "ABCDEAAA Expense");
        return count("ZELIVBListFDView");
    }
    int16_t ZELIVBStartListIdTitle(int32_t *handle, int16_t *n) override {
        *handle = 8;
        *n = definitions;
        return count("ZELIVBStartListIdTitle");
    }
    int16_t ZELIVBListIdTitle(int16_t, char *id, char *title) override {
        std::memcpy(id, "ABCDEAAA", 8);
        // The title is blank-padded without a terminating null: 59 blanks, of which the first 7
        // are overwritten, leaving 52.
        std::memset(title, ' ', 59);
        std::memcpy(title, "Expense", 7);
        return count("ZELIVBListIdTitle");
    }
    int16_t ZELIVBBeginGetServerList(int16_t *n) override {
        *n = 1;
        return count("ZELIVBBeginGetServerList");
    }
    // The same name that ZELIVBCheckServerName reports, so the listed server and the checked one
    // agree.
    int16_t ZELIVBGetServerList(int16_t, char *name) override {
        setField(name, ZELB_SERVERNAME_WIDTH, "CN=Local/O=Quorvane");
        return count("ZELIVBGetServerList");
    }
    // Reports success with an empty list of databases.
    int16_t ZELIVBBeginGetDBList(const char *, const char *, int16_t *n) override {
        *n = 0;
        return count("ZELIVBBeginGetDBList");
    }

private:
    // Returns the given status so that a fake can count and answer in one statement.
    int16_t count(const char *name, int16_t st = 0) {
        ++calls[name];
        return st;
    }
};

// Answers 0 without creating a form, so tests depend on no form generator.
class NoFormGen final : public FormGenApi {
public:
    int16_t ZELCreateLedraForm(int16_t, const FmdFieldDef *, const char *, const char *, int16_t) override { return 0; }
};

std::string fixtureFile() { return ZELDESK_FIXTURE_DIR "/sample.fmd"; }

// The window with the whole designer around it; the designer answers the
// window's server calls itself.
struct Harness : windowtest::WindowHarness {
    FakeBridge bridge;
    NoFormGen formGen;
    std::unique_ptr<Designer> d;

    // The designer is built before startUp so that its callbacks are in place when the window
    // loads the file. Messages recorded while starting are dropped, and a test sees only its own.
    explicit Harness(const std::string &file = fixtureFile()) {
        d = std::make_unique<Designer>(*w, zeld, bridge, formGen);
        w->startUp(file);
        w->show();
        QApplication::setActiveWindow(w.get());
        svc.messages.asked.clear();
    }
    // The designer goes first because its destructor still uses the window. The window is then
    // released here and not by the base class, whose members are destroyed after bridge and
    // formGen.
    ~Harness() {
        d.reset();
        w.reset();
    }
    // Adds an approver through the Add menu's dialog.
    void addApprover(const char *name) {
        // The step is queued before the menu command, which returns only after the dialog has
        // closed.
        inModal([name](QWidget *dlg) {
            child<QLineEdit>(dlg, "Comment")->setText(name);
            child<QLineEdit>(dlg, "UserID")->setText("user");
            press(dlg, "C_OK");
        });
        m().run("M_ADD_PERSON");
    }
    // Every label shows the colours and font of its element's selection.
    void expectLabelsFollowTheMarks() {
        // Expected values come from the window's settings, so the check holds for whatever
        // appearance is in force. Nodes are compared in both colours and the font, routes in the
        // background colour alone. An ASSERT here leaves this helper but not the calling test.
        const Appearance &a = w->settings().look;
        for (int k = 1; k <= def.NodeDefs.count(); ++k) {
            const bool sel = def.NodeDefs(k).sSelected != 0;
            ASSERT_NE(c().NodeLabel(k), nullptr) << k;
            HCTL box = c().NodeLabel(k)->ctl;
            EXPECT_EQ(label::backColour(box), sel ? a.ActiveNodeLabelBC : a.NodeLabelBC) << "node " << k;
            EXPECT_EQ(label::foreColour(box), sel ? a.ActiveNodeLabelFC : a.NodeLabelFC) << "node " << k;
            EXPECT_EQ(label::font(box), sel ? a.ActiveNodeLabelFont : a.NodeLabelFont) << "node " << k;
        }
        for (int k = 1; k <= def.ControlDefs.count(); ++k) {
            const bool sel = def.ControlDefs(k).sSelected != 0;
            ASSERT_NE(c().ControlLabel(k), nullptr) << k;
            EXPECT_EQ(label::backColour(c().ControlLabel(k)->ctl), sel ? a.ActiveNodeControlBC : a.ColtrolBC)
                << "route " << k;
        }
    }
    // Sets the marks in the definition and does not touch the labels. Indices start at 1, and both
    // lists are cleared first, so calling it with an empty list selects nothing of that kind.
    void selectOnly(std::initializer_list<int> nodes, std::initializer_list<int> routes = {}) {
        for (FmdNodeDef &n : def.NodeDefs) n.sSelected = 0;
        for (FmdControlDef &r : def.ControlDefs) r.sSelected = 0;
        for (int i : nodes) def.NodeDefs(i).sSelected = True;
        for (int i : routes) def.ControlDefs(i).sSelected = True;
    }
};

// ---- adding ------------------------------------------------------------------

TEST(EditCommands, NewNodesJoinTheStackOfUnconnectedNodes) {
    Harness h;
    const int16_t before = h.def.DefinitionHeader.sNumNode;
    // m is the lowest position in the stack at level 0, column 0, where unconnected nodes stand.
    // If it is 0, the approver is expected at 1 and the program added after it at 2.
    int16_t m = 0;
    for (const FmdNodeDef &n : h.def.NodeDefs)
        if (n.sLevel == 0 && n.sColumn == 0) m = std::max(m, n.sSibling);

    h.addApprover("Auditor");
    ASSERT_EQ(h.def.DefinitionHeader.sNumNode, before + 1);
    // Records are numbered from 1, so the added one is at before + 1. The sample has five nodes,
    // which makes it node 6.
    const FmdNodeDef &a = h.def.NodeDefs(before + 1);
    EXPECT_EQ(fieldText(a.szNodeType), "P");
    EXPECT_EQ(a.sLevel, 0);
    EXPECT_EQ(a.sColumn, 0);
    EXPECT_EQ(a.sSibling, m + 1);
    ASSERT_NE(h.c().NodeLabel(before + 1), nullptr);
    EXPECT_TRUE(h.c().NodeLabel(before + 1)->visible);
    EXPECT_EQ(label::caption(h.c().NodeLabel(before + 1)->ctl), "Auditor");
    // Adding a node also changes the selection, so the labels of the old nodes are checked
    // together with the new one.
    h.expectLabelsFollowTheMarks();
    EXPECT_EQ(h.def.NeedToSave, True);
    EXPECT_EQ(h.def.DialogRC, 2) << "the window was activated after the dialog";

    inModal([](QWidget *dlg) {
        child<QLineEdit>(dlg, "Comment")->setText("Archive");
        child<QLineEdit>(dlg, "Executable")->setText("archive.exe");
        press(dlg, "C_OK");
    });
    h.m().run("M_ADD_PROGRAM");
    ASSERT_EQ(h.def.DefinitionHeader.sNumNode, before + 2);
    // A program node is marked R where an approver is marked P.
    EXPECT_EQ(fieldText(h.def.NodeDefs(before + 2).szNodeType), "R");
    EXPECT_EQ(h.def.NodeDefs(before + 2).sSibling, m + 2) << "below the lowest new node";

    // Cancel adds nothing.
    inModal([](QWidget *dlg) { press(dlg, "C_CANCEL"); });
    h.m().run("M_ADD_PERSON");
    EXPECT_EQ(h.def.DefinitionHeader.sNumNode, before + 2);
    EXPECT_EQ(h.c().NodeLabel(before + 3), nullptr);
}

TEST(EditCommands, PostFormNeedsTheSessionAndADestination) {
    // No registered definition: the dialog is not shown and nothing is added.
    Harness h;
    // The session still starts and the title list is requested once; with no destination to offer,
    // the command then ends without a dialog.
    h.bridge.definitions = 0;
    const int16_t before = h.def.DefinitionHeader.sNumNode;
    h.m().run("M_ADD_FMDTENKI");
    EXPECT_EQ(h.def.SessionState, 1);
    EXPECT_EQ(h.bridge.calls["ZELIVBStartListIdTitle"], 1);
    EXPECT_EQ(h.def.DefinitionHeader.sNumNode, before);
    EXPECT_EQ(QApplication::activeModalWidget(), nullptr);

    // The session cannot start: the command ends after its message.
    Harness f;
    // A failed start must end the command before any list is requested. Only the message number is
    // compared, so the wording may change.
    f.bridge.initStatus = 3;
    f.m().run("M_ADD_FMDTENKI");
    EXPECT_EQ(f.def.SessionState, 0);
    EXPECT_EQ(f.bridge.calls["ZELIVBStartListIdTitle"], 0);
    ASSERT_EQ(f.texts().size(), 1u);
    EXPECT_EQ(f.texts()[0].substr(0, 7), "ZEL6553");

    // With a destination the dialog opens for a new node.
    Harness o;
    std::string caption;
    // The variable receives the object name of the dialog, which identifies the class of window
    // that opened.
    inModal([&](QWidget *dlg) {
        caption = dlg->objectName().toStdString();
        press(dlg, "C_CANCEL");
    });
    o.m().run("M_ADD_FMDTENKI");
    EXPECT_EQ(caption, "FMDTenki");
    // The count from the first harness can be used here because all three load the same sample
    // file.
    EXPECT_EQ(o.def.DefinitionHeader.sNumNode, before);
}

TEST(EditCommands, AddAndChangeARouteLayTheRouteOutAgain) {
    Harness h;
    h.addApprover("Auditor");
    const int16_t node = h.def.DefinitionHeader.sNumNode, routes = h.def.DefinitionHeader.sNumControl;
    // The route runs from the first From entry to the last To entry, which is the approver just
    // added. The To count is read after From has been chosen, in case that choice alters the list.
    inModal([](QWidget *dlg) {
        auto *to = child<QListWidget>(dlg, "ToNode");
        child<QListWidget>(dlg, "FromNode")->setCurrentRow(0);
        to->setCurrentRow(to->count() - 1);
        press(dlg, "C_OK");
    });
    h.m().run("M_ADD_CONTROL");
    ASSERT_EQ(h.def.DefinitionHeader.sNumControl, routes + 1);
    const FmdControlDef &r = h.def.ControlDefs(routes + 1);
    EXPECT_EQ(fieldText(r.szToNode), fieldText(h.def.NodeDefs(node).szNodeName));
    ASSERT_NE(h.c().ControlLabel(routes + 1), nullptr);
    EXPECT_TRUE(h.c().ControlLabel(routes + 1)->visible);
    // The line belonging to the new route must exist as well as its label.
    EXPECT_NE(h.c().Line(1, routes + 1), nullptr);
    // Level 0 is where unconnected nodes stand, so another value shows that the layout was
    // calculated again with the new route.
    EXPECT_NE(h.def.NodeDefs(node).sLevel, 0) << "the layout now reaches the new node";

    // Changing the route through a double click on its label.
    std::string opened;
    inModal([&](QWidget *dlg) {
        opened = dlg->objectName().toStdString();
        press(dlg, "C_OK");
    });
    // The first click of the pair selects the route and the double click opens its dialog, so the
    // mark is checked afterwards too.
    doubleClick(h.route(routes + 1));
    EXPECT_EQ(opened, "ControlDef");
    EXPECT_EQ(h.def.ControlDefs(routes + 1).sSelected, True);
    EXPECT_TRUE(h.svc.messages.asked.empty());
}

TEST(EditCommands, NodeCommandOpensTheDialogOfTheNodesKind) {
    Harness h;
    // In the sample, node 1 is an approver, node 3 a program and node 4 a post form. One command
    // has to pick the dialog by kind.
    struct Case {
        int node;
        const char *dialog;
    } cases[] = {{1, "PersonDef"}, {3, "ProgramDef"}, {4, "FMDTenki"}};
    for (const Case &c : cases) {
        std::string opened;
        inModal([&](QWidget *dlg) {
            opened = dlg->objectName().toStdString();
            press(dlg, "C_CANCEL");
        });
        doubleClick(h.node(c.node));
        EXPECT_EQ(opened, c.dialog) << c.node;
        EXPECT_EQ(h.def.NIndex, c.node);
        EXPECT_EQ(FirstSelectedNode(h.def), c.node);
    }
    // Both indices are read after the loop: the program index was set by the second case and
    // survived the third, which set the post form's index.
    EXPECT_EQ(h.def.PIndex, h.def.FindProgram("PROGRAM1"));
    EXPECT_EQ(h.def.TIndex, h.def.FindTenkiNode("TENKI1"));
    EXPECT_EQ(h.bridge.calls["ZELIVBLedraInit"], 0) << "editing a post form starts no session";
    // Each dialog was cancelled, so the definition must not count as changed.
    EXPECT_EQ(h.def.NeedToSave, False);
}

// ---- deleting ------------------------------------------------------------------

TEST(EditCommands, DeleteRemovesDeletableRoutesWithTheirFieldsAndCondition) {
    Harness h;
    const int16_t routes = h.def.DefinitionHeader.sNumControl;
    // Index and name agree here only because the sample numbers its routes in order. The following
    // assertions make sure of that and of an existing condition before anything is deleted.
    const int16_t six = 6;
    ASSERT_EQ(fieldText(h.def.ControlDefs(six).szControlName), "CONTROL6");
    const std::string condition = fieldText(h.def.ControlDefs(six).szEvent);
    ASSERT_NE(h.def.FindCondition(condition), 0);
    // The same reference goes twice into the mandatory list, with an optional one between.
    // Deletion must remove every match: stopping after the first would leave one record and fail
    // the count of 0.
    FmdFieldRef ref{};
    ref.sControlID = h.def.ControlDefs(six).sControlID;
    setField(ref.szControlName, "CONTROL6");
    setField(ref.szFieldName, "F1");
    h.def.AppendRecord(h.def.MandatoryFields, ref);
    h.def.AppendRecord(h.def.OptionalFields, ref);
    h.def.AppendRecord(h.def.MandatoryFields, ref);

    // No answers No: nothing happens.
    h.selectOnly({}, {six});
    // The answer is queued before the command asks its question.
    h.svc.messages.answers = {MsgAnswer::No};
    h.m().run("M_DELETE");
    EXPECT_EQ(h.def.DefinitionHeader.sNumControl, routes);

    h.svc.messages.answers = {MsgAnswer::Yes};
    h.m().run("M_DELETE");
    EXPECT_EQ(h.texts().back(), EditCommands::kDeleteQuestion);
    EXPECT_EQ(h.svc.messages.asked.back().caption, "Delete");
    ASSERT_EQ(h.def.DefinitionHeader.sNumControl, routes - 1);
    EXPECT_EQ(h.def.FindCondition(condition), 0);
    EXPECT_EQ(h.def.MandatoryFields.count(), 0);
    EXPECT_EQ(h.def.OptionalFields.count(), 0);
    // Labels are numbered without gaps, so after one deletion it is the highest number that
    // disappears.
    EXPECT_EQ(h.c().ControlLabel(routes), nullptr);
    // The records behind the deleted one move up by one, so CONTROL7 now stands at index 6.
    EXPECT_EQ(fieldText(h.def.ControlDefs(six).szControlName), "CONTROL7");
    EXPECT_EQ(h.def.NeedToSave, True);
    EXPECT_EQ(h.def.NeedToRegist, True);
}

TEST(EditCommands, DeleteRefusals) {
    // Each case adds two approvers A and B (unconnected) and selects some nodes.
    struct Case {
        const char *name;
        // Runs after A and B exist and before the marks are set, so a case may alter records
        // freely.
        std::function<void(Harness &, int16_t a, int16_t b)> arrange;
        std::vector<int> select;            // offsets: 0 = A, 1 = B, else the fixture node -offset
        // These follow the confirmation question, which is expected in every case, even with
        // nothing selected.
        std::vector<std::string> messages;  // after the question
        int16_t nodesRemoved;
    } cases[] = {
        {"nothing selected", [](Harness &, int16_t, int16_t) {}, {}, {}, 0},
        {"an unconnected approver and a connected program",
         [](Harness &, int16_t, int16_t) {},
         {0, -3},
         {EditCommands::kOnRoute},
         1},
        {"the target of another approver's action",
         [](Harness &h, int16_t a, int16_t b) {
             // An action of B points at the node of A. Deleting A would leave that action without
             // its target, and the message names the owner of the action, not the selected node.
             FmdAutoAction act{};
             act.sActionKind = 3;
             act.sTimeKind = 2;
             std::memcpy(act.szPersonName,
                         h.def.PersonDefs(h.def.FindPerson(fieldText(h.def.NodeDefs(b).szNodeIs))).szPersonName, 16);
             setField(act.szTarget, fieldText(h.def.NodeDefs(a).szNodeName));
             h.def.AppendRecord(h.def.AutoActions, act);
         },
         {0},
         {"ZEL6583 Cannot delete the selected node. Because it is the object of automatic action at the other node "
          "Bea."},
         0},
        {"the issuer of a post form",
         [](Harness &h, int16_t a, int16_t) {
             // Both nodes are selected but only A is the issuer. The expected count of 0 shows
             // that this refusal keeps B too, whereas in the case with the connected program the
             // approver beside it is still removed.
             setField(h.def.TenkiNodes(1).szDestIssuer, fieldText(h.def.NodeDefs(a).szNodeName));
             setField(h.def.TenkiNodes(1).szComment, "Post Order");
         },
         {0, 1},
         {"ZEL6580 Cannot delete the selected node. Because it is issuer of the form post Post Order."},
         0},
        {"the start node while other nodes remain",
         [](Harness &h, int16_t a, int16_t) {
             // A becomes the start node without any route. The refusal therefore comes from its
             // role and not from a connection.
             std::memcpy(h.def.DefinitionHeader.szStartNode, h.def.NodeDefs(a).szNodeName, 16);
         },
         {0},
         {EditCommands::kOnRoute},
         0},
        {"a program node that an approver's action names",
         [](Harness &h, int16_t a, int16_t b) {
             // B is turned into a program node: a program record is added first, then the node
             // takes its type and name. The action names the node in szFieldName here, not in
             // szTarget as in the earlier case, so both ways of naming a node are covered.
             h.def.AddProgramRecord();
             FmdNodeDef &n = h.def.NodeDefs(b);
             setField(n.szNodeType, "R");
             std::memcpy(n.szNodeIs, h.def.ProgramDefs(h.def.ProgramDefs.count()).szProgramName, 16);
             FmdAutoAction act{};
             act.sTimeUnit = 1;
             std::memcpy(act.szPersonName, h.def.NodeDefs(a).szNodeIs, 16);
             std::memcpy(act.szFieldName, n.szNodeName, 16);
             h.def.AppendRecord(h.def.AutoActions, act);
         },
         {1},
         {"ZEL6583 Cannot delete the selected node. Because it is the object of automatic action at the other node "
          "Ann."},
         0},
        {"the supervisor of another approver",
         [](Harness &h, int16_t a, int16_t b) {
             // The link is held in the person record and no action is involved, yet the same
             // message is expected, naming B.
             FmdPersonDef &bea = h.def.PersonDefs(h.def.FindPerson(fieldText(h.def.NodeDefs(b).szNodeIs)));
             std::memcpy(bea.szManageOf, h.def.NodeDefs(a).szNodeIs, 16);
         },
         {0},
         {"ZEL6583 Cannot delete the selected node. Because it is the object of automatic action at the other node "
          "Bea."},
         0},
        {"an approver that only its own action and supervisor link name",
         [](Harness &h, int16_t a, int16_t) {
             // A names itself as supervisor and as target. References that vanish together with
             // the node must not block the deletion, so one node goes and no message follows.
             FmdPersonDef &ann = h.def.PersonDefs(h.def.FindPerson(fieldText(h.def.NodeDefs(a).szNodeIs)));
             std::memcpy(ann.szManageOf, ann.szPersonName, 16);
             FmdAutoAction act{};
             act.sActionKind = 5;
             act.sTimeKind = 2;
             std::memcpy(act.szPersonName, ann.szPersonName, 16);
             setField(act.szTarget, fieldText(h.def.NodeDefs(a).szNodeName));
             h.def.AppendRecord(h.def.AutoActions, act);
         },
         {0},
         {},
         1},
        {"two unconnected nodes joined by a route",
         [](Harness &h, int16_t a, int16_t b) {
             // Builds a route without the dialog: the record first, then its elements on the
             // canvas, then a new path calculation. A is connected after that, although the route
             // reaches no node of the sample.
             h.def.AddControlRecord();
             FmdControlDef &r = h.def.ControlDefs(h.def.ControlDefs.count());
             setField(r.szControlName, "CONTROLX");
             std::memcpy(r.szFromNode, h.def.NodeDefs(a).szNodeName, 16);
             std::memcpy(r.szToNode, h.def.NodeDefs(b).szNodeName, 16);
             createRouteElements(h.c(), h.def.ControlDefs.count());
             h.zeld.ZELDCalcPath(&h.def.DefinitionHeader, h.def.NodeDefs.data(), h.def.ControlDefs.data());
         },
         {0},
         {EditCommands::kOnRoute},
         0},
    };
    // Each case gets its own harness, so a deletion or an altered record cannot influence the next
    // one.
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        Harness h;
        h.addApprover("Ann");
        h.addApprover("Bea");
        // The approvers are the last two records. With five nodes in the sample n is 7, A is 6 and
        // B is 7.
        const int16_t n = h.def.DefinitionHeader.sNumNode, a = n - 1, b = n;
        c.arrange(h, a, b);
        // Adding nodes leaves marks behind, so all are cleared before the case sets its own.
        for (FmdNodeDef &x : h.def.NodeDefs) x.sSelected = 0;
        for (FmdControlDef &x : h.def.ControlDefs) x.sSelected = 0;
        // 0 selects A and 1 selects B; a negative entry selects a sample node, for example -3
        // gives node 3.
        for (int s : c.select) h.def.NodeDefs(s <= 0 && s > -1 ? a : s == 1 ? b : -s).sSelected = True;
        h.svc.messages.asked.clear();
        h.svc.messages.answers = {MsgAnswer::Yes};
        h.m().run("M_DELETE");
        // The whole list is compared, so an extra or missing message fails the case as well as a
        // wrong one.
        std::vector<std::string> want = {EditCommands::kDeleteQuestion};
        want.insert(want.end(), c.messages.begin(), c.messages.end());
        EXPECT_EQ(h.texts(), want);
        EXPECT_EQ(h.def.DefinitionHeader.sNumNode, n - c.nodesRemoved);
        // With n at 7 and one node removed, label 7 must be gone and label 6 present; with none
        // removed, label 8 must not exist.
        EXPECT_EQ(h.c().NodeLabel(n - c.nodesRemoved + 1), nullptr);
        EXPECT_NE(h.c().NodeLabel(n - c.nodesRemoved), nullptr);
        // Whatever was refused or deleted, each remaining route must still find both its end
        // nodes.
        for (const FmdControlDef &r : h.def.ControlDefs) {
            EXPECT_NE(h.def.FindNode(fieldText(r.szFromNode)), 0) << "no route loses its node";
            EXPECT_NE(h.def.FindNode(fieldText(r.szToNode)), 0);
        }
        EXPECT_NE(h.def.FindNode(fieldText(h.def.DefinitionHeader.szStartNode)), 0) << "the start node stays";
        h.expectLabelsFollowTheMarks();
    }
}

TEST(EditCommands, NodesOfADefinitionWithoutRoutesCanBeDeleted) {
    std::string file;
    TempDir keep;
    {
        // Starting with a file that does not exist gives an empty definition. It is filled with
        // three approvers, saved and opened again below, so the nodes under test come from a file
        // and not from the Add command.
        Harness e(keep.file("none.fmd"));
        e.addApprover("Ann");
        e.addApprover("Bea");
        e.addApprover("Cy");
        file = keep.file("routeless.fmd");
        e.svc.files.answers = {file};
        e.m().run("M_SAVE_AS");
    }
    Harness h(file);
    ASSERT_EQ(h.def.DefinitionHeader.sNumNode, 3);
    ASSERT_EQ(h.def.DefinitionHeader.sNumControl, 0);
    ASSERT_EQ(h.def.NodeDefs(2).sSibling, 0) << "no layout numbers without routes";
    // Reports whether the menu would have offered Delete, but runs the command in either case.
    // This also tests the command's own refusal when the menu item is disabled.
    auto deleteOnly = [&](int node) {
        h.selectOnly({node});
        // The item's state is worked out when the menu is about to open, so the signal is sent by
        // hand after the selection has changed.
        emit h.m().menu("M_EDIT")->aboutToShow();
        const bool enabled = h.m().item("M_DELETE")->isEnabled();
        h.svc.messages.asked.clear();
        h.svc.messages.answers = {MsgAnswer::Yes};
        h.m().run("M_DELETE");
        return enabled;
    };
    EXPECT_TRUE(deleteOnly(2));
    EXPECT_EQ(h.texts(), std::vector<std::string>{EditCommands::kDeleteQuestion});
    ASSERT_EQ(h.def.DefinitionHeader.sNumNode, 2);
    EXPECT_EQ(h.c().NodeLabel(3), nullptr);
    // The third approver has moved up to index 2, and its label must show its caption there.
    EXPECT_EQ(label::caption(h.c().NodeLabel(2)->ctl), "Cy");
    h.expectLabelsFollowTheMarks();
    // The start node goes only when it is the last one.
    EXPECT_FALSE(deleteOnly(1));
    EXPECT_EQ(h.texts(), (std::vector<std::string>{EditCommands::kDeleteQuestion, EditCommands::kOnRoute}));
    EXPECT_EQ(h.def.DefinitionHeader.sNumNode, 2);
    h.expectLabelsFollowTheMarks();
    // With the other node gone, node 1 is the last one and may be deleted although it is the start
    // node.
    EXPECT_TRUE(deleteOnly(2));
    EXPECT_TRUE(deleteOnly(1));
    EXPECT_EQ(h.def.DefinitionHeader.sNumNode, 0);
    // A new node is the start node again.
    h.addApprover("Dee");
    // Deleting everything must leave the definition usable: the next node added has to become the
    // start node.
    EXPECT_EQ(fieldText(h.def.DefinitionHeader.szStartNode), fieldText(h.def.NodeDefs(1).szNodeName));
}

TEST(EditCommands, RouteDialogRefusesOncePerChoiceNeverOnFocus) {
    // A start node that names no node (as a damaged file may hold): every
    // From choice of a new route is refused.
    TempDir keep;
    Harness h(keep.file("none.fmd"));
    h.addApprover("Ann");
    h.addApprover("Bea");
    setField(h.def.DefinitionHeader.szStartNode, "GONE");
    h.svc.messages.asked.clear();
    // Starts at a value that the check cannot accept, so a step that did not run fails instead of
    // looking like no messages.
    std::size_t afterFocus = 99;
    inModal([&](QWidget *dlg) {
        auto *from = child<QListWidget>(dlg, "FromNode");
        ASSERT_EQ(from->currentRow(), -1);
        // The list takes the focus again and again, as it does after each
        // message box.
        auto refocus = [from] {
            // Each round sends focus out and in for three different reasons, because a message
            // box, a tab key and a window change report different ones.
            for (Qt::FocusReason why : {Qt::TabFocusReason, Qt::ActiveWindowFocusReason, Qt::OtherFocusReason}) {
                QFocusEvent out(QEvent::FocusOut, why), in(QEvent::FocusIn, why);
                QApplication::sendEvent(from, &out);
                QApplication::sendEvent(from, &in);
            }
        };
        refocus();
        afterFocus = h.svc.messages.asked.size();
        from->setCurrentRow(1);  // a choice: one refusal, and the choice undone
        EXPECT_EQ(from->currentRow(), -1);
        // A second round after the refusal shows that regaining the focus does not repeat the
        // message.
        refocus();
        press(dlg, "C_CANCEL");
    });
    h.m().run("M_ADD_CONTROL");
    EXPECT_EQ(afterFocus, 0u);
    // One choice and two rounds of focus changes give exactly one message.
    EXPECT_EQ(h.texts(),
              std::vector<std::string>{"ZEL6528 A route that does not start from a begin node cannot be added."});
}

// ---- dialogs from the menus --------------------------------------------------------

TEST(Commands, EachOpensItsDialogAndActivatesTheWindowAfter) {
    // The close button differs between dialogs, even in the case of its letters, and is looked up
    // by its exact object name.
    struct Case {
        const char *command, *dialog, *close;
        std::function<void(Harness &)> arrange;
    } cases[] = {
        {"M_FIELD", "FieldDefList", "C_CLOSE", {}},
        {"M_FORM_INFO", "FormInfo", "C_CANCEL", {}},
        {"M_LAYOUT", "LayoutInfo", "C_Close", {}},
        {"M_SCREEN_SETTING", "Setting", "C_CLOSE", {}},
        {"M_VERSION", "VERSION", "C_OK", {}},
        {"M_OPEN_SERVER", "OpnSvFmd", "C_Close", {}},
        {"M_CREATE_BLANK_FORM", "CreateBlankForm", "C_CANCEL",
         [](Harness &h) { setField(h.def.DefinitionHeader.szFormID, "ABCDEAAA"); }},
    };
    Harness h;
    for (const Case &c : cases) {
        SCOPED_TRACE(c.command);
        // Most cases have no preparation, and calling an empty std::function would throw.
        if (c.arrange) c.arrange(h);
        std::string opened;
        inModal([&](QWidget *dlg) {
            opened = dlg->objectName().toStdString();
            // Plants a value that activation does not produce. Finding 2 afterwards shows that the
            // window was activated after the dialog closed and not before.
            h.def.DialogRC = 7;
            press(dlg, c.close);
        });
        h.m().run(c.command);
        EXPECT_EQ(opened, c.dialog);
        EXPECT_EQ(h.def.DialogRC, 2) << "activated afterwards";
        EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
    }
    // Opening a server definition and creating a blank form both need the session, and the same
    // harness runs both.
    EXPECT_EQ(h.bridge.calls["ZELIVBLedraInit"], 1) << "one session for every server command";
    // The same dialog object serves every use.
    FieldDefList *list = h.d->fieldList();
    inModal([](QWidget *dlg) { press(dlg, "C_CLOSE"); });
    h.m().run("M_FIELD");
    EXPECT_EQ(h.d->fieldList(), list);
}

TEST(Commands, RegisterInServerChecksTheDefinitionFirst) {
    Harness h;
    // An empty title makes the definition unfit for registration.
    setField(h.def.DefinitionHeader.szTitle, "");
    h.m().run("M_UPLOAD");
    ASSERT_FALSE(h.texts().empty());
    EXPECT_EQ(h.texts()[0].substr(0, 3), "ZEL");
    EXPECT_EQ(h.bridge.calls["ZELIVBLedraInit"], 0) << "refused before the session";
    // The command loads the dialog before the check runs, so the object may exist; what matters is
    // that it is not shown.
    EXPECT_TRUE(h.d->registForm() == nullptr || !h.d->registForm()->isVisible());
}

TEST(Commands, ExitEndsTheSessionThatWasStarted) {
    Harness h;
    // The term callback runs on exit even without a session, and must then not reach the bridge.
    h.m().run("M_EXIT");
    EXPECT_EQ(h.bridge.calls["ZELIVBLedraTerm"], 0) << "no session, nothing to end";
    Harness s;
    // Closing the dialog does not end the session, so it is still open when the program exits.
    inModal([](QWidget *dlg) { press(dlg, "C_Close"); });
    s.m().run("M_OPEN_SERVER");
    ASSERT_EQ(s.def.SessionState, 1);
    s.m().run("M_EXIT");
    EXPECT_EQ(s.bridge.calls["ZELIVBLedraTerm"], 1);
    EXPECT_EQ(s.def.SessionState, 0);
}

// ---- About box -----------------------------------------------------------------------

TEST(AboutBox, ShowsTheVersionAndRevealsTheDebugMenu) {
    Harness h;
    QAction *debug = h.m().item("M_DEBUG");
    ASSERT_FALSE(debug->isVisible());
    std::vector<std::string> lines;
    std::vector<bool> seen;
    inModal([&](QWidget *dlg) {
        auto *box = static_cast<VERSION *>(dlg);
        EXPECT_EQ(box->windowTitle(), "About Form Definition Program");
        for (QLabel *l : box->Label1) lines.push_back(l->text().toStdString());
        // Clicking a version label with Shift and Ctrl shows the debug menu, and holding Alt as
        // well hides it. The three clicks therefore give shown, hidden, shown. The first goes to
        // the second label and the others to the first, so both labels are covered.
        click(box->Label1[1], Qt::ShiftModifier | Qt::ControlModifier);
        seen.push_back(debug->isVisible());
        click(box->Label1[0], Qt::ShiftModifier | Qt::ControlModifier | Qt::AltModifier);
        seen.push_back(debug->isVisible());
        click(box->Label1[0], Qt::ControlModifier | Qt::ShiftModifier);
        seen.push_back(debug->isVisible());
        // Pressed directly, because the box must close for the command to return.
        box->C_OK->click();
    });
    h.m().run("M_VERSION");
    EXPECT_EQ(lines, (std::vector<std::string>{"Quorvane Form Definition Program", "Version 2.3.0"}));
    EXPECT_EQ(seen, (std::vector<bool>{true, false, true}));
    EXPECT_FALSE(h.d->versionBox()->isVisible());
    // The menu stays visible after the box has closed, until it is hidden by its own command.
    EXPECT_TRUE(debug->isVisible());
    h.m().run("M_HIDE_DEBUG");
    EXPECT_FALSE(debug->isVisible());
}

// ---- debugging windows -----------------------------------------------------------------

TEST(DebugWindows, VariableShowsTheCurrentValueOfKnownNames) {
    Harness h;
    // Set before the window opens, so the value shown must come from the live definition.
    h.def.NIndex = 4;
    h.m().run("M_DEBUG_VARIABLE");
    DebugVariable *v = h.d->debugWindows().variable();
    ASSERT_NE(v, nullptr);
    EXPECT_TRUE(v->isVisible());
    EXPECT_FALSE(v->isModal());
    EXPECT_EQ(v->NameList->count(), 45);
    EXPECT_EQ(v->NameList->currentText(), "szFileName");
    EXPECT_EQ(v->ValueList->count(), 0) << "a name without a value shows nothing";
    struct Case {
        const char *name, *value;
    } cases[] = {{"CurrentFN", ZELDESK_FIXTURE_DIR "/sample.fmd"},
                 {"NIndex", "4"},
                 {"NodeLabelWidth", "1000"},
                 {"XSpace", "300"},
                 {"NeedToSave", "0"}};
    // The names are chosen one after another in the same window, and each choice must replace the
    // earlier value: one row, not a growing list.
    for (const Case &c : cases) {
        v->NameList->setCurrentIndex(v->NameList->findText(c.name));
        ASSERT_EQ(v->ValueList->count(), 1) << c.name;
        EXPECT_EQ(v->ValueList->item(0)->text().toStdString(), c.value);
    }
    v->NameList->setCurrentIndex(v->NameList->findText("YSpace"));
    EXPECT_EQ(v->ValueList->count(), 0);
    v->C_UNLOAD->click();
    h.m().run("M_DEBUG_VARIABLE");
    EXPECT_NE(h.d->debugWindows().variable(), v) << "unloaded, then loaded again";
}

TEST(DebugWindows, FormListsEveryKindRecordByRecord) {
    Harness h;
    h.m().run("M_DEBUG_FORM");
    DebugForm *f = h.d->debugWindows().form();
    ASSERT_NE(f, nullptr);
    EXPECT_EQ(f->PartList->currentText(), "Header");
    EXPECT_EQ(f->NumPart->text(), "1");
    EXPECT_EQ(f->PartValue[0]->item(0)->text(), "sCannotIssue");
    // For the header, one list holds the field names and the other their values in the same order,
    // so row 15 of the second is the title.
    EXPECT_EQ(f->PartValue[0]->count(), 30);
    EXPECT_EQ(f->PartValue[1]->item(15)->text(), "Purchase Order");  // szTitle
    f->PartList->setCurrentIndex(f->PartList->findText("Node"));
    EXPECT_EQ(f->NumPart->text(), "5");
    // One heading and five nodes make six rows. Because of the heading, the row number equals the
    // node number: row 3 is NODE3.
    ASSERT_EQ(f->PartValue[0]->count(), 6);
    EXPECT_EQ(f->PartValue[0]->item(0)->text(), "S NodeName(Type)");
    EXPECT_EQ(f->PartValue[0]->item(3)->text(), "0 NODE3(R)");
    EXPECT_EQ(f->PartValue[1]->item(3)->text(), "0 PROGRAM1");
    f->PartList->setCurrentIndex(f->PartList->findText("Control"));
    // Routes show their two end nodes, From before To.
    EXPECT_EQ(f->PartValue[1]->item(1)->text(), "NODE1/NODE2");

    // An empty definition: the headings alone.
    Harness e(h.dir.file("none.fmd"));
    e.m().run("M_DEBUG_FORM");
    DebugForm *g = e.d->debugWindows().form();
    // The loop starts at 1 to pass over the header, which has one record even in an empty
    // definition.
    for (int i = 1; i < g->PartList->count(); ++i) {
        g->PartList->setCurrentIndex(i);
        EXPECT_EQ(g->NumPart->text(), "0") << g->PartList->currentText().toStdString();
        EXPECT_EQ(g->PartValue[0]->count(), 1);
    }
}

TEST(DebugWindows, ControlListShowsPropertiesByKind) {
    Harness h;
    h.m().run("M_DEBUG_CONTROL");
    DebugControl *c = h.d->debugWindows().control();
    ASSERT_NE(c, nullptr);
    // Finds a control by its full tag, which must occur exactly once, and gives -1 when it is
    // absent.
    auto row = [&](const char *tag) {
        auto found = c->ControlList->findItems(tag, Qt::MatchExactly);
        EXPECT_EQ(found.size(), 1) << tag;
        return found.isEmpty() ? -1 : c->ControlList->row(found[0]);
    };
    // Names and values are parallel lists, so the row of the name is also the row of its value. A
    // property that is not listed gives a question mark, which no expected value matches.
    auto value = [&](const char *name) -> std::string {
        for (int i = 0; i < c->PName->count(); ++i)
            if (c->PName->item(i)->text() == name) return c->PValue->item(i)->text().toStdString();
        return "?";
    };
    c->ControlList->setCurrentRow(row("NodeLabel(3)"));
    EXPECT_EQ(value("Caption"), "Check Stock");
    EXPECT_EQ(value("Index"), "3");
    EXPECT_EQ(value("Visible"), "True");
    EXPECT_EQ(value("Width"), "1000");
    // A menu item has other properties than a label, for example Checked, so the list must be
    // rebuilt for each kind.
    c->ControlList->setCurrentRow(row("M_ZOOM100"));
    EXPECT_EQ(value("Caption"), "100%");
    EXPECT_EQ(value("Checked"), "True");
    // A control without listed properties must clear the rows left by the one before.
    c->ControlList->setCurrentRow(row("HScroll1"));
    EXPECT_EQ(c->PName->count(), 0);
    c->C_CLOSE->click();
    EXPECT_FALSE(c->isVisible());
    h.m().run("M_DEBUG_CONTROL");
    EXPECT_EQ(h.d->debugWindows().control(), c) << "Close only hides it";
}

TEST(DebugWindows, FormIDChangesTheRegistrationStateAndMarksAChange) {
    Harness h;
    setField(h.def.DefinitionHeader.szFormID, "ABCDEAAA");
    h.m().run("M_CHANGE_FORMID");
    DebugFID *f = h.d->debugWindows().formID();
    ASSERT_NE(f, nullptr);
    EXPECT_EQ(f->FormID->text(), "ABCDEAAA");
    // Blanks count as no form ID, so the stored field becomes empty.
    f->FormID->setText("  ");
    f->C_OK->click();
    EXPECT_EQ(fieldText(h.def.DefinitionHeader.szFormID), "");
    EXPECT_EQ(h.def.NeedToSave, True);
    EXPECT_EQ(h.def.NeedToRegist, True);
    // Save now writes the local file, without the server question.
    h.def.CurrentFN = h.dir.file("saved.fmd");
    h.m().run("M_SAVE");
    EXPECT_TRUE(h.svc.messages.asked.empty());
    EXPECT_TRUE(std::filesystem::exists(h.def.CurrentFN));

    h.m().run("M_CHANGE_FORMID");
    // The window is fetched again after each command and the earlier pointer is not relied on.
    f = h.d->debugWindows().formID();
    f->FormID->setText("XYZ");
    f->C_CANCEL->click();
    EXPECT_EQ(fieldText(h.def.DefinitionHeader.szFormID), "");
    EXPECT_EQ(h.def.NeedToSave, False) << "saved above; Cancel changes nothing";
    h.m().run("M_CHANGE_FORMID");
    // OK is pressed without editing. The save above cleared the flag, so a needless mark would
    // show here.
    h.d->debugWindows().formID()->C_OK->click();
    EXPECT_EQ(h.def.NeedToSave, False) << "the same form ID is no change";

    h.m().run("M_DEBUG_TQ");
    DebugTQ *t = h.d->debugWindows().tq();
    ASSERT_NE(t, nullptr);
    EXPECT_EQ(t->windowTitle(), "Tavrin");
    EXPECT_EQ(t->NameList->count() + t->ValueList->count(), 0);
}

}  // namespace
