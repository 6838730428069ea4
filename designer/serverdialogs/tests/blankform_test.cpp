/*
 * Drives the blank-form dialog against a temporary form server, with scripted answers to its
 * messages and failures injected at the bridge. A test seeds and registers a definition where it
 * needs one, chooses a server, walks the directory list to a database and presses OK. It then
 * compares the messages shown, the bridge calls counted, the database contents and the files left
 * on disk. Each harness owns its server and directory, so no state passes from one case to the
 * next.
 */
#include <gtest/gtest.h>

#include <QComboBox>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <filesystem>
#include <functional>

#include "createblankform.h"
#include "harness.h"

using namespace sdtest;
namespace fs = std::filesystem;

namespace {

// The harness's usual server description with one more database a directory deeper, so that
// browsing has three levels: the top, Quorvane and Sub.
std::string Nested() {
    return ledra::testing::LocalDescription() +
           "\ndatabase \"Quorvane\\Sub\\DEEP.LDB\" title \"Deep\" info \"Deep forms\"\n";
}

// Runs in the harness's own directory, so a file made under a relative name, such as $$TEMP$$,
// lands where the tests look for it. The destructor body runs before the base class removes that
// directory, so the process has already left it by then.
struct BlankHarness : Harness {
    BlankHarness() : Harness(Nested()) {
        cwd = fs::current_path();
        fs::current_path(dir);
    }
    ~BlankHarness() { fs::current_path(cwd); }
    fs::path cwd;
    CreateBlankForm dialog{ctx, zeld};

    std::vector<std::string> rows() const {
        std::vector<std::string> r;
        for (int i = 0; i < dialog.DrawerList->count(); ++i)
            r.push_back(dialog.DrawerList->item(i)->text().toStdString());
        return r;
    }
    // Selects the entry shown as text and presses OK.
    void enter(const std::string &text) {
        auto items = dialog.DrawerList->findItems(QString::fromStdString(text), Qt::MatchExactly);
        // Exactly one match is required, since an ambiguous or absent entry would select the wrong
        // thing. ASSERT leaves this helper only; the calling test goes on.
        ASSERT_EQ(items.size(), 1) << text;
        dialog.DrawerList->setCurrentItem(items[0]);
        // Selecting an item from code does not emit itemClicked, so the slot is called by hand;
        // chooseServer does the same for the activated signal of the combo box.
        dialog.on_DrawerList_itemClicked(items[0]);
        dialog.C_OK->click();
    }
    void chooseServer(int index) {
        dialog.CabinetList->setCurrentIndex(index);
        dialog.on_CabinetList_activated(index);
    }
};

// Array indexes count from 1 here, and a plain field takes index 1. The record is zeroed first, so
// members not set below hold no stray bytes.
void addValue(Definition &d, const char *field, int16_t index, const char *value) {
    FmdFieldInitialValue v;
    std::memset(&v, 0, sizeof v);
    setField(v.szFieldName, field);
    setField(v.szValue, value);
    v.sArrayIndex = index;
    d.AppendRecord(d.FieldInitialValues, v);
}

void addTextArray(Definition &d, const char *id, int16_t size) {
    d.AddFieldRecord();
    FmdFieldDef &f = d.FieldDefs(d.FieldDefs.count());
    setField(f.szFieldName, id);
    setField(f.szType, "STRING");
    f.sWidth = 10;
    f.sArraySize = size;
}

}  // namespace

TEST(CreateBlankForm, BrowsesDirectoriesAndBack) {
    BlankHarness h;
    // No definition is registered in this test, so the session that registerDefinition would open
    // is opened directly.
    ASSERT_EQ(h.session.EnsureServerSession(), 1);
    h.dialog.activate();
    ASSERT_EQ(h.dialog.CabinetList->count(), 2);
    EXPECT_EQ(h.dialog.CabinetList->itemText(0), "Local");
    EXPECT_EQ(h.dialog.resourceIDList()[0], "");
    EXPECT_FALSE(h.dialog.C_OK->isEnabled());

    h.chooseServer(1);
    EXPECT_TRUE(h.dialog.C_OK->isEnabled());
    h.dialog.C_OK->click();  // no entry selected: the top directory
    EXPECT_EQ(h.rows(), std::vector<std::string>{"[Quorvane]"});
    EXPECT_EQ(h.bridge.dbLists.back().first, "Local/Quorvane");

    h.enter("[Quorvane]");
    EXPECT_EQ(h.dialog.depth(), 2);
    std::vector<std::string> level2 = h.rows();
    ASSERT_FALSE(level2.empty());
    EXPECT_EQ(level2.back(), "[..]");
    EXPECT_NE(std::find(level2.begin(), level2.end(), "[Sub]"), level2.end());
    EXPECT_NE(std::find(level2.begin(), level2.end(), "Blank forms"), level2.end());  // the Info text

    h.enter("[Sub]");
    EXPECT_EQ(h.rows(), (std::vector<std::string>{"Deep forms", "[..]"}));
    EXPECT_EQ(h.dialog.depth(), 3);
    auto up = h.dialog.DrawerList->findItems("[..]", Qt::MatchExactly);
    // A click alone only shows the target in PathName. The list stays at Sub until OK, which is
    // why the next enter moves up one level and not two.
    h.dialog.on_DrawerList_itemClicked(up[0]);
    EXPECT_EQ(h.dialog.PathName->text().toStdString(), h.dialog.currentDirectory() + "\\..");

    h.enter("[..]");
    EXPECT_EQ(h.rows(), level2);
    h.enter("[..]");
    EXPECT_EQ(h.rows(), std::vector<std::string>{"[Quorvane]"});
    EXPECT_EQ(h.dialog.depth(), 1);
    EXPECT_EQ(h.dialog.currentDirectory(), "");

    // "Local" lists the local machine under the empty server name.
    h.chooseServer(0);
    // Choosing another server empties the list at once; its databases are asked for only on OK.
    EXPECT_TRUE(h.rows().empty());
    h.dialog.C_OK->click();
    EXPECT_EQ(h.bridge.dbLists.back().first, "");
    EXPECT_TRUE(h.texts().empty()) << h.texts()[0];
}

