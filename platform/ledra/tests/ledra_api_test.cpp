// libledra against real SQLite files of a server seeded in a temporary directory.
#include "ledra.h"
#include "failing_new.h"
#include "ledra_test_switches.h"
#include "ledra_testing.h"
#include "unprivileged.h"

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <cerrno>
#include <cstring>
#include <fstream>
#include <functional>
#include <iterator>
#include <set>
#include <string>
#include <csignal>
#include <fcntl.h>
#include <memory>
#include <filesystem>
#include <sys/mount.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace {

// Paths below the server's data directory, written with the backslashes that the API takes. On
// disk the same file is reached with slashes, as the busy test does when it opens QVFORMS.LDB with
// SQLite directly.
const char kDefs[] = "Quorvane\\ZELDEFS.LDB";
const char kFnum[] = "Quorvane\\ZELFNUM.LDB";
const char kForms[] = "Quorvane\\QVFORMS.LDB";

class Ledra : public ::testing::Test {
protected:
    // The switches set globals of the library that outlive a test. A test that an ASSERT ends
    // early does not reach its own reset, so each one starts by putting these four back to their
    // normal values.
    void SetUp() override {
        ASSERT_TRUE(server.ok()) << server.error();
        LedraTestSetReadLimit(0);
        LedraTestSetLastWriterWins(0);
        LedraTestSetUpdateHook(nullptr, nullptr);
        LedraTestSetBusyTimeout(10000);
    }
    // A failed open is recorded but does not stop the test, since EXPECT goes on; the caller then
    // gets the 0 the handle began with. The caller closes the handle.
    LDBHANDLE Open(const char *db) {
        LDBHANDLE h = 0;
        EXPECT_EQ(LDBDbOpen(server.netPath(db).c_str(), &h), LNOERROR) << db;
        return h;
    }
    // Creates, fills, saves and closes one document and returns its id. The id is asked for after
    // the save because a note in memory starts with id 0. Texts go in with their length, so a
    // value may hold NUL bytes.
    LNOTEID NewDoc(LDBHANDLE db, const std::vector<std::pair<std::string, std::string>> &texts) {
        LNOTEHANDLE n;
        EXPECT_EQ(LDBNoteCreate(db, &n), LNOERROR);
        for (auto &[k, v] : texts) EXPECT_EQ(LDBItemSetText(n, k.c_str(), v.data(), uint32_t(v.size())), LNOERROR);
        EXPECT_EQ(LDBNoteUpdate(n, 0), LNOERROR);
        LNOTEID id = 0;
        LDBNoteQuery(n, LNOTE_ID, &id);
        LDBNoteClose(n);
        return id;
    }
    // Builds the string from the returned length, not from a terminator, so an embedded NUL would
    // show up in a comparison. The buffer bounds it to short items; the 64 KiB test reads its item
    // with a buffer of its own.
    std::string Text(LNOTEHANDLE n, const char *item) {
        char buf[512];
        uint32_t len = LDBItemGetText(n, item, buf, sizeof buf);
        return std::string(buf, len);
    }
    LNOTEID View(LDBHANDLE db, const char *name) {
        LNOTEID id = 0;
        EXPECT_EQ(LIXFindView(db, name, LNOTE_CLASS_VIEW, &id), LNOERROR) << name;
        return id;
    }
    // googletest makes a new fixture object for each test, so each one gets a freshly seeded
    // directory and leaves no documents to the next. As a member it is ready before SetUp and goes
    // after the test body.
    ledra::testing::TempServer server;
};

// ---------------------------------------------------------------- servers and paths

TEST_F(Ledra, ServerNamesResolveAndUnknownDiffersFromDown) {
    // The server is added to the configuration after seeding, so the LERR_SERVER_DOWN case passes
    // only if the open takes in the appended line. It is written in the short form and asked for
    // below as "CN=Down/O=Quorvane", which also checks that the two forms meet.
    std::ofstream(server.config(), std::ios::app) << "server \"Down/Quorvane\" \"" << server.dir() << "\" offline\n";
    struct Case {
        std::string net;
        LDSTATUS want;
    } cases[] = {
        {"CN=Local/O=Quorvane::Quorvane\\ZELDEFS.LDB", LNOERROR},
        {"Local/Quorvane::Quorvane/ZELDEFS.LDB", LNOERROR},
        {"cn=local/o=quorvane::Quorvane\\ZELDEFS.LDB", LNOERROR},
        {"Quorvane\\ZELDEFS.LDB", LNOERROR},  // the local machine
        {"CN=Nowhere/O=Quorvane::Quorvane\\ZELDEFS.LDB", LERR_SERVER_UNKNOWN},
        {"CN=Down/O=Quorvane::Quorvane\\ZELDEFS.LDB", LERR_SERVER_DOWN},
        {"CN=Local/O=Quorvane::Quorvane\\MISSING.LDB", LERR_DB_NOT_FOUND},
    };
    // The part before "::" picks the server and the rest the file. The three failures are kept
    // apart: a name that is not configured, a configured server marked offline, and a running
    // server without that file.
    for (auto &c : cases) {
        LDBHANDLE db = 0;
        EXPECT_EQ(LDBDbOpen(c.net.c_str(), &db), c.want) << c.net;
        if (db) LDBDbClose(db);
    }
}

TEST_F(Ledra, PathEscapesAreRefused) {
    std::ofstream(server.dir() + "/outside.ldb") << "x";
    const char *paths[] = {"/etc/passwd",
                           "\\Quorvane\\ZELDEFS.LDB",
                           "..\\outside.ldb",
                           "Quorvane\\..\\..\\outside.ldb",
                           "Quorvane/../../outside.ldb",
                           "C:\\Quorvane\\ZELDEFS.LDB"};
    // The status wanted is LERR_BAD_PATH and not LERR_DB_NOT_FOUND: the form of the path must be
    // refused, whether or not a file is there. The handle must stay 0, so a caller that overlooks
    // the status holds nothing usable.
    for (const char *p : paths) {
        LDBHANDLE db = 0;
        EXPECT_EQ(LDBDbOpen((server.name() + "::" + p).c_str(), &db), LERR_BAD_PATH) << p;
        EXPECT_EQ(db, 0u);
    }
}

TEST_F(Ledra, NamesAndServerList) {
    char out[LMAXNAME];
    uint16_t len;
    ASSERT_EQ(NameToCanonical("Local/Unit/Quorvane", out, sizeof out, &len), LNOERROR);
    EXPECT_STREQ(out, "CN=Local/OU=Unit/O=Quorvane");
    // Input and output are the same buffer here, so the conversion must not overwrite text that it
    // still has to read. The length leaves out the terminator: 5 + 1 + 4 + 1 + 8 = 19 for
    // "Local/Unit/Quorvane".
    ASSERT_EQ(NameToAbbreviated(out, out, sizeof out, &len), LNOERROR);
    EXPECT_STREQ(out, "Local/Unit/Quorvane");
    EXPECT_EQ(len, 19);
    char tiny[5];
    EXPECT_EQ(NameToCanonical("Local/Quorvane", tiny, sizeof tiny, &len), LERR_BUFFER_TOO_SMALL);

    LMEMHANDLE list;
    ASSERT_EQ(NSGetServerList(nullptr, &list), LNOERROR);
    // The list starts with a 2-byte count, and with one server its 2-byte name length follows at
    // offset 2 and the text at offset 4. The text is taken by that length, 19 here. The ASSERT on
    // the count comes first because offset 4 is right only for a single entry.
    const uint8_t *p = static_cast<const uint8_t *>(OSHandleLock(list));
    uint16_t count, l0;
    memcpy(&count, p, 2);
    memcpy(&l0, p + 2, 2);
    ASSERT_EQ(count, 1);
    EXPECT_EQ(std::string(reinterpret_cast<const char *>(p + 4), l0), "CN=Local/O=Quorvane");
    OSHandleFree(list);

    // The whole path would need 19 characters for the server, 2 for "::" and 20 for the file, 41
    // in all, against 24 bytes. The result must be an empty string, since a cut path could name
    // another file.
    char net[24];
    EXPECT_EQ(OSPathNetConstruct(nullptr, "CN=Local/O=Quorvane", kDefs, net, sizeof net), LERR_BUFFER_TOO_SMALL);
    EXPECT_EQ(net[0], '\0');
}

