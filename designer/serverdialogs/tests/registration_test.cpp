/*
 * Checks registering and updating a definition, with and without the dialog, by comparing what the
 * server and the model hold before and after. Successful roads are read back from the server: the
 * record, the bytes of layouts and the platform form. Failure tests run a road once undisturbed to
 * count its calls, then repeat it in a fresh harness for one failing call at a time; the last test
 * instead kills a child process after one step at a time. Call numbers run from the start of a
 * harness, so calls made while preparing must be added to the number that is to fail.
 */
#include <gtest/gtest.h>

#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <algorithm>
#include <filesystem>
#include <fstream>
#include <map>
#include <csignal>
#include <sys/wait.h>
#include <unistd.h>

#include "harness.h"
#include "ledra.h"

using namespace sdtest;
namespace fs = std::filesystem;

namespace {

// A file that cannot be opened gives an empty string, the same as an empty file, so the status of
// the call that wrote the file has to be checked as well.
std::string slurp(const std::string &p) {
    std::ifstream in(p, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// The defaulted comparison is what lets EXPECT_EQ compare whole vectors of these.
struct LayoutState {
    std::string name, place;
    bool operator==(const LayoutState &) const = default;
};
std::vector<LayoutState> layouts(const Definition &d) {
    std::vector<LayoutState> v;
    for (const FmdLayoutDef &l : d.LayoutDefs) v.push_back({fieldText(l.szLayoutName), fieldText(l.szPlace)});
    return v;
}

// Everything a registration may touch in the model, as bytes.
template <class T>
void append(std::string &out, const T &rec) {
    // Copies the raw bytes, including whatever lies behind the end of a text in its field. Two
    // states are therefore equal only when records were restored byte for byte, not merely to the
    // same visible text. T must be a plain record without pointers or strings of its own.
    out.append(reinterpret_cast<const char *>(&rec), sizeof rec);
}
std::string modelState(const Definition &d) {
    std::string s;
    append(s, d.DefinitionHeader);
    // The count goes in front of the records, as "|2" and then two records, so that a record moved
    // from one array to the next changes the result.
    auto all = [&](const auto &arr) {
        s += "|" + std::to_string(arr.count());
        for (const auto &r : arr) append(s, r);
    };
    all(d.FieldDefs), all(d.FieldInitialValues), all(d.NodeDefs), all(d.ControlDefs), all(d.PersonDefs);
    all(d.AutoActions), all(d.ProgramDefs), all(d.ConditionDefs), all(d.MandatoryFields), all(d.OptionalFields);
    all(d.LayoutDefs), all(d.TenkiNodes), all(d.TenkiFields);
    // These members are strings, flags and a count outside the fixed records; a rollback has to
    // restore them too, so a new member that registration changes belongs in this string.
    s += "|" + d.CurrentFN + "|" + d.ServerFormID + "|" + std::to_string(d.NeedToSave) + "|" +
         std::to_string(d.NeedToRegist) + "|" + std::to_string(d.ReleasedLayoutCount);
    for (const std::string &id : d.ReleasedLayoutID) s += "|" + id;
    return s;
}
std::string recordState(const ZELIVBFORMDEF &r) { return std::string(reinterpret_cast<const char *>(&r), sizeof r); }
// Tells which lines of a are absent from b. Calling it both ways separates what was lost from what
// was added, which makes a failure readable. Repeats are not counted: {"x", "x"} minus {"x"} is
// empty.
std::vector<std::string> minus(const std::vector<std::string> &a, const std::vector<std::string> &b) {
    std::vector<std::string> d;
    for (const std::string &x : a)
        if (std::find(b.begin(), b.end(), x) == b.end()) d.push_back(x);
    return d;
}

// Sends one key press per character, with the text but key code 0, so that the dialog's rules for
// typed input see every character. setText goes round those rules, which is how the tests below
// imitate pasting. sendEvent returns after the event was handled, so the field can be read at
// once.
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
        // Applied to a definition that has just passed the check, so the one thing it spoils is
        // the one thing refused. The reserved word is entered with blanks around it and must still
        // be recognised, and named without them.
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
        // No local file is named for the spreadsheet layout, and this check lets that pass; a file
        // that cannot be found is refused by Register with ZEL6516.
        SeedDefinition(h.def, "");
        EXPECT_EQ(h.reg.CheckDefinitionForRegistration(), 0);
        c.spoil(h.def);
        EXPECT_EQ(h.reg.CheckDefinitionForRegistration(), 1);
        // Exactly one message after two checks also shows that the passing check said nothing. Its
        // caption is the definition's title, or "Form Definition" when there is no title to show.
        ASSERT_EQ(h.services.messages.asked.size(), 1u);
        EXPECT_EQ(h.services.messages.asked[0].caption, c.caption);
        EXPECT_EQ(h.services.messages.asked[0].text, c.text);
        EXPECT_EQ(h.services.messages.asked[0].icon, MsgIcon::Exclamation);
    }
}

TEST(CheckDefinitionForRegistration, StartNodeThatIsAnEndNodeWillDo) {
    Harness h;
    SeedDefinition(h.def, "");
    // With N2 no longer an end node, the route reaches none beyond its start, so only N1 itself
    // can satisfy the rule.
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

    // Has to be queued before the command, which blocks until the dialog closes.
    inModal([&] {
        ASSERT_TRUE(dialog.isVisible());
        EXPECT_EQ(dialog.FormTitle->text(), "Expense");
        EXPECT_EQ(dialog.DigitWidth->text(), "9");
        EXPECT_EQ(dialog.RangeFrom->text(), "000000001");
        EXPECT_TRUE(dialog.RadioPosMid->isChecked());
        // Prefix, server ID and number make up the sample: here an empty prefix, SRV01 and
        // 000000001, nine digits wide.
        EXPECT_EQ(dialog.Sample->text(), "SRV01000000001");
        type(dialog.PrefixText, "A-");
        dialog.DigitWidth->clear();
        // An empty width leaves the scheme incomplete, so OK is off until a digit is typed.
        EXPECT_FALSE(dialog.C_OK->isEnabled());
        type(dialog.DigitWidth, "5");
        // Typing the width rewrites both ends of the range: five digits give 00001 and 99999 in
        // place of the nine-digit values.
        EXPECT_EQ(dialog.RangeFrom->text(), "00001");
        EXPECT_EQ(dialog.RangeTo->text(), "99999");
        dialog.RadioPosBottom->click();
        // The bottom position puts the server ID last, so A-, 00001 and SRV01 follow one another.
        // The record stores this choice as InsertPos "2".
        EXPECT_EQ(dialog.Sample->text(), "A-00001SRV01");
        dialog.C_OK->click();
    });
    RegisterInServerCommand(h.reg, dialog);

    // 1 tells the caller that the definition was registered; a command that ends without
    // registering leaves 2.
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
    EXPECT_TRUE(h.temporaryLeftovers().empty());

    const FmdLayoutDef &xls = h.def.LayoutDefs(1);
    // The server's new layout ID is written back into the layout record, which is how later
    // updates and copies find the stored file. The blank place that goes with it marks the layout
    // as stored; a new local one carries "C".
    std::string layoutId = fieldText(xls.szLayoutName);
    EXPECT_EQ(layoutId.size(), 8u);
    EXPECT_EQ(fieldText(xls.szPlace), "");
    EXPECT_EQ(fieldText(xls.szCabinet), "QVLAYOUT:" + layoutId);
    EXPECT_EQ(fieldText(xls.szLayoutKind), "WIN");
    EXPECT_EQ(fieldText(h.def.LayoutDefs(2).szLayoutName), "");  // the platform form has no layout ID

    ZELIVBFORMDEF rec;
    ASSERT_TRUE(h.fetch(formId, rec));
    EXPECT_EQ(fieldText(rec.FormTitle), "Expense");
    EXPECT_EQ(fieldText(rec.AdmiName), "Admin");
    EXPECT_EQ(fieldText(rec.NumberFormat), "A-%05ld");
    EXPECT_EQ(fieldText(rec.NumberFrom), "00001");
    EXPECT_EQ(fieldText(rec.NumberTo), "99999");
    EXPECT_EQ(fieldText(rec.InsertPos), "2");

    // Extracted to a new file, so that the bytes compared come from the server and not from the
    // local sheet.xls.
    std::string out = h.file("out.xls");
    EXPECT_EQ(h.session.ZELIVBExtractLayout(formId, layoutId, out), 0);
    EXPECT_EQ(slurp(out), "spreadsheet bytes");
    EXPECT_TRUE(h.platformFormExists("Expense"));
}

TEST(RegistForm, InputRules) {
    Harness h;
    SeedDefinition(h.def, "");
    // Set by hand, because this test opens no server session that would supply it, and the length
    // rules depend on it.
    setField(h.session.CurrentServerID, "SRV01");
    RegistForm dialog(h.reg, &h.mainWindow);
    inModal([&] {
        // Digits beyond 14 bytes with the prefix are refused; so are "0" and letters.
        type(dialog.PrefixText, "ABCDEFGH");
        EXPECT_EQ(dialog.PrefixText->text(), "ABCDE");  // 9 digits leave room for 5
        dialog.DigitWidth->clear();
        type(dialog.PrefixText, "FGH");
        // The prefix now takes 8 of the 14 bytes. A 7 would make 15 and is refused, x is no digit,
        // and 0 is no width; a 6 makes exactly 14 and is taken.
        type(dialog.DigitWidth, "7x0");
        EXPECT_EQ(dialog.DigitWidth->text(), "");
        type(dialog.DigitWidth, "6");
        EXPECT_EQ(dialog.DigitWidth->text(), "6");
        // The prefix is full now, and "%" is refused anyway.
        type(dialog.PrefixText, "Z");
        EXPECT_EQ(dialog.PrefixText->text(), "ABCDEFGH");
        // One digit would leave 13 bytes for the prefix, so the characters refused next are
        // refused for what they are: "%" and a half-width katakana go, and Q is added as the ninth
        // byte.
        dialog.DigitWidth->setText("1");
        type(dialog.PrefixText, "%\uFF71Q");
        EXPECT_EQ(dialog.PrefixText->text(), "ABCDEFGHQ");
        // A pasted prefix leaves what room there is when it loses the focus.
        dialog.DigitWidth->setText("9");
        dialog.PrefixText->setText("ABCDEFGHIJKLMNOP");
        // The correction happens on losing the focus, so that event is sent by hand. Sixteen
        // pasted bytes already exceed 14, and the width falls to 0 instead of going negative.
        QFocusEvent out(QEvent::FocusOut);
        QApplication::sendEvent(dialog.PrefixText, &out);
        EXPECT_EQ(dialog.DigitWidth->text(), "0");
        dialog.RangeFrom->clear();
        type(dialog.RangeFrom, "12a");
        EXPECT_EQ(dialog.RangeFrom->text(), "12");
        dialog.C_CANCEL->click();
    });
    // Starts the loop that runs the queued steps, so nothing above has been checked until this
    // call. 2 is the result of Cancel.
    EXPECT_EQ(dialog.showModal(), 2);
}

// A prefix that leaves the server's pattern no room with the server ID: the
// keys stop at the last byte that fits, a pasted one shows no sample and
// OK says why, with the prefix selected and nothing sent.
TEST(RegistForm, PrefixTooLongForTheServerID) {
    Harness h;
    SeedDefinition(h.def, h.layoutFile("s.xls", "x"));
    // Opened before the calls are counted, since OK would otherwise open the session itself and
    // the comparison of call counts would fail.
    ASSERT_EQ(h.session.EnsureServerSession(), 1);
    setField(h.session.CurrentServerID, "SRV01");
    RegistForm dialog(h.reg, &h.mainWindow);
    auto calls = h.bridge.calls;
    inModal([&] {
        // Ten bytes and four digits make 14 and would pass that rule. What stops the tenth is the
        // pattern with the server ID: 10 for the prefix, 5 for %04ld and 5 for SRV01 make 20,
        // while nine bytes make 19 and fit.
        dialog.DigitWidth->setText("4");
        type(dialog.PrefixText, "ABCDEFGHIJ");
        EXPECT_EQ(dialog.PrefixText->text(), "ABCDEFGHI");
        EXPECT_EQ(dialog.Sample->text(), "ABCDEFGHISRV010001");
        // Pasting is not held back as typing is, so the overlong prefix gets into the field; the
        // empty sample is the first sign and OK is the place where it is refused.
        dialog.PrefixText->setText("ABCDEFGHIJ");
        EXPECT_EQ(dialog.Sample->text(), "");
        dialog.C_OK->click();
        EXPECT_TRUE(dialog.isVisible());
        EXPECT_EQ(h.texts(), std::vector<std::string>{
                                 "ZEL6590 The characters to be used can take at most 9 bytes with the server ID SRV01."});
        EXPECT_EQ(dialog.focusWidget(), dialog.PrefixText);
        EXPECT_EQ(dialog.PrefixText->selectedText(), "ABCDEFGHIJ");
        // The whole map is compared, so a call of any name made by the refused OK would show.
        EXPECT_EQ(h.bridge.calls, calls);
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
        // A pointer to member, because the table is written once while the button belongs to a
        // particular dialog. With prefix A and three digits, the top position gives SRV01, A, 001
        // and the bottom one A, 001, SRV01; width 0 drops the number.
        QRadioButton *RegistForm::*pos;
        const char *sample;
    } cases[] = {
        {"A", "1", &RegistForm::RadioPosMid, "ASRV011"},      {"A", "3", &RegistForm::RadioPosTop, "SRV01A001"},
        {"A", "3", &RegistForm::RadioPosBottom, "A001SRV01"}, {"A", "0", &RegistForm::RadioPosBottom, "ASRV01"},
        {"", "0", &RegistForm::RadioPosTop, "SRV01"},
        // What cannot be registered shows no number.
        {"A%", "3", &RegistForm::RadioPosMid, ""},
        {"A\tB", "3", &RegistForm::RadioPosMid, ""},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.sample);
        dialog.PrefixText->setText(c.prefix);
        dialog.DigitWidth->setText(c.digits);
        (dialog.*c.pos)->setChecked(true);
        // Called explicitly, because setChecked does not emit clicked, and emits no toggled when
        // the button is already checked.
        dialog.UpdateNumberSample();
        EXPECT_EQ(dialog.Sample->text(), c.sample);
    }
}

// Every bridge and generator call of the road fails in turn: afterwards the
// server, the model and the registration record are as they were.
TEST(Registration, EachFailedCallIsTakenBackWhole) {
    struct Road {
        const char *what;
        // Brings the harness to the state before the registration under test.
        std::function<void(Harness &)> prepare;
    } roads[] = {
        {"first registration, two platform forms",
         [](Harness &h) {
             // The session is opened here, so the calls counted later belong to the registration
             // alone. The seeded platform form and the added one share the title, so the second
             // generation meets the form made by the first.
             SeedDefinition(h.def, h.layoutFile("s.xls", "sheet"));
             AddLayout(h.def, "QLF", "C", "");
             ASSERT_EQ(h.session.EnsureServerSession(), 1);
         }},
        {"new registration copying, storing and overwriting",
         [](Harness &h) {
             // After a first registration the spreadsheet is already on the server and gets
             // copied, the added program is stored from its file, and the platform form already
             // exists and is overwritten. Three different kinds of step thus have something to
             // undo.
             SeedDefinition(h.def, h.layoutFile("s.xls", "sheet"));
             ASSERT_TRUE(h.registerDefinition({"PO-", "5", "1", "99999", 1}));
             AddLayout(h.def, "EXE", "C", h.layoutFile("p.exe", "program"));
             h.def.NeedToSave = True;
         }},
    };
    const char *bridgeCalls[] = {"ZELIVBGetNewLayoutID", "ZELIVBGetNewFormID", "ZELIVBStartFormdef",
                                 "ZELIVBRegistFormdef", "ZELIVBRegistLayout", "ZELIVBCopyLayout"};
    // Differs from the PO- scheme registered by the second road in each of its parts except the
    // lower bound, so a record that was not restored shows it.
    const Registration::Scheme scheme{"ZZ", "3", "1", "999", 0};
    for (const Road &road : roads) {
        SCOPED_TRACE(road.what);
        // A run without failures tells how often each call comes.
        std::map<std::string, int> base, made;
        {
            Harness h;
            road.prepare(h);
            // Taken after prepare and subtracted below. If preparing made one call and the road
            // two more, base is 1 and made is 2, and the calls to fail are numbers 2 and 3.
            for (const char *c : bridgeCalls) base[c] = h.bridge.calls[c];
            base["ZELCreateLedraForm"] = h.formGen.calls["ZELCreateLedraForm"];
            bool declined;
            ASSERT_TRUE(h.reg.Register(scheme, declined));
            for (const char *c : bridgeCalls) made[c] = h.bridge.calls[c] - base[c];
            made["ZELCreateLedraForm"] = h.formGen.calls["ZELCreateLedraForm"] - base["ZELCreateLedraForm"];
        }
        // A call the road does not make has a count of 0 and gets no run.
        for (const auto &[call, count] : made) {
            for (int k = 1; k <= count; ++k) {
                SCOPED_TRACE(call + " #" + std::to_string(k));
                Harness h;
                road.prepare(h);
                // failAt counts from the creation of the harness, hence base plus k. This relies
                // on prepare making the same calls in each new harness.
                if (call == "ZELCreateLedraForm") h.formGen.failAt(call, base[call] + k, ZELG_EFORM);
                else h.bridge.failAt(call, base[call] + k, ZELS_EPLATFORM);
                // Both snapshots follow prepare and precede Register, so they hold exactly the
                // state to be restored. Counters for issued IDs are not part of ServerContents: an
                // ID used by a failed attempt stays used.
                const std::vector<std::string> server = ServerContents(h.server);
                const std::string model = modelState(h.def), record = recordState(h.session.FormDef);
                h.services.messages.asked.clear();
                // Starts as true so that Register has to clear it: a failure must not be taken for
                // the user declining, which would close the dialog.
                bool declined = true;
                EXPECT_FALSE(h.reg.Register(scheme, declined));
                EXPECT_FALSE(declined);
                EXPECT_FALSE(h.texts().empty());
                std::vector<std::string> after = ServerContents(h.server);
                EXPECT_EQ(minus(server, after), std::vector<std::string>{});
                EXPECT_EQ(minus(after, server), std::vector<std::string>{});
                EXPECT_EQ(modelState(h.def), model);
                EXPECT_EQ(recordState(h.session.FormDef), record);
                EXPECT_TRUE(h.temporaryLeftovers().empty());
            }
        }
    }
}

// A rolled-back re-registration leaves the held record alone: a later update
// sends the scheme the definition was registered with.
TEST(Registration, UpdateAfterRollbackSendsTheRegisteredScheme) {
    Harness h;
    SeedDefinition(h.def, h.layoutFile("s.xls", "x"));
    ASSERT_TRUE(h.registerDefinition({"PO-", "5", "1", "99999", 1}));
    std::string formId = fieldText(h.def.DefinitionHeader.szFormID);
    // The second registration copies the stored spreadsheet, and this first copy fails after the
    // attempt has already got under way with the ZZ scheme.
    h.bridge.failAt("ZELIVBCopyLayout", 1, ZELS_EPLATFORM);
    bool declined;
    EXPECT_FALSE(h.reg.Register({"ZZ", "3", "1", "999", 0}, declined));
    // Sends the record held by the session. Had the failed attempt left its own there, the server
    // would now hold ZZ%03ld, 999 and 0.
    EXPECT_EQ(h.reg.UpdateServerDefinition("Expense"), 0);
    ZELIVBFORMDEF rec;
    ASSERT_TRUE(h.fetch(formId, rec));
    EXPECT_EQ(fieldText(rec.NumberFormat), "PO-%05ld");
    EXPECT_EQ(fieldText(rec.NumberTo), "99999");
    EXPECT_EQ(fieldText(rec.InsertPos), "1");
}

// A definition the library will not write costs no form ID: nothing of the
// attempt stays on the server.
TEST(Registration, FailedTemporaryWriteIssuesNoFormID) {
    Harness h;
    SeedDefinition(h.def, h.layoutFile("s.xls", "x"));
    ASSERT_EQ(h.session.EnsureServerSession(), 1);
    // A directory name too long for the library's file name field.
    fs::path deep = h.dir / std::string(240, 'd');
    fs::create_directory(deep);
    // Changed only after the layout file and the session exist, so that nothing but the temporary
    // definition file is affected.
    setenv("TEMP", deep.c_str(), 1);
    const std::vector<std::string> server = ServerContents(h.server);
    bool declined;
    EXPECT_FALSE(h.reg.Register({"", "9", "1", "999999999", 1}, declined));
    ASSERT_FALSE(h.services.messages.asked.empty());
    EXPECT_EQ(h.services.messages.asked[0].caption, "Save File");
    // The file has to be written before an ID is requested, since an issued ID cannot be given
    // back.
    EXPECT_EQ(h.bridge.calls["ZELIVBGetNewFormID"], 0);
    EXPECT_EQ(ServerContents(h.server), server);
    EXPECT_TRUE(fs::is_empty(deep));
}

// The scheme is checked in bytes at OK, before anything reaches the server.
TEST(Registration, NumberSchemeIsCheckedAtOk) {
    struct Case {
        // The rows also fix the order of the checks. Fifteen bytes with width 0 are a Digits
        // fault, though the prefix is too long too; with width 1 they are a Length fault, though
        // 15 + 1 also exceeds 14. Room is thus left for prefixes that fit the server ID, such as 8
        // bytes with 7 digits. A range fails on a letter, an empty end, 1000 in three digits, or
        // 500 to 499.
        Registration::Scheme scheme;
        Registration::SchemeFault fault;
    } cases[] = {
        {{"X%s%n", "9", "1", "999999999", 1}, Registration::SchemeFault::Prefix},
        {{"ABCDEFGHIJKLMNO", "0", "1", "9", 1}, Registration::SchemeFault::Digits},
        {{"ABCDEFGHIJKLMNO", "1", "1", "9", 1}, Registration::SchemeFault::Length},
        {{"A\xb1", "5", "1", "99999", 1}, Registration::SchemeFault::Prefix},  // half-width katakana
        {{"A\tB", "5", "1", "99999", 1}, Registration::SchemeFault::Prefix},
        {{"\x82\xa0\x82\xa0\x82\xa0\x82\xa0", "7", "1", "9", 1}, Registration::SchemeFault::Room},  // 8 bytes + 7
        {{"ABCDEFGHIJ", "4", "1", "9999", 1}, Registration::SchemeFault::Length},  // 20 with the server ID
        {{"A", "x", "1", "9", 1}, Registration::SchemeFault::Digits},
        {{"A", "3", "12a", "999", 1}, Registration::SchemeFault::Range},
        {{"A", "3", "1", "1000", 1}, Registration::SchemeFault::Range},
        {{"A", "3", "500", "499", 1}, Registration::SchemeFault::Range},
        {{"A", "3", "", "999", 1}, Registration::SchemeFault::Range},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.scheme.prefix + " " + c.scheme.digits + " " + c.scheme.from + "-" + c.scheme.to);
        Harness h;
        SeedDefinition(h.def, h.layoutFile("s.xls", "x"));
        // Session and server ID are in place before the snapshots, so a scheme that is refused
        // must leave both the model and the call counts untouched.
        ASSERT_EQ(h.session.EnsureServerSession(), 1);
        setField(h.session.CurrentServerID, "SRV01");
        const std::string model = modelState(h.def);
        auto calls = h.bridge.calls;
        bool declined;
        EXPECT_FALSE(h.reg.Register(c.scheme, declined));
        EXPECT_EQ(h.reg.schemeFault(), c.fault);
        EXPECT_EQ(h.bridge.calls, calls);
        EXPECT_EQ(modelState(h.def), model);
        // Comparing the whole list also shows that one fault gives one message, even when a scheme
        // breaks several rules.
        std::vector<std::string> shown = h.texts();
        if (c.fault == Registration::SchemeFault::Range)
            EXPECT_EQ(shown,
                      std::vector<std::string>{"ZEL6513 Incorrect values are specified in the allowable range field."});
        else if (c.fault == Registration::SchemeFault::Digits)
            EXPECT_EQ(shown, std::vector<std::string>{
                                 "ZEL6525 A value from 1 to 9 can be specified as the size of a numeric field."});
        else if (c.fault == Registration::SchemeFault::Length)
            EXPECT_EQ(shown, std::vector<std::string>{
                                 "ZEL6590 The characters to be used can take at most 9 bytes with the server ID SRV01."});
        else if (c.fault == Registration::SchemeFault::Prefix)
            EXPECT_EQ(shown, std::vector<std::string>{"ZEL6593 The characters to be used cannot contain \"%\", "
                                                      "half-width katakana or control characters."});
        else if (c.fault == Registration::SchemeFault::Room)
            EXPECT_EQ(shown, std::vector<std::string>{"ZEL6594 The characters to be used and the number of digits "
                                                      "can take at most 14 bytes together."});
    }
    // The longest prefix the server takes with a five-character server ID.
    Harness h;
    SeedDefinition(h.def, h.layoutFile("s.xls", "x"));
    ASSERT_EQ(h.session.EnsureServerSession(), 1);
    setField(h.session.CurrentServerID, "SRV01");
    // Nine bytes, 5 for %05ld and 5 for the server ID make 19, the most that the Length rule lets
    // through; the table above has the case of 20.
    ASSERT_TRUE(h.registerDefinition({"ABCDEFGHI", "5", "1", "99999", 1}));
    ZELIVBFORMDEF rec;
    ASSERT_TRUE(h.fetch(fieldText(h.def.DefinitionHeader.szFormID), rec));
    EXPECT_EQ(fieldText(rec.NumberFormat), "ABCDEFGHI%05ld");
}

