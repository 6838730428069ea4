// EventDraw: arrow body by Direction, second head, diamond, caption, render.
#include <gtest/gtest.h>

#include <QApplication>
#include <QDir>
#include <QImage>

#include <cstring>
#include <string>
#include <vector>

#include "cchost.h"
#include "cchost_qt.h"
#include "qtapp.h"

// Checks the EventDraw control by building it on an empty form and painting it off screen. One
// group of tests paints into a recording context and compares the drawing calls with points worked
// out by hand; the other paints into an image and looks at pixels. The fixture loads the control
// library once for the suite and gives each test a fresh form, while make and record do the set-up
// and painting that the tests share. The hook on this line turns leak detection off when the
// program runs under AddressSanitizer.
extern "C" const char *__asan_default_options() { return "detect_leaks=0"; }

namespace {

using cchost::Op;
using cchost::OpKind;

const CCCOLOR kBack = CC_RGB(0, 128, 255), kWhite = CC_RGB(255, 255, 255);

void app() { cchost::testing::app(); }

std::vector<int> pointsOf(const Op &op) {
    std::vector<int> v;
    for (auto &p : op.pts) {
        v.push_back(p.x);
        v.push_back(p.y);
    }
    return v;
}

// The library handle is static and outlives the single tests; the form is made and destroyed
// around each one.
class Event : public ::testing::Test {
protected:
    // The application must exist before the library is loaded. A failed load leaves hinst at 0,
    // which SetUp then reports for each test with the loader's message.
    static void SetUpTestSuite() {
        app();
        if (!hinst) hinst = CcLoadControlLibrary("libzellink.so", 0);
    }
    void SetUp() override {
        ASSERT_NE(hinst, 0) << CcLoadError();
        form = CcCreateForm(nullptr);
    }
    void TearDown() override { CcDestroyWindow(form); }
    // Sets a back colour unlike white or black so that body, canvas and caption can be told apart.
    // The default caption has a space at both ends to show that the text is drawn untrimmed. With
    // a null caption the property is not set at all.
    HCTL make(int w, int h, int16_t dir, int16_t synchro, int16_t cond, const char *caption = " Issue ") {
        HCTL c = CcCreateControl("EventDraw", form, 0, 0, w, h);
        EXPECT_NE(c, 0u);
        CcSetStdProperty(c, CC_STD_BACKCOLOR, kBack);
        CcSetProperty(c, CcFindProperty(c, "Direction"), 0, dir);
        CcSetProperty(c, CcFindProperty(c, "Synchro"), 0, synchro);
        CcSetProperty(c, CcFindProperty(c, "Condition"), 0, cond);
        if (caption) CcSetStdProperty(c, CC_STD_CAPTION, (intptr_t)caption);
        return c;
    }
    // Returns the drawing calls by value and fetches them while the context still exists, as it is
    // deleted before the return.
    std::vector<Op> record(HCTL c, int w, int h) {
        CCHDC dc = CcCreateRecordingDC(w, h);
        CcPaintControl(c, dc);
        std::vector<Op> ops = cchost::recordedOps(dc);
        CcDeleteDC(dc);
        return ops;
    }
    static inline CCHINST hinst = 0;
    CCHWND form = 0;
};

TEST_F(Event, BodyHeadDiamondAndTextRectangle) {
    struct Case {
        int16_t dir, synchro, cond;
        std::vector<int> body, head, diamond;  // empty: not drawn
        CCRECT text;
    };
    // Worked out for a 100 by 40 label with its inset of 2, so L 2, T 2, R 98, B 38, and in the
    // order paint lists the points. The right arrow begins at (R - 20, B), which is (78, 38), and
    // ends at its tip (98, 20).
    const std::vector<int> right = {78, 38, 78, 28, 2, 28, 2, 12, 78, 12, 78, 2, 98, 20};
    const std::vector<int> left = {22, 2, 22, 12, 98, 12, 98, 28, 22, 28, 22, 38, 2, 20};
    const std::vector<int> bar = {2, 9, 98, 9, 98, 31, 2, 31};
    // The case with Direction 2 sets Synchro as well and expects no head, since a bar has none; -3
    // shows that a negative Direction also gives the bar.
    const Case cases[] = {
        {0, 0, 0, right, {}, {}, {2, 12, 78, 28}},
        {0, 1, 0, right, {68, 2, 88, 20, 68, 38}, {}, {2, 12, 78, 28}},
        {0, 0, 1, right, {}, {40, 28, 2, 20, 40, 12, 78, 20}, {2, 12, 78, 28}},
        {0, 1, 1, right, {68, 2, 88, 20, 68, 38}, {40, 28, 2, 20, 40, 12, 78, 20}, {2, 12, 78, 28}},
        {1, 1, 1, left, {32, 2, 12, 20, 32, 38}, {60, 28, 22, 20, 60, 12, 98, 20}, {22, 12, 98, 28}},
        {2, 1, 1, bar, {}, {50, 28, 12, 20, 50, 12, 88, 20}, {2, 12, 98, 28}},
        {-3, 0, 0, bar, {}, {}, {2, 12, 98, 28}},
        {0, 2, 2, right, {}, {}, {2, 12, 78, 28}},  // only the value 1 adds marks
    };
    for (const Case &c : cases) {
        SCOPED_TRACE("Direction " + std::to_string(c.dir) + " Synchro " + std::to_string(c.synchro) + " Condition " +
                     std::to_string(c.cond));
        HCTL ctl = make(100, 40, c.dir, c.synchro, c.cond);
        std::vector<Op> ops = record(ctl, 100, 40);
        // Body and caption make 2, and each mark adds 1, so an arrow with head and diamond expects
        // 4. Stopping on a mismatch keeps the indexing below within the list.
        size_t expected = 2 + !c.head.empty() + !c.diamond.empty();
        ASSERT_EQ(ops.size(), expected);
        size_t i = 0;
        const Op &body = ops[i++];
        EXPECT_EQ(pointsOf(body), c.body);
        EXPECT_EQ(body.brushColor, kBack);
        EXPECT_EQ(body.penColor, kBack) << "outline in the context's back colour";
        EXPECT_EQ(body.penWidth, 1);
        EXPECT_EQ(body.fillMode, CC_WINDING);
        if (!c.head.empty()) {
            const Op &head = ops[i++];
            EXPECT_EQ(pointsOf(head), c.head);
            // The handles themselves are compared: the second head reuses the pen and brush
            // already selected for the body.
            EXPECT_EQ(head.pen, body.pen);
            EXPECT_EQ(head.brush, body.brush);
        }
        if (!c.diamond.empty()) {
            const Op &dia = ops[i++];
            EXPECT_EQ(pointsOf(dia), c.diamond);
            EXPECT_EQ(dia.brushColor, kWhite);
            EXPECT_EQ(dia.penColor, kWhite);
        }
        const Op &t = ops[i];
        EXPECT_EQ(t.kind, OpKind::DrawText);
        // The flags for a single line centred both ways, without CC_DT_NOCLIP, because the band
        // from 12 to 28 is tall enough at this size.
        EXPECT_EQ(t.flags, 0x25u);
        EXPECT_EQ(t.text, " Issue ");
        EXPECT_EQ(t.rect.left, c.text.left);
        EXPECT_EQ(t.rect.top, c.text.top);
        EXPECT_EQ(t.rect.right, c.text.right);
        EXPECT_EQ(t.rect.bottom, c.text.bottom);
        CcDestroyControl(ctl);
    }
}

// Runs with and without the diamond because that branch creates and selects a brush and a pen of
// its own.
TEST_F(Event, PaintLeavesTheContextAsItFoundIt) {
    for (int16_t cond : {0, 1}) {
        HCTL ctl = make(100, 40, 0, 1, cond);
        CCHDC dc = CcCreateRecordingDC(100, 40);
        const CCHGDI pen = CcGetCurrentObject(dc, CC_OBJ_PEN), brush = CcGetCurrentObject(dc, CC_OBJ_BRUSH),
                     font = CcGetCurrentObject(dc, CC_OBJ_FONT);
        // Counted after the control and context exist, so that a difference can come only from
        // painting.
        const int32_t objects = CcGdiObjectCount();
        CcPaintControl(ctl, dc);
        EXPECT_EQ(CcGdiObjectCount(), objects);
        EXPECT_EQ(CcGetCurrentObject(dc, CC_OBJ_PEN), pen);
        EXPECT_EQ(CcGetCurrentObject(dc, CC_OBJ_BRUSH), brush);
        EXPECT_EQ(CcGetCurrentObject(dc, CC_OBJ_FONT), font);
        CcDeleteDC(dc);
        CcDestroyControl(ctl);
    }
}

TEST_F(Event, PropertiesRedrawAtOnceFontWaits) {
    HCTL ctl = make(100, 40, 0, 0, 0);
    CCHWND hw = CcControlWindow(ctl);
    struct Case {
        const char *name;
        int16_t index;
    };
    for (Case c : {Case{"Direction", 12}, Case{"Synchro", 21}, Case{"Condition", 22}}) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(CcFindProperty(ctl, c.name), c.index);
        // Clears the invalid state left by creation or the previous round; otherwise the check
        // after the property change would pass by itself.
        CcValidateWindow(hw);
        EXPECT_EQ(CcSetProperty(ctl, c.index, 0, 1), 0);
        EXPECT_TRUE(CcIsInvalid(hw, nullptr));
        intptr_t v = 0;
        CcGetProperty(ctl, c.index, 0, &v);
        EXPECT_EQ(v, 1);
    }
    CcValidateWindow(hw);
    CcSetStdProperty(ctl, CC_STD_FONTNAME, (intptr_t) "IPAGothic");
    // Unlike the three properties above, a new font name does not invalidate the window by itself.
    EXPECT_FALSE(CcIsInvalid(hw, nullptr));
    // The entries of kProps without the closing null.
    EXPECT_EQ(CcPropertyCount(ctl), 24);
    char buf[4];
    // Four bytes hold three characters and the terminator, and the returned length leaves the
    // terminator out.
    EXPECT_EQ(CcSendMessage(hw, WM_GETTEXT, sizeof buf, (intptr_t)buf), 3);
    EXPECT_STREQ(buf, " Is");
    // Taken from the handle before the control is destroyed, so its strings can still be counted
    // afterwards.
    const uint16_t owner = CC_HIWORD(ctl);
    CcDestroyControl(ctl);
    EXPECT_EQ(CcStringCount(owner), 0) << "the last caption goes with the control";
}

