/*
 * Runs writeFileAtomically and AtomicFile against real files and checks the target's contents and
 * mode, links, reported errors and what is left beside it. The fixture gives each of its tests a
 * fresh directory, so a listing of that directory exposes a leftover scratch file. The mode test
 * builds its own directory instead, inside a callback that runs without privileges. Other tests
 * race eight writers against a reader, end a forked writer before its commit, and backdate files
 * to see which scratch files a later write clears away.
 */
#include "zelcommon/atomicfile.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/time.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cctype>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "unprivileged.h"

namespace {

namespace fs = std::filesystem;
using zelcommon::AtomicFile;
using zelcommon::WriteFailure;
using zelcommon::writeFileAtomically;

// Sets a file's modification time to seconds before now.
void age(const fs::path &p, int seconds) {
    struct timeval now;
    ::gettimeofday(&now, nullptr);
    // utimes takes the access time first and the modification time second; both get the same whole
    // second.
    struct timeval tv[2] = {{now.tv_sec - seconds, 0}, {now.tv_sec - seconds, 0}};
    ::utimes(p.c_str(), tv);
}

class AtomicFileTest : public ::testing::Test {
protected:
    void SetUp() override {
        std::string t = (fs::temp_directory_path() / "zelcommon-XXXXXX").string();
        // mkdtemp writes the chosen name over the X's in place, so it needs the string's own
        // buffer, and dir is taken only afterwards.
        ASSERT_TRUE(mkdtemp(t.data()));
        dir = t;
    }
    void TearDown() override { fs::remove_all(dir); }

    // A file that cannot be opened reads as "", the same as an empty one.
    static std::string read(const fs::path &p) {
        std::ifstream in(p, std::ios::binary);
        std::stringstream s;
        s << in.rdbuf();
        return s.str();
    }
    // The temporary stream closes at the end of the statement, so the bytes can be read back as
    // soon as this returns.
    static void put(const fs::path &p, const std::string &bytes) { std::ofstream(p, std::ios::binary) << bytes; }
    // stat follows links, so a link gives the mode of its target; 0 stands for a failed stat.
    static mode_t modeOf(const fs::path &p) {
        struct stat st;
        return ::stat(p.c_str(), &st) == 0 ? st.st_mode & 07777 : 0;
    }
    // Sorted, because directory iteration has no fixed order and the tests compare whole lists.
    std::vector<std::string> names() const {
        std::vector<std::string> v;
        for (const auto &e : fs::directory_iterator(dir)) v.push_back(e.path().filename().string());
        std::sort(v.begin(), v.end());
        return v;
    }

