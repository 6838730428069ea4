// Numbers issued around fork by two real processes (and an unrelated one),
// and by several threads of one process: never the same number twice, and no
// saved number lost.
#include "numbering_fixture.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <set>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

using namespace zelserv;
using namespace numbering_test;

namespace {

constexpr const char *kForm = "QVF00FRK";
constexpr const char *kHead = "N-SRV01";  // "N-%06ld", server ID between prefix and number

// Value of an issued number, -1 when malformed.
int Value(const std::string &number) {
    if (number.size() != strlen(kHead) + 6 || number.compare(0, strlen(kHead), kHead) != 0) return -1;
    return atoi(number.c_str() + strlen(kHead));
}

// Issued values: each once and together 1..max; otherwise what is wrong.
std::string CheckValues(std::vector<int> values) {
    std::sort(values.begin(), values.end());
    for (size_t i = 0; i < values.size(); ++i) {
        if (values[i] == int(i) + 1) continue;
        if (i > 0 && values[i] == values[i - 1]) return std::to_string(values[i]) + " issued twice";
        return "gap before " + std::to_string(values[i]);
    }
    return "";
}

// ---------------------------------------------------------------- fork

enum class Side { none, parent, child };
enum class End { term, exit };

struct ForkCase {
    const char *name;
    bool before;    // the parent issues a number before it forks
    bool holdOpen;  // and keeps a handle on the numbering database open across the fork
    int parent, child;  // numbers each side issues after the fork
    Side ender;         // the side that then ends early ...
    End how;            // ... by LedraProcessTerm (and goes on) or by exit
    int after;          // numbers each remaining side issues after that
    bool other;         // an unrelated process issues numbers all along
};

const ForkCase kForkCases[] = {
    {"parent terminates at once, both go on", true, false, 0, 0, Side::parent, End::term, 30, false},
    {"parent exits at once beside an unrelated process", true, false, 0, 0, Side::parent, End::exit, 30, true},
    {"parent terminates later, both go on", true, false, 20, 20, Side::parent, End::term, 20, false},
    {"parent exits later, child goes on", true, false, 20, 20, Side::parent, End::exit, 20, false},
    {"child terminates at once, both go on", true, false, 0, 0, Side::child, End::term, 30, false},
    {"child exits at once, parent goes on", true, false, 0, 0, Side::child, End::exit, 30, true},
    {"child exits later, parent goes on", true, false, 20, 20, Side::child, End::exit, 20, false},
    {"fork before any use", false, false, 0, 0, Side::parent, End::term, 30, false},
    {"a handle open across the fork", true, true, 0, 20, Side::parent, End::term, 20, false},
    {"both go on to the end", true, false, 30, 30, Side::none, End::term, 0, true},
};

class Fork : public Numbering, public ::testing::WithParamInterface<ForkCase> {
protected:
    void SetUp() override {
        Numbering::SetUp();
        AddDefinition(kForm, "N-%06ld", "1", "999999", "1");
        prctl(PR_SET_CHILD_SUBREAPER, 1);  // a child whose parent exits is still waited for here
    }
    void TearDown() override {
        prctl(PR_SET_CHILD_SUBREAPER, 0);
        Numbering::TearDown();
    }
    std::string Out(const char *who) { return server.dir() + "/" + who; }
};

// Issues count numbers into f: "0 number" or "status".
void Issue(FILE *f, int count) {
    for (int i = 0; i < count; ++i) {
        char number[20] = "";
        int16_t rc = ZELGETINVOICENUMBER(kForm, number);
        if (rc) fprintf(f, "%d\n", rc);
        else fprintf(f, "0 %s\n", number);
        fflush(f);
    }
}

// Waits for EOF on fd: the other side has ended (closed its end).
void AwaitEnd(int fd) {
    char c;
    while (read(fd, &c, 1) > 0 || errno == EINTR) {
    }
}

// The scenario's parent: it forks the child, and both follow the case.  The
// ender closes its copy of ended[1] when it has ended.
[[noreturn]] void RunParent(const ForkCase &c, const int ended[2], const std::string &parentOut,
                            const std::string &childOut) {
    ZELSETMESSAGESINK([](const char *, const char *, void *) {}, nullptr);
    FILE *f = fopen(parentOut.c_str(), "w");
    if (!f) _exit(2);
    LDBHANDLE held = 0;
    if (c.holdOpen && LDBDbOpen(("CN=Local/O=Quorvane::" + std::string(ZELS_FNUM_PATH)).c_str(), &held)) _exit(3);
    if (c.before) Issue(f, 1);
    fflush(f);
    pid_t pid = fork();
    if (pid < 0) _exit(5);
    bool child = pid == 0;
    if (child) {
        fclose(f);
        f = fopen(childOut.c_str(), "w");
        if (!f) _exit(2);
    }
    Side me = child ? Side::child : Side::parent;
    Issue(f, child ? c.child : c.parent);
    if (c.ender == me) {
        if (c.how == End::exit) {
            fclose(f);
            exit(0);  // the write end closes with the process
        }
        LedraProcessTerm();
        close(ended[1]);
    } else if (c.ender != Side::none) {
        close(ended[1]);
        AwaitEnd(ended[0]);
    }
    if (c.ender != Side::none) Issue(f, c.after);
    if (held) LDBDbClose(held);
    fclose(f);
    if (!child) waitpid(pid, nullptr, 0);
    exit(0);
}

TEST_P(Fork, NoNumberIsIssuedTwiceOrLost) {
    const ForkCase &c = GetParam();
    std::vector<std::string> outs = {Out("parent"), Out("child")};
    if (c.other) outs.push_back(Out("other"));
    // Only the scenario's processes have the numbering database open.
    LedraProcessTerm();
    int ended[2];
    ASSERT_EQ(pipe(ended), 0);
    pid_t parent = fork();
    ASSERT_GE(parent, 0);
    if (parent == 0) RunParent(c, ended, outs[0], outs[1]);
    close(ended[1]);
    if (c.other) {
        // The unrelated process starts once the ender has ended.
        if (c.ender != Side::none) AwaitEnd(ended[0]);
        pid_t other = fork();
        ASSERT_GE(other, 0);
        if (other == 0) {
            ZELSETMESSAGESINK([](const char *, const char *, void *) {}, nullptr);
            FILE *f = fopen(outs[2].c_str(), "w");
            if (!f) _exit(2);
            Issue(f, 40);
            fclose(f);
            _exit(0);
        }
    }
    close(ended[0]);
    // Every process of the scenario, the child of a parent that exited included.
    std::vector<std::string> faults;
    for (;;) {
        int status = 0;
        pid_t pid = waitpid(-1, &status, 0);
        if (pid < 0) break;
        if (!WIFEXITED(status) || WEXITSTATUS(status) != 0)
            faults.push_back("process " + std::to_string(pid) + " ended with " + std::to_string(status));
    }

    std::vector<int> values;
    int expected = (c.before ? 1 : 0) + c.parent + c.child + (c.other ? 40 : 0);
    if (c.ender != Side::none) expected += c.after * (c.how == End::term ? 2 : 1);
    for (auto &path : outs) {
        std::istringstream in(ReadAll(path));
        for (std::string line; std::getline(in, line);) {
            std::istringstream ls(line);
            int rc;
            std::string number;
            ls >> rc >> number;
            if (rc) faults.push_back(path + ": status " + std::to_string(rc));
            else if (Value(number) < 0) faults.push_back(path + ": malformed " + number);
            else values.push_back(Value(number));
        }
    }
    EXPECT_EQ(int(values.size()), expected);
    if (std::string v = CheckValues(values); !v.empty()) faults.push_back(v);
    // Every save is kept: the next request continues after the highest value issued.
    char next[20] = "";
    ASSERT_EQ(ZELGETINVOICENUMBER(kForm, next), 0);
    int top = values.empty() ? 0 : *std::max_element(values.begin(), values.end());
    EXPECT_EQ(Value(next), top + 1) << next;
    std::string shown;
    for (size_t i = 0; i < faults.size() && i < 5; ++i) shown += "\n" + faults[i];
    EXPECT_TRUE(faults.empty()) << faults.size() << " faults:" << shown;
}

INSTANTIATE_TEST_SUITE_P(Orders, Fork, ::testing::ValuesIn(kForkCases), [](const auto &info) {
    std::string n = info.param.name;
    for (char &ch : n)
        if (!isalnum(static_cast<unsigned char>(ch))) ch = '_';
    return n;
});

// ---------------------------------------------------------------- threads

class Threads : public Numbering {
protected:
    void SetUp() override {
        Numbering::SetUp();
        AddDefinition(kForm, "N-%06ld", "1", "999999", "1");
    }
};

TEST_F(Threads, EightThreadsShareNoNumberAndLoseNone) {
    constexpr int kThreads = 8, kEach = 60;
    ZELSETMESSAGESINK([](const char *, const char *, void *) {}, nullptr);
    std::vector<std::vector<std::string>> numbers(kThreads), formIds(kThreads);
    std::vector<int> failures(kThreads);
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t)
        threads.emplace_back([&, t] {
            for (int i = 0; i < kEach; ++i) {
                char text[20] = "";
                if (ZELGETINVOICENUMBER(kForm, text)) ++failures[t];
                else numbers[t].push_back(text);
                if (i % 4) continue;
                if (ZELGETNEWFORMID(text)) ++failures[t];
                else formIds[t].push_back(text);
            }
        });
    for (auto &th : threads) th.join();

    std::vector<int> values;
    std::set<std::string> ids;
    size_t idCount = 0;
    int failed = 0;
    for (int t = 0; t < kThreads; ++t) {
        for (auto &n : numbers[t]) values.push_back(Value(n));
        ids.insert(formIds[t].begin(), formIds[t].end());
        idCount += formIds[t].size();
        failed += failures[t];
    }
    EXPECT_EQ(CheckValues(values), "");
    EXPECT_EQ(ids.size(), idCount) << "a form ID issued twice";
    EXPECT_EQ(failed, 0);
    std::printf("%zu numbers, %zu form IDs, %d failures\n", values.size(), idCount, failed);
}

}  // namespace
