// Field definitions from record items, and the checks of assigned values.
#include <gtest/gtest.h>

#include <string>

#include "fieldcheck.h"

using namespace zelcform;

namespace {

// Builds an entry in the order the parts depend on each other: the type code first, because the
// length default and the reading of the range both follow from it. Empty strings ask for the
// defaults.
FieldEntry field(const char *type, const char *length = "", const char *min = "", const char *max = "") {
    FieldEntry f{};
    f.type = TypeCode(type);
    f.arraySize = 1;
    f.length = LengthFromItem(f.type, length);
    ParseFieldRange(min, max, &f);
    return f;
}

TEST(FieldDefinition, TypeWordsAndLengths) {
    struct Case {
        const char *type;
        int16_t code;
        const char *item;
        int16_t length;
    };
    // An empty or "0" item gives the default, 10 for INTEGER and 1023 for the text types. DATE
    // comes out as 14 even when the item says 8, yet 5000 is still refused with -1.
    const Case cases[] = {
        {"STRING", 1, "", 1023},
        {"INTEGER", 2, "0", 10},
        {"INTEGER", 2, "6", 6},
        {"DATE", 3, "8", 14},
        {"DATE", 3, "", 14},
        {"ALPHA", 4, "20", 20},
        {"ALNUM", 5, "", 1023},
        {"DIGIT", 6, "0", 1023},
        {"STRING", 1, "1023", 1023},
        // No value could be as long as that: the record is bad.
        {"STRING", 1, "-3", -1},
        {"STRING", 1, "1024", -1},
        {"DATE", 3, "5000", -1},
        {"INTEGER", 2, "99999999999", -1},
    };
    for (const Case &c : cases) {
        EXPECT_EQ(TypeCode(c.type), c.code) << c.type;
        EXPECT_EQ(LengthFromItem(c.code, c.item), c.length) << c.type << " " << c.item;
    }
    // Type words match exactly: another case or a trailing blank gives 0.
    for (const char *bad : {"string", "TEXT", "", "STRING "}) EXPECT_EQ(TypeCode(bad), 0) << bad;
}

TEST(FieldDefinition, AccessCodes) {
    struct Case {
        const char *item;
        int16_t code;
    };
    // Swapping the two letters changes the code, as "RO" is 4 and "OR" is 2. Anything unknown, too
    // long or in lower case falls to 9, and under the saved status every item gives 9.
    const Case cases[] = {{"R", 1},  {"RR", 1}, {"O", 2},  {"OR", 2}, {"P", 3}, {"PR", 3}, {"RO", 4},  {"OO", 5},
                          {"PO", 6}, {"RP", 7}, {"OP", 8}, {"PP", 9}, {"", 9},  {"X", 9},  {"ROP", 9}, {"r", 9}};
    for (const Case &c : cases) {
        EXPECT_EQ(AccessFromItem(c.item, kStatusActive), c.code) << c.item;
        EXPECT_EQ(AccessFromItem(c.item, kStatusSaved), 9) << c.item;
    }
}

TEST(FieldDefinition, ProtectionByStatus) {
    struct Case {
        int16_t status, access, rc;
    };
    // Codes 3 and 9 are opposites: 3 is refused while blank and editable while active, 9 the other
    // way round. Saved forms and forms without status refuse 9 too.
    const Case cases[] = {{kStatusBlank, 3, 16}, {kStatusBlank, 9, 0}, {kStatusActive, 3, 0}, {kStatusActive, 9, 16},
                          {kStatusSaved, 9, 16}, {kStatusNone, 9, 16}, {kStatusNone, 5, 0}};
    for (const Case &c : cases) {
        FieldEntry f{};
        f.access = c.access;
        EXPECT_EQ(CheckFieldEditable(c.status, f), c.rc) << c.status << "/" << c.access;
    }
}

TEST(FieldValue, ChecksInOrder) {
    struct Case {
        const char *type, *length, *min, *max, *value;
        int16_t rc;
    };
    // Several values break two rules, and the code shows which is tested first. For INTEGER the
    // length comes before the range, so "-2147483647" with 11 characters gives 6. For DATE the
    // range comes before the length, so an empty value gives 8 and not 9.
    const Case cases[] = {
        {"STRING", "", "", "", "anything \x82\xa0", 0},
        {"STRING", "", "", "", nullptr, 6},  // 1024 bytes, filled below
        {"STRING", "5", "", "", "abcde", 0},
        {"STRING", "5", "", "", "abcd", 22},
        {"STRING", "5", "", "", "", 22},  // a fixed length refuses clearing
        {"STRING", "", "", "", "\x11", 3},   // the result's mark of an unchanged element
        {"STRING", "1", "", "", "\x11", 3},
        {"STRING", "", "", "", "a\x11", 0},  // within a longer value it reads as itself
        {"ALPHA", "", "", "", "\x11", 1},
        {"ALPHA", "", "", "", "Abc xyZ", 0},
        {"ALPHA", "", "", "", "abc1", 1},
        {"ALPHA", "", "", "", "\x82\xa0", 1},
        {"ALNUM", "", "", "", "a1 B2", 0},
        {"ALNUM", "", "", "", "a-1", 2},
        {"DIGIT", "", "", "", "0123 9", 0},
        {"DIGIT", "", "", "", "12.5", 3},
        {"INTEGER", "", "", "", "12 34", 0},  // compared as 12
        {"INTEGER", "", "", "", "1a", 3},
        {"INTEGER", "", "", "", "-2147483647", 6},  // the default minimum, but 11 characters
        {"INTEGER", "11", "", "", "-2147483648", 5},
        {"INTEGER", "20", "", "", "99999999999999999999", 4},  // beyond 32 bits: above any maximum
        {"INTEGER", "", "-5", "100", "101", 4},
        {"INTEGER", "", "-5", "100", "-6", 5},
        {"INTEGER", "", "-5", "100", "-5", 0},
        {"INTEGER", "", "10", "1", "5", 4},   // minimum after maximum: maximum first
        {"DATE", "", "", "", "20000101", 9},  // passes the range, then too short
        {"DATE", "", "", "", "2000010112000a", 3},
        {"DATE", "", "", "", "20360101000000", 7},
        {"DATE", "", "", "", "19691231235959", 8},
        {"DATE", "", "", "", "", 8},  // clearing: year 0 is before 1970
        {"DATE", "", "19990615", "", "20000101000000", 0},
        {"DATE", "", "19990615", "", "19990614235959", 8},
        {"DATE", "", "19990615", "", "19990615000000", 0},
        {"DATE", "", "", "20001231", "20001231000001", 7},
    };
    for (const Case &c : cases) {
        // A null value stands for 1024 letters, one more than the default length of 1023.
        std::string v = c.value ? c.value : std::string(1024, 'x');
        FieldEntry f = field(c.type, c.length, c.min, c.max);
        EXPECT_EQ(CheckFieldValue(v.c_str(), f), c.rc) << c.type << " [" << v.substr(0, 20) << "]";
    }
}

TEST(FieldValue, DateRangeDefaultsAndPieces) {
    FieldEntry f = field("DATE");
    EXPECT_EQ(f.min.value, 1970);
    EXPECT_EQ(f.max.value, 2035);
    EXPECT_EQ(f.max.second, 59);
    EXPECT_EQ(CheckDateRange("19700101000000", f), 0);
    EXPECT_EQ(CheckDateRange("20351231235959", f), 0);
    // Read piece by piece this is 23 hours and 60 minutes on the last day, above the maximum's 59
    // minutes.
    EXPECT_EQ(CheckDateRange("203512312360", f), 7);
    // The pieces are 1999, 06 and a lone 1.
    FieldEntry g = field("DATE", "", "1999061", "");
    EXPECT_EQ(g.min.month, 6);
    EXPECT_EQ(g.min.day, 1);  // a short last piece is read as far as it goes
    FieldEntry s = field("STRING", "", "1", "2");
    EXPECT_EQ(s.min.value, 0);  // no range for other types
}

}  // namespace
