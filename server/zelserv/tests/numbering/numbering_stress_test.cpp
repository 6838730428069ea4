// Worker processes start together and issue form IDs, layout IDs, numbers
// and blocks on one form; the parent checks everything they were given.
#include "numbering_fixture.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <map>
#include <random>
#include <set>
#include <sys/wait.h>
#include <unistd.h>

using namespace zelserv;
using namespace numbering_test;

namespace {

// Checks with real processes that issued values are unique and without gaps. The parent forks
// workers that wait on a pipe, releases them together by closing it, and reads one result file per
// worker once all have ended. Check then compares the issued values with 1..max and with the
// counters in the database, and the failures with the trace log. A second test switches the save
// conflict off and expects duplicates, which shows that the checks can find them.
constexpr int kWorkers = 8;
constexpr const char *kForm = "QVF00STR";
// Six digits follow, so number 42 reads "N-SRV01000042", 13 characters.
constexpr const char *kNumberHead = "N-SRV01";  // "N-%06ld", server ID between prefix and number
constexpr int kMaxBlock = 8;
constexpr auto kDeadline = std::chrono::seconds(150);  // per worker, from the start signal

struct Plan {
    int formIds, layoutIds, numbers, blocks;
};
// Makes 260 requests per worker, 2080 in all. Singles and blocks take at most 8 * (100 + 40 * 8) =
// 3360 numbers, far below the form's upper limit of 999999.
constexpr Plan kPlan = {60, 60, 100, 40};

// Everything the workers report.
struct Results {
    std::vector<std::string> formIds, layoutIds, numbers;
    std::vector<std::pair<int32_t, int32_t>> blocks;
    std::map<std::string, int> failures;  // "F 1": kind and status
    int requests = 0;
    std::vector<std::string> faults;  // worker-side problems
};

// Runs in the child and leaves only through _exit, so it never falls back into the parent's fork
// loop or runs googletest's exit code. Exit codes 2, 3 and 4 mean that the result file could not
// be opened, the start signal could not be read, or the results could not be written out.
void Work(const std::string &out, int startFd, unsigned seed, bool lastWriterWins) {
    ZELSETMESSAGESINK([](const char *, const char *, void *) {}, nullptr);
    LedraTestSetLastWriterWins(lastWriterWins);
    std::vector<char> ops;
    ops.insert(ops.end(), kPlan.formIds, 'F');
    ops.insert(ops.end(), kPlan.layoutIds, 'L');
    ops.insert(ops.end(), kPlan.numbers, 'N');
    ops.insert(ops.end(), kPlan.blocks, 'B');
    // The seed differs per worker but is the same in each run, so the request order and block
    // sizes repeat; the interleaving between processes does not.
    std::mt19937 rng(seed);
    std::shuffle(ops.begin(), ops.end(), rng);
    FILE *f = fopen(out.c_str(), "w");
    if (!f) _exit(2);
    char go;
    if (read(startFd, &go, 1) < 0) _exit(3);  // returns at EOF, when the parent lets everyone go
    auto stop = std::chrono::steady_clock::now() + kDeadline;
    for (char op : ops) {
        // Tested between requests only, so a running call is not cut short. Requests left out make
        // the total fall below the expected count.
        if (std::chrono::steady_clock::now() > stop) break;
        char text[20] = "", pattern[20] = "";
        int32_t first = 0, last = 0;
        int16_t rc;
        switch (op) {
        case 'F': rc = ZELGETNEWFORMID(text); break;
        case 'L': rc = ZELGETNEWLAYOUTID(text); break;
        case 'N': rc = ZELGETINVOICENUMBER(kForm, text); break;
        default: rc = ZELGETINVOICENUMBEREXT(kForm, int32_t(1 + rng() % kMaxBlock), pattern, &first, &last); break;
        }
        // One line per request: kind, status, then the values if the status is 0. Read parses
        // exactly this layout, and a failure carries no values.
        if (rc) fprintf(f, "%c %d\n", op, rc);
        else if (op == 'B') fprintf(f, "B 0 %d %d %s\n", first, last, pattern);
        else fprintf(f, "%c 0 %s\n", op, text);
    }
    // _exit does not flush stdio buffers, so fclose has to write the results, and its outcome
    // decides the exit code.
    _exit(fclose(f) == 0 ? 0 : 4);
}

class Stress : public Numbering {
protected:
    // The base class comes first because AddDefinition needs the running server. With no numbering
    // document in place, the first requests also compete to create it, and Check insists that
    // exactly one exists afterwards.
    void SetUp() override {
        Numbering::SetUp();
        AddDefinition(kForm, "N-%06ld", "1", "999999", "1");  // no numbering document yet
    }

