// NodeDraw: shapes by NodeType, caption, text messages, GDI balance, render.
#include <gtest/gtest.h>

#include <QApplication>
#include <QDir>
#include <QImage>
#include <QPalette>
#include <QPixmap>
#include <QWidget>

#include <cstring>
#include <string>
#include <vector>

#include "cchost.h"
#include "cchost_qt.h"
#include "qtapp.h"

// Drives the NodeDraw control through the host API and checks what it paints, answers and frees.
// The fixture loads the control library for the suite and gives each test its own form, on which
// the test creates controls and destroys them before the form goes. Most paint checks use a
// recording context, which turns drawing calls into a list of ops that is compared in order. The
// two rendering tests look at real pixels instead, at points worked out from the same shape
// geometry.
extern "C" const char *__asan_default_options() { return "detect_leaks=0"; }

namespace {

using cchost::Op;
using cchost::OpKind;

const CCCOLOR kBack = CC_RGB(255, 255, 0), kGrey = CC_RGB(128, 128, 128);

void app() { cchost::testing::app(); }

class Node : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        app();
        // The handle is static, so the library is loaded once and shared by the tests of the
        // suite.
        if (!hinst) hinst = CcLoadControlLibrary("libzelpoint.so", 0);
    }
    void SetUp() override {
        // A fatal failure here makes gtest skip the test body, so no test runs without the
        // library.
        ASSERT_NE(hinst, 0) << CcLoadError();
        form = CcCreateForm(nullptr);
    }
    void TearDown() override { CcDestroyWindow(form); }
    // Returns a control that the caller must destroy. A null caption skips the assignment, so the
    // control keeps the state it has when no caption was ever set.
    HCTL make(int w, int h, int16_t type, const char *caption = "Node") {
        HCTL c = CcCreateControl("NodeDraw", form, 0, 0, w, h);
        // This is an EXPECT because gtest's fatal assertions only compile in functions that return
        // void.
        EXPECT_NE(c, 0u);
        CcSetStdProperty(c, CC_STD_BACKCOLOR, kBack);
        CcSetProperty(c, CcFindProperty(c, "NodeType"), 0, type);
        if (caption) CcSetStdProperty(c, CC_STD_CAPTION, (intptr_t)caption);
        return c;
    }
    std::vector<Op> record(HCTL c, int w, int h) {
        CCHDC dc = CcCreateRecordingDC(w, h);
        CcPaintControl(c, dc);
        // The ops are held in a local vector, so the result can be used after the context is
        // deleted.
        std::vector<Op> ops = cchost::recordedOps(dc);
        CcDeleteDC(dc);
        return ops;
    }
    static inline CCHINST hinst = 0;
    CCHWND form = 0;
};

struct Shape {
    OpKind kind;
    std::vector<int> coords;  // rect l,t,r,b (+ ew, eh) or polygon x,y pairs
    CCCOLOR brush;
};

// Flattens an op into the layout of Shape::coords, so one vector comparison covers every kind. A
// five-point polygon gives ten numbers, a RoundRect six (the rectangle, then ew and eh), and an
// Ellipse or DrawText four.
std::vector<int> coordsOf(const Op &op) {
    std::vector<int> v;
    if (op.kind == OpKind::Polygon) {
        for (auto &p : op.pts) {
            v.push_back(p.x);
            v.push_back(p.y);
        }
        return v;
    }
    v = {op.rect.left, op.rect.top, op.rect.right, op.rect.bottom};
    if (op.kind == OpKind::RoundRect) {
        v.push_back(op.ew);
        v.push_back(op.eh);
    }
    return v;
}

