// Finishing a form through TQFinished and the end dialog, attached documents
// and the field attribute lookup, seen from a layout program.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "cchost.h"
#include "exchange_fixture.h"
#include "layout_fixture.h"

using namespace layout;

namespace {

// True when any of the owner, group or other write bits is set; a missing file counts as not
// writable.
bool writable(const std::string &file) {
    struct stat st;
    return stat(file.c_str(), &st) == 0 && (st.st_mode & 0222) != 0;
}

// The full permission bits, or -1 when the file cannot be read, which no expected mode equals.
int modeOf(const std::string &file) {
    struct stat st;
    return stat(file.c_str(), &st) == 0 ? (int)(st.st_mode & 07777) : -1;
}

TEST_F(LayoutProgram, FinishValuesAllowedByStatus) {
    struct Case {
        const char *status;
        int value;
        intptr_t rc;
        int finish;
    };
    // The same value can be allowed under one status and refused under another: 3 gives 24 when
    // SAVED but finishes when ACTIVE, and 4 is refused when BLANK.
    const Case cases[] = {
        {"SAVED", 3, 24, 0}, {"SAVED", 2, 0, 2},   {"ACTIVE", 3, 0, 3},  // only two buttons listed: action 0
        {"ACTIVE", 4, 0, 4}, {"ACTIVE", 5, 24, 0}, {"ACTIVE", 0, 24, 0}, {"ACTIVE", 7, 24, 0},
        {"BLANK", 4, 24, 0}, {"BLANK", 3, 0, 3},   {"OTHER", 4, 0, 4},  // no status: 1 to 4, action 0
    };
    for (const Case &c : cases) {
        input.status = c.status;
        ASSERT_TRUE(load()) << CcLoadError();
        ASSERT_NE(create(), 0u);
        std::vector<char> before = xtest::readFile(exchange);
        // Delivers whatever creation posted before the list is cleared, so that a single entry in
        // g_got afterwards can only come from finishing.
        CcDispatchPosted();
        g_got.clear();
        EXPECT_EQ(setInt("TQFinished", c.value), c.rc) << c.status << " " << c.value;
        CcDispatchPosted();
        if (c.rc == 0) {
            xtest::Result r = result();
            EXPECT_EQ(r.error, "");
            EXPECT_EQ(r.finish, c.finish) << c.status << " " << c.value;
            EXPECT_EQ(g_got.size(), 1u);
        } else {
            // A refused value leaves no trace: the file is byte for byte the same and no notice is
            // posted.
            EXPECT_EQ(xtest::readFile(exchange), before);
            EXPECT_TRUE(g_got.empty());
        }
        CcDestroyControl(ctl);
        unload();
    }
}

TEST_F(LayoutProgram, RequiredAndProtectedFieldsByAction) {
    // TQFinished takes the position of a button, not its action: 1 is "Approve" with action 2, and
    // 2 is "Reject" with action 3.
    input.buttons = {{2, "Approve"}, {3, "Reject"}};
    input.fields = {{"A", "STRING", "", "", "", "RO", {""}},    // code 4
                    {"B", "STRING", "", "", "", "PO", {"x"}}};  // code 6
    ASSERT_TRUE(load()) << CcLoadError();
    ASSERT_NE(create(), 0u);
    std::vector<char> before = xtest::readFile(exchange);
    // The order matters. Finishing first stops at the missing A, and only when A is filled does it
    // reach the changed B. That second refusal resets B, which is why the third attempt succeeds
    // without another assignment.
    EXPECT_EQ(assign("B", 0, "y"), 0);       // editable while the form is ACTIVE
    EXPECT_EQ(setInt("TQFinished", 1), 17);  // A is required when approving
    EXPECT_EQ(text("TQFieldName"), "A");
    EXPECT_EQ(assign("A", 0, "v"), 0);
    EXPECT_EQ(setInt("TQFinished", 1), 16);  // B may not change when approving
    EXPECT_EQ(text("TQFieldName"), "B");
    EXPECT_EQ(text("B"), "");  // the change is taken back
    EXPECT_EQ(xtest::readFile(exchange), before);
    EXPECT_EQ(setInt("TQFinished", 1), 0);
    xtest::Result r = result();
    ASSERT_EQ(r.error, "");
    EXPECT_EQ(r.finish, 1);
    ASSERT_EQ(r.fields.size(), 2u);
    EXPECT_EQ(r.fields[0].values, std::vector<std::string>{"v"});
    EXPECT_EQ(r.fields[1].name, "B");  // keeps its mark, element unchanged
    // The lone \x11 is the result's mark for an element that was not changed, so the caller does
    // not take the empty text for a new value.
    EXPECT_EQ(r.fields[1].values, std::vector<std::string>{"\x11"});
    CcDestroyControl(ctl);
    unload();

    // The same empty A is optional when rejecting.
    ASSERT_TRUE(load()) << CcLoadError();
    ASSERT_NE(create(), 0u);
    EXPECT_EQ(setInt("TQFinished", 2), 0);
    EXPECT_EQ(result().finish, 2);
}

TEST_F(LayoutProgram, ActionsWithoutFieldChecks) {
    // Value 1 runs action 4 and value 2 runs action 5. Neither checks fields, so both finish
    // although MUST is required and empty.
    input.buttons = {{4, "Save"}, {5, "Later"}};
    input.fields.push_back({"MUST", "STRING", "", "", "", "RR", {""}});  // required, empty
    input.docs = {{"plan", dir + "/plan.txt", ""}};
    struct Case {
        int value;
        bool whole;
    };
    for (Case c : {Case{1, true}, Case{2, false}}) {
        ASSERT_TRUE(load()) << CcLoadError();
        ASSERT_NE(create(), 0u);
        EXPECT_EQ(assign("CUST", 0, "Suzuk"), 0);
        EXPECT_EQ(setInt("TQFinished", c.value), 0) << c.value;
        xtest::Result r = result();
        ASSERT_EQ(r.error, "");
        EXPECT_EQ(r.finish, c.value);
        // Both results carry the six header tags. Action 4 adds the changed field, the document
        // and the route, while action 5 stops after the header. Only CUST counts as a field here,
        // since MUST was not changed.
        EXPECT_EQ(r.headerTags.size(), 6u);
        EXPECT_EQ(r.c1Count, c.whole ? 1 : 0);
        EXPECT_EQ(r.fields.size(), c.whole ? 1u : 0u);
        EXPECT_EQ(r.docs.size(), c.whole ? 1u : 0u);
        EXPECT_EQ(r.route, c.whole);
        CcDestroyControl(ctl);
        unload();
    }
}

// What the dialog hook presses and what it saw. The default press, 2, is Cancel.
struct DialogScript {
    int16_t press = 2;
    std::vector<std::string> texts;  // 1001, 2, then 1002..1007
    std::vector<bool> shown;         // 1002..1007
};

void script(CCHWND dlg, const char *name, void *user) {
    auto *s = static_cast<DialogScript *>(user);
    char buf[512];
    // The texts and the visibility are collected before any click, because a click may end the
    // dialog.
    for (int16_t id : {1001, 2, 1002, 1003, 1004, 1005, 1006, 1007}) {
        CcGetDlgItemText(dlg, id, buf, sizeof buf);
        s->texts.push_back(buf);
    }
    // The value returned is taken as the visibility before the call. Passing 1 also shows the
    // button, so a press on one that was not offered is refused for another reason than being
    // hidden.
    for (int id = 1002; id <= 1007; ++id) s->shown.push_back(CcShowWindow(CcGetDlgItem(dlg, id), 1) != 0);
    EXPECT_STREQ(name, "ZELV_End_Dialog");
    CcDlgClickButton(dlg, 1001);  // the message gives the focus back, and goes on
    CcDlgClickButton(dlg, s->press);
}

TEST_F(LayoutProgram, EndDialogAsksForTheButton) {
    // The dialog lists the buttons in the order given, so 1002 is "Issue", 1003 "Reject" and 1004
    // "Approve", whatever their action numbers are.
    input.buttons = {{1, "Issue"}, {3, "Reject"}, {2, "Approve"}};
    input.message = "Choose one.";
    input.fields[0].access = "OR";  // code 2: required when rejecting
    input.fields[0].values = {""};
    ASSERT_TRUE(load()) << CcLoadError();
    ASSERT_NE(create(), 0u);
    std::vector<char> before = xtest::readFile(exchange);
    DialogScript cancel;
    CcSetDialogHook(script, &cancel);
    EXPECT_EQ(setInt("TQFinished", 6), -1);
    // The three buttons without an entry keep the texts "Button3" to "Button5" and are hidden.
    EXPECT_EQ(cancel.texts, (std::vector<std::string>{"Choose one.", "Cancel", "Issue", "Reject", "Approve", "Button3",
                                                      "Button4", "Button5"}));
    EXPECT_EQ(cancel.shown, (std::vector<bool>{true, true, true, false, false, false}));
    EXPECT_EQ(xtest::readFile(exchange), before);

    DialogScript reject{1003, {}, {}};
    CcSetDialogHook(script, &reject);
    EXPECT_EQ(setInt("TQFinished", 6), 17);  // button 2's action 3 checks the rules
    EXPECT_EQ(text("TQFieldName"), "CUST");
    DialogScript approve{1004, {}, {}};
    CcSetDialogHook(script, &approve);
    EXPECT_EQ(setInt("TQFinished", 6), 0);
    // The result holds the position of the button, 3, and not the action 2 of "Approve".
    EXPECT_EQ(result().finish, 3);
}

// The dialog offers what TQFinished would allow: the status's buttons only,
// and for a form without status the action 0.
TEST_F(LayoutProgram, EndDialogOffersOnlyWhatTheStatusAllows) {
    input.buttons = {{1, "Issue"}, {2, "Approve"}, {3, "Reject"}, {4, "Save"}};
    input.fields[0].access = "RO";  // code 4: required when approving, not under action 0
    input.fields[0].values = {""};
    struct Case {
        const char *status;
        int16_t press;
        std::vector<bool> shown;
        intptr_t rc;
        int finish;
    };
    // Pressing 1003 means button 2, "Approve", for which an empty CUST would be required when
    // ACTIVE. It passes under SAVED and OTHER. Button 4 under SAVED was not offered, and pressing
    // it acts like Cancel with -1.
    const Case cases[] = {
        {"SAVED", 1005, {true, true, false, false, false, false}, -1, 0},  // button 4: not offered
        {"SAVED", 1003, {true, true, false, false, false, false}, 0, 2},
        {"BLANK", 1004, {true, true, true, false, false, false}, 0, 3},
        {"ACTIVE", 1005, {true, true, true, true, false, false}, 0, 4},
        {"OTHER", 1003, {true, true, true, true, false, false}, 0, 2},  // action 0: CUST optional
    };
    for (const Case &c : cases) {
        input.status = c.status;
        ASSERT_TRUE(load()) << CcLoadError();
        ASSERT_NE(create(), 0u);
        std::vector<char> before = xtest::readFile(exchange);
        DialogScript s{c.press, {}, {}};
        CcSetDialogHook(script, &s);
        EXPECT_EQ(setInt("TQFinished", 6), c.rc) << c.status << " " << c.press;
        EXPECT_EQ(s.shown, c.shown) << c.status;
        if (c.rc == 0) {
            EXPECT_EQ(result().finish, c.finish) << c.status;
        } else {
            EXPECT_EQ(xtest::readFile(exchange), before) << c.status;
        }
        // The hook points to s, which ends with this round, so it is taken away before the control
        // is destroyed.
        CcSetDialogHook(nullptr, nullptr);
        CcDestroyControl(ctl);
        unload();
    }
}

TEST_F(LayoutProgram, FinishedProgramWritesNoCloseResult) {
    ASSERT_TRUE(load()) << CcLoadError();
    ASSERT_NE(create(), 0u);
    EXPECT_EQ(setInt("TQFinished", 1), 0);
    std::vector<char> finished = xtest::readFile(exchange);
    // Once a result is written, the end of the control must neither replace it with a close result
    // nor post a second notice.
    CcDestroyControl(ctl);
    CcDispatchPosted();
    EXPECT_EQ(g_got.size(), 1u);
    EXPECT_EQ(xtest::readFile(exchange), finished);
}

TEST_F(LayoutProgram, UnwritableResultGives23) {
    ASSERT_TRUE(load()) << CcLoadError();
    ASSERT_NE(create(), 0u);
    std::vector<char> before = xtest::readFile(exchange);
    // Writing past the file size limit raises SIGXFSZ, which ends the process by default. With the
    // signal ignored the write fails with an error instead, and the control can return 23.
    signal(SIGXFSZ, SIG_IGN);
    struct rlimit old, small;
    getrlimit(RLIMIT_FSIZE, &old);
    // Only the soft limit drops to 40 bytes. The hard limit stays as it was, so the old value can
    // be set again without privileges.
    small = {40, old.rlim_max};
    setrlimit(RLIMIT_FSIZE, &small);
    intptr_t r = setInt("TQFinished", 1);
    // Put back before the checks, as the limit holds for every file this process writes, the
    // test's own output included.
    setrlimit(RLIMIT_FSIZE, &old);
    EXPECT_EQ(r, 23);
    CcDispatchPosted();
    EXPECT_TRUE(g_got.empty());
    EXPECT_EQ(xtest::readFile(exchange), before);
    // Not finished: the program's end still leaves the close result.
    CcDestroyControl(ctl);
    // 4 is what the control leaves when it ends without having finished; it can be written now
    // that the limit is gone.
    EXPECT_EQ(result().finish, 4);
}

TEST_F(LayoutProgram, ReadOnlyExchangeFileIsLeftWith23) {
    ASSERT_TRUE(load()) << CcLoadError();
    ASSERT_NE(create(), 0u);
    ASSERT_EQ(chmod(exchange.c_str(), 0444), 0);
    std::vector<char> before = xtest::readFile(exchange);
    // Root passes every mode: finish as another user, in a folder that user
    // may write, so that only the file's own mode protects it.
    const bool root = geteuid() == 0;
    if (root) {
        ASSERT_EQ(chmod(dir.c_str(), 0777), 0);
        // Only the effective user changes. The real user stays root, which is what allows the way
        // back right after the attempt and before the checks.
        ASSERT_EQ(seteuid(65534), 0);
    }
    intptr_t r = setInt("TQFinished", 1);
    if (root) ASSERT_EQ(seteuid(0), 0);
    EXPECT_EQ(r, 23);
    EXPECT_EQ(xtest::readFile(exchange), before);
    EXPECT_EQ(modeOf(exchange), 0444);
    CcDispatchPosted();
    EXPECT_TRUE(g_got.empty()) << "no notice of a result that was not written";
}

TEST_F(LayoutProgram, AttachedDocuments) {
    for (const char *f : {"/d0.txt", "/d1.txt", "/d2.txt"}) xtest::writeFile(dir + f, {'x'});
    input.docs = {{"d0", dir + "/d0.txt", ""}, {"d1", dir + "/d1.txt", "NODEL"}, {"d2", dir + "/d2.txt", "NOEDIT"}};
    ASSERT_TRUE(load()) << CcLoadError();
    ASSERT_NE(create(), 0u);
    // Creating the control is enough to take the write bits from the "NOEDIT" file; d0, without an
    // attribute, keeps them.
    EXPECT_FALSE(writable(dir + "/d2.txt"));
    EXPECT_TRUE(writable(dir + "/d0.txt"));
    EXPECT_EQ(getInt("TQADocNumber"), 3);
    EXPECT_EQ(text("TQADocName", 16), "");
    EXPECT_EQ(rc(), 15);
    // The three properties describe the new document and the action 16 adds it. Actions 0 to 15
    // delete the document at that index, so 17 and -1 are refused with 10.
    auto add = [&](const char *name, const char *file, int attribute) {
        CcSetProperty(ctl, idx("TQAddADocName"), 0, (intptr_t)name);
        CcSetProperty(ctl, idx("TQAddADocFile"), 0, (intptr_t)file);
        CcSetProperty(ctl, idx("TQAddADocAttribute"), 0, attribute);
        return setInt("TQADocAction", 16);
    };
    EXPECT_EQ(setInt("TQADocAction", 1), 12);  // NODEL
    EXPECT_EQ(setInt("TQADocAction", 2), 12);  // NOEDIT
    EXPECT_EQ(add("n", "", 0), 11);
    EXPECT_EQ(text("TQAddADocName"), "");  // a refused addition clears both
    EXPECT_EQ(add("", "/f", 0), 11);
    EXPECT_EQ(text("TQAddADocFile"), "");
    EXPECT_EQ(add("n1", "/f1", 3), 0);
    EXPECT_EQ(text("TQAddADocName"), "n1");  // kept after an addition
    EXPECT_EQ(getInt("TQADocNumber"), 4);
    EXPECT_EQ(setInt("TQADocAction", 17), 10);
    EXPECT_EQ(setInt("TQADocAction", -1), 10);
    EXPECT_EQ(setInt("TQADocAction", 0), 0);  // an input document: reported deleted
    // Deleting closes the gap: d1 moves to index 0, d2 to 1 and n1 to 2.
    EXPECT_EQ(getInt("TQADocNumber"), 3);
    EXPECT_EQ(text("TQADocName", 0), "d1");
    EXPECT_EQ(text("TQADocFile", 2), "/f1");
    EXPECT_EQ(text("TQADocName", 3), "");
    EXPECT_EQ(add("n2", "/f2", 0), 0);
    EXPECT_EQ(add("n3", "/f3", 2), 0);
    // At this point the list is d1, d2, n1, n2, n3, so index 3 is n2 and n3 moves into its place.
    EXPECT_EQ(setInt("TQADocAction", 3), 0);  // n2, added now: no trace
    EXPECT_EQ(text("TQADocName", 3), "n3");
    // Four documents are left and twelve more fill the list to its limit of 16; the next addition
    // is refused with 21.
    for (int i = 5; i <= 16; ++i) EXPECT_EQ(add(("m" + std::to_string(i)).c_str(), "/m", 0), 0) << i;
    EXPECT_EQ(getInt("TQADocNumber"), 16);
    EXPECT_EQ(add("full", "/x", 0), 21);
    EXPECT_EQ(setInt("TQADocAction", 15), 0);
    EXPECT_EQ(text("TQADocName", 14), "m15");

    // Both input files change: the deleted one stays deleted, the other is edited.
    for (const char *f : {"/d0.txt", "/d1.txt"}) {
        xtest::writeFile(dir + f, {'c', 'h', 'a', 'n', 'g', 'e', 'd'});
        // The modification time is set to a fixed moment far in the past, so it differs from the
        // one at creation however quickly the test runs.
        struct timespec ts[2] = {{0, UTIME_NOW}, {12345, 0}};
        utimensat(AT_FDCWD, (dir + f).c_str(), ts, 0);
    }
    EXPECT_EQ(setInt("TQFinished", 1), 0);
    xtest::Result r = result();
    ASSERT_EQ(r.error, "");
    // The 13 additions are n1, n3 and m5 to m15. n2 and m16 were added and deleted again and do
    // not appear, while the deleted d0 does, because the caller knows it.
    ASSERT_EQ(r.docs.size(), 16u);  // 3 from the input, 13 added
    EXPECT_EQ(r.docCount, 16);
    // The result lists the documents backwards: d0 is last, d1 before it, then d2 and n1. Added
    // documents have an empty index.
    const xtest::ResultDoc &first = r.docs.back(), &second = r.docs[r.docs.size() - 2];
    EXPECT_EQ(first.index + "|" + first.name + "|" + first.attribute + "|" + first.action, "0|d0||DEL");
    EXPECT_EQ(second.index + "|" + second.name + "|" + second.attribute + "|" + second.action, "1|d1|NODEL|EDIT");
    const xtest::ResultDoc &n1 = r.docs[r.docs.size() - 4];
    EXPECT_EQ(n1.index + "|" + n1.name + "|" + n1.file + "|" + n1.attribute + "|" + n1.action, "|n1|/f1|NOEDIT|ADD");
    for (auto &d : r.docs) EXPECT_NE(d.name, "n2");
    CcDestroyControl(ctl);
    EXPECT_TRUE(writable(dir + "/d2.txt"));
}

// Every end of a control gives a "NOEDIT" file its mode back: a creation that
// fails at any section, and the library unloaded under a live control.
TEST_F(LayoutProgram, NoEditModeComesBackOnEveryEndOfAControl) {
    const std::string doc = dir + "/d.txt";
    xtest::writeFile(doc, {'x'});
    ASSERT_EQ(chmod(doc.c_str(), 0640), 0);
    input.docs = {{"d", doc, "NOEDIT"}, {"e", dir + "/e.txt", ""}};
    // Loaded once with the intact file. Each broken version is written afterwards and read by
    // create.
    ASSERT_TRUE(load()) << CcLoadError();
    const std::vector<char> good = xtest::build(input);
    struct Case {
        const char *what, *from, *to;
        int nth;
        size_t cut;
    };
    // Each case spoils one section behind the first document, which is then already protected when
    // reading fails. nth picks the occurrence counted from 0, so 1 is the second "A1" record; the
    // last case cuts the final byte instead.
    const Case cases[] = {
        {"second document", "A1", "AX", 1, 0},
        {"log", "90", "9X", 0, 0},
        {"buttons", "B0", "BX", 0, 0},
        {"caller's window", "B2", "BZ", 0, 0},
        {"end-dialog message", "B3", "BY", 0, 0},
        {"route", "E0", "EX", 0, 0},
        {"route's closing record", nullptr, nullptr, 0, 1},
    };
    for (const Case &c : cases) {
        std::vector<char> b = good;
        if (c.from) {
            ASSERT_TRUE(xtest::replaceToken(b, c.from, c.to, c.nth)) << c.what;
        }
        b.resize(b.size() - c.cut);
        xtest::writeFile(exchange, b);
        EXPECT_EQ(create(), 0u) << c.what;
        EXPECT_EQ(CcCreateError(nullptr, 0), 22003) << c.what;
        EXPECT_EQ(modeOf(doc), 0640) << c.what;
    }
    xtest::writeFile(exchange, good);
    ASSERT_NE(create(), 0u);
    EXPECT_EQ(modeOf(doc), 0440);
    // The control is still alive here: unloading has to release its protection without a
    // CcDestroyControl.
    unload();
    EXPECT_EQ(modeOf(doc), 0640);
}

// Names and paths longer than the exchange file allows are refused whole:
// never cut, and the file a cut path would name is left alone.
TEST_F(LayoutProgram, OverlongDocumentNamesAndPathsAreRefused) {
    // The slash and 254 - dir.size() letters bring the whole path to exactly 255 bytes.
    const std::string path255 = dir + "/" + std::string(254 - dir.size(), 'p');
    ASSERT_EQ(path255.size(), 255u);
    xtest::writeFile(path255, {'x'});
    ASSERT_EQ(chmod(path255.c_str(), 0640), 0);
    // Taken after the chmod. A change time that stays equal shows that nobody marked the file
    // read-only and restored it in between, which the mode alone would hide.
    struct stat before;
    ASSERT_EQ(stat(path255.c_str(), &before), 0);
    struct Case {
        const char *what;
        std::string name, file;
        int16_t err;
    };
    // The path of 256 bytes cut by one would name the existing file, and that file must stay
    // untouched. The accepted case comes last because protecting the file moves its change time.
    const Case cases[] = {
        {"name of 128 bytes", std::string(128, 'n'), path255, 22003},
        {"path of 256 bytes", "d", path255 + "x", 22003},
        {"path of 300 bytes", "d", path255 + std::string(45, 'x'), 22003},
        {"name of 127 bytes, path of 255", std::string(127, 'n'), path255, 0},
    };
    for (const Case &c : cases) {
        input.docs = {{c.name, c.file, "NOEDIT"}};
        ASSERT_TRUE(load()) << CcLoadError();
        struct stat st;
        if (c.err) {
            EXPECT_EQ(create(), 0u) << c.what;
            EXPECT_EQ(CcCreateError(nullptr, 0), c.err) << c.what;
            ASSERT_EQ(stat(path255.c_str(), &st), 0);
            EXPECT_EQ(st.st_mode & 07777, 0640u) << c.what;
            EXPECT_EQ(st.st_ctim.tv_sec, before.st_ctim.tv_sec) << c.what;
            EXPECT_EQ(st.st_ctim.tv_nsec, before.st_ctim.tv_nsec) << c.what;
        } else {
            ASSERT_NE(create(), 0u) << c.what;
            EXPECT_EQ(text("TQADocName", 0), c.name);
            EXPECT_EQ(text("TQADocFile", 0), c.file);
            EXPECT_EQ(modeOf(path255), 0440);
        }
        unload();
        EXPECT_EQ(modeOf(path255), 0640) << c.what;
    }
}

// Nothing longer than a token (1,023 bytes) reaches the result: the result
// the control writes is one its own reader takes back.
TEST_F(LayoutProgram, TextsLongerThanATokenAreRefused) {
    // A length item of 1024 spoils the whole file, so creation fails; with 1023 the same field
    // loads and takes a value of exactly that length.
    input.fields.push_back({"LONG", "STRING", "1024", "", "", "OO", {""}});
    ASSERT_TRUE(load()) << CcLoadError();
    EXPECT_EQ(create(), 0u) << "a length item above 1023";
    EXPECT_EQ(CcCreateError(nullptr, 0), 22003);
    unload();
    input.fields.back().length = "1023";
    ASSERT_TRUE(load()) << CcLoadError();
    ASSERT_NE(create(), 0u);
    EXPECT_EQ(assign("LONG", 0, std::string(1023, 'v').c_str()), 0);
    EXPECT_EQ(assign("CUST", 0, std::string(2000, 'v').c_str()), 22);

    auto add = [&](const std::string &name, const std::string &file) {
        CcSetProperty(ctl, idx("TQAddADocName"), 0, (intptr_t)name.c_str());
        CcSetProperty(ctl, idx("TQAddADocFile"), 0, (intptr_t)file.c_str());
        return setInt("TQADocAction", 16);
    };
    // The limits are 127 bytes for the name and 255 for the path. The slash counts too, so 255
    // letters after it are one too many and 254 just fit.
    EXPECT_EQ(add(std::string(1500, 'n'), "/f"), 22003);
    EXPECT_EQ(add(std::string(128, 'n'), "/f"), 22003);
    EXPECT_EQ(add("n", "/" + std::string(255, 'f')), 22003);
    EXPECT_EQ(getInt("TQADocNumber"), 0);
    EXPECT_EQ(add(std::string(127, 'n'), "/" + std::string(254, 'f')), 0);

    std::vector<char> before = xtest::readFile(exchange);
    // A route text that is too long shows up only on finishing. That attempt writes nothing and
    // posts no notice, and the control can still finish once the text is shortened to 1023 bytes.
    CcSetProperty(ctl, idx("TQRoute"), 0, (intptr_t)std::string(3000, 'r').c_str());
    EXPECT_EQ(setInt("TQFinished", 1), 22003);
    CcDispatchPosted();
    EXPECT_TRUE(g_got.empty());
    EXPECT_EQ(xtest::readFile(exchange), before);
    CcSetProperty(ctl, idx("TQRoute"), 0, (intptr_t)std::string(1023, 'r').c_str());
    EXPECT_EQ(setInt("TQFinished", 1), 0);
    xtest::Result r = result();
    ASSERT_EQ(r.error, "");
    EXPECT_EQ(r.routeText, std::string(1023, 'r'));
    ASSERT_EQ(r.docs.size(), 1u);
    EXPECT_EQ(r.docs[0].name, std::string(127, 'n'));
    ASSERT_EQ(r.fields.size(), 1u);
    EXPECT_EQ(r.fields[0].values, std::vector<std::string>{std::string(1023, 'v')});
}

TEST_F(LayoutProgram, DocumentsNeedTheCallersPermission) {
    // Without the permission an addition gives 19 and a deletion 12, although d0 has no attribute
    // that would forbid deleting it.
    input.addOk = false;
    input.docs = {{"d0", dir + "/d0.txt", ""}};
    ASSERT_TRUE(load()) << CcLoadError();
    ASSERT_NE(create(), 0u);
    CcSetProperty(ctl, idx("TQAddADocName"), 0, (intptr_t) "n");
    CcSetProperty(ctl, idx("TQAddADocFile"), 0, (intptr_t) "/f");
    EXPECT_EQ(setInt("TQADocAction", 16), 19);
    EXPECT_EQ(setInt("TQADocAction", 0), 12);
    EXPECT_EQ(getInt("TQADocNumber"), 1);
}

// A document protected twice, by one program listing it twice or by two
// programs sharing it, gets its own mode back when the last protection ends,
// whichever ends first; a holder that died leaves the mode known.
TEST_F(LayoutProgram, NoEditDocumentProtectedTwiceGetsItsOwnModeBack) {
    const std::string doc = dir + "/d.txt";
    xtest::writeFile(doc, {'x'});
    ASSERT_EQ(chmod(doc.c_str(), 0640), 0);
    // The same file stands in the list twice, so this process is entered as holder twice. Only the
    // second release may restore 0640; had the second protection recorded the mode it found, 0440
    // would have stayed.
    input.docs = {{"d", doc, "NOEDIT"}, {"again", doc, "NOEDIT"}};
    ASSERT_TRUE(load()) << CcLoadError();
    ASSERT_NE(create(), 0u);
    EXPECT_EQ(modeOf(doc), 0440);
    unload();
    EXPECT_EQ(modeOf(doc), 0640) << "listed twice";

    // Another program: a child process that creates its form control over
    // the same exchange file and ends at the parent's word (or is killed).
    input.docs = {{"d", doc, "NOEDIT"}};
    enum class End { First, Last, Killed };
    for (End end : {End::First, End::Last, End::Killed}) {
        // The child reports over toParent when its control exists and then waits on toChild, so
        // the order in which the two programs protect and release is fixed.
        int toChild[2], toParent[2];
        ASSERT_EQ(pipe(toChild), 0);
        ASSERT_EQ(pipe(toParent), 0);
        pid_t child = fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            char c = load() && create() ? 'y' : 'n';
            (void)!write(toParent[1], &c, 1);
            (void)!read(toChild[0], &c, 1);
            unload();
            // _exit keeps the child from running the exit handlers and destructors it got from the
            // test program with the fork.
            _exit(0);
        }
        char c = 0;
        ASSERT_EQ(read(toParent[0], &c, 1), 1);
        EXPECT_EQ(c, 'y');
        EXPECT_EQ(modeOf(doc), 0440);
        ASSERT_TRUE(load()) << CcLoadError();
        ASSERT_NE(create(), 0u);
        EXPECT_EQ(modeOf(doc), 0440);
        if (end == End::Killed) kill(child, SIGKILL);
        if (end == End::First) (void)!write(toChild[1], "x", 1);
        if (end != End::Last) {
            // Collecting the child matters for the killed one: until then its pid still answers
            // signal 0, and the record would count it as a living holder when this program lets
            // go.
            waitpid(child, nullptr, 0);
            EXPECT_EQ(modeOf(doc), 0440);  // this program still protects it
        }
        unload();
        if (end == End::Last) {
            EXPECT_EQ(modeOf(doc), 0440);  // the other program still protects it
            (void)!write(toChild[1], "x", 1);
            waitpid(child, nullptr, 0);
        }
        EXPECT_EQ(modeOf(doc), 0640) << (int)end;
        // Each round opens two new pipes, so all four ends are closed here.
        for (int fd : {toChild[0], toChild[1], toParent[0], toParent[1]}) close(fd);
    }

