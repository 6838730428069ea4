#include "zelcommon/sjis.h"

#include <gtest/gtest.h>

#include <string>

namespace {

using zelcommon::arrayFieldName;
using zelcommon::isSjisLead;
using zelcommon::sjisCut;
using zelcommon::sjisCutLength;

TEST(Sjis, LeadBytes) {
    for (int c = 0; c < 256; ++c) {
        bool lead = (c >= 0x81 && c <= 0x9F) || (c >= 0xE0 && c <= 0xFC);
        EXPECT_EQ(isSjisLead(static_cast<unsigned char>(c)), lead) << c;
    }
}

TEST(Sjis, CutKeepsWholeCharacters) {
    struct Case {
        std::string text;
        std::size_t width;
        std::string kept;
    };
    // 0x82 0xA0 and 0x93 0xFA are double-byte characters.
    const Case cases[] = {
        {"", 0, ""},
        {"", 5, ""},
        {"ABC", 0, ""},
        {"ABC", 2, "AB"},
        {"ABC", 3, "ABC"},
        {"ABC", 9, "ABC"},
        {"AB\x82\xA0", 4, "AB\x82\xA0"},  // a whole character at the edge
        {"AB\x82\xA0", 3, "AB"},          // a cut through one
        {"\x82\xA0", 1, ""},
        {"AB\x81", 2, "AB"},  // a lone lead byte at the end is dropped
        {"AB\x81", 3, "AB"},
        {"AB\x81", 9, "AB"},
        {"\xE0", 1, ""},
        {"\xB1\xB2\xDF", 2, "\xB1\xB2"},  // half-width katakana: single bytes
        {"\xA1\xDF\xA1", 3, "\xA1\xDF\xA1"},
        {"\x93\xFA"
         "A",
         3,
         "\x93\xFA"
         "A"},
        {"\x81"
         "A"
         "B",
         2,
         "\x81"
         "A"},  // a lead byte takes whatever follows
        {"A\x93\xFA\x96\x7B", 4, "A\x93\xFA"},
        {"ab\x82\xa0\x82\xa2", 3, "ab"},
        {"ab\x82\xa0\x82\xa2", 4, "ab\x82\xa0"},
        {"ab\x82\xa0\x82\xa2", 15, "ab\x82\xa0\x82\xa2"},
    };
    for (const Case &c : cases) {
        EXPECT_EQ(std::string(sjisCut(c.text, c.width)), c.kept) << c.text << " / " << c.width;
        EXPECT_EQ(zelcommon::sjisCutText(c.text.c_str(), c.width), c.kept) << c.text << " / " << c.width;
    }
}

TEST(Sjis, TrimmedCutLeavesNoLoneLeadByte) {
    struct Case {
        std::string text;
        std::size_t width, kept;
    } cases[] = {
        {"AB  ", 16, 2},
        {"AB\x88 ", 16, 2},           // the lead byte took the blank as its trail
        {"A \x88 \x88 ", 16, 1},     // and again
        {"\x82\xa0 ", 16, 2},        // a whole character stays
        {"ABCD\x82\xa0", 5, 4},
        {"   ", 16, 0},
    };
    for (const Case &c : cases) {
        std::size_t once = zelcommon::sjisCutTrimmedLength(c.text.data(), c.text.size(), c.width);
        EXPECT_EQ(once, c.kept) << c.text;
        EXPECT_EQ(zelcommon::sjisCutTrimmedLength(c.text.data(), once, c.width), once) << c.text;
    }
}

TEST(Sjis, TerminatedTextEndsAtItsNul) {
    // A lead byte before the NUL has no trail byte.
    const char text[] = "AB\x81\0\x40";
    EXPECT_EQ(sjisCutLength(text, 5), 2u);
    EXPECT_EQ(sjisCutLength(text, sizeof text - 1, 5), 5u);
}

TEST(Sjis, ArrayFieldNames) {
    struct Case {
        std::string id;
        int occurrence;
        std::string name;
    };
    const Case cases[] = {
        {"PRICE", 1, "PRICE_00"},
        {"PRICE   ", 12, "PRICE_11"},
        {"ABCDEFGHIJKLMNO", 100, "ABCDEFGHIJKL_99"},
        {"ABCDEFGHIJK\x93\xFA", 2, "ABCDEFGHIJK_01"},  // never inside a character
        {"ABCDEFGHIJ\x93\xFA", 2, "ABCDEFGHIJ\x93\xFA_01"},
        {"AB\x81 ", 1, "AB_00"},  // a lone lead byte is dropped
        {"X", 0, "X_00"},
    };
    for (const Case &c : cases) {
        char out[16];
        arrayFieldName(c.id.data(), c.id.size(), c.occurrence, out);
        EXPECT_EQ(std::string(out), c.name) << c.id;
    }
}

}  // namespace
