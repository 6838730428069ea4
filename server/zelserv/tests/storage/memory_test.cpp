// Every export of the server library run out of memory, with the trace log
// off and on: each call is repeated with its nth allocation failing, for
// n = 0, 1, ... until a run in which none failed.  No run may throw (a C
// caller would end), and with every allocation failing each export gives its
// status (13 where it allocates).
#include "failing_new.h"
#include "fixture.h"
#include "lists_int.h"

#include <functional>

using namespace storage_test;

namespace {

// Gives the ZELSETLEDRAFORM case a form to load by name, with a subform reached through its
// $SubForms list.
std::string Forms() {
    return WithDefinitions(R"(
form "Leave Request"
  text "$Info" "leave"
  textlist "$SubForms" "SubA"
subform "SubA"
  text "$$ScriptName" "script A"
)");
}

// Any status but success: 13, or the status of the platform call that ran
// out of memory ("$QV_FormServer" reads as unset then, which gives 2).
constexpr long kFailure = -1000;

// The calls capture members of the fixture by reference, so a Case must not outlive the test
// object. Each call is run many times over, so it has to release what a successful run hands out.
struct Case {
    const char *name;
    std::function<long()> call;
    long starved;  // with every allocation failing
};

class Memory : public Seeded {
protected:
    Memory() : Seeded(Forms()) {}

    // Everything the cases need is built while allocation still works, so a failure belongs to the
    // call under test. The three definitions have separate roles: QVF01AAA holds the source
    // layout, QVF01AAB receives the copy and QVF01AAC is there to be deleted.
    void SetUp() override {
        Seeded::SetUp();
        Register("QVF01AAA");
        Register("QVF01AAB");
        Register("QVF01AAC");
        layoutFile = tmp + "/layout.xls";
        outPath = tmp + "/out.xls";
        stampPath = tmp + "/stamps";
        WriteFile(layoutFile, "layout bytes");
        ZELLAYOUTREC layout = Layout("QVF01AAA", "QVL01AAA", layoutFile);
        ASSERT_EQ(ZELREGISTLAYOUT(&layout), ZELS_OK);
        ASSERT_EQ(ZELGETNOTEID("QVF01AAA", &noteId), ZELS_OK);
        ASSERT_EQ(ZELSTARTFDVIEWDOC(&view, ""), ZELS_OK);
        // The record points into blankContents, a member, so the bytes stay in place for the later
        // ZELSTARTPUTBLANKFORM case too.
        blank.contents = blankContents.data();
        blank.length = uint16_t(blankContents.size());
        strcpy(blank.FormID, "QVF01AAA");
        strcpy(blank.FormTitle, "Leave request");
        ASSERT_EQ(ZELSTARTPUTBLANKFORM(&blankHandle, serverName.c_str(), "Quorvane\\QVFORMS.LDB", &blank), ZELS_OK);
        // A directory entry as the search hands it to FILE_ACTION: "$Path", a text.
        const std::string name = "$Path", value = std::string("\x00\x05", 2) + "Quorvane\\QVFORMS.LDB";
        // Writes the low byte first: 35 becomes the bytes 0x23 0x00.
        auto put16 = [&](size_t v) { summary += char(v & 0xff), summary += char(v >> 8); };
        // The total counts 4 bytes for itself and the item count, 4 for the two lengths of the one
        // item, 5 for the name and 22 for the value (2 leading bytes and a path of 20), which
        // makes 35. The leading bytes include a NUL, hence the explicit length in the string
        // above.
        put16(4 + 4 + name.size() + value.size());
        put16(1);
        put16(name.size());
        put16(value.size());
        summary += name + value;
        def = MakeDef("QVF01AAA", "Expense claim", defContents);
    }
    void TearDown() override {
        // The results are ignored because the cases have already passed blankHandle to its end
        // call and ended the time stamps. The base class comes last, while the server is still
        // there for these calls.
        ZELENDFDVIEWDOC(view);
        ZELENDPUTBLANKFORM(blankHandle);
        ENDTIMESTAMP();
        Seeded::TearDown();
    }

