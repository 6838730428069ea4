// ZELGEN against a seeded local server.
#include "failing_new.h"
#include "fielddef.h"
#include "ledra.h"
#include "ledra_test_switches.h"
#include "ledra_testing.h"
#include "zelgen.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

namespace {

using Bytes = std::vector<uint8_t>;
// The database the generator uses while ZELDEFS is unset, and the one Read looks in by default.
const char kDefs[] = "Quorvane\\ZELDEFS.LDB";

// ---- the expected body, record by record

void Le16(Bytes &b, unsigned v) {
    // Low byte first whatever the host's byte order: 0xFF82 becomes 82 FF.
    b.push_back(uint8_t(v));
    b.push_back(uint8_t(v >> 8));
}
void Raw(Bytes &b, const std::string &s) { b.insert(b.end(), s.begin(), s.end()); }
void Even(Bytes &b) {
    if (b.size() % 2) b.push_back(0);
}
// Spells the records out as bytes without the platform's structures or OSStructWrite, so a layout
// mistake in the writer can't also slip into the expected value.
Bytes Styles() {
    Bytes b;
    Le16(b, 0xFF82);
    Le16(b, 70);
    Le16(b, 1);                              // style ID
    for (int i = 0; i < 4; ++i) Le16(b, 0);  // justification, spacing, before, after
    Le16(b, 1440);                           // left margin
    Le16(b, 0);                              // right margin
    Le16(b, 1440);                           // first-line left margin
    Le16(b, 0);                              // tab stops
    Le16(b, 720);
    for (int i = 1; i < 20; ++i) Le16(b, 0);
    Le16(b, 0);  // flags
    // The words above make 64 bytes; this adds six zero bytes to reach the length of 70 given in
    // the second word.
    b.resize(70, 0);
    b.insert(b.end(), {0x83, 4, 1, 0});  // style reference
    return b;
}
void Paragraph(Bytes &b) { b.insert(b.end(), {0x81, 2}); }
// Takes the label as it stands after translation, without the colon. The length word is set before
// Even, so it doesn't count a pad byte.
void TextRun(Bytes &b, const std::string &utf8Label) {
    std::string t = utf8Label + ": ";
    Le16(b, 0xFF85);
    Le16(b, unsigned(8 + t.size()));
    b.insert(b.end(), {1, 0, 0, 10});
    Raw(b, t);
    Even(b);
}
// The fixed part is 36 bytes, so the names AGE and NAME both give a record length of 40: one
// through its pad byte, the other exactly.
void FieldRec(Bytes &b, unsigned dataType, const std::string &name) {
    Le16(b, 0xFF8A);
    Le16(b, unsigned((36 + name.size() + 1) & ~size_t(1)));
    Le16(b, 2);
    Le16(b, dataType);
    Le16(b, 0);               // list delimiter
    b.insert(b.end(), 8, 0);  // number and time formats
    b.insert(b.end(), {0, 0, 0, 10});
    for (int i = 0; i < 4; ++i) Le16(b, 0);  // formulas and tab order
    Le16(b, unsigned(name.size()));
    Le16(b, 0);
    Le16(b, 0);
    Raw(b, name);
    Even(b);
}

// ---- reading a generated form back

struct Item {
    std::string name;
    uint16_t type;
    // Collect strips the type word, so comparisons against expected bytes start at the content
    // itself.
    Bytes data;  // after the type word
};
struct Form {
    LNOTEID id = 0;
    uint16_t cls = 0;
    LORIGINATORID oid{};
    std::vector<Item> items;
    // Returns pointers into items, in the order the walk delivered them. They hold only while this
    // Form lives and items isn't changed, so keep the result of Read in a variable before calling
    // this.
    std::vector<const Item *> all(const std::string &name) const {
        std::vector<const Item *> r;
        for (auto &i : items)
            if (i.name == name) r.push_back(&i);
        return r;
    }
};

// Callback for LDBItemWalk; ctx must be the Form to fill. The value has to start with its two-byte
// type word, low byte first. Name and data are copied, so they stay usable after Read closes the
// note.
LDSTATUS Collect(uint16_t, const char *name, uint16_t nameLen, const void *value, uint32_t valueLen, void *ctx) {
    auto *f = static_cast<Form *>(ctx);
    const auto *v = static_cast<const uint8_t *>(value);
    f->items.push_back({std::string(name, nameLen), uint16_t(v[0] | v[1] << 8), Bytes(v + 2, v + valueLen)});
    return LNOERROR;
}

// GoogleTest builds a new fixture object for each test, and with it a new server, so forms made in
// one test are not there in the next and names can be reused.
class Zelgen : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(server.ok()) << server.error();
        unsetenv("ZELDEFS");
        LedraTestSetAllocLimit(0);
    }
    // The environment and the allocation limit belong to the process, not to the fixture. This
    // also runs after a failed ASSERT has left a test early, so neither setting leaks into the
    // next one.
    void TearDown() override {
        unsetenv("ZELDEFS");
        LedraTestSetAllocLimit(0);
    }
    // The form of that name in db, id 0 when there is none.
    Form Read(const std::string &name, const char *db = kDefs) {
        Form f;
        LDBHANDLE h = 0;
        // EXPECT rather than ASSERT, because ASSERT returns without a value and can't be used in a
        // function that returns a Form.
        EXPECT_EQ(LDBDbOpen(server.netPath(db).c_str(), &h), LNOERROR);
        if (LIXFindView(h, name.c_str(), LNOTE_CLASS_FORM, &f.id) == LNOERROR) {
            LNOTEHANDLE n = 0;
            EXPECT_EQ(LDBNoteOpen(h, f.id, 0, &n), LNOERROR);
            LDBNoteQuery(n, LNOTE_CLASS, &f.cls);
            LDBNoteQuery(n, LNOTE_OID, &f.oid);
            LDBItemWalk(n, 0, Collect, &f);
            LDBNoteClose(n);
        }
        LDBDbClose(h);
        return f;
    }
    int16_t Create(const std::vector<FmdFieldDef> &fields, const std::string &name, int16_t overwrite = 0) {
        // data() of an empty vector may be null, so one blank record supplies a real pointer while
        // the count passed on is still 0.
        std::vector<FmdFieldDef> f = fields.empty() ? std::vector<FmdFieldDef>(1) : fields;
        return ZELCREATELEDRAFORM(int16_t(fields.size()), f.data(), server.name().c_str(), name.c_str(), overwrite);
    }
    int16_t Exists(const std::string &name) { return ZELLEDRAFORMEXISTS(server.name().c_str(), name.c_str()); }

    ledra::testing::TempServer server;
};

