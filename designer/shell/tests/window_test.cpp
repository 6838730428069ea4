// The main window on the fixture definition: start-up, the drawn canvas,
// the Setting dialog and the ways the program ends.
#include <gtest/gtest.h>

#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QFontMetrics>
#include <QGuiApplication>
#include <QScreen>
#include <QImage>
#include <QPushButton>
#include <QScrollBar>
#include <QTimer>
#include <cmath>
#include <cstring>
#include <filesystem>

#include "cchost_qt.h"
#include "doubles.h"
#include "fixedtext.h"
#include "fmdfixture.h"
#include "labels.h"
#include "mainwindow.h"
#include "qtapp.h"
#include "setting.h"
#include "sjis.h"
#include "windowtest.h"

using namespace zeldesk;
using fixture::TempDir;
using zeldesk::testing::ScriptedServices;

// Qt and fontconfig keep caches until exit.
extern "C" const char *__asan_default_options() { return "detect_leaks=0"; }

namespace {

using cchost::testing::app;

// ZELDESK_FIXTURE_DIR has to be a string literal macro, because the file name is joined to it at
// compile time.
std::string fixtureFile() { return ZELDESK_FIXTURE_DIR "/sample.fmd"; }

// Adds call counters to the shared harness, which supplies the window w, the definition def, the
// folder dir, the settings path ini, the doubles in svc and the recorded updates. The callbacks
// capture this, so a Window must stay where it was built and not be copied or moved.
struct Window : windowtest::WindowHarness {
    int ended = 0, terms = 0;

