// Form numbers issued per second by 1-16 processes on one form, and the share
// of requests that fail after three lost save conflicts, next to the same
// increments done directly on one SQLite row (WAL, synchronous=FULL): ratio
// is numbers per second over direct increments per second.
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

constexpr int kPerProcess = 60;  // requests of each process per round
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
        const char *items[][2] = {{"Categories", "FORM"},         {"_QVFormID", kForm},   {"_QVFormTitle", "Bench"},
                                  {"_QVNumberFormat", "B-%09ld"}, {"_QVNumberFrom", "1"}, {"_QVNumberTo", "999999999"},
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
        sqlite3_exec(s,
                     "PRAGMA journal_mode=WAL; CREATE TABLE counter(id INTEGER PRIMARY KEY, v INTEGER);"
                     "INSERT INTO counter VALUES(1, 0);",
                     nullptr, nullptr, nullptr);
        sqlite3_close(s);
    }
};

World &W() {
    static World w;
    return w;
}

struct Tally {
    int32_t ok = 0, failed = 0;
};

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

Tally IssueNumbers() {
    Tally t;
    char number[20];
    for (int i = 0; i < kPerProcess; ++i) (ZELGETINVOICENUMBER(kForm, number) ? t.failed : t.ok)++;
    return t;
}

Tally IncrementRow(const std::string &path) {
    Tally t;
    sqlite3 *db;
    sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READWRITE, nullptr);
    sqlite3_busy_timeout(db, 10000);
    sqlite3_exec(db, "PRAGMA synchronous=FULL", nullptr, nullptr, nullptr);
    for (int i = 0; i < kPerProcess; ++i) {
        int rc = sqlite3_exec(db, "BEGIN IMMEDIATE; UPDATE counter SET v = v + 1 WHERE id = 1; COMMIT", nullptr,
                              nullptr, nullptr);
        if (rc == SQLITE_OK) t.ok++;
        else {
            t.failed++;
            sqlite3_exec(db, "ROLLBACK", nullptr, nullptr, nullptr);
        }
    }
    sqlite3_close(db);
    return t;
}

// Each iteration runs a round of number requests and a round of direct
// increments with the same number of processes, so that the ratio of the two
// rates holds however busy the machine is.  The iteration time is the number
// requests' time.
void BM_IssueNumbers(benchmark::State &st) {
    const std::string path = W().plain;
    int n = int(st.range(0));
    Tally numbers, direct;
    double numberSeconds = 0, directSeconds = 0;
    for (auto _ : st) {
        double s = RunProcesses(n, IssueNumbers, numbers);
        directSeconds += RunProcesses(
            n, [&path] { return IncrementRow(path); }, direct);
        st.SetIterationTime(s);
        numberSeconds += s;
    }
    double rate = numberSeconds > 0 ? numbers.ok / numberSeconds : 0;
    double directRate = directSeconds > 0 ? direct.ok / directSeconds : 0;
    st.counters["numbers_per_s"] = rate;
    st.counters["direct_per_s"] = directRate;
    st.counters["ratio"] = directRate > 0 ? rate / directRate : 0;
    st.counters["failed"] = numbers.failed;
    st.counters["failed_share"] =
        numbers.ok + numbers.failed ? double(numbers.failed) / (numbers.ok + numbers.failed) : 0;
}

BENCHMARK(BM_IssueNumbers)
    ->ArgName("processes")
    ->Arg(1)
    ->Arg(4)
    ->Arg(8)
    ->Arg(16)
    ->UseManualTime()
    ->Iterations(5)
    ->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