// The temporary definition file is a new one of its own: a link planted
// where the old fixed name lay is neither followed nor removed.
TEST(Registration, TemporaryFileIsPrivateAndGoes) {
    Harness h;
    std::string victim = h.layoutFile("victim", "keep");
    // Writing through the link would change victim, and tidying up by that name would remove the
    // link; the checks at the end look for both.
    fs::create_symlink(victim, h.dir / "$$TEMP$$");
    SeedDefinition(h.def, h.layoutFile("s.xls", "x"));
    ASSERT_TRUE(h.registerDefinition());
    // The update writes a temporary definition file of its own, so it is run as well as the
    // registration.
    h.def.NeedToSave = True;
    EXPECT_EQ(h.reg.UpdateServerDefinition("Expense"), 0);
    EXPECT_EQ(slurp(victim), "keep");
    EXPECT_TRUE(fs::is_symlink(h.dir / "$$TEMP$$"));
    EXPECT_TRUE(h.temporaryLeftovers().empty());
}

TEST(Registration, RefusalsBeforeAnyServerCall) {
    Harness h;
    // The layout names a file that is never written.
    SeedDefinition(h.def, h.file("gone.xls"));
    ASSERT_EQ(h.session.EnsureServerSession(), 1);
    auto before = h.bridge.calls;
    bool declined;
    // This call has two faults, a range from 5 down to 4 and the missing file, but names only the
    // range: the scheme is checked first. The next call has a valid range and so gets as far as
    // the file.
    EXPECT_FALSE(h.reg.Register({"", "9", "5", "4", 1}, declined));
    EXPECT_FALSE(h.reg.Register({"", "9", "1", "9", 1}, declined));
    EXPECT_EQ(h.texts(),
              (std::vector<std::string>{"ZEL6513 Incorrect values are specified in the allowable range field.",
                                        "ZEL6516 The layout is not found."}));
    EXPECT_EQ(h.bridge.calls, before);
}

