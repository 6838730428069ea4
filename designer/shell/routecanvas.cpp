/*
 * Keeps a definition's diagram on screen as hosted label controls, with the connecting lines and
 * loops painted beneath them. Elements are first created by index, PlaceNodes then gives the node
 * boxes their geometry, DrawRoutes places the route labels from those boxes, and routeLines
 * derives the lines from both, so the order must hold. Stored positions already have zoom applied
 * and the scroll offsets taken off, which is why a change of either needs PlaceNodes and then
 * DrawRoutes again. Painting only reads the stored line and loop elements, so changes to them show
 * after an update().
 */
#include "routecanvas.h"

#include <QPaintEvent>
#include <QPainter>
#include <QScrollBar>
#include <algorithm>
#include <cmath>

#include "cchost_qt.h"
#include "fixedtext.h"
#include "labels.h"

namespace zeldesk {

namespace {

// Thickness of both bars, also taken off the widget's size to get the area left for the drawing.
constexpr int kScrollBarTwips = 255;
// A horizontal bar value of 12 therefore shifts the drawing by 120 twips, and a vertical value of
// 12 by 72.
constexpr float kHUnit = 10, kVUnit = 6;  // twips per scroll unit

// Red is in the low byte: 0x0000FF becomes QColor(255, 0, 0).
QColor qcolour(uint32_t c) { return QColor(c & 0xFF, (c >> 8) & 0xFF, (c >> 16) & 0xFF); }

// Gives null both for an index outside the vector and for an empty slot, so callers need one test
// only.
template <class T>
T *at(std::vector<std::unique_ptr<T>> &v, int i) {
    return i >= 0 && i < static_cast<int>(v.size()) ? v[static_cast<std::size_t>(i)].get() : nullptr;
}

// Grows the vector when needed and leaves the slots in between null. The index must not be
// negative, and the reference lasts only until the vector next grows.
template <class T>
std::unique_ptr<T> &slot(std::vector<std::unique_ptr<T>> &v, int i) {
    if (i >= static_cast<int>(v.size())) v.resize(static_cast<std::size_t>(i) + 1);
    return v[static_cast<std::size_t>(i)];
}

}  // namespace

// Rounds to the nearest pixel, halves away from zero, so positions scrolled past the left or top
// edge round like the visible ones.
int twipsToPixels(float twips) { return static_cast<int>(std::lround(twips / CC_TWIPS_PER_PIXEL)); }

RouteCanvas::RouteCanvas(Definition &def, Settings &settings, QWidget *parent)
    : QWidget(parent), def_(def), settings_(settings) {
    setObjectName("RouteCanvas");
    // The form and the bars come before any label, because makeLabel creates its control on form_
    // and stacks it under hscroll_.
    form_ = CcCreateForm(nullptr);
    hscroll_ = new QScrollBar(Qt::Horizontal, this);
    hscroll_->setObjectName("HScroll1");
    vscroll_ = new QScrollBar(Qt::Vertical, this);
    vscroll_->setObjectName("VScroll1");
    hscroll_->setRange(0, 0);
    vscroll_->setRange(0, 0);
    // The hidden templates, element 0 of each label family.
    slot(nodes_, 0) = makeLabel(kNodeDrawClass, false);
    slot(routes_, 0) = makeLabel(kEventDrawClass, false);
}

RouteCanvas::~RouteCanvas() {
    // An element does not own its widget, so the widgets are deleted by hand. Left to the QWidget
    // base they would go only after this body, when their form is already destroyed.
    for (auto *v : {&nodes_, &routes_})
        for (auto &e : *v)
            if (e) delete e->widget;
    CcDestroyWindow(form_);
}

// The control starts at 1 by 1 pixel and gets its real size from placeLabel. The caller stores the
// element and must delete its widget; a failed creation throws CanvasError and leaves no element
// behind.
std::unique_ptr<LabelElement> RouteCanvas::makeLabel(const char *className, bool visible) {
    auto *w = cchost::ControlWidget::create(className, form_, this, 0, 0, 1, 1);
    if (!w) {
        // Starts empty so that without a reason the message simply ends after "control".
        char why[256] = "";
        CcCreateError(why, sizeof why);
        throw CanvasError(std::string("cannot create a ") + className + " control" + (*why ? ": " : "") + why);
    }
    auto e = std::make_unique<LabelElement>();
    e->widget = w;
    e->ctl = w->control();
    e->visible = visible;
    label::setVisible(e->ctl, visible);
    // vscroll_ was created after hscroll_ and lies above it, so one call puts the label beneath
    // both bars.
    w->stackUnder(hscroll_);
    // Captures the widget and not an index, since the element has no slot yet; the index is looked
    // up when an event arrives.
    connect(w, &cchost::ControlWidget::hostEvent, this,
            [this, w](int ev, int b, int s, int x, int y) { forwardHostEvent(w, ev, b, s, x, y); });
    return e;
}

// Finds the element that holds the widget and reports its family and index. The search starts at
// 1, so the hidden templates never report anything.
void RouteCanvas::forwardHostEvent(cchost::ControlWidget *w, int event, int button, int shift, int x, int y) {
    for (bool node : {true, false}) {
        auto &v = node ? nodes_ : routes_;
        for (std::size_t i = 1; i < v.size(); ++i)
            if (v[i] && v[i]->widget == w) {
                // The return follows at once because a receiver may create or remove elements,
                // after which v and i could no longer be relied on.
                emit labelEvent(node, static_cast<int>(i), event, button, shift, x, y);
                return;
            }
    }
}

// An index that already exists is left as it is, so repeated calls do no harm. Index 0 is refused
// because it would be the template. New elements start hidden, hence no repaint here.
void RouteCanvas::createElement(CanvasFamily family, int16_t index) {
    if (index < 1) return;
    switch (family) {
    case CanvasFamily::NodeLabel:
    case CanvasFamily::ControlLabel: {
        const bool node = family == CanvasFamily::NodeLabel;
        auto &v = node ? nodes_ : routes_;
        if (at(v, index)) break;
        slot(v, index) = makeLabel(node ? kNodeDrawClass : kEventDrawClass, false);
        // New labels take the drag mode of their template.
        intptr_t mode = 0;
        CcGetStdProperty(v[0]->ctl, CC_STD_DRAGMODE, &mode);
        CcSetStdProperty(v[static_cast<std::size_t>(index)]->ctl, CC_STD_DRAGMODE, mode);
        break;
    }
    case CanvasFamily::Line1:
    case CanvasFamily::Line2:
    case CanvasFamily::Line3:
    case CanvasFamily::Line4: {
        // Relies on Line1 to Line4 being consecutive enumerators: Line3 gives lines_[2].
        auto &v = lines_[static_cast<int>(family) - static_cast<int>(CanvasFamily::Line1)];
        if (!at(v, index)) slot(v, index) = std::make_unique<LineElement>();
        break;
    }
    case CanvasFamily::Circle1:
        if (!at(circles_, index)) slot(circles_, index) = std::make_unique<ShapeElement>();
        break;
    }
}

// Empties the slot without erasing it, so the indexes of the other elements stay the same. The
// template at 0 cannot be removed.
void RouteCanvas::removeElement(CanvasFamily family, int16_t index) {
    if (index < 1) return;
    auto dropLabel = [](std::vector<std::unique_ptr<LabelElement>> &v, int i) {
        if (LabelElement *e = at(v, i)) {
            delete e->widget;
            v[static_cast<std::size_t>(i)].reset();
        }
    };
    switch (family) {
    case CanvasFamily::NodeLabel: dropLabel(nodes_, index); break;
    case CanvasFamily::ControlLabel: dropLabel(routes_, index); break;
    case CanvasFamily::Line1:
    case CanvasFamily::Line2:
    case CanvasFamily::Line3:
    case CanvasFamily::Line4: {
        auto &v = lines_[static_cast<int>(family) - static_cast<int>(CanvasFamily::Line1)];
        if (at(v, index)) v[static_cast<std::size_t>(index)].reset();
        break;
    }
    case CanvasFamily::Circle1:
        if (at(circles_, index)) circles_[static_cast<std::size_t>(index)].reset();
        break;
    }
    // Lines and loops are painted and not widgets, so their removal shows only after a repaint.
    update();
}

void RouteCanvas::setCaption(const std::string &caption) {
    if (onCaption) onCaption(caption);
}

LabelElement *RouteCanvas::NodeLabel(int i) { return at(nodes_, i); }
LabelElement *RouteCanvas::ControlLabel(int i) { return at(routes_, i); }
// which counts from 1 while the array counts from 0; any other value gives null.
LineElement *RouteCanvas::Line(int which, int i) {
    return which >= 1 && which <= 4 ? at(lines_[which - 1], i) : nullptr;
}
ShapeElement *RouteCanvas::Circle1(int i) { return at(circles_, i); }

// Keeps the unrounded twips in the element and rounds only what the control receives, so lines
// computed from it do not gather rounding errors. Negative sizes become 0.
void RouteCanvas::placeLabel(LabelElement &e, float left, float top, float width, float height) {
    e.left = left;
    e.top = top;
    e.width = std::max(0.0f, width);
    e.height = std::max(0.0f, height);
    CcMoveWindow(CcControlWindow(e.ctl), twipsToPixels(e.left), twipsToPixels(e.top), twipsToPixels(e.width),
                 twipsToPixels(e.height));
}

// Places boxes on a grid of columns and siblings. With XOffset 100, NodeLabelWidth 1000,
// ControlWidth 900 and XSpace 200, a column step is 3000, so column 2 lies at 6100; a zoom of 50
// makes that 3050, and a horizontal bar at 10 moves it to 2950.
void RouteCanvas::PlaceNodes(int16_t index) {
    const Settings &s = settings_;
    const float z = static_cast<float>(s.ZoomRate) / 100.0f;
    const float h = static_cast<float>(hscroll_->value()) * kHUnit;
    const float v = static_cast<float>(vscroll_->value()) * kVUnit;
    int16_t first = index > 0 ? index : 1, last = index > 0 ? index : def_.DefinitionHeader.sNumNode;
    // k is wider than int16_t so that ++k cannot wrap when last is 32767.
    for (int k = first; k <= last; ++k) {
        const FmdNodeDef *n = def_.NodeDefs.get(k);
        LabelElement *box = NodeLabel(k);
        // A node without a record or without a created box is passed over, and the others are
        // still placed.
        if (!n || !box) continue;
        // The step leaves room for two route label widths between neighbouring columns.
        float x = s.XOffset + static_cast<float>(n->sColumn) * (static_cast<float>(s.NodeLabelWidth) +
                                                                2.0f * static_cast<float>(s.ControlWidth) + s.XSpace);
        float y = s.YOffset + static_cast<float>(n->sSibling) * (static_cast<float>(s.ControlHeight) + s.YSpace);
        // Zoom comes before the scroll offset is taken off, because the bars count in twips of the
        // zoomed drawing.
        x *= z;
        y *= z;
        label::setCaption(box->ctl, fieldText(n->szComment));
        std::string type = fieldText(n->szNodeType);
        label::setProperty(box->ctl, "NodeType", type == "R" ? 1 : type == "T" ? 2 : 0);
        placeLabel(*box, x - h, y - v, static_cast<float>(s.NodeLabelWidth) * z,
                   static_cast<float>(s.NodeLabelHeight) * z);
        box->visible = true;
        label::setVisible(box->ctl, true);
    }
    // The route labels are placed after the nodes: the bars keep their values.
    updateScrollRanges(false);
}

// Places route labels from the node boxes' current geometry, which is already zoomed and scrolled;
// only the label's own size is scaled here. An index limits the labels that are placed, while
// lines, colours and fonts are redone for every route.
void RouteCanvas::DrawRoutes(int16_t index) {
    const Settings &s = settings_;
    const float z = static_cast<float>(s.ZoomRate) / 100.0f;
    int16_t first = index > 0 ? index : 1, last = index > 0 ? index : def_.DefinitionHeader.sNumControl;
    for (int k = first; k <= last; ++k) {
        const FmdControlDef *r = def_.ControlDefs.get(k);
        LabelElement *lab = ControlLabel(k);
        if (!r || !lab) continue;
        const float w = static_cast<float>(s.ControlWidth) * z, ht = static_cast<float>(s.ControlHeight) * z;
        label::setProperty(lab->ctl, "Synchro", r->sControlID == 0 ? 0 : 1);
        label::setProperty(lab->ctl, "Condition", fieldText(r->szEvent).empty() ? 0 : 1);
        int16_t f = def_.FindNode(fieldText(r->szFromNode)), t = def_.FindNode(fieldText(r->szToNode));
        LabelElement *F = NodeLabel(f), *T = NodeLabel(t);
        // The test for 0 is needed besides the one for null: NodeLabel(0) returns the hidden
        // template, and the route would be attached to it.
        if (f == 0 || t == 0 || !F || !T) {
            // A route whose end is missing is left out of the diagram.
            lab->visible = false;
            label::setVisible(lab->ctl, false);
            continue;
        }
        // Routes leaving a "P" node show the name of their type; others show the number between
        // blanks, such as " 3 ".
        if (fieldText(def_.NodeDefs(f).szNodeType) == "P")
            label::setCaption(lab->ctl, settings_.ReadRouteTypeNames(r->sSynchro));
        else label::setCaption(lab->ctl, " " + std::to_string(r->sSynchro) + " ");
        float left, top;
        if (f != t) {
            // Centres the label between the source's right edge and the target's left edge. A
            // source at 0 with width 1000, a target at 4000 and a label 1000 wide give 1000 +
            // (3000 - 1000) / 2 = 2000. For a target on the left the gap is negative and the same
            // formula still holds.
            left = F->left + F->width + ((T->left - (F->left + F->width)) - w) / 2;
            // Both branches put the label level with the lower box. Tops of 0 and 1000, a box
            // height of 600 and a label height of 400 give 1000 + 300 - 200 = 1100.
            if (F->top <= T->top) top = F->top + (T->top - F->top) + F->height / 2 - ht / 2;
            else top = T->top + (F->top - T->top) + T->height / 2 - ht / 2;
        } else {
            // A route back to its own node is centred under the box, half a box height below it,
            // which leaves room for the loop.
            left = F->left + (F->width - w) / 2;
            top = F->top + F->height + F->height / 2;
        }
        // Lanes keep routes between the same nodes apart: with a height of 400, lane 2 lies 880
        // lower than lane 0.
        placeLabel(*lab, left, top + static_cast<float>(r->sLane) * ht * 1.1f, w, ht);
        lab->visible = true;
        label::setVisible(lab->ctl, true);
    }
    // Follows the loop because the lines read the label positions. Once nodes and routes are both
    // placed, the extent is complete and the ranges may shrink.
    DrawRouteLines();
    ApplyLabelColours();
    ApplyLabelFonts();
    updateScrollRanges(true);
}

void RouteCanvas::hideRouteLines(int16_t k) {
    for (int j = 1; j <= 4; ++j)
        if (LineElement *l = Line(j, k)) l->visible = false;
    if (ShapeElement *c = Circle1(k)) c->visible = false;
}

// Only computes geometry; the caller repaints. k must be a valid route, since the record is
// fetched before anything is tested.
void RouteCanvas::routeLines(int16_t k) {
    const FmdControlDef &r = def_.ControlDefs(k);
    LabelElement *L = ControlLabel(k);
    int16_t f = def_.FindNode(fieldText(r.szFromNode)), t = def_.FindNode(fieldText(r.szToNode));
    LabelElement *F = NodeLabel(f), *T = NodeLabel(t);
    LineElement *l1 = Line(1, k), *l2 = Line(2, k), *l3 = Line(3, k), *l4 = Line(4, k);
    ShapeElement *circle = Circle1(k);
    // Hiding the parts here keeps a route that lost an end from leaving its old lines on screen.
    if (!L || f == 0 || t == 0 || !F || !T || !l1 || !l2 || !l3 || !l4 || !circle) {
        hideRouteLines(k);
        return;
    }
    if (f == t) {
        label::setProperty(L->ctl, "Direction", 2);
        circle->shape = 2;
        // Starts slightly inside the box so that loop and box touch. With a bottom edge at 600 and
        // a border width of 1 the loop begins at 598, and a label at 900 makes it 302 high.
        circle->top = F->top + F->height - 2.0f * static_cast<float>(circle->borderWidth);
        circle->height = std::max(0.0f, L->top - circle->top);
        circle->left = L->left;
        circle->width = std::max(0.0f, L->width);
        for (LineElement *l : {l1, l2, l3, l4}) l->visible = false;
        circle->visible = true;
        return;
    }
    // Boxes with equal left edges, as in one column, take the leftward branch.
    const bool right = F->left < T->left;
    label::setProperty(L->ctl, "Direction", right ? 0 : 1);
    const float lmid = L->top + L->height / 2;
    // The first line runs from the source box to the near side of the label, the second from its
    // far side to the target. Assigning a whole element replaces every field, so colour and border
    // width are carried over.
    if (right) {
        *l1 = {F->left + F->width, F->top + F->height / 2, L->left, lmid, l1->colour, l1->borderWidth, true};
        *l2 = {L->left + L->width - 5, lmid, T->left - 10, T->top + T->height / 2, l2->colour, l2->borderWidth, true};
    } else {
        *l1 = {F->left, F->top + F->height / 2, L->left + L->width - 5, lmid, l1->colour, l1->borderWidth, true};
        *l2 = {L->left, lmid, T->left + T->width - 10, T->top + T->height / 2, l2->colour, l2->borderWidth, true};
    }
    // The wings: 150 back along the line and 100 to either side of it; a
    // level or rising line keeps them horizontal.
    const float x2 = l1->x2, y2 = l1->y2;
    // y grows downward, so a positive dy means that the line falls. The wings sit where the first
    // line meets the label, not at the target.
    const float dx = x2 - l1->x1, dy = y2 - l1->y1;
    const float len = std::hypot(dx, dy);
    float ux = right ? 1.0f : -1.0f, uy = 0.0f;
    if (l1->y1 < y2 && len > 0) {
        ux = dx / len;
        uy = dy / len;
    }
    // A unit vector across the line, with its sign chosen so that l3 is the upper wing on a
    // horizontal line in either direction. For dx 300 and dy 400 rightward, u is (0.6, 0.8) and p
    // is (0.8, -0.6), so l3 ends at x2 - 10, y2 - 180 and l4 at x2 - 170, y2 - 60.
    const float px = right ? uy : -uy, py = right ? -ux : ux;
    for (LineElement *w : {l3, l4}) {
        const float side = w == l3 ? 100.0f : -100.0f;
        w->x1 = x2 - 3;
        w->y1 = y2 - 3;
        w->x2 = x2 - 150.0f * ux + side * px;
        w->y2 = y2 - 150.0f * uy + side * py;
        w->visible = true;
    }
    circle->visible = false;
}

void RouteCanvas::DrawRouteLines() {
    for (int k = 1; k <= def_.DefinitionHeader.sNumControl; ++k) {
        // The header's count is not trusted to match the records held, because routeLines fetches
        // record k unconditionally.
        if (!def_.ControlDefs.valid(k)) break;
        routeLines(k);
    }
    update();
}

// Picks the active or the normal colours by each record's selection flag. Labels get theirs at
// once; line and loop colours are only stored and need the final repaint.
void RouteCanvas::ApplyLabelColours() {
    const Appearance &a = settings_.look;
    if (back_ != a.FormColor) {
        back_ = a.FormColor;
        update();
    }
    for (int k = 1; k <= def_.DefinitionHeader.sNumControl && def_.ControlDefs.valid(k); ++k) {
        bool sel = def_.ControlDefs(k).sSelected != 0;
        if (LabelElement *L = ControlLabel(k))
            label::setColours(L->ctl, sel ? a.ActiveNodeControlBC : a.ColtrolBC,
                              sel ? a.ActiveNodeControlFC : a.ControlFC);
        uint32_t lc = sel ? a.ActiveLineColor : a.LineColor;
        for (int j = 1; j <= 4; ++j)
            if (LineElement *l = Line(j, k)) l->colour = lc;
        if (ShapeElement *c = Circle1(k)) c->colour = lc;
    }
    for (int k = 1; k <= def_.DefinitionHeader.sNumNode && def_.NodeDefs.valid(k); ++k) {
        bool sel = def_.NodeDefs(k).sSelected != 0;
        if (LabelElement *N = NodeLabel(k))
            label::setColours(N->ctl, sel ? a.ActiveNodeLabelBC : a.NodeLabelBC,
                              sel ? a.ActiveNodeLabelFC : a.NodeLabelFC);
    }
    update();
}

// Chooses by the same selection flag as the colours. Lines have no font, so no repaint of the
// canvas is asked for.
void RouteCanvas::ApplyLabelFonts() {
    const Appearance &a = settings_.look;
    for (int k = 1; k <= def_.DefinitionHeader.sNumControl && def_.ControlDefs.valid(k); ++k)
        if (LabelElement *L = ControlLabel(k))
            label::setFont(L->ctl, def_.ControlDefs(k).sSelected ? a.ActiveControlLabelFont : a.ControlLabelFont);
    for (int k = 1; k <= def_.DefinitionHeader.sNumNode && def_.NodeDefs.valid(k); ++k)
        if (LabelElement *N = NodeLabel(k))
            label::setFont(N->ctl, def_.NodeDefs(k).sSelected ? a.ActiveNodeLabelFont : a.NodeLabelFont);
}

void RouteCanvas::updateScrollRanges(bool mayShrink) {
    // Each bar reaches the far edge of the drawing at the current zoom, with
    // the grid origin's margin beyond it.  Labels sit at their place minus
    // the scroll offsets.
    const float z = static_cast<float>(settings_.ZoomRate) / 100.0f;
    // Starting from 0 means that labels scrolled past the left or top edge cannot make the extent
    // negative.
    float right = 0, bottom = 0;
    for (auto *v : {&nodes_, &routes_})
        for (std::size_t i = 1; i < v->size(); ++i)
            if (const LabelElement *e = (*v)[i].get(); e && e->visible) {
                right = std::max(right, e->left + e->width);
                bottom = std::max(bottom, e->top + e->height);
            }
    // Adding the scroll offset turns a screen position back into a drawing position: a right edge
    // at 5000 with the bar at 100 lies at 6000.
    right += static_cast<float>(hscroll_->value()) * kHUnit + settings_.XOffset * z;
    bottom += static_cast<float>(vscroll_->value()) * kVUnit + settings_.YOffset * z;
    const float clientW = static_cast<float>(width() * CC_TWIPS_PER_PIXEL - kScrollBarTwips);
    const float clientH = static_cast<float>(height() * CC_TWIPS_PER_PIXEL - kScrollBarTwips);
    auto size = [mayShrink](QScrollBar *bar, float extent, float client, float unit) {
        // Rounds up so that the last partial unit can be reached: an excess of 1005 twips gives
        // 101 horizontal units. A drawing that fits gives 0, and the upper bound keeps the cast
        // within int.
        const double units = std::ceil(static_cast<double>(extent - client) / unit);
        int max = static_cast<int>(std::clamp(units, 0.0, 1e8));
        if (!mayShrink) max = std::max(max, bar->value());
        bar->setRange(0, max);
        bar->setSingleStep(10);
        // In a very small window client can be negative, so the step is held at 1 or more.
        bar->setPageStep(std::max(1, static_cast<int>(client / unit)));
    };
    size(hscroll_, right, clientW, kHUnit);
    size(vscroll_, bottom, clientH, kVUnit);
}

void RouteCanvas::resizeEvent(QResizeEvent *) {
    // The bars hug the right and bottom edges; a window too small for them
    // keeps their last length.
    const int w = width() * CC_TWIPS_PER_PIXEL, h = height() * CC_TWIPS_PER_PIXEL;
    // Starts from the present geometry so that whatever is skipped below keeps its value. moveTop
    // and moveLeft shift a rectangle without resizing it, which setTop and setLeft would do.
    QRect vr = vscroll_->geometry(), hr = hscroll_->geometry();
    const int bar = twipsToPixels(kScrollBarTwips);
    vr.moveTop(0);
    if (h - 270 > 0) vr.setHeight(twipsToPixels(static_cast<float>(h - 270)));
    if (w - kScrollBarTwips > 0) vr.moveLeft(twipsToPixels(static_cast<float>(w - kScrollBarTwips)));
    vr.setWidth(bar);
    hr.moveLeft(0);
    if (w - kScrollBarTwips > 0) hr.setWidth(twipsToPixels(static_cast<float>(w - kScrollBarTwips)));
    if (h - kScrollBarTwips > 0) hr.moveTop(twipsToPixels(static_cast<float>(h - kScrollBarTwips)));
    hr.setHeight(bar);
    vscroll_->setGeometry(vr);
    hscroll_->setGeometry(hr);
    // The client area sets the ranges too; labels stay where they are.
    updateScrollRanges(false);
}

void RouteCanvas::paintEvent(QPaintEvent *e) {
    QPainter p(this);
    p.fillRect(e->rect(), qcolour(back_));
    auto px = [](float t) { return static_cast<qreal>(t) / CC_TWIPS_PER_PIXEL; };
    for (auto &family : lines_)
        for (std::size_t i = 1; i < family.size(); ++i) {
            const LineElement *l = family[i].get();
            if (!l || !l->visible) continue;
            // The pen width is used as pixels, while the coordinates are converted from twips
            // without rounding.
            p.setPen(QPen(qcolour(l->colour), l->borderWidth));
            p.drawLine(QPointF(px(l->x1), px(l->y1)), QPointF(px(l->x2), px(l->y2)));
        }
    // Loops are outlines only, so the background and lines inside them stay visible.
    p.setBrush(Qt::NoBrush);
    for (std::size_t i = 1; i < circles_.size(); ++i) {
        const ShapeElement *c = circles_[i].get();
        if (!c || !c->visible) continue;
        p.setPen(QPen(qcolour(c->colour), c->borderWidth));
        p.drawEllipse(QRectF(px(c->left), px(c->top), px(c->width), px(c->height)));
    }
}

}  // namespace zeldesk
