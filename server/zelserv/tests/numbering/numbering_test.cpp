// Form IDs, layout IDs, the server ID and form numbers on a seeded server;
// rival saves are injected between a request's open and its update.
#include "numbering_fixture.h"

#include <cstring>
#include <dlfcn.h>
#include <functional>
#include <set>

using namespace zelserv;
using namespace numbering_test;

// Closes go through here: the next g_failCloses closes fail (after closing).
static int g_failCloses = 0;
// This definition in the test program is picked ahead of the library's own for calls that resolve
// dynamically, and RTLD_NEXT then finds the next one in search order. The real close runs first,
// so a faked failure still releases the handle; only the returned status is replaced. Each faked
// failure uses up one count.
extern "C" LDSTATUS LDBDbClose(LDBHANDLE db) {
    // The static local makes the lookup run once, at the first close, and keeps the result for
    // later calls.
    static auto real = reinterpret_cast<LDSTATUS (*)(LDBHANDLE)>(dlsym(RTLD_NEXT, "LDBDbClose"));
    LDSTATUS st = real(db);
    if (g_failCloses > 0) {
        --g_failCloses;
        return LERR_BAD_HANDLE;
    }
    return st;
}

namespace {

// Three base 32 digits and the terminator fill the four bytes, so v must stay within what three
// digits can hold. Seq("QVF01", 26) gives "QVF01AA0".
std::string Seq(const char *prefix, int v) {
    char s[4];
    EncodeSeq32(v, s);
    return std::string(prefix) + s;
}

// ---------------------------------------------------------------- base 32

TEST(Seq32, EncodesAndDecodesTheAlphabet) {
    // Letters A to Z stand for 0 to 25 and digits 0 to 5 for 26 to 31, most significant first.
    // "BAA" is 1 * 1024, and "555" is 31 * 1024 + 31 * 32 + 31 = 32767.
    struct Case {
        int value;
        const char *text;
    } cases[] = {
        {0, "AAA"}, {25, "AAZ"}, {26, "AA0"}, {31, "AA5"}, {32, "ABA"}, {1024, "BAA"}, {32767, "555"},
    };
    for (auto &c : cases) {
        char s[4];
        EncodeSeq32(c.value, s);
        EXPECT_STREQ(s, c.text);
        EXPECT_EQ(DecodeSeq32(c.text), c.value) << c.text;
    }
    // The round trip covers the whole range. ASSERT ends the test at the first mismatch, so a
    // broken codec doesn't flood the output with thousands of failures.
    for (int v = 0; v <= kSeqMax; ++v) {
        char s[4];
        EncodeSeq32(v, s);
        ASSERT_EQ(DecodeSeq32(s), v);
    }
    // Most of these sit just outside the valid ranges: '@' and '[' on either side of A to Z, '6'
    // after the last digit used, ':' after '9'. Others try lower case, a blank and bytes above
    // 0x7f, which are negative where char is signed. The literal is split because "\xa0A" would be
    // read as one longer hex escape.
    for (const char *bad : {"AAa", "AA6", "AA9", "AA:", "AA@", "A A",
                            "\x82\xa0"
                            "A",
                            "AA["})
        EXPECT_EQ(DecodeSeq32(bad), -1) << bad;
}

// ---------------------------------------------------------------- IDs

class Ids : public Numbering {};

// An ID is a five-character prefix and three base 32 digits. The prefix comes from the stored
// counter, which is why "PFX01" works for both kinds of ID. Characters after the eighth are
// ignored and dropped on the next save: "PFX01AAAXYZ" becomes "PFX01AAB".
TEST_F(Ids, CounterValuesGiveTheNextIdOrTheirStatus) {
    struct Case {
        const char *current;  // nullptr: "_QVCurrent" missing
        int16_t rc;
        const char *next;  // the ID issued, or the counter left as it was
        const char *trace;
    } cases[] = {
        {"PFX01AAA", 0, "PFX01AAB", ""},
        {"PFX01AAZ", 0, "PFX01AA0", ""},
        {"PFX01AA5", 0, "PFX01ABA", ""},
        {"PFX01AAAXYZ", 0, "PFX01AAB", ""},
        {"PFX01554", 0, "PFX01555", ""},
        {"PFX01555", ZELS_EEXHAUSTED, "PFX01555", "GetNewSeqNum(3)\nAssignNewID(8)\n"},
        {"PFX0155", ZELS_ESHORTID, "PFX0155", "GetNewSeqNum(1)\nAssignNewID(8)\n"},
        {"PFX01aaa", ZELS_EBADSEQ, "PFX01aaa", "GetNewSeqNum(2)\nAssignNewID(8)\n"},
        {nullptr, ZELS_ENOITEM, "<none>", "AssignNewID(7)\n"},
    };
    // The form ID branch below compares pointers, not text. That works because the loop hands on
    // the very constants it is compared with; a separate literal with the same text might not
    // match.
    for (const char *key : {kLayoutIdKey, kFormIdKey}) {
        for (auto &c : cases) {
            SetItem(key, "_QVCurrent", c.current);
            ClearLog();
            // Eight characters and a terminator need nine bytes. The "unset" mark shows that a
            // failed call leaves the caller's buffer alone.
            char out[9] = "unset";
            int16_t rc = key == kFormIdKey ? ZELGETNEWFORMID(out) : ZELGETNEWLAYOUTID(out);
            EXPECT_EQ(rc, c.rc) << key << " " << (c.current ? c.current : "missing");
            EXPECT_STREQ(out, rc == 0 ? c.next : "unset");
            EXPECT_EQ(Item(key, "_QVCurrent"), c.next);
            // A new form ID looks for stale numbering documents, and finds none.
            std::string trace = std::string(key == kFormIdKey && rc == 0 ? "SearchNoteID(3)\n" : "") + c.trace;
            EXPECT_EQ(Log(), trace) << key << " " << (c.current ? c.current : "missing");
            EXPECT_TRUE(g_boxes.empty());
        }
    }
}

// Two stale documents are seeded, not one, so that clearing only the first match would show up as
// a count of 2. Their old number and format must not reach the new form, or it would continue the
// numbering of a form it has nothing to do with.
TEST_F(Ids, ANewFormIdGetsOneEmptyNumberingDocument) {
    // Stale documents under the ID that comes next are replaced.
    for (int i = 0; i < 2; ++i)
        AddDoc(ZELS_FNUM_PATH, {{"_QVFormID", "QVF01AAB"}, {"_QVCurrent", "A-00009"}, {"_QVNumberFormat", "A-%05ld"}});
    char id[9];
    ASSERT_EQ(ZELGETNEWFORMID(id), 0);
    EXPECT_STREQ(id, "QVF01AAB");
    EXPECT_EQ(CountUnder("QVF01AAB"), 1u);
    for (const char *item :
         {"_QVCurrent", "_QVNumberFormat", "_QVNumberFrom", "_QVNumberTo", "_QVInsertPos", "_QVServerID"})
        EXPECT_EQ(Item("QVF01AAB", item), "") << item;

    // A layout ID gets no numbering document, and issuing one leaves the form counter where it
    // was.
    ASSERT_EQ(ZELGETNEWLAYOUTID(id), 0);
    EXPECT_STREQ(id, "QVL01AAB");
    EXPECT_EQ(CountUnder("QVL01AAB"), 0u);
    EXPECT_EQ(Item(kFormIdKey, "_QVCurrent"), "QVF01AAB");
}

TEST_F(Ids, MissingDocumentsAndArguments) {
    char out[9];
    // The log isn't cleared between these three calls, so the check after them expects their lines
    // joined in call order.
    EXPECT_EQ(ZELGETNEWFORMID(nullptr), ZELS_EARG);
    EXPECT_EQ(ZELGETNEWLAYOUTID(nullptr), ZELS_EARG);
    EXPECT_EQ(ZELGETSERVERID(nullptr), ZELS_EARG);
    EXPECT_EQ(Log(), "ZELGetNewFormID(1)\nZELGetNewLayoutID(1)\nZELGetServerID(0)\n");

    // The reserved documents are never recreated.
    DeleteNumbering(kFormIdKey);
    DeleteNumbering(kServerIdKey);
    // The second round proves that the first failure left nothing behind: had it recreated the
    // document, the status and trace would differ.
    for (int i = 0; i < 2; ++i) {
        ClearLog();
        EXPECT_EQ(ZELGETNEWFORMID(out), ZELS_ENOTFOUND);
        EXPECT_EQ(Log(), "FindNoteID(1)\nAssignNewID(4)\n");
    }
    EXPECT_EQ(CountUnder(kFormIdKey), 0u);
    ClearLog();
    EXPECT_EQ(ZELGETSERVERID(out), ZELS_ENOTFOUND);
    EXPECT_EQ(Log(), "FindNoteID(1)\nZELGetServerID(4)\n");
    // The layout counter is a document of its own, so it still issues while the form counter and
    // server ID documents are gone.
    EXPECT_EQ(ZELGETNEWLAYOUTID(out), 0);
    EXPECT_TRUE(g_boxes.empty());

    // No form server named, and a server that is down.
    ASSERT_EQ(OSIniSetString("$QV_FormServer", ""), LNOERROR);
    ClearLog();
    EXPECT_EQ(ZELGETNEWLAYOUTID(out), ZELS_ENOSERVER);
    EXPECT_EQ(Log(), "OpenDataBase(1)\nAssignNewID(1)\n");
    // The stream is a temporary, destroyed at the end of the statement, so the added line is
    // flushed to the file before the next request. A server that is down has its own status and
    // raises no box, unlike a failed save.
    std::ofstream(server.config(), std::ios::app) << "server \"Down/Quorvane\" \"" << server.dir() << "\" offline\n";
    ASSERT_EQ(OSIniSetString("$QV_FormServer", "CN=Down/O=Quorvane"), LNOERROR);
    EXPECT_EQ(ZELGETNEWLAYOUTID(out), ZELS_EDOWN);
    EXPECT_EQ(ZELGETSERVERID(out), ZELS_EDOWN);
    EXPECT_TRUE(g_boxes.empty());
}

// A server ID is five characters, hence the six-byte buffer.
TEST_F(Ids, ServerId) {
    char out[6] = "";
    ASSERT_EQ(ZELGETSERVERID(out), 0);
    EXPECT_STREQ(out, "SRV01");
    SetItem(kServerIdKey, "_QVCurrent", "SRV0123");  // longer than a server ID: cut to 5
    ASSERT_EQ(ZELGETSERVERID(out), 0);
    EXPECT_STREQ(out, "SRV01");
    SetItem(kServerIdKey, "_QVCurrent", nullptr);
    ClearLog();
    EXPECT_EQ(ZELGETSERVERID(out), ZELS_ENOITEM);
    EXPECT_EQ(Log(), "ZELGetServerID(8)\n");
}

// Tracing adds start, result and end lines to a call that succeeds; with tracing off, the same
// call logs nothing.
TEST_F(Ids, TraceLinesWhenTracing) {
    SetTracing(true);
    char out[9];
    ASSERT_EQ(ZELGETNEWLAYOUTID(out), 0);
    EXPECT_EQ(Log(), "==> Starting ZELGetNewLayoutID\nID [QVL01AAB]\n==> Ending ZELGetNewLayoutID\n");
}

// ---------------------------------------------------------------- rival saves

// Runs a rival request at the start of chosen saves, before the store checks
// them, and records what each intercepted save was about to store.
struct Rival {
    // Called first for each save the hook sees. Saves it turns down are neither recorded nor
    // disturbed, which keeps unrelated documents out of the pending list.
    std::function<bool(LNOTEHANDLE)> match;  // which saves are intercepted
    int saves = 0;                           // rival requests still to run
    std::function<void()> request;
    std::vector<std::string> pending;  // "_QVCurrent" of each intercepted save

