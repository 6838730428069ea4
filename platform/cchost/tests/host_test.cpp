// Loading, control life, strings, property routing and host services.
#include <algorithm>
#include <cstring>
#include <new>
#include <string>
#include <vector>

#include "testenv.h"

namespace {

// Exercises the host's exported calls against the control in the test library, comparing what each
// call returns with what the control wrote to its log. The fixture gives each of its tests a new
// form with one 40 by 30 TestCtl on it, while the library and its log are shared by the whole run.
// Tests outside the fixture cover library loading, string handles, dialogs, hooks and posted
// messages. Hooks, host mode and program name are not tied to a control, so a test that changes
// one puts it back before it ends.
class Host : public ::testing::Test {
protected:
    void SetUp() override {
        lib = &testLib();
        // A failed ASSERT in SetUp makes the test framework skip the test body, so the tests may
        // use lib, form and ctl without checking them again. TearDown still runs.
        ASSERT_NE(lib->hinst, 0) << CcLoadError();
        ASSERT_TRUE(lib->log && lib->failNext);
        form = CcCreateForm(nullptr);
        ctl = CcCreateControl("TestCtl", form, 0, 0, 40, 30);
        ASSERT_NE(ctl, 0u);
    }
    void TearDown() override { CcDestroyWindow(form); }
    // The result is the property's position in the model's list, the same number the control
    // receives in its property messages: "Msg" gives 4, "Both" 5 and "Arr" 7.
    int16_t prop(const char *name) { return CcFindProperty(ctl, name); }
    // The log is not cleared between tests, so this also finds entries that an earlier control
    // made. A test that must see a new entry, or none, compares the log's size or a count before
    // and after.
    bool logged(const std::string &s) {
        auto &l = *lib->log();
        return std::find(l.begin(), l.end(), s) != l.end();
    }
    TestLib *lib = nullptr;
    CCHWND form = 0;
    HCTL ctl = 0;
};

TEST(HostLoad, MissingLibraryAndRefusalFail) {
    const TestLib &lib = testLib();
    EXPECT_EQ(CcLoadControlLibrary("libno-such-control.so", 1), 0);
    EXPECT_NE(std::string(CcLoadError()), "");
    // 99 is the runtime number that the library's VBINITCC refuses. LIBMAIN has stored the new
    // handle in the library by then, hence the rebind() below.
    EXPECT_EQ(CcLoadControlLibrary("libcctestctl.so", 99), 0);
    EXPECT_NE(std::string(CcLoadError()).find("refused"), std::string::npos);
    lib.rebind();
    // The refused load left the first registration in place.
    CCHWND form = CcCreateForm(nullptr);
    EXPECT_NE(CcCreateControl("TestCtl", form, 0, 0, 10, 10), 0u);
    EXPECT_EQ(CcCreateControl("NoSuchClass", form, 0, 0, 10, 10), 0u);
    CcDestroyWindow(form);
}

// What a library registered goes with it: the next library given the same
// handle finds none of it.
TEST(HostLoad, UnloadingForgetsTheLibrarysDialogsAndBitmaps) {
    const TestLib &lib = testLib();
    // This is the same shared object loaded a second time, so both loads share its globals, though
    // the host gives out a different handle. The second load registers the dialog and bitmap again
    // under that handle.
    CCHINST again = CcLoadControlLibrary("libcctestctl.so", 1);
    ASSERT_NE(again, 0);
    ASSERT_NE(again, lib.hinst);
    CCHGDI bmp = CcLoadBitmap(again, 8000);
    EXPECT_NE(bmp, 0u);
    CcDeleteObject(bmp);
    CcFreeControlLibrary(again);
    lib.rebind();
    EXPECT_EQ(CcLoadBitmap(again, 8000), 0u);
    bool shown = false;
    // The hook's only job is to note that a dialog came up. The call below must fail before it
    // gets that far.
    CcSetDialogHook([](CCHWND, const char *, void *u) { *static_cast<bool *>(u) = true; }, &shown);
    CCDLGPROC proc = [](CCHWND, uint16_t, uintptr_t, intptr_t) -> intptr_t { return 0; };
    EXPECT_EQ(HostDialogBox(again, "TEST_DIALOG", proc, 0), -1);
    EXPECT_FALSE(shown);
    // The hook holds the address of a local variable, so it has to be cleared before this test
    // returns.
    CcSetDialogHook(nullptr, nullptr);
    bmp = CcLoadBitmap(lib.hinst, 8000);
    EXPECT_NE(bmp, 0u) << "the first load keeps its own";
    CcDeleteObject(bmp);
}

TEST_F(Host, NewControlHasZeroedBlockDefaultsFontAndSize) {
    const CCMODEL *m = CcControlModel(ctl);
    ASSERT_NE(m, nullptr);
    auto *block = static_cast<const uint8_t *>(DerefControl(ctl));
    ASSERT_NE(block, nullptr);
    // Starting from -1 shows that the call really wrote the zero, as a getter that left v alone
    // would fail the next check.
    intptr_t v = -1;
    EXPECT_EQ(CcGetProperty(ctl, prop("Data"), 0, &v), 0);
    EXPECT_EQ(v, 0);
    EXPECT_EQ(CcGetProperty(ctl, prop("Def"), 0, &v), 0);
    // The 7 is the default in the library's kDef entry, stored in the block before the first read.
    // The other fields begin at zero.
    EXPECT_EQ(v, 7);
    EXPECT_TRUE(logged("setfont"));
    EXPECT_TRUE(logged("size 40x30"));
    EXPECT_EQ(DerefControl(ctl), block) << "the block stays where it is";
}

TEST_F(Host, CreationFailureCarriesTheControlsNumberAndText) {
    // The request lasts for one creation: the control clears the number as it fails, so later
    // tests create controls normally.
    lib->failNext(22004);
    EXPECT_EQ(CcCreateControl("TestCtl", form, 0, 0, 10, 10), 0u);
    char buf[80];
    EXPECT_EQ(CcCreateError(buf, sizeof buf), 22004);
    EXPECT_STREQ(buf, "ZEL7007E Cannot open temporary file.");
    // The call hands back the number it was given. The control relies on this when it sets the
    // text and returns the failure number in one statement.
    EXPECT_EQ(SetErrorMessage(25003, "x"), 25003);
}

TEST_F(Host, PropertyRoutingFollowsTheFlags) {
    struct Case {
        const char *name;
        intptr_t set;
        int32_t setResult;
        const char *logAfterSet;  // nullptr: the control saw nothing
        intptr_t read;
    };
    // For "Both" the control stores one more than it was sent: setting 3 logs "set 5=3" and puts 4
    // in the block, where the read finds it. "Msg" answers 100 whatever was set, so a 9 here would
    // mean the host had read its own copy. The refused write to "RO" leaves its zero in place.
    const Case cases[] = {
        {"Data", 42, 0, nullptr, 42},   // data block both ways
        {"Msg", 9, 0, "set 4=9", 100},  // both ways through the control
        {"Both", 3, 0, "set 5=3", 4},   // set to the control, read from the block
        {"RO", 5, CC_ERR_READONLY, nullptr, 0},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        int16_t i = prop(c.name);
        ASSERT_GE(i, 0);
        // Taken before the set, so that a property the host handles alone can be shown to add
        // nothing to the log.
        size_t before = lib->log()->size();
        EXPECT_EQ(CcSetProperty(ctl, i, 0, c.set), c.setResult);
        if (c.logAfterSet) EXPECT_TRUE(logged(c.logAfterSet));
        else EXPECT_EQ(lib->log()->size(), before);
        intptr_t v = -1;
        EXPECT_EQ(CcGetProperty(ctl, i, 0, &v), 0);
        EXPECT_EQ(v, c.read);
    }
}

TEST_F(Host, TextAndArrayProperties) {
    char buf[32];
    ASSERT_EQ(CcSetProperty(ctl, prop("Text"), 0, (intptr_t) "abc"), 0);
    EXPECT_EQ(CcGetPropertyText(ctl, prop("Text"), 0, buf, sizeof buf), 0);
    EXPECT_STREQ(buf, "abc");
    // The second set replaces a string that is already stored, which the first one could not test.
    ASSERT_EQ(CcSetProperty(ctl, prop("Text"), 0, (intptr_t) "second"), 0);
    EXPECT_EQ(CcGetPropertyText(ctl, prop("Text"), 0, buf, sizeof buf), 0);
    EXPECT_STREQ(buf, "second");

    // An array property goes to the control with its index, which the log shows in brackets.
    // Reading works for index 0 to 3, and the control answers 15 for others such as 9.
    EXPECT_EQ(CcSetProperty(ctl, prop("Arr"), 2, (intptr_t) "v"), 0);
    EXPECT_TRUE(logged("set 7[2]=v"));
    EXPECT_EQ(CcGetPropertyText(ctl, prop("Arr"), 3, buf, sizeof buf), 0);
    EXPECT_STREQ(buf, "elem3");
    EXPECT_EQ(CcGetPropertyText(ctl, prop("Arr"), 9, buf, sizeof buf), 15) << "the control's refusal";

    // Strings the host made for reads belong to the control until freed.
    uint16_t owner = CC_HIWORD(ctl);
    int32_t live = CcStringCount(owner);
    intptr_t h = 0;
    // Reading a text property makes a new string handle, and the caller has to destroy it. The
    // count under the control's high word goes up by one and comes back down.
    ASSERT_EQ(CcGetProperty(ctl, prop("Text"), 0, &h), 0);
    EXPECT_EQ(CcStringCount(owner), live + 1);
    DestroyStringHandle((HSZ)h);
    EXPECT_EQ(CcStringCount(owner), live);
}

TEST_F(Host, StandardProperties) {
    char buf[32];
    EXPECT_EQ(CcSetStdProperty(ctl, CC_STD_CAPTION, (intptr_t) "Hello"), 0);
    EXPECT_EQ(CcGetPropertyText(ctl, CcFindStdProperty(ctl, CC_STD_CAPTION), 0, buf, sizeof buf), 0);
    EXPECT_STREQ(buf, "Hello");
    EXPECT_EQ(CcGetPropertyText(ctl, prop("Name"), 0, buf, sizeof buf), 0);
    // rfind with position 0 is a test for a prefix: the name starts with "Test", and whatever
    // follows is left open.
    EXPECT_EQ(std::string(buf).rfind("Test", 0), 0u);

    // Width is in twips; the window follows in pixels and gets WM_SIZE.
    EXPECT_EQ(CcSetStdProperty(ctl, CC_STD_WIDTH, 1500), 0);
    CCRECT rc;
    CcGetClientRect(CcControlWindow(ctl), &rc);
    // 1500 twips at 15 to the pixel make 100 pixels. The height keeps its 30, as the logged size
    // shows.
    EXPECT_EQ(rc.right, 100);
    EXPECT_TRUE(logged("size 100x30"));
    intptr_t w = 0;
    EXPECT_EQ(CcGetStdProperty(ctl, CC_STD_WIDTH, &w), 0);
    EXPECT_EQ(w, 1500);

    // A font change sends a new font.
    size_t fonts = std::count(lib->log()->begin(), lib->log()->end(), "setfont");
    EXPECT_EQ(CcSetStdProperty(ctl, CC_STD_FONTNAME, (intptr_t) "IPAGothic"), 0);
    EXPECT_EQ((size_t)std::count(lib->log()->begin(), lib->log()->end(), "setfont"), fonts + 1);
    EXPECT_EQ(CcSetStdProperty(ctl, CC_STD_TOP, 0), CC_ERR_NOPROP) << "not in this model's list";
}

TEST_F(Host, CtlColorAnswersWithTheBackColour) {
    ASSERT_EQ(CcSetStdProperty(ctl, CC_STD_BACKCOLOR, CC_RGB(10, 20, 30)), 0);
    CCHDC dc = CcCreateRecordingDC(10, 10);
    CCHWND hw = CcControlWindow(ctl);
    // The message goes straight to the default handling with the DC as its first parameter. The
    // answer has two parts: the brush it returns and the background colour it leaves set in the
    // DC.
    CCHGDI brush = (CCHGDI)DefaultControlProc(ctl, hw, WM_CTLCOLOR, dc, CC_MAKELONG(hw, 0));
    ASSERT_NE(brush, 0);
    EXPECT_EQ(CcGetObjectType(brush), CC_OBJ_BRUSH);
    EXPECT_EQ(CcGetBkColor(dc), CC_RGB(10, 20, 30));
    CcDeleteDC(dc);
}

TEST_F(Host, AFailureInsideAnExportStopsAtTheCBoundary) {
    // An event handler that runs out of memory while a message is being sent:
    // the export fails instead of the exception reaching its C caller.
    CcSetEventHandler(
        ctl, [](HCTL, int16_t, const CCEVENTARGS *, void *) { throw std::bad_alloc(); }, nullptr);
    CCHWND hw = CcControlWindow(ctl);
    EXPECT_NO_THROW(EXPECT_EQ(CcSendMessage(hw, WM_LBUTTONDOWN, 0, 0), 0));
    // With the handler gone, the button release that ends this press can raise its event without
    // throwing.
    CcSetEventHandler(ctl, nullptr, nullptr);
    EXPECT_EQ(CcSendMessage(hw, WM_LBUTTONUP, 0, 0), 0);
    intptr_t v = -1;
    EXPECT_EQ(CcGetProperty(ctl, prop("Def"), 0, &v), 0) << "the control still answers";
}

TEST_F(Host, DestroyingAControlFreesAllItsStrings) {
    CcSetStdProperty(ctl, CC_STD_CAPTION, (intptr_t) "one");
    CcSetProperty(ctl, prop("Text"), 0, (intptr_t) "two");
    uint16_t owner = CC_HIWORD(ctl);
    // Strings are counted by owner, the high word of the control handle. The control's own
    // procedure frees none of them when it is destroyed, so the drop to 0 below is the host's
    // work.
    EXPECT_EQ(CcStringCount(owner), 3);  // caption, text, and the one it never frees
    CcDestroyControl(ctl);
    EXPECT_EQ(CcStringCount(owner), 0);
    EXPECT_EQ(DerefControl(ctl), nullptr);
    intptr_t v;
    // The old handle gives an error code, and v is left unset because nothing reads it.
    EXPECT_EQ(CcGetProperty(ctl, 0, 0, &v), CC_ERR_NOCONTROL);
}

TEST(HostStrings, HandlesCopyAndGoStale) {
    char text[] = "abc";
    HSZ h = CreateStringHandle(0, text);
    ASSERT_NE(h, 0u);
    // Changing the source after the call shows that the handle has its own copy.
    text[0] = 'x';
    EXPECT_STREQ(DerefStringHandle(h), "abc");
    // Locking gives a pointer that may be written through, and the change is seen by later reads
    // of the same handle.
    LockStringHandle(h)[0] = 'z';
    UnlockStringHandle(h);
    EXPECT_STREQ(DerefStringHandle(h), "zbc");
    DestroyStringHandle(h);
    // A destroyed handle and handle 0 both read as an empty string, so callers may read without a
    // check. Locking a destroyed handle returns null instead, and that does need one.
    EXPECT_STREQ(DerefStringHandle(h), "");
    EXPECT_EQ(LockStringHandle(h), nullptr);
    EXPECT_STREQ(DerefStringHandle(0), "");
}

TEST(HostServices, ModeInstanceAndModuleName) {
    EXPECT_EQ(GetHostInstance(), 1);
    CcSetHostMode(2);
    EXPECT_EQ(GetHostMode(), 2);
    CcSetHostMode(7);
    EXPECT_EQ(GetHostMode(), 2) << "unknown modes are ignored";
    // Later tests expect the ordinary mode, so it is set back here.
    CcSetHostMode(1);
    char buf[300];
    CcSetProgramFileName("/app/ORDER.EXE");
    // The returned length leaves out the closing null: the path has 14 characters. A buffer of 5
    // therefore holds 4 of them and the null.
    EXPECT_EQ(CcGetModuleFileName(GetHostInstance(), buf, sizeof buf), 14);
    EXPECT_STREQ(buf, "/app/ORDER.EXE");
    EXPECT_EQ(CcGetModuleFileName(GetHostInstance(), buf, 5), 4) << "cut to the buffer";
    // Passing null drops the override, and the name is again that of the running test program.
    CcSetProgramFileName(nullptr);
    CcGetModuleFileName(GetHostInstance(), buf, sizeof buf);
    EXPECT_NE(std::string(buf).find("cchost_tests"), std::string::npos);
}

TEST(HostServices, DialogBoxRunsTheTemplateUnderAHook) {
    TestLib &lib = testLib();
    ASSERT_TRUE(lib.runDialog);
    struct Seen {
        std::string name, message, button;
        bool visible = false;
        // This is the hook's input, the button it is to click, whereas the other fields are what
        // it reports back.
        int16_t press = 0;
    } seen;
    CcSetDialogHook(
        [](CCHWND dlg, const char *name, void *u) {
            auto *s = static_cast<Seen *>(u);
            char buf[64];
            s->name = name;
            // The dialog procedure has already handled WM_INITDIALOG by now, so the button reads
            // "First" and not the "B1" of its template.
            CcGetDlgItemText(dlg, 1001, buf, sizeof buf);
            s->message = buf;
            CcGetDlgItemText(dlg, 1002, buf, sizeof buf);
            s->button = buf;
            s->visible = CcGetDlgItem(dlg, 1002) != 0;
            // The click reaches the dialog procedure as a command and ends the dialog, so the run
            // needs no user: button 1002 gives the result 0 and button 2 gives 6.
            CcDlgClickButton(dlg, s->press);
        },
        &seen);
    seen.press = 1002;
    EXPECT_EQ(lib.runDialog("Test_Dialog"), 0) << "names match without regard to case";
    EXPECT_EQ(seen.message, "message");
    EXPECT_EQ(seen.button, "First");
    seen.press = 2;
    EXPECT_EQ(lib.runDialog("TEST_DIALOG"), 6);
    EXPECT_EQ(lib.runDialog("NO_SUCH"), -1);
    CcSetDialogHook(nullptr, nullptr);
}

TEST(HostServices, MessageBoxOpenFileAndPostHooks) {
    testApp();
    std::string asked;
    CcSetMessageBoxHook(
        [](const char *t, const char *c, uint32_t f, void *u) -> int16_t {
            *static_cast<std::string *>(u) = std::string(c) + "|" + t + "|" + std::to_string(f);
            return CC_IDOK;
        },
        &asked);
    EXPECT_EQ(CcMessageBox(0, "ZEL7007E Cannot open temporary file.", "ZELCFORM.VBX",
                           CC_MB_OK | CC_MB_ICONEXCLAMATION | CC_MB_TASKMODAL),
              CC_IDOK);
    // The hook joins caption, text and flags with bars, so one comparison checks all three. The
    // flags must arrive as the caller combined them.
    EXPECT_EQ(asked, "ZELCFORM.VBX|ZEL7007E Cannot open temporary file.|" + std::to_string(0x2030));
    CcSetMessageBoxHook(nullptr, nullptr);

    CcSetOpenFileHook(
        [](CCOPENFILE *o, void *) -> int16_t {
            std::strcpy(o->file, "/defs/a.fmd");
            return 1;
        },
        nullptr);
    char file[256] = "tqform.fmd";
    // The structure points at the caller's own buffer, so the name the hook copies in shows up in
    // file. That buffer must have room for whatever the hook writes.
    CCOPENFILE ofn{
        0, "Select Form Definition File", "FMD Files (*.FMD)\0*.fmd\0All Files (*.*)\0*.*\0", "fmd", file, sizeof file,
        1};
    EXPECT_EQ(CcGetOpenFileName(&ofn), 1);
    EXPECT_STREQ(file, "/defs/a.fmd");
    CcSetOpenFileHook(nullptr, nullptr);

    // A post to an unknown window reaches only the hook; to a form, the form.
    struct Post {
        CCHWND h = 0;
        uint16_t msg = 0;
        int n = 0;
    } post;
    CcSetPostHook(
        [](CCHWND h, uint16_t m, uintptr_t, intptr_t, void *u) {
            auto *p = static_cast<Post *>(u);
            p->h = h;
            p->msg = m;
            p->n++;
        },
        &post);
    EXPECT_EQ(CcPostMessage(0x1234, 0x0C01, 0, 0), 1);
    EXPECT_EQ(post.h, 0x1234u);
    EXPECT_EQ(post.msg, 0x0C01);
    // A lambda passed as a plain function pointer cannot capture, so the counter is static. It is
    // set to 0 separately because a static keeps its value if the test is run again.
    static int delivered;
    delivered = 0;
    CCHWND form = CcCreateForm([](CCHWND, uint16_t m, uintptr_t, intptr_t) -> intptr_t {
        if (m == 0x0C01) ++delivered;
        return 0;
    });
    CcPostMessage(form, 0x0C01, 0, 0);
    EXPECT_EQ(delivered, 0) << "posted, not sent";
    // Dispatching returns the number of messages it delivered. The post to the unknown window went
    // to the hook alone, so only the form's counts here.
    EXPECT_EQ(CcDispatchPosted(), 1);
    EXPECT_EQ(delivered, 1);
    CcSetPostHook(nullptr, nullptr);
    CcDestroyWindow(form);
}

TEST(HostServices, PostsToADestroyedWindowGoWithIt) {
    testApp();
    static std::vector<CCHWND> got;
    got.clear();
    CCWNDPROC proc = [](CCHWND h, uint16_t m, uintptr_t, intptr_t) -> intptr_t {
        if (m == 0x0C01) got.push_back(h);
        return 0;
    };
    CCHWND first = CcCreateForm(proc);
    CCHWND keep = CcCreateForm(proc);
    CcPostMessage(first, 0x0C01, 0, 0);
    CcPostMessage(keep, 0x0C01, 0, 0);
    CcDestroyWindow(first);
    CCHWND reused = CcCreateForm(proc);
    // The test depends on this reuse. If the queue kept the post to the destroyed form, it would
    // now reach the new form under the same handle.
    ASSERT_EQ(reused, first) << "the freed handle is handed out again";
    EXPECT_EQ(CcDispatchPosted(), 1);
    // Both forms share one procedure that records the receiving window, so the list shows that the
    // one delivery went to keep.
    EXPECT_EQ(got, std::vector<CCHWND>{keep});
    CcDestroyWindow(reused);
    CcDestroyWindow(keep);
}

}  // namespace