// Darkest-text pixels of a render: caption strokes (the body is blue, the
// outline its own colour, the canvas white).
int captionPixels(const QImage &img) {
    // The limit of 40 separates the colours: qGray gives 103 for the blue body, (128 * 16 + 255 *
    // 5) / 32, and 255 for white, so only near-black strokes count.
    int n = 0;
    for (int y = 0; y < img.height(); ++y)
        for (int x = 0; x < img.width(); ++x)
            if (qGray(img.pixel(x, y)) < 40) ++n;
    return n;
}

// The image is filled first because the control paints only its arrow and a new QImage holds
// undefined pixels.
QImage render(HCTL ctl, int w, int h) {
    QImage img(w, h, QImage::Format_RGB32);
    img.fill(Qt::white);
    CCHDC dc = cchost::createImageDc(img);
    CcPaintControl(ctl, dc);
    CcDeleteDC(dc);
    return img;
}

TEST_F(Event, CaptionStaysVisibleAtEveryZoom) {
    // The designer's label of 900 by 700 twips at 100, 75 and 50 per cent.
    struct Case {
        int zoom, w, h;
    };
    // At 15 twips to the pixel, 900 by 700 is 60 by 47 after rounding, then 45 by 35 and 30 by 23.
    // Only the last is too low for the shaft band and takes the whole-label rectangle.
    for (Case c : {Case{100, 60, 47}, Case{75, 45, 35}, Case{50, 30, 23}}) {
        SCOPED_TRACE(c.zoom);
        HCTL ctl = make(c.w, c.h, 0, 0, 0, "Iss");
        std::vector<Op> ops = record(ctl, c.w, c.h);
        ASSERT_FALSE(ops.empty());
        const Op &t = ops.back();
        ASSERT_EQ(t.kind, OpKind::DrawText);
        EXPECT_LT(t.rect.top, t.rect.bottom) << "never inside out";
        EXPECT_LT(t.rect.left, t.rect.right);
        EXPECT_GT(captionPixels(render(ctl, c.w, c.h)), 5);
        CcDestroyControl(ctl);
    }
}