// ---------------------------------------------------------------- the body

TEST_F(Zelgen, GeneratedBodyMatchesByteForByte) {
    struct Case {
        const char *form;
        std::vector<FmdFieldDef> fields;
        Bytes expected;
    };
    // One group per generated object, in the order of the records below. The data types are 0x0500
    // for the string kinds, 0x0300 for INTEGER and 0x0400 for DATE.
    Bytes every = Styles();
    Paragraph(every), TextRun(every, "\xe6\xb0\x8f\xe5\x90\x8d"), FieldRec(every, 0x0500, "NAME");  // Shift-JIS label
    Paragraph(every), TextRun(every, "Age"), FieldRec(every, 0x0300, "AGE");
    Paragraph(every), TextRun(every, "Birth date"), FieldRec(every, 0x0400, "BIRTH");
    Paragraph(every), FieldRec(every, 0x0500, "CODE");  // blank label: no text run
    Paragraph(every), TextRun(every, "Ref"), FieldRec(every, 0x0500, "REF");
    // The single ZIP record has two occurrences and so yields two objects. The suffix has one
    // digit on the label but two on the name.
    Paragraph(every), TextRun(every, "Zip_0"), FieldRec(every, 0x0500, "ZIP_00");
    Paragraph(every), TextRun(every, "Zip_1"), FieldRec(every, 0x0500, "ZIP_01");
    Case cases[] = {
        {"Every type",
         {Field("NAME", "STRING", "\x8e\x81\x96\xbc", 20), Field("AGE", "INTEGER", "Age", 3, 1, "0", "150"),
          Field("BIRTH", "DATE", "Birth date", 0, 1, "19000101000000", "20991231235959"), Field("CODE", "ALPHA", "", 4),
          Field("REF", "ALNUM", "Ref"), Field("ZIP", "DIGIT", "Zip", 7, 2)},
         every},
        {"No fields", {}, Styles()},
    };
    for (const Case &c : cases) {
        ASSERT_EQ(Create(c.fields, c.form), 0) << c.form;
        Form f = Read(c.form);
        ASSERT_NE(f.id, 0u) << c.form;
        auto bodies = f.all("$Body");
        // The first $Body is the generated one and the second comes from the tail skeleton, so
        // only index 0 is compared with the expected bytes.
        ASSERT_EQ(bodies.size(), 2u) << c.form;
        EXPECT_EQ(bodies[0]->type, LTYPE_COMPOSITE);
        EXPECT_EQ(bodies[0]->data, c.expected) << c.form;
    }
}

