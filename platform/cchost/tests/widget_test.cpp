// The widget: paint, mouse, double-click and resize become messages and events.
#include <QImage>
#include <QMouseEvent>
#include <QWidget>
#include <QCoreApplication>

#include "testenv.h"

namespace {

// Drives a control through its Qt widget and checks that both sides stay in step. Mouse events are
// built by hand and sent to the widget, and the control's answers come back through the hostEvent
// signal. Size and visibility are changed from either side and read on the other. Each test
// deletes its widget before it destroys the form, and the second one also destroys a control while
// its widget lives on.
void mouse(QWidget *w, QEvent::Type type, QPoint pt) {
    // Qt's list of held buttons no longer includes the button just released, so a release reports
    // none.
    Qt::MouseButtons held = type == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::LeftButton;
    QMouseEvent e(type, QPointF(pt), w->mapToGlobal(QPointF(pt)), Qt::LeftButton, held, Qt::NoModifier);
    // sendEvent returns only after the widget has handled the event, so the results can be checked
    // at once and the event may live on the stack.
    QCoreApplication::sendEvent(w, &e);
}

struct Ev {
    int event, button, x, y;
};

TEST(ControlWidget, MouseBecomesHostEvents) {
    testLib();
    QWidget canvas;
    canvas.resize(200, 100);
    CCHWND form = CcCreateForm(nullptr);
    auto *w = cchost::ControlWidget::create("TestCtl", form, &canvas, 10, 10, 50, 40);
    ASSERT_NE(w, nullptr);
    std::vector<Ev> got;
    QObject::connect(w, &cchost::ControlWidget::hostEvent, [&](int e, int b, int, int x, int y) {
        got.push_back({e, b, x, y});
    });
    canvas.show();
    mouse(w, QEvent::MouseButtonPress, QPoint(4, 6));
    mouse(w, QEvent::MouseButtonRelease, QPoint(4, 6));
    mouse(w, QEvent::MouseMove, QPoint(5, 6));
    mouse(w, QEvent::MouseButtonDblClick, QPoint(4, 6));
    mouse(w, QEvent::MouseButtonRelease, QPoint(4, 6));
    // Events the model lists: click, dblclick, mousedown, mouseup (not mousemove).
    ASSERT_GE(got.size(), 3u);
    EXPECT_EQ(got[0].event, CC_EV_MOUSEDOWN);
    EXPECT_EQ(got[0].button, 1);
    // Events give positions in twips measured from the widget's own corner, so its place at
    // (10,10) on the canvas does not count.
    EXPECT_EQ(got[0].x, 4 * CC_TWIPS_PER_PIXEL);
    EXPECT_EQ(got[0].y, 6 * CC_TWIPS_PER_PIXEL);
    EXPECT_EQ(got[1].event, CC_EV_MOUSEUP);
    // One press and release gives three events, with the click after the button-up.
    EXPECT_EQ(got[2].event, CC_EV_CLICK);
    bool dbl = false;
    for (auto &e : got) dbl |= e.event == CC_EV_DBLCLICK;
    EXPECT_TRUE(dbl);
    for (auto &e : got) EXPECT_NE(e.event, CC_EV_MOUSEMOVE);
    // The canvas would delete its child too, but only after got is gone and the form destroyed.
    // Deleting the widget here keeps that order right.
    delete w;
    CcDestroyWindow(form);
}

TEST(ControlWidget, ResizeReachesTheControlAndGeometryTheWidget) {
    testLib();
    QWidget canvas;
    CCHWND form = CcCreateForm(nullptr);
    auto *w = cchost::ControlWidget::create("TestCtl", form, &canvas, 0, 0, 50, 40);
    ASSERT_NE(w, nullptr);
    canvas.show();
    HCTL ctl = w->control();
    // Clears what creation and showing left to be painted, so that the invalid state found below
    // comes from the resize.
    CcValidateWindow(CcControlWindow(ctl));
    w->resize(70, 45);
    CCRECT rc;
    CcGetClientRect(CcControlWindow(ctl), &rc);
    EXPECT_EQ(rc.right, 70);
    EXPECT_EQ(rc.bottom, 45);
    int16_t erase = 0;
    EXPECT_TRUE(CcIsInvalid(CcControlWindow(ctl), &erase)) << "class style redraws on size";
    EXPECT_TRUE(erase);
    // This goes the other way: a width set on the control, 30 pixels' worth of twips, has to
    // resize the widget.
    CcSetStdProperty(ctl, CC_STD_WIDTH, 30 * CC_TWIPS_PER_PIXEL);
    EXPECT_EQ(w->width(), 30);
    CcShowWindow(CcControlWindow(ctl), 0);
    EXPECT_TRUE(w->isHidden());
    // The control dies with its widget, and a destroyed control leaves its widget inert.
    delete w;
    EXPECT_EQ(CcControlModel(ctl), nullptr);
    auto *w2 = cchost::ControlWidget::create("TestCtl", form, &canvas, 0, 0, 20, 20);
    ASSERT_NE(w2, nullptr);
    CcDestroyControl(w2->control());
    EXPECT_EQ(w2->control(), 0u);
    // Grabbing renders the widget into a pixmap, which makes it paint with no control behind it.
    w2->grab();
    delete w2;
    CcDestroyWindow(form);
}

}  // namespace
