// NodeDraw: the node box of the route canvas (ZELPOINT).
#include <cstddef>
#include <cstring>
#include <initializer_list>

#include "cchost.h"
#include "cccontrol.h"
#include "../diagramctl.h"

extern "C" intptr_t NODECTLPROC(HCTL, CCHWND, uint16_t, uintptr_t, intptr_t);

namespace {

#pragma pack(push, 1)
// Packed so that NodeType sits at offset 6, right behind the caption and font that controlProc
// hands on by address.
struct NodeData {
    HSZ caption;
    CCHGDI font;
    int16_t NodeType;
};
#pragma pack(pop)
static_assert(sizeof(NodeData) == 8, "NodeData layout");

// Position of kNodeType in kProps, counted from 0; the two must change together.
constexpr int16_t kNodeTypeIndex = 12;

const CCPROPINFO kNodeType = {"NodeType", 0x12402, (uint8_t)offsetof(NodeData, NodeType), 0, 0, nullptr, 0};

const CCPROPINFO *const kProps[] = {CC_STDPROP(0),  CC_STDPROP(1),  CC_STDPROP(3),  CC_STDPROP(12), CC_STDPROP(14),
                                    CC_STDPROP(15), CC_STDPROP(13), CC_STDPROP(18), CC_STDPROP(16), CC_STDPROP(17),
                                    CC_STDPROP(4),  CC_STDPROP(5),  &kNodeType,     CC_STDPROP(6),  CC_STDPROP(7),
                                    CC_STDPROP(8),  CC_STDPROP(10), CC_STDPROP(20), CC_STDPROP(21), CC_STDPROP(22),
                                    CC_STDPROP(25), CC_STDPROP(2),  nullptr};

const CCEVENTINFO *const kEvents[] = {CC_STDEVENT(0), CC_STDEVENT(1),  CC_STDEVENT(2),  CC_STDEVENT(3),
                                      CC_STDEVENT(9), CC_STDEVENT(10), CC_STDEVENT(11), nullptr};

const CCMODEL kModel = {
    CC_MODEL_VERSION, 6,       NODECTLPROC, 3, 0, (uint16_t)sizeof(NodeData), 8001, "Node", "NodeDraw", nullptr,
    kProps,           kEvents, 3,           0, 3};

NodeData *data(HCTL ctl) { return static_cast<NodeData *>(DerefControl(ctl)); }

void paint(HCTL ctl, CCHWND hwnd, CCHDC hdc) {
    NodeData *d = data(ctl);
    if (!d) return;
    CCRECT rc;
    CcGetClientRect(hwnd, &rc);
    const int L = rc.left, T = rc.top, R = rc.right, B = rc.bottom;

    CcSetBkMode(hdc, CC_TRANSPARENT);
    // The brush belongs to the parent, so it is selected but never deleted here. Without one, the
    // brush already in hdc fills the box.
    CCHGDI body = (CCHGDI)CcSendMessage(CcGetParent(hwnd), WM_CTLCOLOR, hdc, CC_MAKELONG(hwnd, 0));
    CCHGDI oldBrush = body ? CcSelectObject(hdc, body) : 0;

    CCHGDI shadow = CcCreateSolidBrush(CC_RGB(128, 128, 128));
    // Selecting the shadow brush hands back the body brush. Each case below draws its shadow
    // first, then selects bodyBrush again, so the body covers the shadow and the shadow brush is
    // free to be deleted after the switch.
    CCHGDI bodyBrush = CcSelectObject(hdc, shadow);
    CCRECT text;
    switch (d->NodeType) {
    case 1:
        CcRoundRect(hdc, L + 5, T + 5, R, B, 20, 20);
        CcSelectObject(hdc, bodyBrush);
        CcRoundRect(hdc, L, T, R - 5, B - 5, 20, 20);
        text = {L, T, R - 5, B - 5};
        break;
    // A box with a pointed right side. At 100 by 50 the body's straight edges end at x = 85 and
    // its point is at (95, 22); the shadow's point is at (100, 27).
    case 2: {
        const CCPOINT sh[] = {{L + 5, T + 5}, {R - 10, T + 5}, {R, T + 5 + (B - (T + 5)) / 2}, {R - 10, B}, {L + 5, B}};
        CcPolygon(hdc, sh, 5);
        CcSelectObject(hdc, bodyBrush);
        const CCPOINT bd[] = {{L, T}, {R - 15, T}, {R - 5, T + (B - 5 - T) / 2}, {R - 15, B - 5}, {L, B - 5}};
        CcPolygon(hdc, bd, 5);
        text = {L, T, R - 5, B - 5};
        break;
    }
    // Any other NodeType, 0 included, draws an ellipse above a wide rounded block. At 100 by 50, q
    // = 23 and h2 = 25, so the body's ellipse spans x 23 to 72 and y 0 to 25. The block runs 50
    // pixels past the bottom edge, which puts its lower rounded corners outside the client area
    // and leaves straight sides at the bottom.
    default: {
        const int q = (R - L - 5) / 4, h2 = (B - T) / 2;
        CcEllipse(hdc, L + 5 + q, T, R - q, B - h2);
        CcRoundRect(hdc, L + 5, T + h2, R, B + 50, 40, 40);
        CcSelectObject(hdc, bodyBrush);
        CcEllipse(hdc, L + q, T, R - 5 - q, B - h2);
        CcRoundRect(hdc, L, T + h2, R - 5, B + 50, 40, 40);
        // The caption goes into the block, below the ellipse.
        text = {L, T + h2, R - 5, B};
        break;
    }
    }
    CcDeleteObject(shadow);

    CCHGDI oldFont = CcSelectObject(hdc, d->font ? d->font : CcGetStockObject(CC_SYSTEM_FONT));
    if (!oldFont)  // a font the host has since deleted
        oldFont = CcSelectObject(hdc, CcGetStockObject(CC_SYSTEM_FONT));
    if (d->caption)
        CcDrawText(hdc, DerefStringHandle(d->caption), -1, &text, CC_DT_SINGLELINE | CC_DT_VCENTER | CC_DT_CENTER);
    if (oldFont) CcSelectObject(hdc, oldFont);
    // If the parent gave no brush, the switch has already put the original one back.
    if (oldBrush) CcSelectObject(hdc, oldBrush);
}

// The toolbox pictures show a box.
bool inBox(int x, int y) { return x >= 4 && x < 18 && y >= 4 && y < 16; }

// The picture number must agree with the 8001 in kModel; load() registers pictures 8001, 8002,
// 8004 and 8007.
diagram::Library g_library{&kModel, 8001, inBox};

}  // namespace

extern "C" {

// Must run before VBINITCC, which registers the model under the handle stored here.
int16_t LIBMAIN(CCHINST hinst) { return g_library.load(hinst); }
int16_t VBINITCC(uint16_t, int16_t) { return g_library.registerModel(); }
intptr_t NODECTLPROC(HCTL ctl, CCHWND hwnd, uint16_t msg, uintptr_t wp, intptr_t lp) {
    return diagram::controlProc<NodeData>(ctl, hwnd, msg, wp, lp, paint, {{kNodeTypeIndex, &NodeData::NodeType}});
}

}  // extern "C"