TEST_F(Zelgen, FormIsACopyOfTheSkeletonWithTailAndSubform) {
    ASSERT_EQ(Create({Field("A", "STRING", "A")}, "Copied"), 0);
    Form f = Read("Copied"), skeleton = Read("($QVSkeletonForm)"), tail = Read("($QVSkeletonFormTail)");
    ASSERT_NE(f.id, 0u);
    EXPECT_EQ(f.cls, LNOTE_CLASS_FORM);
    EXPECT_NE(f.id, skeleton.id);
    // A different originator ID shows that the new form is a note of its own, not a second copy
    // with the skeleton's identity.
    EXPECT_NE(memcmp(f.oid.bytes, skeleton.oid.bytes, 16), 0);
    ASSERT_EQ(f.all("$TITLE").size(), 1u);
    EXPECT_EQ(std::string(f.all("$TITLE")[0]->data.begin(), f.all("$TITLE")[0]->data.end()), "Copied");
    ASSERT_EQ(f.all("$Info").size(), 1u);  // the skeleton's own items stay
    EXPECT_EQ(f.all("$Info")[0]->data, skeleton.all("$Info")[0]->data);
    ASSERT_EQ(f.all("$Body").size(), 2u);
    EXPECT_EQ(f.all("$Body")[1]->data, tail.all("$Body")[0]->data);
    ASSERT_EQ(f.all("$SubForms").size(), 1u);
    const Bytes &list = f.all("$SubForms")[0]->data;  // count, length, text
    // One entry of eight bytes: the count 1 and the length 8 are words with the low byte first,
    // and the text has no NUL.
    EXPECT_EQ(list, (Bytes{1, 0, 8, 0, 'Q', 'V', 'S', 'F', 'A', 'C', 'T', 'W'}));
    // The skeleton itself is untouched.
    Form again = Read("($QVSkeletonForm)");
    EXPECT_EQ(again.items.size(), skeleton.items.size());
    // Would fail if the generated body or the tail had been added to the stored skeleton instead
    // of to the copy.
    EXPECT_TRUE(again.all("$Body").empty());
}

// ---------------------------------------------------------------- exists, delete, overwrite

TEST_F(Zelgen, ExistsAndDelete) {
    const char *n = "Leave Request";
    EXPECT_EQ(Exists(n), 0);
    ASSERT_EQ(Create({Field("DAYS", "INTEGER", "Days")}, n), 0);
    EXPECT_EQ(Exists(n), 1);
    EXPECT_EQ(Exists("leave request"), 1);    // names compare as the platform does
    EXPECT_EQ(ZELLEDRAFORMEXISTS("", n), 1);  // the local machine is the same server here
    EXPECT_EQ(ZELDELETELEDRAFORM(server.name().c_str(), n), 0);
    EXPECT_EQ(Exists(n), 0);
    EXPECT_EQ(Read(n).id, 0u);
    // Deleting a form that isn't there is reported as a status of its own, not as success.
    EXPECT_EQ(ZELDELETELEDRAFORM(server.name().c_str(), n), ZELG_ENOFORM);
}