TEST_F(Ledra, IniVariables) {
    char buf[64];
    ASSERT_EQ(OSIniGetString("$QV_FormServer", buf, sizeof buf), 19);  // seeded
    EXPECT_STREQ(buf, "CN=Local/O=Quorvane");
    EXPECT_EQ(OSIniSetString("$QV_Test", "a value"), LNOERROR);
    // The buffer is filled beforehand so that its clearing can be seen. "a value" has 7 characters
    // and does not fit into 4 bytes; the caller learns the length needed and gets no part of the
    // text.
    char small[4] = "xyz";
    EXPECT_EQ(OSIniGetString("$QV_Test", small, sizeof small), 7);  // too long: length, no cut text
    EXPECT_STREQ(small, "");
    // A line break inside a value would start a new line in the ini file, and "=" in a name would
    // move the point where name and value part. The read that follows still gives length 7, so the
    // refused calls left the old value alone.
    for (const char *bad : {"a\nb", "a\rb"}) EXPECT_EQ(OSIniSetString("$QV_Test", bad), LERR_INI_BADVALUE);
    EXPECT_EQ(OSIniSetString("bad=name", "v"), LERR_INI_BADVALUE);
    EXPECT_EQ(OSIniGetString("$QV_Test", buf, sizeof buf), 7);
    // An empty value reads back with length 0, like a variable that is not there. The last check
    // makes sure that rewriting the file for one variable kept the seeded one.
    EXPECT_EQ(OSIniSetString("$QV_Test", ""), LNOERROR);
    EXPECT_EQ(OSIniGetString("$QV_Test", buf, sizeof buf), 0);
    EXPECT_EQ(OSIniGetString("$QV_FormServer", buf, sizeof buf), 19);
}

// A link at the ini's older scratch name ("ledra.ini.tmp<pid>") is not
// written through: the ini is replaced beside it.
TEST_F(Ledra, IniIsNotWrittenThroughALeftoverLink) {
    const std::string dir = server.config().substr(0, server.config().rfind('/'));
    // The link carries this process's own id, as that is the name a writer in this process would
    // have picked. Were it opened for writing, the text would land in the victim file through the
    // link.
    const std::string victim = server.dir() + "/victim", link = dir + "/ledra.ini.tmp" + std::to_string(getpid());
    std::ofstream(victim) << "kept";
    ASSERT_EQ(symlink(victim.c_str(), link.c_str()), 0);
    EXPECT_EQ(OSIniSetString("$QV_Test", "v"), LNOERROR);
    std::ifstream in(victim);
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), "kept");
    char buf[8];
    // Length 1 shows that the value was really stored; an untouched victim alone would also result
    // from a call that wrote nothing.
    EXPECT_EQ(OSIniGetString("$QV_Test", buf, sizeof buf), 1);
    unlink(link.c_str());
    EXPECT_EQ(OSIniSetString("$QV_Test", ""), LNOERROR);
}

// ---------------------------------------------------------------- notes

TEST_F(Ledra, ConflictBetweenTwoHandles) {
    // Both handles share one Db and so one SQLite connection. The conflict below therefore cannot
    // come from file locking; it has to come from the version that each open note remembers.
    LDBHANDLE a = Open(kForms), b = Open(kForms);
    LNOTEID id = NewDoc(a, {{"Count", "0"}});
    LNOTEHANDLE na, nb;
    ASSERT_EQ(LDBNoteOpen(a, id, 0, &na), LNOERROR);
    ASSERT_EQ(LDBNoteOpen(b, id, 0, &nb), LNOERROR);
    LDBItemSetText(na, "Count", "1", 1);
    LDBItemSetText(nb, "Count", "2", 1);
    // Both notes were opened at the same version. Saving na moves the stored version on, so the
    // one nb remembers no longer matches and its save is refused. na takes over the new version
    // with its own save, which is why saving it once more is no conflict.
    EXPECT_EQ(LDBNoteUpdate(na, 0), LNOERROR);
    EXPECT_EQ(LDBNoteUpdate(nb, 0), LERR_NOTE_CONFLICT);
    EXPECT_EQ(LDBNoteUpdate(na, 0), LNOERROR);  // the winner may save again
    LNOTEHANDLE check;
    ASSERT_EQ(LDBNoteOpen(b, id, 0, &check), LNOERROR);
    EXPECT_EQ(Text(check, "Count"), "1");
    for (auto h : {na, nb, check}) LDBNoteClose(h);

    // What the conflict prevents: with last-writer-wins the loser overwrites.
    LedraTestSetLastWriterWins(1);
    // Both notes are opened afresh so that they again start from the same version. The sequence is
    // the one from above, and only the switch makes the second save succeed.
    ASSERT_EQ(LDBNoteOpen(a, id, 0, &na), LNOERROR);
    ASSERT_EQ(LDBNoteOpen(b, id, 0, &nb), LNOERROR);
    LDBItemSetText(na, "Count", "3", 1);
    LDBItemSetText(nb, "Count", "4", 1);
    EXPECT_EQ(LDBNoteUpdate(na, 0), LNOERROR);
    EXPECT_EQ(LDBNoteUpdate(nb, 0), LNOERROR);
    LedraTestSetLastWriterWins(0);
    for (auto h : {na, nb}) LDBNoteClose(h);
    LDBDbClose(a);
    LDBDbClose(b);
}

// Context for RivalSave. It holds the network path and not a handle, because the rival opens the
// database for itself. saves counts the successful saves, so the test can tell that the hook ran
// and wrote.
struct Rival {
    std::string net;
    LNOTEID id;
    int saves = 0;
};

// Runs inside LDBNoteUpdate on the same thread. Its own LDBNoteUpdate does not lead back here,
// because the hook is off while it runs. A status other than 0 is a failure; whatever was opened
// by then is closed on each way out.
void RivalSave(LNOTEHANDLE, void *ctx) {
    auto *r = static_cast<Rival *>(ctx);
    LDBHANDLE db;
    LNOTEHANDLE n;
    if (LDBDbOpen(r->net.c_str(), &db)) return;
    if (!LDBNoteOpen(db, r->id, 0, &n)) {
        LDBItemSetText(n, "Count", "rival", 5);
        if (!LDBNoteUpdate(n, 0)) ++r->saves;
        LDBNoteClose(n);
    }
    LDBDbClose(db);
}

TEST_F(Ledra, UpdateHookInjectsARivalSave) {
    LDBHANDLE db = Open(kForms);
    LNOTEID id = NewDoc(db, {{"Count", "0"}});
    Rival rival{server.netPath(kForms), id};
    LNOTEHANDLE n;
    ASSERT_EQ(LDBNoteOpen(db, id, 0, &n), LNOERROR);
    LDBItemSetText(n, "Count", "mine", 4);
    // The note was opened before this point, so the rival's save falls between its open and its
    // write: the moment that a check made too early would miss.
    LedraTestSetUpdateHook(RivalSave, &rival);
    EXPECT_EQ(LDBNoteUpdate(n, 0), LERR_NOTE_CONFLICT);
    // The context is a local variable of this test, so the hook has to be gone before the variable
    // is.
    LedraTestSetUpdateHook(nullptr, nullptr);
    EXPECT_EQ(rival.saves, 1);
    LDBNoteClose(n);
    ASSERT_EQ(LDBNoteOpen(db, id, 0, &n), LNOERROR);
    EXPECT_EQ(Text(n, "Count"), "rival");
    LDBNoteClose(n);
    LDBDbClose(db);
}

TEST_F(Ledra, ConflictBetweenTwoProcesses) {
    LDBHANDLE db = Open(kForms);
    LNOTEID id = NewDoc(db, {{"Count", "0"}});
    LNOTEHANDLE n;
    // Opened before the fork, so that the parent remembers the version from before the child's
    // save. Opened afterwards, the note would already hold the child's text and no conflict could
    // arise.
    ASSERT_EQ(LDBNoteOpen(db, id, 0, &n), LNOERROR);
    pid_t pid = fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
        LDBHANDLE cdb;
        LNOTEHANDLE cn;
        // The exit code carries the child's result, since a failed EXPECT in the child would not
        // reach the parent: 0 for a save, 1 if the database or note did not open, 2 if the save
        // failed.
        int rc = 1;
        if (!LDBDbOpen(server.netPath(kForms).c_str(), &cdb) && !LDBNoteOpen(cdb, id, 0, &cn)) {
            LDBItemSetText(cn, "Count", "child", 5);
            rc = LDBNoteUpdate(cn, 0) == LNOERROR ? 0 : 2;
        }
        // _exit ends the child on the spot. Going on to the end of the test would run the
        // fixture's destructor in the child too and remove the directory that the parent still
        // works in.
        _exit(rc);
    }
    int status = 0;
    waitpid(pid, &status, 0);
    ASSERT_TRUE(WIFEXITED(status));
    // An ASSERT, because without the child's save there is no newer version and the conflict
    // expected below would mean nothing.
    ASSERT_EQ(WEXITSTATUS(status), 0);
    LDBItemSetText(n, "Count", "parent", 6);
    // The parent's handles are used again after the fork. The fork closed the connection, and this
    // call has to open it again before it can compare versions.
    EXPECT_EQ(LDBNoteUpdate(n, 0), LERR_NOTE_CONFLICT);
    LDBNoteClose(n);
    ASSERT_EQ(LDBNoteOpen(db, id, 0, &n), LNOERROR);
    EXPECT_EQ(Text(n, "Count"), "child");
    LDBNoteClose(n);
    LDBDbClose(db);
}

