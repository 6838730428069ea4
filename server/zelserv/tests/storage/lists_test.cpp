// Server, database and definition lists on a seeded server.
#include "fixture.h"
#include "lists_int.h"

#include <set>

using namespace storage_test;

namespace {

// Checks the calls that return lists, from servers and databases to view columns and view entries,
// and the parsers that read such lists from raw bytes. A test seeds data, asks for the list,
// compares it and releases it with the free call of that kind. Views need a handle from
// ZELSTARTFDVIEWDOC, which delivers one page per call while the signal reports more and must be
// ended afterwards. Lists of pointers end in a null besides giving a count. The forced allocation
// failure is set through a global function, so it is switched off after each test.
class Lists : public Seeded {
protected:
    void TearDown() override {
        zelserv::FailListAllocationsAfter(-1);
        Seeded::TearDown();
    }
};

TEST_F(Lists, ServerListIsReturnedWhole) {
    std::string more;
    // The 300 servers added here and the seeded local one make the 301 expected below. They are
    // seeded in short form, as S299/Quorvane, and come back in full, as CN=S299/O=Quorvane.
    for (int i = 0; i < 300; ++i) more += "server \"S" + std::to_string(i) + "/Quorvane\"\n";
    ASSERT_TRUE(server.seed(more)) << server.error();
    int16_t count = 0;
    char **list = nullptr;
    ASSERT_EQ(ZELGETSERVERLIST(&count, &list), ZELS_OK);
    ASSERT_EQ(count, 301);
    std::set<std::string> names;
    for (int i = 0; i < count; ++i) names.insert(list[i]);
    // The slot after the last name must hold a null, for callers that walk the list without the
    // count.
    EXPECT_EQ(list[count], nullptr);
    EXPECT_TRUE(names.count("CN=Local/O=Quorvane"));
    EXPECT_TRUE(names.count("CN=S299/O=Quorvane"));
    // A set drops repeats, so 301 distinct names out of 301 entries means that no server came
    // twice.
    EXPECT_EQ(names.size(), 301u);
    ZELFREESERVERLIST(list);
    ZELFREESERVERLIST(nullptr);
    EXPECT_EQ(ZELGETSERVERLIST(nullptr, &list), ZELS_EARG);
}

TEST_F(Lists, DatabaseListOfADirectory) {
    std::string more = "server \"Many/Quorvane\" dir \"many\"\n";
    for (int i = 0; i < 25; ++i) {
        char line[128];
        // Two-digit numbers make name order and number order agree, so DB24 can be expected in the
        // last place.
        snprintf(line, sizeof line, "database \"Dept\\DB%02d.LDB\" title \"Database %02d\" info \"Info %02d\"\n", i, i,
                 i);
        more += line;
    }
    // Lies one level deeper, so the listing of Dept must show the folder Dept\Sub and not the
    // database. With the 25 databases that makes 26 entries.
    more += "database \"Dept\\Sub\\Inner.LDB\"\n";
    ASSERT_TRUE(server.seed(more)) << server.error();

    ZELDBENTRY **list = nullptr;
    int16_t count = 0;
    ASSERT_EQ(ZELGETDBLIST("CN=Many/O=Quorvane", "Dept", &list, &count), ZELS_OK);
    ASSERT_EQ(count, 26);
    EXPECT_EQ(list[count], nullptr);
    // The folders first, then the databases.
    EXPECT_STREQ(list[0]->type, "$DIR");
    EXPECT_STREQ(list[0]->path, "Dept\\Sub");
    EXPECT_STREQ(list[1]->type, "Database");
    EXPECT_STREQ(list[1]->title, "Database 00");
    EXPECT_STREQ(list[1]->path, "Dept\\DB00.LDB");
    EXPECT_STREQ(list[1]->info, "Info 00");
    EXPECT_STREQ(list[25]->title, "Database 24");
    ZELFREEDBLIST(list);
    ZELFREEDBLIST(nullptr);

    // The local machine's root.
    ASSERT_EQ(ZELGETDBLIST("", "Quorvane", &list, &count), ZELS_OK);
    EXPECT_EQ(count, 3);
    ZELFREEDBLIST(list);

    EXPECT_EQ(ZELGETDBLIST("CN=Many/O=Quorvane", "Nowhere", &list, &count), ZELS_EPLATFORM);
    // The variable still held the list freed above; a failed call has to overwrite it with null,
    // or a caller could free it twice.
    EXPECT_EQ(list, nullptr);
    EXPECT_EQ(ZELGETDBLIST(nullptr, "Dept", &list, &count), ZELS_EARG);
}

TEST_F(Lists, AFailedGrowthFailsTheWholeDatabaseList) {
    std::string more = "server \"Many/Quorvane\" dir \"many\"\n";
    for (int i = 0; i < 15; ++i) more += "database \"D\\DB" + std::to_string(i) + ".LDB\"\n";
    ASSERT_TRUE(server.seed(more)) << server.error();
    ZELDBENTRY **list = nullptr;
    int16_t count = 0;
    // Each entry takes one block and its four texts; the growth after ten entries fails.
    zelserv::FailListAllocationsAfter(1 + 10 * 5);
    // The list's first block and ten entries of five blocks each make 51 successful allocations.
    // The 52nd, needed to make room for the eleventh of the 15 databases, fails.
    EXPECT_EQ(ZELGETDBLIST("CN=Many/O=Quorvane", "D", &list, &count), ZELS_ENOMEM);
    // Ten entries were ready at that point, but a short list would look complete, so nothing of it
    // is handed out.
    EXPECT_EQ(list, nullptr);
    EXPECT_EQ(count, 0);
    zelserv::FailListAllocationsAfter(-1);
    // The same request succeeds once the limit is lifted, so the failure left nothing behind that
    // blocks it.
    ASSERT_EQ(ZELGETDBLIST("CN=Many/O=Quorvane", "D", &list, &count), ZELS_OK);
    EXPECT_EQ(count, 15);
    ZELFREEDBLIST(list);
}

TEST_F(Lists, ColumnTitlesAndTitleLine) {
    uint16_t h = 0;
    // A null view name selects the default view of the definitions, whose four columns are checked
    // below.
    ASSERT_EQ(ZELSTARTFDVIEWDOC(&h, nullptr), ZELS_OK);
    ZELFDCOLUMN **cols = nullptr;
    int16_t n = 0;
    ASSERT_EQ(ZELGETFDVIEWTITLE(h, &cols, &n), ZELS_OK);
    ASSERT_EQ(n, 4);
    EXPECT_STREQ(cols[0]->title, "Form ID");
    EXPECT_STREQ(cols[0]->itemName, "_QVFormID");
    EXPECT_EQ(cols[0]->width, 10);
    EXPECT_EQ(cols[1]->width, 40);
    EXPECT_STREQ(cols[3]->itemName, "_QVLastUpdateDT");
    EXPECT_EQ(cols[4], nullptr);
    ZELFREEFDVIEWTITLE(cols);

    char line[200];
    ASSERT_EQ(ZELGETFDTITLESTRING(h, line, sizeof line), ZELS_OK);
    // Each title is padded to its column width and followed by a bar: 10, 40, 20 and 15
    // characters. Title has 5 letters, hence the 35 blanks.
    std::string want = "Form ID   |Title" + std::string(35, ' ') + "|Administrator       |Last Update    |";
    EXPECT_EQ(line, want);
    // Room for the first title but not the second and its separator.
    ASSERT_EQ(ZELGETFDTITLESTRING(h, line, 15), ZELS_OK);
    // The first column takes 11 characters with its bar and the terminator one more, which fits
    // into 15 bytes. The second would need another 41, and a column is written whole or not at
    // all.
    EXPECT_STREQ(line, "Form ID   |");
    // Smaller than the first title: nothing of it.
    memset(line, 'x', sizeof line);
    // The buffer was filled with x beforehand, so the check also shows that the call wrote to it
    // and ended the string. An empty string or blanks alone are both accepted.
    ASSERT_EQ(ZELGETFDTITLESTRING(h, line, 5), ZELS_OK);
    EXPECT_EQ(std::string(line).find_first_not_of(' '), std::string::npos);
    EXPECT_EQ(ZELENDFDVIEWDOC(h), ZELS_OK);
}

TEST_F(Lists, UnknownViewsAndHandles) {
    uint16_t h = 0;
    EXPECT_EQ(ZELSTARTFDVIEWDOC(&h, "NoSuchView"), ZELS_EPLATFORM);
    EXPECT_EQ(h, 0);
    // An unknown view is a platform failure and shows a box, in contrast to the argument errors of
    // this test.
    ASSERT_EQ(g_boxes.size(), 1u);
    EXPECT_EQ(g_boxes[0].caption, "LIXFindView");
    EXPECT_EQ(ZELSTARTFDVIEWDOC(nullptr, nullptr), ZELS_EARG);

    ASSERT_EQ(ZELSTARTFDVIEWDOC(&h, "$QVDefsByFormID"), ZELS_OK);
    // Ending the handle but keeping its number gives the loop below a value that was valid a
    // moment ago.
    ASSERT_EQ(ZELENDFDVIEWDOC(h), ZELS_OK);
    ZELFDENTRY *page = nullptr;
    int32_t count = 0;
    uint16_t signal = 0;
    ZELFDCOLUMN **cols = nullptr;
    int16_t n = 0;
    char line[10];
    // Covers zero, the ended handle, its neighbour and two high values. Each call has to look the
    // handle up before it touches an output.
    for (uint16_t bad : {uint16_t(0), h, uint16_t(h + 1), uint16_t(0x8001), uint16_t(0xFFFF)}) {
        EXPECT_EQ(ZELLISTFDVIEWDOC(bad, &page, &count, &signal), ZELS_EARG) << bad;
        EXPECT_EQ(ZELGETFDVIEWTITLE(bad, &cols, &n), ZELS_EARG) << bad;
        EXPECT_EQ(ZELGETFDTITLESTRING(bad, line, sizeof line), ZELS_EARG) << bad;
        EXPECT_EQ(ZELENDFDVIEWDOC(bad), ZELS_EARG) << bad;
    }
    // A null page is accepted even with a count of 3, so the count must not be followed when there
    // is no page.
    ZELFREEFDVIEWDOC(nullptr, 3);
    ZELFREEFDVIEWTITLE(nullptr);
}

// A view of many definition documents, seeded in one go.
std::string ManyDefinitions(int n) {
    std::string extra;
    char line[200];
    // IDs run against the order of creation: with 2500 documents the first gets QVF02499 and the
    // last QVF00000. A sorted result can then come only from the view, not from the order of
    // storage.
    for (int i = 0; i < n; ++i) {
        snprintf(
            line, sizeof line,
            "document\n  text Categories \"FORM\"\n  text _QVFormID \"QVF%05d\"\n  text _QVFormTitle \"Title %d\"\n"
            "  text _QVAdmiName \"Admin\"\n  text _QVLastUpdateDT \"20240101000000\"\n",
            n - 1 - i, i);
        extra += line;
    }
    return WithDefinitions(extra);
}

class BigView : public Seeded {
protected:
    static constexpr int kEntries = 2500;
    BigView() : Seeded(ManyDefinitions(kEntries)) {}
};

TEST_F(BigView, PagesReturnEveryEntryOnceInKeyOrder) {
    LedraTestSetReadLimit(1500);  // about 20 entries a page
    uint16_t h = 0;
    // An empty view name selects the default view, just as null does.
    ASSERT_EQ(ZELSTARTFDVIEWDOC(&h, ""), ZELS_OK);
    std::vector<std::string> ids;
    std::set<int32_t> notes;
    uint16_t signal = 0;
    int pages = 0;
    do {
        ZELFDENTRY *page = nullptr;
        int32_t count = 0;
        ASSERT_EQ(ZELLISTFDVIEWDOC(h, &page, &count, &signal), ZELS_OK);
        // A page that promises more must bring at least one entry; otherwise this loop could run
        // forever.
        ASSERT_GT(count, 0);
        for (int32_t i = 0; i < count; ++i) {
            ASSERT_EQ(page[i].count, 4);
            EXPECT_STREQ(page[i].items[0]->name, "_QVFormID");
            EXPECT_EQ(page[i].items[0]->type, LTYPE_TEXT);
            EXPECT_STREQ(page[i].items[2]->value, "Admin");
            EXPECT_EQ(page[i].items[4], nullptr);
            ids.push_back(page[i].items[0]->value);
            int32_t id = page[i].noteId;
            // Note ids are gathered in a set, so an entry repeated at a page border would make it
            // smaller than the list of form IDs.
            notes.insert(id);
        }
        // The page is freed with its own count before the next call replaces both.
        ZELFREEFDVIEWDOC(page, count);
        ++pages;
    } while (signal == LSIGNAL_MORE);
    // At about 20 entries a page some 125 pages are expected. The loose bound only makes sure that
    // the read limit took effect and the entries did not come in a few large pages.
    EXPECT_GT(pages, 50);
    ASSERT_EQ(ids.size(), size_t(kEntries));
    EXPECT_EQ(notes.size(), size_t(kEntries));
    EXPECT_TRUE(std::is_sorted(ids.begin(), ids.end()));
    EXPECT_EQ(ids.front(), "QVF00000");
    // Past the end: nothing more.
    ZELFDENTRY *page = nullptr;
    // Set to -1 so that the 0 checked below must have been written by the call. Reading past the
    // end is a success with an empty page, not an error.
    int32_t count = -1;
    EXPECT_EQ(ZELLISTFDVIEWDOC(h, &page, &count, &signal), ZELS_OK);
    EXPECT_EQ(count, 0);
    EXPECT_EQ(page, nullptr);
    EXPECT_EQ(ZELENDFDVIEWDOC(h), ZELS_OK);
}

// Columns of several types, an absent value, and a view too wide.
std::string TypedViews() {
    std::string wide = "view \"Wide\"\n  select Categories = \"FORM\"\n";
    // Twenty columns are more than the title calls accept, although the view itself can be opened.
    for (int i = 0; i < 20; ++i) wide += "  column \"C" + std::to_string(i) + "\" title \"T\" width 5\n";
    return WithDefinitions(wide + R"(
view "Typed"
  select Kind = "T"
  column "Key" title "Key" width 5 sorted
  column "Amount" title "Amount" width 10
  column "Tags" title "Tags" width 10
  column "Missing" title "Missing" width 10
  column "Note" title "Note" width 10
document
  text Kind "T"
  text Key "A"
  number Amount 12.5
  textlist Tags "x" "y"
  text Note "last"
)");
}

class TypedView : public Seeded {
protected:
    TypedView() : Seeded(TypedViews()) {}
};

TEST_F(TypedView, ValuesAreConvertedByTheirType) {
    uint16_t h = 0;
    ASSERT_EQ(ZELSTARTFDVIEWDOC(&h, "Typed"), ZELS_OK);
    ZELFDENTRY *page = nullptr;
    int32_t count = 0;
    uint16_t signal = 0;
    ASSERT_EQ(ZELLISTFDVIEWDOC(h, &page, &count, &signal), ZELS_OK);
    ASSERT_EQ(count, 1);
    EXPECT_EQ(signal, 0);
    ZELFDENTRY &e = page[0];
    EXPECT_EQ(e.count, 4);  // the absent value is not counted
    // Numbers are shown with six decimals, so 12.5 becomes 12.500000.
    EXPECT_STREQ(e.items[1]->value, "12.500000");
    EXPECT_EQ(e.items[1]->type, LTYPE_NUMBER);
    // The entries x and y of the text list are joined with nothing between them.
    EXPECT_STREQ(e.items[2]->value, "xy");
    // An absent value keeps its slot, with null for both name and value, so Note stays at index 4,
    // in line with its column. The count of 4 is therefore no bound for the index; the end is the
    // null at index 5.
    EXPECT_EQ(e.items[3]->value, nullptr);
    EXPECT_EQ(e.items[3]->name, nullptr);
    EXPECT_STREQ(e.items[4]->value, "last");
    EXPECT_EQ(e.items[5], nullptr);
    ZELFREEFDVIEWDOC(page, count);
    EXPECT_EQ(ZELENDFDVIEWDOC(h), ZELS_OK);
}

TEST_F(TypedView, TwentyColumnsAreTooMany) {
    uint16_t h = 0;
    ASSERT_EQ(ZELSTARTFDVIEWDOC(&h, "Wide"), ZELS_OK);
    ZELFDCOLUMN **cols = nullptr;
    int16_t n = 0;
    EXPECT_EQ(ZELGETFDVIEWTITLE(h, &cols, &n), ZELS_ETOOMANY);
    // The count is still reported so that the caller can learn how many columns the view has, but
    // no list comes with it.
    EXPECT_EQ(n, 20);
    EXPECT_EQ(cols, nullptr);
    char line[50];
    EXPECT_EQ(ZELGETFDTITLESTRING(h, line, sizeof line), ZELS_ETOOMANY);
    // The handle stays usable.
    ZELFDENTRY *page = nullptr;
    int32_t count = 0;
    uint16_t signal = 0;
    EXPECT_EQ(ZELLISTFDVIEWDOC(h, &page, &count, &signal), ZELS_OK);
    // No document here has Categories set to FORM: the seeded one carries only Kind, and no
    // definition was registered.
    EXPECT_EQ(count, 0);
    EXPECT_EQ(ZELENDFDVIEWDOC(h), ZELS_OK);
}

}  // namespace

