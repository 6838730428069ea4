// Time from start-up of the main window on a definition of hundreds of
// nodes and routes to the first complete paint of its canvas, offscreen.
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QImage>
#include <QPainter>
#include <cstdlib>
#include <filesystem>
#include <unistd.h>

#include "deffile.h"
#include "doubles.h"
#include "fixedtext.h"
#include "labels.h"
#include "mainwindow.h"

using namespace zeldesk;

// AddressSanitizer's runtime looks this function up by name, hence the C linkage. Leak detection
// is off; the application object made below is never deleted.
extern "C" const char *__asan_default_options() { return "detect_leaks=0"; }

namespace {

void app() {
    // QApplication keeps references to argc and argv, so they must live as long as it does.
    static int argc = 1;
    static char name[] = "bench_designer_window";
    static char *argv[] = {name, nullptr};
    if (!QApplication::instance()) {
        // The platform has to be chosen before the application is constructed. A value already in
        // the environment wins.
        if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
        new QApplication(argc, argv);
        // A failed load is only reported; the benchmarks still run.
        if (std::string why = loadDiagramControls(); !why.empty()) std::fprintf(stderr, "%s\n", why.c_str());
    }
}

// A chain of approvers with a program every fifth node, a forward skip from
// every third node and a reject back from every fourth.
std::string writeLargeDefinition(int nodes) {
    // mkdtemp writes the final name into this array. The caller gets the path of the file and has
    // to remove its directory.
    char tmpl[] = "/tmp/zeldesk-bench-XXXXXX";
    std::string dir = mkdtemp(tmpl);
    Definition d;
    BoundZeldLib zeld;
    testing::ScriptedServices svc;
    testing::RecordingCanvas canvas;
    ErrorReport errors(zeld, svc.messages);
    DefinitionFile file(d, zeld, canvas, errors, svc.messages);
    d.ClearDefinition();
    setField(d.DefinitionHeader.szTitle, "Large");
    for (int i = 1; i <= nodes; ++i) {
        d.AddNodeRecord();
        FmdNodeDef &n = d.NodeDefs(i);
        setField(n.szNodeType, i % 5 == 0 ? "R" : "P");
        setField(n.szComment, "Node " + std::to_string(i));
    }
    d.NodeDefs(nodes).sTermNode = -1;
    auto route = [&](int from, int to, int type) {
        d.AddControlRecord();
        FmdControlDef &r = d.ControlDefs(d.ControlDefs.count());
        // Routes find their nodes by name, which relies on AddNodeRecord naming the i-th node NODE
        // followed by i.
        setField(r.szFromNode, "NODE" + std::to_string(from));
        setField(r.szToNode, "NODE" + std::to_string(to));
        r.sSynchro = static_cast<int16_t>(type);
    };
    for (int i = 1; i < nodes; ++i) {
        route(i, i + 1, i == 1 ? 1 : 2);
        // The bound keeps the skip from naming a node past the end: with 100 nodes, 96 goes to 98
        // but 99 gets no skip.
        if (i % 3 == 0 && i + 2 <= nodes) route(i, i + 2, 2);
        // With 100 nodes the three rules give 99 + 32 + 24 = 155 routes, and with 300 nodes 472.
        if (i % 4 == 0) route(i, i - 1, 3);
    }
    d.CurrentFN = dir + "/large.fmd";
    d.NeedToSave = True;
    file.WriteDefinitionFile();
    return d.CurrentFN;
}

void BM_StartUpToFirstPaint(benchmark::State &state) {
    app();
    const int nodes = static_cast<int>(state.range(0));
    const std::string path = writeLargeDefinition(nodes);
    const std::string ini = std::filesystem::path(path).parent_path() / "ZELDESK.INI";
    BoundZeldLib zeld;
    int routes = 0;
    for (auto _ : state) {
        // Definition, services and window are new in each pass, so their construction and
        // destruction are timed too. The window is declared last and so is destroyed before the
        // objects it was given.
        Definition def;
        testing::ScriptedServices svc;
        MainWindow w(def, zeld, svc.services(), ini, std::filesystem::path(path).parent_path().string() + "/");
        w.resize(1200, 800);
        w.startUp(path);
        // The image is sized after start-up, when the canvas has the size the loaded definition
        // gave it.
        QImage image(w.canvas()->size(), QImage::Format_RGB32);
        // render paints at once into the image, so neither a shown window nor an event loop is
        // needed.
        w.canvas()->render(&image);
        benchmark::DoNotOptimize(image.constBits());
        routes = def.DefinitionHeader.sNumControl;
    }
    state.counters["routes"] = routes;
    std::filesystem::remove_all(std::filesystem::path(path).parent_path());
}
BENCHMARK(BM_StartUpToFirstPaint)->Arg(100)->Arg(300)->Unit(benchmark::kMillisecond);

// A full redraw after a change: place, draw routes, paint.
void BM_Redraw(benchmark::State &state) {
    app();
    const std::string path = writeLargeDefinition(static_cast<int>(state.range(0)));
    const std::string dir = std::filesystem::path(path).parent_path().string();
    Definition def;
    BoundZeldLib zeld;
    testing::ScriptedServices svc;
    MainWindow w(def, zeld, svc.services(), dir + "/ZELDESK.INI", dir + "/");
    w.resize(1200, 800);
    w.startUp(path);
    QImage image(w.canvas()->size(), QImage::Format_RGB32);
    int zoom = 0;
    for (auto _ : state) {
        // The zoom alternates between 75 and 100, starting at 75, so each pass redraws at another
        // scale than the one before.
        w.settings().ZoomRate = (++zoom % 2) ? 75 : 100;
        // Nodes are placed before the routes between them are drawn, and both come before the
        // paint.
        w.canvas()->PlaceNodes(-1);
        w.canvas()->DrawRoutes(-1);
        w.canvas()->render(&image);
        benchmark::DoNotOptimize(image.constBits());
    }
    std::filesystem::remove_all(dir);
}
BENCHMARK(BM_Redraw)->Arg(300)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
