// Writing and reading back a large definition, next to a plain write and
// read of the same bytes (the file-system floor).
#include <benchmark/benchmark.h>

#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "zelcommon/atomicfile.h"
#include "zeldlib.h"

namespace {

constexpr int kFields = 400;  // each with three slots, two of them given
// With 300 nodes and 400 routes, the routes run once round the nodes and then repeat the first 100
// node pairs.
constexpr int kNodes = 300;
constexpr int kRoutes = 400;

// The result has no NUL: text shorter than the member is followed by blanks, and longer text is
// cut at W bytes.
template <size_t W>
void set(char (&m)[W], const std::string &s) {
    std::memset(m, ' ', W);
    std::memcpy(m, s.data(), s.size() < W ? s.size() : W);
}
// Clearing by memset also zeroes padding bytes, so no stray memory content gets into a record. T
// has to be a plain C struct for this to be valid.
template <class T>
T zero() {
    T v;
    std::memset(&v, 0, sizeof v);
    return v;
}

// A file in a directory of this run's own.
std::string path() {
    // The static runs its initializer on the first call only, so every later call names the same
    // file. mkdtemp overwrites the X characters in place, which is why dir is a local array and
    // not a pointer to a literal.
    static const std::string p = [] {
        char dir[] = "/tmp/zeldlib_bench.XXXXXX";
        if (!mkdtemp(dir)) std::abort();
        return std::string(dir) + "/bench.fmd";
    }();
    return p;
}

// The whole definition is built once in memory by the constructor, and write() only reads it, so
// one object can be written repeatedly without the building cost entering the timing.
struct Definition {
    FmdHeader header = zero<FmdHeader>();
    std::vector<FmdFieldDef> fields;
    std::vector<FmdFieldInitialValue> initials;
    std::vector<FmdNodeDef> nodes;
    std::vector<FmdControlDef> routes;
    std::vector<FmdFieldRef> refs;

    Definition() {
        set(header.szTitle, "Large definition");
        set(header.szStartNode, "NODE0");
        // One pass adds one field record and two initial values, giving 400 and 800 in the end.
        for (int i = 0; i < kFields; ++i) {
            FmdFieldDef f = zero<FmdFieldDef>();
            set(f.szFieldName, "FIELD" + std::to_string(i));
            f.sArraySize = 3;
            set(f.szType, "STRING");
            f.sWidth = 40;
            set(f.szComment, "Caption of field " + std::to_string(i));
            fields.push_back(f);
            // Slot 2 is left without a value, so each field has a gap between its two given slots.
            for (int16_t slot : {int16_t(1), int16_t(3)}) {
                FmdFieldInitialValue v = zero<FmdFieldInitialValue>();
                set(v.szFieldName, "FIELD" + std::to_string(i));
                v.sArrayIndex = slot;
                set(v.szValue, "initial value " + std::to_string(i) + "/" + std::to_string(slot));
                initials.push_back(v);
            }
        }
        for (int i = 0; i < kNodes; ++i) {
            FmdNodeDef n = zero<FmdNodeDef>();
            set(n.szNodeName, "NODE" + std::to_string(i));
            set(n.szNodeType, "P");
            set(n.szComment, "Approver " + std::to_string(i));
            set(n.szNodeIs, "PERSON" + std::to_string(i));
            // Only the last node, NODE299, gets -1; the others keep 0.
            n.sTermNode = i + 1 == kNodes ? -1 : 0;
            nodes.push_back(n);
        }
        // The modulo closes the chain: route 299 leads from NODE299 back to NODE0, and route 300
        // joins NODE0 to NODE1 again under a control name of its own.
        for (int i = 0; i < kRoutes; ++i) {
            FmdControlDef r = zero<FmdControlDef>();
            set(r.szControlName, "CONTROL" + std::to_string(i));
            set(r.szComment, "Approve");
            set(r.szFromNode, "NODE" + std::to_string(i % kNodes));
            set(r.szToNode, "NODE" + std::to_string((i + 1) % kNodes));
            set(r.szEvent, "");
            r.sSynchro = 1;
            routes.push_back(r);
            // Each route names one mandatory field, tied to it by the control name and not by an
            // index.
            FmdFieldRef m = zero<FmdFieldRef>();
            set(m.szControlName, "CONTROL" + std::to_string(i));
            set(m.szFieldName, "FIELD" + std::to_string(i % kFields));
            refs.push_back(m);
        }
        // The counts come from the vectors, so the header agrees with what write() puts. The
        // largest is 800, well inside int16_t.
        header.sNumField = int16_t(fields.size());
        header.sNumInitialFieldValue = int16_t(initials.size());
        header.sNumNode = int16_t(nodes.size());
        header.sNumControl = int16_t(routes.size());
        header.sNumMandatory = int16_t(refs.size());
    }