    explicit Window(const std::string &iniText = "") : WindowHarness(iniText) {
        w->endProgram = [this] { ++ended; };
        // The comma operator counts the call and then yields 0, so the program sees a return code
        // of 0 whatever the count is.
        w->ZELIVBLedraTerm = [this] { return static_cast<int16_t>(++terms, 0); };
    }
    // Start-up is separate from construction so that a test can first put files into the folder;
    // an empty cmd stands for a start without a command line.
    void start(const std::string &cmd = fixtureFile()) { w->startUp(cmd); }
    std::string ini_(const char *key) { return ProfileFile(ini).lookup("ZELDESK", key).value_or("<none>"); }
};

// Builds the window by hand, since the harness always works with a settings file. The locals are
// destroyed in reverse order, so the window goes before the definition and the doubles it was
// given, and ControlsFirst goes last.
TEST(MainWindow, WithoutASettingsFolderItRunsOnDefaultsAndSaysSoOnce) {
    windowtest::ControlsFirst first;
    TempDir dir;
    Definition def;
    BoundZeldLib zeld;
    ScriptedServices svc;
    MainWindow w(def, zeld, svc.services(), "", dir.path.string() + "/");
    // Stubbed so that no step of the window can end the test program or a real session.
    w.endProgram = [] {};
    w.ZELIVBLedraTerm = [] { return int16_t(0); };
    w.startUp(fixtureFile());
    ASSERT_EQ(svc.messages.asked.size(), 1u);
    EXPECT_EQ(svc.messages.asked[0].text, MainWindow::kNoSettingsFolder);
    EXPECT_EQ(svc.messages.asked[0].caption, "ZELDESK");
    EXPECT_EQ(def.DefinitionHeader.sNumNode, 5);
    EXPECT_EQ(w.settings().NodeLabelWidth, 1000) << "defaults";
    // Saving must neither raise a second message nor leave a file behind, so the count stays at 1
    // and the folder stays empty.
    w.SaveWindowSettings();
    EXPECT_EQ(svc.messages.asked.size(), 1u) << "settings not kept are no failed writes";
    EXPECT_TRUE(std::filesystem::is_empty(dir.path));
}

// Positions are in units of 15 to the pixel. The expected places are worked out from the layout
// numbers in the definition, so the checks hold as long as the grid steps and the default sizes
// do.
TEST(MainWindow, StartUpDrawsTheFixture) {
    Window h;
    h.start();
    Definition &d = h.def;
    EXPECT_EQ(h.w->objectName(), "ZELDESK");
    EXPECT_EQ(h.w->windowTitle(), "Purchase Order");
    EXPECT_EQ(d.CurrentFN, fixtureFile());
    EXPECT_EQ(d.DefaultFMD, h.dir.path.string() + "/ZELDESK0.FMD");
    EXPECT_EQ(h.w->settings().ShowDaysAndHours, 1);
    ASSERT_EQ(d.DefinitionHeader.sNumNode, 5);
    ASSERT_EQ(d.DefinitionHeader.sNumControl, 7);

    // Node boxes at the grid of their layout numbers.
    const int types[] = {0, 0, 1, 2, 0};
    // Records and labels are numbered from 1 but the types array from 0, hence k - 1 below.
    for (int k = 1; k <= 5; ++k) {
        const FmdNodeDef &n = d.NodeDefs(k);
        LabelElement *box = h.c().NodeLabel(k);
        ASSERT_NE(box, nullptr);
        // The column step of 3500 is the box width 1000 plus 2200 and 300, so column 1 starts at
        // 700 + 3500 = 4200.
        EXPECT_FLOAT_EQ(box->left, 700.0f + n.sColumn * 3500.0f) << k;
        EXPECT_FLOAT_EQ(box->top, 500.0f + n.sSibling * 2200.0f) << k;
        EXPECT_FLOAT_EQ(box->width, 1000);
        EXPECT_FLOAT_EQ(box->height, 900);
        EXPECT_TRUE(box->visible && label::visible(box->ctl));
        EXPECT_EQ(label::caption(box->ctl), fieldText(n.szComment));
        EXPECT_EQ(label::property(box->ctl, "NodeType"), types[k - 1]);
        EXPECT_EQ(label::backColour(box->ctl), CC_RGB(0, 255, 255));
        // The widget is placed in whole pixels, each value rounded by itself: 1000 / 15 = 66.67
        // gives 67, 900 / 15 gives 60, and a left of 700 gives 47.
        EXPECT_EQ(box->widget->geometry(), QRect(std::lround(box->left / 15), std::lround(box->top / 15), 67, 60));
    }
    EXPECT_EQ(d.NodeDefs(1).sColumn, 0);
    EXPECT_EQ(d.NodeDefs(2).sColumn, 1);
    // Both sides are turned into QString first, so characters are compared and not the bytes of
    // two different encodings.
    EXPECT_EQ(fromSjis(label::caption(h.c().NodeLabel(5)->ctl)), QString::fromUtf8("\xe9\x83\xa8\xe9\x95\xb7"));

    // Route labels: captions by the from-node's kind, the marks, the direction.
    struct Route {
        // The captions carry a blank on either side, which belongs to the text. Direction 2 goes
        // with route 7, the loop, whose label is drawn as a bar.
        const char *caption;
        int synchro, condition, direction;
    } routes[] = {{" Issue ", 0, 0, 0}, {" Approve ", 1, 0, 0}, {" Reject ", 0, 0, 1}, {" 2 ", 0, 0, 0},
                  {" 1 ", 0, 0, 0},     {" Approve ", 1, 1, 0}, {" Approve ", 0, 0, 2}};
    for (int k = 1; k <= 7; ++k) {
        LabelElement *L = h.c().ControlLabel(k);
        ASSERT_NE(L, nullptr);
        EXPECT_EQ(label::caption(L->ctl), routes[k - 1].caption) << k;
        EXPECT_EQ(label::property(L->ctl, "Synchro"), routes[k - 1].synchro) << k;
        EXPECT_EQ(label::property(L->ctl, "Condition"), routes[k - 1].condition) << k;
        EXPECT_EQ(label::property(L->ctl, "Direction"), routes[k - 1].direction) << k;
        EXPECT_FLOAT_EQ(L->width, 1100);
        EXPECT_FLOAT_EQ(L->height, 700);
        EXPECT_EQ(label::backColour(L->ctl), CC_RGB(0, 255, 0));
    }
    // Route 1 sits centred in the gap, on the middle height of the lower box.
    LabelElement *F = h.c().NodeLabel(1), *T = h.c().NodeLabel(2), *L = h.c().ControlLabel(1);
    // With node 1 in column 0 and node 2 in column 1, the gap runs from 1700 to 4200. The label
    // takes 1100 of those 2500, and half of the remaining 1400 puts its left edge at 1700 + 700 =
    // 2400.
    EXPECT_FLOAT_EQ(L->left, F->left + F->width + ((T->left - (F->left + F->width)) - 1100) / 2);
    // 450 is half the node height and 350 half the label height, so the two middles line up; each
    // lane then moves the label 770 further down.
    EXPECT_FLOAT_EQ(L->top, std::max(F->top, T->top) + 450 - 350 + d.ControlDefs(1).sLane * 770.0f);
    LineElement *l1 = h.c().Line(1, 1), *l2 = h.c().Line(2, 1);
    EXPECT_TRUE(l1->visible && l2->visible);
    EXPECT_FLOAT_EQ(l1->x1, F->left + F->width);
    EXPECT_FLOAT_EQ(l1->x2, L->left);
    // The second line stops 10 units short of the box it leads to, while the first one touches
    // both of its ends exactly.
    EXPECT_FLOAT_EQ(l2->x2, T->left - 10);
    EXPECT_EQ(l1->colour, CC_RGB(0, 255, 0));
    EXPECT_FALSE(h.c().Circle1(1)->visible);

    // The loop: a bar-shaped label one and a half node heights below the top, an oval.
    LabelElement *N5 = h.c().NodeLabel(5), *L7 = h.c().ControlLabel(7);
    EXPECT_FLOAT_EQ(L7->top, N5->top + 1350 + d.ControlDefs(7).sLane * 770.0f);
    // The label is 1100 wide and the node 1000, so 50 units to the left centres it under the box.
    EXPECT_FLOAT_EQ(L7->left, N5->left - 50);
    ShapeElement *loop = h.c().Circle1(7);
    EXPECT_TRUE(loop->visible);
    EXPECT_EQ(loop->shape, 2);
    // The oval starts 2 units above the bottom edge of the node and reaches down to the top of the
    // label, so its height depends on where the label was put.
    EXPECT_FLOAT_EQ(loop->top, N5->top + 900 - 2);
    EXPECT_FLOAT_EQ(loop->height, L7->top - loop->top);
    // A loop is drawn by its oval alone; none of the four line elements of the route may show.
    for (int j = 1; j <= 4; ++j) EXPECT_FALSE(h.c().Line(j, 7)->visible);

    EXPECT_EQ(h.c().backColour(), CC_RGB(255, 255, 255));
    // The fixture is larger than the canvas in both directions, so both bars need a range.
    EXPECT_GT(h.c().HScroll1()->maximum(), 0);
    EXPECT_GT(h.c().VScroll1()->maximum(), 0);
    EXPECT_EQ(h.c().HScroll1()->objectName(), "HScroll1");
}

TEST(MainWindow, ZoomScrollAndLanesMoveTheLabels) {
    Window h;
    h.start();
    RouteCanvas &c = h.c();
    LabelElement *n2 = c.NodeLabel(2);
    const float left = n2->left, top = n2->top;
    // settings() gives access to the live values, and nothing moves until the next placing call.
    // Nodes go first, because route labels are positioned from the node boxes; -1 asks for all
    // records where a number picks a single one.
    h.w->settings().ZoomRate = 50;
    c.PlaceNodes(-1);
    c.DrawRoutes(-1);
    EXPECT_FLOAT_EQ(n2->left, left / 2);
    EXPECT_FLOAT_EQ(n2->top, top / 2);
    EXPECT_FLOAT_EQ(n2->width, 500);
    EXPECT_FLOAT_EQ(c.ControlLabel(1)->height, 350);
    h.w->settings().ZoomRate = 100;
    // One scroll step is worth 10 units, so a value of 100 moves the boxes 1000 to the left at any
    // zoom.
    c.HScroll1()->setValue(100);
    c.PlaceNodes(-1);
    EXPECT_FLOAT_EQ(n2->left, left - 1000) << "the scroll offset is not zoomed";
    c.HScroll1()->setValue(0);
    c.PlaceNodes(-1);

    // Two routes between the same nodes in lanes 0 and 1.
    h.def.ControlDefs(1).sLane = 0;
    // Route 1 is drawn twice, once in each lane, and only that route is redrawn. The difference of
    // the two tops is then the lane step alone, whatever the nodes' heights are.
    c.DrawRoutes(1);
    float top0 = c.ControlLabel(1)->top;
    h.def.ControlDefs(1).sLane = 1;
    c.DrawRoutes(1);
    EXPECT_NEAR(c.ControlLabel(1)->top - top0, 770, 0.01);
}

// Approvers N1..Nn joined by routes: a chain N1 -> N2 -> ... -> Nn, or a fan
// from N1 to every other node.
void writeRouteFile(const std::string &path, int n, bool chain) {
    // The file is built with a definition and doubles of its own, so nothing leaks into the window
    // that later loads it.
    Definition d;
    BoundZeldLib zeld;
    zeldesk::testing::ScriptedMessageBoxes messages;
    zeldesk::testing::RecordingCanvas canvas;
    ErrorReport errors(zeld, messages);
    setField(d.DefinitionHeader.szTitle, chain ? "Chain" : "Fan");
    for (int i = 1; i <= n; ++i) {
        d.AddPersonRecord();
        d.AddNodeRecord();
        // Record i must exist before it can be filled, so person and node are added first, one of
        // each per round, which keeps their numbers equal.
        FmdNodeDef &node = d.NodeDefs(i);
        setField(node.szNodeType, "P");
        setField(node.szComment, "N" + std::to_string(i));
        // The whole field is copied byte for byte, padding included, so the node refers to its
        // person by exactly the stored name.
        std::memcpy(node.szNodeIs, d.PersonDefs(i).szPersonName, sizeof node.szNodeIs);
    }
    for (int i = 2; i <= n; ++i) {
        d.AddControlRecord();
        // Route i - 1 leads to node i, so n nodes get n - 1 routes. For n = 3 the chain has N1 to
        // N2 and N2 to N3, the fan N1 to N2 and N1 to N3.
        FmdControlDef &r = d.ControlDefs(i - 1);
        std::memcpy(r.szFromNode, d.NodeDefs(chain ? i - 1 : 1).szNodeName, sizeof r.szFromNode);
        std::memcpy(r.szToNode, d.NodeDefs(i).szNodeName, sizeof r.szToNode);
        r.sSynchro = 1;
    }
    d.CurrentFN = path;
    d.NeedToSave = True;
    // A failed ASSERT leaves only this helper, not the test that called it; the caller notices a
    // missing file through its own check of the node count.
    ASSERT_EQ(DefinitionFile(d, zeld, canvas, errors, messages).WriteDefinitionFile(), WriteOutcome::Written);
}

TEST(MainWindow, ScrollBarsReachTheWholeRouteAtEveryZoom) {
    struct Case {
        // The chain stretches the diagram sideways and the fan downwards, so each case puts one of
        // the two bars to the test. With one column per node, node 300 would start at 700 + 299 *
        // 3500 = 1047200 units.
        const char *name;
        int nodes;
        bool chain;
    } cases[] = {{"300 nodes in a row", 300, true}, {"120 rows", 120, false}};
    for (const Case &k : cases) {
        SCOPED_TRACE(k.name);
        Window h;
        std::string file = h.dir.file("wide.fmd");
        writeRouteFile(file, k.nodes, k.chain);
        h.start(file);
        ASSERT_EQ(h.def.DefinitionHeader.sNumNode, k.nodes);
        // The canvas gets its final size only when the window is shown and its events have run;
        // the sizes read below would be wrong before that.
        h.w->show();
        QApplication::processEvents();
        RouteCanvas &c = h.c();
        // With both bars at their ends the last node lies wholly in the
        // client area, near its far edge; back at 0 the first is at the origin.
        auto expectTheEndsReached = [&](float zoom) {
            // Pixels become units, less 255 units or 17 pixels: a canvas 600 pixels wide leaves
            // 9000 - 255 = 8745.
            const float clientW = static_cast<float>(c.width() * 15 - 255);
            const float clientH = static_cast<float>(c.height() * 15 - 255);
            // No placing call follows, so moving a bar must by itself bring the boxes to their new
            // places.
            c.HScroll1()->setValue(c.HScroll1()->maximum());
            c.VScroll1()->setValue(c.VScroll1()->maximum());
            const LabelElement *last = c.NodeLabel(k.nodes);
            EXPECT_GE(last->top, 0);
            EXPECT_LE(last->top + last->height, clientH);
            EXPECT_GE(last->left, 0);
            EXPECT_LE(last->left + last->width, clientW);
            // The upper limits alone would also pass with a range that runs far past the route.
            // This lower limit catches that, and it is checked only along the direction in which
            // the case is long.
            if (k.chain) {
                EXPECT_GT(last->left + last->width, clientW / 2) << "the range ends at the route's end";
            } else {
                EXPECT_GT(last->top + last->height, clientH / 2) << "the range ends at the route's end";
            }
            c.HScroll1()->setValue(0);
            c.VScroll1()->setValue(0);
            // The left margin is zoomed like the rest, so at 50 percent the first box starts at
            // 350.
            EXPECT_FLOAT_EQ(c.NodeLabel(1)->left, 700.0f * zoom);
        };
        // The first check takes the ranges as start-up left them, before any placing call from the
        // test.
        expectTheEndsReached(1);
        for (int16_t zoom : {100, 75, 50}) {
            SCOPED_TRACE(zoom);
            h.w->settings().ZoomRate = zoom;
            // The ranges depend on the zoom, so the ends are read again only after the nodes have
            // been placed at the new rate.
            c.PlaceNodes(-1);
            c.DrawRoutes(-1);
            expectTheEndsReached(zoom / 100.0f);
        }
        // The zoom is still 50 from the last round, hence 0.5 below. The ranges must follow the
        // larger client area without a placing call.
        h.w->resize(h.w->width() + 200, h.w->height() + 100);
        QApplication::processEvents();
        expectTheEndsReached(0.5f);
    }
}

TEST(MainWindow, TheSampleCaptionsShowWholeWithTheDefaults) {
    Window h;
    h.start();
    // The font as the control host makes it: points at 96 pixels per inch.
    auto metrics = [](const FontChoice &f) {
        QFont q(QString::fromLatin1(f.name.c_str()));
        // At 96 pixels per inch 9.75 points are 9.75 * 96 / 72 = 13 pixels. The lower limit of 1
        // is there because Qt accepts only sizes above zero.
        q.setPixelSize(std::max(1, static_cast<int>(std::lround(f.size * 96.0 / 72.0))));
        q.setWeight(f.bold ? QFont::Bold : QFont::Normal);
        q.setItalic(f.italic);
        q.setStyleStrategy(QFont::PreferMatch);
        return QFontMetrics(q);
    };
    // Each label's text rectangle, in pixels, as the controls draw it.
    auto expectWhole = [&](LabelElement *e, bool node) {
        const std::string caption = label::caption(e->ctl);
        const QFontMetrics m = metrics(label::font(e->ctl));
        const int w = e->widget->width(), ht = e->widget->height();
        int tw, th;
        if (node) {
            // A person node has only the lower part of its box for text. A box of 67 by 60 pixels
            // leaves 62 by 30 for a person and 62 by 55 for the other kinds; an odd height gives
            // the extra pixel to the text.
            const bool person = label::property(e->ctl, "NodeType") == 0;
            tw = w - 5;
            th = person ? ht - ht / 2 : ht - 5;
        } else {
            // A route label loses a border of 4 and, except for the loop's bar, 20 more in width
            // for its shape. A label of 73 by 47 pixels leaves 49 by 23, or 69 by 23 for a bar.
            const bool bar = label::property(e->ctl, "Direction") == 2;
            tw = w - 4 - (bar ? 0 : 20);
            th = ht - 4 - 20;
        }
        EXPECT_LE(m.horizontalAdvance(fromSjis(caption)), tw) << caption;
        EXPECT_LE(m.height(), th) << caption;
    };
    // Selected labels use fonts of their own, so the captions have to fit in both states. The
    // flags are set in the records first and reach the labels through activate().
    for (bool selected : {false, true}) {
        for (FmdNodeDef &n : h.def.NodeDefs) n.sSelected = selected ? True : False;
        for (FmdControlDef &r : h.def.ControlDefs) r.sSelected = selected ? True : False;
        h.w->activate();
        for (int k = 1; k <= h.def.NodeDefs.count(); ++k) expectWhole(h.c().NodeLabel(k), true);
        for (int k = 1; k <= h.def.ControlDefs.count(); ++k) expectWhole(h.c().ControlLabel(k), false);
    }
}

TEST(MainWindow, ARouteWithAMissingEndDoesNotStopTheRest) {
    Window h;
    h.start();
    // No node has this name, so route 2 has a start but no end.
    setField(h.def.ControlDefs(2).szToNode, "NOWHERE");
    // Routes 3 to 7 come after the broken one. A caption that is no longer "stale" shows that
    // drawing went on past it.
    for (int k = 3; k <= 7; ++k) label::setCaption(h.c().ControlLabel(k)->ctl, "stale");
    h.def.NodeDefs(1).sSelected = -1;
    h.c().DrawRoutes(-1);
    EXPECT_FALSE(h.c().ControlLabel(2)->visible);
    EXPECT_FALSE(h.c().Line(1, 2)->visible);
    for (int k = 3; k <= 7; ++k) EXPECT_NE(label::caption(h.c().ControlLabel(k)->ctl), "stale") << k;
    EXPECT_EQ(label::backColour(h.c().NodeLabel(1)->ctl), CC_RGB(0, 0, 255)) << "colours still applied";
}

TEST(MainWindow, WingsAndLoopsStayFiniteAfterADrag) {
    Window h;
    h.start();
    RouteCanvas &c = h.c();
    // Route 1's label dragged straight below the from-node's right edge: Line1 is vertical.
    LabelElement *F = c.NodeLabel(1), *L = c.ControlLabel(1);
    // The first line runs from the right edge of the node to the left edge of the label. Giving
    // both the same x makes the line vertical, where a slope taken as height over width would
    // divide by zero.
    c.placeLabel(*L, F->left + F->width, F->top + 3000, L->width, L->height);
    // Redraws the lines from where the labels stand now. DrawRoutes would first put the label back
    // in its computed place and undo the drag.
    c.DrawRouteLines();
    LineElement *l1 = c.Line(1, 1), *w3 = c.Line(3, 1), *w4 = c.Line(4, 1);
    ASSERT_FLOAT_EQ(l1->x1, l1->x2);
    for (LineElement *w : {w3, w4}) {
        EXPECT_TRUE(std::isfinite(w->x2) && std::isfinite(w->y2));
        // Turning the wings with the line must not change their length, about 180.3 units.
        EXPECT_NEAR(std::hypot(w->x2 - l1->x2, w->y2 - l1->y2), std::hypot(150, 100), 0.5);
        EXPECT_LT(w->y2, l1->y2) << "wings point back up the line";
    }
    EXPECT_NEAR((w3->x2 - l1->x2) + (w4->x2 - l1->x2), 0, 0.01) << "symmetric about the line";
    // Level line: the fixed wings.
    c.PlaceNodes(-1);
    c.DrawRoutes(-1);
    float dy = l1->y2 - l1->y1;
    // The fixed offsets are checked only when the line does not run downwards; whether it does
    // depends on where the layout put label 1.
    if (dy <= 0) {
        EXPECT_FLOAT_EQ(w3->x2, l1->x2 - 150);
        EXPECT_FLOAT_EQ(w3->y2, l1->y2 - 100);
        EXPECT_FLOAT_EQ(w4->y2, l1->y2 + 100);
    }
    // A loop label dragged above its node: no negative height.
    LabelElement *N5 = c.NodeLabel(5), *L7 = c.ControlLabel(7);
    // The oval starts 898 below the node's top and the label now lies 2000 above it, so the plain
    // difference would be a height of -2898.
    c.placeLabel(*L7, N5->left, N5->top - 2000, L7->width, L7->height);
    c.DrawRouteLines();
    EXPECT_GE(c.Circle1(7)->height, 0);
}

TEST(MainWindow, SelectionUsesTheActiveColoursAndFonts) {
    // The blank after some equals signs is part of the test, as numbers must be read with it. A
    // colour of 255 is pure red, since red is the lowest byte.
    Window h("[ZELDESK]\nActiveNodeLabelFontItalic=True\nActiveNodeLabelFontSize= 12.5\nActiveLineColor= 255\n");
    h.start();
    h.def.NodeDefs(2).sSelected = -1;
    h.def.ControlDefs(1).sSelected = -1;
    // Setting the flags changes only the records; activate() applies the active look to the labels
    // and lines.
    h.w->activate();
    EXPECT_EQ(h.def.DialogRC, 2);
    FontChoice active = label::font(h.c().NodeLabel(2)->ctl);
    EXPECT_TRUE(active.italic);
    EXPECT_DOUBLE_EQ(active.size, 12.5);
    EXPECT_FALSE(label::font(h.c().NodeLabel(1)->ctl).italic);
    EXPECT_EQ(label::backColour(h.c().NodeLabel(2)->ctl), CC_RGB(0, 0, 255));
    EXPECT_EQ(label::foreColour(h.c().NodeLabel(2)->ctl), CC_RGB(255, 255, 255));
    EXPECT_EQ(label::backColour(h.c().ControlLabel(1)->ctl), CC_RGB(0, 128, 0));
    // Only the lines of the selected route change colour; route 2 keeps the normal one.
    EXPECT_EQ(h.c().Line(1, 1)->colour, 255u);
    EXPECT_EQ(h.c().Line(1, 2)->colour, CC_RGB(0, 255, 0));
}

TEST(MainWindow, SettingsFileShapesTheWindowAndTheDiagram) {
    Window h(
        "[ZELDESK]\nNodeLabelWidth=2000\nXSpace=oops\nLeft= 1500\nTop= 3000\nWidth= 9000\nHeight= 6000\n"
        "WindowState= 1\nEventName1=Send\nFormColor= 12632256\nNodeLabelBC=cyan\nDefaultFMD=START.FMD\n");
    h.start();
    EXPECT_EQ(h.w->placementTwips(), QRect(1500, 3000, 9000, 6000));
    // A stored state of 1 must not bring the window up minimized, whereas the stored 2 below does
    // maximize it.
    EXPECT_FALSE(h.w->isMinimized());
    EXPECT_EQ(h.def.DefaultFMD, h.dir.path.string() + "/START.FMD");
    // XSpace is not a number, so its default stays and only the wider label changes the step: 2000
    // + 2200 + 300 = 4500 puts column 1 at 5200.
    EXPECT_FLOAT_EQ(h.c().NodeLabel(2)->left, 700 + 1 * (2000 + 2200 + 300));
    EXPECT_EQ(label::caption(h.c().ControlLabel(1)->ctl), " Send ");
    EXPECT_EQ(h.c().backColour(), 12632256u);
    EXPECT_EQ(label::backColour(h.c().NodeLabel(1)->ctl), CC_RGB(0, 255, 255));

    Window m("[ZELDESK]\nWindowState= 2\n");
    m.start();
    EXPECT_TRUE(m.w->isMaximized());
}

TEST(MainWindow, APlacementThatDoesNotFitTheScreenGivesTheDefault) {
    // A window started without settings shows what the defaults are on this screen, so no pixel
    // size has to be written down here.
    Window plain;
    plain.start();
    const QRect screen = QGuiApplication::primaryScreen()->availableVirtualGeometry();
    const QRect def = plain.w->frameGeometry();
    ASSERT_TRUE(screen.contains(def.topLeft()));
    struct Case {
        const char *ini;
        // Each value is judged by itself, so a bad one does not discard its good neighbours. Left
        // 1500, Top 3000 and Height 4500 become 100, 200 and 300 pixels, while the width of 3e12
        // alone falls back.
        QRect want;  // pixels; the default where a value does not fit
    } cases[] = {
        {"Left= 3e9\nTop=-99999\n", def},
        {"Left=-1e300\nTop= 1e300\nWidth= 3e9\nHeight=-5\n", def},
        {"Width= 99999999\nHeight= 0\n", def},
        {"Left= 1500\nTop= 3000\nWidth= 3e12\nHeight= 4500\n", QRect(100, 200, def.width(), 300)},
        {"Left= 99999\nTop= 150\n", QRect(def.left(), 10, def.width(), def.height())},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.ini);
        Window h(std::string("[ZELDESK]\n") + c.ini);
        h.start();
        EXPECT_EQ(h.w->frameGeometry(), c.want);
        // Shut-down writes the window as it is, not the bad values.
        h.w->SaveWindowSettings();
        // The file must match the window's real placement, so a value that did not fit is replaced
        // at the first shut-down and does not come back.
        const QRect p = h.w->placementTwips();
        EXPECT_EQ(h.ini_("Left"), std::to_string(p.left()));
        EXPECT_EQ(h.ini_("Width"), std::to_string(p.width()));
        EXPECT_TRUE(screen.contains(QPoint(p.left() / 15, p.top() / 15)));
    }
}

