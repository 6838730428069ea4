// The device-context layer: GDI-style objects and drawing calls over a
// QPainter, or into a recording for tests.
#include <QFont>
#include <QFontMetrics>
#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <QPolygon>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "ccint.h"
#include "cchost_qt.h"

namespace cchost {
namespace {

// Implements device contexts and drawing objects as numeric handles that index two tables, g_dcs
// and g_objs. A drawing call looks up its context, adds an Op if the context records, and paints
// if it has a QPainter; a context with neither accepts calls and draws nothing. Pens, brushes and
// fonts are created, selected into a context and deleted, with a selection count that blocks
// deletion while in use. Stock objects are made once, before other objects are allocated. Bitmaps
// are registered per module and loaded as objects of their own.
const char *const kDefaultFace = "IPAGothic";

// One slot for any kind of object; which fields matter depends on kind. The slot's index is the
// handle.
struct Obj {
    int16_t kind = 0;  // 0 free
    bool stock = false;
    // Raised by allocDc and CcSelectObject, lowered by CcSelectObject and CcDeleteDC.
    // CcDeleteObject refuses while it is above zero.
    int selected = 0;  // number of DCs it is selected in
    int penStyle = 0, penWidth = 0;
    CCCOLOR color = 0;
    bool nullBrush = false;
    CCLOGFONT lf{};
    // Built from lf when the font is created, so drawing does not rebuild it each time.
    QFont font;
    QImage image;
};

std::vector<Obj> g_objs(1);  // slot 0 unused
// Released slots, taken from the back, so the handle freed last is given out again first.
std::vector<CCHGDI> g_freeObjs;
// Indexed by stock id; an id that ensureStock does not fill stays 0.
std::vector<CCHGDI> g_stock(14, 0);

// The painter is where drawing goes, and is null for recording and null contexts. The pen, brush
// and font handles are counted in the objects' selected fields.
struct Dc {
    bool used = false;
    QPainter *painter = nullptr;
    bool ownsPainter = false;
    QImage *image = nullptr;
    CCHWND hwnd = 0;
    int cx = 0, cy = 0;
    CCHGDI pen = 0, brush = 0, font = 0;
    CCCOLOR bkColor = CC_RGB(255, 255, 255), textColor = 0;
    int16_t bkMode = CC_OPAQUE, fillMode = CC_ALTERNATE;
    uint16_t align = 0;
    // Current position: set by CcMoveTo, used as the start and then advanced by CcLineTo.
    CCPOINT pos{0, 0};
    bool recording = false;
    std::vector<Op> ops;
};
std::vector<Dc> g_dcs(1);

// The pointer is valid only until the table grows. Code that allocates therefore goes back through
// g_objs[h] afterwards instead of keeping an Obj pointer.
Obj *obj(CCHGDI h) {
    if (h == 0 || h >= g_objs.size() || g_objs[h].kind == 0) return nullptr;
    return &g_objs[h];
}

// As with obj, the result must not be held across the creation of another context, which may move
// the table.
Dc *dc(CCHDC h) {
    if (h == 0 || h >= g_dcs.size() || !g_dcs[h].used) return nullptr;
    return &g_dcs[h];
}

// Reuses a released slot if there is one, otherwise appends. The slot is reset first so nothing of
// its former object remains.
CCHGDI allocObj(int16_t kind) {
    while (!g_freeObjs.empty()) {
        CCHGDI i = g_freeObjs.back();
        g_freeObjs.pop_back();
        if (i < g_objs.size() && g_objs[i].kind == 0) {
            g_objs[i] = Obj{};
            g_objs[i].kind = kind;
            return i;
        }
    }
    // The largest handle is 65535, reached when the table holds 65536 slots including the unused
    // slot 0. After that the result is 0.
    if (g_objs.size() > 0xFFFF) return 0;
    g_objs.emplace_back();
    g_objs.back().kind = kind;
    return (CCHGDI)(g_objs.size() - 1);
}

QColor qcolor(CCCOLOR c) { return QColor(CC_RED(c), CC_GREEN(c), CC_BLUE(c)); }

QFont makeFont(const CCLOGFONT &lf) {
    QFont f(lf.faceName[0] ? QString::fromLatin1(lf.faceName) : QString::fromLatin1(kDefaultFace));
    // A negative height is the pixel size itself; a positive one is taken as a cell height of
    // which 85 percent is the glyph size; zero means 16. So -16 gives 16 and 20 gives 17.
    int px = lf.height < 0 ? -lf.height : (lf.height > 0 ? std::max(1, lf.height * 85 / 100) : 16);
    f.setPixelSize(std::max(1, px));
    f.setWeight(lf.weight > 0 ? QFont::Weight(std::clamp<int>(lf.weight, 100, 900)) : QFont::Normal);
    f.setItalic(lf.italic != 0);
    f.setUnderline(lf.underline != 0);
    f.setStrikeOut(lf.strikeOut != 0);
    f.setStyleStrategy(QFont::PreferMatch);
    // Measuring needs a GUI application, so without one the requested width is left out.
    if (lf.width > 0 && QGuiApplication::instance()) {
        int avg = QFontMetrics(f).averageCharWidth();
        // Stretch is a percentage of the natural width: a requested 10 against an average of 8
        // gives 125.
        if (avg > 0) f.setStretch(std::clamp(lf.width * 100 / avg, 1, 4000));
    }
    return f;
}

CCHGDI addStock(int16_t kind) {
    CCHGDI h = allocObj(kind);
    g_objs[h].stock = true;
    return h;
}

// Completes an Op with the context's current pen, brush, font and modes. Values are copied next to
// the handles, so the record stays readable after the objects are changed or deleted.
void record(Dc &d, Op op) {
    if (!d.recording) return;
    if (Obj *p = obj(d.pen)) {
        op.pen = d.pen;
        op.penStyle = p->penStyle;
        op.penWidth = p->penWidth;
        op.penColor = p->color;
    }
    if (Obj *b = obj(d.brush)) {
        op.brush = d.brush;
        op.brushNull = b->nullBrush;
        op.brushColor = b->color;
    }
    op.font = d.font;
    if (Obj *f = obj(d.font); f && f->kind == CC_OBJ_FONT) op.logFont = f->lf;
    op.fillMode = d.fillMode;
    op.bkMode = d.bkMode;
    op.textColor = d.textColor;
    d.ops.push_back(std::move(op));
}

// A null pen style means no outline. Styles other than dash and dot are drawn solid.
void applyPen(Dc &d) {
    Obj *p = obj(d.pen);
    if (!p || p->penStyle == CC_PS_NULL) {
        d.painter->setPen(Qt::NoPen);
        return;
    }
    QPen pen(qcolor(p->color));
    pen.setWidth(std::max(1, p->penWidth));
    // Pens of width 0 or 1 stay one device pixel wide under any painter scaling; wider ones scale.
    pen.setCosmetic(p->penWidth <= 1);
    pen.setStyle(p->penStyle == CC_PS_DASH ? Qt::DashLine : p->penStyle == CC_PS_DOT ? Qt::DotLine : Qt::SolidLine);
    d.painter->setPen(pen);
}

void applyBrush(Dc &d) {
    Obj *b = obj(d.brush);
    if (!b || b->nullBrush) d.painter->setBrush(Qt::NoBrush);
    else d.painter->setBrush(QBrush(qcolor(b->color)));
}

// Sets pen and brush again for each shape, because the text calls leave their own pen on the
// painter. False means there is nothing to paint on.
bool prepare(Dc &d) {
    if (!d.painter) return false;
    d.painter->setRenderHint(QPainter::Antialiasing, false);
    applyPen(d);
    applyBrush(d);
    return true;
}

// Shape rectangles: the outline covers left..right-1 and top..bottom-1.
QRectF shapeRect(int l, int t, int r, int b) {
    if (r < l) std::swap(l, r);
    if (b < t) std::swap(t, b);
    // The outline adds one pixel at the right and bottom: 0,0,10,10 becomes a 9 by 9 rectangle
    // whose outline covers pixels 0 to 9. An empty input gives size 0, not -1.
    return QRectF(l, t, std::max(0, r - l - 1), std::max(0, b - t - 1));
}

QFont dcFont(Dc &d) {
    if (Obj *f = obj(d.font)) return f->font;
    return makeFont(CCLOGFONT{});
}

// A negative len means the text runs to its terminator; otherwise it counts bytes, not characters.
QString textOf(const char *text, int32_t len) {
    if (!text) return QString();
    return fromSjis(text, len < 0 ? -1 : (int)len);
}

// Keeps the caller's bytes unconverted, so a recording holds the text as it was passed.
std::string bytesOf(const char *text, int32_t len) {
    if (!text) return std::string();
    return len < 0 ? std::string(text) : std::string(text, (size_t)len);
}

// Metrics also work without a GUI application (recording back end).
QSize extent(Dc &d, const QString &s) {
    QFont f = dcFont(d);
    if (QGuiApplication::instance()) {
        QFontMetrics fm(f);
        return QSize(fm.horizontalAdvance(s), fm.height());
    }
    int px = f.pixelSize() > 0 ? f.pixelSize() : 16;
    int w = 0;
    // Fixed estimate: characters below 0x100 take half the pixel size, others all of it. One
    // letter and one kanji at 16 pixels measure 8 + 16 = 24 wide and 16 high.
    for (QChar c : s) w += c.unicode() < 0x100 ? px / 2 : px;
    return QSize(w, px);
}

}  // namespace

// Called ahead of each other allocation, so the stock objects take the lowest handles. The system
// font serves as the "done" mark and is therefore stored last.
void ensureStock() {
    if (g_stock[CC_SYSTEM_FONT]) return;
    auto brush = [](int id, CCCOLOR c, bool null) {
        CCHGDI h = addStock(CC_OBJ_BRUSH);
        // The table is indexed afresh after addStock, since that call may have moved it.
        g_objs[h].color = c;
        g_objs[h].nullBrush = null;
        g_stock[id] = h;
    };
    auto pen = [](int id, int style, CCCOLOR c) {
        CCHGDI h = addStock(CC_OBJ_PEN);
        g_objs[h].penStyle = style;
        g_objs[h].penWidth = 1;
        g_objs[h].color = c;
        g_stock[id] = h;
    };
    brush(CC_WHITE_BRUSH, CC_RGB(255, 255, 255), false);
    brush(CC_LTGRAY_BRUSH, CC_RGB(192, 192, 192), false);
    brush(CC_GRAY_BRUSH, CC_RGB(128, 128, 128), false);
    brush(3, CC_RGB(64, 64, 64), false);
    brush(CC_BLACK_BRUSH, 0, false);
    brush(CC_NULL_BRUSH, 0, true);
    pen(CC_WHITE_PEN, CC_PS_SOLID, CC_RGB(255, 255, 255));
    pen(CC_BLACK_PEN, CC_PS_SOLID, 0);
    pen(CC_NULL_PEN, CC_PS_NULL, 0);
    CCHGDI f = addStock(CC_OBJ_FONT);
    // Negative, so the font is exactly 16 pixels.
    g_objs[f].lf.height = -16;
    g_objs[f].lf.weight = 400;
    g_objs[f].lf.charSet = 128;
    g_objs[f].font = makeFont(g_objs[f].lf);
    g_stock[CC_SYSTEM_FONT] = f;
}

static CCHDC allocDc() {
    ensureStock();
    size_t i = 1;
    // Takes the lowest free slot from 1 up; 0 is reserved as "no context".
    for (; i < g_dcs.size(); ++i)
        if (!g_dcs[i].used) break;
    if (i == g_dcs.size()) g_dcs.emplace_back();
    Dc &d = g_dcs[i];
    d = Dc{};
    d.used = true;
    d.pen = g_stock[CC_BLACK_PEN];
    d.brush = g_stock[CC_WHITE_BRUSH];
    d.font = g_stock[CC_SYSTEM_FONT];
    // The default objects count as selected too, which keeps the counts balanced when CcDeleteDC
    // lowers all three.
    for (CCHGDI o : {d.pen, d.brush, d.font}) g_objs[o].selected++;
    return (CCHDC)i;
}

// With ownsPainter set, CcDeleteDC ends and deletes the painter. A borrowed painter must stay
// alive and active until the context is deleted, because its state is restored then.
CCHDC newPainterDc(QPainter *p, bool ownsPainter, int cx, int cy, CCHWND hwnd) {
    CCHDC h = allocDc();
    Dc &d = g_dcs[h];
    d.painter = p;
    d.ownsPainter = ownsPainter;
    d.cx = cx;
    d.cy = cy;
    d.hwnd = hwnd;
    if (p) {
        // Paired with the restore in CcDeleteDC, so a borrowed painter gets back its own clip, pen
        // and font.
        p->save();
        p->setClipRect(0, 0, cx, cy);
    }
    return h;
}

CCHDC newNullDc(CCHWND hwnd) { return newPainterDc(nullptr, false, 0, 0, hwnd); }

CCCOLOR dcBkColor(CCHDC hdc) {
    Dc *d = dc(hdc);
    return d ? d->bkColor : 0;
}

// The image must outlive the context, since the painter writes straight into it. Deleting the
// context ends the painter.
CCHDC createImageDc(QImage &image) {
    auto *p = new QPainter(&image);
    CCHDC h = newPainterDc(p, true, image.width(), image.height(), 0);
    g_dcs[h].image = &image;
    return h;
}

CCHDC createPainterDc(QPainter &painter, int cx, int cy) { return newPainterDc(&painter, false, cx, cy, 0); }

// An unknown handle gives a shared empty list. The reference points into the context, so it should
// not be kept across creating or deleting contexts.
const std::vector<Op> &recordedOps(CCHDC hdc) {
    static const std::vector<Op> none;
    Dc *d = dc(hdc);
    return d ? d->ops : none;
}

void clearRecording(CCHDC hdc) {
    if (Dc *d = dc(hdc)) d->ops.clear();
}

}  // namespace cchost

