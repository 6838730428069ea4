/*
 * Drives the dialog that lists, opens and deletes definitions held by the server, using real
 * widgets, a seeded server and scripted answers. A test seeds with registerAs, lists through load
 * or the whole command, selects a row and clicks a button, then checks the edited definition, the
 * texts shown and the bridge's call counts. Seeding and opening work on the same def, so a test
 * alters it in between to tell the two apart. Clicks meant for the open dialog are queued with
 * inModal first, because the command does not return while the dialog is shown.
 */
#include <gtest/gtest.h>

#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <cstring>
#include <filesystem>

#include "harness.h"
#include "opnsvfmd.h"

using namespace sdtest;
namespace fs = std::filesystem;

namespace {

// Harness is the base, so ctx exists before the dialog built on it and outlives it. The callback
// stands in for the server update: it counts the call and returns updateResult, where 0 lets the
// opening go on.
struct OpenHarness : Harness {
    int updates = 0;
    int16_t updateResult = 0;
    OpnSvFmd dialog{ctx, [this](const std::string &) { return ++updates, updateResult; }};

    // Registers the seeded definition under title; returns its form ID.
    std::string registerAs(const std::string &title) {
        // Emptying the four arrays as well lets a test call this twice: otherwise records of the
        // first definition could still be there when SeedDefinition adds the next ones.
        def.ClearDefinition();
        def.ReplaceRecords(def.FieldDefs, {});
        def.ReplaceRecords(def.NodeDefs, {});
        def.ReplaceRecords(def.ControlDefs, {});
        def.ReplaceRecords(def.LayoutDefs, {});
        SeedDefinition(def, layoutFile(title + ".xls", title));
        setField(def.DefinitionHeader.szTitle, title);
        // EXPECT rather than ASSERT, since a fatal assertion needs a function returning void.
        EXPECT_TRUE(registerDefinition());
        return fieldText(def.DefinitionHeader.szFormID);
    }
    void select(int row) { dialog.FmdList->setCurrentRow(row); }
};

}  // namespace

TEST(OpnSvFmd, EmptyDatabaseShowsNoDialog) {
    OpenHarness h;
    OpenServerDefinitionCommand(h.ctx, h.dialog);
    EXPECT_EQ(h.texts(), std::vector<std::string>{"ZEL6558 No form definition is registered."});
    EXPECT_FALSE(h.dialog.loaded());
    EXPECT_FALSE(h.dialog.isVisible());
}

TEST(OpnSvFmd, OpensARegisteredDefinition) {
    OpenHarness h;
    std::string id = h.registerAs("Travel");
    // With this set to True, Open would first ask what to do with the changes.
    h.def.NeedToSave = False;
    h.def.ClearDefinition();

    // Queued now, run inside the loop that the command below starts. An ASSERT that fails in here
    // leaves only the lambda, not the test.
    inModal([&] {
        ASSERT_TRUE(h.dialog.isVisible());
        ASSERT_EQ(h.dialog.FmdList->count(), 1);
        EXPECT_TRUE(h.dialog.FmdListTitle->text().startsWith("Form ID"));
        EXPECT_TRUE(h.dialog.FmdList->item(0)->text().startsWith(QString::fromStdString(id)));
        EXPECT_FALSE(h.dialog.C_Open->isEnabled());
        h.select(0);
        EXPECT_TRUE(h.dialog.C_Open->isEnabled());
        h.dialog.C_Open->click();
    });
    OpenServerDefinitionCommand(h.ctx, h.dialog);

    EXPECT_FALSE(h.dialog.isVisible());
    EXPECT_EQ(fieldText(h.def.DefinitionHeader.szTitle), "Travel");
    EXPECT_EQ(fieldText(h.def.DefinitionHeader.szFormID), id);
    EXPECT_EQ(h.def.FieldDefs.count(), 2);
    ASSERT_EQ(h.def.LayoutDefs.count(), 2);
    // The layout now lives on the server, so no local file belongs to it; the definition likewise
    // gets a file name under which nothing has been written.
    EXPECT_EQ(fieldText(h.def.LayoutDefs(1).szLayoutFile), "");
    EXPECT_FALSE(h.def.CurrentFN.empty());
    EXPECT_FALSE(fs::exists(h.def.CurrentFN));
    EXPECT_EQ(h.def.NeedToRegist, False);
    EXPECT_EQ(h.redraws, 1);
    EXPECT_EQ(fieldText(h.session.FormDef.FormID), id);
    // From the scheme registerDefinition uses by default, prefix A- and five digits: number 1
    // would print as A-00001.
    EXPECT_EQ(fieldText(h.session.FormDef.NumberFormat), "A-%05ld");

    // A second command shows the earlier listing without listing again.
    int starts = h.bridge.calls["ZELIVBStartFDView"];
    inModal([&] { h.dialog.C_Close->click(); });
    OpenServerDefinitionCommand(h.ctx, h.dialog);
    EXPECT_EQ(h.bridge.calls["ZELIVBStartFDView"], starts);
}