TEST_F(Node, ShapesByNodeType) {
    struct Case {
        int16_t type;
        int w, h;
        std::vector<Shape> shapes;
        CCRECT text;
    };
    // The grey shadow comes first and the body is painted over it, 5 pixels smaller each way: at
    // 100 x 80 the body of type 1 ends at 95, 75. The point of type 2 lies at 75 / 2 = 37, and its
    // shadow at 42. The person's shadow moves right only. Its head spans the middle half of the
    // body width (80 gives 20 to 60), and the shoulders run 50 pixels below the control (60 gives
    // 110), while the text rectangle stops at the control's height.
    const Case cases[] = {
        {1,
         100,
         80,
         {{OpKind::RoundRect, {5, 5, 100, 80, 20, 20}, kGrey}, {OpKind::RoundRect, {0, 0, 95, 75, 20, 20}, kBack}},
         {0, 0, 95, 75}},
        {2,
         100,
         80,
         {{OpKind::Polygon, {5, 5, 90, 5, 100, 42, 90, 80, 5, 80}, kGrey},
          {OpKind::Polygon, {0, 0, 85, 0, 95, 37, 85, 75, 0, 75}, kBack}},
         {0, 0, 95, 75}},
        {0,
         85,
         60,
         {{OpKind::Ellipse, {25, 0, 65, 30}, kGrey},
          {OpKind::RoundRect, {5, 30, 85, 110, 40, 40}, kGrey},
          {OpKind::Ellipse, {20, 0, 60, 30}, kBack},
          {OpKind::RoundRect, {0, 30, 80, 110, 40, 40}, kBack}},
         {0, 30, 80, 60}},
        {7,
         85,
         60,  // any other value is the person figure too
         {{OpKind::Ellipse, {25, 0, 65, 30}, kGrey},
          {OpKind::RoundRect, {5, 30, 85, 110, 40, 40}, kGrey},
          {OpKind::Ellipse, {20, 0, 60, 30}, kBack},
          {OpKind::RoundRect, {0, 30, 80, 110, 40, 40}, kBack}},
         {0, 30, 80, 60}},
        {-1,
         9,
         9,  // odd sizes: halving truncates toward zero
         {{OpKind::Ellipse, {6, 0, 8, 5}, kGrey},
          {OpKind::RoundRect, {5, 4, 9, 59, 40, 40}, kGrey},
          {OpKind::Ellipse, {1, 0, 3, 5}, kBack},
          {OpKind::RoundRect, {0, 4, 4, 59, 40, 40}, kBack}},
         {0, 4, 4, 9}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE("NodeType " + std::to_string(c.type));
        HCTL ctl = make(c.w, c.h, c.type);
        std::vector<Op> ops = record(ctl, c.w, c.h);
        // The extra op is the caption, drawn last. The count must be fatal, because the loop below
        // indexes ops by the expected shapes.
        ASSERT_EQ(ops.size(), c.shapes.size() + 1);
        for (size_t i = 0; i < c.shapes.size(); ++i) {
            SCOPED_TRACE(i);
            EXPECT_EQ(ops[i].kind, c.shapes[i].kind);
            EXPECT_EQ(coordsOf(ops[i]), c.shapes[i].coords);
            EXPECT_EQ(ops[i].brushColor, c.shapes[i].brush);
            EXPECT_EQ(ops[i].pen, CcGetStockObject(CC_BLACK_PEN)) << "the context's own pen";
        }
        const Op &t = ops.back();
        EXPECT_EQ(t.kind, OpKind::DrawText);
        EXPECT_EQ(t.text, "Node");
        EXPECT_EQ(t.flags, 0x25u);
        EXPECT_EQ(coordsOf(t), (std::vector<int>{c.text.left, c.text.top, c.text.right, c.text.bottom}));
        EXPECT_EQ(t.bkMode, CC_TRANSPARENT);
        CcDestroyControl(ctl);
    }
}

// Runs each figure with a parent that supplies a background brush and with one that does not,
// since the control must put back the context's objects on both paths.
TEST_F(Node, PaintLeavesTheContextAsItFoundIt) {
    for (bool parentAnswers : {true, false}) {
        SCOPED_TRACE(parentAnswers);
        // The second parent answers 0 to every message, so the control gets no brush from it.
        CCHWND parent =
            parentAnswers ? form : CcCreateForm([](CCHWND, uint16_t, uintptr_t, intptr_t) -> intptr_t { return 0; });
        HCTL ctl = CcCreateControl("NodeDraw", parent, 0, 0, 100, 80);
        CcSetStdProperty(ctl, CC_STD_BACKCOLOR, kBack);
        CcSetStdProperty(ctl, CC_STD_CAPTION, (intptr_t) "x");
        for (int16_t type : {0, 1, 2}) {
            CcSetProperty(ctl, CcFindProperty(ctl, "NodeType"), 0, type);
            CCHDC dc = CcCreateRecordingDC(100, 80);
            CCHGDI own = CcCreateSolidBrush(CC_RGB(0, 0, 255));
            // The blue brush differs from both kBack and the shadow grey, so a body painted with
            // the context's own brush can be told apart.
            CCHGDI stockBrush = CcSelectObject(dc, own);
            const CCHGDI pen = CcGetCurrentObject(dc, CC_OBJ_PEN), font = CcGetCurrentObject(dc, CC_OBJ_FONT);
            // Counted after the test's own brush exists, so a difference can only come from
            // painting.
            const int32_t objects = CcGdiObjectCount();
            CcPaintControl(ctl, dc);
            EXPECT_EQ(CcGdiObjectCount(), objects) << "every object it made was deleted";
            EXPECT_EQ(CcGetCurrentObject(dc, CC_OBJ_PEN), pen);
            EXPECT_EQ(CcGetCurrentObject(dc, CC_OBJ_BRUSH), own);
            EXPECT_EQ(CcGetCurrentObject(dc, CC_OBJ_FONT), font);
            const auto &ops = cchost::recordedOps(dc);
            ASSERT_GE(ops.size(), 2u);
            // The body (after the shadow) uses the parent's brush, or the one the context had.
            const Op &body = ops[type == 0 ? 2 : 1];
            // Types 1 and 2 record shadow then body, so the body is op 1. The person has two
            // shadow shapes, head and shoulders, which puts its first body shape at op 2.
            EXPECT_EQ(body.brushColor, parentAnswers ? kBack : CC_RGB(0, 0, 255));
            // The brush is taken out of the context before it is deleted, as GDI expects of a
            // selected object.
            CcSelectObject(dc, stockBrush);
            CcDeleteObject(own);
            CcDeleteDC(dc);
        }
        CcDestroyControl(ctl);
        // Only the form made in this pass is destroyed here; the fixture's form is left to
        // TearDown.
        if (!parentAnswers) CcDestroyWindow(parent);
    }
}

// Covers three states in turn: no caption, a caption in the font the host gave the window, and a
// caption after that font is taken away.
TEST_F(Node, CaptionFontAndNoCaption) {
    HCTL ctl = make(100, 80, 1, nullptr);
    std::vector<Op> ops = record(ctl, 100, 80);
    for (auto &op : ops) EXPECT_NE(op.kind, OpKind::DrawText) << "nothing drawn without a caption";
    // From here on the caption is the last op recorded, which is why ops.back() gives its font.
    CcSetStdProperty(ctl, CC_STD_CAPTION, (intptr_t) "A");
    const CCHGDI hostFont = (CCHGDI)CcSendMessage(CcControlWindow(ctl), WM_GETFONT, 0, 0);
    ASSERT_NE(hostFont, 0);
    ops = record(ctl, 100, 80);
    EXPECT_EQ(ops.back().font, hostFont);
    // With a zero font handle the text falls back to the context's stock system font.
    CcSendMessage(CcControlWindow(ctl), WM_SETFONT, 0, 0);
    ops = record(ctl, 100, 80);
    EXPECT_EQ(ops.back().font, CcGetStockObject(CC_SYSTEM_FONT));
    CcDestroyControl(ctl);
}

TEST_F(Node, GetText) {
    struct Case {
        const char *caption;
        uintptr_t size;
        intptr_t result;
        const char *text;  // nullptr: the buffer is untouched
    };
    // The size counts the terminating NUL: 4 leaves room for "ABC" and returns 3, and 9 is the
    // smallest size that holds all eight letters. A size of 0 writes nothing at all, while a
    // missing caption with room in the buffer still writes an empty string.
    const Case cases[] = {
        {"ABCDEFGH", 4, 3, "ABC"},
        {"ABCDEFGH", 9, 8, "ABCDEFGH"},
        {"ABCDEFGH", 100, 8, "ABCDEFGH"},
        {"ABCDEFGH", 0, 0, nullptr},
        {nullptr, 4, 0, ""},
        {nullptr, 0, 0, nullptr},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(std::string(c.caption ? c.caption : "(none)") + " " + std::to_string(c.size));
        HCTL ctl = make(50, 50, 1, c.caption);
        CCHWND hw = CcControlWindow(ctl);
        char buf[100];
        // The filler shows whether the control wrote to the buffer, even if only a terminator.
        std::memset(buf, '#', sizeof buf);
        EXPECT_EQ(CcSendMessage(hw, WM_GETTEXT, c.size, (intptr_t)buf), c.result);
        if (c.text) EXPECT_STREQ(buf, c.text);
        else EXPECT_EQ(buf[0], '#');
        // The length is that of the whole caption, whatever size was passed to WM_GETTEXT.
        EXPECT_EQ(CcSendMessage(hw, WM_GETTEXTLENGTH, 0, 0), c.caption ? (intptr_t)std::strlen(c.caption) : 0);
        CcDestroyControl(ctl);
    }
}

TEST_F(Node, NodeTypeRedrawsAtOnceFontDoesNot) {
    HCTL ctl = make(50, 50, 0);
    CCHWND hw = CcControlWindow(ctl);
    const int16_t nodeType = CcFindProperty(ctl, "NodeType");
    // WidgetPaintsTheControlOnItsCanvas passes 12 directly, so it depends on this index.
    EXPECT_EQ(nodeType, 12);
    // Clears the invalid state left by creation and by make(), so what is seen below comes from
    // the changes that follow.
    CcValidateWindow(hw);
    CcSetStdProperty(ctl, CC_STD_FONTSIZE, 1200);
    CcSetStdProperty(ctl, CC_STD_FONTBOLD, -1);
    EXPECT_FALSE(CcIsInvalid(hw, nullptr));
    CcSetProperty(ctl, nodeType, 0, 2);
    int16_t erase = 0;
    EXPECT_TRUE(CcIsInvalid(hw, &erase));
    EXPECT_TRUE(erase);
    intptr_t v = 0;
    EXPECT_EQ(CcGetProperty(ctl, nodeType, 0, &v), 0);
    EXPECT_EQ(v, 2);
    // Only the low 16 bits are kept.
    CcSetProperty(ctl, nodeType, 0, 0x10001);
    CcGetProperty(ctl, nodeType, 0, &v);
    // 0x10001 is 65537, and dropping the bits above the low 16 leaves 1.
    EXPECT_EQ(v, 1);
    CcDestroyControl(ctl);
}

TEST_F(Node, CaptionsAreFreedWithTheControl) {
    HCTL ctl = make(50, 50, 1);
    for (const char *s : {"one", "two", "three"}) CcSetStdProperty(ctl, CC_STD_CAPTION, (intptr_t)s);
    // Strings are counted by the high word of the control handle. It is kept in a local so that
    // the count can still be asked for once the control is gone.
    const uint16_t owner = CC_HIWORD(ctl);
    EXPECT_EQ(CcStringCount(owner), 1) << "each new caption replaces the last";
    CcDestroyControl(ctl);
    EXPECT_EQ(CcStringCount(owner), 0);
}

TEST_F(Node, ModelAndToolboxPictures) {
    HCTL ctl = make(10, 10, 0);
    const CCMODEL *m = CcControlModel(ctl);
    ASSERT_NE(m, nullptr);
    const CCMODEL &model = *m;  // packed: members are read by value
    // EXPECT_EQ takes its arguments by reference, which cannot bind to a packed member, so int()
    // makes a copy first.
    EXPECT_EQ(int(model.usVersion), 0x0200);
    EXPECT_EQ(int(model.fl), 6);
    EXPECT_EQ(int(model.fsClassStyle), 3);
    EXPECT_STREQ(model.npszDefCtlName, "Node");
    EXPECT_STREQ(model.npszClassName, "NodeDraw");
    EXPECT_EQ(int(model.idBmpPalette), 8001);
    EXPECT_EQ(int(model.nDefProp), 3);
    // Default and value property share index 3, which is the caption's index as checked below.
    EXPECT_EQ(int(model.nValueProp), 3);
    EXPECT_EQ(CcPropertyCount(ctl), 22);
    EXPECT_EQ(CcFindStdProperty(ctl, CC_STD_CAPTION), 3);
    EXPECT_EQ(CcFindStdProperty(ctl, 2), 21);
    for (uint16_t id : {8001, 8002, 8004, 8007}) {
        CCHGDI b = CcLoadBitmap(hinst, id);
        EXPECT_NE(b, 0) << id;
        CcDeleteObject(b);
    }
    CcDestroyControl(ctl);
}

TEST_F(Node, OffscreenRenderShowsShapeAndCaption) {
    struct Case {
        int16_t type;
        QPoint body, shadow, outside;
    };
    // The points follow from the 5-pixel shadow. For type 1, x = 97 lies in the strip from 95 to
    // 100 that the body leaves uncovered, and (1, 79) is left of the shadow's start at x = 5. For
    // type 2, y = 78 is below the body's edge at 75. For the person, (40, 15) is inside the head
    // and (1, 1) beside it.
    const Case cases[] = {
        {1, {10, 40}, {97, 40}, {1, 79}}, {2, {10, 40}, {50, 78}, {1, 79}}, {0, {40, 15}, {97, 70}, {1, 1}}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.type);
        HCTL ctl = make(100, 80, c.type, "\x8f\xb3\x94\x46");
        QImage img(100, 80, QImage::Format_RGB32);
        img.fill(Qt::white);
        CCHDC dc = cchost::createImageDc(img);
        CcPaintControl(ctl, dc);
        CcDeleteDC(dc);
        QString file = cchost::testing::artifactPath(QString("nodedraw_%1.png").arg(c.type));
        ASSERT_TRUE(img.save(file));
        // The checks read the saved picture back, so they apply to the very file that is kept as
        // the artifact.
        QImage png(file);
        ASSERT_FALSE(png.isNull());
        EXPECT_EQ(png.pixel(c.body), qRgb(255, 255, 0)) << "body in the back colour";
        EXPECT_EQ(png.pixel(c.shadow), qRgb(128, 128, 128)) << "shadow";
        EXPECT_EQ(png.pixel(c.outside), qRgb(255, 255, 255)) << "outside the shape";
        // Caption pixels: dark, and inside the text rectangle.
        QRect textRect = c.type == 0 ? QRect(0, 40, 95, 40) : QRect(0, 0, 95, 75);
        int dark = 0, outside = 0;
        // Pure black is left out because the shapes are outlined with the black pen and would be
        // counted too. What remains are the nearly black blends, as at smoothed glyph edges.
        for (int y = 0; y < 80; ++y)
            for (int x = 0; x < 100; ++x)
                if (qGray(png.pixel(x, y)) < 60 && png.pixel(x, y) != qRgb(0, 0, 0)) {
                    ++dark;
                    if (!textRect.contains(x, y)) ++outside;
                }
        EXPECT_GT(dark, 5);
        EXPECT_EQ(outside, 0);
        CcDestroyControl(ctl);
    }
}

}  // namespace