TEST(Registration, PlatformFormOfThatNameExists) {
    // Yes and No both let the registration finish; Cancel gives up the whole of it, including the
    // definition already sent.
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
            ZELIVBFORMDEF rec;
            EXPECT_FALSE(h.fetch(h.def.ServerFormID, rec));
        } else {
            // The question is the only text. The success message ZEL6509 comes from the command
            // around Register, not from Register itself.
            EXPECT_EQ(t.size(), 1u);
        }
    }
}

TEST(Registration, NewRegistrationCopiesStoredLayouts) {
    Harness h;
    SeedDefinition(h.def, h.layoutFile("s.xls", "stored once"));
    ASSERT_TRUE(h.registerDefinition());
    std::string oldForm = fieldText(h.def.DefinitionHeader.szFormID);
    // Kept because the next registration writes new IDs over both of these in the model.
    std::string oldLayout = fieldText(h.def.LayoutDefs(1).szLayoutName);

    // No: nothing registered, the dialog closes.
    h.services.messages.answers = {MsgAnswer::No};
    bool declined = false;
    EXPECT_FALSE(h.reg.Register({"", "9", "1", "999999999", 1}, declined));
    EXPECT_TRUE(declined);

    int uploads = h.bridge.calls["ZELIVBRegistLayout"];
    // The order matters, as answers are handed out one by one: the first goes to the question
    // whether to register anew, the second to the existing platform form.
    h.services.messages.answers = {MsgAnswer::Yes, MsgAnswer::Yes};  // new registration; overwrite the form
    EXPECT_TRUE(h.reg.Register({"", "9", "1", "999999999", 1}, declined));
    std::string newForm = fieldText(h.def.DefinitionHeader.szFormID);
    std::string newLayout = fieldText(h.def.LayoutDefs(1).szLayoutName);
    EXPECT_NE(newForm, oldForm);
    EXPECT_NE(newLayout, oldLayout);
    // The upload count stays the same although the new form has its own layout: the server copies
    // the stored one, so the local file is not needed. The single copy is the spreadsheet's; the
    // platform form has no stored file.
    EXPECT_EQ(h.bridge.calls["ZELIVBRegistLayout"], uploads);
    EXPECT_EQ(h.bridge.calls["ZELIVBCopyLayout"], 1);
    std::string out = h.file("copy.xls");
    EXPECT_EQ(h.session.ZELIVBExtractLayout(newForm, newLayout, out), 0);
    EXPECT_EQ(slurp(out), "stored once");
}

