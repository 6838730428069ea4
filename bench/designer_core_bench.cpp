/*
 * Times loading and saving a definition through the designer's file class, next to loops that make
 * the library's record calls directly. Fixture builds a definition of n nodes in memory, saves it
 * through the designer and leaves a file that each benchmark then reads. The write benchmarks load
 * that file once before the clock starts and save to a second path beside it, so the input stays
 * as it was. The two read benchmarks also report bytes per second, based on the size of the
 * fixture's file.
 */
#include <benchmark/benchmark.h>

#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <string>

#include "deffile.h"
#include "doubles.h"
#include "fixedtext.h"

using namespace zeldesk;

namespace {

// errors and file are constructed from members declared above them. Members are initialised in
// declaration order, so this order must stay.
struct Designer {
    BoundZeldLib zeld;
    testing::ScriptedMessageBoxes boxes;
    testing::RecordingCanvas canvas;
    ErrorReport errors{zeld, boxes};
    Definition def;
    DefinitionFile file{def, zeld, canvas, errors, boxes};
};

// A chain of n approver nodes with a branch back every fifth node, 3 fields
// per node with initial values, two automatic actions per approver, and a
// mandatory and an optional field on every route.
void build(Definition &d, int n) {
    setField(d.DefinitionHeader.szTitle, "Large definition");
    // Record numbers start at 1, and record i is addressed right after the i-th add. The
    // definition must therefore hold no such records on entry.
    for (int i = 1; i <= 3 * n; ++i) {
        d.AddFieldRecord();
        FmdFieldDef &f = d.FieldDefs(i);
        setField(f.szFieldName, "F" + std::to_string(i));
        setField(f.szType, "STRING");
        setField(f.szComment, "Field number " + std::to_string(i));
        // The field has two slots but a value for the second only, so sNumValue is 1 and not 2.
        f.sArraySize = 2;
        FmdFieldInitialValue v{};
        setField(v.szFieldName, "F" + std::to_string(i));
        v.sArrayIndex = 2;
        setField(v.szValue, "initial value of slot two");
        d.AppendRecord(d.FieldInitialValues, v);
        f.sNumValue = 1;
    }
    for (int i = 1; i <= n; ++i) {
        d.AddPersonRecord();
        d.AddNodeRecord();
        FmdNodeDef &node = d.NodeDefs(i);
        setField(node.szNodeType, "P");
        setField(node.szComment, "Approver " + std::to_string(i));
        // The whole fixed-width field is copied, padding included, so node i names person i
        // exactly.
        std::memcpy(node.szNodeIs, d.PersonDefs(i).szPersonName, sizeof node.szNodeIs);
        for (int16_t k : {1, 5}) {
            FmdAutoAction a{};
            std::memcpy(a.szPersonName, d.PersonDefs(i).szPersonName, sizeof a.szPersonName);
            a.sActionKind = k;
            a.sTimeValue = 48;
            d.AppendRecord(d.AutoActions, a);
        }
    }
    // Node n is the one node that gets no onward route below.
    d.NodeDefs(n).sTermNode = -1;
    auto route = [&](int from, int to) {
        d.AddControlRecord();
        // The count after the add is also the number of the new record, as numbering starts at 1.
        FmdControlDef &r = d.ControlDefs(d.ControlDefs.count());
        // Names are taken from the node records, so the routes match whatever names AddNodeRecord
        // gave.
        std::memcpy(r.szFromNode, d.NodeDefs(from).szNodeName, 16);
        std::memcpy(r.szToNode, d.NodeDefs(to).szNodeName, 16);
        r.sSynchro = 2;
        // These counts must agree with the single record appended to each of the two lists below.
        r.sMandatoryCount = r.sOptionalCount = 1;
        FmdFieldRef m{};
        std::memcpy(m.szControlName, r.szControlName, 16);
        setField(m.szFieldName, "F" + std::to_string(from));
        d.AppendRecord(d.MandatoryFields, m);
        d.AppendRecord(d.OptionalFields, m);
    };
    for (int i = 1; i < n; ++i) route(i, i + 1);
    // Node 5 goes back to 2, node 10 to 7, and so on. For n = 40 that is 7 routes back besides the
    // 39 forward ones.
    for (int i = 5; i < n; i += 5) route(i, i - 3);
    for (int i = 0; i < 3; ++i) {
        d.AddLayoutRecord();
        setField(d.LayoutDefs(i + 1).szLayoutFile, "/srv/layouts/order" + std::to_string(i) + ".xls");
    }
}

struct Fixture {
    std::string path;
    Fixture(int n) {
        // One directory of this run's own, removed at exit.
        static const struct ScratchDir {
            // mkdtemp replaces the X characters in place, so the template has to be a writable
            // string.
            std::string path = (std::filesystem::temp_directory_path() / "zeldesk-bench-XXXXXX").string();
            ScratchDir() {
                if (!mkdtemp(path.data())) std::abort();
            }
            ~ScratchDir() { std::filesystem::remove_all(path); }
        } dir;
        // The file is named by size alone, so two live fixtures of the same size would share one
        // file, and the first to go would remove it.
        path = dir.path + "/" + std::to_string(n) + ".fmd";
        Designer w;
        build(w.def, n);
        w.def.CurrentFN = path;
        w.def.NeedToSave = True;
        // Stopping here keeps a benchmark from timing a file that was never written.
        if (w.file.WriteDefinitionFile() != WriteOutcome::Written) std::abort();
    }
    ~Fixture() { std::filesystem::remove(path); }
};

void BM_DesignerRead(benchmark::State &state) {
    Fixture fx(static_cast<int>(state.range(0)));
    Designer w;
    for (auto _ : state) {
        // SkipWithError does not leave the body at once; it marks the run as failed and the loop
        // ends at its next check.
        if (w.file.ReadDefinitionFile(fx.path) != ReadOutcome::Read) state.SkipWithError("read failed");
        // The canvas double records its calls, and without this the list could grow from pass to
        // pass.
        w.canvas.calls.clear();
    }
    state.SetBytesProcessed(state.iterations() * std::filesystem::file_size(fx.path));
}

void BM_DesignerWrite(benchmark::State &state) {
    Fixture fx(static_cast<int>(state.range(0)));
    Designer w;
    w.file.ReadDefinitionFile(fx.path);
    w.def.CurrentFN = fx.path + ".out";
    for (auto _ : state) {
        // Raised before each save, so that no pass depends on what the one before left in the
        // flag.
        w.def.NeedToSave = True;
        if (w.file.WriteDefinitionFile() != WriteOutcome::Written) state.SkipWithError("write failed");
    }
    std::filesystem::remove(w.def.CurrentFN);
}

// The library alone: every record of the file into scratch records.
void BM_LibraryRead(benchmark::State &state) {
    Fixture fx(static_cast<int>(state.range(0)));
    BoundZeldLib z;
    char name[256];
    for (auto _ : state) {
        // The library takes the path as a blank-padded field of 256 characters, so the path must
        // fit in it.
        std::memset(name, ' ', sizeof name);
        std::memcpy(name, fx.path.data(), fx.path.size());
        z.ZELDBeginGet(name);
        FmdHeader h;
        // The header comes first because its counts bound the loops below.
        z.ZELDGetHeader(&h);
        FmdFieldDef f;
        FmdFieldInitialValue v;
        for (int i = 0; i < h.sNumField; ++i) {
            z.ZELDGetFieldDef(i, &f);
            // Slots count from 0 here. The builder sets an array size of 2, so 40 nodes with 120
            // fields make 240 calls.
            for (int j = 0; j < f.sArraySize; ++j) z.ZELDGetFieldInitialValue(f.szFieldName, j, &v);
        }
        FmdNodeDef nd;
        for (int i = 0; i < h.sNumNode; ++i) z.ZELDGetNodeDef(i, &nd);
        FmdControlDef c;
        FmdFieldRef ref;
        for (int i = 0; i < h.sNumControl; ++i) {
            z.ZELDGetControlDef(i, &c);
            // Position 0 is enough, as the builder puts one mandatory and one optional field on
            // each route.
            z.ZELDGetMandatoryField(c.szControlName, c.sControlID, 0, &ref);
            z.ZELDGetOptionalField(c.szControlName, c.sControlID, 0, &ref);
        }
        FmdPersonDef p;
        for (int i = 0; i < h.sNumPerson; ++i) z.ZELDGetPersonDef(i, &p);
        FmdAutoAction a;
        for (int i = 0; i < h.sNumAutoAction; ++i) z.ZELDGetAutoAction(i, &a);
        FmdLayoutDef l;
        for (int i = 0; i < h.sNumLayout; ++i) z.ZELDGetLayoutDef(i, &l);
        z.ZELDEndGet();
    }
    state.SetBytesProcessed(state.iterations() * std::filesystem::file_size(fx.path));
}

void BM_LibraryWrite(benchmark::State &state) {
    Fixture fx(static_cast<int>(state.range(0)));
    Designer w;
    // The designer loads the records before the loop, so the timed part holds library calls and
    // the filling of the path field.
    w.file.ReadDefinitionFile(fx.path);
    const Definition &d = w.def;
    BoundZeldLib &z = w.zeld;
    std::string out = fx.path + ".lib";
    char name[256];
    for (auto _ : state) {
        z.ZELDBeginPut(&d.DefinitionHeader);
        // The index restarts for each kind of record. It is 16 bits wide; the largest list, fields
        // at 400 nodes, has 1200 entries.
        int16_t i = 0;
        for (const auto &r : d.FieldDefs) z.ZELDPutFieldDef(i++, &r);
        i = 0;
        for (const auto &r : d.FieldInitialValues) z.ZELDPutFieldInitialValue(i++, &r);
        i = 0;
        for (const auto &r : d.NodeDefs) z.ZELDPutNodeDef(i++, &r);
        i = 0;
        for (const auto &r : d.PersonDefs) z.ZELDPutPersonDef(i++, &r);
        i = 0;
        for (const auto &r : d.AutoActions) z.ZELDPutAutoAction(i++, &r);
        i = 0;
        for (const auto &r : d.ControlDefs) z.ZELDPutControlDef(i++, &r);
        i = 0;
        for (const auto &r : d.MandatoryFields) z.ZELDPutMandatoryField(i++, &r);
        i = 0;
        for (const auto &r : d.OptionalFields) z.ZELDPutOptionalField(i++, &r);
        i = 0;
        for (const auto &r : d.LayoutDefs) z.ZELDPutLayoutDef(i++, &r);
        std::memset(name, ' ', sizeof name);
        std::memcpy(name, out.data(), out.size());
        // The path is handed over only with this closing call, whose result is the one checked for
        // the whole save.
        if (z.ZELDEndPut(name, 1) != 0) state.SkipWithError("write failed");
    }
    std::filesystem::remove(out);
}

}  // namespace

BENCHMARK(BM_DesignerRead)->Arg(40)->Arg(400);
BENCHMARK(BM_DesignerWrite)->Arg(40)->Arg(400);
BENCHMARK(BM_LibraryRead)->Arg(40)->Arg(400);
BENCHMARK(BM_LibraryWrite)->Arg(40)->Arg(400);
BENCHMARK_MAIN();
