// The device-context layer: objects, raster conventions, text and recording.
#include <QImage>

#include <functional>

#include "testenv.h"

namespace {

// Draws through the device-context calls and checks the outcome in one of two ways: by the pixels
// of a QImage, or by the list of operations that a recording DC keeps. An image test starts from
// blank(), draws on a DC made over that image, deletes the DC, and only then reads pixels, often
// through inked(). The image tests need the Qt application first, so they call testApp(), or
// testLib(), which calls it in turn. The last test leaves drawing aside and converts Shift-JIS
// bytes to QString and back.
const QRgb kWhite = qRgb(255, 255, 255), kBlack = qRgb(0, 0, 0);

QImage blank(int w = 20, int h = 20) {
    QImage img(w, h, QImage::Format_RGB32);
    img.fill(kWhite);
    return img;
}

// Bounding box of the pixels that are not white.
QRect inked(const QImage &img) {
    // A default QRect is null, and uniting a null rectangle with another gives the other, so the
    // first inked pixel sets the box. An image left wholly white returns an empty rectangle, which
    // is why callers test isEmpty() before they use the centre.
    QRect r;
    for (int y = 0; y < img.height(); ++y)
        for (int x = 0; x < img.width(); ++x)
            if (img.pixel(x, y) != kWhite) r |= QRect(x, y, 1, 1);
    return r;
}

TEST(Gdi, ShapesKeepRightAndBottomEdgesExclusive) {
    testApp();
    struct Case {
        const char *what;
        std::function<void(CCHDC)> draw;
        QRect box;
    };
    // The boxes are written as two QPoints because QRect counts both of those corners as inside. A
    // rectangle drawn from (2,3) to (12,9) covers columns 2 to 11 and rows 3 to 8, so its box ends
    // at (11,8).
    const Case cases[] = {
        {"rectangle", [](CCHDC dc) { CcRectangle(dc, 2, 3, 12, 9); }, QRect(QPoint(2, 3), QPoint(11, 8))},
        {"ellipse", [](CCHDC dc) { CcEllipse(dc, 2, 3, 12, 9); }, QRect(QPoint(2, 3), QPoint(11, 8))},
        {"round rectangle", [](CCHDC dc) { CcRoundRect(dc, 2, 3, 12, 9, 4, 4); }, QRect(QPoint(2, 3), QPoint(11, 8))},
        {"line",
         [](CCHDC dc) {
             CcMoveTo(dc, 1, 5);
             // The end point itself stays undrawn: from x 1 to x 10 the ink covers columns 1 to 9.
             CcLineTo(dc, 10, 5);
         },
         QRect(QPoint(1, 5), QPoint(9, 5))},
        {"fill rect",
         [](CCHDC dc) {
             CCRECT r{4, 4, 8, 6};
             CcFillRect(dc, &r, CcGetStockObject(CC_BLACK_BRUSH));
         },
         QRect(QPoint(4, 4), QPoint(7, 5))},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        QImage img = blank();
        CCHDC dc = cchost::createImageDc(img);
        c.draw(dc);
        CcDeleteDC(dc);
        EXPECT_EQ(inked(img), c.box);
    }
}

TEST(Gdi, PolygonFillModes) {
    testApp();
    // A pentagram: its centre is inside by winding, outside by alternation.
    const CCPOINT star[] = {{20, 2}, {31, 36}, {2, 14}, {38, 14}, {9, 36}};
    for (int16_t mode : {CC_WINDING, CC_ALTERNATE}) {
        QImage img = blank(40, 40);
        CCHDC dc = cchost::createImageDc(img);
        CcSelectObject(dc, CcGetStockObject(CC_BLACK_BRUSH));
        CcSetPolyFillMode(dc, mode);
        CcPolygon(dc, star, 5);
        CcDeleteDC(dc);
        // The outline goes round the centre twice. Winding counts that as inside, while
        // alternation sees an even number of crossings and leaves it white. Comparing two truth
        // values lets one line check both modes.
        EXPECT_EQ(img.pixel(20, 20) == kBlack, mode == CC_WINDING) << mode;
        // This point lies in the top arm, which the outline goes round once, so both modes fill
        // it. It shows that the alternate pass did draw something.
        EXPECT_EQ(img.pixel(20, 8), kBlack) << "a point of the star";
    }
}

TEST(Gdi, ObjectsSelectionAndDeletion) {
    CCHDC dc = CcCreateRecordingDC(10, 10);
    const CCHGDI pen0 = CcGetCurrentObject(dc, CC_OBJ_PEN);
    EXPECT_EQ(pen0, CcGetStockObject(CC_BLACK_PEN));
    EXPECT_EQ(CcGetCurrentObject(dc, CC_OBJ_FONT), CcGetStockObject(CC_SYSTEM_FONT));
    // Later counts are compared with this one, so it does not matter how many objects exist
    // already.
    int32_t count = CcGdiObjectCount();
    CCHGDI pen = CcCreatePen(CC_PS_SOLID, 1, CC_RGB(1, 2, 3));
    EXPECT_EQ(CcGdiObjectCount(), count + 1);
    // Selecting returns the object that was selected before. The old pen has to go back into the
    // DC before the new one can be deleted.
    EXPECT_EQ(CcSelectObject(dc, pen), pen0);
    EXPECT_EQ(CcDeleteObject(pen), 0) << "still selected";
    EXPECT_EQ(CcSelectObject(dc, pen0), pen);
    EXPECT_EQ(CcDeleteObject(pen), 1);
    EXPECT_EQ(CcGdiObjectCount(), count);
    EXPECT_EQ(CcSelectObject(dc, pen), 0) << "a deleted handle";
    // Deleting a stock object reports success and yet does nothing, so code may delete what it got
    // without asking whether it was stock.
    EXPECT_EQ(CcDeleteObject(CcGetStockObject(CC_WHITE_BRUSH)), 1);
    EXPECT_EQ(CcGetObjectType(CcGetStockObject(CC_WHITE_BRUSH)), CC_OBJ_BRUSH) << "stock objects stay";
    CcDeleteDC(dc);
}

TEST(Gdi, RecordingKeepsCallsWithTheirState) {
    CCHDC dc = CcCreateRecordingDC(50, 50);
    CCHGDI brush = CcCreateSolidBrush(CC_RGB(9, 8, 7));
    CCHGDI old = CcSelectObject(dc, brush);
    CcSetPolyFillMode(dc, CC_WINDING);
    const CCPOINT tri[] = {{0, 0}, {10, 0}, {5, 5}};
    CcPolygon(dc, tri, 3);
    CCRECT r{1, 2, 30, 40};
    CcDrawText(dc, "ab", -1, &r, 0x25);
    const auto &ops = cchost::recordedOps(dc);
    // Only the two drawing calls leave an entry. The brush and fill mode set before them show up
    // as fields of the polygon's entry. This is an ASSERT because the lines below index into the
    // list.
    ASSERT_EQ(ops.size(), 2u);
    EXPECT_EQ(ops[0].kind, cchost::OpKind::Polygon);
    EXPECT_EQ(ops[0].pts.size(), 3u);
    EXPECT_EQ(ops[0].brushColor, CC_RGB(9, 8, 7));
    EXPECT_EQ(ops[0].fillMode, CC_WINDING);
    EXPECT_EQ(ops[1].kind, cchost::OpKind::DrawText);
    EXPECT_EQ(ops[1].text, "ab");
    EXPECT_EQ(ops[1].flags, 0x25u);
    CcSelectObject(dc, old);
    CcDeleteObject(brush);
    CcDeleteDC(dc);
}

TEST(Gdi, DrawTextCentresAndClips) {
    testApp();
    CCLOGFONT lf{};
    lf.height = -14;
    CCHGDI font = CcCreateFontIndirect(&lf);
    for (bool noclip : {false, true}) {
        QImage img = blank(60, 30);
        CCHDC dc = cchost::createImageDc(img);
        CCHGDI old = CcSelectObject(dc, font);
        CcSetBkMode(dc, CC_TRANSPARENT);
        CCRECT r{20, 5, 40, 25};
        CcDrawText(dc, "WWWWWW", -1, &r, 0x25 | (noclip ? CC_DT_NOCLIP : 0));
        CcSelectObject(dc, old);
        CcDeleteDC(dc);
        QRect ink = inked(img);
        ASSERT_FALSE(ink.isEmpty());
        // The rectangle runs from 20 to 40 across and 5 to 25 down, so its centre is (30,15). The
        // tolerances leave room for the shapes of the glyphs.
        EXPECT_NEAR(ink.center().x(), 30, 2);
        EXPECT_NEAR(ink.center().y(), 15, 3);
        // The string is wider than the 20 pixel rectangle. Clipped, its ink starts at column 20 or
        // later; unclipped and centred, it spills out to the left.
        if (noclip) EXPECT_LT(ink.left(), 20);
        else EXPECT_GE(ink.left(), 20);
    }
    CcDeleteObject(font);
}

TEST(Gdi, TextAlignmentOfTextOut) {
    testApp();
    QImage img = blank(80, 40);
    CCHDC dc = cchost::createImageDc(img);
    CcSetTextAlign(dc, CC_TA_CENTER | CC_TA_BOTTOM);
    CcTextOut(dc, 40, 30, "Appr", -1);
    CcDeleteDC(dc);
    QRect ink = inked(img);
    ASSERT_FALSE(ink.isEmpty());
    EXPECT_NEAR(ink.center().x(), 40, 2);
    // With bottom alignment y 30 is the lower edge of the text, so even the descenders of "pp" may
    // not pass it. The lower bound of 24 catches text placed too high.
    EXPECT_LE(ink.bottom(), 30);
    EXPECT_GE(ink.bottom(), 24);
}

TEST(Gdi, BitmapResources) {
    TestLib &lib = testLib();
    CCHGDI bmp = CcLoadBitmap(lib.hinst, 8000);
    ASSERT_NE(bmp, 0);
    CCSIZE sz;
    ASSERT_EQ(CcGetBitmapSize(bmp, &sz), 1);
    EXPECT_EQ(sz.cx, 2);
    QImage img = blank(5, 5);
    CCHDC dc = cchost::createImageDc(img);
    CcDrawBitmap(dc, 1, 1, bmp);
    CcDeleteDC(dc);
    // The four source pixels run row by row from the top: red lands at (1,1), green at (2,1) and
    // white at (2,2).
    EXPECT_EQ(img.pixel(1, 1), qRgb(255, 0, 0));
    EXPECT_EQ(img.pixel(2, 2), kWhite);
    EXPECT_EQ(img.pixel(2, 1), qRgb(0, 255, 0));
    EXPECT_EQ(CcLoadBitmap(lib.hinst, 8001), 0);
    CcDeleteObject(bmp);
}

TEST(Sjis, RoundTripAndBadBytes) {
    const char approve[] = "\x8f\xb3\x94\x46";  // two double-byte characters
    QString s = cchost::fromSjis(approve);
    EXPECT_EQ(s.size(), 2);
    EXPECT_EQ(cchost::toSjis(s), QByteArray(approve));
    // The last byte opens a double-byte character that has no second half. Only the first two
    // characters are compared, so what the stray byte turns into is left open.
    EXPECT_EQ(cchost::fromSjis("ab\x8f", 3).left(2), QString("ab")) << "a cut character does not stop decoding";
    EXPECT_EQ(cchost::fromSjis("\xb1", 1).size(), 1) << "half-width kana";
}

}  // namespace