namespace {

TEST_F(Node, WidgetPaintsTheControlOnItsCanvas) {
    QWidget canvas;
    canvas.resize(200, 120);
    QPalette pal = canvas.palette();
    pal.setColor(QPalette::Window, Qt::white);
    canvas.setPalette(pal);
    // Without this the palette's white would not be painted, and the check at (5, 5) would have no
    // known background.
    canvas.setAutoFillBackground(true);
    // The canvas is the widget's parent and deletes it at the end of the test body, before
    // TearDown destroys the form.
    auto *w = cchost::ControlWidget::create("NodeDraw", form, &canvas, 20, 10, 100, 80);
    ASSERT_NE(w, nullptr);
    CcSetStdProperty(w->control(), CC_STD_BACKCOLOR, kBack);
    CcSetProperty(w->control(), 12, 0, 1);
    canvas.show();
    QImage img = canvas.grab().toImage();
    // The control sits at (20, 10), so this is its own point (10, 40) and the next is (97, 40),
    // the body and shadow points of the offscreen test for type 1.
    EXPECT_EQ(img.pixel(30, 50), qRgb(255, 255, 0)) << "body";
    EXPECT_EQ(img.pixel(117, 50), qRgb(128, 128, 128)) << "shadow";
    EXPECT_EQ(img.pixel(5, 5), qRgb(255, 255, 255)) << "canvas around it";
    // Moving the control through its properties moves the widget.
    CcSetStdProperty(w->control(), CC_STD_LEFT, 40 * CC_TWIPS_PER_PIXEL);
    EXPECT_EQ(w->x(), 40);
}

}  // namespace