namespace {

// Stored lengths never carry a copy past the bytes given.
TEST(ListBytes, LengthsPastTheEndAreRefused) {
    auto column = [](uint16_t nameLen, uint16_t titleLen, uint16_t width) {
        // Builds a column record of 32 bytes in which only three 16-bit fields are set, low byte
        // first: the name length at 4, the title length at 6 and the width at 12.
        std::string rec(32, '\0');
        rec[4] = char(nameLen), rec[5] = char(nameLen >> 8);
        rec[6] = char(titleLen), rec[7] = char(titleLen >> 8);
        rec[12] = char(width), rec[13] = char(width >> 8);
        return rec;
    };
    // The length is given because the header contains NUL bytes, which would otherwise end the
    // string early.
    std::string header("\x01\x00\x01\x00\0\0\0\0\0\0", 10);
    std::string good = header + column(4, 5, 80) + "NameTitle";
    // The good block has 10 + 32 + 9 = 51 bytes, and dropping the last one already makes the title
    // too long. A title length of 0xFFFF checks the arithmetic: added to the name length 4 in 16
    // bits it would wrap to 3 and seem to fit.
    struct Case {
        std::string bytes;
        int16_t want;
    } cases[] = {
        {good, ZELS_OK},
        {good.substr(0, good.size() - 1), ZELS_EPLATFORM},  // title cut short
        {header + column(4, 0xFFFF, 80) + "NameTitle", ZELS_EPLATFORM},
        {header + column(4, 5, 80).substr(0, 20), ZELS_EPLATFORM},  // column record cut short
        {header.substr(0, 9), ZELS_EPLATFORM},
        {"\x02" + good.substr(1), ZELS_EPLATFORM},  // version
        {good.substr(0, 1) + "\x10" + good.substr(2), ZELS_EPLATFORM},
    };
    for (auto &c : cases) {
        std::vector<zelserv::ViewColumn> cols;
        int16_t n = -1;
        EXPECT_EQ(zelserv::ParseViewFormat(c.bytes.data(), c.bytes.size(), cols, &n), c.want);
        if (c.want == ZELS_OK) {
            ASSERT_EQ(cols.size(), 1u);
            EXPECT_EQ(cols[0].itemName, "Name");
            EXPECT_EQ(cols[0].title, "Title");
            // The stored width of 80 is divided by 8 to give characters.
            EXPECT_EQ(cols[0].width, 10);
        }
    }

    // Summary: total 4 + 4 + 1 + 3, one item "N" with a 3-byte value.
    std::string sum(
        "\x0c\x00\x01\x00\x01\x00\x03\x00"
        "N\x00\x05x",
        12);
    std::vector<zelserv::SummaryField> items;
    size_t used = 0;
    ASSERT_TRUE(zelserv::ParseSummary(sum.data(), sum.size(), items, &used));
    // The parser reports how many bytes it consumed, here the full 12.
    EXPECT_EQ(used, 12u);
    std::string text;
    EXPECT_EQ(zelserv::ValueText(items[0].value, items[0].valueLen, text), LNOERROR);
    EXPECT_EQ(text, "x");
    std::string longer = sum;
    // Byte 6 is the low byte of the value length. With 4 in place of 3 the parts add up to 13 and
    // exceed the stated total of 12.
    longer[6] = 4;  // value past the total
    EXPECT_FALSE(zelserv::ParseSummary(longer.data(), longer.size(), items, &used));
    EXPECT_FALSE(zelserv::ParseSummary(sum.data(), 11, items, &used));  // total past the buffer
    std::vector<std::string> names;
    // Two names of 1 and 5 bytes need 6 bytes of text, but only 4 follow. The literal is split
    // because a hex escape would swallow the letters a to d as further digits.
    EXPECT_FALSE(
        zelserv::ParseServerBlock("\x02\x00\x01\x00\x05\x00"
                                  "abcd",
                                  10, names));
    // Lengths of 1 and 4 use up the 5 bytes exactly, giving 2 + 4 + 5 = 11 bytes in all.
    EXPECT_TRUE(
        zelserv::ParseServerBlock("\x02\x00\x01\x00\x04\x00"
                                  "abcde",
                                  11, names));
    // The vector was shared with the refused block, so the exact comparison also shows that
    // nothing of that block remained.
    EXPECT_EQ(names, (std::vector<std::string>{"a", "bcde"}));
}

}  // namespace
