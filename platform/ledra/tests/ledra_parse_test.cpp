// Readers of the configuration, ini, description, selection and view design.
#include "ledra_int.h"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>

using namespace ledra;

// Covers each keyword form once: a server, an offline server and the local directory. The server
// is given as Local/Quorvane but stored canonical, so the checks below compare with the labelled
// spelling.
TEST(Config, ReadsServersAndRefusesMalformedLines) {
    Config cfg;
    std::string err;
    ASSERT_TRUE(
        ParseConfig("# c\nserver \"Local/Quorvane\" \"dir a\"\nserver \"X\" \"/x\" offline\nlocal \"l\"\n", cfg, &err))
        << err;
    ASSERT_EQ(cfg.servers.size(), 2u);
    EXPECT_EQ(cfg.servers[0].canonical, "CN=Local/O=Quorvane");
    EXPECT_EQ(cfg.servers[0].dir, "dir a");
    EXPECT_TRUE(cfg.servers[1].down);
    EXPECT_EQ(cfg.localDir, "l");
    // FormatConfig writes canonical names, so this second parse also shows that a name which
    // already carries labels is accepted as a server name.
    Config back;
    ASSERT_TRUE(ParseConfig(FormatConfig(cfg), back, &err)) << err;
    EXPECT_EQ(back.servers.size(), 2u);

    // Each text breaks a different rule of ParseConfig. "cn=a" repeats "A" because a one-part name
    // loses its label and names are compared without case. In the last text the quote after A
    // closes the name, d becomes a bare word, and the final quote opens text that never ends.
    const char *bad[] = {"server \"A\"",
                         "server \"A\" \"\"",
                         "server \"A\" \"d\" down",
                         "server \"A\" \"d\"\nserver \"cn=a\" \"e\"",
                         "server \"A=B\" \"d\"",
                         "host \"A\" \"d\"",
                         "local",
                         "server \"A \"d\""};
    for (const char *b : bad) EXPECT_FALSE(ParseConfig(b, cfg, &err)) << b;
}

// Lines are split at the first "=", so the value CN=Local/O=Q keeps its own. The carriage return
// is dropped but the blanks around b are kept. "novalue" has no separator and "=x" has no name,
// which leaves two variables.
TEST(Ini, ReadsLinesAndSkipsBadOnes) {
    auto vars = ParseIni("$QV_FormServer=CN=Local/O=Q\r\n# note\nnovalue\n=x\nA= b \n");
    EXPECT_EQ(vars.size(), 2u);
    EXPECT_EQ(vars["$QV_FormServer"], "CN=Local/O=Q");
    EXPECT_EQ(vars["A"], " b ");
    EXPECT_EQ(ParseIni(FormatIni(vars)), vars);
}

// Both slash kinds separate segments and come out as "/". Only a whole segment of two dots is
// refused, so "a..b" passes as an ordinary name.
TEST(Paths, RelativeOnly) {
    struct Case {
        const char *in;
        bool ok;
        const char *out;
    } cases[] = {
        {"Quorvane\\ZELDEFS.LDB", true, "Quorvane/ZELDEFS.LDB"},
        {"a//b/./c", true, "a/b/c"},
        {"", true, ""},
        {"/abs", false, ""},
        {"\\abs", false, ""},
        {"a\\..\\b", false, ""},
        {"..", false, ""},
        {"C:x", false, ""},
        {"a..b/c", true, "a..b/c"},
    };
    for (auto &c : cases) {
        std::string out;
        EXPECT_EQ(SafeRelPath(c.in, out), c.ok) << c.in;
        // The output counts only on success: for "a\..\b" the first segment has already been
        // stored when the second is refused.
        if (c.ok) {
            EXPECT_EQ(out, c.out) << c.in;
        }
    }
}

// An item name alone is a complete term, while a value must be quoted, which is why A = B fails.
// "all" succeeds with zero terms, so a caller has to tell it from an empty selection, which is
// refused.
TEST(Selection, Grammar) {
    struct Case {
        const char *text;
        bool ok;
        size_t terms;
    } cases[] = {
        {"all", true, 0},         {"Categories = \"FORM\"", true, 1},
        {"_QVFormID", true, 1},   {"A = \"x\" & B", true, 2},
        {"", false, 0},           {"A =", false, 0},
        {"A = B", false, 0},      {"A &", false, 0},
        {"& A", false, 0},        {"A B", false, 0},
        {"A & !B", true, 2},      {"!", false, 0},
        {"!A = \"x\"", false, 0},
    };
    for (auto &c : cases) {
        Selection s;
        EXPECT_EQ(ParseSelection(c.text, s), c.ok) << c.text;
        if (c.ok) {
            EXPECT_EQ(s.terms.size(), c.terms) << c.text;
        }
    }
}