    fs::path dir;
};

TEST_F(AtomicFileTest, ModeOfTheTargetOrOfANewFile) {
    struct Case {
        mode_t existing;  // 0: no target yet
        mode_t mask;
        mode_t expected;
    };
    // A new file gets 0666 less the mask, so 022 gives 0644 and 077 gives 0600. An existing target
    // keeps its mode whatever the mask: 0604 stays 0604 under 077.
    const Case cases[] = {{0, 022, 0644}, {0, 077, 0600}, {0, 0, 0666}, {0640, 022, 0640}, {0604, 077, 0604}};
    int n = 0;
    for (const Case &c : cases) {
        fs::path target = dir / ("f" + std::to_string(n++));
        if (c.existing) {
            put(target, "old");
            // Set by chmod, since the mode given at creation depends on the umask the test was
            // started with.
            ASSERT_EQ(::chmod(target.c_str(), c.existing), 0);
        }
        // The umask belongs to the whole process, so it is put back before an assertion can leave
        // the test.
        mode_t old = ::umask(c.mask);
        bool ok = writeFileAtomically(target.string(), "new");
        ::umask(old);
        ASSERT_TRUE(ok);
        EXPECT_EQ(read(target), "new");
        EXPECT_EQ(modeOf(target), c.expected) << target;
    }
    // One name per case means that no scratch file stayed behind.
    EXPECT_EQ(names().size(), std::size(cases));
}

TEST_F(AtomicFileTest, LinkIsKeptAndTheFileItNamesReplaced) {
    put(dir / "real", "old");
    fs::create_symlink("real", dir / "link");
    ASSERT_TRUE(writeFileAtomically((dir / "link").string(), "new"));
    // A rename onto the link's own path would have turned it into a regular file.
    EXPECT_TRUE(fs::is_symlink(dir / "link"));
    EXPECT_EQ(read(dir / "real"), "new");
    EXPECT_EQ(names(), (std::vector<std::string>{"link", "real"}));
}

TEST_F(AtomicFileTest, FailureLeavesTargetAndNoScratchFile) {
    fs::create_directory(dir / "sub");
    put(dir / "sub" / "inside", "kept");
    struct Case {
        fs::path target;
        WriteFailure::Step step;
        int err;
    };
    // A folder as target is found out only by the rename, after the scratch file exists; a missing
    // parent or an empty path already stops the creation.
    const Case cases[] = {
        {dir / "sub", WriteFailure::Rename, EISDIR},
        {dir / "missing" / "f", WriteFailure::Create, ENOENT},
        {"", WriteFailure::Create, ENOENT},
    };
    for (const Case &c : cases) {
        WriteFailure f;
        // Cleared so that a value left by the case before cannot pass for this one's.
        errno = 0;
        EXPECT_FALSE(writeFileAtomically(c.target.string(), "new", &f)) << c.target;
        EXPECT_EQ(errno, c.err) << c.target;
        EXPECT_EQ(f.err, c.err) << c.target;
        EXPECT_EQ(f.step, c.step) << c.target;
    }
    EXPECT_EQ(names(), std::vector<std::string>{"sub"});
    EXPECT_EQ(read(dir / "sub" / "inside"), "kept");
}

TEST_F(AtomicFileTest, StreamedFileIsPatchedThenCommitted) {
    fs::path target = dir / "out";
    put(target, "old");
    {
        AtomicFile f;
        int fd = f.begin(target.string());
        ASSERT_GE(fd, 0);
        ASSERT_TRUE(f.write("AA0000BB"));
        // Overwrites bytes 4 and 5 of the eight, turning AA0000BB into AA0012BB; pwrite leaves the
        // descriptor's position alone.
        ASSERT_EQ(::pwrite(fd, "12", 2, 4), 2);
        // Until the commit the target's path still shows the old bytes.
        EXPECT_EQ(read(target), "old");
        ASSERT_TRUE(f.commit());
    }
    EXPECT_EQ(read(target), "AA0012BB");
    {
        AtomicFile f;
        ASSERT_GE(f.begin(target.string()), 0);
        ASSERT_TRUE(f.write("dropped"));
    }  // not committed
    EXPECT_EQ(read(target), "AA0012BB");
    EXPECT_EQ(names(), std::vector<std::string>{"out"});
}

TEST_F(AtomicFileTest, ConcurrentWritersNeverCollideAndTheTargetIsAlwaysWhole) {
    fs::path target = dir / "shared";
    // Version k is k repeated over a length of its own.
    auto version = [](int k) { return std::string(std::size_t(1000 + 97 * k), char('a' + k % 26)); };
    // The target must exist before the reader starts, because a missing file reads as "" and would
    // count as torn.
    put(target, version(0));
    std::atomic<bool> done{false};
    std::atomic<int> failures{0}, torn{0};
    std::thread reader([&] {
        while (!done) {
            std::string s = read(target);
            // A whole version has one letter throughout and a length of 1000 plus a multiple of
            // 97, so version 2 is 1194 times 'c'. A mix of two versions breaks one of these rules.
            if (s.empty() || s != std::string(s.size(), s[0]) || (s.size() - 1000) % 97 != 0) ++torn;
        }
    });
    std::vector<std::thread> writers;
    for (int t = 0; t < 8; ++t)
        writers.emplace_back([&, t] {
            // Writer t writes versions t * 40 to t * 40 + 39, so no two writers share a version
            // number.
            for (int i = 0; i < 40; ++i)
                if (!writeFileAtomically(target.string(), version(t * 40 + i))) ++failures;
        });
    // The reader is stopped only after the last writer has ended, so it runs alongside all the
    // writes.
    for (auto &w : writers) w.join();
    done = true;
    reader.join();
    EXPECT_EQ(failures, 0);
    EXPECT_EQ(torn, 0);
    EXPECT_EQ(names(), std::vector<std::string>{"shared"});
}

TEST_F(AtomicFileTest, KilledWriterLeavesOnlyAFileOfThePattern) {
    fs::path target = dir / "data.ini";
    put(target, "old");
    pid_t pid = ::fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
        AtomicFile f;
        // The child reports through its exit status, as a failed expectation in its copy of the
        // process would not reach the parent.
        bool ok = f.begin(target.string()) >= 0 && f.write("half");
        ::_exit(ok ? 0 : 1);  // no commit, no destructor
    }
    int status = 0;
    ASSERT_EQ(::waitpid(pid, &status, 0), pid);
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    EXPECT_EQ(read(target), "old");
    std::vector<std::string> left = names();
    // Asserted before left[1] is used. The target sorts first because its name is a prefix of the
    // scratch file's.
    ASSERT_EQ(left.size(), 2u);
    EXPECT_EQ(left[0], "data.ini");
    // Six letters or digits follow this prefix. The size is compared first, so the iterator
    // arithmetic below stays within the name.
    const std::string prefix = "data.ini.tmp-";
    EXPECT_TRUE(
        left[1].size() == prefix.size() + 6 && left[1].starts_with(prefix) &&
        std::all_of(left[1].begin() + long(prefix.size()), left[1].end(), [](char c) { return std::isalnum(c); }))
        << left[1];
}