TEST(CreateBlankForm, CreatesTheDocumentWithInitialValuesAndPlatformForms) {
    BlankHarness h;
    SeedDefinition(h.def, h.layoutFile("s.xls", "x"));
    AddLayout(h.def, "QLF", "C", "");
    // Slot 2 of ITEM gets no value, so it must yield no item at all, not an empty one.
    addTextArray(h.def, "ITEM", 3);
    addValue(h.def, "ITEM", 1, "first");
    addValue(h.def, "ITEM", 3, "third");
    // An ID of 15 bytes: the platform form cuts it to 12 before the suffix.
    addTextArray(h.def, "LONGFIELDNAME12", 2);
    addValue(h.def, "LONGFIELDNAME12", 2, "second");
    addValue(h.def, "AMOUNT", 1, "120");
    addValue(h.def, "DAY", 1, "20240131000000");
    h.services.messages.answers = {MsgAnswer::Yes};  // the second platform form: overwrite
    ASSERT_TRUE(h.registerDefinition());
    h.services.messages.asked.clear();

    // Queued before the command, because the command blocks in the modal dialog until these steps,
    // run from its event loop, have finished.
    inModal([&] {
        h.chooseServer(1);
        h.dialog.C_OK->click();
        h.enter("[Quorvane]");
        h.enter("Blank forms");
    });
    CreateBlankFormCommand(h.ctx, h.dialog);

    EXPECT_EQ(h.def.DialogRC, 1);
    EXPECT_FALSE(h.dialog.isVisible());
    EXPECT_EQ(h.texts(), std::vector<std::string>{"ZEL6536 A blank form was registered in the database Blank forms."});
    EXPECT_TRUE(h.temporaryLeftovers().empty());
    EXPECT_FALSE(fs::exists(h.dir / "$$TEMP$$"));
    struct Want {
        std::string name, value;
        int16_t type;
    };
    // The items come in field order, AMOUNT and DAY from the seed first, although their values
    // were added last. Suffixes count from 0: ITEM index 1 becomes ITEM_00 and index 3 becomes
    // ITEM_02. LONGFIELDNAME12 is cut to LONGFIELDNAM and its index 2 gives _01. The types follow
    // the fields: 1 for STRING, 2 for INTEGER, 3 for DATE.
    std::vector<Want> want = {{"AMOUNT", "120", 2},
                              {"DAY", "20240131000000", 3},
                              {"ITEM_00", "first", 1},
                              {"ITEM_02", "third", 1},
                              {"LONGFIELDNAM_01", "second", 1}};
    ASSERT_EQ(h.bridge.items.size(), want.size());
    for (std::size_t i = 0; i < want.size(); ++i) {
        EXPECT_EQ(h.bridge.items[i].name, want[i].name);
        EXPECT_EQ(h.bridge.items[i].value, want[i].value);
        EXPECT_EQ(h.bridge.items[i].type, want[i].type);
    }
    // One call for each of the two platform-form layouts, even though both name the same form.
    EXPECT_EQ(h.bridge.ledraForms, (std::vector<std::string>{"Expense", "Expense"}));
    EXPECT_EQ(h.bridge.calls["ZELIVBEndPutBlankform"], 1);
}