// Pins the stored layout byte by byte as well as the round trip, since designs already written
// must stay readable.
TEST(ViewFormat, RoundTripAndTruncation) {
    ViewFormat vf;
    vf.columns.push_back(ViewColumn{LCOL_SORTED, "_QVFormID", "Form ID", "", "", 72});
    vf.columns.push_back(ViewColumn{0, "_QVFormTitle", "Title", "f", "c", 480});
    std::string bytes = EncodeViewFormat(vf);
    // Ten header bytes, two records of 32, then the strings of both columns: 9 + 7 for the first
    // and 12 + 5 + 1 + 1 for the second, 109 bytes in all.
    ASSERT_EQ(bytes.size(), 10 + 64 + 9 + 7 + 12 + 5 + 1 + 1);
    EXPECT_EQ(bytes[0], 1);
    EXPECT_EQ(Get16(bytes.data() + 2), 2);
    EXPECT_EQ(Get16(bytes.data() + 10 + 12), 72);  // display width of column 1
    ViewFormat back;
    ASSERT_TRUE(DecodeViewFormat(bytes.data(), bytes.size(), back));
    ASSERT_EQ(back.columns.size(), 2u);
    EXPECT_EQ(back.columns[1].title, "Title");
    EXPECT_EQ(back.columns[1].constant, "c");
    // Every shorter prefix must fail: below 10 bytes in the header, below 74 in the records, and
    // after that in a string. The last string is not empty, so even a single missing byte is
    // noticed.
    for (size_t len = 0; len < bytes.size(); ++len) EXPECT_FALSE(DecodeViewFormat(bytes.data(), len, back)) << len;
    // A bit in the upper half of the second byte makes the decoder refuse a design that is
    // otherwise complete.
    bytes[1] = 0x10;
    EXPECT_FALSE(DecodeViewFormat(bytes.data(), bytes.size(), back));
}

// The list takes 2 + 6 + 5 = 13 bytes. With 12, the last entry starts at 10 and needs 3, so it
// runs past the end. The decoded views point into enc, which must therefore outlive them.
TEST(TextList, DecodeRefusesShortData) {
    std::string enc = EncodeTextList({"ab", "", "cde"});
    std::vector<std::string_view> e;
    ASSERT_TRUE(DecodeTextList(enc.data(), enc.size(), e));
    EXPECT_EQ(e, (std::vector<std::string_view>{"ab", "", "cde"}));
    EXPECT_FALSE(DecodeTextList(enc.data(), enc.size() - 1, e));
}

TEST(Description, ReadsTheLocalServerShape) {
    SeedDescription d;
    std::string err;
    ASSERT_TRUE(ParseDescription(
        "server \"Local/Quorvane\" dir \"local\" local\n"
        "ini \"$QV_FormServer\" \"CN=Local/O=Quorvane\"\n"
        "database \"Quorvane\\ZELDEFS.LDB\" title \"Defs\"\n"
        "view \"$QVDefsByFormID\"\n  select Categories = \"FORM\"\n"
        "  column \"_QVFormID\" title \"Form ID\" width 9 sorted\n"
        "subform \"QVSFACTW\"\n  body \"$Body\" \"Actions\"\n"
        "document\n  text \"_QVFormID\" \"99999999S\"\n  textlist \"L\" \"a\" \"b\"\n  number \"N\" 1.5\n",
        d, &err))
        << err;
    ASSERT_EQ(d.servers.size(), 1u);
    auto &db = d.servers[0].databases.at(0);
    EXPECT_EQ(db.path, "Quorvane\\ZELDEFS.LDB");
    ASSERT_EQ(db.notes.size(), 3u);
    // The description gives a width of 9 and the stored column holds 72, eight units for each one
    // given.
    EXPECT_EQ(db.notes[0].format.columns.at(0).width, 72);
    EXPECT_EQ(db.notes[0].selection, "Categories = \"FORM\"");
    // The subform text names only $Body, yet its first item is $Flags, so the parser adds an item
    // of its own ahead of the body.
    EXPECT_EQ(db.notes[1].items.at(0).name, "$Flags");
    EXPECT_EQ(db.notes[2].items.at(2).number, 1.5);
}

