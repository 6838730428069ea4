/*
 * Turns mouse presses, drags, double clicks and scroll bar moves on the route canvas into
 * selection flags in the definition and positions of labels, lines and circles. Label events
 * arrive by the labelEvent signal, background presses by the event filter. A drag spans two
 * events: the press stores the label in drag_, the release drops it. Scrolling works by
 * differences from lastH_ and lastV_. Labels with index 0 are templates, and the drag mode of
 * NodeLabel(0) tells whether arrangement is on.
 */
#include "canvasinput.h"

#include <QGuiApplication>
#include <QMouseEvent>
#include <QScrollBar>

#include "cchost_qt.h"
#include "fixedtext.h"

namespace zeldesk {

namespace {

constexpr float kHUnit = 10, kVUnit = 6;  // twips per scroll unit

// Shift with Ctrl gives 1 | 2 = 3, which is not kCtrl, so tests against kCtrl mean Ctrl alone.
int shiftState(Qt::KeyboardModifiers m) {
    return (m & Qt::ShiftModifier ? 1 : 0) | (m & Qt::ControlModifier ? 2 : 0) | (m & Qt::AltModifier ? 4 : 0);
}

int labelDragMode(const LabelElement *e) {
    intptr_t mode = 0;
    if (e) CcGetStdProperty(e->ctl, CC_STD_DRAGMODE, &mode);
    return static_cast<int>(mode);
}

void setDragMode(LabelElement *e, int mode) {
    if (e) CcSetStdProperty(e->ctl, CC_STD_DRAGMODE, mode);
}

}  // namespace

CanvasInteraction::CanvasInteraction(Definition &def, Settings &settings, RouteCanvas &canvas, QObject *parent)
    : QObject(parent), def_(def), settings_(settings), canvas_(canvas) {
    connect(&canvas_, &RouteCanvas::labelEvent, this, &CanvasInteraction::onLabelEvent);
    connect(canvas_.HScroll1(), &QScrollBar::valueChanged, this, &CanvasInteraction::scrollHorizontal);
    connect(canvas_.VScroll1(), &QScrollBar::valueChanged, this, &CanvasInteraction::scrollVertical);
    canvas_.installEventFilter(this);
}

bool CanvasInteraction::eventFilter(QObject *watched, QEvent *event) {
    if (watched == &canvas_ && event->type() == QEvent::MouseButtonPress)
        pressBackground(shiftState(static_cast<QMouseEvent *>(event)->modifiers()));
    // False lets the canvas handle the press as well.
    return false;
}

void CanvasInteraction::applyLook() {
    canvas_.ApplyLabelColours();
    canvas_.ApplyLabelFonts();
}

void CanvasInteraction::selectNode(int16_t k, int shift) {
    if (!def_.NodeDefs.valid(k)) return;
    if (shift == kCtrl) {
        // Ctrl only adds: a second Ctrl press does not deselect, and route flags stay, so nodes
        // and routes can be selected together.
        def_.NodeDefs(k).sSelected = True;
    } else {
        for (int i = 1; i <= def_.NodeDefs.count(); ++i) def_.NodeDefs(i).sSelected = i == k ? True : False;
        for (FmdControlDef &r : def_.ControlDefs) r.sSelected = False;
    }
    applyLook();
}

void CanvasInteraction::selectRoute(int16_t k, int shift) {
    if (!def_.ControlDefs.valid(k)) return;
    if (shift == kCtrl) {
        def_.ControlDefs(k).sSelected = True;
    } else {
        for (int i = 1; i <= def_.ControlDefs.count(); ++i) def_.ControlDefs(i).sSelected = i == k ? True : False;
        for (FmdNodeDef &n : def_.NodeDefs) n.sSelected = False;
    }
    applyLook();
}

void CanvasInteraction::pressBackground(int shift) {
    if (shift != kCtrl) {
        for (FmdNodeDef &n : def_.NodeDefs) n.sSelected = False;
        for (FmdControlDef &r : def_.ControlDefs) r.sSelected = False;
    }
    applyLook();
}

void CanvasInteraction::doubleClickNode(int16_t k) {
    if (!def_.NodeDefs.valid(k)) return;
    // Route flags are left as they are. The new selection is in place before nodeCommand runs.
    for (int i = 1; i <= def_.NodeDefs.count(); ++i) def_.NodeDefs(i).sSelected = i == k ? True : False;
    applyLook();
    if (nodeCommand) nodeCommand();
}

void CanvasInteraction::doubleClickRoute(int16_t k) {
    if (!def_.ControlDefs.valid(k)) return;
    for (int i = 1; i <= def_.ControlDefs.count(); ++i) def_.ControlDefs(i).sSelected = i == k ? True : False;
    applyLook();
    if (routeCommand) routeCommand();
}

void CanvasInteraction::onLabelEvent(bool node, int index, int event, int button, int shift, int x, int y) {
    // Index 0 is a template, not a node or route of the definition.
    if (index < 1) return;
    LabelElement *e = node ? canvas_.NodeLabel(index) : canvas_.ControlLabel(index);
    if (!e) return;
    // The host reports Shift and Ctrl; Alt comes from the keyboard state.
    if (QGuiApplication::keyboardModifiers() & Qt::AltModifier) shift |= 4;
    const auto k = static_cast<int16_t>(index);
    switch (event) {
    case CC_EV_MOUSEDOWN:
        if (node) selectNode(k, shift);
        else selectRoute(k, shift);
        // The label's own drag mode decides; with 0 the release later finds drag_ empty and moves
        // nothing.
        drag_ = labelDragMode(e) == 1 ? e : nullptr;
        break;
    case CC_EV_MOUSEUP:
        if (drag_ == e) {
            drag_ = nullptr;
            // x and y count in twips from the label's corner, the widget position in pixels from
            // the canvas corner; the sum is a canvas point in twips.
            const QPoint at = e->widget->pos();
            dropLabel(*e, static_cast<float>(at.x() * CC_TWIPS_PER_PIXEL + x),
                      static_cast<float>(at.y() * CC_TWIPS_PER_PIXEL + y));
        }
        break;
    case CC_EV_DBLCLICK:
        drag_ = nullptr;
        if (node) doubleClickNode(k);
        else doubleClickRoute(k);
        break;
    default: break;
    }
}

bool CanvasInteraction::onLabelOrBar(float x, float y) const {
    const QPoint p(static_cast<int>(x / CC_TWIPS_PER_PIXEL), static_cast<int>(y / CC_TWIPS_PER_PIXEL));
    // A point off the canvas counts as occupied, so dropLabel refuses it too.
    if (!canvas_.rect().contains(p)) return true;
    QWidget *under = canvas_.childAt(p);
    return under != nullptr;
}

void CanvasInteraction::dropLabel(LabelElement &e, float x, float y) {
    if (onLabelOrBar(x, y)) return;
    // The drop point becomes the top right corner: a label of width 900 dropped at x 3000 gets
    // left 2100.
    canvas_.placeLabel(e, x - e.width, y, e.width, e.height);
    canvas_.DrawRouteLines();
}

void CanvasInteraction::moveEverything(float dx, float dy) {
    auto move = [&](LabelElement *e) {
        if (e) canvas_.placeLabel(*e, e->left + dx, e->top + dy, e->width, e->height);
    };
    for (int k = 1; k <= def_.DefinitionHeader.sNumNode; ++k) move(canvas_.NodeLabel(k));
    for (int k = 1; k <= def_.DefinitionHeader.sNumControl; ++k) move(canvas_.ControlLabel(k));
    for (int k = 1; k <= def_.DefinitionHeader.sNumControl && def_.ControlDefs.valid(k); ++k) {
        const FmdControlDef &r = def_.ControlDefs(k);
        // A route back to its own node is drawn as a circle, any other as four lines. Both are
        // shifted in their fields alone, hence the update() at the end.
        if (!sameName(r.szFromNode, r.szToNode)) {
            for (int j = 1; j <= 4; ++j)
                if (LineElement *l = canvas_.Line(j, k)) {
                    l->x1 += dx, l->x2 += dx;
                    l->y1 += dy, l->y2 += dy;
                }
        } else if (ShapeElement *c = canvas_.Circle1(k)) {
            c->left += dx;
            c->top += dy;
        }
    }
    canvas_.update();
}

void CanvasInteraction::scrollHorizontal(int value) {
    // Old minus new, so the content moves against the bar: from 10 to 13 gives -3 * 10 = -30
    // twips, to the left.
    const float d = static_cast<float>(lastH_ - value) * kHUnit;
    lastH_ = value;
    moveEverything(d, 0);
}

void CanvasInteraction::scrollVertical(int value) {
    const float d = static_cast<float>(lastV_ - value) * kVUnit;
    lastV_ = value;
    moveEverything(0, d);
}

int CanvasInteraction::dragMode() const { return labelDragMode(canvas_.NodeLabel(0)); }

int CanvasInteraction::toggleArrangement() {
    const int mode = dragMode() == 0 ? 1 : 0;
    // The templates change too, since dragMode() reads NodeLabel(0) at the next toggle.
    setDragMode(canvas_.NodeLabel(0), mode);
    setDragMode(canvas_.ControlLabel(0), mode);
    for (int k = 1; k <= def_.DefinitionHeader.sNumNode; ++k) setDragMode(canvas_.NodeLabel(k), mode);
    for (int k = 1; k <= def_.DefinitionHeader.sNumControl; ++k) setDragMode(canvas_.ControlLabel(k), mode);
    drag_ = nullptr;
    // Only the change back to 0 lays nodes and routes out again; going to 1 leaves everything
    // where it is.
    if (mode == 0) {
        canvas_.PlaceNodes(-1);
        canvas_.DrawRoutes(-1);
    }
    return mode;
}

void CanvasInteraction::zoom(int16_t rate) {
    // Stored before the layout calls, so that they run with the new rate.
    settings_.ZoomRate = rate;
    canvas_.PlaceNodes(-1);
    canvas_.DrawRoutes(-1);
}

}  // namespace zeldesk
