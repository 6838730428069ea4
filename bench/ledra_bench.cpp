// libledra's overhead over SQLite: each benchmark has a twin doing the same
// work directly in SQLite (WAL, synchronous=FULL), so the ratio shows.
#include "ledra.h"
#include "ledra_testing.h"

#include <benchmark/benchmark.h>
#include <sqlite3.h>

#include <cstdio>
#include <cstring>
#include <memory>
#include <string>

namespace {

// Both stores are seeded with this many rows, and the paging benchmarks check their totals against
// it.
constexpr int kNotes = 10000;

// Padding to seven digits makes text order equal number order: 42 gives K0000042, which sorts
// before K0000100.
std::string Key(int i) {
    char k[16];
    snprintf(k, sizeof k, "K%07d", i);
    return k;
}

// One seeded server with a database of kNotes documents and a keyed view,
// and a plain SQLite file with the same rows.
struct World {
    std::unique_ptr<ledra::testing::TempServer> server;
    std::string net, plain;
    World() {
        server = std::make_unique<ledra::testing::TempServer>(
            "server \"Local/Quorvane\" dir \"local\" local\n"
            "database \"Bench\\BENCH.LDB\" title \"Bench\"\n"
            "view \"ByKey\"\n  column \"Key\" sorted\n  column \"Title\"\n");
        if (!server->ok()) {
            fprintf(stderr, "seed failed: %s\n", server->error().c_str());
            abort();
        }
        net = server->netPath("Bench\\BENCH.LDB");
        LDBHANDLE db;
        LDBDbOpen(net.c_str(), &db);
        for (int i = 0; i < kNotes; ++i) {
            LNOTEHANDLE n;
            LDBNoteCreate(db, &n);
            std::string k = Key(i);
            // Text goes in with an explicit length, without its terminator; the 12 below is the
            // length of the title.
            LDBItemSetText(n, "Key", k.data(), uint32_t(k.size()));
            LDBItemSetText(n, "Title", "A form title", 12);
            // The note has to be updated before it is closed, or the items set on it would not be
            // stored.
            LDBNoteUpdate(n, 0);
            LDBNoteClose(n);
        }
        LDBDbClose(db);

        plain = server->dir() + "/plain.db";
        sqlite3 *s;
        sqlite3_open(plain.c_str(), &s);
        // WAL mode is recorded in the file, so later connections need not set it. The single
        // transaction spares a commit for each of the 10000 rows.
        sqlite3_exec(s,
                     "PRAGMA journal_mode=WAL; CREATE TABLE docs(id INTEGER PRIMARY KEY, k BLOB, title TEXT);"
                     "CREATE INDEX docs_k ON docs(k); BEGIN;",
                     nullptr, nullptr, nullptr);
        sqlite3_stmt *ins;
        sqlite3_prepare_v2(s, "INSERT INTO docs(k, title) VALUES(?, 'A form title')", -1, &ins, nullptr);
        for (int i = 0; i < kNotes; ++i) {
            std::string k = Key(i);
            // SQLite copies the key here, since k is gone before the next pass.
            sqlite3_bind_blob(ins, 1, k.data(), int(k.size()), SQLITE_TRANSIENT);
            sqlite3_step(ins);
            // A statement must be reset before new values can be bound to it.
            sqlite3_reset(ins);
        }
        // sqlite3_close refuses to close while a statement is still open, so this comes first.
        sqlite3_finalize(ins);
        sqlite3_exec(s, "COMMIT", nullptr, nullptr, nullptr);
        sqlite3_close(s);
    }
};

// Both stores are seeded on the first call, whichever benchmark makes it, and shared from then on.
// Benchmarks must call this before their timed loop, or the seeding would be counted.
World &W() {
    static World w;
    return w;
}

sqlite3 *OpenPlain() {
    sqlite3 *s;
    sqlite3_open_v2(W().plain.c_str(), &s, SQLITE_OPEN_READWRITE, nullptr);
    // Unlike the journal mode, this setting belongs to the connection and has to be made on each
    // open.
    sqlite3_exec(s, "PRAGMA synchronous=FULL", nullptr, nullptr, nullptr);
    return s;
}

void BM_Open_Ledra(benchmark::State &st) {
    const std::string net = W().net;
    for (auto _ : st) {
        LDBHANDLE db;
        if (LDBDbOpen(net.c_str(), &db)) st.SkipWithError("open");
        LDBDbClose(db);
    }
}
void BM_Open_Sqlite(benchmark::State &st) {
    // Forces the seeding now, because OpenPlain would otherwise trigger it inside the timed loop.
    W();
    for (auto _ : st) {
        sqlite3 *s = OpenPlain();
        sqlite3_stmt *q;
        // SQLite defers reading the schema until a statement needs it, so a query is part of a
        // real open.
        sqlite3_prepare_v2(s, "SELECT count(*) FROM sqlite_master", -1, &q, nullptr);
        sqlite3_step(q);
        sqlite3_finalize(q);
        sqlite3_close(s);
    }
}

void BM_KeyLookup_Ledra(benchmark::State &st) {
    LDBHANDLE db;
    LDBDbOpen(W().net.c_str(), &db);
    LNOTEID view;
    LIXFindView(db, "ByKey", LNOTE_CLASS_VIEW, &view);
    LCOLLHANDLE coll;
    LIXOpenCollection(db, view, 0, &coll);
    int i = 0;
    for (auto _ : st) {
        // 7919 and 10000 share no factor, so the first 10000 passes visit each key once in
        // scattered order: 0, 7919, 5838, 3757. The twin uses the same sequence.
        std::string k = Key((i++ * 7919) % kNotes);
        LCOLLPOS pos{};
        uint32_t matches;
        LMEMHANDLE buf;
        uint32_t n;
        uint16_t signal;
        // The find sets pos and matches, which the read then uses as its start and entry count. A
        // nonzero result is an error, and the read is skipped if the find fails.
        if (LIXFindByName(coll, k.c_str(), 0, &pos, &matches) ||
            LIXReadEntries(coll, &pos, LNAV_NEXT, 0, LNAV_NEXT, matches, LREAD_NOTEID, &buf, &n, &signal))
            st.SkipWithError("lookup");
        LNOTEID id;
        // Only note IDs were asked for, so the buffer starts with one. memcpy needs no alignment
        // from the locked memory.
        memcpy(&id, OSHandleLock(buf), 4);
        benchmark::DoNotOptimize(id);
        OSHandleFree(buf);
    }
    LIXCloseCollection(coll);
    LDBDbClose(db);
}
void BM_KeyLookup_Sqlite(benchmark::State &st) {
    sqlite3 *s = OpenPlain();
    sqlite3_stmt *q;
    sqlite3_prepare_v2(s, "SELECT id FROM docs WHERE k=? ORDER BY id LIMIT 1", -1, &q, nullptr);
    int i = 0;
    for (auto _ : st) {
        std::string k = Key((i++ * 7919) % kNotes);
        sqlite3_bind_blob(q, 1, k.data(), int(k.size()), SQLITE_TRANSIENT);
        if (sqlite3_step(q) != SQLITE_ROW) st.SkipWithError("lookup");
        benchmark::DoNotOptimize(sqlite3_column_int64(q, 0));
        // The reset also ends the read, so no snapshot is held between lookups.
        sqlite3_reset(q);
    }
    sqlite3_finalize(q);
    sqlite3_close(s);
}

void BM_DurableUpdate_Ledra(benchmark::State &st) {
    LDBHANDLE db;
    LDBDbOpen(W().net.c_str(), &db);
    int i = 0;
    for (auto _ : st) {
        LNOTEHANDLE n;
        // The ID cycles from 1 to 10000, as in the twin, and the note is opened afresh in each
        // pass.
        if (LDBNoteOpen(db, LNOTEID(1 + (i++ % kNotes)), 0, &n)) st.SkipWithError("open note");
        LDBItemSetText(n, "Title", "Another title", 13);
        if (LDBNoteUpdate(n, 0)) st.SkipWithError("update");
        LDBNoteClose(n);
    }
    LDBDbClose(db);
}
void BM_DurableUpdate_Sqlite(benchmark::State &st) {
    sqlite3 *s = OpenPlain();
    sqlite3_stmt *q;
    sqlite3_prepare_v2(s, "UPDATE docs SET title='Another title' WHERE id=?", -1, &q, nullptr);
    int i = 0;
    for (auto _ : st) {
        // The write lock is taken at the start of the transaction. With synchronous=FULL the
        // commit below waits for the log to reach the disk, which is most of what is measured.
        sqlite3_exec(s, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr);
        sqlite3_bind_int64(q, 1, 1 + (i++ % kNotes));
        sqlite3_step(q);
        sqlite3_reset(q);
        sqlite3_exec(s, "COMMIT", nullptr, nullptr, nullptr);
    }
    sqlite3_finalize(q);
    sqlite3_close(s);
}

void BM_Paging_Ledra(benchmark::State &st) {
    LDBHANDLE db;
    LDBDbOpen(W().net.c_str(), &db);
    LNOTEID view;
    LIXFindView(db, "ByKey", LNOTE_CLASS_VIEW, &view);
    for (auto _ : st) {
        // The collection is opened in each pass, so opening and closing it count towards the time.
        LCOLLHANDLE coll;
        LIXOpenCollection(db, view, 0, &coll);
        LCOLLPOS pos{};
        uint16_t signal;
        uint32_t total = 0;
        // One call may return only part of the view. pos carries the place from call to call, and
        // each buffer is freed before the next is requested.
        do {
            LMEMHANDLE buf;
            uint32_t n;
            if (LIXReadEntries(coll, &pos, LNAV_NEXT, 1, LNAV_NEXT, 0xFFFFFFFF, LREAD_NOTEID | LREAD_SUMMARY, &buf, &n,
                               &signal))
                st.SkipWithError("read");
            total += n;
            OSHandleFree(buf);
        } while (signal == LSIGNAL_MORE);
        // The view lists one entry per document, so any other total means the pass did not do the
        // full work.
        if (total != kNotes) st.SkipWithError("entry count");
        LIXCloseCollection(coll);
    }
    LDBDbClose(db);
}
void BM_Paging_Sqlite(benchmark::State &st) {
    sqlite3 *s = OpenPlain();
    sqlite3_stmt *q;
    // An index entry ends with the row ID, so docs_k already yields this order without a sort.
    sqlite3_prepare_v2(s, "SELECT id, k, title FROM docs ORDER BY k, id", -1, &q, nullptr);
    for (auto _ : st) {
        int total = 0;
        while (sqlite3_step(q) == SQLITE_ROW) {
            // Fetching the title makes each row cost a visit to the table, as the index does not
            // hold it.
            benchmark::DoNotOptimize(sqlite3_column_blob(q, 2));
            ++total;
        }
        sqlite3_reset(q);
        if (total != kNotes) st.SkipWithError("row count");
    }
    sqlite3_finalize(q);
    sqlite3_close(s);
}

// Twins are registered next to each other so that their results appear side by side.
BENCHMARK(BM_Open_Ledra);
BENCHMARK(BM_Open_Sqlite);
BENCHMARK(BM_KeyLookup_Ledra);
BENCHMARK(BM_KeyLookup_Sqlite);
BENCHMARK(BM_DurableUpdate_Ledra);
BENCHMARK(BM_DurableUpdate_Sqlite);
BENCHMARK(BM_Paging_Ledra)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Paging_Sqlite)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