// Each call is run with its nth allocation failing, for n = 0, 1, ... until
// it succeeds: no failing run throws, and a failure of the generator's own
// allocations (the fields and the body) gives its memory status.
TEST_F(Zelgen, AFailedAllocationGivesAStatus) {
    const char *n = "Leave Request";
    const std::vector<FmdFieldDef> fields = {Field("DAYS", "INTEGER", "Days"), Field("NOTE", "STRING", "Note", 20)};
    const std::string at = server.name();  // the test itself allocates nothing while failures are armed
    struct Case {
        const char *what;
        std::function<int16_t()> call;
        int16_t done;
        // Whether ZELG_ENOMEM must turn up among the results. It is compared both ways, so exists
        // and delete fail the test if they ever give it.
        bool ownMemory;
    } cases[] = {
        {"create", [&] { return ZELCREATELEDRAFORM(int16_t(fields.size()), fields.data(), at.c_str(), n, 1); }, ZELG_OK,
         true},
        {"exists", [&] { return ZELLEDRAFORMEXISTS(at.c_str(), n); }, 1, false},
        {"delete", [&] { return ZELDELETELEDRAFORM(at.c_str(), n); }, ZELG_OK, false},
    };
    // The order matters: create leaves the form that exists must find with result 1, and delete
    // then removes it, which the check after the loop relies on.
    for (auto &c : cases) {
        long threw = 0;
        auto results = ledra::testing::RunFailingEachAllocation(c.call, c.done, &threw);
        // The helper sets threw to -1 when no run threw. It starts at 0 here, so a helper that
        // never set it would fail this check.
        ASSERT_EQ(threw, -1) << c.what << " threw";
        EXPECT_LT(long(results.size()), ledra::testing::kMostAllocations) << c.what << " never succeeds";
        bool ownStatus = std::count(results.begin(), results.end(), int16_t(ZELG_ENOMEM)) > 0;
        EXPECT_EQ(ownStatus, c.ownMemory) << c.what;
    }
    EXPECT_EQ(Exists(n), 0);
}

TEST_F(Zelgen, OverwriteReplacesTheOldForm) {
    const char *n = "Expenses";
    ASSERT_EQ(Create({Field("OLD", "STRING", "Old")}, n), 0);
    LNOTEID oldId = Read(n).id;
    EXPECT_EQ(Create({Field("NEW", "STRING", "New")}, n, 0), ZELG_EEXISTS);
    EXPECT_EQ(Read(n).id, oldId);
    ASSERT_EQ(Create({Field("NEW", "STRING", "New")}, n, 1), 0);
    Form f = Read(n);
    // A higher note ID shows that a new note was saved rather than the old one changed in place.
    EXPECT_GT(f.id, oldId);
    Bytes expected = Styles();
    Paragraph(expected), TextRun(expected, "New"), FieldRec(expected, 0x0500, "NEW");
    EXPECT_EQ(f.all("$Body")[0]->data, expected);
    // Only the new form carries the name.
    EXPECT_EQ(ZELDELETELEDRAFORM(server.name().c_str(), n), 0);
    // One delete must be enough: had the old form survived the overwrite, it would still be found
    // under this name.
    EXPECT_EQ(Exists(n), 0);
}

// Context for the update hook. It must outlive the time the hook is set.
struct Rival {
    std::string netPath;
    LNOTEID id;
};
// Plays a second user: it opens the database through a handle of its own and deletes the old form
// by ID while the generator is still at work.
void DeleteOldForm(LNOTEHANDLE, void *ctx) {
    auto *r = static_cast<Rival *>(ctx);
    LDBHANDLE h = 0;
    if (LDBDbOpen(r->netPath.c_str(), &h) == LNOERROR) {
        LDBNoteDelete(h, r->id, 0);
        LDBDbClose(h);
    }
}

TEST_F(Zelgen, OverwriteWhenTheOldFormWentMeanwhile) {
    const char *n = "Raced";
    ASSERT_EQ(Create({Field("OLD", "STRING", "Old")}, n), 0);
    Rival r{server.netPath(kDefs), Read(n).id};
    LedraTestSetUpdateHook(DeleteOldForm, &r);
    int16_t st = Create({Field("NEW", "STRING", "New")}, n, 1);
    // Unhooks before anything else runs, since the hook points to the local r.
    LedraTestSetUpdateHook(nullptr, nullptr);
    // The old form is already gone when the generator comes to delete it. That must count as
    // success, because the new form is saved and is the only one left.
    EXPECT_EQ(st, 0);
    Form f = Read(n);
    EXPECT_GT(f.id, r.id);
}

