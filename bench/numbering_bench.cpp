// Form numbers issued per second by 1-16 processes on one form, and the share
// of requests that fail after three lost save conflicts, next to the same
// increments done directly on one SQLite row (WAL, synchronous=FULL).
#include "ledra.h"
#include "ledra_testing.h"
#include "zelserv.h"

#include <benchmark/benchmark.h>
#include <sqlite3.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace {

constexpr int kPerProcess = 40;  // requests of each process per iteration
constexpr const char *kForm = "QVF00BEN";

struct World {
    std::unique_ptr<ledra::testing::TempServer> server;
    std::string plain;
    World() {
        server = std::make_unique<ledra::testing::TempServer>();
        if (!server->ok()) {
            fprintf(stderr, "seed failed: %s\n", server->error().c_str());
            abort();
        }
        LDBHANDLE db;
        if (LDBDbOpen(server->netPath(ZELS_DEFS_PATH).c_str(), &db)) abort();
        LNOTEHANDLE n;
        LDBNoteCreate(db, &n);
        const char *items[][2] = {{"Categories", "FORM"},         {"_QVFormID", kForm},     {"_QVFormTitle", "Bench"},
                                  {"_QVNumberFormat", "B-%09ld"}, {"_QVNumberFrom", "1"},   {"_QVNumberTo", "999999999"},
                                  {"_QVInsertPos", "1"}};
        for (auto &i : items) LDBItemSetText(n, i[0], i[1], uint32_t(strlen(i[1])));
        if (LDBNoteUpdate(n, 0)) abort();
        LDBNoteClose(n);
        LDBDbClose(db);
        ZELSETMESSAGESINK([](const char *, const char *, void *) {}, nullptr);
        char number[20];
        if (ZELGETINVOICENUMBER(kForm, number)) abort();  // the numbering document exists from here on
        LedraProcessTerm();

        plain = server->dir() + "/counter.db";
        sqlite3 *s;
        sqlite3_open(plain.c_str(), &s);
        sqlite3_exec(s, "PRAGMA journal_mode=WAL; CREATE TABLE counter(id INTEGER PRIMARY KEY, v INTEGER);"
                        "INSERT INTO counter VALUES(1, 0);", nullptr, nullptr, nullptr);
        sqlite3_close(s);
    }
};

World &W() {
    static World w;
    return w;
}

struct Tally { int32_t ok = 0, failed = 0; };

// Runs work in n processes that start together; returns the wall time from
// the start signal to the last exit and adds up what they report.
template <class Work>
double RunProcesses(int n, Work work, Tally &total) {
    int start[2], report[2];
    if (pipe(start) || pipe(report)) abort();
    std::vector<pid_t> pids;
    for (int p = 0; p < n; ++p) {
        pid_t pid = fork();
        if (pid == 0) {
            close(start[1]);
            close(report[0]);
            char go;
            if (read(start[0], &go, 1) < 0) _exit(1);
            Tally t = work();
            _exit(write(report[1], &t, sizeof t) == sizeof t ? 0 : 1);
        }
        pids.push_back(pid);
    }
    close(start[0]);
    close(report[1]);
    auto t0 = std::chrono::steady_clock::now();
    close(start[1]);
    for (pid_t pid : pids) waitpid(pid, nullptr, 0);
    auto t1 = std::chrono::steady_clock::now();
    Tally t;
    while (read(report[0], &t, sizeof t) == sizeof t) {
        total.ok += t.ok;
        total.failed += t.failed;
    }
    close(report[0]);
    return std::chrono::duration<double>(t1 - t0).count();
}

void Report(benchmark::State &st, const Tally &t, double seconds) {
    st.counters["numbers_per_s"] = seconds > 0 ? t.ok / seconds : 0;
    st.counters["failed_share"] = t.ok + t.failed ? double(t.failed) / (t.ok + t.failed) : 0;
}

void BM_IssueNumbers_Zelserv(benchmark::State &st) {
    W();
    int n = int(st.range(0));
    Tally total;
    double seconds = 0;
    for (auto _ : st) {
        double s = RunProcesses(n, [] {
            Tally t;
            char number[20];
            for (int i = 0; i < kPerProcess; ++i) (ZELGETINVOICENUMBER(kForm, number) ? t.failed : t.ok)++;
            return t;
        }, total);
        st.SetIterationTime(s);
        seconds += s;
    }
    Report(st, total, seconds);
}

void BM_IssueNumbers_Sqlite(benchmark::State &st) {
    const std::string path = W().plain;
    int n = int(st.range(0));
    Tally total;
    double seconds = 0;
    for (auto _ : st) {
        double s = RunProcesses(n, [&path] {
            Tally t;
            sqlite3 *db;
            sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READWRITE, nullptr);
            sqlite3_busy_timeout(db, 10000);
            sqlite3_exec(db, "PRAGMA synchronous=FULL", nullptr, nullptr, nullptr);
            for (int i = 0; i < kPerProcess; ++i) {
                int rc = sqlite3_exec(db, "BEGIN IMMEDIATE; UPDATE counter SET v = v + 1 WHERE id = 1; COMMIT",
                                      nullptr, nullptr, nullptr);
                if (rc == SQLITE_OK) t.ok++;
                else {
                    t.failed++;
                    sqlite3_exec(db, "ROLLBACK", nullptr, nullptr, nullptr);
                }
            }
            sqlite3_close(db);
            return t;
        }, total);
        st.SetIterationTime(s);
        seconds += s;
    }
    Report(st, total, seconds);
}

void Processes(benchmark::internal::Benchmark *b) {
    for (int n : {1, 2, 4, 8, 16}) b->Arg(n);
    b->ArgName("processes")->UseManualTime()->Iterations(3)->Unit(benchmark::kMillisecond);
}

BENCHMARK(BM_IssueNumbers_Zelserv)->Apply(Processes);
BENCHMARK(BM_IssueNumbers_Sqlite)->Apply(Processes);

}  // namespace

BENCHMARK_MAIN();
