// Fixed fields <-> C strings.  Inputs sit in heap blocks of their exact size,
// so a read or write past a field shows up under the address sanitizer.
#include "fixed.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>

using namespace zelbridg;

namespace {

// A heap copy of exactly the given bytes (no terminator added).
std::unique_ptr<char[]> Exact(const std::string &bytes) {
    auto p = std::make_unique<char[]>(bytes.size());
    memcpy(p.get(), bytes.data(), bytes.size());
    return p;
}

TEST(Fixed, TrimFieldStaysWithinTheTextAndTheWidth) {
    struct Case {
        std::string bytes;  // the caller's buffer, exactly
        size_t width;
        std::string text;  // left after trimming
    } cases[] = {
        {"ABC  ", 5, "ABC"},                     // blank-padded field
        {"ABCDE", 5, "ABCDE"},                   // full field: no terminator, not read past
        {std::string("AB\0", 3), 60, "AB"},      // short C string in a wide field
        {std::string("A B \0", 5), 261, "A B"},  // inner blanks stay
        {"     ", 5, ""},
        {std::string("\0", 1), 9, ""},
    };
    for (const Case &c : cases) {
        auto buf = Exact(c.bytes);
        size_t len = TrimField(buf.get(), c.width);
        EXPECT_EQ(std::string(buf.get(), len), c.text) << c.bytes;
        // The blanks it dropped became NULs; nothing else changed.
        for (size_t i = len; i < std::min(c.bytes.size(), c.width); ++i) {
            if (c.bytes[i] != ' ') continue;
            EXPECT_EQ(buf[i], '\0') << c.bytes << " at " << i;
        }
    }
}

TEST(Fixed, TrimIntoRefusesTextThatFillsTheTarget) {
    char out[6];
    auto full = Exact("ABCDEF");
    EXPECT_FALSE(TrimInto(full.get(), 6, out, sizeof out));
    auto fits = Exact("ABCDE ");
    ASSERT_TRUE(TrimInto(fits.get(), 6, out, sizeof out));
    EXPECT_STREQ(out, "ABCDE");
    char wide[7];
    ASSERT_TRUE(TrimInto(full.get(), 6, wide, sizeof wide));
    EXPECT_STREQ(wide, "ABCDEF");
}

TEST(Fixed, EndIdAtBlankOrWidth) {
    struct Case {
        std::string bytes;
        std::string id;
    } cases[] = {
        {"QVF01AAB ", "QVF01AAB"},   {"QVF01AAB", "QVF01AAB"},  // 8 bytes, no terminator
        {"QVF01AABXYZ", "QVF01AAB"}, {"QVF 01AAB", "QVF"},     {std::string("QV\0", 3), "QV"},
    };
    for (const Case &c : cases) {
        auto buf = Exact(c.bytes);
        EXPECT_EQ(EndId(buf.get(), 8), c.id) << c.bytes;
    }
}

TEST(Fixed, PadAndCutNeverSplitADoubleByteCharacter) {
    const std::string kanji = "\x93\xfa\x96\x7b";  // two double-byte characters
    struct Case {
        std::string text;
        size_t width;
        std::string field;
    } cases[] = {
        {"AB", 5, "AB   "},     {"", 3, "   "},
        {"ABCDEFG", 4, "ABCD"}, {"A" + kanji, 4, "A\x93\xfa "},  // the second character does not fit
        {kanji, 4, kanji},
    };
    for (const Case &c : cases) {
        std::string out(c.width + 1, 'x');
        PadField(out.data(), c.width, c.text.data(), c.text.size());
        EXPECT_EQ(out.substr(0, c.width), c.field) << c.text;
        EXPECT_EQ(out[c.width], 'x') << "written past the field";
    }
}

TEST(Fixed, CopyTextKeepsTheFirstLineWhenAsked) {
    char out[8];
    CopyText(out, sizeof out, "line one\nline two", true);
    EXPECT_STREQ(out, "line on");
    CopyText(out, sizeof out, "a\nb", true);
    EXPECT_STREQ(out, "a");
    CopyText(out, sizeof out, "a\nb");
    EXPECT_STREQ(out, "a\nb");
    CopyText(out, sizeof out, nullptr);
    EXPECT_STREQ(out, "");
}

TEST(Fixed, PlaceColumnRefusesAColumnPastTheLine) {
    char line[10];
    memset(line, ' ', sizeof line);
    EXPECT_TRUE(PlaceColumn(line, sizeof line, 0, 4, "ABCDEF"));
    EXPECT_TRUE(PlaceColumn(line, sizeof line, 4, 6, "xy"));
    EXPECT_FALSE(PlaceColumn(line, sizeof line, 4, 7, "zz"));
    EXPECT_TRUE(PlaceColumn(line, sizeof line, 10, 0, "q"));
    EXPECT_TRUE(PlaceColumn(line, sizeof line, 2, -3, "q"));  // a negative width takes no room
    EXPECT_EQ(std::string(line, sizeof line), "ABCDxy    ");
}

}  // namespace