TEST_F(Zelgen, FailedOverwriteKeepsTheOldForm) {
    const char *n = "Kept";
    ASSERT_EQ(Create({Field("OLD", "STRING", "Old")}, n), 0);
    LNOTEID oldId = Read(n).id;
    // Each case fails before a new form is saved. The old form may be deleted only after that
    // save, so its ID must still be found every time.
    struct Case {
        const char *what;
        std::vector<FmdFieldDef> fields;
        int16_t status;
    } cases[] = {
        {"bad type", {Field("A", "STRING", "A"), Field("B", "MONEY", "B")}, ZELG_EARG},
        {"bad width", {Field("A", "INTEGER", "A", 10)}, ZELG_EARG},
        {"body full", std::vector<FmdFieldDef>(8, Field("LONGNAME_ABCDE", "STRING", std::string(59, 'L'), 0, 99)),
         ZELG_EFORM},
    };
    for (const Case &c : cases) {
        EXPECT_EQ(Create(c.fields, n, 1), c.status) << c.what;
        EXPECT_EQ(Read(n).id, oldId) << c.what;
    }
}

TEST_F(Zelgen, FullBodySavesNothing) {
    std::vector<FmdFieldDef> many(8, Field("LONGNAME_ABCDE", "STRING", std::string(59, 'L'), 0, 99));
    EXPECT_EQ(Create(many, "Too Big"), ZELG_EFORM);
    // A body that runs out of room must not leave a cut-off form behind under the new name.
    EXPECT_EQ(Exists("Too Big"), 0);
}

// ---------------------------------------------------------------- arguments and failures

TEST_F(Zelgen, ArgumentsAndUnusableNames) {
    FmdFieldDef f = Field("A", "STRING", "A");
    std::string srv = server.name(), longServer(300, 'S');
    const char *badSjis = "\x82";  // a lone lead byte translates to nothing
    // The last three columns are the results of create, exists and delete. Exists answers 1 for a
    // form that is there, so a server that can't be used or opened gives 0, while a missing or
    // unusable form name gives 6.
    struct Case {
        const char *what;
        int16_t n;
        const FmdFieldDef *fields;
        const char *server, *form;
        int16_t create, exists, remove;
    } cases[] = {
        {"NULL server", 1, &f, nullptr, "X", 6, 6, 6},
        {"NULL form", 1, &f, srv.c_str(), nullptr, 6, 6, 6},
        {"NULL fields", 1, nullptr, srv.c_str(), "X", 6, 0, 7},
        {"negative count", -1, &f, srv.c_str(), "X", 6, 0, 7},
        {"empty form name", 1, &f, srv.c_str(), "", 6, 6, 6},
        {"untranslatable form name", 1, &f, srv.c_str(), badSjis, 6, 6, 6},
        {"unknown server", 1, &f, "CN=Nowhere/O=Quorvane", "X", 1, 0, 1},
        {"server name over 256 bytes", 1, &f, longServer.c_str(), "X", 6, 0, 1},
        {"untranslatable server name", 1, &f, badSjis, "X", 6, 0, 1},
    };
    for (const Case &c : cases) {
        // No row manages to create a form, so the rows don't affect each other.
        EXPECT_EQ(ZELCREATELEDRAFORM(c.n, c.fields, c.server, c.form, 0), c.create) << c.what;
        EXPECT_EQ(ZELLEDRAFORMEXISTS(c.server, c.form), c.exists) << c.what;
        EXPECT_EQ(ZELDELETELEDRAFORM(c.server, c.form), c.remove) << c.what;
    }
}

TEST_F(Zelgen, ExistsFailureIsNotReadAsExisting) {
    // With overwrite 0 a failing test must not give "already there", and with
    // overwrite 1 it must not lead to a delete.
    FmdFieldDef f = Field("A", "STRING", "A");
    // The exists call gives 6 for this name, as in the table above: nonzero, yet not a yes. Read
    // as a plain truth value it would turn into ZELG_EEXISTS here.
    EXPECT_EQ(ZELCREATELEDRAFORM(1, &f, server.name().c_str(), "\x82", 0), ZELG_EARG);
    EXPECT_EQ(ZELCREATELEDRAFORM(1, &f, server.name().c_str(), "\x82", 1), ZELG_EARG);
}

