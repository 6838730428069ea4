// A control library for the host's tests: one property of each routing kind,
// a switchable creation failure and load refusal, and a log of what reached it.
#include <cstddef>
#include <cstring>
#include <string>
#include <vector>

#include "cchost.h"

// Implements a small control that lets the host's tests see which calls reached it. LIBMAIN stores
// the instance handle and registers a dialog and a bitmap, and VBINITCC then registers the control
// model under that handle, so LIBMAIN has to run first. After that the host sends each control's
// messages to TESTCTLPROC, which works on the control's own TestData block and appends to a log
// shared by all controls. The TESTCTL_ functions are looked up by name in the loaded library and
// give the tests access to the log, the failure switch and the dialog.
extern "C" intptr_t TESTCTLPROC(HCTL, CCHWND, uint16_t, uintptr_t, intptr_t);

namespace {

#pragma pack(push, 1)
// The property entries below give the host offsets into this block, so it reads and writes some of
// these fields itself. A field's type has to agree with its entry.
struct TestData {
    HSZ caption;
    int16_t data;  // "Data": host stores and reads
    int16_t both;  // "Both": read from the block, sets to the control
    HSZ text;      // "Text": host-stored string
    int16_t ro;    // "RO": read only
    int16_t def;   // "Def": default 7
    HSZ extra;     // a string the control never frees
};
#pragma pack(pop)

CCHINST g_hinst;
// When not zero, the next WM_CREATE fails with this number and sets it back to 0.
int g_failNext;
// Entries are only ever added, so the log covers every control made during the run.
std::vector<std::string> g_log;

const CCPROPINFO kData = {"Data", 0x2202, offsetof(TestData, data), 0, 0, nullptr, 0};
const CCPROPINFO kMsg = {"Msg", 0x4402, 0, 0, 0, nullptr, 0};
const CCPROPINFO kBoth = {"Both", 0x6C02, offsetof(TestData, both), 0, 0, nullptr, 0};
const CCPROPINFO kText = {"Text", 0x2201, offsetof(TestData, text), 0, 0, nullptr, 0};
const CCPROPINFO kArr = {"Arr", 0x4501, 0, 0, 0, nullptr, 0};
const CCPROPINFO kRo = {"RO", 0x2002, offsetof(TestData, ro), 0, 0, nullptr, 0};
const CCPROPINFO kDef = {"Def", 0x2202, offsetof(TestData, def), 0, 7, nullptr, 0};

// A property's position here is the number its messages carry: "Data" is 3, "Msg" 4, "Both" 5 and
// "Arr" 7. TESTCTLPROC and the tests' expected log lines use these numbers, so a new entry in the
// middle would break both. The null pointer ends the list.
const CCPROPINFO *const kProps[] = {CC_STDPROP(0),  CC_STDPROP(12), CC_STDPROP(3), &kData, &kMsg,
                                    &kBoth,         &kText,         &kArr,         &kRo,   &kDef,
                                    CC_STDPROP(13), CC_STDPROP(7),  nullptr};
// The host raises only the events listed here. Mouse movement is left out, and the widget test
// checks that it stays silent.
const CCEVENTINFO *const kEvents[] = {CC_STDEVENT(0), CC_STDEVENT(1), CC_STDEVENT(9), CC_STDEVENT(11), nullptr};

const CCMODEL kModel = {CC_MODEL_VERSION, 0,       TESTCTLPROC, 3,         0,
                        sizeof(TestData), 8000,    "Test",      "TestCtl", nullptr,
                        kProps,           kEvents, 1,           0,         1};

// Button 1002 starts without the visible style and with a placeholder text. The dialog procedure
// names it and shows it when the dialog starts.
const CCDLGITEM kItems[] = {
    {CC_DLG_EDIT, 1001, 5, 5, 100, 20, CC_WS_VISIBLE, "message"},
    {CC_DLG_BUTTON, 1002, 5, 30, 40, 14, 0, "B1"},
    {CC_DLG_DEFBUTTON, 2, 50, 30, 40, 14, CC_WS_VISIBLE, "Cancel"},
};
// The 3 is the number of entries in kItems and has to change with it.
const CCDLGTEMPLATE kDialog = {"", 10, 10, 120, 50, 3, kItems};

}  // namespace

