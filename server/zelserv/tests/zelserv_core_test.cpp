// ZELSERV's core on a seeded server: opening databases, lookups, item texts,
// the error box, the trace and time-stamp logs, global variables.
#include "seeded_server.h"

#include <gtest/gtest.h>

#include <dlfcn.h>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

using namespace zelserv;

namespace {

using zelserv_test::g_boxes;
using zelserv_test::ReadAll;
using Core = zelserv_test::SeededServer;

// ---------------------------------------------------------------- opening databases

TEST_F(Core, OpensBothDatabasesOnTheFormServer) {
    for (const char *path : {ZELS_DEFS_PATH, ZELS_FNUM_PATH}) {
        LDBHANDLE db = 0;
        ASSERT_EQ(OpenDataBase(path, &db), ZELS_OK) << path;
        EXPECT_EQ(CloseDataBase(db), ZELS_OK);
    }
    // A box comes only from ShowPlatformError and a log line only from Fail here, so an empty list
    // and an empty log show that neither open took a failure branch.
    EXPECT_TRUE(g_boxes.empty());
    EXPECT_EQ(Log(), "");
}

TEST_F(Core, OverridesReplaceOnlyTheFixedPaths) {
    // The override is looked up by the requested path, so asking for ZELS_DEFS_PATH now opens the
    // numbering database. The search below proves it, because it needs that database's view and
    // key.
    setenv("ZELDEFS", "Quorvane\\ZELFNUM.LDB", 1);
    LDBHANDLE db;
    ASSERT_EQ(OpenDataBase(ZELS_DEFS_PATH, &db), ZELS_OK);
    LNOTEID id;
    EXPECT_EQ(SearchNoteID(db, "$QVFormNumbers", "99999999F", &id), ZELS_OK);  // it is the numbering database
    CloseDataBase(db);
    setenv("ZELFNUM", "Quorvane\\NONE.LDB", 1);
    EXPECT_EQ(OpenDataBase("Quorvane\\QVFORMS.LDB", &db), ZELS_OK);  // not an overridden path
    CloseDataBase(db);
    // The override names a database that does not exist. LDBDbOpen fails with something other than
    // "server down", so DbOpenFailure shows a box and OpenDataBase adds trace point 3.
    EXPECT_EQ(OpenDataBase(ZELS_FNUM_PATH, &db), ZELS_EPLATFORM);
    ASSERT_EQ(g_boxes.size(), 1u);
    EXPECT_EQ(g_boxes[0].caption, "LDBDbOpen");
    EXPECT_EQ(Log(), "OpenDataBase(3)\n");
}

TEST_F(Core, FormServerFailuresHaveTheirOwnCodes) {
    std::ofstream(server.config(), std::ios::app) << "server \"Down/Quorvane\" \"" << server.dir() << "\" offline\n";
    struct Case {
        // The two long names come to 134 and 84 bytes. The first trips the check against the
        // 100-byte buffer; the second passes it but leaves only 16 bytes of the equally large
        // network path buffer for the database path and terminator.
        std::string server;
        int16_t want;
        const char *caption;  // error box, or nullptr for none
        // The whole expected content of the log, so an extra line fails the case as well.
        const char *trace;
    } cases[] = {
        {"", ZELS_ENOSERVER, nullptr, "OpenDataBase(1)\n"},
        {"CN=Down/O=Quorvane", ZELS_EDOWN, nullptr, ""},
        {"CN=Nowhere/O=Quorvane", ZELS_EPLATFORM, "LDBDbOpen", "OpenDataBase(3)\n"},
        // A name longer than the 100-byte buffer is refused, never cut.
        {"CN=" + std::string(120, 'L') + "/O=Quorvane", ZELS_EARG, nullptr, "OpenDataBase(4)\n"},
        // Fits the name buffer, not the network path.
        {"CN=" + std::string(70, 'L') + "/O=Quorvane", ZELS_EPLATFORM, "OSPathNetConstruct", "OpenDataBase(2)\n"},
    };
    for (auto &c : cases) {
        ASSERT_EQ(OSIniSetString("$QV_FormServer", c.server.c_str()), LNOERROR);
        g_boxes.clear();
        // The log is opened with O_CREAT, so it can be deleted between cases and the next failure
        // creates it again. Without this the traces of earlier cases would pile up in Log().
        unlink(log.c_str());
        LDBHANDLE db = 0;
        EXPECT_EQ(OpenDataBase(ZELS_DEFS_PATH, &db), c.want) << c.server;
        // OpenDataBase clears the handle before its first check, so a caller never sees a stale
        // one after a failure.
        EXPECT_EQ(db, 0u);
        ASSERT_EQ(g_boxes.size(), c.caption ? 1u : 0u) << c.server;
        if (c.caption) {
            EXPECT_EQ(g_boxes[0].caption, c.caption);
        }
        EXPECT_EQ(Log(), c.trace) << c.server;
    }
    // The unknown server's box says so, unlike a server that is down.
    ASSERT_EQ(OSIniSetString("$QV_FormServer", "CN=Nowhere/O=Quorvane"), LNOERROR);
    g_boxes.clear();
    LDBHANDLE db;
    OpenDataBase(ZELS_DEFS_PATH, &db);
    ASSERT_EQ(g_boxes.size(), 1u);
    EXPECT_NE(g_boxes[0].text.find("unknown"), std::string::npos) << g_boxes[0].text;
}

TEST_F(Core, OverridePathsLongerThan255AreRefused) {
    // 256 is the first length past the limit of 255. The check runs on the override, not on the
    // requested path, and before the network path is built, so point 5 is the only trace.
    setenv("ZELDEFS", std::string(256, 'a').c_str(), 1);
    LDBHANDLE db;
    EXPECT_EQ(OpenDataBase(ZELS_DEFS_PATH, &db), ZELS_EARG);
    EXPECT_EQ(Log(), "OpenDataBase(5)\n");
}

// ---------------------------------------------------------------- lookups

TEST_F(Core, FindAndSearchNoteID) {
    LDBHANDLE db;
    ASSERT_EQ(OpenDataBase(ZELS_FNUM_PATH, &db), ZELS_OK);
    LNOTEID viaSearch = 0, viaFind = 0;
    ASSERT_EQ(SearchNoteID(db, "$QVFormNumbers", "99999999L", &viaSearch), ZELS_OK);
    // These are the steps SearchNoteID takes internally, done by hand because FindNoteID expects a
    // collection that is already open. Both routes must end at the same note.
    LNOTEID view;
    ASSERT_EQ(LIXFindView(db, "$QVFormNumbers", LNOTE_CLASS_VIEW, &view), LNOERROR);
    LCOLLHANDLE coll;
    ASSERT_EQ(LIXOpenCollection(db, view, 0, &coll), LNOERROR);
    ASSERT_EQ(FindNoteID(coll, "99999999L", &viaFind), ZELS_OK);
    EXPECT_EQ(viaFind, viaSearch);
    LNOTEHANDLE n;
    ASSERT_EQ(LDBNoteOpen(db, viaFind, 0, &n), LNOERROR);
    char cur[20];
    ASSERT_EQ(GetItemText(n, "_QVCurrent", cur, sizeof cur), ZELS_OK);
    EXPECT_STREQ(cur, "QVL01AAA");
    LDBNoteClose(n);

    EXPECT_EQ(FindNoteID(coll, "QVF01XXX", &viaFind), ZELS_ENOTFOUND);
    LIXCloseCollection(coll);
    EXPECT_EQ(SearchNoteID(db, "$QVFormNumbers", "QVF01XXX", &viaFind), ZELS_ENOTFOUND);
    EXPECT_EQ(SearchNoteID(db, "$NoSuchView", "99999999L", &viaFind), ZELS_EPLATFORM);
    // The numbers differ for the same outcome because SearchNoteID uses points 1 and 2 for opening
    // the view and the collection. Its "not found" is therefore 3, while FindNoteID's is 1; the
    // last line is the unknown view.
    EXPECT_EQ(Log(), "FindNoteID(1)\nSearchNoteID(3)\nSearchNoteID(1)\n");
    ASSERT_EQ(g_boxes.size(), 1u);  // not-found shows no box
    EXPECT_EQ(g_boxes[0].caption, "LIXFindView");
    CloseDataBase(db);
}

// ---------------------------------------------------------------- item texts

class Items : public Core {
protected:
    // The base class must run first, since the database can be opened only once the seeded server
    // is up.
    void SetUp() override {
        Core::SetUp();
        ASSERT_EQ(OpenDataBase("Quorvane\\QVFORMS.LDB", &db), ZELS_OK);
        ASSERT_EQ(LDBNoteCreate(db, &note), LNOERROR);
    }
    // Releases in reverse order: the note before the database it belongs to, and both before the
    // server goes away.
    void TearDown() override {
        LDBNoteClose(note);
        CloseDataBase(db);
        Core::TearDown();
    }
    // Both handles start at zero because gtest runs TearDown even after a fatal failure in SetUp,
    // and it must not pass on indeterminate values.
    LDBHANDLE db = 0;
    LNOTEHANDLE note = 0;
};

TEST_F(Items, TextsAreStoredInThePlatformSetAndReadBack) {
    const char *title = "\x95\x5c\xb1\xb2 Form";  // a kanji with trail byte 0x5C and half-width katakana
    ASSERT_EQ(SetItemText(note, "_QVFormTitle", title), ZELS_OK);
    // An empty text is still an item. Reading it back gives ZELS_OK and "", whereas a name never
    // set gives ZELS_ENOITEM.
    ASSERT_EQ(SetItemText(note, "_QVFormNumber", ""), ZELS_OK);
    char stored[64];
    uint32_t len = LDBItemGetText(note, "_QVFormTitle", stored, sizeof stored);
    // The first four Shift-JIS bytes become nine in UTF-8: three for the kanji and three for each
    // katakana. The 0x5C trail byte must not survive as a separate backslash.
    EXPECT_EQ(std::string(stored, len), "\xe8\xa1\xa8\xef\xbd\xb1\xef\xbd\xb2 Form");
    char out[60];
    ASSERT_EQ(GetItemText(note, "_QVFormTitle", out, sizeof out), ZELS_OK);
    EXPECT_STREQ(out, title);
    ASSERT_EQ(GetItemText(note, "_QVFormNumber", out, sizeof out), ZELS_OK);
    EXPECT_STREQ(out, "");
    EXPECT_EQ(GetItemText(note, "_QVMissing", out, sizeof out), ZELS_ENOITEM);
    EXPECT_TRUE(g_boxes.empty());
}

TEST_F(Items, ReadsNeverPassTheBufferNorSplitACharacter) {
    ASSERT_EQ(SetItemText(note, "_QVCurrent", "SRV0123"), ZELS_OK);  // longer than a server ID may be
    // K holds five bytes: one ASCII letter and two double-byte characters. With size 3 there is
    // room for two bytes plus the terminator, but the second would be a lone lead byte, so only
    // "a" comes back; size 4 fits the first kanji whole.
    ASSERT_EQ(SetItemText(note, "K", "a\x95\x5c\x95\x5c"), ZELS_OK);
    struct Case {
        const char *item;
        size_t size;
        const char *want;
    } cases[] = {
        {"_QVCurrent", 6, "SRV01"}, {"_QVCurrent", 1, ""},         {"K", 2, "a"}, {"K", 3, "a"},
        {"K", 4, "a\x95\x5c"},      {"K", 6, "a\x95\x5c\x95\x5c"},
    };
    for (auto &c : cases) {
        char buf[16];
        // The filler makes a write past the stated size visible: each byte from c.size onward must
        // still be '#'.
        memset(buf, '#', sizeof buf);
        ASSERT_EQ(GetItemText(note, c.item, buf, c.size), ZELS_OK);
        EXPECT_STREQ(buf, c.want) << c.item << " " << c.size;
        for (size_t i = c.size; i < sizeof buf; ++i) EXPECT_EQ(buf[i], '#') << c.item << " " << c.size;
    }
}

TEST_F(Items, TextThatGrowsPastTheBufferFailsInsteadOfBeingCut) {
    // 698 half-width katakana are 2094 UTF-8 bytes; 699 would be 2097.
    ASSERT_EQ(SetItemText(note, "Fits", std::string(698, '\xb1').c_str()), ZELS_OK);
    EXPECT_EQ(SetItemText(note, "TooLong", std::string(699, '\xb1').c_str()), ZELS_EARG);
    EXPECT_EQ(SetItemText(note, "Broken", "a\x82"), ZELS_EARG);  // a lone lead byte
    uint32_t len;
    // SetItemText converts before it touches the note, so a refused text leaves no item behind,
    // not even a partial one.
    EXPECT_EQ(LDBItemInfo(note, "TooLong", nullptr, nullptr, nullptr, &len), LERR_ITEM_NOT_FOUND);
    ASSERT_EQ(LDBItemInfo(note, "Fits", nullptr, nullptr, nullptr, &len), LNOERROR);
    // The length reported by LDBItemInfo includes two bytes in front of the text, hence 2 + 2094 =
    // 2096.
    EXPECT_EQ(len, 2 + 698 * 3u);
    // Both refusals, the overlong text and the broken character, end at the same trace point. The
    // successful call adds nothing.
    EXPECT_EQ(Log(), "SetItemText(1)\nSetItemText(1)\n");
}

TEST_F(Items, RawTextKeepsEveryByte) {
    std::string image(65535, '\0');
    // The pattern contains zero bytes and sequences that are not valid text, so a charset
    // conversion or a strlen on the way would show. Its period of 251 does not divide a power of
    // two, so a block repeated or shifted by such a size would not match.
    for (size_t i = 0; i < image.size(); ++i) image[i] = char(i % 251);
    ASSERT_EQ(SetItemRaw(note, "_QVContents", image.data(), uint32_t(image.size()), false), ZELS_OK);
    const void *value;
    uint32_t len;
    ASSERT_EQ(LDBItemInfo(note, "_QVContents", nullptr, nullptr, &value, &len), LNOERROR);
    // With the two leading bytes the value is 65537 long, which no longer fits in 16 bits.
    ASSERT_EQ(len, image.size() + 2);
    EXPECT_EQ(memcmp(static_cast<const char *>(value) + 2, image.data(), image.size()), 0);
}

// ---------------------------------------------------------------- trace log

TEST_F(Core, TraceLinesGoToZelilogfOnlyWhenSet) {
    // PUTMESSAGETOLOG reads the variable on each call, so setting and unsetting it here takes
    // effect at once. The tracing flag behaves differently: it changes only at load or through
    // SetTracing.
    unsetenv("ZELILOGF");
    EXPECT_EQ(PUTMESSAGETOLOG("x"), -1);
    TraceFail("ZELCopyLayout", 4);
    EXPECT_NE(access(log.c_str(), F_OK), 0);
    setenv("ZELILOGF", log.c_str(), 1);
    EXPECT_EQ(PUTMESSAGETOLOG("first"), 0);
    // TraceFail does not look at the tracing flag, so failures are logged even while Trace stays
    // silent.
    TraceFail("ZELCopyLayout", 4);
    Trace("FormID [%s]", "QVF01AAB");  // tracing is off
    SetTracing(true);
    Trace("FormID [%s]", "QVF01AAB");
    TraceStart("ZELGetFormdef");
    TraceEnd("ZELGetFormdef");
    EXPECT_EQ(Log(),
              "first\nZELCopyLayout(4)\nFormID [QVF01AAB]\n==> Starting ZELGetFormdef\n==> Ending ZELGetFormdef\n");
    // O_CREAT creates the file but not its directories, so the open fails and the caller gets -1.
    setenv("ZELILOGF", (server.dir() + "/no/such/dir/log").c_str(), 1);
    EXPECT_EQ(PUTMESSAGETOLOG("lost"), -1);
}

TEST_F(Core, LinesOfConcurrentProcessesNeverInterleave) {
    const int kProcs = 4, kLines = 200;
    std::vector<pid_t> pids;
    for (int p = 0; p < kProcs; ++p) {
        pid_t pid = fork();
        ASSERT_GE(pid, 0);
        if (pid == 0) {
            std::string line = "process " + std::to_string(p) + " " + std::string(300, char('a' + p));
            for (int i = 0; i < kLines; ++i) PUTMESSAGETOLOG(line.c_str());
            // The child leaves with _exit so that it neither runs the parent's exit handlers nor
            // flushes its copy of buffered output, and never goes on into the rest of the test.
            _exit(0);
        }
        pids.push_back(pid);
    }
    // All children must have finished before the log is read, or the count below would depend on
    // timing.
    for (pid_t pid : pids) waitpid(pid, nullptr, 0);
    std::istringstream in(Log());
    std::string line;
    int count = 0;
    while (std::getline(in, line)) {
        ++count;
        // 8 for "process ", one digit, one space and 300 letters make 310.
        ASSERT_EQ(line.size(), 310u);
        // The digit at index 8 names the writer, and the filler must be that writer's letter
        // throughout: process 2 must be followed by 300 times 'c'. A mixed line would break either
        // this or the length.
        char c = line[8];
        EXPECT_EQ(line.substr(10), std::string(300, char('a' + (c - '0')))) << count;
    }
    EXPECT_EQ(count, kProcs * kLines);
}

TEST_F(Core, TraceFlagIsTakenAtLoad) {
    // A fresh copy of the shared library reads ZELILOGF when it is loaded.
    std::string lib = std::string(getenv("ZEL_BIN_DIR") ? getenv("ZEL_BIN_DIR") : ".") + "/libzelserv.so";
    // The loaded library has its own tracing flag, set by its constructor during dlopen, so
    // ZELILOGF has to be in the environment before this call.
    void *h = dlopen(lib.c_str(), RTLD_NOW | RTLD_LOCAL);
    ASSERT_NE(h, nullptr) << dlerror();
    auto get = reinterpret_cast<int16_t (*)(const char *, char *)>(dlsym(h, "ZELGETGLOBALVARIABLE"));
    ASSERT_NE(get, nullptr);
    char out[4];
    EXPECT_EQ(get("Errno", out), 0);
    EXPECT_EQ(get("errno", out), ZELS_EARG);
    // The first call succeeds and logs a start and an end. The second fails on the lower-case
    // name, so its start is followed by the failure line and no end.
    EXPECT_EQ(Log(),
              "==> Starting ZELGetGlobalVariable\n==> Ending ZELGetGlobalVariable\n"
              "==> Starting ZELGetGlobalVariable\nZELGetGlobalVariable(2)\n");
    // Internal helpers stay out of the export table.
    EXPECT_EQ(dlsym(h, "_ZN7zelserv12OpenDataBaseEPKcPj"), nullptr);
    dlclose(h);
}

// ---------------------------------------------------------------- time-stamp log

TEST_F(Core, TimeStampLog) {
    std::string path = server.dir() + "/stamps.log";
    // One character past the title limit of 248. It is refused before the file is opened.
    EXPECT_EQ(STARTTIMESTAMP(path.c_str(), std::string(249, 't').c_str()), -1);
    EXPECT_EQ(STARTTIMESTAMP((server.dir() + "/no/dir/x").c_str(), "t"), -1);
    ASSERT_EQ(STARTTIMESTAMP(path.c_str(), "Register"), 0);
    PUTTIMESTAMP("open");
    PUTTIMESTAMP(std::string(247, 'l').c_str());  // too long: nothing
    ENDTIMESTAMP();
    PUTTIMESTAMP("after end");
    ENDTIMESTAMP();
    std::string text = ReadAll(path);
    // The comparison stops at the opening bracket because the elapsed time varies from run to run.
    ASSERT_EQ(text.rfind("<<< Register >>>\n[open] [", 0), 0u) << text;
    EXPECT_EQ(text.substr(text.size() - 46), std::string(45, '=') + "\n");
    EXPECT_EQ(text.find("after"), std::string::npos);
    // Three line ends: the title, the single accepted stamp and the closing rule. The overlong
    // label, the stamp after the end and the second ENDTIMESTAMP add none.
    EXPECT_EQ(std::count(text.begin(), text.end(), '\n'), 3);
}

// ---------------------------------------------------------------- global variables

TEST_F(Core, GlobalVariables) {
    struct Case {
        const char *name;
        int16_t rc;
        const char *out;
    } cases[] = {
        {"Server", 0, " "}, {"UserID", 0, " "},       {"Service", 0, " "},      {"OSCall", 0, " "},
        {"Errno", 0, "0"},  {"errno", ZELS_EARG, ""}, {"Other", ZELS_EARG, ""},
    };
    for (auto &c : cases) {
        // Starting from an empty string shows that a refused name leaves the caller's buffer
        // untouched.
        char out[8] = "";
        EXPECT_EQ(ZELGETGLOBALVARIABLE(c.name, out), c.rc) << c.name;
        EXPECT_STREQ(out, c.out) << c.name;
    }
    char out[8];
    EXPECT_EQ(ZELGETGLOBALVARIABLE(nullptr, out), ZELS_EARG);
    EXPECT_EQ(ZELGETGLOBALVARIABLE("Errno", nullptr), ZELS_EARG);
    EXPECT_EQ(ZELSETGLOBALVARIABLE("Errno", 5), 0);
    EXPECT_EQ(WEP(0), 1);
}

}  // namespace
