// ZELSERV's definition storage, layout copy and view paging, each next to a
// twin that moves the same bytes directly in SQLite (WAL, synchronous=FULL).
#include "ledra.h"
#include "ledra_testing.h"
#include "sample_definition.h"
#include "zelserv.h"

#include <benchmark/benchmark.h>
#include <sqlite3.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <memory>
#include <string>

namespace {

// BEN%05d pads the numbers, so the IDs run from BEN00000 to BEN09999; the seeded server and the
// defs table both take this count, which keeps the two listings comparable.
constexpr int kDefinitions = 10000;
// ZELFORMDEF's length is set through uint16_t, so 65535 is the ceiling: an image of 65536 bytes
// would be passed with length 0.
constexpr size_t kImage = 65535;       // the largest definition image
// Equals the 52428800 written out in World's zeroblob; change both together, or the two copy
// benchmarks move different amounts.
constexpr size_t kLayout = 50u << 20;  // 50 MiB

void Quiet(const char *, const char *, void *) {}

std::string Description() {
    std::string d = ledra::testing::LocalDescription();
    std::string docs;
    char line[200];
    for (int i = 0; i < kDefinitions; ++i) {
        // With i = 9999 the text is 162 bytes. A longer field has to keep the whole below 200,
        // because snprintf cuts the rest and the description would lose its last lines.
        snprintf(
            line, sizeof line,
            "document\n  text Categories \"FORM\"\n  text _QVFormID \"BEN%05d\"\n  text _QVFormTitle \"Title %d\"\n"
            "  text _QVAdmiName \"Admin\"\n  text _QVLastUpdateDT \"20240101000000\"\n",
            i, i);
        docs += line;
    }
    // The documents go in just before the skeleton form. That marker has to be in
    // LocalDescription's text: without it find gives npos and insert throws.
    return d.insert(d.find("form \"($QVSkeletonForm)\""), docs);
}

// A numbering document, as issuing a form ID leaves it.
void Issue(const std::string &server, const char *formId) {
    LDBHANDLE db;
    LDBDbOpen((server + "::" ZELS_FNUM_PATH).c_str(), &db);
    LNOTEHANDLE n;
    LDBNoteCreate(db, &n);
    LDBItemSetText(n, "_QVFormID", formId, uint32_t(strlen(formId)));
    LDBNoteUpdate(n, 0);
    LDBNoteClose(n);
    LDBDbClose(db);
}

// The result points into image and does not own it, so image must outlive the definition and must
// not be resized while it is in use.
ZELFORMDEF Def(const char *formId, std::string &image) {
    ZELFORMDEF d{};
    d.contents = image.data();
    d.length = uint16_t(image.size());
    zelserv_testing::FillDefinition(
        d, {.formId = formId, .title = "Bench", .admin = "", .contact = "", .format = "A%05ld", .insertPos = "0"},
        zelserv_testing::Terminated);
    return d;
}

// The data shared by all benchmarks here, built once by the first call of W(). Each benchmark
// calls W() ahead of its timing loop, so the seeding is not counted in any result.
struct World {
    std::unique_ptr<ledra::testing::TempServer> server;
    std::string image, layoutFile, plain;
    sqlite3 *sql = nullptr;
    World() {
        ZELSETMESSAGESINK(Quiet, nullptr);
        server = std::make_unique<ledra::testing::TempServer>(Description());
        if (!server->ok()) {
            fprintf(stderr, "seed failed: %s\n", server->error().c_str());
            abort();
        }
        image.assign(kImage, '\0');
        // 31 is odd, so each run of 256 bytes holds every byte value once, zeros included: i = 8
        // gives 248 and i = 9 gives 279 - 256 = 23.
        for (size_t i = 0; i < kImage; ++i) image[i] = char(i * 31);
        // QVF01AAB holds the layout to copy from; QVF01AAC is registered again by the 64K
        // benchmark and receives the layout copy.
        for (const char *id : {"QVF01AAB", "QVF01AAC"}) {
            Issue(server->name(), id);
            ZELFORMDEF d = Def(id, image);
            if (ZELREGISTFORMDEF(&d)) abort();
        }
        layoutFile = server->dir() + "/layout.bin";
        {
            // The inner block closes the stream, so all bytes have left its buffer before
            // ZELREGISTLAYOUT gets the path. The loop writes whole chunks: a kLayout that is not a
            // multiple of 1 MiB would lose its remainder.
            std::ofstream out(layoutFile, std::ios::binary);
            std::string chunk(1 << 20, 'L');
            for (size_t i = 0; i < kLayout / chunk.size(); ++i) out << chunk;
        }
        ZELLAYOUTREC r{};
        strcpy(r.FormID, "QVF01AAB");
        strcpy(r.LayoutID, "QVL01AAB");
        strcpy(r.Path, layoutFile.c_str());
        if (ZELREGISTLAYOUT(&r)) abort();

        plain = server->dir() + "/plain.db";
        sqlite3_open(plain.c_str(), &sql);
        sqlite3_exec(sql,
                     "PRAGMA journal_mode=WAL; PRAGMA synchronous=FULL;"
                     "CREATE TABLE defs(id INTEGER PRIMARY KEY, k TEXT, summary BLOB, contents BLOB);"
                     "CREATE INDEX defs_k ON defs(k);"
                     "CREATE TABLE objects(id INTEGER PRIMARY KEY, data BLOB);",
                     nullptr, nullptr, nullptr);
        // One transaction holds all the rows and the blob; with synchronous=FULL, a commit for
        // each of the 10000 inserts would make the setup sync that often.
        sqlite3_exec(sql, "BEGIN", nullptr, nullptr, nullptr);
        sqlite3_stmt *s;
        sqlite3_prepare_v2(sql, "INSERT INTO defs(k, summary) VALUES(?, ?)", -1, &s, nullptr);
        for (int i = 0; i < kDefinitions; ++i) {
            char k[16];
            snprintf(k, sizeof k, "BEN%05d", i);
            std::string summary(90, 's');
            // k and summary end with each turn while the bindings stay on the statement, so SQLite
            // has to take its own copies.
            sqlite3_bind_text(s, 1, k, -1, SQLITE_TRANSIENT);
            sqlite3_bind_blob(s, 2, summary.data(), int(summary.size()), SQLITE_TRANSIENT);
            sqlite3_step(s);
            sqlite3_reset(s);
        }
        sqlite3_finalize(s);
        sqlite3_exec(sql, "INSERT INTO objects(id, data) VALUES(1, zeroblob(52428800))", nullptr, nullptr, nullptr);
        sqlite3_exec(sql, "COMMIT", nullptr, nullptr, nullptr);
    }
    // Closing works only once no statement is left on the connection, which is why each benchmark
    // finalizes what it prepares.
    ~World() { sqlite3_close(sql); }
};

World &W() {
    static World w;
    return w;
}

void BM_RegisterAndFetch64K(benchmark::State &state) {
    World &w = W();
    ZELFORMDEF d = Def("QVF01AAC", w.image);
    for (auto _ : state) {
        if (ZELREGISTFORMDEF(&d)) state.SkipWithError("register");
        // The note ID is looked up again in each turn, so the time covers register, lookup and
        // fetch.
        int32_t id = 0;
        ZELFORMDEF out;
        if (ZELGETNOTEID("QVF01AAC", &id) || ZELGETFORMDEF(id, &out)) state.SkipWithError("fetch");
        benchmark::DoNotOptimize(out.contents);
        // The fetched contents belong to the caller; without this, each turn would leak one image.
        ZELIFREE(out.contents);
    }
    // Each turn moves the image twice, once in and once out: 131070 bytes.
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(2 * kImage));
}
BENCHMARK(BM_RegisterAndFetch64K)->Unit(benchmark::kMillisecond);