TEST(Registration, NeverRegisteredLayoutWithoutStatusCannotBeCopied) {
    Harness h;
    SeedDefinition(h.def, h.layoutFile("s.xls", "x"));
    // A blank place claims that the layout is on the server, yet it has no layout ID, so there is
    // nothing to copy. Register finds out only when the copy fails, after the definition was
    // started, and must then delete that definition again.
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
    // The count is kept apart from the list of IDs, so both have to be set together.
    h.def.ReleasedLayoutCount = 1;
    // Moves the platform form up to record 1, which is why the program layout added next is record
    // 2 below.
    h.def.DeleteLayoutRecord(1);
    AddLayout(h.def, "EXE", "C", h.layoutFile("p.exe", "program"));
    setField(h.def.DefinitionHeader.szTitle, "Expense 2");
    h.def.NeedToSave = True;
    h.def.NeedToRegist = True;
    // The held record belongs to another definition: the settings come back from the server.
    std::memset(&h.session.FormDef, ' ', sizeof h.session.FormDef);

    EXPECT_EQ(h.reg.UpdateServerDefinition("Expense"), 0);
    // The text is streamed only when the expectation fails, that is when there is at least one
    // message, so the index is never used on an empty list.
    EXPECT_TRUE(h.services.messages.asked.empty()) << h.texts()[0];
    EXPECT_EQ(fieldText(h.def.DefinitionHeader.szFormID), formId);
    EXPECT_EQ(h.def.ReleasedLayoutCount, 0);
    EXPECT_EQ(h.def.NeedToRegist, False);
    EXPECT_EQ(h.def.NeedToSave, False);
    ZELIVBFORMDEF rec;
    ASSERT_TRUE(h.fetch(formId, rec));
    EXPECT_EQ(fieldText(rec.FormTitle), "Expense 2");
    // The held record was blanked, so this pattern can only have survived by being read back from
    // the server before the update was sent.
    EXPECT_EQ(fieldText(rec.NumberFormat), "N-%04ld");
    EXPECT_EQ(fieldText(rec.InsertPos), "0");
    const FmdLayoutDef &exe = h.def.LayoutDefs(2);
    EXPECT_EQ(fieldText(exe.szPlace), "");
    std::string out = h.file("p.out");
    EXPECT_EQ(h.session.ZELIVBExtractLayout(formId, fieldText(exe.szLayoutName), out), 0);
    EXPECT_EQ(slurp(out), "program");
    // The released layout is gone from the server, so extracting it must fail.
    EXPECT_NE(h.session.ZELIVBExtractLayout(formId, released, h.file("gone")), 0);
}