TEST(MainWindow, WithoutACommandLineTheDefaultFileIsATemplate) {
    Window h;
    // The copy has to be in place before start(), under the name that start-up looks for when no
    // file is given.
    std::filesystem::copy_file(fixtureFile(), h.dir.file("ZELDESK0.FMD"));
    h.start("");
    EXPECT_EQ(h.def.DefinitionHeader.sNumNode, 5);
    // The name stays empty although a file was read, so a later save asks for a name instead of
    // writing over the template.
    EXPECT_EQ(h.def.CurrentFN, "");
    // A missing file leaves an empty canvas and the initial caption.
    Window e;
    e.start(e.dir.file("none.fmd"));
    EXPECT_EQ(e.def.DefinitionHeader.sNumNode, 0);
    EXPECT_EQ(e.w->windowTitle(), "Form Definition");
    ASSERT_EQ(e.svc.messages.asked.size(), 1u);
    EXPECT_EQ(e.svc.messages.asked[0].text, "ZEL6503 The initial file is not found.");
}

// The exit question, by every way out.
TEST(MainWindow, TheSaveQuestionDecidesWhetherTheProgramEnds) {
    // Close goes through the window's close event and Exit through the command; both must give the
    // same outcome for all cases.
    enum Way { Close, Exit };
    struct Case {
        const char *name;
        // A registered form has an ID in its header. Saving it then means an update through the
        // service and not writing the file.
        bool registered;
        bool haveFile;
        bool fileWritable;
        // Replies are used up in order, and the first one goes to the exit question itself.
        std::deque<MsgAnswer> answers;
        std::optional<std::string> saveAs;  // answer of the Save As dialog
        // Returned by the update double; anything but 0 counts as a failed update and must keep
        // the program running.
        int16_t updateRc;
        bool ends;
        bool written;
    } cases[] = {
        {"no is go", false, true, true, {MsgAnswer::No}, {}, 0, true, false},
        {"cancel stays", false, true, true, {MsgAnswer::Cancel}, {}, 0, false, false},
        {"yes saves", false, true, true, {MsgAnswer::Yes}, {}, 0, true, true},
        {"yes, save fails", false, true, false, {MsgAnswer::Yes, MsgAnswer::No}, {}, 0, false, false},
        {"yes, save as cancelled", false, false, true, {MsgAnswer::Yes}, std::nullopt, 0, false, false},
        {"yes, save as chosen", false, false, true, {MsgAnswer::Yes}, "chosen", 0, true, true},
        {"registered yes updates", true, true, true, {MsgAnswer::Yes}, {}, 0, true, false},
        {"registered update fails", true, true, true, {MsgAnswer::Yes}, {}, 1, false, false},
        {"registered no", true, true, true, {MsgAnswer::No}, {}, 0, true, false},
        {"registered cancel", true, true, true, {MsgAnswer::Cancel}, {}, 0, false, false},
    };
    for (Way way : {Close, Exit})
        for (const Case &c : cases) {
            SCOPED_TRACE(std::string(c.name) + (way == Close ? " (close)" : " (exit)"));
            Window h;
            h.start();
            // The unsaved change is what raises the question. The open session state makes the
            // ending call ZELIVBLedraTerm, which is counted in terms.
            h.def.NeedToSave = True;
            h.def.SessionState = 1;
            if (c.registered) setField(h.def.DefinitionHeader.szFormID, "ABCDEAAA");
            // The folder "gone" is never created, so writing there fails without any change to
            // file permissions.
            std::string target = c.fileWritable ? h.dir.file("out.fmd") : h.dir.file("gone/out.fmd");
            h.def.CurrentFN = c.haveFile ? target : "";
            // The text in saveAs only says whether a name is chosen; the dialog double then
            // returns the real target path, so the existence check below fits every case.
            if (!c.haveFile) h.svc.files.answers = {c.saveAs ? std::optional(target) : std::nullopt};
            h.svc.messages.answers = c.answers;
            h.updateRc = c.updateRc;
            h.w->show();
            // close() returns false when the window refuses the close event, which is how staying
            // open is seen from outside.
            if (way == Close) EXPECT_EQ(h.w->close(), c.ends);
            else h.w->ExitCommand();
            EXPECT_EQ(h.ended, c.ends ? 1 : 0);
            EXPECT_EQ(h.w->isVisible(), !c.ends);
            EXPECT_EQ(h.terms, c.ends ? 1 : 0);
            EXPECT_EQ(h.def.SessionState, c.ends ? 0 : 1);
            EXPECT_EQ(std::filesystem::exists(target), c.written);
            // DefaultFMD is absent from the file until the placement is saved, so its presence
            // shows whether that step ran.
            EXPECT_EQ(h.ini_("DefaultFMD") != "<none>", c.ends) << "placement written only when ending";
            ASSERT_FALSE(h.svc.messages.asked.empty());
            const auto &q = h.svc.messages.asked[0];
            EXPECT_EQ(q.caption, "Exit");
            EXPECT_EQ(q.buttons, MsgButtons::YesNoCancel);
            EXPECT_EQ(q.icon, MsgIcon::Question);
            EXPECT_EQ(q.text.substr(0, 8), c.registered ? "ZEL6555 " : "ZEL6510 ");
            // The update is attempted once on Yes even when it is going to fail, and not at all on
            // No or Cancel.
            EXPECT_EQ(h.updates.size(), c.registered && c.answers.front() == MsgAnswer::Yes ? 1u : 0u);
            if (!h.updates.empty()) {
                EXPECT_EQ(h.updates[0], "Purchase Order");
            }
            if (!c.haveFile && c.answers.front() == MsgAnswer::Yes) {
                ASSERT_EQ(h.svc.files.asked.size(), 1u);
                EXPECT_EQ(h.svc.files.asked[0].mode, FileDialogRequest::Save);
                EXPECT_TRUE(h.svc.files.asked[0].overwritePrompt);
            }
        }
}