void BM_SqliteStoreAndFetch64K(benchmark::State &state) {
    World &w = W();
    sqlite3_stmt *up, *get;
    // BEN00001 is the row World inserted for i = 1, so the UPDATE finds exactly one row, and
    // outside a transaction each step is a commit of its own.
    sqlite3_prepare_v2(w.sql, "UPDATE defs SET contents=? WHERE k='BEN00001'", -1, &up, nullptr);
    sqlite3_prepare_v2(w.sql, "SELECT contents FROM defs WHERE k='BEN00001'", -1, &get, nullptr);
    for (auto _ : state) {
        // No copy is made here: the image lives in World, longer than the statement.
        sqlite3_bind_blob(up, 1, w.image.data(), int(w.image.size()), SQLITE_STATIC);
        sqlite3_step(up);
        sqlite3_reset(up);
        sqlite3_step(get);
        // The column's pointer is valid only until the statement is stepped or reset, so the bytes
        // are copied out first.
        std::string copy(static_cast<const char *>(sqlite3_column_blob(get, 0)), size_t(sqlite3_column_bytes(get, 0)));
        benchmark::DoNotOptimize(copy.data());
        sqlite3_reset(get);
    }
    sqlite3_finalize(up);
    sqlite3_finalize(get);
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(2 * kImage));
}
BENCHMARK(BM_SqliteStoreAndFetch64K)->Unit(benchmark::kMillisecond);

