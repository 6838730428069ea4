#include <gtest/gtest.h>

#include <QComboBox>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <filesystem>

#include "createblankform.h"
#include "harness.h"

using namespace sdtest;
namespace fs = std::filesystem;

namespace {

std::string Nested() {
    return ledra::testing::LocalDescription() +
           "\ndatabase \"Quorvane\\Sub\\DEEP.LDB\" title \"Deep\" info \"Deep forms\"\n";
}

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
        for (int i = 0; i < dialog.DrawerList->count(); ++i) r.push_back(dialog.DrawerList->item(i)->text().toStdString());
        return r;
    }
    // Selects the entry shown as text and presses OK.
    void enter(const std::string &text) {
        auto items = dialog.DrawerList->findItems(QString::fromStdString(text), Qt::MatchExactly);
        ASSERT_EQ(items.size(), 1) << text;
        dialog.DrawerList->setCurrentItem(items[0]);
        dialog.on_DrawerList_itemClicked(items[0]);
        dialog.C_OK->click();
    }
    void chooseServer(int index) {
        dialog.CabinetList->setCurrentIndex(index);
        dialog.on_CabinetList_activated(index);
    }
};

void addValue(Definition &d, const char *field, int16_t index, const char *value) {
    FmdFieldInitialValue v;
    std::memset(&v, 0, sizeof v);
    setField(v.szFieldName, field);
    setField(v.szValue, value);
    v.sArrayIndex = index;
    d.AppendRecord(d.FieldInitialValues, v);
}

}  // namespace

TEST(CreateBlankForm, BrowsesDirectoriesAndBack) {
    BlankHarness h;
    ASSERT_EQ(h.session.EnsureServerSession(), 1);
    h.dialog.activate();
    ASSERT_EQ(h.dialog.CabinetList->count(), 2);
    EXPECT_EQ(h.dialog.CabinetList->itemText(0), "Local");
    EXPECT_EQ(h.dialog.ResourceIDList[0], "");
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
    EXPECT_TRUE(h.rows().empty());
    h.dialog.C_OK->click();
    EXPECT_EQ(h.bridge.dbLists.back().first, "");
    EXPECT_TRUE(h.texts().empty()) << h.texts()[0];
}

TEST(CreateBlankForm, CreatesTheDocumentWithInitialValuesAndPlatformForms) {
    BlankHarness h;
    SeedDefinition(h.def, h.layoutFile("s.xls", "x"));
    AddLayout(h.def, "QLF", "C", "");
    h.def.AddFieldRecord();
    FmdFieldDef &arr = h.def.FieldDefs(h.def.FieldDefs.count());
    setField(arr.szFieldName, "ITEM");
    setField(arr.szType, "STRING");
    arr.sWidth = 10;
    arr.sArraySize = 3;
    addValue(h.def, "ITEM", 1, "first");
    addValue(h.def, "ITEM", 3, "third");
    addValue(h.def, "AMOUNT", 1, "120");
    addValue(h.def, "DAY", 1, "20240131000000");
    h.services.messages.answers = {MsgAnswer::Yes};  // the second platform form: overwrite
    ASSERT_TRUE(h.registerDefinition());
    h.services.messages.asked.clear();

    inModal([&] {
        h.chooseServer(1);
        h.dialog.C_OK->click();
        h.enter("[Quorvane]");
        h.enter("Blank forms");
    });
    CreateBlankFormCommand(h.ctx, h.dialog);

    EXPECT_EQ(h.def.DialogRC, 1);
    EXPECT_FALSE(h.dialog.isVisible());
    EXPECT_EQ(h.texts(),
              std::vector<std::string>{"ZEL6536 A blank form was registered in the database Blank forms."});
    EXPECT_FALSE(fs::exists(h.dir / "$$TEMP$$"));
    struct Want {
        std::string name, value;
        int16_t type;
    };
    std::vector<Want> want = {{"AMOUNT", "120", 2}, {"DAY", "20240131000000", 3}, {"ITEM_00", "first", 1}, {"ITEM_02", "third", 1}};
    ASSERT_EQ(h.bridge.items.size(), want.size());
    for (std::size_t i = 0; i < want.size(); ++i) {
        EXPECT_EQ(h.bridge.items[i].name, want[i].name);
        EXPECT_EQ(h.bridge.items[i].value, want[i].value);
        EXPECT_EQ(h.bridge.items[i].type, want[i].type);
    }
    EXPECT_EQ(h.bridge.ledraForms, (std::vector<std::string>{"Expense", "Expense"}));
    EXPECT_EQ(h.bridge.calls["ZELIVBEndPutBlankform"], 1);
}

TEST(CreateBlankForm, FailuresAlongTheWay) {
    struct Case {
        const char *call;
        const char *firstText;  // the report's message
        bool created;           // the success message follows
    } cases[] = {
        {"ZELIVBStartPutBlankform", "ZEL6541", false},
        {"ZELIVBSetUserItem", "ZEL6541", true},
        {"ZELIVBEndPutBlankform", "ZEL6541", false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.call);
        BlankHarness h;
        SeedDefinition(h.def, h.layoutFile("s.xls", "x"));
        addValue(h.def, "AMOUNT", 1, "1");
        addValue(h.def, "DAY", 1, "20240101000000");
        ASSERT_TRUE(h.registerDefinition());
        h.services.messages.asked.clear();
        h.services.messages.answers = {MsgAnswer::No};
        h.bridge.failAt(c.call, 1, 1);
        h.dialog.activate();
        h.chooseServer(1);
        h.dialog.C_OK->click();
        h.enter("[Quorvane]");
        h.enter("Blank forms");
        ASSERT_FALSE(h.texts().empty());
        EXPECT_EQ(h.texts()[0].substr(0, 7), c.firstText);
        EXPECT_EQ(h.texts().back().substr(0, 7) == "ZEL6536", c.created);
        EXPECT_EQ(h.bridge.calls["ZELIVBSetUserItem"], c.created ? 1 : (c.call == std::string("ZELIVBStartPutBlankform") ? 0 : 2));
        EXPECT_EQ(h.bridge.calls["ZELIVBEndPutBlankform"], c.call == std::string("ZELIVBStartPutBlankform") ? 0 : 1);
    }
}

TEST(CreateBlankForm, UnwritableDefinitionStopsBeforeTheServer) {
    BlankHarness h;
    SeedDefinition(h.def, h.layoutFile("s.xls", "x"));
    setField(h.def.ControlDefs(1).szFromNode, "N2");  // no route leaves the start node
    ASSERT_EQ(h.session.EnsureServerSession(), 1);
    h.services.messages.answers = {MsgAnswer::No};
    h.dialog.activate();
    h.chooseServer(1);
    h.dialog.C_OK->click();
    h.enter("[Quorvane]");
    h.enter("Blank forms");
    ASSERT_EQ(h.services.messages.asked.size(), 1u);
    EXPECT_EQ(h.services.messages.asked[0].caption, "Save File");
    EXPECT_EQ(h.bridge.calls["ZELIVBStartPutBlankform"], 0);
    EXPECT_EQ(h.def.DialogRC, 2);
}