// A fork from a callback cannot close the connection the call is using: the
// child leaves that file alone (its SQLite state belongs to the parent) and
// may use every other file.
TEST_F(Ledra, AForkInsideACallbackLeavesTheParentsFileAlone) {
    LDBHANDLE db = Open(kForms);
    NewDoc(db, {{"Count", "0"}});
    struct Ctx {
        std::string forms, defs;
        LDBHANDLE db;
        int status = -1;
    } ctx{server.netPath(kForms), server.netPath(kDefs), db};
    // The lambda captures nothing, so that it converts to the plain function pointer the search
    // takes; its state comes in through ctx. A status of -1 means that no child was started yet,
    // so further matches return at once and the fork happens a single time.
    auto proc = [](void *p, const LSEARCHMATCH *, const void *) -> LDSTATUS {
        auto *c = static_cast<Ctx *>(p);
        if (c->status != -1) return LNOERROR;
        pid_t pid = fork();
        if (pid == 0) {
            LDBHANDLE same = 0, other = 0;
            LNOTEHANDLE n;
            int rc = 0;
            // Each failed check sets its own bit, so one exit code tells them apart: 1 for opening
            // the parent's file anew, 2 for using the inherited handle, 4 for working with another
            // file. An exit code of 6 means that the last two failed.
            if (LDBDbOpen(c->forms.c_str(), &same) != LERR_DB_FORKED) rc |= 1;
            if (LDBNoteCreate(c->db, &n) != LERR_BAD_HANDLE) rc |= 2;
            if (LDBDbOpen(c->defs.c_str(), &other) || LDBNoteCreate(other, &n) ||
                LDBNoteUpdate(n, 0))
                rc |= 4;
            _exit(rc);
        }
        waitpid(pid, &c->status, 0);
        return LNOERROR;
    };
    ASSERT_EQ(LDBSearch(db, nullptr, 0, 0xFFFF, proc, &ctx), LNOERROR);
    ASSERT_TRUE(WIFEXITED(ctx.status));
    EXPECT_EQ(WEXITSTATUS(ctx.status), 0);
    // Saving through the same handle shows that the child's attempts and its exit did no harm to
    // the connection the parent was searching with.
    NewDoc(db, {{"Count", "1"}});  // the parent goes on
    LDBDbClose(db);
}

TEST_F(Ledra, BusyDatabaseTimesOutWithItsOwnStatus) {
    // Has to come before Open, because the time-out applies to databases opened afterwards. With
    // 100 ms the refused save below comes back soon instead of after the default ten seconds.
    LedraTestSetBusyTimeout(100);
    LDBHANDLE db = Open(kForms);
    LNOTEHANDLE n;
    ASSERT_EQ(LDBNoteCreate(db, &n), LNOERROR);
    sqlite3 *other;
    // A plain SQLite connection plays another program. Its BEGIN IMMEDIATE takes the write lock,
    // so the same statement in WriteTxn fails with SQLITE_BUSY after the time-out, and SqlStatus
    // turns that into LERR_DB_BUSY.
    ASSERT_EQ(sqlite3_open((server.serverDir() + "/Quorvane/QVFORMS.LDB").c_str(), &other), SQLITE_OK);
    ASSERT_EQ(sqlite3_exec(other, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr), SQLITE_OK);
    EXPECT_EQ(LDBNoteUpdate(n, 0), LERR_DB_BUSY);
    sqlite3_exec(other, "ROLLBACK", nullptr, nullptr, nullptr);
    sqlite3_close(other);
    // The same note handle saves once the lock is gone, so a busy save loses neither the note nor
    // its right to be written.
    EXPECT_EQ(LDBNoteUpdate(n, 0), LNOERROR);
    LDBNoteClose(n);
    LDBDbClose(db);
}

TEST_F(Ledra, DeletedNoteIdsAreNeverReused) {
    LDBHANDLE db = Open(kForms);
    LNOTEID a = NewDoc(db, {{"N", "a"}});
    LNOTEID b = NewDoc(db, {{"N", "b"}});
    ASSERT_GT(b, a);
    // Deletes the highest id on purpose. A plain SQLite rowid table gives a new row the largest id
    // plus one: with ids 5 and 6 and 6 deleted, the next would be 6 again. The new document must
    // get a higher one, or a stale id would lead to a foreign document.
    ASSERT_EQ(LDBNoteDelete(db, b, 0), LNOERROR);
    LDBDbClose(db);
    db = Open(kForms);  // a fresh connection must not reuse it either
    LNOTEID c = NewDoc(db, {{"N", "c"}});
    EXPECT_GT(c, b);
    LNOTEHANDLE n;
    EXPECT_EQ(LDBNoteOpen(db, b, 0, &n), LERR_NOTE_NOT_FOUND);
    EXPECT_EQ(LDBNoteDelete(db, b, 0), LERR_NOTE_NOT_FOUND);
    LDBDbClose(db);
}

TEST_F(Ledra, DeletedSinceOpenIsNotSavedBack) {
    LDBHANDLE db = Open(kForms);
    LNOTEID id = NewDoc(db, {{"N", "a"}});
    LNOTEHANDLE n;
    ASSERT_EQ(LDBNoteOpen(db, id, 0, &n), LNOERROR);
    ASSERT_EQ(LDBNoteDelete(db, id, 0), LNOERROR);
    // The missing note has its own status, apart from LERR_NOTE_CONFLICT, and the save must not
    // insert the document again.
    EXPECT_EQ(LDBNoteUpdate(n, 0), LERR_NOTE_DELETED);
    LDBNoteClose(n);
    LDBDbClose(db);
}

// ---------------------------------------------------------------- items

TEST_F(Ledra, BinaryTextOf64KiBWithNulsRoundTrips) {
    // 65536 is one more than a 16-bit length can hold, so a length cut to 16 bits would become 0.
    // As 7 and 256 have no common factor, i * 7 runs through all 256 byte values, NUL included, in
    // each stretch of 256 bytes.
    std::string data(65536, '\0');
    for (size_t i = 0; i < data.size(); ++i) data[i] = char((i * 7) % 256);
    LDBHANDLE db = Open(kForms);
    LNOTEHANDLE n;
    ASSERT_EQ(LDBNoteCreate(db, &n), LNOERROR);
    ASSERT_EQ(LDBItemSetTextFlagged(n, "_QVContents", data.data(), uint32_t(data.size()), 0), LNOERROR);
    ASSERT_EQ(LDBNoteUpdate(n, 0), LNOERROR);
    LNOTEID id;
    LDBNoteQuery(n, LNOTE_ID, &id);
    LDBNoteClose(n);
    ASSERT_EQ(LDBNoteOpen(db, id, 0, &n), LNOERROR);
    uint16_t type;
    const void *value;
    uint32_t len;
    ASSERT_EQ(LDBItemInfo(n, "_QVContents", nullptr, &type, &value, &len), LNOERROR);
    EXPECT_EQ(type, LTYPE_TEXT);
    // The value that LDBItemInfo gives starts with the 2-byte type word, hence 65538 here and the
    // + 2 in the comparison. LDBItemGetText leaves the type word out and returns 65536.
    ASSERT_EQ(len, data.size() + 2);
    EXPECT_EQ(memcmp(static_cast<const char *>(value) + 2, data.data(), data.size()), 0);
    std::vector<char> buf(len);
    EXPECT_EQ(LDBItemGetText(n, "_QVContents", buf.data(), len), data.size());
    EXPECT_EQ(memcmp(buf.data(), data.data(), data.size()), 0);
    LDBNoteClose(n);
    LDBDbClose(db);
}

// Collects the names in the order of the walk. Each is built from the pointer and the length given
// with it, without counting on a terminator.
LDSTATUS CollectNames(uint16_t, const char *name, uint16_t len, const void *, uint32_t, void *ctx) {
    static_cast<std::vector<std::string> *>(ctx)->emplace_back(name, len);
    return LNOERROR;
}