TEST(MainWindow, NothingToSaveEndsWithoutAQuestion) {
    Window h;
    h.start();
    h.w->show();
    EXPECT_TRUE(h.w->close());
    EXPECT_TRUE(h.svc.messages.asked.empty());
    // Unlike in the cases above, SessionState was left alone here, so there is no session to
    // terminate even though the program ends.
    EXPECT_EQ(h.terms, 0) << "no session was started";
    EXPECT_EQ(h.ended, 1);
}

TEST(MainWindow, PlacementIsWrittenAsTheNormalWindow) {
    Window h;
    h.start();
    h.w->setGeometry(40, 60, 600, 300);
    h.w->show();
    // Taken before maximizing, because the settings must later hold these values and not the size
    // of the whole screen.
    QRect normal = h.w->placementTwips();
    h.w->showMaximized();
    QApplication::processEvents();
    ASSERT_TRUE(h.w->isMaximized());
    h.w->SaveWindowSettings();
    EXPECT_EQ(h.ini_("WindowState"), "2");
    // Saving brings the window back to normal to get at its normal placement, yet the stored state
    // is still 2; so the state has to be taken before the window is restored.
    EXPECT_FALSE(h.w->isMaximized());
    EXPECT_EQ(h.ini_("Left"), std::to_string(normal.left()));
    EXPECT_EQ(h.ini_("Top"), std::to_string(normal.top()));
    EXPECT_EQ(h.ini_("Width"), std::to_string(normal.width()));
    EXPECT_EQ(h.ini_("Height"), std::to_string(normal.height()));
    EXPECT_EQ(h.ini_("DefaultFMD"), h.def.DefaultFMD);

    // A failed write names each key in turn and goes on.
    Window bad;
    bad.start();
    // Without its folder the settings file cannot be written, so every key fails in turn.
    std::filesystem::remove_all(bad.dir.path);
    bad.w->SaveWindowSettings();
    std::vector<std::string> ids;
    for (auto &a : bad.svc.messages.asked) {
        EXPECT_EQ(a.caption, "Purchase Order");
        // Cuts out the text between the first pair of brackets, so "(Left)" gives "Left"; the
        // order of the keys is part of the check.
        ids.push_back(a.text.substr(a.text.find('(') + 1, a.text.find(')') - a.text.find('(') - 1));
    }
    EXPECT_EQ(ids, (std::vector<std::string>{"DefaultFMD", "WindowState", "Left", "Top", "Width", "Height"}));
    // Puts the folder back before the harness is torn down.
    std::filesystem::create_directory(bad.dir.path);
}