    static ZELLAYOUTREC Layout(const char *form, const char *id, const std::string &path = "") {
        ZELLAYOUTREC r{};
        strcpy(r.FormID, form);
        strcpy(r.LayoutID, id);
        strcpy(r.Path, path.c_str());
        return r;
    }

    // Every export, with what it gives when every allocation fails.
    std::vector<Case> Cases() {
        // Turns a function without a result into one that gives 0, so it fits the type of
        // Case::call. The inner lambda copies f, since the parameter is gone once none returns.
        auto none = [](auto f) { return [=] { return f(), 0L; }; };
        const long oom = kFailure;
        // The order matters, as entries share the stored documents and handles. ZELCOPYLAYOUT puts
        // QVL01AAB on QVF01AAB before ZELDELETELAYOUT removes it, ZELKEEPLAYOUT precedes
        // ZELRESTORELAYOUT, and blankHandle is filled before it is ended.
        return {
            {"ZELGETINVOICENUMBER", [&] { return long(ZELGETINVOICENUMBER("QVF01AAA", text)); }, oom},
            {"ZELGETINVOICENUMBEREXT", [&] { return long(ZELGETINVOICENUMBEREXT("QVF01AAA", 3, text, &first, &last)); },
             oom},
            {"ZELGETNUMBERFORMAT", [&] { return long(ZELGETNUMBERFORMAT("QVF01AAA", text, from, to, pos)); }, oom},
            {"ZELSETNUMBERFORMAT", [&] { return long(ZELSETNUMBERFORMAT("QVF01AAA", "A-%05ld", "1", "9", "1")); },
             ZELS_OK},
            {"ZELGETFORMLASTDT", [&] { return long(ZELGETFORMLASTDT("QVF01AAA", nullptr, text)); }, oom},
            {"ZELGETLAYOUTLASTDT", [&] { return long(ZELGETLAYOUTLASTDT("QVL01AAA", nullptr, text)); }, oom},
            {"ZELGETSERVERID", [&] { return long(ZELGETSERVERID(text)); }, oom},
            {"ZELGETNEWFORMID", [&] { return long(ZELGETNEWFORMID(text)); }, oom},
            {"ZELGETNEWLAYOUTID", [&] { return long(ZELGETNEWLAYOUTID(text)); }, oom},
            {"ZELGETGLOBALVARIABLE", [&] { return long(ZELGETGLOBALVARIABLE("Errno", text)); }, ZELS_OK},
            {"ZELSETGLOBALVARIABLE", [&] { return long(ZELSETGLOBALVARIABLE("Errno", 0)); }, ZELS_OK},
            {"ZELREGISTFORMDEF", [&] { return long(ZELREGISTFORMDEF(&def)); }, oom},
            {"ZELSTARTFORMDEF", [&] { return long(ZELSTARTFORMDEF(&def)); }, oom},
            {"ZELKEEPLAYOUT", [&] { return long(ZELKEEPLAYOUT("QVF01AAA", "QVL01AAA")); }, oom},
            {"ZELRESTORELAYOUT", [&] { return long(ZELRESTORELAYOUT("QVF01AAA", "QVL01AAA")); }, oom},
            {"ZELREGISTLAYOUT",
             [&] {
                 ZELLAYOUTREC r = Layout("QVF01AAA", "QVL01AAA", layoutFile);
                 return long(ZELREGISTLAYOUT(&r));
             },
             oom},
            {"ZELCOPYLAYOUT", [&] { return long(ZELCOPYLAYOUT("QVF01AAA", "QVL01AAA", "QVF01AAB", "QVL01AAB")); }, oom},
            {"ZELDELETELAYOUT", [&] { return long(ZELDELETELAYOUT("QVF01AAB", "QVL01AAB")); }, oom},
            {"ZELDELETEFORMDEF", [&] { return long(ZELDELETEFORMDEF("QVF01AAC")); }, oom},
            {"ZELSTARTFDVIEWDOC",
             [&] {
                 uint16_t h = 0;
                 int16_t rc = ZELSTARTFDVIEWDOC(&h, "");
                 // A run that succeeds closes its own handle, so repeating the call does not pile
                 // up open views. The shared view handle stays open for the cases below.
                 if (!rc) ZELENDFDVIEWDOC(h);
                 return long(rc);
             },
             oom},
            {"ZELLISTFDVIEWDOC",
             [&] {
                 // Page and count start as null and 0 because the free call below runs whatever
                 // the status is. The ZELFREEFDVIEWDOC case covers that same empty pair.
                 ZELFDENTRY *page = nullptr;
                 int32_t count = 0;
                 uint16_t signal = 0;
                 int16_t rc = ZELLISTFDVIEWDOC(view, &page, &count, &signal);
                 ZELFREEFDVIEWDOC(page, count);
                 return long(rc);
             },
             oom},
            {"ZELGETFDVIEWTITLE",
             [&] {
                 ZELFDCOLUMN **cols = nullptr;
                 int16_t n = 0;
                 int16_t rc = ZELGETFDVIEWTITLE(view, &cols, &n);
                 ZELFREEFDVIEWTITLE(cols);
                 return long(rc);
             },
             oom},
            {"ZELFREEFDVIEWTITLE", none([] { ZELFREEFDVIEWTITLE(nullptr); }), 0},
            {"ZELFREEFDVIEWDOC", none([] { ZELFREEFDVIEWDOC(nullptr, 0); }), 0},
            {"ZELGETFDTITLESTRING", [&] { return long(ZELGETFDTITLESTRING(view, text, sizeof text)); }, oom},
            {"ZELENDFDVIEWDOC", [&] { return long(ZELENDFDVIEWDOC(0x7777)); }, ZELS_EARG},
            {"ZELSTARTPUTBLANKFORM",
             [&] {
                 uint16_t h = 0;
                 int16_t rc = ZELSTARTPUTBLANKFORM(&h, serverName.c_str(), "Quorvane\\QVFORMS.LDB", &blank);
                 if (!rc) ZELENDPUTBLANKFORM(h);
                 return long(rc);
             },
             oom},
            {"ZELSETUSERITEM", [&] { return long(ZELSETUSERITEM(blankHandle, "Amount", "12", 1)); }, ZELS_OK},
            {"ZELSETLEDRAFORM", [&] { return long(ZELSETLEDRAFORM(blankHandle, "Leave Request")); }, oom},
            {"ZELSCANFIELDS", [&] { return long(ZELSCANFIELDS(0, "$$ScriptName", 12, "\0\5x", 3, nullptr)); }, 0},
            {"ZELENDPUTBLANKFORM", [&] { return long(ZELENDPUTBLANKFORM(blankHandle)); }, oom},
            {"ZELGETFORMDEF",
             [&] {
                 // Zeroed so that contents is null if the call fails before setting it, since
                 // ZELIFREE runs on failure as well.
                 ZELFORMDEF got{};
                 int16_t rc = ZELGETFORMDEF(int32_t(noteId), &got);
                 ZELIFREE(got.contents);
                 return long(rc);
             },
             oom},
            {"ZELIFREE", none([] { ZELIFREE(nullptr); }), 0},
            {"ZELEXTRACTLAYOUT", [&] { return long(ZELEXTRACTLAYOUT("QVF01AAA", "QVL01AAA", outPath.c_str())); }, oom},
            {"ZELGETNOTEID",
             [&] {
                 int32_t id = 0;
                 return long(ZELGETNOTEID("QVF01AAA", &id));
             },
             oom},
            {"ZELGETSERVERLIST",
             [&] {
                 int16_t n = 0;
                 char **list = nullptr;
                 int16_t rc = ZELGETSERVERLIST(&n, &list);
                 // Here the list is freed on success alone, so the pointer is not touched after a
                 // failed call.
                 if (!rc) ZELFREESERVERLIST(list);
                 return long(rc);
             },
             oom},
            {"ZELFREESERVERLIST", none([] { ZELFREESERVERLIST(nullptr); }), 0},
            {"ZELGETDBLIST",
             [&] {
                 ZELDBENTRY **list = nullptr;
                 int16_t n = 0;
                 int16_t rc = ZELGETDBLIST(serverName.c_str(), "Quorvane", &list, &n);
                 if (!rc) ZELFREEDBLIST(list);
                 return long(rc);
             },
             oom},
            {"ZELFREEDBLIST", none([] { ZELFREEDBLIST(nullptr); }), 0},
            {"FILE_ACTION",
             [&] {
                 zelserv::DbListContext ctx;
                 LSEARCHMATCH m{0, 0, LMATCH_YES, 0};
                 LDSTATUS st = FILE_ACTION(&ctx, &m, summary.data());
                 // Packs two results into one number: the status times 100, plus the code left in
                 // the context. Running out of memory must set both, so the expected value ends in
                 // 13. It is computed before the context is freed.
                 long got = st ? long(st) * 100 + ctx.failed : 0;
                 zelserv::FreeDbList(ctx);
                 return got;
             },
             long(LERR_MEMORY) * 100 + ZELS_ENOMEM},
            {"PUTMESSAGETOLOG", [&] { return long(PUTMESSAGETOLOG("a line longer than a short string")); },
             tracing ? 0 : -1},
            {"STARTTIMESTAMP", [&] { return long(STARTTIMESTAMP(stampPath.c_str(), "title")); }, 0},
            {"PUTTIMESTAMP", none([] { PUTTIMESTAMP("label"); }), 0},
            {"ENDTIMESTAMP", none([] { ENDTIMESTAMP(); }), 0},
            {"WEP", [] { return long(WEP(0)); }, 1},
            {"ZELSETMESSAGESINK", none([] { ZELSETMESSAGESINK(RecordBox, nullptr); }), 0},
        };
    }

