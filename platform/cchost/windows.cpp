// Forms and windows: messages, posting, geometry and painting.
#include <algorithm>

#include "hoststate.h"

using namespace hoststate;

extern "C" {

// Keeps the windows behind the handles and moves messages between them. CcSendMessage runs the
// receiver's procedure at once, chosen by the window's kind; CcPostMessage queues instead, and
// CcDispatchPosted later drains the queue through CcSendMessage. For painting, CcInvalidateRect
// marks the window and asks its widget for an update, and the WM_PAINT handler brackets its
// drawing with CcBeginPaint, which clears the marks, and CcEndPaint. Handles are looked up on
// entry, and a pointer to a window should not be kept across a call that runs a handler.
CCHWND CcCreateForm(CCWNDPROC proc) {
    return Guarded(0, [&]() -> CCHWND {
        CCHWND h = newWnd(WndKind::Form);
        if (Wnd *w = wnd(h)) w->proc = proc;
        return h;
    });
}

intptr_t CcDefFormProc(CCHWND, uint16_t msg, uintptr_t wp, intptr_t lp) {
    return Guarded(0, [&]() -> intptr_t {
        // wp is the DC to colour and the low word of lp the window of the control that asks. The
        // answer is that control's brush.
        if (msg == WM_CTLCOLOR) {
            Wnd *cw = wnd(CC_LOWORD(lp));
            Control *c = cw ? ctl(cw->ctl) : nullptr;
            if (!c) return 0;
            CcSetBkColor(wp, c->sp.back);
            CcSetTextColor(wp, c->sp.fore);
            return c->brush;
        }
        return 0;
    });
}

void CcDestroyWindow(CCHWND h) {
    Guarded([&] {
        Wnd *w = wnd(h);
        if (!w) return;
        // A control's window goes together with its control, so the request is passed on instead
        // of freeing the window alone.
        if (w->kind == WndKind::Control) {
            CcDestroyControl(w->ctl);
            return;
        }
        // Controls go before the form, so the form's window still exists while they are destroyed.
        // A handle carries the slot in its upper 16 bits: slot 3 gives 0x30000. Slot 0 is skipped.
        for (size_t i = 1; i < g_ctls.size(); ++i)
            if (g_ctls[i].used) {
                Wnd *cw = wnd(g_ctls[i].hwnd);
                if (cw && cw->parent == h) CcDestroyControl((HCTL)(i << 16));
            }
        freeWnd(h);
    });
}

CCHWND CcGetParent(CCHWND h) {
    return Guarded(0, [&]() -> CCHWND {
        Wnd *w = wnd(h);
        return w ? w->parent : 0;
    });
}

intptr_t CcSendMessage(CCHWND h, uint16_t msg, uintptr_t wp, intptr_t lp) {
    return Guarded(0, [&]() -> intptr_t {
        Wnd *w = wnd(h);
        if (!w) return 0;
        if (w->kind == WndKind::Control) {
            Control *c = ctl(w->ctl);
            return c ? c->model->pctlproc(w->ctl, h, msg, wp, lp) : 0;
        }
        if (w->kind == WndKind::Form) {
            CCWNDPROC p = w->proc;
            return p ? p(h, msg, wp, lp) : CcDefFormProc(h, msg, wp, lp);
        }
        return w->proc ? w->proc(h, msg, wp, lp) : 0;
    });
}

int16_t CcPostMessage(CCHWND h, uint16_t msg, uintptr_t wp, intptr_t lp) {
    return Guarded(0, [&]() -> int16_t {
        // The hook sees each message before the handle is checked. With a hook set, a post to a
        // window that does not exist still returns 1, though nothing is queued.
        if (g_postHook) g_postHook(h, msg, wp, lp, g_postUser);
        if (!wnd(h)) return g_postHook ? 1 : 0;
        g_posted.push_back({h, msg, wp, lp});
        deliverPostedSoon();
        return 1;
    });
}

void CcSetPostHook(CCPOSTHOOK hook, void *user) {
    Guarded([&] {
        g_postHook = hook;
        g_postUser = user;
    });
}

int32_t CcDispatchPosted(void) {
    return Guarded(0, [&]() -> int32_t {
        int32_t n = 0;
        while (!g_posted.empty()) {
            // The message is copied and taken off the queue before it is sent, so a handler may
            // post or dispatch in turn. What it posts is handled in this same loop and counted in
            // the result.
            Posted p = g_posted.front();
            g_posted.pop_front();
            CcSendMessage(p.hwnd, p.msg, p.wp, p.lp);
            ++n;
        }
        return n;
    });
}

int16_t CcGetClientRect(CCHWND h, CCRECT *rc) {
    return Guarded(0, [&]() -> int16_t {
        Wnd *w = wnd(h);
        if (!w || !rc) return 0;
        *rc = {0, 0, w->w, w->h};
        return 1;
    });
}

int16_t CcMoveWindow(CCHWND h, int32_t x, int32_t y, int32_t cx, int32_t cy) {
    return Guarded(0, [&]() -> int16_t {
        Wnd *w = wnd(h);
        if (!w) return 0;
        // Negative sizes are stored as 0, so a width of -5 becomes 0.
        cx = std::max(0, cx);
        cy = std::max(0, cy);
        bool sized = w->w != cx || w->h != cy;
        w->x = x;
        w->y = y;
        w->w = cx;
        w->h = cy;
        // Copied now because setGeometry can run Qt event handlers, after which w should not be
        // relied on.
        const bool isControl = w->kind == WndKind::Control;
        const HCTL owner = w->ctl;
        if (w->widget && w->widget->geometry() != QRect(x, y, cx, cy)) w->widget->setGeometry(x, y, cx, cy);
        // A move without a change of size sends no WM_SIZE and causes no redraw here.
        if (sized && isControl) {
            Control *c = ctl(owner);
            if (c && (c->model->fsClassStyle & (CC_CS_HREDRAW | CC_CS_VREDRAW))) CcInvalidateRect(h, nullptr, 1);
            CcSendMessage(h, WM_SIZE, 0, CC_MAKELONG(cx, cy));
        }
        return 1;
    });
}

// The rectangle is ignored and the whole window becomes invalid. A request to erase sticks: a call
// with erase 1 followed by one with 0 still erases at the next paint.
int16_t CcInvalidateRect(CCHWND h, const CCRECT *, int16_t erase) {
    return Guarded(0, [&]() -> int16_t {
        Wnd *w = wnd(h);
        if (!w) return 0;
        w->invalid = true;
        w->erase = w->erase || erase;
        if (w->widget) w->widget->update();
        return 1;
    });
}

int16_t CcIsInvalid(CCHWND h, int16_t *erase) {
    return Guarded(0, [&]() -> int16_t {
        Wnd *w = wnd(h);
        if (!w) return 0;
        if (erase) *erase = w->erase;
        return w->invalid;
    });
}

void CcValidateWindow(CCHWND h) {
    Guarded([&] {
        if (Wnd *w = wnd(h)) w->invalid = w->erase = false;
    });
}

int16_t CcShowWindow(CCHWND h, int16_t show) {
    return Guarded(0, [&]() -> int16_t {
        Wnd *w = wnd(h);
        if (!w) return 0;
        int16_t was = w->visible;
        w->visible = show != 0;
        if (w->widget) w->widget->setVisible(w->visible);
        return was;
    });
}

int16_t CcSetFocus(CCHWND h) {
    return Guarded(0, [&]() -> int16_t {
        Wnd *w = wnd(h);
        if (!w) return 0;
        if (w->widget) w->widget->setFocus();
        return 1;
    });
}

CCHDC CcBeginPaint(CCHWND h, CCPAINTSTRUCT *ps) {
    return Guarded(0, [&]() -> CCHDC {
        Wnd *w = wnd(h);
        if (!w) return 0;
        CCHDC dc = w->paintDc ? w->paintDc : newNullDc(h);
        if (ps) {
            ps->hdc = dc;
            ps->fErase = w->erase;
            ps->rcPaint = {0, 0, w->w, w->h};
        }
        bool erase = w->erase;
        // Cleared before WM_ERASEBKGND is sent, so that an invalidation made by that handler is
        // not lost.
        w->invalid = w->erase = false;
        if (erase) CcSendMessage(h, WM_ERASEBKGND, dc, 0);
        return dc;
    });
}

void CcEndPaint(CCHWND h, const CCPAINTSTRUCT *ps) {
    Guarded([&] {
        Wnd *w = wnd(h);
        // A DC lent by paintEvent stays for paintEvent to delete; one that CcBeginPaint made
        // itself is deleted here.
        if (ps && ps->hdc && (!w || ps->hdc != w->paintDc)) CcDeleteDC(ps->hdc);
    });
}

CCHDC CcGetDC(CCHWND h) {
    return Guarded(0, [&]() -> CCHDC { return wnd(h) ? newNullDc(h) : 0; });
}

int16_t CcReleaseDC(CCHWND, CCHDC hdc) {
    return Guarded(0, [&]() -> int16_t { return CcDeleteDC(hdc); });
}

}  // extern "C"