// A failure on the way is reported and leaves no document in the database,
// no success message and no temporary file.
TEST(CreateBlankForm, FailuresAlongTheWay) {
    // AMOUNT and DAY make two items when nothing fails. A failure at the first item stops after
    // one call, and the call that fails is itself counted, hence ends is 1 in the last case. The
    // refused date has 13 digits, one short of the 14 in the others, so it fails at the second
    // item without a scripted fault.
    struct Case {
        const char *what, *call;  // call: the bridge call that fails, else none
        const char *day;          // DAY's initial value
        int items, ends;          // item calls made, end calls made
    } cases[] = {
        {"start fails", "ZELIVBStartPutBlankform", "20240101000000", 0, 0},
        {"an item fails", "ZELIVBSetUserItem", "20240101000000", 1, 0},
        {"a date the server refuses", nullptr, "2024010100000", 2, 0},
        {"the platform form fails", "ZELIVBSetLedraForm", "20240101000000", 2, 0},
        {"end fails", "ZELIVBEndPutBlankform", "20240101000000", 2, 1},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        BlankHarness h;
        SeedDefinition(h.def, h.layoutFile("s.xls", "x"));
        addValue(h.def, "AMOUNT", 1, "1");
        addValue(h.def, "DAY", 1, c.day);
        ASSERT_TRUE(h.registerDefinition());
        h.services.messages.asked.clear();
        h.services.messages.answers = {MsgAnswer::No};
        // Scripted only after the registration, so the fault meets the first such call made by the
        // dialog.
        if (c.call) h.bridge.failAt(c.call, 1, 1);
        const std::vector<std::string> forms = ServerContents(h.server, {"QVFORMS.LDB"});
        h.dialog.activate();
        h.chooseServer(1);
        h.dialog.C_OK->click();
        h.enter("[Quorvane]");
        h.enter("Blank forms");
        // One message in all: a failure must not be reported again by a later step, nor followed
        // by the success text.
        ASSERT_EQ(h.texts().size(), 1u);
        EXPECT_EQ(h.texts()[0].substr(0, 7), c.call ? "ZEL6541" : "ZEL6508");
        EXPECT_EQ(h.bridge.calls["ZELIVBSetUserItem"], c.items);
        EXPECT_EQ(h.bridge.calls["ZELIVBEndPutBlankform"], c.ends);
        EXPECT_EQ(ServerContents(h.server, {"QVFORMS.LDB"}), forms);
        EXPECT_EQ(h.def.DialogRC, 2);
        EXPECT_TRUE(h.temporaryLeftovers().empty());
        EXPECT_FALSE(fs::exists(h.dir / "$$TEMP$$"));
    }
}

// A definition the blank-form file cannot hold stops before the server:
// no route from the start node, or an array whose slots pass what a record
// can count (its loop ends at the 16-bit top).
TEST(CreateBlankForm, UnwritableDefinitionStopsBeforeTheServer) {
    // The seed holds a single route, from N1 to N2, and starts at N1. Moving the route's origin to
    // N2 leaves the start node with no way out.
    const std::function<void(Definition &)> cases[] = {
        [](Definition &d) { setField(d.ControlDefs(1).szFromNode, "N2"); },
        [](Definition &d) {
            addTextArray(d, "BIG", 32767);
            addValue(d, "BIG", 32767, "last");
        },
    };
    for (const auto &spoil : cases) {
        BlankHarness h;
        SeedDefinition(h.def, h.layoutFile("s.xls", "x"));
        spoil(h.def);
        ASSERT_EQ(h.session.EnsureServerSession(), 1);
        h.services.messages.answers = {MsgAnswer::No};
        h.dialog.activate();
        h.chooseServer(1);
        h.dialog.C_OK->click();
        h.enter("[Quorvane]");
        h.enter("Blank forms");
        ASSERT_EQ(h.services.messages.asked.size(), 1u);
        // The message comes from writing the file, and the count of zero below shows that the
        // server was not asked to start a document.
        EXPECT_EQ(h.services.messages.asked[0].caption, "Save File");
        EXPECT_EQ(h.bridge.calls["ZELIVBStartPutBlankform"], 0);
        EXPECT_EQ(h.def.DialogRC, 2);
        EXPECT_TRUE(h.temporaryLeftovers().empty());
    }
}

// A server that has gone away, before its databases are listed or after:
// the listing and the creation each say once that it cannot be reached,
// naming the server chosen.
TEST(CreateBlankForm, ServerThatIsGoneIsSaid) {
    BlankHarness h;
    SeedDefinition(h.def, h.layoutFile("s.xls", "x"));
    ASSERT_TRUE(h.registerDefinition());
    h.services.messages.asked.clear();
    h.dialog.activate();
    h.chooseServer(1);
    const std::string gone =
        "ZEL6591 The form server " + h.dialog.CabinetList->currentText().toStdString() + " cannot be reached.";
    // Renaming the folder makes the server unreachable while the session stays open, and lets it
    // come back unchanged.
    const fs::path folder = h.server.serverDir(), away = folder.string() + ".away";
    fs::rename(folder, away);
    h.dialog.C_OK->click();
    EXPECT_EQ(h.texts(), std::vector<std::string>{gone});
    fs::rename(away, folder);
    // The dialog survives the failed listing, so a second OK lists the databases again without
    // choosing the server anew.
    h.dialog.C_OK->click();
    h.enter("[Quorvane]");
    fs::rename(folder, away);
    h.enter("Blank forms");
    // The messages were not cleared in between: the first is from the listing, the second from the
    // creation.
    EXPECT_EQ(h.texts(), (std::vector<std::string>{gone, gone}));
    EXPECT_EQ(h.def.DialogRC, 2);
    fs::rename(away, folder);
}