TEST(Setting, SamplesTargetsAndClose) {
    Window h;
    h.start();
    Setting &s = *h.w->settingDialog();
    EXPECT_EQ(s.objectName(), "Setting");
    EXPECT_EQ(s.windowTitle(), "Setting");
    QStringList targets;
    for (int i = 0; i < s.TargetList->count(); ++i) targets << s.TargetList->itemText(i);
    EXPECT_EQ(targets,
              (QStringList{"Node", "Active Node", "Route", "Active", "Line", "Active Line", "Screen BackGround"}));
    // The dialog keeps its values in the sample controls themselves, so this reads the look off
    // the samples.
    Appearance design = s.sampleValues();
    EXPECT_EQ(design.ActiveNodeControlBC, CC_RGB(0, 128, 0));
    EXPECT_EQ(design.NodeLabelBC, CC_RGB(0, 255, 255));
    EXPECT_EQ(design.FormColor, CC_RGB(255, 255, 255));
    EXPECT_EQ(label::caption(s.sample(Setting::ActiveNodeLabel)), "Active Node");
    auto *bc = s.findChild<QPushButton *>("C_SET_BC");
    auto *fc = s.findChild<QPushButton *>("C_SET_FC");
    auto *font = s.findChild<QPushButton *>("C_SET_FONT");
    ASSERT_TRUE(bc && fc && font);

    // Set to another value first, so that the 2 below can only come from showing the dialog.
    h.def.DialogRC = 1;
    s.show();
    EXPECT_EQ(h.def.DialogRC, 2);
    EXPECT_TRUE(s.Timer1->isActive());
    EXPECT_EQ(s.Timer1->interval(), 500);

    // Blinking follows the target; the background blinks nothing.
    HCTL node = s.sample(Setting::NodeLabel);
    // The timer's slot is called directly, which makes each blink happen at once and not after 500
    // milliseconds.
    s.on_Timer1_timeout();
    EXPECT_FALSE(label::visible(node));
    s.TargetList->setCurrentIndex(6);
    // Qt sends activated only for a choice made by the user, so after setCurrentIndex the slot has
    // to be called by hand.
    s.on_TargetList_activated(6);
    EXPECT_TRUE(label::visible(node)) << "refresh shows every sample";
    EXPECT_TRUE(bc->isEnabled());
    EXPECT_FALSE(fc->isEnabled());
    EXPECT_FALSE(font->isEnabled());
    s.on_Timer1_timeout();
    for (auto which :
         {Setting::NodeLabel, Setting::ActiveNodeLabel, Setting::ControlLabel, Setting::ActiveControlLabel})
        EXPECT_TRUE(label::visible(s.sample(which)));
    EXPECT_TRUE(s.Picture1->Line1.visible);

    // "Line": a new colour for both sample lines; a cancelled dialog changes nothing.
    s.TargetList->setCurrentIndex(4);
    s.on_TargetList_activated(4);
    // The two answers serve the two clicks in turn: a colour, then nothing for a cancelled dialog,
    // which must leave the first colour standing.
    h.svc.colours.answers = {CC_RGB(1, 2, 3), std::nullopt};
    bc->click();
    EXPECT_EQ(h.svc.colours.asked.back(), CC_RGB(0, 255, 0)) << "preset with the line's colour";
    bc->click();
    EXPECT_EQ(s.Picture1->Line1.colour, CC_RGB(1, 2, 3));
    EXPECT_EQ(s.Picture1->LIne2.colour, CC_RGB(1, 2, 3));
    s.on_Timer1_timeout();
    EXPECT_FALSE(s.Picture1->Line1.visible);
    EXPECT_FALSE(s.Picture1->LIne2.visible);

    // A font of 9.75 points on the route sample.
    s.TargetList->setCurrentIndex(2);
    s.on_TargetList_activated(2);
    h.svc.fonts.answers = {FontChoice{"IPAGothic", 9.75, true, true}};
    font->click();
    h.svc.colours.answers = {CC_RGB(9, 9, 9)};
    fc->click();

    // The chosen values reach the settings file only on closing, so the file is examined after
    // this click.
    s.findChild<QPushButton *>("C_CLOSE")->click();
    EXPECT_FALSE(s.isVisible());
    EXPECT_FALSE(s.Timer1->isActive());
    // Red is the lowest byte of the stored number: 1 + 2 * 256 + 3 * 65536 = 197121.
    EXPECT_EQ(h.ini_("LineColor"), "197121");
    EXPECT_EQ(h.ini_("ControlLabelFontSize"), "9.75");
    EXPECT_EQ(h.ini_("ControlLabelFontBold"), "True");
    EXPECT_EQ(h.ini_("ControlLabelFontName"), "IPAGothic");
    EXPECT_EQ(h.ini_("ControlFC"), std::to_string(CC_RGB(9, 9, 9)));
    EXPECT_EQ(h.ini_("NodeLabelBC"), std::to_string(CC_RGB(0, 255, 255)));
    EXPECT_EQ(h.ini_("NodeLabelFontItalic"), "False");
    // Counts the lines that hold a key; the section header has no equals sign. All 27 are written,
    // changed or not, which is also the number of failures reported in the next test.
    int keys = 0;
    for (const std::string &line : [&] {
             std::vector<std::string> v;
             std::ifstream in(h.ini);
             for (std::string l; std::getline(in, l);) v.push_back(l);
             return v;
         }())
        keys += line.find('=') != std::string::npos;
    EXPECT_EQ(keys, 27);

    // The main window draws with the new values once active again.
    h.w->activate();
    EXPECT_EQ(h.c().Line(1, 1)->colour, CC_RGB(1, 2, 3));
    EXPECT_EQ(label::font(h.c().ControlLabel(1)->ctl).size, 9.75);
    EXPECT_EQ(label::foreColour(h.c().ControlLabel(1)->ctl), CC_RGB(9, 9, 9));
    // And the next start reads them back unchanged.
    Window again;
    // copy_file without options throws if the target exists, so this relies on a harness without
    // settings text having no file yet. The copy must come before start(), which reads it.
    std::filesystem::copy_file(h.ini, again.ini);
    again.start();
    EXPECT_EQ(again.w->settings().look, h.w->settings().look);
}