TEST_F(Ledra, ItemsKeepOrderTypesAndLists) {
    LDBHANDLE db = Open(kForms);
    LNOTEHANDLE n;
    ASSERT_EQ(LDBNoteCreate(db, &n), LNOERROR);
    LDBItemSetText(n, "Form", "F", 1);
    LDBItemSetNumberValue(n, "Amount", 12.5);
    LTIME t{1700000000000000};
    LDBItemSetTimeValue(n, "When", &t);
    LDBItemAppendTextList(n, "List", "one", 3, 0);
    LDBItemAppendTextList(n, "List", "two", 3, 0);
    LDBItemAppendTextList(n, "List", "one", 3, 0);  // no duplicate
    LDBItemAdd(n, 0, "Dup", LTYPE_TEXT, "x", 1);
    LDBItemAdd(n, 0, "Dup", LTYPE_TEXT, "y", 1);
    LDBItemSetText(n, "form", "G", 1);  // replaces "Form" in its place, keeping its name
    ASSERT_EQ(LDBNoteUpdate(n, 0), LNOERROR);
    LNOTEID id;
    LDBNoteQuery(n, LNOTE_ID, &id);
    LDBNoteClose(n);

    ASSERT_EQ(LDBNoteOpen(db, id, 0, &n), LNOERROR);
    std::vector<std::string> names;
    ASSERT_EQ(LDBItemWalk(n, 0, CollectNames, &names), LNOERROR);
    // Nine calls leave six items: the three appends build one list, and setting "form" replaces an
    // item that exists. LDBItemAdd does not look for an equal name, so "Dup" is there twice. The
    // check comes after a save and a new open, so it covers the stored order as well.
    EXPECT_EQ(names, (std::vector<std::string>{"Form", "Amount", "When", "List", "Dup", "Dup"}));
    EXPECT_EQ(Text(n, "Form"), "G");
    EXPECT_EQ(LDBItemTextListCount(n, "List"), 2);
    char e[8];
    // List entries count from 0: entry 1 is "two", with 3 as its length without the terminator.
    EXPECT_EQ(LDBItemTextListGet(n, "List", 1, e, sizeof e), 3);
    EXPECT_STREQ(e, "two");
    const void *value;
    uint32_t len;
    uint16_t type;
    ASSERT_EQ(LDBItemInfo(n, "Amount", nullptr, &type, &value, &len), LNOERROR);
    double d;
    // The number follows the 2-byte type word and so need not lie on the boundary that a double
    // wants; memcpy reads it from any address.
    memcpy(&d, static_cast<const char *>(value) + 2, 8);
    EXPECT_EQ(type, LTYPE_NUMBER);
    EXPECT_EQ(d, 12.5);

    // Walking all items with InfoNextOf ends with "no more items".
    LITEMBLOCK it;
    int count = 0;
    LDSTATUS st = LDBItemInfo(n, nullptr, &it, nullptr, nullptr, nullptr);
    while (st == LNOERROR) {
        ++count;
        // The same block is passed as the position to go on from and as the place for the next
        // one, so the call must read it before it writes it.
        st = LDBItemInfoNextOf(n, it, nullptr, &it, nullptr, nullptr, nullptr);
    }
    EXPECT_EQ(st, LERR_NO_MORE_ITEMS);
    EXPECT_EQ(count, 6);
    ASSERT_EQ(LDBItemInfo(n, "Dup", &it, nullptr, nullptr, nullptr), LNOERROR);
    // With a name given, the walk goes on to the next item of that name, so it moves from "x" to
    // "y". A null name, as in the loop above, takes the next item whatever it is called.
    ASSERT_EQ(LDBItemInfoNextOf(n, it, "Dup", &it, nullptr, &value, &len), LNOERROR);
    EXPECT_EQ(std::string(static_cast<const char *>(value) + 2, len - 2), "y");
    EXPECT_EQ(LDBItemDelete(n, "Dup"), LNOERROR);
    // One delete removes both items of the name, so a second finds nothing left.
    EXPECT_EQ(LDBItemDelete(n, "Dup"), LERR_ITEM_NOT_FOUND);
    LDBNoteClose(n);
    LDBDbClose(db);
}

// An extraction that cannot write the whole file (here: a file size limit)
// leaves the file that was at the path, and no scratch file beside it.
TEST_F(Ledra, AFailedExtractionKeepsTheFileThatWasThere) {
    std::string file = server.dir() + "/layout.xls", out = server.dir() + "/out.xls";
    // The file to extract has 10000 bytes and the limit set below is 4096, so writing fails
    // partway and not at its start. The limit comes only after the save, which needs to write as
    // well.
    std::ofstream(file, std::ios::binary) << std::string(10000, 'N');
    std::ofstream(out, std::ios::binary) << "the user's own layout";
    LDBHANDLE db = Open(kDefs);
    LNOTEHANDLE n;
    ASSERT_EQ(LDBNoteCreate(db, &n), LNOERROR);
    ASSERT_EQ(LDBNoteAttachFile(n, "QVL01AAB", file.c_str(), "C:\\layout.xls", 0), LNOERROR);
    ASSERT_EQ(LDBNoteUpdate(n, 0), LNOERROR);
    LITEMBLOCK it;
    ASSERT_EQ(LDBItemInfo(n, "QVL01AAB", &it, nullptr, nullptr, nullptr), LNOERROR);

    struct rlimit old;
    ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &old), 0);
    struct rlimit small = old;
    small.rlim_cur = 4096;
    // Going over RLIMIT_FSIZE raises SIGXFSZ, whose default action ends the process. Ignored, it
    // lets the write fail with an error that the library can report.
    auto oldHandler = signal(SIGXFSZ, SIG_IGN);
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &small), 0);
    // The status is kept and checked only after the limit and the handler are put back. A check
    // that ended the test in between would leave the small limit to the tests after it.
    LDSTATUS st = LDBNoteExtractFile(it, out.c_str());
    setrlimit(RLIMIT_FSIZE, &old);
    signal(SIGXFSZ, oldHandler);

    EXPECT_EQ(st, LERR_FILE_IO);
    std::ifstream in(out, std::ios::binary);
    EXPECT_EQ(std::string((std::istreambuf_iterator<char>(in)), {}), "the user's own layout");
    // Looks through the folder for names that begin like the target with a further ending, which
    // is what a scratch file left beside it would look like.
    for (const auto &e : std::filesystem::directory_iterator(server.dir()))
        EXPECT_EQ(e.path().filename().string().find("out.xls."), std::string::npos) << e.path();
    LDBNoteClose(n);
    LDBDbClose(db);
}