using namespace cchost;

extern "C" {

CCHDC CcCreateRecordingDC(int32_t cx, int32_t cy) {
    return Guarded(0, [&]() -> CCHDC {
        CCHDC h = newPainterDc(nullptr, false, cx, cy, 0);
        // Recording is what makes drawing calls store an Op; with no painter, nothing is
        // rasterised and no display is needed.
        g_dcs[h].recording = true;
        return h;
    });
}

int16_t CcDeleteDC(CCHDC hdc) {
    return Guarded(0, [&]() -> int16_t {
        Dc *d = dc(hdc);
        if (!d) return 0;
        // Lets go of the selected objects so that they can be deleted afterwards.
        for (CCHGDI o : {d->pen, d->brush, d->font})
            if (Obj *p = obj(o)) p->selected--;
        if (d->painter) {
            // The order matters: restore undoes the save from newPainterDc and needs an active
            // painter, so it comes before end and delete.
            d->painter->restore();
            if (d->ownsPainter) {
                d->painter->end();
                delete d->painter;
            }
        }
        *d = Dc{};
        return 1;
    });
}

CCHGDI CcGetStockObject(int16_t id) {
    return Guarded(0, [&]() -> CCHGDI {
        ensureStock();
        if (id < 0 || id >= (int16_t)g_stock.size()) return 0;
        // Stock handles are shared by all callers and may be passed to CcDeleteObject, which
        // leaves them alone.
        return g_stock[id];
    });
}

CCHGDI CcCreatePen(int16_t style, int16_t width, CCCOLOR color) {
    return Guarded(0, [&]() -> CCHGDI {
        ensureStock();
        CCHGDI h = allocObj(CC_OBJ_PEN);
        if (h) {
            g_objs[h].penStyle = style;
            g_objs[h].penWidth = width;
            // Only the low 24 bits, the colour channels, are kept.
            g_objs[h].color = color & 0xFFFFFF;
        }
        return h;
    });
}

CCHGDI CcCreateSolidBrush(CCCOLOR color) {
    return Guarded(0, [&]() -> CCHGDI {
        ensureStock();
        CCHGDI h = allocObj(CC_OBJ_BRUSH);
        if (h) g_objs[h].color = color & 0xFFFFFF;
        return h;
    });
}

// Copies the description, so the caller's structure is free for reuse once the call returns.
CCHGDI CcCreateFontIndirect(const CCLOGFONT *lf) {
    return Guarded(0, [&]() -> CCHGDI {
        if (!lf) return 0;
        ensureStock();
        CCHGDI h = allocObj(CC_OBJ_FONT);
        if (h) {
            g_objs[h].lf = *lf;
            // A name that fills the array would lack a terminator, and makeFont reads it as a C
            // string.
            g_objs[h].lf.faceName[sizeof lf->faceName - 1] = 0;
            g_objs[h].font = makeFont(g_objs[h].lf);
        }
        return h;
    });
}

// The object's kind picks the slot it replaces. Returns the previous handle, which callers select
// back before deleting their own object. Bitmaps have no slot and give 0.
CCHGDI CcSelectObject(CCHDC hdc, CCHGDI o) {
    return Guarded(0, [&]() -> CCHGDI {
        Dc *d = dc(hdc);
        Obj *p = obj(o);
        if (!d || !p) return 0;
        CCHGDI *slot = p->kind == CC_OBJ_PEN     ? &d->pen
                       : p->kind == CC_OBJ_BRUSH ? &d->brush
                       : p->kind == CC_OBJ_FONT  ? &d->font
                                                 : nullptr;
        if (!slot) return 0;
        CCHGDI old = *slot;
        // The old count goes down before the new one goes up, so reselecting the current object
        // leaves its count unchanged.
        if (Obj *q = obj(old)) q->selected--;
        p->selected++;
        *slot = o;
        return old;
    });
}

CCHGDI CcGetCurrentObject(CCHDC hdc, int16_t kind) {
    return Guarded(0, [&]() -> CCHGDI {
        Dc *d = dc(hdc);
        if (!d) return 0;
        return kind == CC_OBJ_PEN ? d->pen : kind == CC_OBJ_BRUSH ? d->brush : kind == CC_OBJ_FONT ? d->font : 0;
    });
}

// Deleting a stock object reports success and does nothing. An object still selected in a context
// is refused with 0 and stays usable.
int16_t CcDeleteObject(CCHGDI o) {
    return Guarded(0, [&]() -> int16_t {
        Obj *p = obj(o);
        if (p && p->stock) return 1;
        if (!p || p->selected > 0) return 0;
        *p = Obj{};
        g_freeObjs.push_back(o);
        return 1;
    });
}

int16_t CcGetObjectType(CCHGDI o) {
    return Guarded(0, [&]() -> int16_t {
        Obj *p = obj(o);
        return p ? p->kind : 0;
    });
}

// Counts live objects without the stock ones, so a caller that compares the number before and
// after some work sees what was not deleted.
int32_t CcGdiObjectCount(void) {
    return Guarded(0, [&]() -> int32_t {
        int32_t n = 0;
        for (size_t i = 1; i < g_objs.size(); ++i)
            if (g_objs[i].kind && !g_objs[i].stock) ++n;
        return n;
    });
}

// Like the other setters here, returns the previous value so the caller can put it back; an
// unknown context gives 0.
int16_t CcSetBkMode(CCHDC hdc, int16_t mode) {
    return Guarded(0, [&]() -> int16_t {
        Dc *d = dc(hdc);
        if (!d) return 0;
        int16_t old = d->bkMode;
        d->bkMode = mode;
        return old;
    });
}

int16_t CcGetBkMode(CCHDC hdc) {
    return Guarded(0, [&]() -> int16_t {
        Dc *d = dc(hdc);
        return d ? d->bkMode : 0;
    });
}

CCCOLOR CcSetBkColor(CCHDC hdc, CCCOLOR c) {
    return Guarded(0, [&]() -> CCCOLOR {
        Dc *d = dc(hdc);
        if (!d) return 0;
        CCCOLOR old = d->bkColor;
        d->bkColor = c & 0xFFFFFF;
        return old;
    });
}

CCCOLOR CcGetBkColor(CCHDC hdc) {
    return Guarded(0, [&]() -> CCCOLOR { return dcBkColor(hdc); });
}

CCCOLOR CcSetTextColor(CCHDC hdc, CCCOLOR c) {
    return Guarded(0, [&]() -> CCCOLOR {
        Dc *d = dc(hdc);
        if (!d) return 0;
        CCCOLOR old = d->textColor;
        d->textColor = c & 0xFFFFFF;
        return old;
    });
}

CCCOLOR CcGetTextColor(CCHDC hdc) {
    return Guarded(0, [&]() -> CCCOLOR {
        Dc *d = dc(hdc);
        return d ? d->textColor : 0;
    });
}

int16_t CcSetPolyFillMode(CCHDC hdc, int16_t mode) {
    return Guarded(0, [&]() -> int16_t {
        Dc *d = dc(hdc);
        if (!d) return 0;
        int16_t old = d->fillMode;
        // Anything other than CC_WINDING is stored as CC_ALTERNATE.
        d->fillMode = mode == CC_WINDING ? CC_WINDING : CC_ALTERNATE;
        return old;
    });
}

// Takes effect in CcTextOut; CcDrawText takes its alignment from its own flags.
uint16_t CcSetTextAlign(CCHDC hdc, uint16_t align) {
    return Guarded(0, [&]() -> uint16_t {
        Dc *d = dc(hdc);
        if (!d) return 0;
        uint16_t old = d->align;
        d->align = align;
        return old;
    });
}

int16_t CcMoveTo(CCHDC hdc, int32_t x, int32_t y) {
    return Guarded(0, [&]() -> int16_t {
        Dc *d = dc(hdc);
        if (!d) return 0;
        d->pos = {x, y};
        return 1;
    });
}

int16_t CcLineTo(CCHDC hdc, int32_t x, int32_t y) {
    return Guarded(0, [&]() -> int16_t {
        Dc *d = dc(hdc);
        if (!d) return 0;
        Op op;
        op.kind = OpKind::Line;
        op.pts = {d->pos, {x, y}};
        // Recorded before the position moves, as the Op needs the old position as its start. A
        // zero-length line is recorded too.
        record(*d, op);
        // A line that goes nowhere is not painted; its length of 0 would be the divisor below.
        if (prepare(*d) && !(d->pos.x == x && d->pos.y == y)) {
            // The end point itself is not drawn.
            QPointF a(d->pos.x, d->pos.y), b(x, y);
            double len = std::hypot(b.x() - a.x(), b.y() - a.y());
            // Pulls the end back by one unit along the line: from (0,0) to (10,0) the painter gets
            // (9,0), and from (0,0) to (3,4), of length 5, it gets (2.4,3.2).
            QPointF e = b - (b - a) / len;
            d->painter->drawLine(a, e);
        }
        d->pos = {x, y};
        return 1;
    });
}

int16_t CcRectangle(CCHDC hdc, int32_t l, int32_t t, int32_t r, int32_t b) {
    return Guarded(0, [&]() -> int16_t {
        Dc *d = dc(hdc);
        if (!d) return 0;
        Op op;
        op.kind = OpKind::Rectangle;
        op.rect = {l, t, r, b};
        record(*d, op);
        if (prepare(*d)) d->painter->drawRect(shapeRect(l, t, r, b));
        return 1;
    });
}

int16_t CcRoundRect(CCHDC hdc, int32_t l, int32_t t, int32_t r, int32_t b, int32_t ew, int32_t eh) {
    return Guarded(0, [&]() -> int16_t {
        Dc *d = dc(hdc);
        if (!d) return 0;
        Op op;
        op.kind = OpKind::RoundRect;
        op.rect = {l, t, r, b};
        op.ew = ew;
        op.eh = eh;
        record(*d, op);
        if (prepare(*d)) {
            QRectF rc = shapeRect(l, t, r, b);
            // ew and eh are the full axes of the corner ellipse, so half of each is the radius,
            // limited to half the shape. For 0..10 the width is 9, so ew = 20 gives 4.5 instead of
            // 10.
            double rx = std::min<double>(std::abs(ew) / 2.0, rc.width() / 2.0);
            double ry = std::min<double>(std::abs(eh) / 2.0, rc.height() / 2.0);
            d->painter->drawRoundedRect(rc, rx, ry);
        }
        return 1;
    });
}

int16_t CcEllipse(CCHDC hdc, int32_t l, int32_t t, int32_t r, int32_t b) {
    return Guarded(0, [&]() -> int16_t {
        Dc *d = dc(hdc);
        if (!d) return 0;
        Op op;
        op.kind = OpKind::Ellipse;
        op.rect = {l, t, r, b};
        record(*d, op);
        if (prepare(*d)) d->painter->drawEllipse(shapeRect(l, t, r, b));
        return 1;
    });
}

// Needs at least two points. The painter joins the last point to the first and fills by the
// context's fill mode.
int16_t CcPolygon(CCHDC hdc, const CCPOINT *pts, int32_t n) {
    return Guarded(0, [&]() -> int16_t {
        Dc *d = dc(hdc);
        if (!d || !pts || n < 2) return 0;
        Op op;
        op.kind = OpKind::Polygon;
        op.pts.assign(pts, pts + n);
        record(*d, op);
        if (prepare(*d)) {
            QPolygon poly;
            for (int32_t i = 0; i < n; ++i) poly << QPoint(pts[i].x, pts[i].y);
            d->painter->drawPolygon(poly, d->fillMode == CC_WINDING ? Qt::WindingFill : Qt::OddEvenFill);
        }
        return 1;
    });
}

// Uses the brush passed in, not the selected one, and draws no outline.
int16_t CcFillRect(CCHDC hdc, const CCRECT *rc, CCHGDI brush) {
    return Guarded(0, [&]() -> int16_t {
        Dc *d = dc(hdc);
        Obj *b = obj(brush);
        if (!d || !rc || !b || b->kind != CC_OBJ_BRUSH) return 0;
        Op op;
        op.kind = OpKind::FillRect;
        op.rect = *rc;
        op.brushColor = b->color;
        op.brushNull = b->nullBrush;
        // Pushed directly, because record() would overwrite the brush fields with the context's
        // selected brush.
        if (d->recording) d->ops.push_back(op);
        // Right and bottom are exclusive: 0,0,10,10 fills 10 by 10 pixels. Empty or reversed
        // rectangles are recorded but not painted, and are not swapped as in shapeRect.
        if (d->painter && !b->nullBrush && rc->right > rc->left && rc->bottom > rc->top)
            d->painter->fillRect(QRect(rc->left, rc->top, rc->right - rc->left, rc->bottom - rc->top),
                                 qcolor(b->color));
        return 1;
    });
}

// The point is read according to the context's text alignment. The current position is neither
// used nor changed.
int16_t CcTextOut(CCHDC hdc, int32_t x, int32_t y, const char *text, int32_t len) {
    return Guarded(0, [&]() -> int16_t {
        Dc *d = dc(hdc);
        if (!d || !text) return 0;
        Op op;
        op.kind = OpKind::TextOut;
        op.pts = {{x, y}};
        op.text = bytesOf(text, len);
        op.flags = d->align;
        record(*d, op);
        if (!d->painter) return 1;
        QString s = textOf(text, len);
        QFont f = dcFont(*d);
        QFontMetrics fm(f);
        int w = fm.horizontalAdvance(s);
        int left = x;
        // The centre value is compared whole before the right bit is tested, so bits they may
        // share do not turn centred text into right-aligned text. With x = 100 and a width of 40,
        // centred text starts at 80 and right-aligned text at 60.
        if ((d->align & CC_TA_CENTER) == CC_TA_CENTER) left = x - w / 2;
        else if (d->align & CC_TA_RIGHT) left = x - w;
        int base;
        // The painter places text by its baseline. With y = 50, ascent 12 and descent 4, the
        // baseline is 50 for baseline, 46 for bottom and 62 for top alignment.
        if ((d->align & CC_TA_BASELINE) == CC_TA_BASELINE) base = y;
        else if (d->align & CC_TA_BOTTOM) base = y - fm.descent();
        else base = y + fm.ascent();
        d->painter->setFont(f);
        // The background has to be filled first or it would cover the glyphs.
        if (d->bkMode == CC_OPAQUE)
            d->painter->fillRect(QRect(left, base - fm.ascent(), w, fm.height()), qcolor(d->bkColor));
        d->painter->setPen(qcolor(d->textColor));
        d->painter->drawText(QPoint(left, base), s);
        return 1;
    });
}

int32_t CcDrawText(CCHDC hdc, const char *text, int32_t len, CCRECT *rc, uint32_t flags) {
    return Guarded(0, [&]() -> int32_t {
        Dc *d = dc(hdc);
        if (!d || !text || !rc) return 0;
        QString s = textOf(text, len);
        QSize ext = extent(*d, s);
        // Measuring only: right and bottom are rewritten from left and top, and nothing is
        // recorded or painted.
        if (flags & CC_DT_CALCRECT) {
            rc->right = rc->left + ext.width();
            rc->bottom = rc->top + ext.height();
            return ext.height();
        }
        Op op;
        op.kind = OpKind::DrawText;
        op.rect = *rc;
        op.text = bytesOf(text, len);
        op.flags = flags;
        record(*d, op);
        if (!d->painter) return ext.height();
        int qf = (flags & CC_DT_CENTER) ? Qt::AlignHCenter : (flags & CC_DT_RIGHT) ? Qt::AlignRight : Qt::AlignLeft;
        // Vertical centring and bottom alignment apply to single-line text only; otherwise the
        // text starts at the top and wraps on request.
        if (flags & CC_DT_SINGLELINE)
            qf |= Qt::TextSingleLine | ((flags & CC_DT_VCENTER)  ? Qt::AlignVCenter
                                        : (flags & CC_DT_BOTTOM) ? Qt::AlignBottom
                                                                 : Qt::AlignTop);
        else qf |= Qt::AlignTop | ((flags & CC_DT_WORDBREAK) ? Qt::TextWordWrap : 0);
        QRect r(rc->left, rc->top, rc->right - rc->left, rc->bottom - rc->top);
        // Keeps the clip, font and pen set below from leaking into later drawing; the early return
        // must restore as well.
        d->painter->save();
        if (!(flags & CC_DT_NOCLIP)) {
            if (r.width() <= 0 || r.height() <= 0) {
                d->painter->restore();
                return 0;
            }
            // Intersecting keeps the context's own clip in force, so text cannot spill outside it
            // even if the rectangle does.
            d->painter->setClipRect(r, Qt::IntersectClip);
        } else {
            r = r.normalized();
        }
        d->painter->setFont(dcFont(*d));
        if (d->bkMode == CC_OPAQUE) {
            // Covers only the area the laid-out text occupies, not the whole rectangle.
            QRect br = d->painter->boundingRect(r, qf | Qt::TextDontClip, s);
            d->painter->fillRect(br, qcolor(d->bkColor));
        }
        d->painter->setPen(qcolor(d->textColor));
        d->painter->drawText(r, qf | Qt::TextDontClip, s);
        d->painter->restore();
        return ext.height();
    });
}

// Uses the same measurement as CcDrawText, so both agree for the same font, with or without a
// painter.
int16_t CcGetTextExtent(CCHDC hdc, const char *text, int32_t len, CCSIZE *size) {
    return Guarded(0, [&]() -> int16_t {
        Dc *d = dc(hdc);
        if (!d || !text || !size) return 0;
        QSize e = extent(*d, textOf(text, len));
        size->cx = e.width();
        size->cy = e.height();
        return 1;
    });
}

}  // extern "C"