void BM_CopyLayout50MiB(benchmark::State &state) {
    W();
    // The first turn creates the target layout; later turns copy onto one that is already there.
    for (auto _ : state)
        if (ZELCOPYLAYOUT("QVF01AAB", "QVL01AAB", "QVF01AAC", "QVL01AAC")) state.SkipWithError("copy");
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(kLayout));
}
BENCHMARK(BM_CopyLayout50MiB)->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_SqliteCopyBlob50MiB(benchmark::State &state) {
    World &w = W();
    for (auto _ : state) {
        // The first turn adds row 2 and the later ones replace it, so the table stays at two blobs
        // however many turns run.
        sqlite3_exec(w.sql, "INSERT OR REPLACE INTO objects(id, data) SELECT 2, data FROM objects WHERE id=1", nullptr,
                     nullptr, nullptr);
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(kLayout));
}
BENCHMARK(BM_SqliteCopyBlob50MiB)->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_ListView10000(benchmark::State &state) {
    W();
    for (auto _ : state) {
        uint16_t h = 0;
        if (ZELSTARTFDVIEWDOC(&h, nullptr)) state.SkipWithError("start");
        long total = 0;
        uint16_t signal = 0;
        // Pages are fetched until the signal is no longer LSIGNAL_MORE. Each page is freed with
        // its own count before the next call overwrites the pointer.
        do {
            ZELFDENTRY *page = nullptr;
            int32_t count = 0;
            if (ZELLISTFDVIEWDOC(h, &page, &count, &signal)) state.SkipWithError("list");
            total += count;
            ZELFREEFDVIEWDOC(page, count);
        } while (signal == LSIGNAL_MORE);
        ZELENDFDVIEWDOC(h);
        // World registers two more forms besides the seeded documents, so the total is checked as
        // a lower limit, not for equality.
        if (total < kDefinitions) state.SkipWithError("short list");
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * kDefinitions);
}
BENCHMARK(BM_ListView10000)->Unit(benchmark::kMillisecond);

void BM_SqliteReadSummaries10000(benchmark::State &state) {
    World &w = W();
    sqlite3_stmt *s;
    sqlite3_prepare_v2(w.sql, "SELECT id, summary FROM defs ORDER BY k", -1, &s, nullptr);
    for (auto _ : state) {
        long n = 0;
        while (sqlite3_step(s) == SQLITE_ROW) {
            std::string copy(static_cast<const char *>(sqlite3_column_blob(s, 1)), size_t(sqlite3_column_bytes(s, 1)));
            benchmark::DoNotOptimize(copy.data());
            ++n;
        }
        // Puts the finished statement back before its first row; the next turn then reads all the
        // rows again.
        sqlite3_reset(s);
        benchmark::DoNotOptimize(n);
    }
    sqlite3_finalize(s);
    state.SetItemsProcessed(int64_t(state.iterations()) * kDefinitions);
}
BENCHMARK(BM_SqliteReadSummaries10000)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