TEST_F(Zelgen, BodyBufferFallsBackPerGeneration) {
    // About 38,000 bytes of body: more than half the buffer.
    std::vector<FmdFieldDef> big(3, Field("NAME_ABCDEFGH", "STRING", std::string(56, 'B'), 0, 99));
    // 40000 refuses the full buffer of 64000 bytes but allows the fallback of 32000, which is too
    // small for this body.
    LedraTestSetAllocLimit(40000);
    EXPECT_EQ(Create(big, "Big"), ZELG_EFORM);  // only half the buffer could be had
    EXPECT_EQ(Create({Field("S", "STRING", "S")}, "Small"), 0);
    LedraTestSetAllocLimit(0);
    // The earlier fallback must not be remembered: every generation tries the full size first. The
    // name is still free because the first attempt saved nothing.
    EXPECT_EQ(Create(big, "Big"), 0);  // the full size is back
    // Now the fallback of 32000 is refused as well, so even a tiny form ends in ZELG_ENOMEM.
    LedraTestSetAllocLimit(20000);
    EXPECT_EQ(Create({Field("S", "STRING", "S")}, "Smaller"), ZELG_ENOMEM);
}

// ---------------------------------------------------------------- the definitions database

const char kOtherDb[] = R"desc(server "Local/Quorvane" dir "local" local
database "Other\DEFS.LDB"
form "($QVSkeletonForm)"
  text "$Info" "other"
form "($QVSkeletonFormTail)"
  body "$Body" "Tail"
database "Other\NOTAIL.LDB"
form "($QVSkeletonForm)"
  text "$Info" "no tail"
database "Other\EMPTY.LDB"
)desc";

TEST_F(Zelgen, ZeldefsChoosesTheDatabase) {
    // Adds three databases to the server: DEFS.LDB with both skeletons, NOTAIL.LDB without the
    // tail and EMPTY.LDB with no forms at all.
    ASSERT_TRUE(server.seed(kOtherDb)) << server.error();
    setenv("ZELDEFS", "Other\\DEFS.LDB", 1);
    ASSERT_EQ(Create({Field("A", "STRING", "A")}, "Elsewhere"), 0);
    // Exists and delete must follow ZELDEFS just as create does; otherwise they would look in the
    // default database and miss this form.
    EXPECT_EQ(Exists("Elsewhere"), 1);
    EXPECT_NE(Read("Elsewhere", "Other\\DEFS.LDB").id, 0u);
    EXPECT_EQ(Read("Elsewhere").id, 0u);
    EXPECT_EQ(ZELDELETELEDRAFORM(server.name().c_str(), "Elsewhere"), 0);
    EXPECT_EQ(Read("Elsewhere", "Other\\DEFS.LDB").id, 0u);

    // Changed between two calls of one process, so the variable has to be read again on each call.
    setenv("ZELDEFS", "Other\\MISSING.LDB", 1);
    EXPECT_EQ(Create({Field("A", "STRING", "A")}, "Nowhere"), ZELG_EOPEN);
}

TEST_F(Zelgen, MissingSkeletons) {
    ASSERT_TRUE(server.seed(kOtherDb)) << server.error();
    setenv("ZELDEFS", "Other\\NOTAIL.LDB", 1);
    ASSERT_EQ(Create({Field("A", "STRING", "A")}, "Tailless"), 0);
    Form f = Read("Tailless", "Other\\NOTAIL.LDB");
    // The tail is optional: without it the form is still saved, with just the generated body and
    // no $SubForms item.
    EXPECT_EQ(f.all("$Body").size(), 1u);
    EXPECT_TRUE(f.all("$SubForms").empty());

    setenv("ZELDEFS", "Other\\EMPTY.LDB", 1);
    // The main skeleton is required, because the new form is a copy of it.
    EXPECT_EQ(Create({Field("A", "STRING", "A")}, "Headless"), ZELG_EFORM);
    EXPECT_EQ(Exists("Headless"), 0);
}

}  // namespace