    // The only holder killed: the next program still knows the own mode.
    pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        // The child protects the document and ends without unloading, so its pid stays in the
        // record and the file stays at 0440.
        if (load()) create();
        _exit(0);  // never lets go
    }
    waitpid(child, nullptr, 0);
    EXPECT_EQ(modeOf(doc), 0440);
    ASSERT_TRUE(load()) << CcLoadError();
    ASSERT_NE(create(), 0u);
    // The dead pid is dropped, but the file's change time still matches the record. The recorded
    // 0640 is therefore kept instead of the 0440 found on disk, and this release restores it.
    unload();
    EXPECT_EQ(modeOf(doc), 0640) << "after a holder died";
}

TEST_F(LayoutProgram, SecondControlKeepsReadOnlyMarksRestorable) {
    xtest::writeFile(dir + "/d.txt", {'x'});
    input.docs = {{"d", dir + "/d.txt", "NOEDIT"}};
    ASSERT_TRUE(load()) << CcLoadError();
    // Two controls of one process over the same document: the second finds the file already
    // read-only and must not take that for its own mode. They are destroyed in reverse order.
    HCTL first = create();
    HCTL second = create();
    ASSERT_NE(first, 0u);
    ASSERT_NE(second, 0u);
    EXPECT_FALSE(writable(dir + "/d.txt"));
    CcDestroyControl(second);
    CcDestroyControl(first);
    EXPECT_TRUE(writable(dir + "/d.txt"));
}

TEST_F(LayoutProgram, AttributeLookupByFieldName) {
    // The second field, QTY, becomes code 3, while CUST keeps the 5 that the fixture gives it.
    input.fields[1].access = "PR";
    ASSERT_TRUE(load()) << CcLoadError();
    ASSERT_NE(create(), 0u);
    struct Case {
        const char *name;
        intptr_t rc, attribute;
    };
    // The order counts: the failing lookups after CUST leave TQAttAttribute at 5. Names are
    // compared with their case, so "cust" is unknown with 18, and an empty name has its own code,
    // 14.
    for (Case c : {Case{"QTY", 0, 3}, Case{"CUST", 0, 5}, Case{"cust", 18, 5}, Case{"", 14, 5}, Case{"NONE", 18, 5}}) {
        CcSetProperty(ctl, idx("TQFieldName"), 0, (intptr_t)c.name);
        EXPECT_EQ(setInt("TQAttAction", 1), c.rc) << c.name;
        EXPECT_EQ(getInt("TQAttAttribute"), c.attribute) << c.name;
    }
}

}  // namespace