TEST(Setting, ClickingASampleChoosesItAndFailedWritesAreEachReported) {
    Window h;
    h.start();
    Setting &s = *h.w->settingDialog();
    s.show();
    auto *route = s.findChild<cchost::ControlWidget *>("ActiveControlLabel");
    ASSERT_NE(route, nullptr);
    CCEVENTARGS a{1, 0, 0, 0};
    // Raises the event on the control itself, so the whole way from the click to the new target is
    // covered.
    route->raiseHostEvent(CC_EV_CLICK, a);
    EXPECT_EQ(s.target(), "Active");
    std::filesystem::remove_all(h.dir.path);
    s.on_C_CLOSE_clicked();
    // One message for each key: a failed write does not stop the ones after it. The indexes below
    // also fix the order in which the keys are written.
    ASSERT_EQ(h.svc.messages.asked.size(), 27u);
    EXPECT_EQ(h.svc.messages.asked[0].caption, "Setting");
    EXPECT_NE(h.svc.messages.asked[11].text.find("(szNodeLabelFontName), RC =  0"), std::string::npos);
    EXPECT_NE(h.svc.messages.asked[26].text.find("(bActiveControlLabelFontItalic)"), std::string::npos);
    std::filesystem::create_directory(h.dir.path);
}

TEST(MainWindow, ScreenshotOfTheDrawnCanvas) {
    Window h;
    h.start();
    h.w->resize(900, 520);
    h.w->show();
    // Lets the resize and the first paint happen before the canvas is grabbed.
    QApplication::processEvents();
    QImage shot = h.w->canvas()->grab().toImage();
    ASSERT_FALSE(shot.isNull());
    EXPECT_TRUE(shot.save(cchost::testing::artifactPath("zeldesk_canvas.png")));
    // The first node box shows its back colour, the background stays white.
    LabelElement *n1 = h.c().NodeLabel(1);
    int cyan = 0;
    QRect box = n1->widget->geometry();
    // bottom() and right() of a QRect are the last pixels inside it, hence the comparison with <=.
    for (int y = box.top(); y <= box.bottom(); ++y)
        for (int x = box.left(); x <= box.right(); ++x) cyan += shot.pixelColor(x, y) == QColor(0, 255, 255);
    // A quarter of the box is enough, as the caption and the drawing cover part of it: of 67 * 60
    // = 4020 pixels more than 1005 must be cyan.
    EXPECT_GT(cyan, box.width() * box.height() / 4);
    EXPECT_EQ(shot.pixelColor(2, 2), QColor(255, 255, 255));
    LineElement *l = h.c().Line(1, 1);
    // Halving for the middle and dividing by 15 for pixels make 30. A line from 1700 to 2400 has
    // its middle at 4100 / 30, which rounds to pixel 137.
    QPoint onLine(std::lround((l->x1 + l->x2) / 30), std::lround((l->y1 + l->y2) / 30));
    EXPECT_EQ(shot.pixelColor(onLine), QColor(0, 255, 0));
}

}  // namespace
