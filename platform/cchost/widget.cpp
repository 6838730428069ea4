// The widget that shows one control instance.
#include <QMouseEvent>
#include <QPainter>

#include "ccint.h"
#include "cchost_qt.h"

namespace cchost {

// Joins a Qt widget to one control: Qt's paint, move, resize and mouse events become messages or
// geometry reports for the control's window. The window handle is asked for again from ctl_ at
// each event, not stored. create makes the control first and wraps it only if that worked; from
// then on the widget owns it and the destructor destroys it. Events from the control leave through
// raiseHostEvent as a Qt signal.
ControlWidget::ControlWidget(HCTL ctl, QWidget *parent) : QWidget(parent), ctl_(ctl) {
    setAttribute(Qt::WA_NoSystemBackground, false);
    setAutoFillBackground(false);
    // Without tracking, Qt reports moves only while a button is down, and the control would get no
    // WM_MOUSEMOVE on hover.
    setMouseTracking(true);
    CCHWND hw = CcControlWindow(ctl);
    if (Wnd *w = wnd(hw)) setGeometry(w->x, w->y, w->w, w->h);
    setControlWidget(ctl, this);
}

ControlWidget::~ControlWidget() {
    if (ctl_) CcDestroyControl(ctl_);
}

ControlWidget *ControlWidget::create(const char *className, CCHWND form, QWidget *parent, int x, int y, int cx,
                                     int cy) {
    HCTL h = CcCreateControl(className, form, x, y, cx, cy);
    return h ? new ControlWidget(h, parent) : nullptr;
}

void ControlWidget::raiseHostEvent(int event, const CCEVENTARGS &a) {
    emit hostEvent(event, a.button, a.shift, a.x, a.y);
}

void ControlWidget::paintEvent(QPaintEvent *) {
    CCHWND hw = CcControlWindow(ctl_);
    Wnd *w = wnd(hw);
    if (!w) return;
    QPainter p(this);
    CCHDC dc = newPainterDc(&p, false, width(), height(), hw);
    // While paintDc is set, CcBeginPaint hands out this DC and CcEndPaint leaves it alone, since
    // it is deleted below.
    w->paintDc = dc;
    CcSendMessage(hw, WM_PAINT, 0, 0);
    // Looked up again because the WM_PAINT handler may have destroyed the window.
    if ((w = wnd(hw))) {
        w->paintDc = 0;
        w->invalid = w->erase = false;
    }
    CcDeleteDC(dc);
}

void ControlWidget::resizeEvent(QResizeEvent *) { widgetResized(CcControlWindow(ctl_), x(), y(), width(), height()); }

void ControlWidget::moveEvent(QMoveEvent *) { widgetResized(CcControlWindow(ctl_), x(), y(), width(), height()); }

void ControlWidget::sendMouse(uint16_t msg, QMouseEvent *e) {
    CCHWND hw = CcControlWindow(ctl_);
    if (!hw) return;
    uintptr_t keys = 0;
    // On a release Qt has already taken the released button out of buttons(), so keys names only
    // those still down.
    Qt::MouseButtons b = e->buttons();
    if (b & Qt::LeftButton) keys |= CC_MK_LBUTTON;
    if (b & Qt::RightButton) keys |= CC_MK_RBUTTON;
    if (b & Qt::MiddleButton) keys |= CC_MK_MBUTTON;
    if (e->modifiers() & Qt::ShiftModifier) keys |= CC_MK_SHIFT;
    if (e->modifiers() & Qt::ControlModifier) keys |= CC_MK_CONTROL;
    QPoint pt = e->position().toPoint();
    CcSendMessage(hw, msg, keys, CC_MAKELONG((int16_t)pt.x(), (int16_t)pt.y()));
}

static uint16_t buttonMsg(Qt::MouseButton b, uint16_t left, uint16_t right, uint16_t middle) {
    return b == Qt::RightButton ? right : b == Qt::MiddleButton ? middle : left;
}

void ControlWidget::mousePressEvent(QMouseEvent *e) {
    sendMouse(buttonMsg(e->button(), WM_LBUTTONDOWN, WM_RBUTTONDOWN, WM_MBUTTONDOWN), e);
}

void ControlWidget::mouseReleaseEvent(QMouseEvent *e) {
    sendMouse(buttonMsg(e->button(), WM_LBUTTONUP, WM_RBUTTONUP, WM_MBUTTONUP), e);
}

void ControlWidget::mouseMoveEvent(QMouseEvent *e) { sendMouse(WM_MOUSEMOVE, e); }

void ControlWidget::mouseDoubleClickEvent(QMouseEvent *e) {
    sendMouse(buttonMsg(e->button(), WM_LBUTTONDBLCLK, WM_RBUTTONDBLCLK, WM_MBUTTONDBLCLK), e);
}

}  // namespace cchost