// One failed removal of a released layout costs no more than that layout:
// the ones removed are dropped, and one already gone counts as removed.
TEST(UpdateServerDefinition, ReleasedLayoutsAreDroppedOneByOne) {
    Harness h;
    SeedDefinition(h.def, h.layoutFile("s.xls", "x"));
    AddLayout(h.def, "EXE", "C", h.layoutFile("p.exe", "p"));
    ASSERT_TRUE(h.registerDefinition());
    std::string formId = fieldText(h.def.DefinitionHeader.szFormID);
    std::string first = fieldText(h.def.LayoutDefs(1).szLayoutName),
                second = fieldText(h.def.LayoutDefs(3).szLayoutName);
    // The higher record goes first; deleting record 1 first would turn record 3 into record 2.
    h.def.DeleteLayoutRecord(3);
    h.def.DeleteLayoutRecord(1);
    // The three removals end differently: the first succeeds, NOSUCHID is not found and counts as
    // removed, and the third is scripted to fail. Only second therefore stays in the list.
    h.def.ReleasedLayoutID = {first, "NOSUCHID", second};
    h.def.ReleasedLayoutCount = 3;
    h.def.NeedToSave = True;
    h.bridge.failAt("ZELIVBDeleteLayout", 3, ZELS_EPLATFORM);
    auto before = layouts(h.def);
    h.services.messages.answers = {MsgAnswer::No};
    EXPECT_EQ(h.reg.UpdateServerDefinition("Expense"), 1);
    EXPECT_EQ(h.texts().size(), 1u);
    EXPECT_EQ(layouts(h.def), before);
    // The definition still counts as changed, so the user can run the update again and have the
    // remaining layout removed.
    EXPECT_EQ(h.def.NeedToSave, True);
    EXPECT_EQ(h.def.ReleasedLayoutCount, 1);
    EXPECT_EQ(h.def.ReleasedLayoutID, std::vector<std::string>{second});
    EXPECT_TRUE(h.temporaryLeftovers().empty());
    EXPECT_NE(h.session.ZELIVBExtractLayout(formId, first, h.file("gone")), 0);

    // The scripted failure was for the third call only; this update makes the fourth and gets
    // through.
    EXPECT_EQ(h.reg.UpdateServerDefinition("Expense"), 0);
    EXPECT_EQ(h.def.ReleasedLayoutCount, 0);
    EXPECT_NE(h.session.ZELIVBExtractLayout(formId, second, h.file("gone")), 0);
}

