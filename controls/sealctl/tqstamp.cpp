// TQStamp: the seal-stamp control of layout programs (ZELCSEAL). Each control
// shows one entry of the form's approval log as a red seal.
#include <cstddef>
#include <cstring>
#include <string>

#include "cccontrol.h"
#include "cchost.h"
#include "stamplog.h"
#include "hostexchange.h"
#include "tokenfile.h"

using namespace zelcseal;

extern "C" {
// These entry points have C linkage so that they can be found by their plain names. LIBMAIN must
// run before VBINITCC, because registration uses the instance handle that LIBMAIN stores.
int16_t LIBMAIN(CCHINST hinst);
int16_t VBINITCC(uint16_t usVersion, int16_t fRuntime);
void VBTERMCC(void);
int16_t LIBEXIT(void);
intptr_t TQSTAMPCTLPROC(HCTL ctl, CCHWND hwnd, uint16_t msg, uintptr_t wp, intptr_t lp);
}

namespace {

// Positions in kProps. The thirteen standard entries take 0 to 12, so kInkanNumber is 13,
// kInkanEvent 17 and kInkanDate 20. Moving or inserting an entry in kProps means changing these
// numbers too, or onSet reacts to the wrong property.
constexpr int16_t P_INKANNUMBER = 13, P_INKANEVENT = 17, P_INKANDATE = 20;
constexpr int32_t kWsBorder = 0x00800000;
constexpr uint16_t kPicture = 8000;

// Set in LIBMAIN and read in VBINITCC, which has no instance parameter of its own.
CCHINST g_hinst = 0;

// The offset is cut to eight bits, so each StampData member named below must start within the
// first 256 bytes.
#define OFF(m) (uint8_t) offsetof(StampData, m)
const CCPROPINFO kInkanNumber = {"TQInkanNumber", 0x2C02, OFF(inkanNumber), 0, 0, nullptr, 0};
const CCPROPINFO kDrawInkan = {"TQDrawInkan", 0x0804, OFF(drawInkan), 0, 0, nullptr, 0};
const CCPROPINFO kNumberSet = {"TQNumberSet", 0x0804, OFF(numberSet), 0, 0, nullptr, 0};
const CCPROPINFO kInkanRC = {"TQInkanRC", 0x2C02, OFF(inkanRC), 0, 0, nullptr, 0};
const CCPROPINFO kInkanEvent = {"TQInkanEvent", 0x2C02, OFF(inkanEvent), 0, 0, nullptr, 0};
const CCPROPINFO kDaiko = {"TQDaiko", 0x2C02, OFF(daiko), 0, 0, nullptr, 0};
const CCPROPINFO kInkanName = {"TQInkanName", 0x2C01, OFF(inkanName), 0, 0, nullptr, 0};
const CCPROPINFO kInkanDate = {"TQInkanDate", 0x2C01, OFF(inkanDate), 0, 0, nullptr, 0};
#undef OFF

// The order is the property index that reaches onSet in wp, and nullptr ends the list.
const CCPROPINFO *const kProps[] = {CC_STDPROP(0),  CC_STDPROP(1),  CC_STDPROP(3),  CC_STDPROP(5),  CC_STDPROP(6),
                                    CC_STDPROP(7),  CC_STDPROP(8),  CC_STDPROP(10), CC_STDPROP(20), CC_STDPROP(21),
                                    CC_STDPROP(22), CC_STDPROP(25), CC_STDPROP(2),  &kInkanNumber,  &kDrawInkan,
                                    &kNumberSet,    &kInkanRC,      &kInkanEvent,   &kDaiko,        &kInkanName,
                                    &kInkanDate,    nullptr};
const CCEVENTINFO *const kEvents[] = {CC_STDEVENT(0), CC_STDEVENT(2), CC_STDEVENT(3), nullptr};

// Kept in static storage because registration passes its address. The block size is taken from
// StampData, so a new member changes it without an edit here.
const CCMODEL kModel = {CC_MODEL_VERSION,
                        0,
                        TQSTAMPCTLPROC,
                        3,
                        kWsBorder,
                        (uint16_t)sizeof(StampData),
                        kPicture,
                        "TQStamp",
                        "TQSTAMP",
                        nullptr,
                        kProps,
                        kEvents,
                        2,
                        0,
                        0xFF};

// A small red seal on grey.
// The toolbox pictures: a red seal.
void registerPictures(CCHINST hinst) {
    // Coordinates are doubled so that the centre can lie between two pixels. In these units the
    // ring from 15 to 18 is 7.5 to 9 pixels from the centre. The two bars need dy of exactly 5 or
    // -5, which occurs only when kPictureHeight is even.
    cccontrol::registerPictures(hinst, {8000, 8003, 8006}, 8006, [](int x, int y, bool down) {
        int dx = 2 * x - (cccontrol::kPictureWidth - 1), dy = 2 * y - (cccontrol::kPictureHeight - 1);
        int rr = dx * dx + dy * dy;
        uint32_t c = down ? 0xFF808080u : 0xFFC0C0C0u;
        if (rr <= 18 * 18 && rr >= 15 * 15) c = 0xFFFF0000u;
        else if (rr < 15 * 15 && (dy == -5 || dy == 5)) c = 0xFFFF0000u;
        return c;
    });
}

StampData *data(HCTL ctl) { return static_cast<StampData *>(DerefControl(ctl)); }

using cccontrol::dropString;
// The data block's handles are unaligned; reach them through a byte pointer.
HSZ *nameSlot(StampData *d) { return (HSZ *)((char *)d + offsetof(StampData, inkanName)); }
HSZ *dateSlot(StampData *d) { return (HSZ *)((char *)d + offsetof(StampData, inkanDate)); }

// A nonzero result is the error from SetErrorMessage; the control procedure then returns it at
// once and skips the default handling.
intptr_t onCreate(HCTL ctl, StampData *d) {
    StampLibraryState &lib = Lib();
    d->inkanRC = 0;
    // One pen serves all seals. The first control creates it and LIBEXIT deletes it, so a single
    // control must not free it.
    if (!lib.redPen) lib.redPen = CcCreatePen(CC_PS_SOLID, 1, CC_RGB(255, 0, 0));
    d->inkanEvent = d->daiko = 0;
    dropString(nameSlot(d));
    dropString(dateSlot(d));
    // The log is read at run time only, and not again while logLoaded is set.
    if (lib.running && !lib.logLoaded) {
        // A file that cannot be opened gets a message built with its path; other errors show their
        // plain text.
        if (int16_t e = LoadLogEntries(lib))
            return SetErrorMessage(
                e, e == ERR_OPEN ? zelexchange::OpenFailureText(ErrorText(e), lib.path).c_str() : ErrorText(e));
    }
    return 0;
}

// The entries are shared by all seals, so destroying one discards them and reads the file again.
// If that fails the list stays empty, and onSet then accepts no number.
void onDestroy(StampData *d) {
    StampLibraryState &lib = Lib();
    lib.entries.clear();
    dropString(nameSlot(d));
    dropString(dateSlot(d));
    lib.logLoaded = false;
    // The program's other seals keep their entries from the file as it is now.
    if (lib.running && LoadLogEntries(lib) != 0) lib.entries.clear();
}

void onSet(HCTL ctl, StampData *d, uintptr_t index, intptr_t lp) {
    StampLibraryState &lib = Lib();
    d->inkanRC = 0;
    // Event, deputy, name and date (17 to 20) are results of choosing a number. An attempt to set
    // one is reported through inkanRC as 13, and this function stores nothing else.
    if (index >= (uintptr_t)P_INKANEVENT && index <= (uintptr_t)P_INKANDATE) {
        d->inkanRC = 13;
        return;
    }
    if (index != (uintptr_t)P_INKANNUMBER) return;
    int16_t v = (int16_t)lp;
    // With three entries the numbers 0 to 2 are accepted; -1 or 3 turns the drawing off and leaves
    // the event, deputy and strings from the last good number.
    if (v < 0 || (size_t)v >= lib.entries.size()) {
        d->drawInkan = 0;
        return;
    }
    const InkanEntry &e = lib.entries[(size_t)v];
    d->inkanNumber = v;
    d->drawInkan = d->numberSet = 1;
    d->inkanEvent = e.action;
    d->daiko = e.deputy;
    cccontrol::setString(nameSlot(d), (uint16_t)(ctl >> 16), e.name.c_str());
    cccontrol::setString(dateSlot(d), (uint16_t)(ctl >> 16), e.date.c_str());
}

void paintOwn(StampData *d, CCHWND hwnd) {
    StampLibraryState &lib = Lib();
    // At run time a seal without a valid number draws nothing. In design mode it is painted even
    // so.
    if (lib.running && !d->drawInkan) return;
    CCPAINTSTRUCT ps;
    CCHDC hdc = CcBeginPaint(hwnd, &ps);
    CCHGDI oldPen = CcSelectObject(hdc, lib.redPen);
    CcSetTextColor(hdc, CC_RGB(255, 0, 0));
    PaintInkan(lib, d, hdc, hwnd);
    // The shared pen must not stay selected in a context that is about to be released.
    if (oldPen) CcSelectObject(hdc, oldPen);
    CcEndPaint(hwnd, &ps);
}

}  // namespace