TEST_F(Ledra, AttachmentsAndObjects) {
    std::string file = server.dir() + "/layout.xls", out = server.dir() + "/out.xls";
    std::string bytes(10000, 'L');
    // A NUL near the start: a copy that treated the content as a string would stop after 5 bytes.
    bytes[5] = '\0';
    std::ofstream(file, std::ios::binary) << bytes;
    LDBHANDLE db = Open(kDefs);
    LNOTEHANDLE n;
    ASSERT_EQ(LDBNoteCreate(db, &n), LNOERROR);
    ASSERT_EQ(LDBNoteAttachFile(n, "QVL01AAB", file.c_str(), "C:\\layout.xls", 0), LNOERROR);
    ASSERT_EQ(LDBNoteUpdate(n, 0), LNOERROR);
    LITEMBLOCK it;
    const void *value;
    uint32_t len;
    uint16_t type;
    ASSERT_EQ(LDBItemInfo(n, "QVL01AAB", &it, &type, &value, &len), LNOERROR);
    ASSERT_EQ(type, LTYPE_OBJECT);
    LFILEOBJECT fo;
    // After the type word comes the LFILEOBJECT and then the file name, nameLen bytes long. The
    // structure is copied out because offset 2 need not suit its alignment.
    memcpy(&fo, static_cast<const char *>(value) + 2, sizeof fo);
    EXPECT_EQ(fo.fileSize, bytes.size());
    EXPECT_EQ(std::string(static_cast<const char *>(value) + 2 + sizeof fo, fo.nameLen), "C:\\layout.xls");
    ASSERT_EQ(LDBNoteExtractFile(it, out.c_str()), LNOERROR);
    std::ifstream in(out, std::ios::binary);
    EXPECT_EQ(std::string((std::istreambuf_iterator<char>(in)), {}), bytes);

    // Chunked copy into a new object, as a layout copy does it.
    uint32_t copy;
    ASSERT_EQ(LDBDbAllocObject(db, fo.fileSize, LOBJ_FILE, &copy), LNOERROR);
    // 10000 bytes go over in pieces of 4096, 4096 and 1808; the min keeps the last read inside the
    // object. The source is a stored object and the target one that is only staged so far.
    for (uint32_t off = 0; off < fo.fileSize; off += 4096) {
        uint32_t chunk = std::min<uint32_t>(4096, fo.fileSize - off);
        LMEMHANDLE buf;
        ASSERT_EQ(LDBDbReadObject(db, fo.objectId, off, chunk, &buf), LNOERROR);
        ASSERT_EQ(LDBDbWriteObject(db, copy, OSHandleLock(buf), off, chunk), LNOERROR);
        OSHandleFree(buf);
    }
    LMEMHANDLE buf;
    // 9000 + 2000 reaches beyond the 10000 bytes. The whole read is refused, where a short result
    // could be mistaken for the full piece.
    EXPECT_EQ(LDBDbReadObject(db, copy, 9000, 2000, &buf), LERR_OBJECT_RANGE);

    // The copy is written by the save of the note that refers to it, and
    // found under its staged id afterwards too.
    std::string desc(static_cast<const char *>(value) + 2, len - 2);
    LFILEOBJECT cfo = fo;
    cfo.objectId = copy;
    memcpy(desc.data(), &cfo, sizeof cfo);
    ASSERT_EQ(LDBItemAppendObject(n, 7, "Copy", desc.data(), uint32_t(desc.size())), LNOERROR);
    ASSERT_EQ(LDBNoteUpdate(n, 0), LNOERROR);
    LITEMBLOCK copyItem;
    ASSERT_EQ(LDBItemInfo(n, "Copy", &copyItem, nullptr, &value, &len), LNOERROR);
    memcpy(&cfo, static_cast<const char *>(value) + 2, sizeof cfo);
    // The save writes the object and puts its stored id into the item. Staged ids start at
    // 0x80000000 and stored ones lie below, so the two differ. Both must lead to the same bytes,
    // and offset 9990 with length 10 ends exactly at the object's last byte.
    EXPECT_NE(cfo.objectId, copy);
    for (uint32_t id : {cfo.objectId, copy}) {
        ASSERT_EQ(LDBDbReadObject(db, id, 9990, 10, &buf), LNOERROR);
        EXPECT_EQ(std::string(static_cast<const char *>(OSHandleLock(buf)), 10), bytes.substr(9990));
        OSHandleFree(buf);
    }

    // Detaching drops the object with the next save.
    ASSERT_EQ(LDBNoteDetachFile(it), LNOERROR);
    ASSERT_EQ(LDBNoteUpdate(n, 0), LNOERROR);
    EXPECT_EQ(LDBDbReadObject(db, fo.objectId, 0, 1, &buf), LERR_OBJECT_NOT_FOUND);
    LDBNoteClose(n);

    // An object that no save took goes with the handle that made it.
    uint32_t unused;
    ASSERT_EQ(LDBDbAllocObject(db, 10, LOBJ_FILE, &unused), LNOERROR);
    LDBHANDLE other = Open(kDefs);
    // Staged objects belong to the file's shared Db, so a second handle can read what the first
    // made. Each one notes its owner, though, and goes when that handle closes, even while the
    // other keeps the file in use.
    EXPECT_EQ(LDBDbReadObject(other, unused, 0, 1, &buf), LNOERROR);
    OSHandleFree(buf);
    LDBDbClose(db);
    EXPECT_EQ(LDBDbReadObject(other, unused, 0, 1, &buf), LERR_OBJECT_NOT_FOUND);
    LDBDbClose(other);
}

// ---------------------------------------------------------------- character sets

TEST(Charset, ShiftJisAndUtf8BothWays) {
    struct Case {
        const char *sjis, *utf8;
    } cases[] = {
        {"ABC", "ABC"},
        {"\xb1\xb2\xdf", "\xef\xbd\xb1\xef\xbd\xb2\xef\xbe\x9f"},  // half-width katakana
        {"\x95\x5c\x83\x5c", "\xe8\xa1\xa8\xe3\x82\xbd"},          // trail byte 0x5C
        {"\x82\xa0x\x8e\x9a", "\xe3\x81\x82x\xe5\xad\x97"},
    };
    // Each pair is translated both ways and compared by the returned length. In the third pair the
    // second byte of a character equals the ASCII backslash, so a translation that took bytes one
    // by one would see a backslash there.
    for (auto &c : cases) {
        char out[64];
        uint32_t n = OSCharsetTranslate(LCHARSET_TO_PLATFORM, c.sjis, uint32_t(strlen(c.sjis)), out, sizeof out);
        EXPECT_EQ(std::string(out, n), c.utf8);
        n = OSCharsetTranslate(LCHARSET_TO_NATIVE, c.utf8, uint32_t(strlen(c.utf8)), out, sizeof out);
        EXPECT_EQ(std::string(out, n), c.sjis);
    }
}

TEST(Charset, NeverWritesPastOrSplits) {
    // Three half-width katakana are nine UTF-8 bytes.
    const char *in = "\xb1\xb2\xb3";
    // Sizes 4 and 8 would have room for one and two whole characters of three bytes each. The
    // answer must still be 0 with an empty string, not the part that fits. The "#" filling shows
    // any write at or beyond the given size.
    for (uint32_t size : {1u, 4u, 8u}) {
        char out[16];
        memset(out, '#', sizeof out);
        EXPECT_EQ(OSCharsetTranslate(LCHARSET_TO_PLATFORM, in, 3, out, size), 0u) << size;
        EXPECT_EQ(out[0], '\0');
        for (uint32_t i = size; i < sizeof out; ++i) EXPECT_EQ(out[i], '#') << size;
    }
    char out[9];
    EXPECT_EQ(OSCharsetTranslate(LCHARSET_TO_PLATFORM, in, 3, out, 9), 9u);  // fits exactly, no NUL
    // A lone lead byte and invalid UTF-8 are refused.
    EXPECT_EQ(OSCharsetTranslate(LCHARSET_TO_PLATFORM, "a\x82", 2, out, sizeof out), 0u);
    // The first two bytes of a three-byte UTF-8 character. The input ends in the middle of it, so
    // nothing is translated instead of a part being guessed.
    EXPECT_EQ(OSCharsetTranslate(LCHARSET_TO_NATIVE, "\xe3\x81", 2, out, sizeof out), 0u);
}

// ---------------------------------------------------------------- views

TEST_F(Ledra, SeededViewsFormsAndReservedDocuments) {
    LDBHANDLE fnum = Open(kFnum);
    LCOLLHANDLE coll;
    ASSERT_EQ(LIXOpenCollection(fnum, View(fnum, "$QVFormNumbers"), 0, &coll), LNOERROR);
    for (const char *key : {"99999999S", "99999999F", "99999999L"}) {
        LCOLLPOS pos{};
        uint32_t matches = 0;
        EXPECT_EQ(LIXFindByName(coll, key, 0, &pos, &matches), LNOERROR) << key;
        EXPECT_EQ(matches, 1u);
    }
    LCOLLPOS pos{};
    uint32_t matches;
    // Keys are compared with their case: the same key with a small "s" is not found, though the
    // capital one was.
    EXPECT_EQ(LIXFindByName(coll, "99999999s", 0, &pos, &matches), LERR_KEY_NOT_FOUND);
    LIXCloseCollection(coll);
    LDBDbClose(fnum);

    LDBHANDLE defs = Open(kDefs);
    for (const char *v : {"$QVDefsByFormID", "$QVLayouts", "QVDefsView", "defsview"}) View(defs, v);
    // Takes the id of each form in turn and keeps the last one, QVSFACTW, which is opened below.
    // The order of the names in the loop therefore matters.
    LNOTEID form;
    for (const char *f : {"($QVSkeletonForm)", "($QVSkeletonFormTail)", "QVSFACTW"})
        EXPECT_EQ(LIXFindView(defs, f, LNOTE_CLASS_FORM, &form), LNOERROR) << f;
    LNOTEID none;
    // The name exists as a form, but asked for as a view it is not found: the class is part of the
    // lookup.
    EXPECT_EQ(LIXFindView(defs, "QVSFACTW", LNOTE_CLASS_VIEW, &none), LERR_VIEW_NOT_FOUND);
    LNOTEHANDLE n;
    ASSERT_EQ(LDBNoteOpen(defs, form, 0, &n), LNOERROR);
    EXPECT_EQ(Text(n, "$$ScriptName"), "QVSFACTW");
    uint16_t type;
    EXPECT_EQ(LDBItemInfo(n, "$Body", nullptr, &type, nullptr, nullptr), LNOERROR);
    EXPECT_EQ(type, LTYPE_COMPOSITE);
    LDBNoteClose(n);
    LDBDbClose(defs);
}