// An update makes the platform form when a platform-form layout was added or
// the fields or the title changed, and only then.
TEST(UpdateServerDefinition, PlatformFormFollowsLayoutFieldsAndTitle) {
    Harness h;
    SeedDefinition(h.def, h.layoutFile("s.xls", "x"));
    // Takes out the platform-form layout, so the registration makes no form and the steps start
    // without one.
    h.def.DeleteLayoutRecord(2);
    ASSERT_TRUE(h.registerDefinition());
    EXPECT_FALSE(h.platformFormExists("Expense"));
    // The steps share one harness and build on each other, so their order matters. A changed label
    // takes two generations: the first finds the form Expense, the question ZEL6576 follows, and
    // the second overwrites it. A new title takes one, because no form has that name yet. The
    // count of initial values does not show in the form and takes none.
    struct Step {
        const char *what;
        std::function<void(Definition &)> change;
        int generations;
        const char *form;  // exists afterwards
    } steps[] = {
        {"nothing changed", [](Definition &) {}, 0, nullptr},
        {"platform form added", [](Definition &d) { AddLayout(d, "QLF", "C", ""); }, 1, "Expense"},
        {"nothing changed since", [](Definition &) {}, 0, "Expense"},
        {"a label changed", [](Definition &d) { setField(d.FieldDefs(1).szComment, "Sum"); }, 2, "Expense"},
        {"an initial value count", [](Definition &d) { d.FieldDefs(1).sNumValue = 3; }, 0, "Expense"},
        {"title changed", [](Definition &d) { setField(d.DefinitionHeader.szTitle, "Expense 2"); }, 1, "Expense 2"},
    };
    for (const Step &s : steps) {
        SCOPED_TRACE(s.what);
        int before = h.formGen.calls["ZELCreateLedraForm"];
        s.change(h.def);
        h.def.NeedToSave = True;
        h.services.messages.asked.clear();
        EXPECT_EQ(h.reg.UpdateServerDefinition("Expense"), 0);
        EXPECT_EQ(h.formGen.calls["ZELCreateLedraForm"] - before, s.generations);
        // Two generations imply that the question was asked in between, and at(0) throws instead
        // of reading past the end if it was not.
        if (s.generations == 2) EXPECT_EQ(h.texts().at(0).substr(0, 7), "ZEL6576");
        if (s.form) EXPECT_TRUE(h.platformFormExists(s.form));
        EXPECT_EQ(fieldText(h.def.LayoutDefs(h.def.LayoutDefs.count()).szPlace), "");
    }
}

// A failed update leaves the server giving back what it gave before: the
// record, the definition, every layout, no layout or platform form more.
TEST(UpdateServerDefinition, EachFailedCallIsTakenBack) {
    auto prepare = [](Harness &h) {
        SeedDefinition(h.def, h.layoutFile("s.xls", "sheet"));
        ASSERT_TRUE(h.registerDefinition());
        // The sheet is stored again with new bytes, a program layout is added
        // and the title changes, which makes a new platform form.
        h.layoutFile("s.xls", "sheet, second version");
        // "R" has a layout that is already on the server stored again from its local file, under
        // its present ID.
        setField(h.def.LayoutDefs(1).szPlace, "R");
        AddLayout(h.def, "EXE", "C", h.layoutFile("p.exe", "program"));
        setField(h.def.DefinitionHeader.szTitle, "Expense 2");
        h.def.NeedToSave = True;
        h.def.NeedToRegist = True;
        // A stamp the attempt writes differs from those stored.
        AgeStamps(h.server);
    };
    // What the server gives back for the form: record, definition bytes,
    // the bytes of each layout the definition or the attempt named, and
    // every item of the definition document: stored file names and stamps.
    auto givesBack = [](Harness &h, const std::string &formId, const std::vector<std::string> &layoutIds) {
        std::vector<std::string> out;
        for (const auto &[name, value] : StoredDefinition(h.server, formId)) out.push_back(name + " = " + value);
        ZELIVBFORMDEF rec;
        // The array starts as zeros and at most all but its last byte is copied, so the ID is
        // always terminated.
        char id[ZELB_NEWID_WIDTH] = {}, path[ZELB_PATH_WIDTH] = {};
        formId.copy(id, sizeof id - 1);
        // This is itself a counted bridge call, which matters to the number of the call to fail
        // below.
        if (h.session.ZELIVBGetFormdefByID(id, &rec, path) != 0) return std::vector<std::string>{"none"};
        out.push_back(recordState(rec));
        const std::string file = fieldText(path);
        out.push_back(slurp(file));
        // Fetching leaves a definition file in the temporary directory; if it stayed, the check
        // for leftovers would blame the update.
        fs::remove(file);
        for (const std::string &l : layoutIds) {
            std::string file = h.file("back.out");
            // Removes the bytes of the layout before, so that they cannot be read as those of this
            // one.
            fs::remove(file);
            out.push_back(l + ": " + (h.session.ZELIVBExtractLayout(formId, l, file) == 0 ? slurp(file) : "none"));
        }
        // The new title has no platform form before the update, so one that is there after a
        // failed update was not taken back.
        out.push_back(h.platformFormExists("Expense 2") ? "form Expense 2" : "");
        return out;
    };
    const char *bridgeCalls[] = {"ZELIVBGetNewLayoutID", "ZELIVBGetFormdefByID", "ZELIVBKeepLayout",
                                 "ZELIVBRegistFormdef", "ZELIVBRegistLayout"};
    std::map<std::string, int> base, made;
    // Equally seeded servers issue the same IDs, so the IDs noted here are also those a failing
    // run would use. The one for the program layout reads "none" beforehand and has to read "none"
    // again.
    std::vector<std::string> issued;  // layout IDs a whole update uses
    {
        Harness h;
        prepare(h);
        for (const char *c : bridgeCalls) base[c] = h.bridge.calls[c];
        base["ZELCreateLedraForm"] = h.formGen.calls["ZELCreateLedraForm"];
        ASSERT_EQ(h.reg.UpdateServerDefinition("Expense"), 0);
        for (const char *c : bridgeCalls) made[c] = h.bridge.calls[c] - base[c];
        made["ZELCreateLedraForm"] = h.formGen.calls["ZELCreateLedraForm"] - base["ZELCreateLedraForm"];
        for (const FmdLayoutDef &l : h.def.LayoutDefs) issued.push_back(fieldText(l.szLayoutName));
    }
    for (const auto &[call, count] : made) {
        for (int k = 1; k <= count; ++k) {
            SCOPED_TRACE(call + " #" + std::to_string(k));
            Harness h;
            prepare(h);
            const std::string formId = fieldText(h.def.DefinitionHeader.szFormID);
            const std::vector<std::string> before = givesBack(h, formId, issued);
            // Counts from the calls made so far and not from base, because givesBack has just
            // fetched the definition once: for ZELIVBGetFormdefByID, base + 1 would already be
            // past.
            if (call == "ZELCreateLedraForm") h.formGen.failAt(call, h.formGen.calls[call] + k, ZELG_EFORM);
            else h.bridge.failAt(call, h.bridge.calls[call] + k, ZELS_EPLATFORM);
            const std::string model = modelState(h.def);
            h.services.messages.asked.clear();
            EXPECT_EQ(h.reg.UpdateServerDefinition("Expense"), 1);
            EXPECT_FALSE(h.texts().empty());
            EXPECT_EQ(givesBack(h, formId, issued), before);
            EXPECT_EQ(modelState(h.def), model);
            EXPECT_TRUE(h.temporaryLeftovers().empty());
        }
    }
}

