// String and memory services, and the named variables.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "zeldlib.h"

namespace {

// Filling the buffer with x first means that the terminator ending the returned text must have
// been written by the service. The status check covers unknown names too, for which 0 and an empty
// text are expected.
std::string var(const char *name) {
    char buf[256];
    std::memset(buf, 'x', sizeof buf);
    EXPECT_EQ(ZELDGETGLOBALVARIABLE(name, buf), 0);
    return buf;
}

TEST(ZeldStrCmp, FollowsTheLengthThenBytesRule) {
    struct Case {
        const char *a, *b;
        int32_t want;
    };
    // Texts of different length give the shorter length plus one, positive in both orders: AB and
    // ABC give 2 + 1 = 3. Texts of equal length give the index of the first differing byte, signed
    // by which byte is lower: abcd and abce differ at index 3, hence -3. A difference at index 0
    // gives 32767 or -32767, since 0 already means equal.
    const Case cases[] = {
        {"AB", "ABC", 3},
        {"ABC", "AB", 3},
        {"AB", "AC", -1},
        {"AC", "AB", 1},
        {"B", "A", 32767},
        {"A", "B", -32767},
        {"", "", 0},
        {"NODE1", "NODE1", 0},
        {"", "X", 1},
        {"abcd", "abce", -3},
        // Bytes compare as signed values: 0x81 is below 'A'.
        {"\x81", "A", -32767},
    };
    for (const Case &c : cases) EXPECT_EQ(ZELDSTRCMP(c.a, c.b), c.want) << c.a << " vs " << c.b;
}

TEST(ZeldTrim, CutsAtWidthAndDropsTrailingBlanks) {
    char field[16];
    std::memcpy(field, "NODE1           ", 16);
    EXPECT_EQ(ZELDTRIM(field, 16), field);
    EXPECT_STREQ(field, "NODE1");
    // The dropped blanks must all become NUL, not just the first of them.
    for (int i = 5; i < 16; ++i) EXPECT_EQ(field[i], '\0');

    // A full-width text loses its last character.
    std::memcpy(field, "ABCDEFGHIJKLMNOP", 16);
    // The last byte of the width is needed for the terminator, so at most 15 of 16 characters
    // survive.
    ZELDTRIM(field, 16);
    EXPECT_STREQ(field, "ABCDEFGHIJKLMNO");

    // A cut never leaves half a double-byte character; characters are found
    // from the start, since 0x81-0x9F and 0xE0-0xFC are also trail bytes.
    struct Cut {
        // The kept length follows from width - 1, less one more byte if that would split a
        // character. For 60 bytes of pairs, 59 would leave half of the 30th pair, so 58 remain.
        // With a single byte first, the pairs end at byte 15 and nothing more is lost.
        const char *what;
        std::string text;
        std::size_t width, kept;
    };
    const std::string kana = "\x82\xa0";  // a double-byte character
    const Cut cuts[] = {
        {"30 double-byte characters in 60 bytes", [&] { std::string s; for (int i = 0; i < 30; ++i) s += kana; return s; }(), 60, 58},
        {"trail bytes that are also lead bytes", [] { std::string s; for (int i = 0; i < 8; ++i) s += "\x88\x9f"; return s; }(), 16, 14},
        {"a single byte first", "A" + [&] { std::string s; for (int i = 0; i < 7; ++i) s += kana; return s; }() + "B", 16, 15},
        {"half-width katakana are single bytes", std::string(16, '\xb1'), 16, 15},
        {"a lone lead byte at the end of a short text", "AB\x82", 16, 2},
        {"a lead byte whose trail was a trailing blank", "AB\x82 ", 16, 2},
    };
    for (const Cut &c : cuts) {
        std::vector<char> f(c.width, '\0');
        // A text as long as the width goes in without a terminator, so the strlen below relies on
        // ZELDTRIM having written one.
        std::memcpy(f.data(), c.text.data(), std::min(c.text.size(), c.width));
        ZELDTRIM(f.data(), int16_t(c.width));
        EXPECT_EQ(std::strlen(f.data()), c.kept) << c.what;
        EXPECT_EQ(std::memcmp(f.data(), c.text.data(), c.kept), 0) << c.what;
    }

    char keep[4] = {'a', ' ', ' ', 'z'};
    // Width 0 must leave the buffer alone, even its blanks.
    ZELDTRIM(keep, 0);
    EXPECT_EQ(std::memcmp(keep, "a  z", 4), 0);
}

TEST(ZeldPad, FillsFromTheTerminatorWithThePadCharacter) {
    char t[8] = "ab";
    ZELDPADCHAR(t, 8, '*');
    // Padding runs to the full width and leaves no terminator, so the bytes are compared with
    // memcmp and not as a string.
    EXPECT_EQ(std::memcmp(t, "ab******", 8), 0);

    char full[4] = {'w', 'x', 'y', 'z'};  // no terminator within the width
    ZELDPADCHAR(full, 4, '*');
    EXPECT_EQ(std::memcmp(full, "wxyz", 4), 0);

    ASSERT_EQ(ZELDSETGLOBALVARIABLE("chZELDPadChar", " "), 0);
    char u[6] = "q";
    ZELDPAD(u, 6);
    EXPECT_EQ(std::memcmp(u, "q     ", 6), 0);
    // An empty value sets the pad character to NUL. This also restores the default that a later
    // test in this file reads back.
    ASSERT_EQ(ZELDSETGLOBALVARIABLE("chZELDPadChar", ""), 0);
    char v[6] = {'q', 0, 'x', 'x', 'x', 'x'};
    ZELDPAD(v, 6);
    EXPECT_EQ(std::memcmp(v, "q\0\0\0\0\0", 6), 0);
}

TEST(ZeldCopyServices, StrncpyMemsetMemcpyTranslate) {
    char d[8];
    std::memset(d, 'x', sizeof d);
    // The count includes the terminator: 4 leaves room for three characters.
    ZELDSTRNCPY(d, "abcdef", 4);
    EXPECT_STREQ(d, "abc");
    std::memset(d, 'x', sizeof d);
    ZELDSTRNCPY(d, "ab", 8);
    EXPECT_STREQ(d, "ab");
    EXPECT_EQ(d[3], 'x');  // nothing after the terminator
    std::memset(d, 'x', sizeof d);
    ZELDSTRNCPY(d, "ab", 0);
    EXPECT_EQ(d[0], 'x');

    EXPECT_EQ(ZELDSTRCPY(d, "hello"), d);
    EXPECT_STREQ(d, "hello");
    EXPECT_EQ(ZELDSTRLEN(d), 5);

    EXPECT_EQ(ZELDMEMSET(d, 'z', 3), 3);
    EXPECT_EQ(std::memcmp(d, "zzzlo", 5), 0);
    // A negative count is handed back as it came and nothing is written.
    EXPECT_EQ(ZELDMEMSET(d, 'q', -1), -1);
    EXPECT_EQ(d[0], 'z');
    EXPECT_EQ(ZELDMEMCPY(d, "AB", 2), 2);
    EXPECT_EQ(std::memcmp(d, "ABzlo", 5), 0);

    char b[] = "\x81\x40\x81X";
    // The result is the number of bytes replaced. Matching goes byte by byte, so the 0x81 that
    // starts a double-byte character is replaced as well.
    EXPECT_EQ(ZELDTRANSLATE(4, b, '\x81', '#'), 2);
    EXPECT_STREQ(b, "#\x40#X");
    EXPECT_EQ(ZELDTRANSLATE(0, b, '#', '!'), 0);
}

TEST(ZeldVariables, SetGetByExactName) {
    // Numeric variables skip leading blanks, take a sign and stop at the first character that is
    // not a digit. They read back in plain decimal, so +17 becomes 17.
    ASSERT_EQ(ZELDSETGLOBALVARIABLE("lZELDErrno", "  -42xyz"), 0);
    EXPECT_EQ(var("lZELDErrno"), "-42");
    ASSERT_EQ(ZELDSETGLOBALVARIABLE("lZELDLine", "+17"), 0);
    EXPECT_EQ(var("lZELDLine"), "17");
    EXPECT_STREQ(ZELDGETVALUE("lZELDLine"), "17");

    std::string longText(300, 'a');
    ASSERT_EQ(ZELDSETGLOBALVARIABLE("szZELDAPIName", longText.c_str()), 0);
    // Of the 300 characters 255 are kept, which with the terminator exactly fills the 256-byte
    // buffer in var.
    EXPECT_EQ(var("szZELDAPIName"), std::string(255, 'a'));
    ASSERT_EQ(ZELDSETGLOBALVARIABLE("szZELDAPIName", "ZELDBeginGet"), 0);
    EXPECT_EQ(var("szZELDAPIName"), "ZELDBeginGet");

    EXPECT_EQ(var("chZELDDelimiter"), "\x11");
    EXPECT_EQ(var("chZELDPadChar"), "");  // NUL by default

    // Names are case-sensitive; an unknown name changes nothing.
    EXPECT_EQ(ZELDSETGLOBALVARIABLE("chzeldpadchar", " "), -1);
    EXPECT_EQ(var("chZELDPadChar"), "");
    EXPECT_EQ(var("noSuchVariable"), "");
    EXPECT_STREQ(ZELDGETVALUE("noSuchVariable"), "");

    ASSERT_EQ(ZELDSETGLOBALVARIABLE("lZELDErrno", "0"), 0);
    ASSERT_EQ(ZELDSETGLOBALVARIABLE("lZELDLine", "0"), 0);
}

}  // namespace