    // The header goes first, then each kind of record under its own index from 0, and the closing
    // call is the one given the file name.
    void write() const {
        ZELDBEGINPUT(&header);
        for (size_t i = 0; i < fields.size(); ++i) ZELDPUTFIELDDEF(int16_t(i), &fields[i]);
        for (size_t i = 0; i < initials.size(); ++i) ZELDPUTFIELDINITIALVALUE(int16_t(i), &initials[i]);
        for (size_t i = 0; i < nodes.size(); ++i) ZELDPUTNODEDEF(int16_t(i), &nodes[i]);
        for (size_t i = 0; i < routes.size(); ++i) ZELDPUTCONTROLDEF(int16_t(i), &routes[i]);
        for (size_t i = 0; i < refs.size(); ++i) ZELDPUTMANDATORYFIELD(int16_t(i), &refs[i]);
        // path() returns a copy; holding it in a named, non-const string gives data() a writable
        // buffer that lives through the call.
        std::string name = path();
        if (ZELDENDPUT(name.data(), 1) != 0) std::abort();
    }
};

// Reads everything back the way the designer opens a definition.
void readBack() {
    std::string name = path();
    if (ZELDBEGINGET(name.data()) != 0) std::abort();
    FmdHeader h;
    ZELDGETHEADER(&h);
    FmdFieldDef f;
    FmdFieldInitialValue v;
    // No record count is needed, as each outer loop ends at the first index the library refuses.
    // For a field with three slots the inner loop makes three lookups, and their results are
    // ignored because a slot may have no value.
    for (int i = 0; ZELDGETFIELDDEF(i, &f) == 0; ++i)
        for (int s = 0; s < f.sArraySize; ++s) ZELDGETFIELDINITIALVALUE(f.szFieldName, s, &v);
    FmdNodeDef n;
    for (int i = 0; ZELDGETNODEDEF(i, &n) == 0; ++i) {}
    FmdControlDef r;
    FmdFieldRef m;
    // The inner loop is bounded by the count that came back in r, and the lookup uses the name and
    // control ID from that same record.
    for (int i = 0; ZELDGETCONTROLDEF(i, &r) == 0; ++i)
        for (int k = 0; k < r.sMandatoryCount; ++k) ZELDGETMANDATORYFIELD(r.szControlName, r.sControlID, k, &m);
    ZELDENDGET();
}

std::string fileBytes() {
    // Writing here means a caller needs no earlier benchmark to have run: afterwards the file
    // exists at path() and its content is known.
    Definition().write();
    std::string s;
    FILE *f = std::fopen(path().c_str(), "rb");
    char buf[65536];
    size_t n;
    while ((n = std::fread(buf, 1, sizeof buf, f)) > 0) s.append(buf, n);
    std::fclose(f);
    return s;
}

void BM_WriteDefinition(benchmark::State &state) {
    // This matches the blanks that set() pads with. Both definition benchmarks set it, since a
    // filter may run either one alone.
    ZELDSETGLOBALVARIABLE("chZELDPadChar", " ");
    Definition d;
    for (auto _ : state) d.write();
    // The size is found after the timed loop, at the price of one more write that is not measured.
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(fileBytes().size()));
}
BENCHMARK(BM_WriteDefinition)->Unit(benchmark::kMicrosecond);

void BM_ReadDefinition(benchmark::State &state) {
    ZELDSETGLOBALVARIABLE("chZELDPadChar", " ");
    // This must come before the loop, because it also creates the file that readBack() opens.
    size_t size = fileBytes().size();
    for (auto _ : state) readBack();
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(size));
}
BENCHMARK(BM_ReadDefinition)->Unit(benchmark::kMicrosecond);

// Floors: the same bytes replaced as the writer replaces its file (the
// shared atomic write: scratch file, sync, rename), and written plainly in
// place, then read plainly.
void plainWrite(const std::string &bytes, bool durable) {
    // The durable case includes the syncs and the rename, so it is the floor to hold against a
    // writer that replaces its file.
    if (durable) {
        if (!zelcommon::writeFileAtomically(path(), bytes)) std::abort();
        return;
    }
    // Truncating and rewriting in place without a sync measures little more than the copy into the
    // page cache.
    int fd = ::open(path().c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    // A short write counts as a failure here, as there is no loop to send the rest.
    if (fd < 0 || ::write(fd, bytes.data(), bytes.size()) != ssize_t(bytes.size())) std::abort();
    ::close(fd);
}

void BM_FloorWriteSynced(benchmark::State &state) {
    std::string bytes = fileBytes();
    for (auto _ : state) plainWrite(bytes, true);
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(bytes.size()));
}
BENCHMARK(BM_FloorWriteSynced)->Unit(benchmark::kMicrosecond);

void BM_FloorWritePlain(benchmark::State &state) {
    std::string bytes = fileBytes();
    for (auto _ : state) plainWrite(bytes, false);
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(bytes.size()));
}
BENCHMARK(BM_FloorWritePlain)->Unit(benchmark::kMicrosecond);

void BM_FloorRead(benchmark::State &state) {
    std::string bytes = fileBytes();
    // With the spare byte the last read still asks for one byte, so the loop ends on a real end of
    // file and not on a request for zero bytes.
    std::vector<char> buf(bytes.size() + 1);
    for (auto _ : state) {
        int fd = ::open(path().c_str(), O_RDONLY);
        size_t got = 0;
        ssize_t n;
        while ((n = ::read(fd, buf.data() + got, buf.size() - got)) > 0) got += size_t(n);
        ::close(fd);
        benchmark::DoNotOptimize(got);
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(bytes.size()));
}
BENCHMARK(BM_FloorRead)->Unit(benchmark::kMicrosecond);

}  // namespace

// A main of its own lets the scratch file and its directory be removed after the runs. The early
// return leaves nothing behind, as path() creates the directory only when first called.
int main(int argc, char **argv) {
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    benchmark::RunSpecifiedBenchmarks();
    // The file has to go before its directory, since rmdir refuses one that is not empty.
    benchmark::Shutdown();
    ::unlink(path().c_str());
    ::rmdir(path().substr(0, path().rfind('/')).c_str());
    return 0;
}