    Results Run(bool lastWriterWins) {
        Results r;
        int start[2];
        if (pipe(start) != 0) {
            r.faults.push_back("pipe");
            return r;
        }
        LedraProcessTerm();  // nothing of the parent's store is shared with the workers
        std::vector<pid_t> pids;
        for (int w = 0; w < kWorkers; ++w) {
            pid_t pid = fork();
            if (pid == 0) {
                // The pipe reaches EOF only when every copy of the write end is closed. A worker
                // that kept its own copy would wait for ever.
                close(start[1]);
                Work(Out(w), start[0], unsigned(w + 1), lastWriterWins);
            }
            // A failed fork is noted and the others still run; the test fails through the recorded
            // fault.
            if (pid < 0) r.faults.push_back("fork");
            else pids.push_back(pid);
        }
        close(start[0]);
        // Has to follow the fork loop, so that all workers exist before the first one starts.
        close(start[1]);  // go
        for (pid_t pid : pids) {
            int status = 0;
            // All workers are reaped before any file is read, so the results are complete.
            waitpid(pid, &status, 0);
            // Catches death by signal as well as a nonzero exit code. The message shows the raw
            // wait status: on Linux, exit code 2 appears as 512.
            if (!WIFEXITED(status) || WEXITSTATUS(status) != 0)
                r.faults.push_back("worker " + std::to_string(pid) + " ended with " + std::to_string(status));
        }
        for (int w = 0; w < kWorkers; ++w) Read(Out(w), r);
        return r;
    }

    std::string Out(int w) { return server.dir() + "/worker" + std::to_string(w); }

    static void Read(const std::string &path, Results &r) {
        std::istringstream in(ReadAll(path));
        std::string line;
        while (std::getline(in, line)) {
            // Failed requests count too, so the total shows whether the workers got through their
            // whole plan.
            ++r.requests;
            std::istringstream ls(line);
            char kind;
            int rc;
            ls >> kind >> rc;
            if (rc) {
                r.failures[std::string(1, kind) + " " + std::to_string(rc)]++;
                continue;
            }
            std::string value;
            if (kind == 'B') {
                int32_t first, last;
                std::string pattern;
                ls >> first >> last >> pattern;
                // The range is kept even if the pattern is wrong, so that a bad pattern does not
                // show up as a gap as well.
                r.blocks.push_back({first, last});
                if (pattern != std::string(kNumberHead) + "%06ld") r.faults.push_back("block pattern " + pattern);
                continue;
            }
            ls >> value;
            (kind == 'F' ? r.formIds : kind == 'L' ? r.layoutIds : r.numbers).push_back(value);
        }
    }

    // Values of issued IDs: each once, together 1..max, and the counter at max.
    void CheckIds(const char *what, const std::vector<std::string> &ids, const char *prefix, const char *key,
                  std::vector<std::string> &faults) {
        std::vector<int> values;
        for (auto &id : ids) {
            // An ID is a five-character prefix and three sequence characters; a negative result
            // from DecodeSeq32 marks them as invalid.
            if (id.size() != 8 || id.compare(0, 5, prefix) != 0 || DecodeSeq32(id.c_str() + 5) < 0)
                faults.push_back(std::string(what) + " malformed: " + id);
            else values.push_back(DecodeSeq32(id.c_str() + 5));
        }
        CheckValues(what, values, faults);
        std::string counter = Item(key, "_QVCurrent");
        int stored = counter.size() == 8 ? DecodeSeq32(counter.c_str() + 5) : -1;
        int top = values.empty() ? 0 : *std::max_element(values.begin(), values.end());
        if (stored != top)
            faults.push_back(std::string(what) + " counter " + counter + " but the last issued is " +
                             std::to_string(top));
    }

    // Takes the values by copy because it sorts them. In 1, 2, 2, 3 the third entry should be 3
    // but equals its neighbour, so 2 was issued twice; in 1, 2, 4 there is a gap before 4. A
    // failed request must therefore not use up a value.
    static void CheckValues(const char *what, std::vector<int> values, std::vector<std::string> &faults) {
        std::sort(values.begin(), values.end());
        for (size_t i = 0; i < values.size(); ++i) {
            int want = int(i) + 1;
            if (values[i] == want) continue;
            if (i > 0 && values[i] == values[i - 1])
                faults.push_back(std::string(what) + " " + std::to_string(values[i]) + " issued twice");
            else faults.push_back(std::string(what) + " gap before " + std::to_string(values[i]));
            return;  // the rest is shifted; one report is enough
        }
    }