    // The value is recorded before the rival runs, so pending shows what the outer request had
    // worked out from the state it read, not what the rival left. The count goes down before the
    // request starts. The lists the tests expect hold the outer request's saves only, so they rely
    // on the hook not being entered again for a rival's own save.
    static void Hook(LNOTEHANDLE note, void *ctx) {
        auto *r = static_cast<Rival *>(ctx);
        if (!r->match(note)) return;
        char cur[64];
        uint32_t len = LDBItemGetText(note, "_QVCurrent", cur, sizeof cur);
        r->pending.emplace_back(cur, len);
        // Once the rivals are used up, saves are still recorded but go through undisturbed. This
        // is how the successful last attempt gets into pending.
        if (r->saves == 0) return;
        --r->saves;
        r->request();
    }
    // The hook keeps a pointer to this object, so the object must stay in place while installed.
    // Each test removes the hook with a null before its Rival goes out of scope, and before later
    // requests that are meant to run without rivals.
    void Install() { LedraTestSetUpdateHook(&Rival::Hook, this); }
    // Matches one stored document by its note ID. The ID is captured by value, so the returned
    // function doesn't depend on the caller's variable.
    static std::function<bool(LNOTEHANDLE)> Note(LNOTEID id) {
        return [id](LNOTEHANDLE n) {
            LNOTEID got = 0;
            LDBNoteQuery(n, LNOTE_ID, &got);
            return got == id;
        };
    }
};

class Conflicts : public Numbering {};

// Each round sets k rivals against one request. With k = 2, and more than two attempts allowed,
// the first attempt is about to store AAB but a rival takes it, the second loses AAC the same way,
// and the third stores AAD. With k equal to kAttempts every attempt loses and the request fails.
TEST_F(Conflicts, EachIdRetryStartsFromTheRivalsId) {
    struct Kind {
        const char *key, *prefix;
        int16_t (*get)(char *);
        const char *perId;
    } kinds[] = {
        {kFormIdKey, "QVF01", ZELGETNEWFORMID, "SearchNoteID(3)\n"},  // no stale numbering document
        {kLayoutIdKey, "QVL01", ZELGETNEWLAYOUTID, ""},
    };
    for (auto &kind : kinds) {
        for (int k = 0; k <= kAttempts; ++k) {
            SCOPED_TRACE(std::string(kind.key) + " rivals " + std::to_string(k));
            // Each round starts again at sequence 0, so the expected IDs depend on k alone.
            SetItem(kind.key, "_QVCurrent", Seq(kind.prefix, 0).c_str());
            ClearLog();
            std::vector<std::string> rivalIds;
            Rival rival;
            rival.match = Rival::Note(NumberingId(kind.key));
            rival.saves = k;
            rival.request = [&] {
                char id[9];
                ASSERT_EQ(kind.get(id), 0);
                rivalIds.push_back(id);
            };
            rival.Install();
            char out[9] = "";
            int16_t rc = kind.get(out);
            LedraTestSetUpdateHook(nullptr, nullptr);

            std::vector<std::string> want;
            for (int i = 1; i <= k; ++i) want.push_back(Seq(kind.prefix, i));
            EXPECT_EQ(rivalIds, want);
            // Attempt i stores the successor of what rival i-1 saved.
            std::vector<std::string> pending;
            // A request needs one attempt more than it has rivals, but never gets more than
            // kAttempts. In the last round that cap leaves it without an undisturbed try.
            int attempts = std::min(k + 1, kAttempts);
            for (int i = 1; i <= attempts; ++i) pending.push_back(Seq(kind.prefix, i));
            EXPECT_EQ(rival.pending, pending);
            if (k < kAttempts) {
                EXPECT_EQ(rc, 0);
                EXPECT_EQ(out, Seq(kind.prefix, k + 1));
                EXPECT_EQ(Item(kind.key, "_QVCurrent"), out);
                EXPECT_TRUE(g_boxes.empty());
                std::string trace;
                // Every ID actually issued logs one search for stale documents: k by the rivals
                // and one by the outer request. Lost attempts add nothing, so the search belongs
                // to an ID whose counter save went through.
                for (int i = 0; i <= k; ++i) trace += kind.perId;
                EXPECT_EQ(Log(), trace);
            } else {
                EXPECT_EQ(rc, ZELS_EPLATFORM);
                EXPECT_EQ(Item(kind.key, "_QVCurrent"), Seq(kind.prefix, k));  // the rivals' last, nothing taken
                ASSERT_EQ(g_boxes.size(), 1u);
                EXPECT_EQ(g_boxes[0].caption, "LDBNoteUpdate");
                std::string trace;
                // Only the k rivals issued an ID here. The outer request adds its failure line
                // after theirs, because it gives up after the last of them.
                for (int i = 0; i < k; ++i) trace += kind.perId;
                EXPECT_EQ(Log(), trace + "AssignNewID(10)\n");
            }
            if (kind.key == kFormIdKey) {
                // Each issued form ID has exactly one numbering document. A request that gave up
                // must not leave one for the ID it would have taken next, hence 0 in the last
                // round.
                for (auto &id : rivalIds) EXPECT_EQ(CountUnder(id), 1u) << id;
                EXPECT_EQ(CountUnder(Seq(kind.prefix, k + 1)), k < kAttempts ? 1u : 0u);
            }
        }
    }
}

// ---------------------------------------------------------------- number schemes

TEST(NumberScheme, SettingsAndLastNumberGiveTheNext) {
    // Position 0 puts the server ID in front of everything, 1 directly before the number field and
    // 2 at the end: "SRV01A-00001", "A-SRV0100001", "A-00042SRV01". The result must fit 20 bytes
    // with its terminator, so 8 + 5 + 6 = 19 characters pass and 20 are refused. Defaults on the
    // later members let failing rows stop at the status.
    struct Case {
        const char *format, *from, *to, *pos, *serverId, *last;
        int32_t count;  // 0: a single number
        int16_t rc;
        const char *out = "";  // the number, or the block's pattern
        int32_t first = 0, lastValue = 0;
        const char *current = "";  // "_QVCurrent" after a block
    } cases[] = {
        // single numbers
        {"A-%05ld", "1", "99999", "1", "SRV01", "", 0, 0, "A-SRV0100001"},
        {"A-%05ld", "1", "99999", "1", "SRV01", "A-SRV0100001", 0, 0, "A-SRV0100002"},
        {"A-%05ld", "1", "99999", "0", "SRV01", "", 0, 0, "SRV01A-00001"},
        {"A-%05ld", "1", "99999", "2", "SRV01", "A-00041SRV01", 0, 0, "A-00042SRV01"},
        {"A-%05ld", "00001", "99999", "1", "", "A-00007", 0, 0, "A-00008"},
        {"A-%05ld-X", "1", "99999", "1", "S", "A-S00007-X", 0, 0, "A-S00008-X"},
        {"A-%05ld", "1", "99999", "1", "SRV01", "A-SRV0199999", 0, 0, "A-SRV0100001"},    // wraps
        {"A-%05ld", "500", "99999", "1", "SRV01", "A-SRV0100010", 0, 0, "A-SRV0100500"},  // From raised
        {"A-%5ld", "1", "99999", "1", "SRV01", "", 0, 0, "A-SRV01    1"},
        {"A-%5ld", "1", "99999", "1", "SRV01", "A-SRV01    9", 0, 0, "A-SRV01   10"},
        {"ABCDEFGH%06ld", "1", "999999", "1", "SRV01", "", 0, 0, "ABCDEFGHSRV01000001"},  // 19 characters
        {"%010ld", "1", "2147483647", "0", "SRV01", "SRV012147483647", 0, 0, "SRV010000000001"},
        // unusable settings and last numbers
        {"A-", "1", "99999", "1", "SRV01", "", 0, 5},
        {"A-%d", "1", "99999", "1", "SRV01", "", 0, 5},
        {"A-%05d", "1", "99999", "1", "SRV01", "", 0, 5},
        {"A-%ld", "1", "99999", "1", "SRV01", "", 0, 5},  // no width: could never be read back
        {"A-%0ld", "1", "99999", "1", "SRV01", "", 0, 5},
        {"A-%-5ld", "1", "99999", "1", "SRV01", "", 0, 5},
        {"%s%05ld", "1", "99999", "1", "SRV01", "", 0, 5},
        {"A-%05ld%n", "1", "99999", "1", "SRV01", "", 0, 5},
        {"A-%05ld%%", "1", "99999", "1", "SRV01", "", 0, 5},
        {"A-%05ld", "1", "99999", "1", "S%n", "", 0, 5},  // the server ID is text too
        {"A-%020ld", "1", "99999", "1", "SRV01", "", 0, 5},
        {"A-%99999999999ld", "1", "99999", "1", "SRV01", "", 0, 5},
        {"ABCDEFGHI%06ld", "1", "999999", "1", "SRV01", "", 0, 5},  // 20 characters
        {"A-%05ld", "1", "99999", "3", "SRV01", "", 0, 5},
        {"A-%05ld", "1", "99999", "", "SRV01", "", 0, 5},
        {"A-%05ld", "", "99999", "1", "SRV01", "", 0, 5},
        {"A-%05ld", "1", "", "1", "SRV01", "", 0, 5},
        {"A-%05ld", "1a", "99999", "1", "SRV01", "", 0, 5},
        {"A-%05ld", "10", "5", "1", "SRV01", "", 0, 5},    // From above To
        {"A-%03ld", "1", "1000", "1", "SRV01", "", 0, 5},  // To wider than the field
        {"%010ld", "1", "2147483648", "0", "SRV01", "", 0, 5},
        {"A-%05ld", "1", "99999", "1", "SRV01", "A-SRV01x0001", 0, 5},
        {"A-%05ld", "1", "99999", "1", "SRV01", "A-SRV0100", 0, 5},
        {"A-%05ld", "1", "99999", "1", "SRV01", "A-SRV01     ", 0, 5},
        // stored numbers past the signed 32-bit range were never issued
        {"%019ld", "1", "2147483647", "1", "", "9223372036854775807", 0, 5},
        {"%019ld", "1", "2147483647", "1", "", "9223372036854775807", 5, 5},
        {"%019ld", "1", "2147483647", "1", "", "9999999999999999999", 0, 5},
        {"%019ld", "1", "2147483647", "1", "", "0000000002147483648", 0, 5},
        {"%019ld", "1", "2147483647", "1", "", "0000000002147483647", 0, 0, "0000000000000000001"},
        {"%019ld", "1", "2147483647", "1", "", "0000000002147483647", 1, 8},
        // blocks
        {"A-%05ld", "1", "99999", "1", "SRV01", "", 3, 0, "A-SRV01%05ld", 1, 3, "A-SRV0100003"},
        {"A-%05ld", "1", "99999", "1", "SRV01", "A-SRV0100005", 10, 0, "A-SRV01%05ld", 6, 15, "A-SRV0100015"},
        {"A-%05ld", "1", "99999", "1", "SRV01", "A-SRV0199990", 9, 0, "A-SRV01%05ld", 99991, 99999, "A-SRV0199999"},
        {"A-%05ld", "500", "99999", "0", "SRV01", "SRV01A-00010", 2, 0, "SRV01A-%05ld", 500, 501, "SRV01A-00501"},
        {"A-%05ld", "1", "99999", "1", "SRV01", "A-SRV0199990", 10, 8},
        {"A-%05ld", "1", "99999", "1", "SRV01", "A-SRV0199999", 1, 8},                  // a block never wraps
        {"%010ld", "1", "2147483647", "0", "SRV01", "SRV012147483640", 2147483647, 8},  // no 32-bit overflow
        {"A-%05ld", "1", "99999", "1", "SRV01", "", 0x7fffffff, 8},
        {"A-%5ld", "1", "99999", "1", "", "A-    7", 3, 0, "A-%5ld", 8, 10, "A-   10"},
        {"A-%ld", "1", "99999", "1", "SRV01", "", 3, 5},
    };
    // After 99999 a single number goes back to From, and after 10 with From at 500 it jumps to
    // 500. A block must fit below To: after 99990, a count of 9 gives 99991 to 99999, but 10 is
    // refused with status 8. Very large counts must be refused too, although last number plus
    // count would overflow 32 bits.
    for (auto &c : cases) {
        SCOPED_TRACE(std::string(c.format) + " [" + c.from + "-" + c.to + "] pos " + c.pos + " sid " + c.serverId +
                     " last " + c.last + " count " + std::to_string(c.count));
        // The settings start uninitialised; the four copies below fill every text the row
        // supplies.
        NumberSettings s;
        snprintf(s.format, sizeof s.format, "%s", c.format);
        snprintf(s.from, sizeof s.from, "%s", c.from);
        snprintf(s.to, sizeof s.to, "%s", c.to);
        snprintf(s.insertPos, sizeof s.insertPos, "%s", c.pos);
        char out[20] = "", current[20] = "";
        int32_t first = -1, last = -1;
        if (c.count == 0) {
            ASSERT_EQ(CreateNewFormNumber(s, c.serverId, c.last, out), c.rc);
            if (c.rc == 0) {
                EXPECT_STREQ(out, c.out);
            }
        } else {
            // A block returns a pattern with the server ID already inserted and the number field
            // still open, plus its first and last value. The text in current is the block's last
            // number, written out for storing as the new "_QVCurrent".
            ASSERT_EQ(CreateNewFormNumberExt(s, c.serverId, c.last, c.count, out, &first, &last, current), c.rc);
            if (c.rc == 0) {
                EXPECT_STREQ(out, c.out);
                EXPECT_EQ(first, c.first);
                EXPECT_EQ(last, c.lastValue);
                EXPECT_STREQ(current, c.current);
            }
        }
    }
}

// ---------------------------------------------------------------- numbers on the server

class Numbers : public Numbering {
protected:
    // Only the definition is set up. There is no numbering document yet, so a test's first
    // successful request has to create it.
    void SetUp() override {
        Numbering::SetUp();
        AddDefinition(kForm, "A-%05ld", "1", "99999", "1");
    }
    static constexpr const char *kForm = "QVF01NUM";
};

TEST_F(Numbers, FirstRequestCreatesTheNumberingDocumentFromTheDefinition) {
    char number[20];
    ASSERT_EQ(ZELGETINVOICENUMBER(kForm, number), 0);
    EXPECT_STREQ(number, "A-SRV0100001");
    ASSERT_EQ(CountUnder(kForm), 1u);
    struct {
        const char *item, *value;
    } items[] = {
        {"_QVCurrent", "A-SRV0100001"}, {"_QVNumberFormat", "A-%05ld"}, {"_QVNumberFrom", "1"},
        {"_QVNumberTo", "99999"},       {"_QVInsertPos", "1"},          {"_QVServerID", "SRV01"},
    };
    for (auto &i : items) EXPECT_EQ(Item(kForm, i.item), i.value) << i.item;

    // The server ID is taken once and kept.
    SetItem(kServerIdKey, "_QVCurrent", "SRV02");
    ASSERT_EQ(ZELGETINVOICENUMBER(kForm, number), 0);
    EXPECT_STREQ(number, "A-SRV0100002");

    char pattern[20];
    int32_t first, last;
    // Number 2 was the last one issued, so a block of 10 covers 3 to 12. Storing 12 reserves the
    // whole block at once, and the next single request gets 13.
    ASSERT_EQ(ZELGETINVOICENUMBEREXT(kForm, 10, pattern, &first, &last), 0);
    EXPECT_STREQ(pattern, "A-SRV01%05ld");
    EXPECT_EQ(first, 3);
    EXPECT_EQ(last, 12);
    EXPECT_EQ(Item(kForm, "_QVCurrent"), "A-SRV0100012");
    ASSERT_EQ(ZELGETINVOICENUMBER(kForm, number), 0);
    EXPECT_STREQ(number, "A-SRV0100013");
    EXPECT_EQ(CountUnder(kForm), 1u);
    EXPECT_TRUE(g_boxes.empty());
}

TEST_F(Numbers, IssuesFollowTheNumberingDocumentsOwnSettings) {
    char number[20];
    ASSERT_EQ(ZELGETINVOICENUMBER(kForm, number), 0);
    EXPECT_EQ(ZELSETNUMBERFORMAT(kForm, "B-%03ld", "1", "999", "2"), 0);  // changes nothing
    // This edits the numbering document, not the definition. The last number was 1, below the new
    // From, so the next is 50.
    SetItem(kForm, "_QVNumberFrom", "50");
    ASSERT_EQ(ZELGETINVOICENUMBER(kForm, number), 0);
    EXPECT_STREQ(number, "A-SRV0100050");
    char format[20], from[11], to[11], pos[3];
    // This call reads the definition, so it still reports From as 1 although the numbering
    // document now says 50. The buffers for From and To hold ten digits and a terminator.
    ASSERT_EQ(ZELGETNUMBERFORMAT(kForm, format, from, to, pos), 0);
    EXPECT_STREQ(format, "A-%05ld");
    EXPECT_STREQ(from, "1");
    EXPECT_STREQ(to, "99999");
    EXPECT_STREQ(pos, "1");
}

TEST_F(Numbers, FailedRequestsTakeNothing) {
    char number[20];
    char pattern[20];
    int32_t first, last;
    ASSERT_EQ(ZELGETINVOICENUMBER(kForm, number), 0);
    // With the last number at To, even a block of one is refused, because a block can't start over
    // at From. A single request can, and gets 1.
    SetItem(kForm, "_QVCurrent", "A-SRV0199999");
    ClearLog();
    EXPECT_EQ(ZELGETINVOICENUMBEREXT(kForm, 1, pattern, &first, &last), ZELS_EEXHAUSTED);
    EXPECT_EQ(Log(), "ZELGetInvoiceNumber(19)\n");
    EXPECT_EQ(Item(kForm, "_QVCurrent"), "A-SRV0199999");
    ASSERT_EQ(ZELGETINVOICENUMBER(kForm, number), 0);  // the single issue wraps
    EXPECT_STREQ(number, "A-SRV0100001");

    struct Case {
        const char *item, *value;
        int16_t rc;
        const char *trace;
    } cases[] = {
        {"_QVNumberFormat", "A-%s", ZELS_ENUMBERING, "ZELGetInvoiceNumber(19)\n"},
        {"_QVNumberFrom", "", ZELS_ENUMBERING, "CreateNewFormNumber(1)\nZELGetInvoiceNumber(19)\n"},
        {"_QVCurrent", "A-SRV01xxxxx", ZELS_ENUMBERING, "CreateNewFormNumber(2)\nZELGetInvoiceNumber(19)\n"},
        {"_QVNumberTo", "0", ZELS_ENUMBERING, "CreateNewFormNumber(3)\nZELGetInvoiceNumber(19)\n"},
        {"_QVInsertPos", nullptr, ZELS_ENOITEM, "ZELGetInvoiceNumber(18)\n"},
        {"_QVCurrent", nullptr, ZELS_ENOITEM, "ZELGetInvoiceNumber(14)\n"},
    };
    // All five items are restored before one is spoiled, since the previous row's damage is still
    // stored. The order matters: the row's own change has to come last to survive the reset.
    for (auto &c : cases) {
        SetItem(kForm, "_QVCurrent", "A-SRV0100001");
        SetItem(kForm, "_QVNumberFormat", "A-%05ld");
        SetItem(kForm, "_QVNumberFrom", "1");
        SetItem(kForm, "_QVNumberTo", "99999");
        SetItem(kForm, "_QVInsertPos", "1");
        SetItem(kForm, c.item, c.value);
        // Read after the row's change, because some rows spoil or remove "_QVCurrent" itself. The
        // check is that the request leaves it as found, even when it is unusable.
        std::string before = Item(kForm, "_QVCurrent");
        ClearLog();
        strcpy(number, "unset");
        EXPECT_EQ(ZELGETINVOICENUMBER(kForm, number), c.rc) << c.item;
        EXPECT_STREQ(number, "unset");
        EXPECT_EQ(Log(), c.trace) << c.item;
        EXPECT_EQ(Item(kForm, "_QVCurrent"), before);
        EXPECT_TRUE(g_boxes.empty());
    }
}

TEST_F(Numbers, ArgumentsAndMissingDefinitions) {
    char number[20], pattern[20], format[20], from[11], to[11], pos[3];
    int32_t first, last;
    // The calls are wrapped so that each runs inside the loop, after the log is cleared. The
    // lambdas capture the local buffers by reference. Form IDs of seven or five characters fail
    // the length check, with a different trace number than null pointers or counts below 1.
    struct Case {
        std::function<int16_t()> call;
        int16_t rc;
        const char *trace;
    } cases[] = {
        {[&] { return ZELGETINVOICENUMBER(nullptr, number); }, ZELS_EARG, "ZELGetInvoiceNumber(1)\n"},
        {[&] { return ZELGETINVOICENUMBER(kForm, nullptr); }, ZELS_EARG, "ZELGetInvoiceNumber(1)\n"},
        {[&] { return ZELGETINVOICENUMBER("QVF01NU", number); }, ZELS_EARG, "ZELGetInvoiceNumber(2)\n"},
        {[&] { return ZELGETINVOICENUMBEREXT(kForm, 0, pattern, &first, &last); }, ZELS_EARG,
         "ZELGetInvoiceNumber(1)\n"},
        {[&] { return ZELGETINVOICENUMBEREXT(kForm, -5, pattern, &first, &last); }, ZELS_EARG,
         "ZELGetInvoiceNumber(1)\n"},
        {[&] { return ZELGETINVOICENUMBEREXT(kForm, 1, pattern, nullptr, &last); }, ZELS_EARG,
         "ZELGetInvoiceNumber(1)\n"},
        {[&] { return ZELGETINVOICENUMBEREXT("QVF01", 1, pattern, &first, &last); }, ZELS_EARG,
         "ZELGetInvoiceNumber(2)\n"},
        {[&] { return ZELGETNUMBERFORMAT(nullptr, format, from, to, pos); }, ZELS_EARG, "ZELGetNumberFormat(1)\n"},
        {[&] { return ZELGETNUMBERFORMAT("QVF01NU", format, from, to, pos); }, ZELS_EARG, "ZELGetNumberFormat(2)\n"},
        {[&] { return ZELGETNUMBERFORMAT("QVF01XXX", format, from, to, pos); }, ZELS_ENOTFOUND,
         "ZELGetNumberFormat(6)\n"},
        // A form ID without definition gets no numbering document.
        {[&] { return ZELGETINVOICENUMBER("QVF01XXX", number); }, ZELS_ENOTFOUND,
         "FindNoteID(1)\nZELGetNumberFormat(6)\nZELGetInvoiceNumber(6)\n"},
    };
    for (size_t i = 0; i < std::size(cases); ++i) {
        ClearLog();
        EXPECT_EQ(cases[i].call(), cases[i].rc) << "case " << i;
        EXPECT_EQ(Log(), cases[i].trace) << "case " << i;
    }
    // A refused request must not create a numbering document, neither for an unknown form nor for
    // kForm, which does have a definition.
    EXPECT_EQ(CountUnder("QVF01XXX"), 0u);
    EXPECT_EQ(CountUnder(kForm), 0u);
    EXPECT_TRUE(g_boxes.empty());

    // A definition without an insert position.
    AddDoc(ZELS_DEFS_PATH, {{"Categories", "FORM"},
                            {"_QVFormID", "QVF01NOP"},
                            {"_QVNumberFormat", "A-%05ld"},
                            {"_QVNumberFrom", "1"},
                            {"_QVNumberTo", "9"}});
    ClearLog();
    EXPECT_EQ(ZELGETNUMBERFORMAT("QVF01NOP", format, from, to, pos), ZELS_ENOITEM);
    EXPECT_EQ(Log(), "ZELGetNumberFormat(15)\n");
}

TEST_F(Numbers, AFailedCloseOfTheSettingsReadIsBoxedAsTheOpen) {
    char format[20], from[11], to[11], pos[3];
    ClearLog();
    // Only the first close during the call fails. The count is put back to 0 afterwards so that an
    // unused failure can't spill over into a later close.
    g_failCloses = 1;
    EXPECT_EQ(ZELGETNUMBERFORMAT(kForm, format, from, to, pos), ZELS_EPLATFORM);
    g_failCloses = 0;
    EXPECT_EQ(Log(), "ZELGetNumberFormat(17)\n");
    ASSERT_EQ(g_boxes.size(), 1u);
    EXPECT_EQ(g_boxes[0].caption, "LDBDbOpen");
}

TEST_F(Numbers, TraceLinesWhenTracing) {
    SetTracing(true);
    char format[20], from[11], to[11], pos[3];
    ASSERT_EQ(ZELGETNUMBERFORMAT(kForm, format, from, to, pos), 0);
    EXPECT_EQ(Log(),
              "==> Starting ZELGetNumberFormat\nFormID [QVF01NUM]\n"
              "RETURN: Format [A-%05ld], Form [1], To [99999], Pos [1]\n==> Ending ZELGetNumberFormat\n");
}

TEST_F(Conflicts, EachNumberRetryStartsFromTheRivalsNumber) {
    const char *form = "QVF01NUM";
    AddDefinition(form, "A-%05ld", "1", "99999", "1");
    char number[20];
    // This first request creates the numbering document. It has to exist before the rounds start,
    // because the rivals are matched by its stored note ID.
    ASSERT_EQ(ZELGETINVOICENUMBER(form, number), 0);
    LNOTEID doc = NumberingId(form);
    auto fmt = [](int v) {
        char s[20];
        snprintf(s, sizeof s, "A-SRV01%05d", v);
        return std::string(s);
    };
    // The four shapes cover single against single, block against single, single against block and
    // block against block, as the two kinds of request share one counter.
    struct Case {
        int mainCount, rivalCount;
    } shapes[] = {{0, 0}, {5, 0}, {0, 3}, {4, 2}};  // 0: single
    for (auto &shape : shapes) {
        for (int k = 0; k <= kAttempts; ++k) {
            SCOPED_TRACE("main " + std::to_string(shape.mainCount) + " rival " + std::to_string(shape.rivalCount) +
                         " rivals " + std::to_string(k));
            SetItem(form, "_QVCurrent", fmt(1).c_str());
            ClearLog();
            std::vector<std::pair<int, int>> rivalTook;
            Rival rival;
            rival.match = Rival::Note(doc);
            rival.saves = k;
            rival.request = [&] {
                if (shape.rivalCount == 0) {
                    char n[20];
                    ASSERT_EQ(ZELGETINVOICENUMBER(form, n), 0);
                    // Skips the seven characters of "A-SRV01"; atoi reads the zero-padded rest as
                    // decimal, so "00002" gives 2.
                    int v = atoi(n + 7);
                    rivalTook.push_back({v, v});
                } else {
                    char p[20];
                    int32_t f, l;
                    ASSERT_EQ(ZELGETINVOICENUMBEREXT(form, shape.rivalCount, p, &f, &l), 0);
                    rivalTook.push_back({f, l});
                }
            };
            rival.Install();
            char p[20] = "", n[20] = "";
            int32_t first = 0, last = 0;
            int16_t rc = shape.mainCount ? ZELGETINVOICENUMBEREXT(form, shape.mainCount, p, &first, &last)
                                         : ZELGETINVOICENUMBER(form, n);
            LedraTestSetUpdateHook(nullptr, nullptr);

            // What every attempt should have seen and stored.
            int cur = 1, size = shape.mainCount ? shape.mainCount : 1, rivalSize = std::max(shape.rivalCount, 1);
            std::vector<std::string> pending;
            std::vector<std::pair<int, int>> took;
            for (int attempt = 0; attempt < kAttempts; ++attempt) {
                pending.push_back(fmt(cur + size));
                if (attempt == k) break;
                took.push_back({cur + 1, cur + rivalSize});
                cur += rivalSize;
            }
            EXPECT_EQ(rival.pending, pending);
            EXPECT_EQ(rivalTook, took);
            if (k < kAttempts) {
                ASSERT_EQ(rc, 0);
                if (shape.mainCount) {
                    EXPECT_EQ(first, cur + 1);
                    EXPECT_EQ(last, cur + size);
                } else {
                    EXPECT_EQ(n, fmt(cur + 1));
                }
                EXPECT_EQ(Item(doc, "_QVCurrent"), fmt(cur + size));
                // Lost attempts leave no trace as long as the request succeeds in the end.
                EXPECT_EQ(Log(), "");
            } else {
                EXPECT_EQ(rc, ZELS_EPLATFORM);
                EXPECT_EQ(Item(doc, "_QVCurrent"), fmt(cur));  // the rivals' last
                ASSERT_EQ(g_boxes.size(), 1u);
                EXPECT_EQ(g_boxes[0].caption, "LDBNoteUpdate");
                EXPECT_EQ(Log(), "ZELGetInvoiceNumber(21)\n");
            }
            // The failing round leaves a box behind. Without this, the next shape's failing round
            // would count two.
            g_boxes.clear();
        }
    }
}

TEST_F(Conflicts, TwoFirstRequestsShareOneNumberingDocument) {
    const char *form = "QVF01RAC";
    AddDefinition(form, "R%04ld", "1", "9999", "2");
    // While this request stores its new numbering document, a rival's first
    // request creates one too, and saves it first.
    std::string rivalNumber;
    Rival rival;
    rival.match = [&](LNOTEHANDLE n) {
        // Starts at 1 so that a query which leaves it untouched can't pass for a new document. A
        // note that has never been saved has ID 0, so the match catches the creation of the
        // numbering document but not the later save that issues a number.
        LNOTEID id = 1;
        LDBNoteQuery(n, LNOTE_ID, &id);
        char key[16];
        uint32_t len = LDBItemGetText(n, "_QVFormID", key, sizeof key);
        return id == 0 && std::string(key, len) == form;
    };
    rival.saves = 1;
    rival.request = [&] {
        char n[20];
        ASSERT_EQ(ZELGETINVOICENUMBER(form, n), 0);
        rivalNumber = n;
    };
    rival.Install();
    char number[20];
    ASSERT_EQ(ZELGETINVOICENUMBER(form, number), 0);
    LedraTestSetUpdateHook(nullptr, nullptr);
    // The rival's document survives and the outer request goes on from it, so it gets 2. Had each
    // kept its own document, both would have issued R0001SRV01.
    EXPECT_EQ(rivalNumber, "R0001SRV01");
    EXPECT_STREQ(number, "R0002SRV01");
    EXPECT_EQ(CountUnder(form), 1u);  // the later document went again
    ASSERT_EQ(ZELGETINVOICENUMBER(form, number), 0);
    EXPECT_STREQ(number, "R0003SRV01");
    EXPECT_TRUE(g_boxes.empty());
}

}  // namespace