// A server that has gone away (its folder renamed) is said once per
// command, naming it, and the definition stays to be registered; an update
// that it interrupts says too that the server could not be restored.
TEST(Registration, ServerThatIsGoneIsSaidOncePerCommand) {
    const std::string gone = "ZEL6591 The form server CN=Local/O=Quorvane cannot be reached.";
    const std::string notRestored = "ZEL6592 The server could not be restored to its state before the failure.";
    struct Case {
        const char *what;
        // With a name, the folder disappears in the middle of the command, right after that call
        // succeeded; the update then has a stored layout it can no longer put back, hence its
        // second message.
        const char *goneAfter;  // the call after which the folder goes; none: before the command
        bool update;
        std::vector<std::string> said;
    } cases[] = {
        {"update, server gone before", nullptr, true, {gone}},
        {"update, server gone after a layout was stored again", "ZELIVBRegistLayout", true, {gone, notRestored}},
        {"Register in Server, server gone before", nullptr, false, {gone}},
        {"registration, server gone after the definition was sent", "ZELIVBStartFormdef", false, {gone}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        Harness h;
        SeedDefinition(h.def, h.layoutFile("s.xls", "sheet"));
        if (c.update) {
            ASSERT_TRUE(h.registerDefinition());
            h.layoutFile("s.xls", "sheet, second version");
            setField(h.def.LayoutDefs(1).szPlace, "R");
            AddLayout(h.def, "EXE", "C", h.layoutFile("p.exe", "program"));
        } else {
            ASSERT_EQ(h.session.EnsureServerSession(), 1);
        }
        h.def.NeedToSave = True;
        h.def.NeedToRegist = True;
        const fs::path folder = h.server.serverDir(), away = folder.string() + ".away";
        auto goAway = [&] { fs::rename(folder, away); };
        if (c.goneAfter) {
            const std::string after = c.goneAfter;
            const int nth = h.bridge.calls[after] + 1;
            // after and nth are captured by value because they end with this block, before the
            // command calls the function. Comparing with the one number keeps the folder from
            // being renamed a second time.
            h.bridge.afterCall = [&, after, nth](const std::string &name, int n) {
                if (name == after && n == nth) goAway();
            };
        } else {
            goAway();
        }
        h.services.messages.asked.clear();
        if (c.update) {
            EXPECT_EQ(h.reg.UpdateServerDefinition("Expense"), 1);
        } else if (c.goneAfter) {
            // The dialog is used without the command here, with the server ID set by hand, so that
            // the first server trouble comes from OK. The dialog must survive it, and closes only
            // through Cancel.
            RegistForm dialog(h.reg, &h.mainWindow);
            setField(h.session.CurrentServerID, "SRV01");
            inModal([&] {
                dialog.C_OK->click();
                EXPECT_TRUE(dialog.isVisible());
                dialog.C_CANCEL->click();
            });
            EXPECT_EQ(dialog.showModal(), 2);
        } else {
            RegistForm dialog(h.reg, &h.mainWindow);
            // Needs no queued steps: with the server gone the command reports it and returns
            // without showing the dialog.
            RegisterInServerCommand(h.reg, dialog);
            EXPECT_EQ(h.def.DialogRC, 2);
        }
        EXPECT_EQ(h.texts(), c.said);
        EXPECT_EQ(h.def.NeedToRegist, True);
        fs::rename(away, folder);
    }
}

namespace {

// Problems with the definitions the server lists: each must give its
// record and definition, and every layout that definition names must be
// there (a platform form under the title), stored.
std::vector<std::string> BrokenListed(Harness &h, int &listed) {
    std::vector<std::string> broken;
    int32_t handle = 0;
    int16_t count = 0;
    char header[ZELB_ROW_WIDTH];
    // Remains -1 if the listing cannot be started, which keeps that case apart from an empty list
    // with 0.
    listed = -1;
    if (int16_t st = h.bound.ZELIVBStartFDView(&handle, &count, header)) return {"list: " + std::to_string(st)};
    std::vector<int32_t> notes;
    for (int16_t i = 0; i < count; ++i) {
        int32_t note = 0;
        char row[ZELB_ROW_WIDTH];
        // A row that cannot be read is left out without a word, but it lowers listed, and the
        // caller compares that number.
        if (h.bound.ZELIVBListFDView(i, &note, row) == 0) notes.push_back(note);
    }
    // The note IDs are collected first, so the view is closed before any definition is fetched.
    h.bound.ZELIVBEndFDView(handle);
    listed = static_cast<int>(notes.size());
    for (int32_t note : notes) {
        ZELIVBFORMDEF rec;
        char path[ZELB_PATH_WIDTH];
        std::memset(path, ' ', sizeof path);
        if (int16_t st = h.bound.ZELIVBGetFormdef(note, &rec, path)) {
            broken.push_back("note " + std::to_string(note) + ": " + std::to_string(st));
            continue;
        }
        Definition got;
        const std::string file = fieldText(path);
        // Reads into got, so the edited definition in h.def is left as it is while the server is
        // inspected. The fetched file is removed whether or not it could be read.
        const bool read = ReadDefinitionAside(h.ctx, file, got);
        fs::remove(file);
        if (!read) {
            broken.push_back("note " + std::to_string(note) + " unreadable");
            continue;
        }
        const std::string formId = fieldText(rec.FormID);
        for (const FmdLayoutDef &l : got.LayoutDefs) {
            const std::string id = fieldText(l.szLayoutName), title = fieldText(got.DefinitionHeader.szTitle);
            // A place that is not blank would mean that the definition was listed before this
            // layout had been stored.
            if (!fieldText(l.szPlace).empty()) broken.push_back(formId + " " + id + " not stored");
            // A platform form has no file to extract; it is looked up by title instead.
            if (IsPlatformFormLayout(l)) {
                if (!h.platformFormExists(title)) broken.push_back(formId + " no platform form " + title);
                continue;
            }
            const std::string out = h.file("check.out");
            if (h.session.ZELIVBExtractLayout(formId, id, out) != 0) broken.push_back(formId + " " + id + " missing");
            fs::remove(out);
        }
    }
    return broken;
}

// Counts the calls that reached the bridge or the generator, and ends the
// process with SIGKILL once call killAt has returned.
struct StepCounter {
    // steps is raised before it is compared, so it is never 0 at that point and the default killAt
    // only counts. The hooks keep a pointer to this counter, which must live as long as calls are
    // made. Deleting a platform form is no step, because ScriptedFormGen reports only creations.
    int steps = 0, killAt = 0;
    void watch(Harness &h) {
        auto step = [this](const std::string &, int) {
            // SIGKILL cannot be caught, so no destructor and no rollback runs: the server keeps
            // just what the calls so far have written.
            if (++steps == killAt) kill(getpid(), SIGKILL);
        };
        h.bridge.afterCall = step;
        h.formGen.afterCall = step;
    }
};

}  // namespace

// A registration or update ended by SIGKILL after each of its bridge and
// generator calls in turn: the server lists no definition whose parts are
// missing, and the next registration succeeds and is listed whole.
TEST(Registration, KilledAfterAnyStepLeavesNothingBrokenListed) {
    struct Road {
        const char *what;
        std::function<void(Harness &)> prepare;
        std::function<bool(Harness &)> run;
        int listedBefore;  // definitions listed when the road starts
    } roads[] = {
        {"first registration",
         [](Harness &h) {
             SeedDefinition(h.def, h.layoutFile("s.xls", "sheet"));
             AddLayout(h.def, "EXE", "C", h.layoutFile("p.exe", "program"));
             ASSERT_EQ(h.session.EnsureServerSession(), 1);
         },
         [](Harness &h) {
             bool declined;
             return h.reg.Register({"A-", "5", "1", "99999", 1}, declined);
         },
         0},
        {"update",
         [](Harness &h) {
             SeedDefinition(h.def, h.layoutFile("s.xls", "sheet"));
             AddLayout(h.def, "DOC", "C", h.layoutFile("r.doc", "released"));
             ASSERT_TRUE(h.registerDefinition());
             // One layout stored again, one new, one released, and fields
             // that make a new platform form.
             h.layoutFile("s.xls", "sheet, second version");
             setField(h.def.LayoutDefs(1).szPlace, "R");
             // The ID is read from record 3 and therefore has to be noted before that record is
             // deleted.
             h.def.ReleasedLayoutID.push_back(fieldText(h.def.LayoutDefs(3).szLayoutName));
             h.def.ReleasedLayoutCount = 1;
             h.def.DeleteLayoutRecord(3);
             AddLayout(h.def, "EXE", "C", h.layoutFile("p.exe", "program"));
             h.def.FieldDefs(1).sWidth = 7;
             h.def.NeedToSave = True;
         },
         [](Harness &h) { return h.reg.UpdateServerDefinition("Expense") == 0; }, 1},
    };
    for (const Road &road : roads) {
        SCOPED_TRACE(road.what);
        int steps = 0;
        {
            Harness h;
            road.prepare(h);
            StepCounter count;
            // Attached after prepare, so that step 1 is the first call of the road itself.
            count.watch(h);
            EXPECT_TRUE(road.run(h));
            steps = count.steps;
        }
        // If the hooks did not fire, steps would be 0 and the loop below would pass without
        // testing anything.
        ASSERT_GT(steps, 3);
        for (int k = 1; k <= steps; ++k) {
            SCOPED_TRACE("killed after step " + std::to_string(k) + " of " + std::to_string(steps));
            Harness h;
            // The child opens the server afresh; the parent after it.
            LedraProcessTerm();
            // The child gets its own copy of h, but both processes use the same server directory
            // on disk. The definition is prepared in the child alone, so the parent's h.def is
            // still unseeded when it looks at the result.
            pid_t child = fork();
            ASSERT_GE(child, 0);
            if (child == 0) {
                road.prepare(h);
                StepCounter count{0, k};
                count.watch(h);
                road.run(h);
                // _exit runs no destructors or exit handlers, so the child does not tear down the
                // harness whose directory the parent still uses. The exit also makes the
                // WIFSIGNALED check in the parent fail.
                _exit(3);  // not killed: the step count was wrong
            }
            int status = 0;
            ASSERT_EQ(waitpid(child, &status, 0), child);
            ASSERT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL) << status;

            ASSERT_EQ(h.session.EnsureServerSession(), 1);
            // For the update one definition must be listed throughout. For the first registration
            // the count is 0, and 1 is accepted only after the last step, when every part is in
            // place.
            int listed = 0;
            EXPECT_EQ(BrokenListed(h, listed), std::vector<std::string>{});
            // Nothing new, or once the definition was registered, all of it.
            EXPECT_TRUE(listed == road.listedBefore || (road.listedBefore == 0 && listed == 1 && k == steps))
                << listed;
            const int afterKill = listed;
            // A killed attempt stands in the way of nothing.
            Definition fresh;
            h.def = fresh;
            SeedDefinition(h.def, h.layoutFile("t.xls", "another sheet"));
            // Another title than the killed attempt's, so a platform form Expense left behind does
            // not bring up the question about an existing form.
            setField(h.def.DefinitionHeader.szTitle, "Travel");
            EXPECT_TRUE(h.registerDefinition());
            EXPECT_EQ(BrokenListed(h, listed), std::vector<std::string>{});
            // One more than after the kill: the new definition is listed, and nothing of the
            // killed attempt has turned up beside it.
            EXPECT_EQ(listed, afterKill + 1);
        }
    }
}
