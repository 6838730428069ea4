// Cost of redrawing a canvas of node boxes and route labels.
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QImage>
#include <QPainter>
#include <QWidget>

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <vector>

#include "cchost.h"
#include "cchost_qt.h"

namespace {

// The position and size are kept beside each handle because the direct painting loop has to move
// the painter itself. Nothing here frees the form; whoever builds a canvas destroys it.
struct Canvas {
    CCHWND form = 0;
    struct Item {
        HCTL ctl;
        int x, y, w, h;
    };
    std::vector<Item> items;
    int width = 0, height = 0;
};

// Node boxes on a grid with route labels between neighbours, sized as the
// designer's defaults at 100 % zoom (1000 x 900 and 900 x 700 twips).
Canvas buildCanvas(int nodes) {
    Canvas c;
    c.form = CcCreateForm(nullptr);
    // At 15 twips to the pixel, 1000 x 900 becomes 67 x 60 and 900 x 700 becomes 60 x 47. The
    // pitch of 207 leaves 140 pixels between boxes, so a label has 40 clear on each side.
    const int cols = 10, nw = 67, nh = 60, lw = 60, lh = 47, pitchX = 207, pitchY = 147;
    for (int i = 0; i < nodes; ++i) {
        int col = i % cols, row = i / cols;
        int x = 47 + col * pitchX, y = 33 + row * pitchY;
        HCTL n = CcCreateControl("NodeDraw", c.form, x, y, nw, nh);
        // The property index is looked up by name on the very control it is used with.
        CcSetProperty(n, CcFindProperty(n, "NodeType"), 0, i % 3);
        // The setter takes an integer wide enough for a pointer, so text is passed as a cast
        // address.
        CcSetStdProperty(n, CC_STD_CAPTION, (intptr_t) "\x8f\xb3\x94\x46\x8e\xd2");
        CcSetStdProperty(n, CC_STD_BACKCOLOR, CC_RGB(255, 255, 192));
        c.items.push_back({n, x, y, nw, nh});
        // One label to the right, and one in three loops back.
        for (int k = 0; k < (i % 3 == 0 ? 2 : 1); ++k) {
            // For node 0 at (47, 33) the first label lands at (154, 40). The second is 47 * 11 /
            // 10 = 51 pixels lower, which leaves a gap of 4.
            int lx = x + nw + (pitchX - nw - lw) / 2, ly = y + nh / 2 - lh / 2 + k * lh * 11 / 10;
            HCTL l = CcCreateControl("EventDraw", c.form, lx, ly, lw, lh);
            CcSetProperty(l, CcFindProperty(l, "Direction"), 0, k);
            CcSetProperty(l, CcFindProperty(l, "Synchro"), 0, i % 4 == 0);
            CcSetProperty(l, CcFindProperty(l, "Condition"), 0, i % 5 == 0);
            CcSetStdProperty(l, CC_STD_CAPTION, (intptr_t) " Approve ");
            c.items.push_back({l, lx, ly, lw, lh});
        }
        // A full pitch beyond the last box also covers its labels. 100 nodes need 2117 x 1503
        // pixels and hold 234 controls.
        c.width = std::max(c.width, x + pitchX);
        c.height = std::max(c.height, y + pitchY);
    }
    return c;
}

void loadControls() {
    // The initialiser of a static runs once, so later calls return without loading again. The
    // application is created before the control libraries, and a failed load ends the process.
    static bool done = [] {
        if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
        static int argc = 1;
        static char name[] = "bench_diagram";
        static char *argv[] = {name, nullptr};
        new QApplication(argc, argv);
        if (!CcLoadControlLibrary("libzelpoint.so", 0) || !CcLoadControlLibrary("libzellink.so", 0)) {
            std::fprintf(stderr, "%s\n", CcLoadError());
            std::exit(1);
        }
        return true;
    }();
    (void)done;
}

// Every control painted through its paint message into one canvas image.
void BM_CanvasRedraw(benchmark::State &state) {
    loadControls();
    Canvas c = buildCanvas((int)state.range(0));
    QImage img(c.width, c.height, QImage::Format_RGB32);
    for (auto _ : state) {
        img.fill(Qt::white);
        QPainter p(&img);
        for (auto &it : c.items) {
            // Without the reset the offsets of successive controls would add up.
            p.resetTransform();
            p.translate(it.x, it.y);
            // Each control gets a context of its own size, deleted before the next control is
            // painted.
            CCHDC dc = cchost::createPainterDc(p, it.w, it.h);
            CcPaintControl(it.ctl, dc);
            CcDeleteDC(dc);
        }
        // The painter must be finished before the pixels are read and before the next pass fills
        // the image.
        p.end();
        benchmark::DoNotOptimize(img.bits());
    }
    state.counters["controls"] = (double)c.items.size();
    CcDestroyWindow(c.form);
}
BENCHMARK(BM_CanvasRedraw)->Arg(100)->Arg(300)->Unit(benchmark::kMillisecond);

// The designer's path: one widget per control on a canvas widget.
void BM_CanvasRedrawWidgets(benchmark::State &state) {
    loadControls();
    Canvas c = buildCanvas((int)state.range(0));
    {
        QWidget canvas;  // its widgets own the controls
        // The canvas is the parent of each widget and deletes them when the block ends. That
        // happens before the form is destroyed below.
        for (auto &it : c.items) new cchost::ControlWidget(it.ctl, &canvas);
        canvas.resize(c.width, c.height);
        canvas.show();
        QImage img(c.width, c.height, QImage::Format_RGB32);
        for (auto _ : state) {
            img.fill(Qt::white);
            canvas.render(&img);
            benchmark::DoNotOptimize(img.bits());
        }
        state.counters["controls"] = (double)c.items.size();
    }
    CcDestroyWindow(c.form);
}
BENCHMARK(BM_CanvasRedrawWidgets)->Arg(300)->Unit(benchmark::kMillisecond);

// The host's own share: painting into a recording context, no raster.
void BM_RecordRouteLabel(benchmark::State &state) {
    loadControls();
    CCHWND form = CcCreateForm(nullptr);
    HCTL l = CcCreateControl("EventDraw", form, 0, 0, 60, 47);
    CcSetProperty(l, CcFindProperty(l, "Synchro"), 0, 1);
    CcSetProperty(l, CcFindProperty(l, "Condition"), 0, 1);
    CcSetStdProperty(l, CC_STD_CAPTION, (intptr_t) " Approve ");
    // One context serves all passes, so its creation is not timed.
    CCHDC dc = CcCreateRecordingDC(60, 47);
    for (auto _ : state) {
        CcPaintControl(l, dc);
        // Emptying the recording keeps it from growing with the number of passes.
        cchost::clearRecording(dc);
    }
    CcDeleteDC(dc);
    CcDestroyWindow(form);
}
BENCHMARK(BM_RecordRouteLabel);

}  // namespace

BENCHMARK_MAIN();