extern "C" {

// This also runs again through rebind(), which points g_hinst back at the first load after a
// second one has moved it.
int16_t LIBMAIN(CCHINST h) {
    g_hinst = h;
    CcRegisterDialog(h, "TEST_DIALOG", &kDialog);
    const uint32_t px[4] = {0xFFFF0000u, 0xFF00FF00u, 0xFF0000FFu, 0xFFFFFFFFu};
    CcRegisterBitmap(h, 8000, 2, 2, px);
    return 1;
}

int16_t VBINITCC(uint16_t, int16_t runtime) {
    // The refusal comes before the model is registered, so a refused load leaves an earlier
    // registration alone.
    if (runtime == 99) return 0;
    return RegisterControlModel(g_hinst, &kModel);
}

void TESTCTL_FAILNEXT(int n) { g_failNext = n; }
const std::vector<std::string> *TESTCTL_LOG() { return &g_log; }
CCHINST TESTCTL_HINST() { return g_hinst; }

// A dialog procedure shaped like a finishing dialog's: one extra button shown at start.
static intptr_t dlgProc(CCHWND dlg, uint16_t msg, uintptr_t wp, intptr_t) {
    if (msg == WM_INITDIALOG) {
        CcSetDlgItemText(dlg, 1002, "First");
        CcShowWindow(CcGetDlgItem(dlg, 1002), 1);
        return 0;
    }
    if (msg == WM_COMMAND) {
        // The two buttons end the dialog with different results, 0 and 6, so a caller can tell
        // which was pressed.
        if (wp == 1002) CcEndDialog(dlg, 0);
        else if (wp == 2) CcEndDialog(dlg, 6);
        return 1;
    }
    return 0;
}
intptr_t TESTCTL_RUNDIALOG(const char *name) { return HostDialogBox(g_hinst, name, dlgProc, 0); }

intptr_t TESTCTLPROC(HCTL ctl, CCHWND hwnd, uint16_t msg, uintptr_t wp, intptr_t lp) {
    TestData *d = static_cast<TestData *>(DerefControl(ctl));
    switch (msg) {
    case WM_CREATE:
        if (g_failNext) {
            int n = g_failNext;
            // Cleared before returning, so that only one creation fails. The failure also comes
            // before the "kept" string is made and leaves no string behind.
            g_failNext = 0;
            return SetErrorMessage(n, "ZEL7007E Cannot open temporary file.");
        }
        d->extra = CreateStringHandle(CC_HIWORD(ctl), "kept");
        break;
    case WM_SETTEXT:
        // The block starts zeroed, so the first caption has no older string to free. Each later
        // one must free its predecessor or the owner's string count would grow.
        if (d->caption) DestroyStringHandle(d->caption);
        d->caption = CreateStringHandle(CC_HIWORD(ctl), (const char *)lp);
        return 0;
    case WM_GETTEXTLENGTH: return (intptr_t)std::strlen(DerefStringHandle(d->caption));
    case WM_GETTEXT: {
        const char *s = DerefStringHandle(d->caption);
        // n counts the closing null and is held to the buffer size in wp. For "Hello" and a buffer
        // of 3, three bytes are copied, the last is overwritten with a null, and the result is
        // "He" with length 2.
        size_t n = std::min(std::strlen(s) + 1, (size_t)wp);
        // With no room at all, n - 1 would wrap round and the null would be written outside the
        // buffer.
        if (n == 0) return 0;
        std::memcpy((char *)lp, s, n);
        ((char *)lp)[n - 1] = 0;
        return (intptr_t)(n - 1);
    }
    case WM_SETFONT: g_log.push_back("setfont"); break;
    case WM_SIZE: g_log.push_back("size " + std::to_string(CC_LOWORD(lp)) + "x" + std::to_string(CC_HIWORD(lp))); break;
    case CC_WM_GETPROPERTY: {
        CCPROPDATA *rec = (CCPROPDATA *)lp;
        // The answer is 100 whatever was set, which shows that a read came here and not from
        // stored data.
        if (wp == 4) {
            rec->value = 100;
            return 0;
        }
        if (wp == 7) {
            // Valid indexes are 0 to 3. For others the code 15 goes back to the caller and no
            // string is made.
            if (rec->index < 0 || rec->index > 3) return 15;
            rec->value = CreateStringHandle(CC_HIWORD(ctl), ("elem" + std::to_string(rec->index)).c_str());
            return 0;
        }
        g_log.push_back("get " + std::to_string(wp));
        break;
    }
    case CC_WM_SETPROPERTY:
        // For the array property lp points to a record with index and value, while for the other
        // properties here lp is the value itself.
        if (wp == 7) {
            CCPROPDATA *rec = (CCPROPDATA *)lp;
            g_log.push_back("set 7[" + std::to_string(rec->index) + "]=" + (const char *)rec->value);
        } else if (wp == 5) {
            // "Both" is read from the block: store something the test can tell apart.
            d->both = (int16_t)(lp + 1);
            g_log.push_back("set 5=" + std::to_string(lp));
        } else {
            g_log.push_back("set " + std::to_string(wp) + "=" + std::to_string(lp));
        }
        return 0;
    }
    // Messages that leave the switch by break also end up here, so the host's default handling
    // still follows the control's own for creation, font and size.
    return DefaultControlProc(ctl, hwnd, msg, wp, lp);
}

}  // extern "C"