TEST_F(Event, OffscreenRenderShowsArrowMarksAndCaption) {
    HCTL ctl = make(100, 40, 0, 1, 1, "Go");
    // The picture is saved and read back, so the checks below look at what the file holds.
    QImage img = render(ctl, 100, 40);
    QString file = cchost::testing::artifactPath("eventdraw.png");
    ASSERT_TRUE(img.save(file));
    QImage png(file);
    ASSERT_FALSE(png.isNull());
    const QRgb blue = qRgb(0, 128, 255), white = qRgb(255, 255, 255);
    // The points avoid the other shapes: at x 10 the diamond covers only about y 18 to 22, so y 15
    // still shows the shaft, while (70, 20) lies inside its right tip at 78.
    EXPECT_EQ(png.pixel(10, 15), blue) << "shaft";
    EXPECT_EQ(png.pixel(80, 5), blue) << "head";
    EXPECT_EQ(png.pixel(10, 5), white) << "above the shaft";
    EXPECT_EQ(png.pixel(99, 39), white) << "outside the inset";
    EXPECT_EQ(png.pixel(70, 20), white) << "the diamond's right tip region";
    // Caption pixels inside the text rectangle (2, 12)-(78, 28) only.
    int inside = 0, outside = 0;
    // QRect takes a width and height, so 76 by 16 covers x 2 to 77 and y 12 to 27, leaving out the
    // right and bottom edges as the text rectangle does.
    for (int y = 0; y < 40; ++y)
        for (int x = 0; x < 100; ++x)
            if (qGray(png.pixel(x, y)) < 40) (QRect(2, 12, 76, 16).contains(x, y) ? inside : outside)++;
    EXPECT_GT(inside, 5);
    EXPECT_EQ(outside, 0);
    CcDestroyControl(ctl);
}

}  // namespace