TEST_F(Ledra, KeyLookupTakesLowestIdAndSeesEverySave) {
    LDBHANDLE db = Open(kDefs);
    // Two documents share a key, and the third differs in its category as well as its key. The
    // lookup must count 2 for the first key and find nothing for the third's, because the view
    // does not select that document.
    LNOTEID first = NewDoc(db, {{"Categories", "FORM"}, {"_QVFormID", "QVF01AAB"}});
    NewDoc(db, {{"Categories", "FORM"}, {"_QVFormID", "QVF01AAB"}});
    NewDoc(db, {{"Categories", "OTHER"}, {"_QVFormID", "QVF01AAC"}});  // not selected
    LCOLLHANDLE coll;
    ASSERT_EQ(LIXOpenCollection(db, View(db, "$QVDefsByFormID"), 0, &coll), LNOERROR);
    LCOLLPOS pos{};
    uint32_t matches;
    ASSERT_EQ(LIXFindByName(coll, "QVF01AAB", 0, &pos, &matches), LNOERROR);
    EXPECT_EQ(matches, 2u);
    LMEMHANDLE buf;
    uint32_t n;
    uint16_t signal;
    // The position already stands on the first match, so 0 entries are skipped, and matches limits
    // the read to the documents with this key. With LREAD_NOTEID alone an entry is its 4-byte id,
    // so the first four bytes are the first document's.
    ASSERT_EQ(LIXReadEntries(coll, &pos, LNAV_NEXT, 0, LNAV_NEXT, matches, LREAD_NOTEID, &buf, &n, &signal), LNOERROR);
    ASSERT_EQ(n, 2u);
    LNOTEID got;
    memcpy(&got, OSHandleLock(buf), 4);
    EXPECT_EQ(got, first);
    OSHandleFree(buf);
    EXPECT_EQ(LIXFindByName(coll, "QVF01AAC", 0, &pos, &matches), LERR_KEY_NOT_FOUND);

    // A layout list gives one "$QVLayouts" entry per layout; a later save moves them.
    LNOTEHANDLE note;
    ASSERT_EQ(LDBNoteOpen(db, first, 0, &note), LNOERROR);
    LDBItemAppendTextList(note, "_QVAttachedLayout", "QVL01AAB", 8, 0);
    LDBItemAppendTextList(note, "_QVAttachedLayout", "QVL01AAC", 8, 0);
    ASSERT_EQ(LDBNoteUpdate(note, 0), LNOERROR);
    LCOLLHANDLE layouts;
    ASSERT_EQ(LIXOpenCollection(db, View(db, "$QVLayouts"), 0, &layouts), LNOERROR);
    for (const char *key : {"QVL01AAB", "QVL01AAC"})
        EXPECT_EQ(LIXFindByName(layouts, key, 0, &pos, &matches), LNOERROR);
    // The list is dropped and made anew with one layout. The save has to take out the view entry
    // for QVL01AAB and keep one for QVL01AAC. The collection was opened before this save and must
    // show its effect all the same.
    LDBItemDelete(note, "_QVAttachedLayout");
    LDBItemCreateTextList(note, "_QVAttachedLayout", "QVL01AAC", 8);
    ASSERT_EQ(LDBNoteUpdate(note, 0), LNOERROR);
    EXPECT_EQ(LIXFindByName(layouts, "QVL01AAB", 0, &pos, &matches), LERR_KEY_NOT_FOUND);
    EXPECT_EQ(LIXFindByName(layouts, "QVL01AAC", 0, &pos, &matches), LNOERROR);
    LDBNoteClose(note);
    LIXCloseCollection(layouts);
    LIXCloseCollection(coll);
    LDBDbClose(db);
}

TEST_F(Ledra, PagingWithATinyBufferReturnsEachEntryOnce) {
    LDBHANDLE db = Open(kDefs);
    std::set<LNOTEID> created;
    for (int i = 0; i < 40; ++i) {
        char id[9];
        // Three letters and five digits make 8 characters, and the ninth byte is the terminator.
        // As 17 and 40 have no common factor, the numbers are 0 to 39, each once, in the order 0,
        // 17, 34, 11 and so on.
        snprintf(id, sizeof id, "QVF%05d", (i * 17) % 40);  // not in key order
        created.insert(NewDoc(db, {{"Categories", "FORM"}, {"_QVFormID", id}, {"_QVFormTitle", "T"}}));
    }
    // With a limit of 1 byte no entry fits, yet each call must give one or the reader would get
    // nowhere: that makes 40 calls. The two larger limits put the page borders at other places.
    for (uint32_t limit : {1u, 60u, 1000u}) {
        LedraTestSetReadLimit(limit);
        LCOLLHANDLE coll;
        ASSERT_EQ(LIXOpenCollection(db, View(db, "QVDefsView"), 0, &coll), LNOERROR);
        LCOLLPOS pos{};
        std::vector<LNOTEID> seen;
        std::string lastKey;
        uint16_t signal;
        int calls = 0;
        do {
            LMEMHANDLE buf;
            uint32_t n;
            // Skips one entry before reading. From the zeroed position that leads to the first
            // entry, and from then on past the last one returned, since the call moves pos along.
            // Skipping 0 here would repeat an entry at each page border.
            ASSERT_EQ(LIXReadEntries(coll, &pos, LNAV_NEXT, 1, LNAV_NEXT, 0xFFFFFFFF, LREAD_NOTEID | LREAD_SUMMARY,
                                     &buf, &n, &signal),
                      LNOERROR);
            // An empty page that still signals more would keep the loop going for ever. This check
            // and the bound of 100 calls turn such a fault into a failed test.
            ASSERT_GT(n, 0u);
            const uint8_t *p = static_cast<const uint8_t *>(OSHandleLock(buf));
            for (uint32_t i = 0; i < n; ++i) {
                LNOTEID id;
                memcpy(&id, p, 4);
                seen.push_back(id);
                // Behind the 4-byte id comes the summary, which opens with its own length in 2
                // bytes, those two included. The next entry thus starts 4 + total bytes on: 54
                // bytes for a total of 50.
                uint16_t total;
                memcpy(&total, p + 4, 2);
                p += 4 + total;
            }
            OSHandleFree(buf);
            ASSERT_LT(++calls, 100);
        } while (signal == LSIGNAL_MORE);
        // Both comparisons are needed: the set would hide an entry returned twice, and the number
        // alone would hide one that was missed while another came twice.
        EXPECT_EQ(seen.size(), created.size()) << limit;
        EXPECT_EQ(std::set<LNOTEID>(seen.begin(), seen.end()), created) << limit;
        if (limit == 1) {
            EXPECT_EQ(calls, 40);
        }
        LIXCloseCollection(coll);
    }
    LDBDbClose(db);
}

TEST_F(Ledra, DirectorySearchListsDatabasesThenFolders) {
    ASSERT_TRUE(
        server.seed("server \"Local/Quorvane\" dir \"local\"\n"
                    "database \"Quorvane\\Sub\\EXTRA.LDB\" title \"Extra\"\n"));
    // The path names a folder, and the handle it gives can be searched but holds no notes, as the
    // last check of this test shows.
    LDBHANDLE dir = Open("Quorvane");
    std::vector<std::string> seen;
    auto proc = [](void *ctx, const LSEARCHMATCH *m, const void *summary) -> LDSTATUS {
        const uint8_t *p = static_cast<const uint8_t *>(summary);
        uint16_t count;
        memcpy(&count, p + 2, 2);
        // The summary has a total length, the item count at offset 2, then two 2-byte lengths per
        // item, and after all of these the texts. With four items the texts begin at 4 + 4 * 4 =
        // 20.
        size_t off = 4 + 4 * size_t(count);
        std::string line;
        for (int i = 0; i < count; ++i) {
            uint16_t nl, vl;
            memcpy(&nl, p + 4 + 4 * i, 2);
            memcpy(&vl, p + 6 + 4 * i, 2);
            // A value's length counts its 2-byte type word, so the text starts 2 bytes later and
            // is 2 shorter. An empty "$Info" has length 2 and gives "$Info=;".
            line += std::string(reinterpret_cast<const char *>(p + off), nl) + "=" +
                    std::string(reinterpret_cast<const char *>(p + off + nl + 2), vl - 2) + ";";
            off += nl + vl;
        }
        static_cast<std::vector<std::string> *>(ctx)->push_back(line);
        return LNOERROR;
    };
    ASSERT_EQ(LDBSearch(dir, nullptr, 6, LDIR_SEARCH_FOLDERS, proc, &seen), LNOERROR);
    ASSERT_EQ(LDBSearch(dir, nullptr, 6, LDIR_SEARCH_DATABASES, proc, &seen), LNOERROR);
    // One folder and the three databases directly in "Quorvane". EXTRA.LDB lies a level deeper, in
    // Sub, and must not appear. The folder comes first because its search ran first.
    ASSERT_EQ(seen.size(), 4u);
    EXPECT_EQ(seen[0], "$TITLE=Sub;$Path=Quorvane\\Sub;$Type=$DIR;$Info=;");
    EXPECT_EQ(seen[1], "$TITLE=Quorvane Forms;$Path=Quorvane\\QVFORMS.LDB;$Type=Database;$Info=Blank forms;");
    LNOTEHANDLE n;
    EXPECT_EQ(LDBNoteCreate(dir, &n), LERR_BAD_HANDLE);  // a folder holds no notes
    LDBDbClose(dir);
}