extern "C" {

int16_t LIBMAIN(CCHINST hinst) {
    return cccontrol::Guarded(0, [&]() -> int16_t {
        g_hinst = hinst;
        registerPictures(hinst);
        return 1;
    });
}

int16_t LIBEXIT(void) {
    return cccontrol::Guarded(0, [&]() -> int16_t {
        StampLibraryState &lib = Lib();
        // The pen goes first, since resetting the state forgets its handle.
        if (lib.redPen) CcDeleteObject(lib.redPen);
        lib = StampLibraryState{};
        return 1;
    });
}

int16_t VBINITCC(uint16_t, int16_t fRuntime) {
    return cccontrol::Guarded(0, [&]() -> int16_t {
        StampLibraryState &lib = Lib();
        lib.running = fRuntime != 0;
        lib.logLoaded = false;
        lib.entries.clear();
        // Without an exchange path the stored path is emptied, so none is left from an earlier
        // start.
        if (!zelexchange::HostExchangePath(&lib.path)) lib.path.clear();
        return RegisterControlModel(g_hinst, &kModel);
    });
}

void VBTERMCC(void) {}

intptr_t TQSTAMPCTLPROC(HCTL ctl, CCHWND hwnd, uint16_t msg, uintptr_t wp, intptr_t lp) {
    return cccontrol::Guarded(CC_ERR_MEMORY, [&]() -> intptr_t {
        StampLibraryState &lib = Lib();
        StampData *d = data(ctl);
        // The mode is checked before the message is handled, so that onCreate and painting see the
        // present state. Leaving run time clears logLoaded, which makes the next run read the log
        // afresh.
        switch (GetHostMode()) {
        case 1:
            if (lib.logLoaded && d) d->numberSet = 0;
            lib.running = lib.logLoaded = false;
            break;
        case 2: lib.running = true; break;
        default: break;
        }
        if (d) {
            switch (msg) {
            case WM_CREATE:
                if (intptr_t r = onCreate(ctl, d)) return r;
                break;
            case WM_DESTROY: onDestroy(d); break;
            case CC_WM_SETPROPERTY: onSet(ctl, d, wp, lp); break;
            case WM_PAINT:
                // A nonzero wp is a device context supplied by the sender, so it is drawn on
                // directly; otherwise paintOwn obtains one for the window.
                if (wp) PaintInkan(lib, d, (CCHDC)wp, hwnd);
                else paintOwn(d, hwnd);
                break;
            case CC_WM_PAINTDC: PaintInkan(lib, d, (CCHDC)wp, hwnd); break;
            default: break;
            }
        }
        // Reached for each message except a failed creation, also after onSet or a paint has done
        // its own work.
        return DefaultControlProc(ctl, hwnd, msg, wp, lp);
    });
}

}  // extern "C"