TEST(OpnSvFmd, UnsavedChangesAreAskedAbout) {
    // A form ID in the header makes the definition a registered one, and that picks the question:
    // ZEL6555, whose Yes goes through the update callback, or ZEL6510, whose Yes saves to
    // CurrentFN. Cancel keeps the edits and opens nothing.
    struct Case {
        bool registered;
        MsgAnswer answer;
        bool opened;
    } cases[] = {
        {false, MsgAnswer::Cancel, false}, {false, MsgAnswer::No, true}, {false, MsgAnswer::Yes, true},
        {true, MsgAnswer::Cancel, false},  {true, MsgAnswer::Yes, true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(std::to_string(c.registered) + " " + std::to_string(int(c.answer)));
        OpenHarness h;
        h.registerAs("Travel");
        ASSERT_TRUE(h.dialog.load());
        h.def.ClearDefinition();
        setField(h.def.DefinitionHeader.szTitle, "Edited");
        // No definition of this ID has to exist, because the callback never reaches the server.
        setField(h.def.DefinitionHeader.szFormID, c.registered ? "QVF01XXX" : "");
        h.def.CurrentFN = h.file("edited.fmd");
        h.def.NeedToSave = True;
        h.services.messages.asked.clear();
        h.services.messages.answers = {c.answer};
        h.select(0);
        h.dialog.C_Open->click();
        ASSERT_FALSE(h.services.messages.asked.empty());
        EXPECT_EQ(h.services.messages.asked[0].text.substr(0, 7), c.registered ? "ZEL6555" : "ZEL6510");
        EXPECT_EQ(h.services.messages.asked[0].caption, "Open");
        EXPECT_EQ(fieldText(h.def.DefinitionHeader.szTitle), c.opened ? "Travel" : "Edited");
        EXPECT_EQ(h.updates, c.registered && c.answer == MsgAnswer::Yes ? 1 : 0);
        EXPECT_EQ(fs::exists(h.file("edited.fmd")), !c.registered && c.answer == MsgAnswer::Yes);
    }
}

TEST(OpnSvFmd, DeletingTheEditedDefinitionUnregistersIt) {
    OpenHarness h;
    std::string other = h.registerAs("Other");
    std::string mine = h.registerAs("Mine");
    h.def.CurrentFN = "mine.fmd";
    h.def.NeedToSave = False;
    ASSERT_TRUE(h.dialog.load());
    ASSERT_EQ(h.dialog.rowCount(), 2);
    // The listing order is not assumed: if Mine is row 0, the other note is noteIds()[1].
    int row = h.dialog.FmdList->item(0)->text().startsWith(QString::fromStdString(mine)) ? 0 : 1;
    int32_t otherNote = h.dialog.noteIds()[1 - row];

    h.services.messages.answers = {MsgAnswer::No};
    h.select(row);
    h.dialog.C_Delete->click();
    EXPECT_EQ(h.texts().back(), "ZEL6539 Are you sure you want to delete the form definition Mine?");
    EXPECT_EQ(h.dialog.rowCount(), 2);

    // The single scripted answer was used up by the refusal, so this click runs on the message
    // double's own default, which must let the deletion go ahead.
    h.select(row);
    h.dialog.C_Delete->click();
    EXPECT_EQ(h.dialog.rowCount(), 1);
    EXPECT_EQ(h.dialog.FmdList->count(), 1);
    EXPECT_EQ(h.dialog.noteIds()[0], otherNote);
    EXPECT_FALSE(h.dialog.C_Delete->isEnabled());
    ZELIVBFORMDEF rec;
    EXPECT_FALSE(h.fetch(mine, rec));
    EXPECT_TRUE(h.fetch(other, rec));

    // The definition stays open for editing but counts as never registered: no form ID, no file
    // name, and both flags set so that it is saved and registered anew.
    EXPECT_EQ(fieldText(h.def.DefinitionHeader.szFormID), "");
    EXPECT_EQ(h.def.NeedToSave, True);
    EXPECT_EQ(h.def.NeedToRegist, True);
    EXPECT_TRUE(h.def.CurrentFN.empty());
    // The spreadsheet has a local file and the platform form needs none:
    // both are to be stored again.  A layout only on the server is gone.
    ASSERT_EQ(h.def.LayoutDefs.count(), 2);
    EXPECT_EQ(fieldText(h.def.LayoutDefs(1).szExt), "XLS");
    EXPECT_EQ(fieldText(h.def.LayoutDefs(2).szExt), "QLF");
    for (const FmdLayoutDef &l : h.def.LayoutDefs) {
        EXPECT_EQ(fieldText(l.szPlace), "C");
        EXPECT_EQ(fieldText(l.szLayoutName), "");
    }

    // Deleting another definition leaves the edited one alone.
    std::string title = fieldText(h.def.DefinitionHeader.szTitle);
    h.dialog.on_C_Refresh_clicked();
    ASSERT_EQ(h.dialog.rowCount(), 1);
    setField(h.def.DefinitionHeader.szFormID, "QVF01ZZZ");
    h.select(0);
    h.dialog.C_Delete->click();
    EXPECT_EQ(fieldText(h.def.DefinitionHeader.szFormID), "QVF01ZZZ");
    EXPECT_EQ(h.dialog.rowCount(), 0);
}

// A registered definition that does not read back leaves the edited one,
// the registration record and the layouts as they were.
TEST(OpnSvFmd, FailedReadKeepsTheEditedDefinition) {
    OpenHarness h;
    std::string id = h.registerAs("Broken");
    // The server's copy is damaged: a record longer than the reader takes.
    ZELIVBFORMDEF rec = h.session.FormDef;
    char path[ZELB_PATH_WIDTH];
    // The text is split after \x11 because a hex escape takes every hex digit that follows:
    // unsplit, the 40000 would become part of it. The damaged copy then goes through h.bound, past
    // the counting double.
    setRecordField(path, h.layoutFile("broken.fmd",
                                      "30\x11"
                                      "40000\x11"));
    ASSERT_EQ(h.bound.ZELIVBRegistFormdef(&rec, path), 0);
    fs::remove(h.file("broken.fmd"));

    setField(h.def.DefinitionHeader.szTitle, "Edited");
    setField(h.def.LayoutDefs(1).szLayoutFile, h.file("local.xls"));
    h.def.CurrentFN = h.file("edited.fmd");
    h.def.NeedToSave = False;
    // Blanks differ from the registered record, so a fetched record copied in too early would show
    // in the memcmp below.
    std::memset(&h.session.FormDef, ' ', sizeof h.session.FormDef);
    const ZELIVBFORMDEF record = h.session.FormDef;
    const int layouts = h.def.LayoutDefs.count();
    ASSERT_TRUE(h.dialog.load());
    h.services.messages.asked.clear();
    h.services.messages.answers = {MsgAnswer::No};
    h.select(0);
    h.dialog.C_Open->click();

    ASSERT_EQ(h.services.messages.asked.size(), 1u);
    EXPECT_EQ(h.services.messages.asked[0].caption, "Read Form Definition");
    EXPECT_EQ(fieldText(h.def.DefinitionHeader.szTitle), "Edited");
    EXPECT_EQ(h.def.CurrentFN, h.file("edited.fmd"));
    ASSERT_EQ(h.def.LayoutDefs.count(), layouts);
    EXPECT_EQ(fieldText(h.def.LayoutDefs(1).szLayoutFile), h.file("local.xls"));
    EXPECT_EQ(std::memcmp(&h.session.FormDef, &record, sizeof record), 0);
    EXPECT_EQ(h.redraws, 0);
    // TEMP and TMP both name this directory, so a fetched definition file left behind would be
    // found here.
    for (const auto &e : fs::directory_iterator(h.dir)) EXPECT_NE(e.path().extension(), ".FMD") << e.path();
}

TEST(OpnSvFmd, ListFailureIsReportedAndTheViewEnded) {
    OpenHarness h;
    h.registerAs("A");
    h.registerAs("B");
    // Row one arrives and row two fails: the row already read stays listed, and the view is still
    // ended once.
    h.bridge.failAt("ZELIVBListFDView", 2, 13);
    h.dialog.load();
    EXPECT_EQ(h.dialog.rowCount(), 1);
    EXPECT_EQ(h.texts().back().substr(0, 7), "ZEL6549");
    EXPECT_EQ(h.bridge.calls["ZELIVBEndFDView"], 1);

    h.bridge.failAt("ZELIVBGetFormdef", 1, 4);
    h.select(0);
    h.dialog.C_Open->click();
    EXPECT_EQ(h.texts().back().substr(0, 7), "ZEL6543");
    EXPECT_EQ(fieldText(h.def.DefinitionHeader.szTitle), "B");
}

// A server that has gone away is said once by each of listing, opening and
// deleting, naming it.
TEST(OpnSvFmd, ServerThatIsGoneIsSaid) {
    OpenHarness h;
    h.registerAs("Travel");
    h.def.NeedToSave = False;
    const std::string gone = "ZEL6591 The form server CN=Local/O=Quorvane cannot be reached.";
    const fs::path folder = h.server.serverDir(), away = folder.string() + ".away";
    inModal([&] {
        ASSERT_EQ(h.dialog.FmdList->count(), 1);
        fs::rename(folder, away);
        h.services.messages.asked.clear();
        h.dialog.C_Refresh->click();
        EXPECT_EQ(h.texts(), std::vector<std::string>{gone});
        h.dialog.C_Refresh->click();
        EXPECT_EQ(h.texts(), (std::vector<std::string>{gone, gone}));
        fs::rename(away, folder);
        h.dialog.C_Refresh->click();
        ASSERT_EQ(h.dialog.FmdList->count(), 1);
        fs::rename(folder, away);
        h.services.messages.asked.clear();
        h.select(0);
        h.dialog.C_Open->click();
        h.select(0);
        h.dialog.C_Delete->click();
        // One text for Open and one for Delete, so Delete finds the server gone before it asks for
        // confirmation.
        EXPECT_EQ(h.texts(), (std::vector<std::string>{gone, gone}));
        EXPECT_TRUE(h.dialog.isVisible());
        fs::rename(away, folder);
        h.dialog.C_Close->click();
    });
    OpenServerDefinitionCommand(h.ctx, h.dialog);
}
