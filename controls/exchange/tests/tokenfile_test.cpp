// Token reader and writer, path derivation and number parsing.
#include <gtest/gtest.h>

#include <filesystem>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "exchange_fixture.h"
#include "tokenfile.h"

using namespace zelexchange;

namespace {

// One directory per test process, removed at exit.
std::string tempDir() {
    // Built on the first call only. The string is never deleted, so the exit handler can still
    // read the path from it.
    static std::string *dir = [] {
        char t[] = "/tmp/formctl_tok_XXXXXX";
        auto *d = new std::string(mkdtemp(t));
        atexit([] { std::filesystem::remove_all(*dir); });
        return d;
    }();
    return *dir;
}

// Each call writes a file of its own, so one test can hold several. The bytes may contain NULs,
// which is why callers build the string with an explicit length.
std::string fileWith(const std::string &bytes) {
    static int n = 0;
    std::string p = tempDir() + "/x" + std::to_string(++n) + ".QVB";
    xtest::writeFile(p, std::vector<char>(bytes.begin(), bytes.end()));
    return p;
}

TEST(ExchangePath, DerivedFromProgramName) {
    struct Case {
        const char *program, *expect;
    };
    // Only the part after the last slash is examined. A name without a dot gets the extension
    // appended; a name with one must have exactly "EXE" after its first dot.
    const Case cases[] = {
        {"/app/ORDER.EXE", "/app/ORDER.QVB"},
        {"/app/order", "/app/order.QVB"},
        {"/a.b/PROG.EXE", "/a.b/PROG.QVB"},  // dots in directories never count
        {"/a.b/prog", "/a.b/prog.QVB"},
        {"/app/order.exe", nullptr},  // case matters
        {"/app/x.y.EXE", nullptr},    // the first dot of the name decides
        {"/app/ORDER.EXE2", nullptr},
        {"/app/", nullptr},
    };
    for (const Case &c : cases) {
        std::string out = "unchanged";
        bool ok = ExchangePathFor(c.program, &out);
        EXPECT_EQ(ok, c.expect != nullptr) << c.program;
        if (c.expect) {
            EXPECT_EQ(out, c.expect) << c.program;
        }
    }
}

TEST(ExchangePath, ReplaceExtensionUsesFirstDotOfWholeText) {
    char dest[64] = "keep";
    // The first dot is the one in the folder name, and the text after it, "B\PROG.EXE", is not
    // "EXE". ReplaceExtension knows nothing of separators; ExchangePathFor avoids this by passing
    // the bare name.
    EXPECT_NE(ReplaceExtension(dest, sizeof dest, "C:\\A.B\\PROG.EXE", "QVB", "EXE"), 0);
    EXPECT_STREQ(dest, "keep");
    EXPECT_NE(ReplaceExtension(dest, sizeof dest, "NODOT", "QVB", "EXE"), 0);
    EXPECT_EQ(ReplaceExtension(dest, sizeof dest, "C:\\APP\\ORDER.EXE", "QVB", "EXE"), 0);
    EXPECT_STREQ(dest, "C:\\APP\\ORDER.QVB");
    // The result needs 9 bytes up to the dot, 3 for the extension and 1 for the NUL, 13 in all.
    EXPECT_NE(ReplaceExtension(dest, 8, "LONGNAME.EXE", "QVB", "EXE"), 0);  // no room
}

TEST(TokenReader, ReadsTokensAndEndsWithEmptyOnes) {
    TokenFile rd;
    ASSERT_TRUE(rd.openRead(fileWith(std::string("AA\0"
                                                 "0001\0"
                                                 "\0"
                                                 "x\0",
                                                 11))
                                .c_str()));
    EXPECT_STREQ(rd.next(), "AA");
    EXPECT_STREQ(rd.next(), "0001");
    EXPECT_STREQ(rd.next(), "");
    // An empty token in the middle looks just like the end of the file; only atEnd tells them
    // apart.
    EXPECT_FALSE(rd.atEnd());
    EXPECT_STREQ(rd.next(), "x");
    // Reading on past the end keeps giving empty tokens and does not count as a failure.
    for (int i = 0; i < 3; ++i) EXPECT_STREQ(rd.next(), "");
    EXPECT_TRUE(rd.atEnd());
    EXPECT_FALSE(rd.failed());
}

TEST(TokenReader, OnlyRegularFilesAreOpened) {
    // A FIFO without a writer would block the opening; a folder reads nothing.
    std::string fifo = tempDir() + "/fifo.QVB", link = tempDir() + "/link.QVB";
    // The FIFO, the folder and the device must each be refused by openRead itself, before a token
    // is asked for.
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    ASSERT_EQ(symlink(fileWith(std::string("AA\0", 3)).c_str(), link.c_str()), 0);
    alarm(30);  // a reader that waits on the FIFO fails the test instead of hanging it
    TokenFile rd;
    EXPECT_FALSE(rd.openRead(fifo.c_str()));
    EXPECT_FALSE(rd.openRead(tempDir().c_str()));
    EXPECT_FALSE(rd.openRead("/dev/null"));
    alarm(0);
    ASSERT_TRUE(rd.openRead(link.c_str()));  // links are followed
    EXPECT_STREQ(rd.next(), "AA");
}

TEST(TokenReader, TokenAcrossWindowIsReadWhole) {
    // A 1023-byte value straddling the first window, then one more token.
    std::string a(1000, 'a'), big(1023, 'v');
    // The second token starts at byte 1001 and takes 1024 bytes with its NUL, so it has to be read
    // again from its own start to fit the buffer in one piece.
    std::string bytes = a + std::string(1, '\0') + big + std::string(1, '\0') + "end" + std::string(1, '\0');
    TokenFile rd;
    ASSERT_TRUE(rd.openRead(fileWith(bytes).c_str()));
    EXPECT_EQ(std::string(rd.next()), a);
    EXPECT_EQ(std::string(rd.next()), big);
    EXPECT_STREQ(rd.next(), "end");
    EXPECT_STREQ(rd.next(), "");
    EXPECT_FALSE(rd.failed());
}

TEST(TokenReader, MalformedStreamsFailInsteadOfOverrunning) {
    struct Case {
        const char *what;
        std::string bytes;
        int goodTokens;
    };
    // goodTokens counts the tokens that must still be read before the failure. In the unterminated
    // case "AA" is delivered, and "00", which has no NUL, is not.
    const Case cases[] = {
        {"token of 1024 bytes", std::string(1024, 'x') + std::string(1, '\0'), 0},
        {"token of 5000 bytes after one", std::string("ok\0", 3) + std::string(5000, 'y') + std::string(1, '\0'), 1},
        {"unterminated last token",
         std::string("AA\0"
                     "00",
                     5),
         1},
        {"no NUL at all", "abc", 0},
    };
    for (const Case &c : cases) {
        TokenFile rd;
        ASSERT_TRUE(rd.openRead(fileWith(c.bytes).c_str()));
        for (int i = 0; i < c.goodTokens; ++i) EXPECT_STRNE(rd.next(), "") << c.what;
        EXPECT_STREQ(rd.next(), "") << c.what;
        EXPECT_TRUE(rd.failed()) << c.what;
        // The failure lasts: a further call gives an empty token too.
        EXPECT_STREQ(rd.next(), "") << c.what;
    }
}

TEST(TokenReader, SeekBeyondEndGivesEmptyTokens) {
    TokenFile rd;
    ASSERT_TRUE(rd.openRead(fileWith(std::string("AA\0BB\0", 6)).c_str()));
    // Byte 3 is the first one after "AA" and its NUL; offsets count the terminators.
    rd.seekTo(3);
    EXPECT_STREQ(rd.next(), "BB");
    // The seek only notes the offset. The next read finds nothing there, which is an end and not a
    // failure.
    rd.seekTo(1 << 30);
    EXPECT_STREQ(rd.next(), "");
    EXPECT_TRUE(rd.atEnd());
    EXPECT_FALSE(rd.failed());
}

TEST(TokenReader, DefinitionDelimitersEndTokensUpToFirstNul) {
    TokenFile rd;
    rd.setDefinitionDelimiters(true);
    // The literal is split after each \x11, because a hex escape would otherwise swallow the
    // digits that follow it.
    ASSERT_TRUE(rd.openRead(fileWith(std::string("30\x11"
                                                 "0001\x11"
                                                 "2\0"
                                                 "a\x11"
                                                 "b\0",
                                                 14))
                                .c_str()));
    EXPECT_STREQ(rd.next(), "30");
    EXPECT_STREQ(rd.next(), "0001");
    EXPECT_STREQ(rd.next(), "2");
    EXPECT_STREQ(rd.next(),
                 "a\x11"
                 "b");  // after the first NUL nothing is converted
}

TEST(TokenReader, TextModeEndsAtControlZ) {
    // The end-of-data byte past the first window, and a seek beyond it.
    std::string bytes = std::string(1500, 'x') + std::string(
                                                     "\0AB\0\x1A"
                                                     "CD\0",
                                                     9);
    // The tokens are now 700 and 799 bytes long, then "AB" at 1501. The 0x1A stands at 1504 and
    // the "CD" behind it must stay unseen.
    bytes[700] = '\0';
    TokenFile rd;
    rd.setTextMode(true);
    ASSERT_TRUE(rd.openRead(fileWith(bytes).c_str()));
    EXPECT_EQ(std::string(rd.next()).size(), 700u);
    EXPECT_EQ(std::string(rd.next()).size(), 799u);
    EXPECT_STREQ(rd.next(), "AB");
    EXPECT_STREQ(rd.next(), "");
    EXPECT_TRUE(rd.atEnd());
    // 1506 is the 'D' behind the end byte. The end found earlier outlives the seek, so nothing is
    // read there.
    rd.seekTo(1506);
    EXPECT_STREQ(rd.next(), "");
    TokenFile raw;  // bytes as they are without text mode
    ASSERT_TRUE(raw.openRead(fileWith(bytes).c_str()));
    raw.seekTo(1504);
    EXPECT_STREQ(raw.next(),
                 "\x1A"
                 "CD");
}

TEST(TokenWriter, BuffersTokensPatchesInPlaceAndRefusesLongerOnes) {
    std::string p = tempDir() + "/w";
    int fd = open(p.c_str(), O_CREAT | O_RDWR | O_TRUNC, 0600);
    ASSERT_GE(fd, 0);
    TokenFile w;
    // The descriptor stays the test's own: TokenFile's close touches only the one opened for
    // reading, so the test closes this one below.
    w.attachWrite(fd);
    std::string big(1023, 'L'), fits(1020, 'f');
    EXPECT_TRUE(w.put("AC"));
    EXPECT_TRUE(w.put("0000000000"));
    EXPECT_TRUE(w.put(fits));  // forces a flush of the first two
    EXPECT_TRUE(w.put(big));   // the longest token: a buffer of its own
    EXPECT_TRUE(w.put("end"));
    // The offset counts bytes accepted, NULs included, whether or not they have been flushed: 2063
    // here.
    EXPECT_EQ(w.writeOffset(), (int32_t)(3 + 11 + 1021 + 1024 + 4));
    EXPECT_TRUE(w.flush());
    // Byte 3 is where the ten zeros begin, after "AC" and its NUL. Ten digits replace them
    // exactly, so the new NUL falls on the old one.
    EXPECT_TRUE(w.patch(3, "0000000123"));
    // A token that no reader takes back fails the write; nothing follows it.
    EXPECT_FALSE(w.put(std::string(1024, 'x')));
    EXPECT_TRUE(w.writeFailed());
    // Once a write has failed, even a short token is refused, so the file cannot go on behind a
    // gap.
    EXPECT_FALSE(w.put("more"));
    EXPECT_FALSE(w.flush());
    close(fd);
    std::vector<char> got = xtest::readFile(p);
    std::string expect = std::string(
                             "AC\0"
                             "0000000123\0",
                             14) +
                         fits + std::string(1, '\0') + big + std::string(1, '\0') + "end" + std::string(1, '\0');
    EXPECT_EQ(std::string(got.begin(), got.end()), expect);
}

TEST(Numbers, DecimalAndHex) {
    struct Case {
        const char *text;
        int32_t value;
        bool overflow;
    };
    // The magnitude 2147483648 fits only with a minus sign, so the positive text overflows and the
    // negative one does not.
    const Case cases[] = {
        {"0005", 5, false},
        {"  -12x", -12, false},
        {"+7", 7, false},
        {"", 0, false},
        {"abc", 0, false},
        {"12 34", 12, false},
        {"2147483647", 2147483647, false},
        {"2147483648", 2147483647, true},
        {"-2147483648", INT32_MIN, false},
        {"99999999999999999999", 2147483647, true},
        {"-99999999999", INT32_MIN, true},
    };
    for (const Case &c : cases) {
        // Starts as the opposite of what is expected, so the check passes only if ParseDecimal
        // sets the flag in both cases.
        bool of = !c.overflow;
        EXPECT_EQ(ParseDecimal(c.text, &of), c.value) << c.text;
        EXPECT_EQ(of, c.overflow) << c.text;
    }
    EXPECT_EQ(ParseHex("1A2b"), 0x1A2Bu);
    EXPECT_EQ(ParseHex(" ff zz"), 0xFFu);
    // Too many digits give the largest value instead of wrapping round.
    EXPECT_EQ(ParseHex("FFFFFFFFFF"), 0xFFFFFFFFu);
}

}  // namespace