// Seeding a server that exists leaves its databases as they are and names
// them; a configuration or ini file that went missing is written again, and
// ini values set since are kept.  A file at a database's path that is no
// database is refused.
TEST_F(Ledra, SeedingAnExistingServerLeavesItAndWritesWhatIsMissing) {
    namespace fs = std::filesystem;
    LDBHANDLE db = Open(kDefs);
    const LNOTEID doc = NewDoc(db, {{"Subject", "kept"}});
    LDBDbClose(db);
    ASSERT_EQ(OSIniSetString("$QV_Test", "mine"), LNOERROR);
    // The description carries another value for the variable than the one just set. Whatever is
    // read later thus tells whether the ini was kept ("mine") or written again ("seeded").
    const std::string desc = ledra::testing::LocalDescription() + "ini \"$QV_Test\" \"seeded\"\n";
    const std::string cfg = server.config(), ini = fs::path(cfg).parent_path() / "ledra.ini";
    const std::string root = server.dir() + "/servers", forms = server.serverDir() + "/Quorvane/QVFORMS.LDB";
    struct Case {
        const char *what;
        std::function<void()> before;
        LDSTATUS want;
        const char *test;  // $QV_Test afterwards
    } cases[] = {
        {"everything there", [] {}, LNOERROR, "mine"},
        {"configuration removed", [&] { fs::remove(cfg); }, LNOERROR, "mine"},
        {"configuration and ini removed", [&] { fs::remove(cfg), fs::remove(ini); }, LNOERROR, "seeded"},
        {"a database that is none", [&] { fs::remove(forms), std::ofstream(forms) << "not a database"; },
         LERR_FILE_IO, "seeded"},
    };
    // The cases build on each other: what one removes or writes is there for the next. Once the
    // ini was removed the variable stays "seeded", and the broken database comes last because it
    // makes the seeding fail.
    for (auto &c : cases) {
        SCOPED_TRACE(c.what);
        c.before();
        // Comes after the files were changed and before the seeding, so that the seeding does not
        // go on with a connection to a file that was removed. It makes open handles invalid, so
        // the test holds none across it.
        LedraProcessTerm();
        char message[2048];
        ASSERT_EQ(LedraAdminSeed(desc.c_str(), cfg.c_str(), root.c_str(), message, sizeof message), c.want) << message;
        if (c.want) {
            EXPECT_NE(std::string(message).find(forms + ": exists, but is no database"), std::string::npos) << message;
            continue;
        }
        for (const char *name : {"ZELDEFS.LDB", "ZELFNUM.LDB", "QVFORMS.LDB"})
            EXPECT_NE(std::string(message).find(server.serverDir() + "/Quorvane/" + name + ": exists, left as it is"),
                      std::string::npos)
                << message;
        db = Open(kDefs);
        LNOTEHANDLE n;
        ASSERT_EQ(LDBNoteOpen(db, doc, 0, &n), LNOERROR);
        EXPECT_EQ(Text(n, "Subject"), "kept");
        LDBNoteClose(n);
        LDBDbClose(db);
        LDBHANDLE fnum = Open(kFnum);
        LCOLLHANDLE coll;
        ASSERT_EQ(LIXOpenCollection(fnum, View(fnum, "$QVFormNumbers"), 0, &coll), LNOERROR);
        LCOLLPOS pos{};
        uint32_t matches = 0;
        // Each reserved key must still match a single document; a second seeding of the same
        // documents would make it 2.
        EXPECT_EQ(LIXFindByName(coll, "99999999S", 0, &pos, &matches), LNOERROR);
        EXPECT_EQ(matches, 1u);  // the reserved documents are not seeded twice
        LIXCloseCollection(coll);
        LDBDbClose(fnum);
        char buf[64];
        OSIniGetString("$QV_Test", buf, sizeof buf);
        EXPECT_STREQ(buf, c.test);
        ASSERT_EQ(OSIniGetString("$QV_FormServer", buf, sizeof buf), 19);
    }
}

// ---------------------------------------------------------------- out of memory

// Each call is run with its nth allocation failing, for n = 0, 1, ... until
// it succeeds: every failing run gives LERR_MEMORY and throws nothing.
TEST_F(Ledra, AFailedAllocationGivesTheMemoryStatus) {
    LDBHANDLE db = Open(kDefs);
    std::string net = server.netPath(kDefs);
    // Longer than what a std::string keeps inside itself, so copying it has to allocate and gives
    // the test more places to fail.
    const std::string text(300, 'x');
    const LNOTEID doc = NewDoc(db, {{"Subject", "to delete"}});
    struct Case {
        const char *what;
        std::function<LDSTATUS()> call;
    } cases[] = {
        {"open",
         [&] {
             LDBHANDLE h = 0;
             LDSTATUS st = LDBDbOpen(net.c_str(), &h);
             // Each call gives back what it opened, after a failure too. Otherwise handles would
             // pile up over the runs, and the later ones would start from another state.
             if (h) LDBDbClose(h);
             return st;
         }},
        {"write and save",
         [&] {
             LNOTEHANDLE n = 0;
             LDSTATUS st = LDBNoteCreate(db, &n);
             if (!st) st = LDBItemSetText(n, "Subject", text.data(), uint32_t(text.size()));
             if (!st) st = LDBNoteUpdate(n, 0);
             if (n) LDBNoteClose(n);
             return st;
         }},
        {"delete",
         [&] {  // a failed delete is taken back whole: the document stays for the next run
             // The first successful run ends the series, so the document is deleted once. Had a
             // failing run deleted it after all, the next would give a different status than
             // LERR_MEMORY and the test would show it.
             return LDBNoteDelete(db, doc, 0);
         }},
        {"find view",
         [&] {
             LNOTEID id = 0;
             return LIXFindView(db, "$QVDefsByFormID", LNOTE_CLASS_VIEW, &id);
         }},
    };
    for (auto &c : cases) {
        long threw = 0;
        // results holds the failing runs only; the first one that gives LNOERROR ends the series
        // and is left out. An empty list would mean that the first allocation to fail was never
        // asked for, and then the case had tested nothing.
        auto results = ledra::testing::RunFailingEachAllocation(c.call, LDSTATUS(LNOERROR), &threw);
        ASSERT_EQ(threw, -1) << c.what << " threw";
        EXPECT_LT(long(results.size()), ledra::testing::kMostAllocations) << c.what << " never succeeds";
        EXPECT_FALSE(results.empty()) << c.what << " allocates nothing";
        for (size_t k = 0; k < results.size(); ++k)
            EXPECT_EQ(results[k], LERR_MEMORY) << c.what << ", allocation " << k;
    }
    LDBDbClose(db);
}

// ---------------------------------------------------------------- a read-only spell

// When the test runs as root, the server's folder goes to the user that
// zeltest::asUnprivileged runs its check as.
void GiveToUnprivileged(const std::string &dir) {
    // Without root the test already runs as the owner of the files. As root the change is needed,
    // since permission bits do not hold root back and a read-only file would still be written.
    if (geteuid() != 0) return;
    const uid_t id = zeltest::kUnprivilegedId;
    std::error_code ec;
    for (auto &e : std::filesystem::recursive_directory_iterator(dir, ec)) chown(e.path().c_str(), id, id);
    // The iterator gives what lies below the folder but not the folder itself. It needs the new
    // owner too, or no files could be made or removed in it.
    chown(dir.c_str(), id, id);
}

TEST_F(Ledra, AReadOnlySpellEndsWithTheNextRequestAfterWritePermissionReturns) {
    std::string file = server.serverDir() + "/Quorvane/QVFORMS.LDB";
    std::string path = server.netPath(kForms);
    LedraProcessTerm();
    GiveToUnprivileged(server.dir());
    std::string why = zeltest::asUnprivileged([&]() -> std::string {
        // Makes the whole trip from open to close each time and returns the first failure. The
        // read-only status may therefore come from the open or from the save; the test accepts
        // either.
        auto save = [&]() -> LDSTATUS {
            LDBHANDLE db = 0;
            if (LDSTATUS st = LDBDbOpen(path.c_str(), &db)) return st;
            LNOTEHANDLE n = 0;
            LDSTATUS st = LDBNoteCreate(db, &n);
            if (!st) st = LDBItemSetText(n, "Subject", "x", 1);
            if (!st) st = LDBNoteUpdate(n, 0);
            if (n) LDBNoteClose(n);
            LDBDbClose(db);
            return st;
        };
        // Each step that goes wrong sets its own bit, so one number reports them all: 5 would mean
        // that both read-only saves gave another result than LERR_DB_READONLY. The result travels
        // back as text, empty for success.
        int failed = 0;
        // In one process: the connection opened while the file was read-only is not kept.
        chmod(file.c_str(), 0444);
        if (save() != LERR_DB_READONLY) failed |= 1;
        chmod(file.c_str(), 0644);
        if (save() != LNOERROR) failed |= 2;
        // Across processes: the files SQLite made beside the database while it was read-only.
        chmod(file.c_str(), 0444);
        LedraProcessTerm();
        if (save() != LERR_DB_READONLY) failed |= 4;
        // Here the connections close while the file is still read-only, and write permission
        // returns only afterwards. The next open thus meets whatever files were left beside the
        // database in that state.
        LedraProcessTerm();
        chmod(file.c_str(), 0644);
        if (save() != LNOERROR) failed |= 8;
        return failed ? "failed " + std::to_string(failed) : std::string();
    });
    EXPECT_EQ(why, "") << "1: read-only save, 2: save after chmod, 4: read-only save in a new process, "
                        "8: save in a new process after chmod";
}

