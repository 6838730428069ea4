// Blank form documents written into a database of a seeded server.
#include "fixture.h"

#include <cmath>

using namespace storage_test;

namespace {

// Writes blank-form documents through the exported calls and then reads the database directly, so
// the checks rest on what was stored and not on what the calls reported. The usual path is Start,
// which yields a handle, then item calls on that handle, then ZELENDPUTBLANKFORM, then Documents
// and Get to inspect the result. Ending the handle is what stores the document, so reading earlier
// finds nothing. The seeded form and its two subforms serve the calls that copy a platform form's
// design into the document.
constexpr char kForms[] = "Quorvane\\QVFORMS.LDB";

// Two details here are expected to be missing from the copied document: $Other is not among the
// items taken over, and SubB has no $$FormScript, so no item with its number may appear.
std::string FormsWithSubforms() {
    return WithDefinitions(R"(
form "Leave Request"
  text "$Info" "leave"
  text "$WindowTitle" "Leave"
  text "$Other" "not copied"
  textlist "$SubForms" "SubA" "SubB"
subform "SubA"
  text "$$ScriptName" "script A"
  text "$$FormScript" "code A"
subform "SubB"
  text "$$ScriptName" "script B"
)");
}

class Blank : public Seeded {
protected:
    // The description has to go through the base constructor because the server is built from it
    // there, before SetUp runs.
    Blank() : Seeded(FormsWithSubforms()) {}

    // The default contents need the explicit length 9 (5 for BLANK, 1 NUL, 3 for FMD), since a
    // string made from the bare literal would stop at the NUL.
    int16_t Start(uint16_t *h, const std::string &contents = std::string("BLANK\0FMD", 9)) {
        // The record carries only a pointer to the bytes, so they are kept in the fixture, where
        // they stay valid after this method returns and until the next Start.
        contents_ = contents;
        ZELBLANKFORM f{};
        f.contents = contents_.data();
        // The length field has 16 bits, so contents passed here must stay below 65536 bytes or the
        // length wraps.
        f.length = uint16_t(contents_.size());
        strcpy(f.FormID, "QVF01AAB");
        strcpy(f.FormTitle, "Leave request");
        return ZELSTARTPUTBLANKFORM(h, server.name().c_str(), kForms, &f);
    }