// Bitmap resources.
namespace {
// Registered pixels, found by module and id together; two modules can use the same id.
struct BitmapRes {
    CCHINST hinst;
    uint16_t id;
    QImage image;
};
std::vector<BitmapRes> g_bitmaps;
}  // namespace

// Bitmaps already loaded stay usable, as each object holds its own QImage.
void cchost::forgetBitmaps(CCHINST hinst) {
    std::erase_if(g_bitmaps, [hinst](const BitmapRes &b) { return b.hinst == hinst; });
}

extern "C" {

int16_t CcRegisterBitmap(CCHINST hinst, uint16_t id, int32_t cx, int32_t cy, const uint32_t *argb) {
    return Guarded(0, [&]() -> int16_t {
        if (cx <= 0 || cy <= 0 || !argb) return 0;
        QImage img(cx, cy, QImage::Format_ARGB32);
        // Copies row by row, 4 bytes per pixel, so the caller's buffer is not needed afterwards.
        // The row offset is computed as size_t to avoid overflowing int for large images.
        for (int y = 0; y < cy; ++y) std::memcpy(img.scanLine(y), argb + (size_t)y * cx, (size_t)cx * 4);
        for (auto &b : g_bitmaps)
            if (b.hinst == hinst && b.id == id) {
                // Replacing affects later loads only; objects loaded before keep the old picture.
                b.image = img;
                return 1;
            }
        g_bitmaps.push_back({hinst, id, img});
        return 1;
    });
}

// Each call makes a new object, which the caller releases with CcDeleteObject. The pixels are
// shared through QImage until one side is modified.
CCHGDI CcLoadBitmap(CCHINST hinst, uint16_t id) {
    return Guarded(0, [&]() -> CCHGDI {
        for (auto &b : g_bitmaps)
            if (b.hinst == hinst && b.id == id) {
                ensureStock();
                CCHGDI h = allocObj(CC_OBJ_BITMAP);
                if (h) g_objs[h].image = b.image;
                return h;
            }
        return 0;
    });
}

int16_t CcGetBitmapSize(CCHGDI bmp, CCSIZE *size) {
    return Guarded(0, [&]() -> int16_t {
        Obj *p = obj(bmp);
        if (!p || p->kind != CC_OBJ_BITMAP || !size) return 0;
        size->cx = p->image.width();
        size->cy = p->image.height();
        return 1;
    });
}

int16_t CcDrawBitmap(CCHDC hdc, int32_t x, int32_t y, CCHGDI bmp) {
    return Guarded(0, [&]() -> int16_t {
        Dc *d = dc(hdc);
        Obj *p = obj(bmp);
        if (!d || !p || p->kind != CC_OBJ_BITMAP) return 0;
        Op op;
        op.kind = OpKind::Bitmap;
        // The recorded rectangle follows from the image size: a 16 by 16 bitmap at (5,5) gives
        // 5,5,21,21.
        op.rect = {x, y, x + p->image.width(), y + p->image.height()};
        // Pen, brush and font play no part in a bitmap, so the Op is stored without them.
        if (d->recording) d->ops.push_back(op);
        if (d->painter) d->painter->drawImage(QPoint(x, y), p->image);
        return 1;
    });
}

}  // extern "C"
