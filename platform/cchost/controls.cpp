// Creating and destroying controls, and their default window procedure.
#include <algorithm>
#include <cstring>
#include <string>

#include "hoststate.h"

using namespace hoststate;

extern "C" {

// Runs in stages: find the model, take a slot, fill it, then let the model's procedure accept or
// refuse the control through WM_CREATE. Every failure coded here returns 0 and leaves its code and
// text for CcCreateError.
HCTL CcCreateControl(const char *cls, CCHWND parent, int32_t x, int32_t y, int32_t cx, int32_t cy) {
    return Guarded(0, [&]() -> HCTL {
        g_createErr = 0;
        g_createText.clear();
        CCHINST hinst = 0;
        const CCMODEL *m = cls ? findModel(cls, &hinst) : nullptr;
        if (!m) {
            g_createErr = CC_ERR_CREATE;
            g_createText = std::string("no control class ") + (cls ? cls : "");
            return 0;
        }
        // The search starts at slot 1 because the handle is the slot index shifted left by 16:
        // slot 3 gives 0x30000, while slot 0 would give 0, the failure value. The index must
        // therefore fit 16 bits.
        size_t i = 1;
        for (; i < g_ctls.size(); ++i)
            if (!g_ctls[i].used) break;
        if (i > 0xFFFF) {
            g_createErr = CC_ERR_CREATE;
            g_createText = "too many controls";
            return 0;
        }
        if (i == g_ctls.size()) g_ctls.emplace_back();
        HCTL h = (HCTL)(i << 16);
        // The window is obtained before the slot is marked used, so a failure here leaves the slot
        // free for the next call.
        CCHWND hw = newWnd(WndKind::Control);
        if (!hw) {
            g_createErr = CC_ERR_CREATE;
            g_createText = "too many windows";
            return 0;
        }
        {
            // This reference ends with the block. The model's procedure may create controls and so
            // grow g_ctls, which is why later code looks the slot up again by index.
            Control &c = g_ctls[i];
            c = Control{};
            c.used = true;
            c.model = m;
            c.hinst = hinst;
            c.data.assign(m->cbCtlExtra, 0);
            c.hwnd = hw;
            std::string base = m->npszDefCtlName ? m->npszDefCtlName : "Control";
            // The counter is not turned back when WM_CREATE fails, so default names can have gaps.
            c.sp.name = base + std::to_string(++g_nameCounters[base]);
            Wnd *w = wnd(hw);
            w->ctl = h;
            w->parent = parent;
            w->x = x;
            w->y = y;
            w->w = std::max(0, cx);
            w->h = std::max(0, cy);
            // Data-block defaults of numeric properties.
            for (int k = 0, n = propCount(m); k < n; ++k) {
                const CCPROPINFO *p = m->npproplist[k];
                // A zero default needs no write, as the data block was just filled with zeros.
                if (CC_IS_STD(p) || (p->fl & 0xFF) == CC_PT_TEXT || !(p->fl & (CC_PF_GETDATA | CC_PF_SETDATA)) ||
                    !p->dataDefault)
                    continue;
                uint8_t *where;
                if (dataSlot(c, p, 0, &where)) {
                    int16_t v = (int16_t)p->dataDefault;
                    std::memcpy(where, &v, 2);
                }
            }
            rebuildFont(c, false);
            rebuildBrush(c);
        }
        // Cleared so that a text found after WM_CREATE was raised during it.
        g_lastErrNum = 0;
        g_lastErrText.clear();
        intptr_t r = m->pctlproc(h, hw, WM_CREATE, 0, 0);
        if (r != 0) {
            g_createErr = (int32_t)r;
            // The text is taken only if it belongs to the returned status: a procedure that
            // returns 7 after raising error 5 leaves an empty text.
            g_createText = g_lastErrNum == r ? g_lastErrText : std::string();
            Control &c = g_ctls[i];
            // Strings, font and brush go before the reset, which wipes the handles needed to
            // delete them. No WM_DESTROY is sent to a control that refused creation.
            destroyStringsOf((uint16_t)i);
            CcDeleteObject(c.font);
            CcDeleteObject(c.brush);
            c = Control{};
            freeWnd(hw);
            return 0;
        }
        CcSendMessage(hw, WM_SETFONT, g_ctls[i].font, 0);
        CcSendMessage(hw, WM_SIZE, 0, CC_MAKELONG(cx, cy));
        CcInvalidateRect(hw, nullptr, 1);
        return h;
    });
}

// Reports on the latest CcCreateControl, with 0 after a success. The text is cut to fit: size 8
// gives at most 7 bytes and the NUL. A null buf just returns the code.
int32_t CcCreateError(char *buf, int32_t size) {
    return Guarded(0, [&]() -> int32_t {
        if (buf && size > 0) {
            size_t n = std::min<size_t>(g_createText.size(), (size_t)size - 1);
            std::memcpy(buf, g_createText.data(), n);
            buf[n] = 0;
        }
        return g_createErr;
    });
}

void CcDestroyControl(HCTL h) {
    Guarded([&] {
        Control *c = ctl(h);
        if (!c) return;
        CCHWND hw = c->hwnd;
        if (c->widget) c->widget->detach();
        c->model->pctlproc(h, hw, WM_DESTROY, 0, 0);
        // Looked up again because the procedure may have destroyed the control itself during
        // WM_DESTROY.
        c = ctl(h);
        if (!c) return;
        destroyStringsOf((uint16_t)(h >> 16));
        CcDeleteObject(c->font);
        CcDeleteObject(c->brush);
        // Copied out because the reset below clears the slot's own pointer. The widget is hidden
        // last, when handle and window are already released.
        QPointer<ControlWidget> w = c->widget;
        *c = Control{};
        freeWnd(hw);
        if (w) w->hide();
    });
}

CCHWND CcControlWindow(HCTL h) {
    return Guarded(0, [&]() -> CCHWND {
        Control *c = ctl(h);
        return c ? c->hwnd : 0;
    });
}

HCTL CcWindowControl(CCHWND hw) {
    return Guarded(0, [&]() -> HCTL {
        Wnd *w = wnd(hw);
        return w && w->kind == WndKind::Control ? w->ctl : 0;
    });
}

const CCMODEL *CcControlModel(HCTL h) {
    return Guarded(nullptr, [&]() -> const CCMODEL * {
        Control *c = ctl(h);
        return c ? c->model : nullptr;
    });
}

void CcSetEventHandler(HCTL h, CCEVENTPROC proc, void *user) {
    Guarded([&] {
        if (Control *c = ctl(h)) {
            c->handler = proc;
            c->user = user;
        }
    });
}

void CcPaintControl(HCTL h, CCHDC hdc) {
    Guarded([&] {
        Control *c = ctl(h);
        if (c && hdc) CcSendMessage(c->hwnd, CC_WM_PAINTDC, hdc, 0);
    });
}

intptr_t DefaultControlProc(HCTL h, CCHWND hw, uint16_t msg, uintptr_t wp, intptr_t lp) {
    return Guarded(0, [&]() -> intptr_t {
        Control *c = ctl(h);
        if (!c) return 0;
        // The signed casts keep positions left of or above the window negative: a low word of
        // 0xFFFE is -2 pixels before scaling to twips. Shift and Ctrl together give 3.
        auto mouseArgs = [&](int16_t button) {
            CCEVENTARGS a{};
            a.button = button;
            a.shift = (int16_t)(((wp & CC_MK_SHIFT) ? 1 : 0) | ((wp & CC_MK_CONTROL) ? 2 : 0));
            a.x = (int16_t)CC_LOWORD(lp) * CC_TWIPS_PER_PIXEL;
            a.y = (int16_t)CC_HIWORD(lp) * CC_TWIPS_PER_PIXEL;
            return a;
        };
        switch (msg) {
        case WM_PAINT: {
            if (!wp) {
                CCPAINTSTRUCT ps;
                CcBeginPaint(hw, &ps);
                CcEndPaint(hw, &ps);
            }
            return 0;
        }
        case WM_ERASEBKGND: return 1;
        case WM_CTLCOLOR: return CcSendMessage(CcGetParent(hw), WM_CTLCOLOR, wp, lp);
        case WM_GETFONT: return c->font;
        case WM_LBUTTONDOWN:
        case WM_RBUTTONDOWN:
        case WM_MBUTTONDOWN: {
            int16_t b = msg == WM_LBUTTONDOWN ? 1 : msg == WM_RBUTTONDOWN ? 2 : 4;
            c->pressed = true;
            raiseEvent(h, CC_EV_MOUSEDOWN, mouseArgs(b));
            return 0;
        }
        case WM_LBUTTONUP:
        case WM_RBUTTONUP:
        case WM_MBUTTONUP: {
            int16_t b = msg == WM_LBUTTONUP ? 1 : msg == WM_RBUTTONUP ? 2 : 4;
            raiseEvent(h, CC_EV_MOUSEUP, mouseArgs(b));
            // The MOUSEUP handler may have destroyed the control, so it is fetched again before
            // its state is touched.
            c = ctl(h);
            if (!c) return 0;
            bool click = c->pressed;
            c->pressed = false;
            Wnd *w = wnd(hw);
            int x = (int16_t)CC_LOWORD(lp), y = (int16_t)CC_HIWORD(lp);
            // A click needs an earlier press and a release inside the window: at width 100, x = 99
            // counts and x = 100 does not.
            if (click && w && x >= 0 && y >= 0 && x < w->w && y < w->h) raiseEvent(h, CC_EV_CLICK, CCEVENTARGS{});
            return 0;
        }
        case WM_LBUTTONDBLCLK:
        case WM_RBUTTONDBLCLK:
        case WM_MBUTTONDBLCLK:
            // Dropping the press keeps the release that ends a double click from raising another
            // CLICK.
            c->pressed = false;
            raiseEvent(h, CC_EV_DBLCLICK, CCEVENTARGS{});
            return 0;
        case WM_MOUSEMOVE: {
            // Buttons combine as bits here, so left and right held together give 3.
            int16_t b = (int16_t)(((wp & CC_MK_LBUTTON) ? 1 : 0) | ((wp & CC_MK_RBUTTON) ? 2 : 0) |
                                  ((wp & CC_MK_MBUTTON) ? 4 : 0));
            raiseEvent(h, CC_EV_MOUSEMOVE, mouseArgs(b));
            return 0;
        }
        default: return 0;
        }
    });
}

}  // extern "C"
