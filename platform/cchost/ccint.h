// Internal state shared by the host's sources.
#ifndef QUORVANE_CCINT_H
#define QUORVANE_CCINT_H

#include <QPointer>
#include <QWidget>
#include <string>
#include <vector>

#include "cccontrol.h"
#include "cchost.h"

class QPainter;

namespace cchost {

// Every export runs its body through the guard.
using cccontrol::Guarded;

class ControlWidget;

enum class WndKind { Free, Form, Control, Dialog, DialogItem };

struct Wnd {
    WndKind kind = WndKind::Free;
    CCHWND parent = 0;
    CCWNDPROC proc = nullptr;
    HCTL ctl = 0;
    int x = 0, y = 0, w = 0, h = 0;
    bool invalid = false, erase = false, visible = true;
    CCHDC paintDc = 0;         // the DC BeginPaint hands out during a paint
    QPointer<QWidget> widget;  // control widget, dialog, or dialog item
    int16_t itemId = 0;        // dialog items
    std::string text;          // dialog items
};

Wnd *wnd(CCHWND h);
CCHWND newWnd(WndKind kind);
void freeWnd(CCHWND h);

// Raise a standard event of a control (host side of DefaultControlProc).
void raiseEvent(HCTL ctl, int16_t event, const CCEVENTARGS &args);
void setControlWidget(HCTL ctl, ControlWidget *w);
// Geometry change coming from the widget (pixels).
void widgetResized(CCHWND h, int x, int y, int w, int hgt);

// Device contexts.
CCHDC newPainterDc(QPainter *p, bool ownsPainter, int cx, int cy, CCHWND hwnd);
CCHDC newNullDc(CCHWND hwnd);
CCCOLOR dcBkColor(CCHDC hdc);
void ensureStock();

// Dialog windows (dialogs.cpp).
// True when widgets can be made on this thread: a QApplication runs on it,
// made here when the program has no Qt application at all.
bool widgetsReady();
intptr_t runDialog(CCHINST hinst, const char *name, CCDLGPROC proc, intptr_t param);
// Drop the dialog templates and bitmaps a module registered (its library is
// being unloaded).
void forgetDialogs(CCHINST hinst);
void forgetBitmaps(CCHINST hinst);

}  // namespace cchost

#endif
