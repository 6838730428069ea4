#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QLabel>
#include <QPushButton>
#include <cstring>

#include "dialogtest.h"
#include "doubles.h"
#include "fixedtext.h"
#include "layoutinfo.h"

using namespace zeldesk;
using namespace zeldesk::dialogtest;

namespace {

struct FakeServer final : LayoutServer {
    int16_t session = 1;
    int16_t status = 0;
    struct Call {
        std::string form, layout, path;
    };
    std::vector<Call> calls;
    int16_t EnsureServerSession() override { return session; }
    int16_t ZELIVBExtractLayout(const std::string &f, const std::string &l, const std::string &p) override {
        calls.push_back({f, l, p});
        return status;
    }
};

struct LayoutDialog : ::testing::Test {
    Definition def;
    zeldesk::testing::ScriptedServices scripted;
    FakeServer server;
    BoundZeldLib zeld;
    ErrorReport errors{zeld, scripted.messages};
    std::unique_ptr<LayoutInfo> dlg;

    LayoutDialog() {
        app();
        dlg = std::make_unique<LayoutInfo>(def, scripted.services(), nullptr, &server, &errors);
    }
    // A layout as registration leaves it: its ID as name, no status letter.
    void addRegistered(const char *ext, const char *id, const char *file) {
        FmdLayoutDef l;
        std::memset(&l, 0, sizeof l);
        setField(l.szLayoutName, id);
        setField(l.szPlace, "");
        setField(l.szExt, ext);
        setField(l.szLayoutFile, file);
        setField(l.szLayoutKind, "WIN");
        def.AppendRecord(def.LayoutDefs, l);
    }
    std::vector<std::string> texts() const { return dialogtest::texts(scripted.messages, 7); }
};

TEST_F(LayoutDialog, TickingExcelAddsTheChosenFile) {
    dlg->activate();
    EXPECT_FALSE(dlg->CB_Excel->isChecked());
    EXPECT_FALSE(dlg->C_Replace_Excel->isEnabled());
    scripted.files.answers = {std::string("/data/forms/expense.xls")};
    dlg->CB_Excel->click();
    ASSERT_EQ(scripted.files.asked.size(), 1u);
    const FileDialogRequest &r = scripted.files.asked[0];
    EXPECT_EQ(r.mode, FileDialogRequest::Open);
    EXPECT_EQ(r.title, "Select Files");
    EXPECT_EQ(r.filter, "Excel Files (*.XLS)|*.XLS| ");
    EXPECT_EQ(r.fileName, "*.XLS");
    EXPECT_TRUE(r.fileMustExist);
    EXPECT_TRUE(r.hideReadOnly);
    ASSERT_EQ(def.LayoutDefs.count(), 1);
    const FmdLayoutDef &l = def.LayoutDefs(1);
    EXPECT_EQ(fieldText(l.szLayoutName), "LAYOUT1");
    EXPECT_EQ(fieldText(l.szPlace), "C");
    EXPECT_EQ(fieldText(l.szExt), "XLS");
    EXPECT_EQ(fieldText(l.szLayoutKind), "WIN");
    EXPECT_EQ(fieldText(l.szLayoutFile), "/data/forms/expense.xls");
    EXPECT_EQ(fieldText(l.szCabinet), "");
    EXPECT_EQ(dlg->Label_Excel->text(), "Unregistered expense.xls");
    EXPECT_TRUE(dlg->C_Replace_Excel->isEnabled());
    EXPECT_FALSE(dlg->C_Export_Excel->isEnabled());
    EXPECT_EQ(def.NeedToSave, True);
}

TEST_F(LayoutDialog, ChosenFilesAreCheckedByExtension) {
    struct Case {
        std::optional<std::string> path;
        const char *message;  // nullptr: none
    } cases[] = {
        {"/d/" + std::string(280, 'x') + ".xls", "ZEL6506"},  // cut, it would lose its extension
        {std::string("/d/a\x11.xls"), "ZEL6505"},
        {"/d/a.xlsx", "ZEL6523"},
        {"/d/noext", "ZEL6523"},
        {"/d/a.EXE", "ZEL6564"},
        {"/d/a.ab", "ZEL6564"},
        {std::nullopt, nullptr},  // cancelled
    };
    dlg->activate();
    for (const Case &c : cases) {
        scripted.messages.asked.clear();
        scripted.files.answers = {c.path};
        dlg->CB_Excel->click();
        EXPECT_FALSE(dlg->CB_Excel->isChecked()) << c.path.value_or("cancel");
        EXPECT_EQ(def.LayoutDefs.count(), 0);
        if (c.message) {
            ASSERT_EQ(scripted.messages.asked.size(), 1u);
            EXPECT_EQ(scripted.messages.asked[0].text.substr(0, 7), c.message);
            EXPECT_EQ(scripted.messages.asked[0].caption, "Layout List");
        } else {
            EXPECT_TRUE(scripted.messages.asked.empty());
        }
    }
    // A lower-case extension of the right kind passes.
    scripted.files.answers = {std::string("/d/prog.exe")};
    dlg->CB_VBEXE->click();
    EXPECT_EQ(def.LayoutDefs.count(), 1);
    EXPECT_EQ(dlg->Label_VB->text(), "Unregistered prog.exe");
}

TEST_F(LayoutDialog, RemovingRecordsReleasedIdsOnlyForRegisteredLayouts) {
    setField(def.DefinitionHeader.szFormID, "ABCDE000");
    addRegistered("XLS", "ABCDE001", "/d/a.xls");
    addRegistered("EXE", "ABCDE002", "/d/b.exe");
    def.ReleasedLayoutID = {"OLD00001"};
    def.ReleasedLayoutCount = 1;
    dlg->activate();
    EXPECT_TRUE(dlg->CB_Excel->isChecked());
    EXPECT_EQ(dlg->Label_Excel->text(), "Registered (XLS) ABCDE001");
    EXPECT_TRUE(dlg->C_Export_Excel->isEnabled());

    scripted.messages.answers = {MsgAnswer::No};
    dlg->CB_Excel->click();
    EXPECT_TRUE(dlg->CB_Excel->isChecked());
    EXPECT_EQ(def.LayoutDefs.count(), 2);

    dlg->CB_Excel->click();
    dlg->CB_VBEXE->click();
    ASSERT_EQ(scripted.messages.asked.size(), 3u);
    EXPECT_EQ(scripted.messages.asked[1].caption, "Exit");
    EXPECT_EQ(scripted.messages.asked[1].icon, MsgIcon::Question);
    EXPECT_EQ(texts(), (std::vector<std::string>{"ZEL6565", "ZEL6565", "ZEL6566"}));
    EXPECT_EQ(def.LayoutDefs.count(), 0);
    EXPECT_EQ(def.ReleasedLayoutID, (std::vector<std::string>{"OLD00001", "ABCDE001", "ABCDE002"}));
    EXPECT_EQ(def.ReleasedLayoutCount, 3);
    EXPECT_FALSE(dlg->C_Replace_Excel->isEnabled());
    EXPECT_TRUE(dlg->Label_VB->text().isEmpty());

    // A layout never registered leaves no released ID.
    scripted.files.answers = {std::string("/d/c.xls")};
    dlg->CB_Excel->click();
    dlg->CB_Excel->click();
    EXPECT_EQ(def.LayoutDefs.count(), 0);
    EXPECT_EQ(def.ReleasedLayoutCount, 3);
}

TEST_F(LayoutDialog, ReplacedLayoutCannotBeExported) {
    addRegistered("XLS", "ABCDE001", "/d/a.xls");
    dlg->activate();
    scripted.files.answers = {std::string("/d/new.XLS")};
    dlg->C_Replace_Excel->click();
    EXPECT_EQ(fieldText(def.LayoutDefs(1).szPlace), "R");
    EXPECT_EQ(fieldText(def.LayoutDefs(1).szLayoutFile), "/d/new.XLS");
    EXPECT_EQ(dlg->Label_Excel->text(), "Unregistered new.XLS");
    EXPECT_FALSE(dlg->C_Export_Excel->isEnabled());
    dlg->activate();
    EXPECT_TRUE(dlg->C_Replace_Excel->isEnabled());
    EXPECT_FALSE(dlg->C_Export_Excel->isEnabled());
}

TEST_F(LayoutDialog, ReplacingALayoutNeverRegisteredKeepsItToRegister) {
    dlg->activate();
    scripted.files.answers = {std::string("/d/first.xls")};
    dlg->CB_Excel->click();
    scripted.files.answers = {std::string("/d/second.xls")};
    dlg->C_Replace_Excel->click();
    ASSERT_EQ(def.LayoutDefs.count(), 1);
    EXPECT_EQ(fieldText(def.LayoutDefs(1).szPlace), "C");
    EXPECT_EQ(fieldText(def.LayoutDefs(1).szLayoutFile), "/d/second.xls");
    // Removing it still releases nothing on the server.
    dlg->CB_Excel->click();
    EXPECT_EQ(def.LayoutDefs.count(), 0);
    EXPECT_EQ(def.ReleasedLayoutCount, 0);
    EXPECT_TRUE(def.ReleasedLayoutID.empty());
}

TEST_F(LayoutDialog, LedraFormNeedsNoFileAndIsAddedOnce) {
    dlg->activate();
    dlg->CB_LedraForm->click();
    dlg->CB_LedraForm->setChecked(false);
    dlg->on_CB_LedraForm_clicked(true);
    ASSERT_EQ(def.LayoutDefs.count(), 1);
    EXPECT_EQ(fieldText(def.LayoutDefs(1).szExt), "QLF");
    EXPECT_EQ(fieldText(def.LayoutDefs(1).szLayoutFile), "");
    EXPECT_TRUE(scripted.files.asked.empty());
    dlg->activate();
    EXPECT_TRUE(dlg->CB_LedraForm->isChecked());
    dlg->CB_LedraForm->click();
    EXPECT_EQ(def.LayoutDefs.count(), 0);
    EXPECT_TRUE(scripted.messages.asked.empty());
}

TEST_F(LayoutDialog, ExportFetchesTheRegisteredCopy) {
    addRegistered("EXE", "ABCDE002", "/d/b.exe");
    // Without a form ID there is nothing to fetch it under.
    dlg->activate();
    EXPECT_FALSE(dlg->C_Export_VB->isEnabled());
    dlg->on_C_Export_VB_clicked();
    EXPECT_TRUE(scripted.files.asked.empty());

    setField(def.DefinitionHeader.szFormID, "FORMA001");
    dlg->activate();
    EXPECT_TRUE(dlg->C_Export_VB->isEnabled());

    scripted.files.answers = {std::nullopt};  // cancelled
    dlg->C_Export_VB->click();
    EXPECT_TRUE(server.calls.empty());

    scripted.files.answers = {std::string("/tmp/out.exe")};
    server.session = 2;
    dlg->C_Export_VB->click();
    EXPECT_TRUE(server.calls.empty());

    server.session = 1;
    scripted.files.answers = {std::string("/tmp/out.exe")};
    dlg->C_Export_VB->click();
    ASSERT_EQ(server.calls.size(), 1u);
    EXPECT_EQ(server.calls[0].form, "FORMA001");
    EXPECT_EQ(server.calls[0].layout, "ABCDE002");
    EXPECT_EQ(server.calls[0].path, "/tmp/out.exe");
    const FileDialogRequest &r = scripted.files.asked.back();
    EXPECT_EQ(r.mode, FileDialogRequest::Save);
    EXPECT_EQ(r.title, "Export Layout");
    EXPECT_EQ(r.filter, "Executable Files (*.EXE)|*.EXE| ");
    EXPECT_EQ(r.fileName, "/d/b.exe");
    EXPECT_TRUE(r.overwritePrompt);
    EXPECT_TRUE(scripted.messages.asked.empty());

    server.status = 11;
    scripted.files.answers = {std::string("/tmp/out.exe")};
    scripted.messages.answers = {MsgAnswer::No};
    dlg->C_Export_VB->click();
    ASSERT_EQ(scripted.messages.asked.size(), 1u);
    EXPECT_EQ(scripted.messages.asked[0].caption, "Layout List");
    EXPECT_EQ(scripted.messages.asked[0].text, ErrorReport::messageFor(11));
}

}  // namespace