// Besides failing, each text must produce a message that names a line. The number case uses nan, a
// spelling C's strtod accepts, so a successful conversion is not enough for a number to be taken.
TEST(Description, RefusesWhatCannotBeSeeded) {
    const char *bad[] = {
        "database \"a.ldb\"",                    // no server
        "server \"A\"\ndatabase \"..\\a.ldb\"",  // escape
        "server \"A\"\ndatabase \"/a.ldb\"",
        "server \"A\"\ndatabase \"a.ldb\"\nselect all",  // select outside a view
        "server \"A\"\ndatabase \"a.ldb\"\nview \"V\"\nselect A = B",
        "server \"A\"\ndatabase \"a.ldb\"\nview \"V\"\ncolumn \"C\" width x",
        "server \"A\"\ndatabase \"a.ldb\"\ndocument\nnumber \"N\" nan",
        "server \"A\"\ndatabase \"a.ldb\"\ndocument\ntext \"T\"",
        "server \"A\" dir \"../x\"",
        "ini \"a\nb\" \"v\"",
        "frobnicate",
    };
    for (const char *b : bad) {
        // A fresh description and message for each text keep an earlier error from satisfying the
        // check for "line ".
        SeedDescription d;
        std::string err;
        EXPECT_FALSE(ParseDescription(b, d, &err)) << b;
        EXPECT_NE(err.find("line "), std::string::npos) << b;
    }
}

TEST(Body, ParagraphRecordsStayEven) {
    std::string body = BuildBody({"abc", "", "de"});
    // style definition, style reference, then paragraph + run + text (+ pad) per paragraph
    EXPECT_EQ(body.size(), 70u + 4 + (2 + 8 + 3 + 1) + 2 + (2 + 8 + 2));
    // The first paragraph record starts at 70 + 4 = 74 and takes two bytes, so its run begins at
    // 76 with the length field at 78. That length is 8 + 3 = 11: the pad byte after "abc" is not
    // counted.
    EXPECT_EQ(uint8_t(body[74]), 0x81);
    EXPECT_EQ(Get16(body.data() + 76), 0xFF85);
    EXPECT_EQ(Get16(body.data() + 78), 11);
}

// The configuration and ini files are replaced through scratch files of
// their own: a file, directory or link left at an older scratch name
// ("<file>.tmp") neither stops the seed nor receives its bytes.
TEST(Seed, WritesWhateverLiesAtAFixedScratchName) {
    namespace fs = std::filesystem;
    std::string t = (fs::temp_directory_path() / "ledra-seed-XXXXXX").string();
    // mkdtemp replaces the X characters inside t itself, so dir may be taken from t only after
    // this call.
    ASSERT_TRUE(mkdtemp(t.data()));
    const fs::path dir = t;
    const std::string desc = "server \"Local/Quorvane\" dir \"local\" local\nini \"$QV_A\" \"1\"\n";
    auto read = [](const fs::path &p) {
        std::ifstream in(p, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), {});
    };
    // The temporary stream closes at the end of the statement, so "kept" is on disk before
    // anything can follow the link to it.
    std::ofstream(dir / "victim") << "kept";
    const std::function<void(const fs::path &)> leftovers[] = {
        [](const fs::path &p) { fs::create_directory(p); },
        [&](const fs::path &p) { fs::create_symlink(dir / "victim", p); },
    };
    int n = 0;
    for (const auto &leave : leftovers) {
        // Each leftover gets its own configuration directory, while the data root is shared, so
        // the second seed also runs over a root that has been seeded before.
        const fs::path cfgDir = dir / ("cfg" + std::to_string(n++));
        fs::create_directory(cfgDir);
        leave(cfgDir / "ledra.conf.tmp");
        leave(cfgDir / "ledra.ini.tmp");
        SeedDescription d;
        std::string err;
        ASSERT_TRUE(ParseDescription(desc, d, &err)) << err;
        EXPECT_TRUE(Seed(d, (cfgDir / "ledra.conf").string(), (dir / "root").string(), &err)) << err;
        // symlink_status does not follow links, so a link put in place of the configuration file
        // would fail here even if it led to a regular file.
        EXPECT_TRUE(fs::is_regular_file(fs::symlink_status(cfgDir / "ledra.conf"))) << cfgDir;
        EXPECT_NE(read(cfgDir / "ledra.ini").find("$QV_A=1"), std::string::npos) << cfgDir;
        // Had the seed written through the planted link, its bytes would have replaced this text.
        EXPECT_EQ(read(dir / "victim"), "kept");
    }
    fs::remove_all(dir);
}