// ---------------------------------------------------------------- a full disk, a damaged file

// A server on a small file system of its own (root mounts a tmpfs).
class FullDisk : public ::testing::Test {
protected:
    // A skip in SetUp keeps the test body from running, but TearDown still follows. An empty
    // mount_ is its sign that nothing is mounted, which is why a failed mount clears the name
    // after removing the folder.
    void SetUp() override {
        if (geteuid() != 0) GTEST_SKIP() << "mounting a small file system needs root";
        char tmpl[] = "/tmp/ledra-full-XXXXXX";
        ASSERT_NE(mkdtemp(tmpl), nullptr);
        mount_ = tmpl;
        if (mount("tmpfs", mount_.c_str(), "tmpfs", 0, "size=4m") != 0) {
            rmdir(mount_.c_str());
            mount_.clear();
            GTEST_SKIP() << "no tmpfs here";
        }
        const char *old = getenv("TMPDIR");
        // Copied at once, because the setenv below may make the pointer from getenv invalid.
        // Afterwards old only serves to tell whether the variable was set at all. TMPDIR points to
        // the small file system just while the server is made.
        std::string saved = old ? old : "";
        setenv("TMPDIR", mount_.c_str(), 1);
        server_ = std::make_unique<ledra::testing::TempServer>();
        if (old) setenv("TMPDIR", saved.c_str(), 1);
        else unsetenv("TMPDIR");
        ASSERT_TRUE(server_->ok()) << server_->error();
        LedraProcessTerm();  // no connection open: the next open starts the shared-memory file
    }
    void TearDown() override {
        // The server goes first, along with its directory. A file system with files still in use
        // cannot be unmounted.
        server_.reset();
        if (!mount_.empty()) {
            EXPECT_EQ(umount(mount_.c_str()), 0) << strerror(errno);
            rmdir(mount_.c_str());
        }
    }
    // Takes every free byte of the file system; Free() gives them back.
    void Fill() {
        int fd = open(Filler().c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        ASSERT_GE(fd, 0);
        std::vector<char> block(4096, 'x');
        // Halves the block each time a write no longer goes through whole: 4096, 2048 and so on
        // down to 1 byte, after which n becomes 0 and the loop ends. With large blocks alone a
        // rest smaller than a block could stay free.
        for (size_t n = block.size(); n >= 1; n /= 2)
            while (write(fd, block.data(), n) == ssize_t(n)) {
            }
        close(fd);
    }
    void Free() { unlink(Filler().c_str()); }
    std::string Filler() { return mount_ + "/filler"; }
    std::string Text(LDSTATUS st) {
        char buf[256];
        OSStatusText(st, buf, sizeof buf);
        return buf;
    }
    // Saves one new document with a text of the given size and returns the first failure. The note
    // is closed in either case, so a failed save leaves no handle behind.
    LDSTATUS Save(LDBHANDLE db, size_t bytes) {
        std::string text(bytes, 'n');
        LNOTEHANDLE n = 0;
        LDSTATUS st = LDBNoteCreate(db, &n);
        if (!st) st = LDBItemSetText(n, "Body", text.data(), uint32_t(text.size()));
        if (!st) st = LDBNoteUpdate(n, 0);
        if (n) LDBNoteClose(n);
        return st;
    }
    std::string mount_;
    std::unique_ptr<ledra::testing::TempServer> server_;
};

TEST_F(FullDisk, IsReportedAsFullAndTheNextRequestWorksOnceThereIsRoom) {
    std::string path = server_->netPath(kFnum);
    // An open that must create the files beside the database.
    Fill();
    LDBHANDLE db = 0;
    LDSTATUS st = LDBDbOpen(path.c_str(), &db);
    EXPECT_EQ(st, LERR_DISK_FULL) << Text(st);
    EXPECT_EQ(Text(LERR_DISK_FULL), "The disk is full");
    Free();
    // No LedraProcessTerm stands between the failed open and this one: the failure must not be
    // remembered once there is room again.
    ASSERT_EQ(LDBDbOpen(path.c_str(), &db), LNOERROR);
    // A save into an open database.
    Fill();
    st = Save(db, 256 * 1024);
    EXPECT_EQ(st, LERR_DISK_FULL) << Text(st);
    LDBDbClose(db);
    // Nothing that is open may hide a full disk as damage.
    LedraProcessTerm();
    st = LDBDbOpen(path.c_str(), &db);
    // On a full disk this open may fail or succeed, depending on what it still has to write, so
    // only the wrong answer is ruled out. If it did succeed, the handle is closed before room is
    // made.
    EXPECT_NE(st, LERR_DB_CORRUPT) << Text(st);
    if (!st) LDBDbClose(db);
    Free();
    ASSERT_EQ(LDBDbOpen(path.c_str(), &db), LNOERROR);
    EXPECT_EQ(Save(db, 256 * 1024), LNOERROR);
    LDBDbClose(db);
}

TEST_F(Ledra, OnlyAFileThatFailsTheFormatCheckIsDamaged) {
    std::string dir = server.serverDir() + "/Quorvane/";
    // SQLite refuses the first file itself, and SqlStatus gives LERR_DB_CORRUPT for SQLITE_NOTADB.
    // An empty file counts for SQLite as a new database without tables, so there the library has
    // to notice that its own tables are lacking.
    struct {
        const char *file, *bytes;
    } cases[] = {
        {"GARBAGE.LDB", "this is not a database of any kind, only text that goes on for a while......"},
        {"EMPTY.LDB", ""},
    };
    for (auto &c : cases) {
        std::ofstream(dir + c.file, std::ios::binary) << c.bytes;
        LDBHANDLE db = 0;
        std::string path = server.netPath(std::string("Quorvane\\") + c.file);
        EXPECT_EQ(LDBDbOpen(path.c_str(), &db), LERR_DB_CORRUPT) << c.file;
    }
    // A database of other tables is no database of this library.
    sqlite3 *sql = nullptr;
    // This file is sound for SQLite and holds a table, only not one of the library's. The status
    // can therefore only come from the library's own check of the contents.
    ASSERT_EQ(sqlite3_open((dir + "OTHER.LDB").c_str(), &sql), SQLITE_OK);
    sqlite3_exec(sql, "CREATE TABLE t(x)", nullptr, nullptr, nullptr);
    sqlite3_close(sql);
    LDBHANDLE db = 0;
    EXPECT_EQ(LDBDbOpen(server.netPath("Quorvane\\OTHER.LDB").c_str(), &db), LERR_DB_CORRUPT);
}

TEST_F(Ledra, AnAttachmentAboveTheLimitIsTooLargeNotUnreadable) {
    std::string big = server.dir() + "/big.bin";
    int fd = open(big.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    ASSERT_GE(fd, 0);
    // One byte above the limit is the smallest size that must be refused. ftruncate sets the
    // length without writing the content, so the test needs hardly any disk space.
    ASSERT_EQ(ftruncate(fd, off_t(LATTACH_MAX_SIZE) + 1), 0);  // sparse: reads fine, all zeros
    close(fd);
    LDBHANDLE db = Open(kForms);
    LNOTEHANDLE n;
    ASSERT_EQ(LDBNoteCreate(db, &n), LNOERROR);
    EXPECT_EQ(LDBNoteAttachFile(n, "ZZZZZZZZ", big.c_str(), "big.bin", 0), LERR_FILE_TOO_LARGE);
    char text[128];
    OSStatusText(LERR_FILE_TOO_LARGE, text, sizeof text);
    EXPECT_STREQ(text, "The file is too large");
    // The counterpart: a file that does not exist gives LERR_FILE_IO, so a caller can tell a file
    // that is too large from one that cannot be read.
    EXPECT_EQ(LDBNoteAttachFile(n, "ZZZZZZZZ", (big + ".none").c_str(), "x", 0), LERR_FILE_IO);
    LDBNoteClose(n);
    LDBDbClose(db);
}

}  // namespace
