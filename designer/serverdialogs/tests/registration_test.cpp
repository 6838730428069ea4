#include <gtest/gtest.h>

#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <filesystem>
#include <fstream>

#include "harness.h"

using namespace sdtest;
namespace fs = std::filesystem;

namespace {

std::string slurp(const std::string &p) {
    std::ifstream in(p, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

struct LayoutState {
    std::string name, place;
    bool operator==(const LayoutState &) const = default;
};
std::vector<LayoutState> layouts(const Definition &d) {
    std::vector<LayoutState> v;
    for (const FmdLayoutDef &l : d.LayoutDefs) v.push_back({fieldText(l.szLayoutName), fieldText(l.szPlace)});
    return v;
}

void type(QLineEdit *e, const QString &text) {
    e->setFocus();
    for (QChar c : text) {
        QKeyEvent press(QEvent::KeyPress, 0, Qt::NoModifier, QString(c));
        QApplication::sendEvent(e, &press);
    }
}

}  // namespace

TEST(CheckDefinitionForRegistration, RefusesInOrder) {
    struct Case {
        const char *what;
        std::function<void(Definition &)> spoil;
        const char *caption, *text;
    } cases[] = {
        {"no title", [](Definition &d) { setField(d.DefinitionHeader.szTitle, ""); }, "Form Definition",
         "ZEL6531 No title is specified."},
        {"route of another type", [](Definition &d) { d.ControlDefs(1).sSynchro = 2; }, "Expense",
         "ZEL6534 The issuing route defined does not start from a begin node."},
        {"end node not reached", [](Definition &d) { d.NodeDefs(2).sLevel = 0; }, "Expense",
         "ZEL6519 No end node is defined on the route."},
        {"no layout", [](Definition &d) { d.ReplaceRecords(d.LayoutDefs, {}); }, "Expense",
         "ZEL6532 A form definition without a layout cannot be registered."},
        {"reserved field ID", [](Definition &d) { setField(d.FieldDefs(2).szFieldName, " Subject "); }, "Expense",
         "ZEL6551 The field ID Subject is unavailable because it is a reserved word.  Use another character "
         "string."},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        Harness h;
        SeedDefinition(h.def, "");
        EXPECT_EQ(h.reg.CheckDefinitionForRegistration(), 0);
        c.spoil(h.def);
        EXPECT_EQ(h.reg.CheckDefinitionForRegistration(), 1);
        ASSERT_EQ(h.services.messages.asked.size(), 1u);
        EXPECT_EQ(h.services.messages.asked[0].caption, c.caption);
        EXPECT_EQ(h.services.messages.asked[0].text, c.text);
        EXPECT_EQ(h.services.messages.asked[0].icon, MsgIcon::Exclamation);
    }
}

TEST(CheckDefinitionForRegistration, StartNodeThatIsAnEndNodeWillDo) {
    Harness h;
    SeedDefinition(h.def, "");
    h.def.NodeDefs(2).sTermNode = False;
    h.def.NodeDefs(1).sTermNode = True;
    EXPECT_EQ(h.reg.CheckDefinitionForRegistration(), 0);
}

// The whole command through the dialog: the scheme typed, OK, the definition,
// its layout file and its platform form on the server.
TEST(RegistForm, RegistersWithSchemeLayoutAndPlatformForm) {
    Harness h;
    std::string sheet = h.layoutFile("sheet.xls", "spreadsheet bytes");
    SeedDefinition(h.def, sheet);
    h.def.NeedToSave = True;
    h.def.NeedToRegist = True;
    RegistForm dialog(h.reg, &h.mainWindow);

    inModal([&] {
        ASSERT_TRUE(dialog.isVisible());
        EXPECT_EQ(dialog.FormTitle->text(), "Expense");
        EXPECT_EQ(dialog.DigitWidth->text(), "9");
        EXPECT_EQ(dialog.RangeFrom->text(), "000000001");
        EXPECT_TRUE(dialog.RadioPosMid->isChecked());
        EXPECT_EQ(dialog.Sample->text(), "SRV01000000001");
        type(dialog.PrefixText, "A-");
        dialog.DigitWidth->clear();
        EXPECT_FALSE(dialog.C_OK->isEnabled());
        type(dialog.DigitWidth, "5");
        EXPECT_EQ(dialog.RangeFrom->text(), "00001");
        EXPECT_EQ(dialog.RangeTo->text(), "99999");
        dialog.RadioPosBottom->click();
        EXPECT_EQ(dialog.Sample->text(), "A-00001SRV01");
        dialog.C_OK->click();
    });
    RegisterInServerCommand(h.reg, dialog);

    EXPECT_EQ(h.def.DialogRC, 1);
    EXPECT_FALSE(dialog.isVisible());
    ASSERT_FALSE(h.texts().empty());
    EXPECT_EQ(h.texts().back(), "ZEL6509 A form definition was registered in the server.");
    EXPECT_EQ(fieldText(h.session.CurrentServerID), "SRV01");

    std::string formId = fieldText(h.def.DefinitionHeader.szFormID);
    EXPECT_EQ(formId.size(), 8u);
    EXPECT_EQ(h.def.ServerFormID, formId);
    EXPECT_EQ(fieldText(h.def.DefinitionHeader.szServerUserID), "OPOGVLAY");
    EXPECT_EQ(h.def.NeedToSave, False);
    EXPECT_EQ(h.def.NeedToRegist, False);
    EXPECT_FALSE(fs::exists(TemporaryDefinitionPath()));

    const FmdLayoutDef &xls = h.def.LayoutDefs(1);
    std::string layoutId = fieldText(xls.szLayoutName);
    EXPECT_EQ(layoutId.size(), 8u);
    EXPECT_EQ(fieldText(xls.szPlace), "");
    EXPECT_EQ(fieldText(xls.szCabinet), "QVLAYOUT:" + layoutId);
    EXPECT_EQ(fieldText(xls.szLayoutKind), "WIN");
    EXPECT_EQ(fieldText(h.def.LayoutDefs(2).szLayoutName), "");  // the platform form has no layout ID

    zeldesk::ZELIVBFORMDEF rec;
    ASSERT_TRUE(h.fetch(formId, rec));
    EXPECT_EQ(fieldText(rec.FormTitle), "Expense");
    EXPECT_EQ(fieldText(rec.AdmiName), "Admin");
    EXPECT_EQ(fieldText(rec.NumberFormat), "A-%05ld");
    EXPECT_EQ(fieldText(rec.NumberFrom), "00001");
    EXPECT_EQ(fieldText(rec.NumberTo), "99999");
    EXPECT_EQ(fieldText(rec.InsertPos), "2");

    std::string out = h.file("out.xls");
    EXPECT_EQ(h.session.ZELIVBExtractLayout(formId, layoutId, out), 0);
    EXPECT_EQ(slurp(out), "spreadsheet bytes");
    EXPECT_TRUE(h.platformFormExists("Expense"));
}

TEST(RegistForm, InputRules) {
    Harness h;
    SeedDefinition(h.def, "");
    setField(h.session.CurrentServerID, "SRV01");
    RegistForm dialog(h.reg, &h.mainWindow);
    inModal([&] {
        // Digits beyond 14 bytes with the prefix are refused; so are "0" and letters.
        type(dialog.PrefixText, "ABCDEFGH");
        EXPECT_EQ(dialog.PrefixText->text(), "ABCDE");  // 9 digits leave room for 5
        dialog.DigitWidth->clear();
        type(dialog.PrefixText, "FGH");
        type(dialog.DigitWidth, "7x0");
        EXPECT_EQ(dialog.DigitWidth->text(), "");
        type(dialog.DigitWidth, "6");
        EXPECT_EQ(dialog.DigitWidth->text(), "6");
        // The prefix is full now, and "%" is refused anyway.
        type(dialog.PrefixText, "Z");
        EXPECT_EQ(dialog.PrefixText->text(), "ABCDEFGH");
        dialog.DigitWidth->setText("1");
        type(dialog.PrefixText, "%\uFF71Q");
        EXPECT_EQ(dialog.PrefixText->text(), "ABCDEFGHQ");
        // A pasted prefix leaves what room there is when it loses the focus.
        dialog.DigitWidth->setText("9");
        dialog.PrefixText->setText("ABCDEFGHIJKLMNOP");
        QFocusEvent out(QEvent::FocusOut);
        QApplication::sendEvent(dialog.PrefixText, &out);
        EXPECT_EQ(dialog.DigitWidth->text(), "0");
        dialog.RangeFrom->clear();
        type(dialog.RangeFrom, "12a");
        EXPECT_EQ(dialog.RangeFrom->text(), "12");
        dialog.C_CANCEL->click();
    });
    EXPECT_EQ(dialog.showModal(), 2);
}

TEST(RegistForm, NumberSample) {
    Harness h;
    SeedDefinition(h.def, "");
    setField(h.session.CurrentServerID, "SRV01");
    RegistForm dialog(h.reg, &h.mainWindow);
    struct Case {
        const char *prefix, *digits;
        QRadioButton *RegistForm::*pos;
        const char *sample;
    } cases[] = {
        {"A", "1", &RegistForm::RadioPosMid, "ASRV011"},
        {"A", "3", &RegistForm::RadioPosTop, "SRV01A001"},
        {"A", "3", &RegistForm::RadioPosBottom, "A001SRV01"},
        {"A", "0", &RegistForm::RadioPosBottom, "ASRV01"},
        {"", "0", &RegistForm::RadioPosTop, "SRV01"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.sample);
        dialog.PrefixText->setText(c.prefix);
        dialog.DigitWidth->setText(c.digits);
        (dialog.*c.pos)->setChecked(true);
        dialog.UpdateNumberSample();
        EXPECT_EQ(dialog.Sample->text(), c.sample);
    }
}

// A failure at each step undoes what was done so far; the dialog stays open.
TEST(Registration, FailuresAreUndone) {
    struct Case {
        const char *call;
        int nth;
        const char *api;
        bool stored;  // the definition had reached the server
    } cases[] = {
        {"ZELIVBGetNewFormID", 1, "ZELDGetNewFormID", false},
        {"ZELIVBGetNewLayoutID", 2, "ZELDGetNewLayoutID", false},
        {"ZELIVBRegistFormdef", 1, "ZELDRegistFormDef:", false},
        {"ZELIVBRegistLayout", 1, "ZELDRegistLayout:", true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.call);
        Harness h;
        std::string sheet = h.layoutFile("sheet.xls", "x");
        SeedDefinition(h.def, sheet);
        AddLayout(h.def, "EXE", "R", sheet, "OLDLAY01");
        h.def.NeedToSave = True;
        auto before = layouts(h.def);
        ASSERT_EQ(h.session.EnsureServerSession(), 1);
        h.bridge.failAt(c.call, c.nth, 1);
        h.services.messages.answers = {MsgAnswer::Yes};  // details of the error
        bool declined = true;
        EXPECT_FALSE(h.reg.Register({"", "9", "1", "999999999", 1}, declined));
        EXPECT_FALSE(declined);
        EXPECT_EQ(h.errors.detailLine(0).substr(8, std::string(c.api).size()), c.api);
        EXPECT_EQ(layouts(h.def), before);
        EXPECT_EQ(fieldText(h.def.DefinitionHeader.szFormID), "");
        EXPECT_EQ(h.def.NeedToSave, True);
        EXPECT_FALSE(fs::exists(TemporaryDefinitionPath()));
        EXPECT_EQ(h.bridge.calls["ZELIVBDeleteFormdef"], c.stored ? 1 : 0);
        if (c.stored) {
            zeldesk::ZELIVBFORMDEF rec;
            EXPECT_FALSE(h.fetch(h.def.ServerFormID, rec));
        }
    }
}

TEST(Registration, RefusalsBeforeAnyServerCall) {
    Harness h;
    SeedDefinition(h.def, h.file("gone.xls"));
    ASSERT_EQ(h.session.EnsureServerSession(), 1);
    auto before = h.bridge.calls;
    bool declined;
    EXPECT_FALSE(h.reg.Register({"", "9", "5", "4", 1}, declined));
    EXPECT_FALSE(h.reg.Register({"", "9", "1", "9", 1}, declined));
    EXPECT_EQ(h.texts(), (std::vector<std::string>{"ZEL6513 Incorrect values are specified in the allowable range field.",
                                                   "ZEL6516 The layout is not found."}));
    EXPECT_EQ(h.bridge.calls, before);
}

TEST(Registration, PlatformFormOfThatNameExists) {
    struct Case {
        MsgAnswer answer;
        bool registered;
    } cases[] = {{MsgAnswer::Yes, true}, {MsgAnswer::No, true}, {MsgAnswer::Cancel, false}};
    for (const Case &c : cases) {
        Harness h;
        SeedDefinition(h.def, h.layoutFile("s.xls", "x"));
        AddLayout(h.def, "QLF", "C", "");  // the second generation finds the first one's form
        ASSERT_EQ(h.session.EnsureServerSession(), 1);
        h.services.messages.answers = {c.answer};
        bool declined;
        EXPECT_EQ(h.reg.Register({"", "9", "1", "999999999", 1}, declined), c.registered);
        std::vector<std::string> t = h.texts();
        ASSERT_FALSE(t.empty());
        EXPECT_EQ(t[0].substr(0, 7), "ZEL6576");
        if (!c.registered) {
            EXPECT_EQ(t.back(), "ZEL6577 The registration of form definition failed.");
            EXPECT_EQ(fieldText(h.def.DefinitionHeader.szFormID), "");
            zeldesk::ZELIVBFORMDEF rec;
            EXPECT_FALSE(h.fetch(h.def.ServerFormID, rec));
        } else {
            EXPECT_EQ(t.size(), 1u);
        }
    }
}

TEST(Registration, NewRegistrationCopiesStoredLayouts) {
    Harness h;
    SeedDefinition(h.def, h.layoutFile("s.xls", "stored once"));
    ASSERT_TRUE(h.registerDefinition());
    std::string oldForm = fieldText(h.def.DefinitionHeader.szFormID);
    std::string oldLayout = fieldText(h.def.LayoutDefs(1).szLayoutName);

    // No: nothing registered, the dialog closes.
    h.services.messages.answers = {MsgAnswer::No};
    bool declined = false;
    EXPECT_FALSE(h.reg.Register({"", "9", "1", "999999999", 1}, declined));
    EXPECT_TRUE(declined);

    int uploads = h.bridge.calls["ZELIVBRegistLayout"];
    h.services.messages.answers = {MsgAnswer::Yes, MsgAnswer::Yes};  // new registration; overwrite the form
    EXPECT_TRUE(h.reg.Register({"", "9", "1", "999999999", 1}, declined));
    std::string newForm = fieldText(h.def.DefinitionHeader.szFormID);
    std::string newLayout = fieldText(h.def.LayoutDefs(1).szLayoutName);
    EXPECT_NE(newForm, oldForm);
    EXPECT_NE(newLayout, oldLayout);
    EXPECT_EQ(h.bridge.calls["ZELIVBRegistLayout"], uploads);
    EXPECT_EQ(h.bridge.calls["ZELIVBCopyLayout"], 1);
    std::string out = h.file("copy.xls");
    EXPECT_EQ(h.session.ZELIVBExtractLayout(newForm, newLayout, out), 0);
    EXPECT_EQ(slurp(out), "stored once");
}

TEST(Registration, NeverRegisteredLayoutWithoutStatusCannotBeCopied) {
    Harness h;
    SeedDefinition(h.def, h.layoutFile("s.xls", "x"));
    setField(h.def.LayoutDefs(1).szPlace, "");
    ASSERT_EQ(h.session.EnsureServerSession(), 1);
    bool declined;
    EXPECT_FALSE(h.reg.Register({"", "9", "1", "999999999", 1}, declined));
    EXPECT_EQ(h.bridge.calls["ZELIVBCopyLayout"], 1);
    EXPECT_EQ(h.bridge.calls["ZELIVBDeleteFormdef"], 1);
    EXPECT_EQ(fieldText(h.def.DefinitionHeader.szFormID), "");
}

TEST(UpdateServerDefinition, StoresChangesUnderTheSameFormID) {
    Harness h;
    SeedDefinition(h.def, h.layoutFile("s.xls", "first"));
    ASSERT_TRUE(h.registerDefinition({"N-", "4", "1", "9999", 0}));
    std::string formId = fieldText(h.def.DefinitionHeader.szFormID);
    std::string released = fieldText(h.def.LayoutDefs(1).szLayoutName);

    // The spreadsheet is dropped, a program layout added, the title changed.
    h.def.ReleasedLayoutID.push_back(released);
    h.def.ReleasedLayoutCount = 1;
    h.def.DeleteLayoutRecord(1);
    AddLayout(h.def, "EXE", "C", h.layoutFile("p.exe", "program"));
    setField(h.def.DefinitionHeader.szTitle, "Expense 2");
    h.def.NeedToSave = True;
    h.def.NeedToRegist = True;
    // The held record belongs to another definition: the settings come back from the server.
    std::memset(&h.session.FormDef, ' ', sizeof h.session.FormDef);

    EXPECT_EQ(h.reg.UpdateServerDefinition("Expense"), 0);
    EXPECT_TRUE(h.services.messages.asked.empty()) << h.texts()[0];
    EXPECT_EQ(fieldText(h.def.DefinitionHeader.szFormID), formId);
    EXPECT_EQ(h.def.ReleasedLayoutCount, 0);
    EXPECT_EQ(h.def.NeedToRegist, False);
    EXPECT_EQ(h.def.NeedToSave, False);
    zeldesk::ZELIVBFORMDEF rec;
    ASSERT_TRUE(h.fetch(formId, rec));
    EXPECT_EQ(fieldText(rec.FormTitle), "Expense 2");
    EXPECT_EQ(fieldText(rec.NumberFormat), "N-%04ld");
    EXPECT_EQ(fieldText(rec.InsertPos), "0");
    const FmdLayoutDef &exe = h.def.LayoutDefs(2);
    EXPECT_EQ(fieldText(exe.szPlace), "");
    std::string out = h.file("p.out");
    EXPECT_EQ(h.session.ZELIVBExtractLayout(formId, fieldText(exe.szLayoutName), out), 0);
    EXPECT_EQ(slurp(out), "program");
    EXPECT_NE(h.session.ZELIVBExtractLayout(formId, released, h.file("gone")), 0);
}

TEST(UpdateServerDefinition, FailureKeepsStatusesAndReleasedLayouts) {
    Harness h;
    SeedDefinition(h.def, h.layoutFile("s.xls", "x"));
    ASSERT_TRUE(h.registerDefinition());
    setField(h.def.LayoutDefs(1).szPlace, "R");
    h.def.ReleasedLayoutID.push_back("NOSUCHID");
    h.def.ReleasedLayoutCount = 1;
    h.def.NeedToSave = True;
    auto before = layouts(h.def);
    h.services.messages.answers = {MsgAnswer::No};
    EXPECT_EQ(h.reg.UpdateServerDefinition("Expense"), 1);
    EXPECT_EQ(h.texts().size(), 1u);
    EXPECT_EQ(layouts(h.def), before);
    EXPECT_EQ(h.def.ReleasedLayoutCount, 1);
    EXPECT_EQ(h.def.NeedToSave, True);
    EXPECT_FALSE(fs::exists(TemporaryDefinitionPath()));
}