    // The documents of the forms database, each as (name, type, value bytes) in order.
    struct Stored {
        std::string name;
        uint16_t type;
        // Value bytes without the type word that precedes them in the database.
        std::string data;
        uint16_t flags;
    };
    // Reads each document item by item after collecting the note ids. A database that cannot be
    // opened gives the same empty vector as one without documents.
    std::vector<std::vector<Stored>> Documents() {
        std::vector<std::vector<Stored>> out;
        LDBHANDLE db;
        if (LDBDbOpen(server.netPath(kForms).c_str(), &db)) return out;
        std::vector<LNOTEID> ids;
        LDBSearch(
            db, nullptr, 0, LNOTE_CLASS_DOCUMENT,
            [](void *ctx, const LSEARCHMATCH *m, const void *) -> LDSTATUS {
                // The callback has no captures so that it converts to a plain function pointer;
                // the id vector therefore travels through the context argument. Notes are opened
                // after the search has finished, not from inside it.
                static_cast<std::vector<LNOTEID> *>(ctx)->push_back(m->id);
                return 0;
            },
            &ids);
        for (LNOTEID id : ids) {
            LNOTEHANDLE n;
            LDBNoteOpen(db, id, 0, &n);
            std::vector<Stored> items;
            LITEMBLOCK it;
            uint16_t type;
            const void *value;
            uint32_t len;
            // With a null name the first item of the note is returned whatever it is called, and
            // LDBItemInfoNextOf goes on from that block. The walk ends at the first status other
            // than LNOERROR.
            LDSTATUS st = LDBItemInfo(n, nullptr, &it, &type, &value, &len);
            while (st == LNOERROR) {
                char name[256];
                uint16_t flags = 0;
                LDBItemQueryName(it, name, sizeof name, nullptr, &flags);
                // The reported length includes the two-byte type word, so a stored BLANK arrives
                // as 7 bytes and is kept as 5. Lengths below 2 must not occur, because the
                // unsigned subtraction would wrap.
                items.push_back({name, type, std::string(static_cast<const char *>(value) + 2, len - 2), flags});
                st = LDBItemInfoNextOf(n, it, nullptr, &it, &type, &value, &len);
            }
            out.push_back(items);
            LDBNoteClose(n);
        }
        LDBDbClose(db);
        return out;
    }
    // Names are compared with their case, and the first match wins. The pointer goes into the
    // given vector, so that vector must outlive it; an absent item gives null.
    static const Stored *Get(const std::vector<Stored> &doc, const std::string &name) {
        for (auto &s : doc)
            if (s.name == name) return &s;
        return nullptr;
    }
    std::string contents_;
};

TEST_F(Blank, DocumentIsStoredOnlyAtTheEndWithItsItemsInOrder) {
    uint16_t h = 0;
    ASSERT_EQ(Start(&h), ZELS_OK);
    EXPECT_NE(h, 0);
    ASSERT_EQ(ZELSETUSERITEM(h, "Reason", "Holiday", 1), ZELS_OK);
    // Type 2 stores a number: leading blanks are skipped and reading stops at the first character
    // that no longer fits, which leaves 12.5. Text without a number, as in the next call, is
    // accepted as 0.
    ASSERT_EQ(ZELSETUSERITEM(h, "Days", "  12.5 days", 2), ZELS_OK);
    ASSERT_EQ(ZELSETUSERITEM(h, "None", "abc", 2), ZELS_OK);
    // Type 3 takes exactly 14 digits, here 2024 02 29 09 30 15, and the date is a real leap day.
    ASSERT_EQ(ZELSETUSERITEM(h, "From", "20240229093015", 3), ZELS_OK);
    // Items gathered so far live only behind the handle; the database must still be empty.
    EXPECT_TRUE(Documents().empty());
    ASSERT_EQ(ZELENDPUTBLANKFORM(h), ZELS_OK);
    EXPECT_EQ(ZELENDPUTBLANKFORM(h), ZELS_EARG);  // the handle is gone

    auto docs = Documents();
    ASSERT_EQ(docs.size(), 1u);
    auto &d = docs[0];
    std::vector<std::string> names;
    for (auto &s : d) names.push_back(s.name);
    // Thirteen items belong to the document itself and come first; the four user items follow in
    // the order of their calls.
    EXPECT_EQ(names, (std::vector<std::string>{"Form", "_QVFormID", "_QVFormTitle", "_QVFormNumber", "_QVStatus",
                                               "_QVAttribute", "_QVAuthor", "_QVLocation", "$$QuerySaveAgent",
                                               "REMOTE_USER", "SERVER_NAME", "SERVER_PORT", "_QVContents", "Reason",
                                               "Days", "None", "From"}));
    EXPECT_EQ(Get(d, "Form")->data, "Leave request");
    EXPECT_EQ(Get(d, "_QVFormID")->data, "QVF01AAB");
    EXPECT_EQ(Get(d, "_QVStatus")->data, "BLANK");
    EXPECT_EQ(Get(d, "_QVAttribute")->data, "FRM");
    EXPECT_EQ(Get(d, "_QVLocation")->data, "_BLANK");
    EXPECT_EQ(Get(d, "$$QuerySaveAgent")->data, "web operate");
    // Both sides are strings with a length, so the bytes after the NUL take part in the
    // comparison.
    EXPECT_EQ(Get(d, "_QVContents")->data, std::string("BLANK\0FMD", 9));
    EXPECT_EQ(Get(d, "Reason")->data, "Holiday");
    double v;
    ASSERT_EQ(Get(d, "Days")->type, LTYPE_NUMBER);
    // Copied out bytewise because string storage gives no promise of alignment for a double.
    memcpy(&v, Get(d, "Days")->data.data(), 8);
    EXPECT_EQ(v, 12.5);
    memcpy(&v, Get(d, "None")->data.data(), 8);
    EXPECT_EQ(v, 0.0);
    ASSERT_EQ(Get(d, "From")->type, LTYPE_TIME);
    LTIME t;
    memcpy(&t.micros, Get(d, "From")->data.data(), 8);
    LTIMEPARTS local;
    // The time is stored as universal time but was given as local time, so it has to be converted
    // back before its parts can match the digits passed in.
    ASSERT_EQ(TimeUniversalToLocal(&t, &local), LNOERROR);
    EXPECT_EQ(local.year, 2024);
    EXPECT_EQ(local.month, 2);
    EXPECT_EQ(local.day, 29);
    EXPECT_EQ(local.hour, 9);
    EXPECT_EQ(local.minute, 30);
    EXPECT_EQ(local.second, 15);
    EXPECT_EQ(Get(d, "_QVAuthor")->flags, 0x0464);
    EXPECT_EQ(Get(d, "_QVAuthor")->data, "");
    // The contents item must have its summary bit clear; its other flags are left open.
    EXPECT_EQ(Get(d, "_QVContents")->flags & LITEM_SUMMARY, 0);
}

TEST_F(Blank, BadUserItemsAddNothing) {
    uint16_t h = 0;
    ASSERT_EQ(Start(&h), ZELS_OK);
    // Types 0 and 4 lie just outside the accepted 1 to 3. The times fail by length (13 and 15
    // digits), by form, or by value: 2023 has no 29 February, April no 31st, and hour 24, minute
    // 60, second 60 and year 0 are out of range. The document's own names are refused in either
    // case of letters, so form is as bad as Form.
    struct Case {
        const char *name, *value;
        int16_t type;
    } cases[] = {{"T", "x", 0},
                 {"T", "x", 4},
                 {"T", "2024022909301", 3},
                 {"T", "202402290930150", 3},
                 {"T", "2024-2-29 9:30", 3},
                 {"T", "20230229093015", 3},
                 {"T", "20241301000000", 3},
                 {"T", "20240100000000", 3},
                 {"T", "20240431000000", 3},
                 {"T", "20240101240000", 3},
                 {"T", "20240101006000", 3},
                 {"T", "20240101000060", 3},
                 {"T", "00000101000000", 3},
                 {"T", "1e999", 2},
                 {"T", " -1E+999x", 2},  // no double holds them
                 // The document's own items.
                 {"Form", "x", 1},
                 {"form", "x", 1},
                 {"_QVStatus", "ACTIVE", 1},
                 {"_qvcontents", "x", 1},
                 {"REMOTE_USER", "x", 1},
                 {"server_name", "x", 1},
                 {"SERVER_PORT", "80", 2},
                 {"$$QuerySaveAgent", "x", 1},
                 {"", "x", 1}};
    for (auto &c : cases) EXPECT_EQ(ZELSETUSERITEM(h, c.name, c.value, c.type), ZELS_EARG) << c.name << " " << c.value;
    EXPECT_EQ(ZELSETUSERITEM(h, nullptr, "x", 1), ZELS_EARG);
    EXPECT_EQ(ZELSETUSERITEM(h, "T", nullptr, 1), ZELS_EARG);
    EXPECT_EQ(ZELSETUSERITEM(0, "T", "x", 1), ZELS_EARG);
    // Neither zero nor a number that was not handed out may reach an open document.
    EXPECT_EQ(ZELSETUSERITEM(0x1234, "T", "x", 1), ZELS_EARG);
    ASSERT_EQ(ZELENDPUTBLANKFORM(h), ZELS_OK);
    auto docs = Documents();
    ASSERT_EQ(docs.size(), 1u);
    // Thirteen is the number of the document's own items, so this shows that no refused item was
    // kept, while the handle remained good enough to store the document.
    EXPECT_EQ(docs[0].size(), 13u);
    EXPECT_EQ(Get(docs[0], "Form")->data, "Leave request");
    EXPECT_EQ(Get(docs[0], "_QVStatus")->data, "BLANK");
}

TEST_F(Blank, NumberValuesAreReadAsDecimals) {
    // The longest decimal prefix counts. In 2e and 2e+x the exponent has no digits, so only the 2
    // is read. The C function strtod would turn 0x10 into 16 and accept nan and inf, whereas 0 is
    // wanted for these. A value too small for a double becomes 0, unlike one too large, which is
    // refused.
    struct Case {
        const char *value;
        double want;
    } cases[] = {{"  12.5 days", 12.5}, {"-3", -3},    {".5", 0.5},      {"7.", 7},  {"2e3", 2000}, {"2e", 2},
                 {"2e+x", 2},           {"1e-999", 0}, {"abc", 0},       {"", 0},    {"-", 0},      {"nan", 0},
                 {"NAN(1)", 0},         {"inf", 0},    {"-infinity", 0}, {"0x10", 0}};
    uint16_t h = 0;
    ASSERT_EQ(Start(&h), ZELS_OK);
    // Numbered names N0 to N15 keep the sixteen results apart within a single document.
    for (size_t i = 0; i < std::size(cases); ++i)
        ASSERT_EQ(ZELSETUSERITEM(h, ("N" + std::to_string(i)).c_str(), cases[i].value, 2), ZELS_OK) << cases[i].value;
    ASSERT_EQ(ZELENDPUTBLANKFORM(h), ZELS_OK);
    auto docs = Documents();
    ASSERT_EQ(docs.size(), 1u);
    for (size_t i = 0; i < std::size(cases); ++i) {
        const Stored *item = Get(docs[0], "N" + std::to_string(i));
        // The pointer is tested before it is used, and the size before eight bytes are copied out.
        ASSERT_TRUE(item && item->type == LTYPE_NUMBER && item->data.size() == 8) << cases[i].value;
        double v;
        memcpy(&v, item->data.data(), 8);
        EXPECT_EQ(v, cases[i].want) << cases[i].value;
    }
}

// The blank form carries the same form ID as the registered definition and lies in the same
// database as its numbering document, so a search by ID alone could confuse the two.
TEST_F(Blank, ABlankFormInTheNumberingDatabaseIsNoNumberingDocument) {
    Register("QVF01AAB");
    ZELBLANKFORM f{};
    std::string contents = "BLANK";
    f.contents = contents.data();
    f.length = uint16_t(contents.size());
    strcpy(f.FormID, "QVF01AAB");
    strcpy(f.FormTitle, "Leave request");
    uint16_t h = 0;
    ASSERT_EQ(ZELSTARTPUTBLANKFORM(&h, server.name().c_str(), ZELS_FNUM_PATH, &f), ZELS_OK);
    ASSERT_EQ(ZELENDPUTBLANKFORM(h), ZELS_OK);
    // Deleting the definition takes the real numbering document away. A hit in the view or a
    // number issued after this could come only from the blank form.
    ASSERT_EQ(ZELDELETEFORMDEF("QVF01AAB"), ZELS_OK);
    EXPECT_EQ(Find(ZELS_FNUM_PATH, "$QVFormNumbers", "QVF01AAB"), 0u);
    char number[20];
    EXPECT_EQ(ZELGETINVOICENUMBER("QVF01AAB", number), ZELS_ENOTFOUND);
}

TEST_F(Blank, StartFailuresLeaveNothing) {
    // Starts non-zero so that the later comparison with 0 shows the failed starts reset the
    // handle.
    uint16_t h = 7;
    ZELBLANKFORM f{};
    std::string c = "x";
    f.contents = c.data();
    f.length = 1;
    strcpy(f.FormID, "QVF01AAB");
    strcpy(f.FormTitle, "T");
    struct Case {
        const char *what;
        void (*spoil)(ZELBLANKFORM &);
    } cases[] = {
        {"short ID", [](ZELBLANKFORM &r) { strcpy(r.FormID, "QVF01"); }},
        {"no title", [](ZELBLANKFORM &r) { r.FormTitle[0] = 0; }},
        {"no contents", [](ZELBLANKFORM &r) { r.contents = nullptr; }},
        {"length 0", [](ZELBLANKFORM &r) { r.length = 0; }},
    };
    for (auto &k : cases) {
        // Each case spoils a fresh copy, so the refusal can be traced to that single field.
        ZELBLANKFORM r = f;
        k.spoil(r);
        EXPECT_EQ(ZELSTARTPUTBLANKFORM(&h, "", kForms, &r), ZELS_EARG) << k.what;
    }
    EXPECT_EQ(ZELSTARTPUTBLANKFORM(&h, "", kForms, nullptr), ZELS_EARG);
    EXPECT_EQ(ZELSTARTPUTBLANKFORM(&h, nullptr, kForms, &f), ZELS_EARG);
    EXPECT_EQ(ZELSTARTPUTBLANKFORM(&h, server.name().c_str(), "Quorvane\\NONE.LDB", &f), ZELS_EPLATFORM);
    EXPECT_EQ(h, 0);
    // Exactly one box after six failures: bad arguments are only returned, while the database that
    // cannot be opened is also reported to the user.
    ASSERT_EQ(g_boxes.size(), 1u);
    EXPECT_EQ(g_boxes[0].caption, "LDBDbOpen");
    // The local machine's databases are reached without a server name.
    ASSERT_EQ(ZELSTARTPUTBLANKFORM(&h, "", kForms, &f), ZELS_OK);
    ASSERT_EQ(ZELENDPUTBLANKFORM(h), ZELS_OK);
    EXPECT_EQ(Documents().size(), 1u);
}

TEST_F(Blank, PlatformFormDesignIsCopied) {
    uint16_t h = 0;
    ASSERT_EQ(Start(&h), ZELS_OK);
    // The form is seeded as Leave Request, so this call finds it without regard to case. $TITLE
    // later holds the seeded spelling and not the one passed here.
    ASSERT_EQ(ZELSETLEDRAFORM(h, "leave request"), ZELS_OK);
    ASSERT_EQ(ZELENDPUTBLANKFORM(h), ZELS_OK);
    auto docs = Documents();
    ASSERT_EQ(docs.size(), 1u);
    auto &d = docs[0];
    // Once the design is inside the document, the item that names an external form has to be gone.
    EXPECT_EQ(Get(d, "Form"), nullptr);
    ASSERT_NE(Get(d, "$Anonymous"), nullptr);
    EXPECT_EQ(Get(d, "$Anonymous")->data, "1");
    ASSERT_NE(Get(d, "$TITLE"), nullptr);
    EXPECT_EQ(Get(d, "$TITLE")->data, "Leave Request");
    EXPECT_EQ(Get(d, "$Info")->data, "leave");
    EXPECT_EQ(Get(d, "$WindowTitle")->data, "Leave");
    EXPECT_EQ(Get(d, "$Other"), nullptr);
    EXPECT_EQ(Get(d, "$SubForms"), nullptr);
    // Subform scripts are numbered from 2 in the order of $SubForms: SubA becomes 2 and SubB 3.
    // The number belongs to the subform, so SubB's missing code leaves a gap at 3 and nothing
    // moves up.
    ASSERT_NE(Get(d, "$$ScriptName2"), nullptr);
    EXPECT_EQ(Get(d, "$$ScriptName2")->data, "script A");
    EXPECT_EQ(Get(d, "$$ScriptName2")->type, LTYPE_TEXT);
    EXPECT_EQ(Get(d, "$$FormScript2")->data, "code A");
    ASSERT_NE(Get(d, "$$ScriptName3"), nullptr);
    EXPECT_EQ(Get(d, "$$ScriptName3")->data, "script B");
    EXPECT_EQ(Get(d, "$$FormScript3"), nullptr);
}

TEST_F(Blank, AnUnknownPlatformFormCopiesNothing) {
    uint16_t h = 0;
    ASSERT_EQ(Start(&h), ZELS_OK);
    // A form that does not exist counts as success: the document keeps its Form item and gets no
    // design, and no box is shown. An empty name or an unknown handle is an argument error
    // instead.
    EXPECT_EQ(ZELSETLEDRAFORM(h, "No Such Form"), ZELS_OK);
    EXPECT_EQ(ZELSETLEDRAFORM(h, ""), ZELS_EARG);
    EXPECT_EQ(ZELSETLEDRAFORM(0x8765, "Leave Request"), ZELS_EARG);
    ASSERT_EQ(ZELENDPUTBLANKFORM(h), ZELS_OK);
    auto docs = Documents();
    ASSERT_EQ(docs.size(), 1u);
    EXPECT_NE(Get(docs[0], "Form"), nullptr);
    EXPECT_EQ(Get(docs[0], "$Anonymous"), nullptr);
    EXPECT_TRUE(g_boxes.empty());
}

TEST_F(Blank, BlankAndBrowsingHandlesDoNotMix) {
    uint16_t blank = 0, view = 0;
    ASSERT_EQ(Start(&blank), ZELS_OK);
    ASSERT_EQ(ZELSTARTFDVIEWDOC(&view, nullptr), ZELS_OK);
    // Handles of both kinds are open at once, and each call must refuse the other kind. The
    // refusal must not close anything either, since both handles are still ended properly below.
    EXPECT_EQ(ZELENDFDVIEWDOC(blank), ZELS_EARG);
    EXPECT_EQ(ZELENDPUTBLANKFORM(view), ZELS_EARG);
    EXPECT_EQ(ZELSETUSERITEM(view, "T", "x", 1), ZELS_EARG);
    EXPECT_EQ(ZELENDFDVIEWDOC(view), ZELS_OK);
    EXPECT_EQ(ZELENDPUTBLANKFORM(blank), ZELS_OK);
}

}  // namespace
