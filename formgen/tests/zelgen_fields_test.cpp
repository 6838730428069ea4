// Field objects, the factory, the list and the body writer, without a server.
#include "fielddef.h"
#include "zelgen_int.h"

#include <gtest/gtest.h>

#include <string>
#include <typeinfo>
#include <vector>

using namespace zelgen;

namespace {

// Checks field objects, list and body writer in memory. The factory and setup tests call
// CreateField and Setup on single records, the list tests go through BuildFieldList, and the body
// tests pass the built list on to WriteBody and look at the bytes. Build and Body are the helpers
// that run those paths and return copies, so nothing they return depends on the list. Most cases
// sit in tables whose text column names the failing row.
TEST(ZelgenFactory, PicksTheClassByExactKeyword) {
    struct Case {
        const char *keyword;
        const std::type_info &cls;
    } cases[] = {
        {"STRING", typeid(StringField)},      {"INTEGER", typeid(IntegerField)},  {"ALPHA", typeid(AlphaField)},
        {"ALNUM", typeid(AlnumField)},        {"DIGIT", typeid(DigitField)},      {"DATE", typeid(DateField)},
        {"string", typeid(UnsupportedField)}, {"Date", typeid(UnsupportedField)}, {"TEXT", typeid(UnsupportedField)},
        {"", typeid(UnsupportedField)},
    };
    for (const Case &c : cases) {
        auto f = CreateField(Field("F", c.keyword, "L"));
        ASSERT_TRUE(f);
        // typeid on a reference to a polymorphic object gives the class the factory really made,
        // not FormField.
        const FormField &ref = *f;
        EXPECT_EQ(typeid(ref), c.cls) << c.keyword;
        EXPECT_EQ(f->IsSupported(), c.cls == typeid(UnsupportedField) ? 0 : 1) << c.keyword;
    }
}

// Each limit is tried at its last good value and just beyond it: 1023 and 1024 for text, 9 and 10
// for integers, 15 and 16 characters for dates. "-1000000000" has eleven characters and fails on
// length, while "1234567890" has ten and fails on range. Status 6 is the argument error.
TEST(ZelgenSetup, ChecksWidthAndBoundsByType) {
    struct Case {
        const char *type;
        int16_t width;
        const char *from, *to;
        int16_t status;
    } cases[] = {
        {"STRING", 0, "", "", 0},
        {"STRING", 1023, "", "", 0},
        {"STRING", 1024, "", "", 6},
        {"ALPHA", -1, "", "", 6},
        {"DIGIT", 5, "", "", 0},
        {"ALNUM", 2000, "", "", 6},
        {"INTEGER", 9, "", "", 0},
        {"INTEGER", 10, "", "", 6},
        {"INTEGER", -1, "", "", 6},
        // The designer writes a minus sign and nine digits: ten characters.
        {"INTEGER", 0, "-999999999", "999999999", 0},
        {"INTEGER", 0, "1234567890", "", 6},
        {"INTEGER", 0, "", "-1000000000", 6},
        {"INTEGER", 0, "12345678901", "", 6},
        {"DATE", 0, "20240101000000", "20241231235959", 0},
        {"DATE", 0, "123456789012345", "", 0},
        {"DATE", 0, "1234567890123456", "", 6},
        {"DATE", 0, "", "1234567890123456", 6},
        {"DATE", 3000, "", "", 0},  // no width check for dates
    };
    for (const Case &c : cases) {
        FmdFieldDef rec = Field("F", c.type, "L", c.width, 1, c.from, c.to);
        auto f = CreateField(rec);
        // Occurrence 0 stores name and label without a suffix, so only the type's own checks
        // decide the status.
        EXPECT_EQ(f->Setup(rec, 0), c.status) << c.type << " " << c.width << " [" << c.from << "] [" << c.to << "]";
    }
}

// Width 0 must come back as the type's limit, an empty bound as 0 and an empty date as an empty
// string.
TEST(ZelgenSetup, StoresWidthBoundsAndDates) {
    FmdFieldDef s = Field("S", "STRING", "");
    StringField str;
    ASSERT_EQ(str.Setup(s, 0), 0);
    EXPECT_EQ(str.MaxLen(), 1023);

    FmdFieldDef i = Field("I", "INTEGER", "", 0, 1, "-50", "");
    IntegerField num;
    ASSERT_EQ(num.Setup(i, 0), 0);
    EXPECT_EQ(num.MaxLen(), 9);
    EXPECT_EQ(num.LowBound(), -50);
    EXPECT_EQ(num.HighBound(), 0);

    FmdFieldDef d = Field("D", "DATE", "", 0, 1, "20240101000000", "");
    DateField date;
    ASSERT_EQ(date.Setup(d, 0), 0);
    EXPECT_STREQ(date.FromDate(), "20240101000000");
    EXPECT_STREQ(date.ToDate(), "");
}

// Copies names and labels out because the list dies on return. After a failure the result holds
// the fields appended before the bad record.
std::vector<std::pair<std::string, std::string>> Build(const std::vector<FmdFieldDef> &recs, int16_t *status) {
    FieldList list;
    *status = BuildFieldList(int(recs.size()), recs.data(), list);
    std::vector<std::pair<std::string, std::string>> out;
    for (size_t i = 0; i < list.Size(); ++i) out.emplace_back(list.At(i)->Name(), list.At(i)->Label());
    return out;
}

// Names take a two-digit suffix and labels a plain one, both counted from zero. Eleven occurrences
// plus one single field make the twelve entries.
TEST(ZelgenList, ExpandsArraysWithSuffixes) {
    int16_t st;
    auto got = Build({Field("AMOUNT", "INTEGER", "Amount", 0, 11), Field("ONE", "STRING", "Single")}, &st);
    ASSERT_EQ(st, 0);
    ASSERT_EQ(got.size(), 12u);
    EXPECT_EQ(got[0], (std::pair<std::string, std::string>{"AMOUNT_00", "Amount_0"}));
    EXPECT_EQ(got[9], (std::pair<std::string, std::string>{"AMOUNT_09", "Amount_9"}));
    EXPECT_EQ(got[10], (std::pair<std::string, std::string>{"AMOUNT_10", "Amount_10"}));
    EXPECT_EQ(got[11], (std::pair<std::string, std::string>{"ONE", "Single"}));

    // Full-width ID and label: cut to 12 and 56 before the suffix.
    std::string label60(60, 'x');
    // Twelve name bytes plus "_01" make 15, which with the terminator fills a 16-byte buffer.
    got = Build({Field("ABCDEFGHIJKLMNOP", "STRING", label60, 0, 2)}, &st);
    ASSERT_EQ(st, 0);
    EXPECT_EQ(got[1].first, "ABCDEFGHIJKL_01");
    EXPECT_EQ(got[1].second, std::string(56, 'x') + "_1");

    // A double-byte character across byte 56 is dropped whole.
    std::string sjis = std::string(55, 'a') + "\x8e\x81" + "b";
    // The lead byte is byte 56 and its trail byte 57, so a cut at 56 would split the pair; the
    // label is cut to 55 instead.
    got = Build({Field("K", "STRING", sjis, 0, 2)}, &st);
    ASSERT_EQ(st, 0);
    EXPECT_EQ(got[0].second, std::string(55, 'a') + "_0");
}

// The second row shows that a good first field does not hide a later bad one. In the last row
// width 12 is over the integer limit of 9, so the first occurrence already fails.
TEST(ZelgenList, RefusesBadRecords) {
    struct Case {
        const char *what;
        std::vector<FmdFieldDef> recs;
    } cases[] = {
        {"array size 0", {Field("A", "STRING", "", 0, 0)}},
        {"array size 100", {Field("A", "STRING", "", 0, 100)}},
        {"unknown type after a good field", {Field("A", "STRING", ""), Field("B", "MONEY", "")}},
        {"bad width in an array", {Field("A", "INTEGER", "", 12, 3)}},
    };
    for (const Case &c : cases) {
        int16_t st;
        Build(c.recs, &st);
        EXPECT_EQ(st, ZELG_EARG) << c.what;
    }
}

TEST(ZelgenList, WalksByIndexInAnyOrder) {
    FieldList list;
    std::vector<FmdFieldDef> recs = {Field("N", "STRING", "", 0, 7)};
    ASSERT_EQ(BuildFieldList(1, recs.data(), list), 0);
    // The order makes At start from each of its three places: 6 is reached from the tail, 3 by
    // walking back from the cache, and 1 from the head.
    for (size_t i : {0u, 6u, 3u, 2u, 5u, 1u, 4u, 0u, 6u})
        EXPECT_EQ(std::string(list.At(i)->Name()), "N_0" + std::to_string(i));
    EXPECT_EQ(list.At(7), nullptr);
    list.Clear();
    EXPECT_EQ(list.Size(), 0u);
    EXPECT_EQ(list.At(0), nullptr);
}

// ---------------------------------------------------------------- body

std::vector<uint8_t> Body(const std::vector<FmdFieldDef> &recs, uint32_t size, int16_t *status) {
    FieldList list;
    EXPECT_EQ(BuildFieldList(int(recs.size()), recs.data(), list), 0);
    // The filler is not zero, so a pad byte the writer forgot to set would show up as 0xEE.
    std::vector<uint8_t> buf(size, 0xEE);
    BodyWriter body(buf.data(), size);
    *status = WriteBody(list, body);
    buf.resize(body.Used());
    return buf;
}

// The name has seven letters, so 36 + 7 = 43 needs one pad byte. The record's length word counts
// that byte (44), while the name length stays 7.
TEST(ZelgenBody, FieldRecordIsPaddedToEven) {
    int16_t st;
    auto b = Body({Field("ABCDEFG", "STRING", "")}, 1000, &st);
    ASSERT_EQ(st, 0);
    // 70 + 4 style records, a 2-byte paragraph, no text run, 36 + 7 + 1.
    ASSERT_EQ(b.size(), 74u + 2 + 44);
    // The field record starts after 74 bytes of styles and a 2-byte paragraph.
    const uint8_t *f = b.data() + 76;
    EXPECT_EQ(f[0] | f[1] << 8, 0xFF8A);
    EXPECT_EQ(f[2] | f[3] << 8, 44);
    EXPECT_EQ(f[30] | f[31] << 8, 7);
    EXPECT_EQ(std::string(reinterpret_cast<const char *>(f + 36), 7), "ABCDEFG");
    EXPECT_EQ(f[43], 0);
}

TEST(ZelgenBody, RecordMustFitWhole) {
    // Styles 74, paragraph 2, run 8 + "L: " 3 + pad 1, field 36 + "X" 1 + pad 1 = 126.
    std::vector<FmdFieldDef> one = {Field("X", "STRING", "L")};
    int16_t st;
    Body(one, 126, &st);
    EXPECT_EQ(st, 0);
    // The sizes end the buffer in different records: 125 lacks only the final pad byte, 112 and 90
    // stop inside the field record, 76 leaves no room for the text run, 75 halves the paragraph
    // and 73 cuts the styles.
    for (uint32_t size : {125u, 124u, 112u, 90u, 76u, 75u, 73u}) {
        Body(one, size, &st);
        EXPECT_EQ(st, ZELG_EFORM) << size;
    }
}

// A blank label merely leaves out the text run, but one that cannot be translated must fail the
// whole body.
TEST(ZelgenBody, UntranslatableLabelFails) {
    int16_t st;
    Body({Field("X", "STRING", "\x82")}, 1000, &st);  // a lone lead byte
    EXPECT_EQ(st, ZELG_EFORM);
}

}  // namespace