    std::vector<std::string> Check(const Results &r) {
        std::vector<std::string> faults = r.faults;
        CheckIds("form ID", r.formIds, "QVF01", kFormIdKey, faults);
        CheckIds("layout ID", r.layoutIds, "QVL01", kLayoutIdKey, faults);
        // Only form IDs are looked up as keys in the numbering view; layout IDs get no such check.
        for (auto &id : r.formIds)
            if (CountUnder(id) != 1) faults.push_back("form ID " + id + " has no numbering document of its own");

        // Single numbers and blocks share one counter.
        std::vector<int> values;
        for (auto &n : r.numbers) {
            // The length is fixed at head plus six digits, and atoi reads the rest as decimal
            // despite leading zeros.
            if (n.size() != strlen(kNumberHead) + 6 || n.compare(0, strlen(kNumberHead), kNumberHead) != 0)
                faults.push_back("number malformed: " + n);
            else values.push_back(atoi(n.c_str() + strlen(kNumberHead)));
        }
        for (auto &[first, last] : r.blocks) {
            if (last < first || last - first >= kMaxBlock)
                faults.push_back("block " + std::to_string(first) + "-" + std::to_string(last));
            // Both ends belong to the block: 5-7 adds 5, 6 and 7. The second condition caps a
            // malformed block at eight values.
            for (int32_t v = first; v <= last && v - first < kMaxBlock; ++v) values.push_back(v);
        }
        CheckValues("number", values, faults);
        int top = values.empty() ? 0 : *std::max_element(values.begin(), values.end());
        char want[20];
        // The document stores the whole formatted number, not just the digits, so the comparison
        // needs the same text.
        snprintf(want, sizeof want, "%s%06d", kNumberHead, top);
        if (top && Item(kForm, "_QVCurrent") != want)
            faults.push_back("numbering holds " + Item(kForm, "_QVCurrent") + " but the last issued is " + want);
        if (CountUnder(kForm) != 1) faults.push_back(std::to_string(CountUnder(kForm)) + " numbering documents");

        // A failure is a conflict lost three times: status 1 and its trace line.
        std::map<std::string, int> traced;
        std::istringstream in(Log());
        // Lines are counted by their full text, so only exact matches enter the comparisons below.
        for (std::string line; std::getline(in, line);) traced[line]++;
        int idFailures = 0, numberFailures = 0;
        for (auto &[what, count] : r.failures) {
            // The key must be a kind, a space and a lone 1: "N 1" passes, while "N 12" and "N 2"
            // are faults.
            if (what[2] != '1' || what.size() != 3) faults.push_back(std::to_string(count) + " failures " + what);
            (what[0] == 'F' || what[0] == 'L' ? idFailures : numberFailures) += count;
        }
        // An absent line counts as 0 here, which is right for a run without failures.
        if (traced["AssignNewID(10)"] != idFailures)
            faults.push_back("ID failures " + std::to_string(idFailures) + ", traced " +
                             std::to_string(traced["AssignNewID(10)"]));
        // Single numbers and blocks fail with the same trace line, so their failures are added
        // together.
        if (traced["ZELGetInvoiceNumber(21)"] != numberFailures)
            faults.push_back("number failures " + std::to_string(numberFailures) + ", traced " +
                             std::to_string(traced["ZELGetInvoiceNumber(21)"]));
        return faults;
    }
};

// Printed for passing runs too, because the number of conflicts varies with timing.
std::string Summary(const Results &r) {
    std::string s = std::to_string(r.requests) + " requests: " + std::to_string(r.formIds.size()) + " form IDs, " +
                    std::to_string(r.layoutIds.size()) + " layout IDs, " + std::to_string(r.numbers.size()) +
                    " numbers, " + std::to_string(r.blocks.size()) + " blocks; failures:";
    for (auto &[what, count] : r.failures) s += " [" + what + "] x" + std::to_string(count);
    return s;
}

// Shows at most 20 faults, to keep a badly failing run readable.
std::string Join(const std::vector<std::string> &v) {
    std::string s;
    for (size_t i = 0; i < v.size() && i < 20; ++i) s += v[i] + "\n";
    return s;
}

TEST_F(Stress, ConcurrentRequestsNeverShareOrSkipAValue) {
    Results r = Run(false);
    std::printf("%s\n", Summary(r).c_str());
    // Expects 2080 result lines; a worker that died or hit its deadline leaves fewer.
    EXPECT_EQ(r.requests, kWorkers * (kPlan.formIds + kPlan.layoutIds + kPlan.numbers + kPlan.blocks));
    // Enough of each kind went through for the checks to mean something.
    EXPECT_GE(r.formIds.size(), size_t(kWorkers));
    EXPECT_GE(r.layoutIds.size(), size_t(kWorkers));
    EXPECT_GE(r.numbers.size(), size_t(kWorkers));
    EXPECT_GE(r.blocks.size(), size_t(kWorkers));
    auto faults = Check(r);
    EXPECT_TRUE(faults.empty()) << Join(faults);
}

TEST_F(Stress, LastWriterWinsIsCaught) {
    // Without the save conflict, concurrent requests overwrite each other.
    Results r = Run(true);
    std::printf("%s\n", Summary(r).c_str());
    auto faults = Check(r);
    EXPECT_FALSE(faults.empty());
    // Some fault is not enough, a duplicate has to be among them. The search relies on the words
    // "issued twice" in CheckValues, so the two must change together.
    bool twice = std::any_of(faults.begin(), faults.end(),
                             [](const std::string &f) { return f.find("twice") != std::string::npos; });
    EXPECT_TRUE(twice) << Join(faults);
}

}  // namespace
