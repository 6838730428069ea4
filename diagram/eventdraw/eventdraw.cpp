// EventDraw: the route label of the route canvas (ZELLINK).
#include <cstddef>
#include <cstring>
#include <initializer_list>

#include "cchost.h"
#include "cccontrol.h"
#include "../diagramctl.h"

extern "C" intptr_t ARROWCTLPROC(HCTL, CCHWND, uint16_t, uintptr_t, intptr_t);

namespace {

#pragma pack(push, 1)
// The property table stores byte offsets into this block, and controlProc takes the addresses of
// caption and font. Packing leaves the three words at offsets 6, 8 and 10, which fit the table's
// uint8_t.
struct ArrowData {
    HSZ caption;
    CCHGDI font;
    int16_t Direction;
    int16_t Synchro;
    int16_t Condition;
};
#pragma pack(pop)
static_assert(sizeof(ArrowData) == 12, "ArrowData layout");

// Positions of the three own properties in kProps, counted from 0; controlProc compares them with
// the index in a set message. Moving an entry in kProps means changing these too.
constexpr int16_t kDirectionIndex = 12, kSynchroIndex = 21, kConditionIndex = 22;

const CCPROPINFO kDirection = {"Direction", 0x12402, (uint8_t)offsetof(ArrowData, Direction), 0, 0, nullptr, 0};
const CCPROPINFO kSynchro = {"Synchro", 0x12402, (uint8_t)offsetof(ArrowData, Synchro), 0, 0, nullptr, 0};
const CCPROPINFO kCondition = {"Condition", 0x12402, (uint8_t)offsetof(ArrowData, Condition), 0, 0, nullptr, 0};

const CCPROPINFO *const kProps[] = {CC_STDPROP(0),  CC_STDPROP(1),  CC_STDPROP(3),  CC_STDPROP(12), CC_STDPROP(14),
                                    CC_STDPROP(15), CC_STDPROP(13), CC_STDPROP(18), CC_STDPROP(16), CC_STDPROP(17),
                                    CC_STDPROP(4),  CC_STDPROP(5),  &kDirection,    CC_STDPROP(6),  CC_STDPROP(7),
                                    CC_STDPROP(8),  CC_STDPROP(10), CC_STDPROP(20), CC_STDPROP(21), CC_STDPROP(22),
                                    CC_STDPROP(25), &kSynchro,      &kCondition,    CC_STDPROP(2),  nullptr};

const CCEVENTINFO *const kEvents[] = {CC_STDEVENT(0), CC_STDEVENT(1),  CC_STDEVENT(2),  CC_STDEVENT(3),
                                      CC_STDEVENT(9), CC_STDEVENT(10), CC_STDEVENT(11), nullptr};

const CCMODEL kModel = {CC_MODEL_VERSION,
                        6,
                        ARROWCTLPROC,
                        3,
                        0,
                        (uint16_t)sizeof(ArrowData),
                        8000,
                        "Event",
                        "EventDraw",
                        nullptr,
                        kProps,
                        kEvents,
                        3,
                        0,
                        3};

ArrowData *data(HCTL ctl) { return static_cast<ArrowData *>(DerefControl(ctl)); }

void paint(HCTL ctl, CCHWND hwnd, CCHDC hdc) {
    ArrowData *d = data(ctl);
    if (!d) return;
    CCRECT rc;
    CcGetClientRect(hwnd, &rc);
    // The shape stays 2 pixels inside the client area. A label of 100 by 50 gives L = 2, T = 2, R
    // = 98, B = 48 and h2 = 23, the numbers used in the examples below.
    const int L = rc.left + 2, T = rc.top + 2, R = rc.right - 2, B = rc.bottom - 2;
    const int h2 = (B - T) / 2;

    CcSetBkMode(hdc, CC_TRANSPARENT);
    CcSetPolyFillMode(hdc, CC_WINDING);
    // The parent supplies the fill brush and may set the colours of hdc while answering, so the
    // outline pen, which takes the background colour, is made after this call. The brush stays the
    // parent's and is not deleted here.
    CCHGDI body = (CCHGDI)CcSendMessage(CcGetParent(hwnd), WM_CTLCOLOR, hdc, CC_MAKELONG(hwnd, 0));
    CCHGDI oldBrush = body ? CcSelectObject(hdc, body) : 0;
    CCHGDI outline = CcCreatePen(CC_PS_SOLID, 1, CcGetBkColor(hdc));
    CCHGDI oldPen = CcSelectObject(hdc, outline);

    CCRECT text = {L, T + 10, R, B - 10};
    // Direction 0 points right: the shaft covers y 12 to 38 up to x = 78, and the head runs from
    // there to its tip at (98, 25). Direction 1 is the mirror image; any other value draws a plain
    // band without a head.
    if (d->Direction == 0) {
        const CCPOINT pts[] = {{R - 20, B},      {R - 20, B - 10}, {L, B - 10}, {L, T + 10},
                               {R - 20, T + 10}, {R - 20, T},      {R, T + h2}};
        CcPolygon(hdc, pts, 7);
        // Synchro adds a second head whose tip lies 10 pixels behind the first, here from x = 68
        // to 88.
        if (d->Synchro == 1) {
            const CCPOINT head[] = {{R - 30, T}, {R - 10, T + h2}, {R - 30, B}};
            CcPolygon(hdc, head, 3);
        }
        // Keeps the caption on the shaft, clear of the 20 pixels of the head.
        text.right -= 20;
    } else if (d->Direction == 1) {
        const CCPOINT pts[] = {{L + 20, T},      {L + 20, T + 10}, {R, T + 10}, {R, B - 10},
                               {L + 20, B - 10}, {L + 20, B},      {L, T + h2}};
        CcPolygon(hdc, pts, 7);
        if (d->Synchro == 1) {
            const CCPOINT head[] = {{L + 30, T}, {L + 10, T + h2}, {L + 30, B}};
            CcPolygon(hdc, head, 3);
        }
        text.left += 20;
    } else {
        const CCPOINT pts[] = {{L, T + 7}, {R, T + 7}, {R, B - 7}, {L, B - 7}};
        CcPolygon(hdc, pts, 4);
    }
    // The old pen goes back first, because a pen must not be deleted while it is selected.
    CcSelectObject(hdc, oldPen);
    CcDeleteObject(outline);
    if (oldBrush) CcSelectObject(hdc, oldBrush);

    if (d->Condition == 1) {
        CCHGDI white = CcCreateSolidBrush(CC_RGB(255, 255, 255));
        CCHGDI whitePen = CcCreatePen(CC_PS_SOLID, 1, CC_RGB(255, 255, 255));
        CCHGDI b0 = CcSelectObject(hdc, white);
        CCHGDI p0 = CcSelectObject(hdc, whitePen);
        // The white diamond is centred on the shaft, not on the whole arrow: pointing right, it
        // spans x 2 to 78 with mx = (98 + 2 - 20) / 2 = 40. Without a head it is inset by 10 at
        // both ends.
        int mx = d->Direction == 0 ? (R + L - 20) / 2 : d->Direction == 1 ? (R + L + 20) / 2 : (R + L) / 2;
        int left = d->Direction == 1 ? L + 20 : d->Direction == 0 ? L : L + 10;
        int right = d->Direction == 0 ? R - 20 : d->Direction == 1 ? R : R - 10;
        const CCPOINT dia[] = {{mx, B - 10}, {left, T + h2}, {mx, T + 10}, {right, T + h2}};
        CcPolygon(hdc, dia, 4);
        CcSelectObject(hdc, p0);
        CcSelectObject(hdc, b0);
        CcDeleteObject(whitePen);
        CcDeleteObject(white);
    }

    CCHGDI oldFont = CcSelectObject(hdc, d->font ? d->font : CcGetStockObject(CC_SYSTEM_FONT));
    if (!oldFont)  // a font the host has since deleted
        oldFont = CcSelectObject(hdc, CcGetStockObject(CC_SYSTEM_FONT));
    if (d->caption) {
        // The band is empty once the label is 24 pixels high or less: at 20 high, T = 2 and B = 18
        // give a top of 12 and a bottom of 8.
        uint32_t flags = CC_DT_SINGLELINE | CC_DT_VCENTER | CC_DT_CENTER;
        // A label too small for the shaft band (the canvas zoomed out) centres
        // its caption on the whole label instead of losing it.
        if (text.bottom <= text.top || text.right <= text.left) {
            text = {L, T, R, B};
            flags |= CC_DT_NOCLIP;
        }
        CcDrawText(hdc, DerefStringHandle(d->caption), -1, &text, flags);
    }
    if (oldFont) CcSelectObject(hdc, oldFont);
}

// The toolbox pictures show an arrow: a shaft and its head.
bool inArrow(int x, int y) {
    // The head narrows evenly away from the middle rows: y = 10 and y = 11 both give tip 17 and
    // cover x 14 to 20, while y = 4 gives tip 11 and covers just x = 14.
    int tip = 18 - (y < 11 ? 11 - y : y - 10);
    return (y >= 8 && y < 14 && x >= 3 && x < 14) || (x >= 14 && x < tip + 4 && y >= 4 && y < 18);
}

// The picture number must agree with the 8000 in kModel; load() registers pictures 8000, 8001,
// 8003 and 8006.
diagram::Library g_library{&kModel, 8000, inArrow};

}  // namespace

extern "C" {

// Stores the instance handle that VBINITCC registers the model with, so it has to run first.
int16_t LIBMAIN(CCHINST hinst) { return g_library.load(hinst); }
int16_t VBINITCC(uint16_t, int16_t) { return g_library.registerModel(); }
intptr_t ARROWCTLPROC(HCTL ctl, CCHWND hwnd, uint16_t msg, uintptr_t wp, intptr_t lp) {
    // A set of one of these words stores it and invalidates the window, so the next paint shows
    // the new shape.
    return diagram::controlProc<ArrowData>(ctl, hwnd, msg, wp, lp, paint,
                                           {{kDirectionIndex, &ArrowData::Direction},
                                            {kSynchroIndex, &ArrowData::Synchro},
                                            {kConditionIndex, &ArrowData::Condition}});
}

}  // extern "C"