    void Run() {
        // Cases() reads tracing while it builds the table, so the flag has to be set before Run is
        // called.
        for (const Case &c : Cases()) {
            // Holds the index of the failing allocation under which a run threw, or -1 when none
            // did. Starting at 0 makes the check below fail if the helper leaves it alone.
            long threw = 0;
            auto results = ledra::testing::RunFailingEveryAllocation<long>(c.call, &threw);
            EXPECT_EQ(threw, -1) << c.name << " threw with allocation " << threw << " failing";
            // After a throw the results are not looked at, and the next case still runs.
            if (threw >= 0) continue;
            // Reaching the cap means the repeats did not come to a run free of failed allocations.
            // The ASSERT leaves Run, so the cases after this one are skipped.
            ASSERT_LT(long(results.size()), ledra::testing::kMostAllocations) << c.name;
            // Just the first result, from the run with every allocation failing, is compared with
            // a status. The later runs are checked for throwing alone, so a case may end in an
            // error status, as ZELSTARTFORMDEF does on a definition already listed.
            if (c.starved == kFailure) EXPECT_NE(results.front(), 0) << c.name;
            else EXPECT_EQ(results.front(), c.starved) << c.name;
        }
    }

    bool tracing = false;
    // server belongs to the base class and is built first, so its name can be read here. The
    // explicit 9 keeps the NUL inside the blank contents: 5 letters, the NUL and 3 letters.
    std::string serverName = server.name(), layoutFile, outPath, stampPath, summary, defContents = "FMD",
                blankContents = std::string("BLANK\0FMD", 9);
    ZELFORMDEF def{};
    ZELBLANKFORM blank{};
    int32_t noteId = 0, first = 0, last = 0;
    uint16_t view = 0, blankHandle = 0;
    char text[256] = "", from[11] = "", to[11] = "", pos[3] = "";
};

TEST_F(Memory, EveryExportGivesAStatus) { Run(); }

TEST_F(Memory, EveryExportGivesAStatusWhileTracing) {
    setenv("ZELILOGF", (tmp + "/trace.log").c_str(), 1);
    zelserv::SetTracing(true);
    // Changes the status expected of PUTMESSAGETOLOG from -1 to 0.
    tracing = true;
    Run();
    // An ASSERT that fails inside Run returns to this point, so tracing is switched off in that
    // case too.
    zelserv::SetTracing(false);
    unsetenv("ZELILOGF");
}

}  // namespace