TEST(AtomicFileModes, ATargetTheCallerMayNotWriteIsRefusedAsOpeningItWould) {
    // Run as a user whom modes bind.  Each case: the target's mode (-1: no
    // target) and whether the write goes through a link to it.
    struct Case {
        const char *name;
        int mode;
        bool viaLink;
        int err;  // 0: written
    };
    // The write-only case shows that write permission is enough; the old contents need not be
    // readable.
    const Case cases[] = {
        {"read-only", 0444, false, EACCES}, {"no permission", 0000, false, EACCES},
        {"read-only via link", 0444, true, EACCES}, {"writable", 0644, false, 0},
        {"write-only", 0200, false, 0},     {"new file", -1, false, 0},
    };
    // The callback returns a string, so the ASSERT macros, which return nothing, cannot be used
    // inside it. Each mismatch is appended to the text, and an empty text means success.
    std::string why = zeltest::asUnprivileged([&]() -> std::string {
        std::string t = (fs::temp_directory_path() / "zelcommon-mode-XXXXXX").string();
        if (!mkdtemp(t.data())) return "mkdtemp failed";
        const fs::path dir = t;
        std::string out;
        for (const Case &c : cases) {
            fs::path file = dir / (std::string(c.name) + ".fmd"), target = file;
            if (c.mode >= 0) {
                std::ofstream(file, std::ios::binary) << "old";
                ::chmod(file.c_str(), mode_t(c.mode));
            }
            if (c.viaLink) {
                target = dir / (std::string(c.name) + ".link");
                fs::create_symlink(file, target);
            }
            struct stat before {};
            ::stat(file.c_str(), &before);
            WriteFailure f;
            errno = 0;
            bool ok = writeFileAtomically(target.string(), "new", &f);
            // Copied at once, since the stat below may change errno.
            int err = errno;
            struct stat after {};
            bool exists = ::stat(file.c_str(), &after) == 0;
            if (ok != (c.err == 0) || (!ok && (err != c.err || f.err != c.err || f.step != WriteFailure::Create)))
                out += std::string(c.name) + ": ok " + std::to_string(ok) + ", errno " + std::to_string(err) + "; ";
            // The inode tells whether the file was replaced; the size alone could not, as "old"
            // and "new" both have three bytes.
            if (!ok && (after.st_ino != before.st_ino || after.st_size != 3 || int(after.st_mode & 07777) != c.mode))
                out += std::string(c.name) + ": the refused target changed; ";
            if (ok && (!exists || after.st_size != 3 || (c.mode >= 0 && int(after.st_mode & 07777) != c.mode)))
                out += std::string(c.name) + ": not written as expected; ";
        }
        // Looked for before the directory is removed, and once for all the cases together.
        for (const auto &e : fs::directory_iterator(dir))
            if (e.path().filename().string().find(".tmp-") != std::string::npos)
                out += "scratch file left: " + e.path().filename().string() + "; ";
        fs::remove_all(dir);
        return out;
    });
    EXPECT_EQ(why, "");
}

TEST_F(AtomicFileTest, AWriteRemovesItsTargetsScratchFilesThatNoWriterOwns) {
    put(dir / "def.fmd", "old");
    struct Left {
        const char *name;
        int ageSeconds;
        bool kept;
    } left[] = {
        {"def.fmd.tmp-AAAAAA", 11 * 60, false},   // a killed writer's, long ago
        {"def.fmd.tmp-BBBBBB", 60 * 60 * 24, false},
        {"def.fmd.tmp-CCCCCC", 60, true},         // may still be written
        {"other.fmd.tmp-DDDDDD", 11 * 60, true},  // another target's
        {"def.fmd.tmp-EEE", 11 * 60, true},       // not the pattern
        {"def.fmd.tmp-FFFFFFF", 11 * 60, true},
    };
    for (const Left &l : left) {
        put(dir / l.name, "half");
        age(dir / l.name, l.ageSeconds);
    }
    auto found = zelcommon::scratchFiles((dir / "def.fmd").string());
    // A, B and C match, whatever their age. The other target's file and the suffixes of three and
    // seven letters do not.
    ASSERT_EQ(found.size(), 3u);
    EXPECT_EQ(fs::path(found.front().path).filename(), "def.fmd.tmp-BBBBBB") << "oldest first";
    // The target was written just now, so even the youngest scratch file, 60 seconds old, is not
    // newer.
    EXPECT_EQ(fs::path(zelcommon::newerScratchFile((dir / "def.fmd").string())).filename(), "");
    // At 120 seconds the target is older than C at 60 but still newer than A at 660.
    age(dir / "def.fmd", 2 * 60);
    EXPECT_EQ(fs::path(zelcommon::newerScratchFile((dir / "def.fmd").string())).filename(), "def.fmd.tmp-CCCCCC");

    // This write clears away A and B; C is too young to be taken for abandoned.
    ASSERT_TRUE(writeFileAtomically((dir / "def.fmd").string(), "new"));
    for (const Left &l : left) EXPECT_EQ(fs::exists(dir / l.name), l.kept) << l.name;
    EXPECT_EQ(zelcommon::newerScratchFile((dir / "def.fmd").string()), "") << "the saved file is the newest";
}

}  // namespace
