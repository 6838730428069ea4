// The bridge loaded with dlopen by file name, as the designer loads it,
// against a server seeded in a temporary directory.
#include "ledra_testing.h"
#include "sample_definition.h"
#include "zelbridg.h"
#include "zelserv.h"  // WEP, and the server library the bridge loads

#include <gtest/gtest.h>

#include <dlfcn.h>
#include <sys/stat.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

// ---------------------------------------------------------------- binding

// clang-format off
#define ZB_EXPORTS(X)                                                                                      \
    X(ZELIVBLEDRAINIT) X(ZELIVBLEDRATERM) X(ZELIVBGETSERVERID) X(ZELIVBGETNEWFORMID) X(ZELIVBGETNEWLAYOUTID) \
    X(ZELIVBREGISTFORMDEF) X(ZELIVBREGISTLAYOUT) X(ZELIVBEXTRACTLAYOUT) X(ZELIVBGETFORMDEF)                 \
    X(ZELIVBGETFORMDEFBYID) X(ZELIVBCOPYLAYOUT) X(ZELIVBDELETEFORMDEF) X(ZELIVBDELETELAYOUT)                \
    X(ZELIVBSTARTPUTBLANKFORM) X(ZELIVBSETUSERITEM) X(ZELIVBENDPUTBLANKFORM) X(ZELIVBCHECKSERVERNAME)       \
    X(ZELIVBSETSERVERNAME) X(ZELIVBSTARTFDVIEW) X(ZELIVBLISTFDVIEW) X(ZELIVBENDFDVIEW)                      \
    X(ZELIVBSTARTLISTIDTITLE) X(ZELIVBLISTIDTITLE) X(ZELIVBENDLISTIDTITLE) X(ZELIVBBEGINGETSERVERLIST)      \
    X(ZELIVBGETSERVERLIST) X(ZELIVBENDGETSERVERLIST) X(ZELIVBBEGINGETDBLIST) X(ZELIVBGETDBLIST)             \
    X(ZELIVBENDGETDBLIST) X(ZELIVBSETLEDRAFORM) X(WEP)
// clang-format on

struct Api {
// Each pointer takes its type from the header's declaration, so a changed signature there shows up
// as a compile error in the tests that call it.
#define ZB_MEMBER(name) decltype(&::name) name = nullptr;
    ZB_EXPORTS(ZB_MEMBER)
    // ZELSERV, loaded with the bridge.
    decltype(&::ZELSETMESSAGESINK) SetMessageSink = nullptr;
    // The two view calls let a test open and end a view without the bridge and so learn which
    // handle number comes next.
    decltype(&::ZELSTARTFDVIEWDOC) StartViewDoc = nullptr;
    decltype(&::ZELENDFDVIEWDOC) EndViewDoc = nullptr;
    std::string error;
};

// Beside the program first, then by the loader's search, as the designer's
// binder does.
void *Load(const char *file) {
    // The link leads to the running test program, so the search does not depend on the working
    // directory.
    std::string self = fs::read_symlink("/proc/self/exe").parent_path().string();
    // RTLD_NOW resolves undefined functions at load time, so a missing dependency fails here and
    // not in the middle of a test. RTLD_LOCAL keeps the exports out of the global scope, so they
    // are reached through dlsym.
    void *lib = dlopen((self + "/" + file).c_str(), RTLD_NOW | RTLD_LOCAL);
    // When both attempts fail, the dlerror() text that Bridge() stores describes this second one.
    return lib ? lib : dlopen(file, RTLD_NOW | RTLD_LOCAL);
}

// Bound once for the whole run.
const Api &Bridge() {
    // The lambda runs on the first call and its result is kept. The library handle is not closed,
    // so the pointers stay good for every later test.
    static const Api api = [] {
        Api a;
        void *lib = Load("libzelbridg.so");
        if (!lib) {
            a.error = dlerror();
            return a;
        }
// A symbol that is not found leaves its pointer null and adds its name to error, so one run
// reports every missing export together.
#define ZB_BIND(name)                                               \
    a.name = reinterpret_cast<decltype(a.name)>(dlsym(lib, #name)); \
    if (!a.name) a.error += " " #name;
        ZB_EXPORTS(ZB_BIND)
        void *serv = dlopen("libzelserv.so", RTLD_NOW | RTLD_NOLOAD);
        // RTLD_NOLOAD loads nothing: it yields a handle only when the library is already in the
        // process. The sink set through it therefore belongs to the copy the bridge itself uses,
        // and null means the bridge did not bring that copy in.
        if (!serv) {
            a.error += " libzelserv.so not loaded with the bridge";
            return a;
        }
        a.SetMessageSink = reinterpret_cast<decltype(a.SetMessageSink)>(dlsym(serv, "ZELSETMESSAGESINK"));
        a.StartViewDoc = reinterpret_cast<decltype(a.StartViewDoc)>(dlsym(serv, "ZELSTARTFDVIEWDOC"));
        a.EndViewDoc = reinterpret_cast<decltype(a.EndViewDoc)>(dlsym(serv, "ZELENDFDVIEWDOC"));
        // Null pointers here are reported through error as well, which stops SetUp before any of
        // them is called.
        if (!a.SetMessageSink || !a.StartViewDoc || !a.EndViewDoc) a.error += " ZELSERV exports";
        return a;
    }();
    return api;
}

// ---------------------------------------------------------------- helpers

std::vector<std::string> g_boxes;
// SetUp empties g_boxes before it installs this sink, so the entries come from the running test.
// Each is kept as "caption: text".
void RecordBox(const char *text, const char *caption, void *) { g_boxes.push_back(std::string(caption) + ": " + text); }

// A file that cannot be opened reads as an empty string, so a comparison with a non-empty image
// fails rather than throws.
std::string ReadFile(const std::string &path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
}
// The stream is a temporary that closes at the end of the statement, so the bytes are written out
// before the bridge opens the file. An existing file is replaced.
void WriteFile(const std::string &path, const std::string &bytes) { std::ofstream(path, std::ios::binary) << bytes; }

// text blank-padded to a fixed field of width w.
template <size_t W>
void Fixed(char (&field)[W], const std::string &text) {
    // The blanks go in first and the text over them. "QVF01AAB" in a 9-byte field gives eight
    // letters and one blank; text of W bytes or more fills the field and leaves neither blank nor
    // NUL.
    memset(field, ' ', W);
    memcpy(field, text.data(), std::min(text.size(), W));
}
// The text must not be longer than w, because the unsigned subtraction would wrap to a huge count.
std::string Padded(const std::string &text, size_t w) { return text + std::string(w - text.size(), ' '); }
template <size_t W>
std::string Field(const char (&field)[W]) {
    // Takes all W bytes, padding and any NUL included, so a comparison also checks what follows
    // the text.
    return std::string(field, W);
}
// Removes blanks only. A NUL at the end stays, so a field padded the wrong way does not compare
// equal to its text.
std::string TrimRight(std::string s) {
    while (!s.empty() && s.back() == ' ') s.pop_back();
    return s;
}

// A definition file image with every byte value in it.
std::string Image(size_t size) {
    std::string s(size, '\0');
    // Because 7 is odd, 256 bytes in a row hold each value once: 3, 10, 17 and so on up to 255 at
    // i = 36, then 6. The image depends on size alone, so a test can build it again for comparison
    // instead of keeping it.
    for (size_t i = 0; i < size; ++i) s[i] = char((i * 7 + 3) & 0xFF);
    return s;
}

const std::string kTitle = "\x8c\x6f\x94\xef claim";  // Shift-JIS "経費 claim"

ZELIVBFORMDEF Record(const std::string &formId, const std::string &title = kTitle) {
    ZELIVBFORMDEF d;
    zelserv_testing::FillDefinition(d, {.formId = formId, .title = title},
                                    [](auto &member, const std::string &text) { Fixed(member, text); });
    return d;
}

// Gives each test its own seeded server and directories and an initialised bridge. The library,
// the environment and g_boxes are shared by the whole process, so SetUp and TearDown must reset
// them. A subclass changes the seeded data by passing another description to the constructor,
// which builds the server before SetUp runs.
class BridgeTest : public ::testing::Test {
protected:
    explicit BridgeTest(const std::string &description = ledra::testing::LocalDescription()) : server(description) {}

    void SetUp() override {
        // A failed ASSERT here keeps the test body from running, so no body calls through an
        // unbound pointer.
        ASSERT_TRUE(server.ok()) << server.error();
        ASSERT_TRUE(Bridge().error.empty()) << Bridge().error;
        // The environment outlives a single test, so values from the shell or from an earlier test
        // are cleared before the bridge is initialised.
        unsetenv("ZELILOGF");
        unsetenv("ZELDEFS");
        unsetenv("ZELFNUM");
        unsetenv("TEMP");
        tmp = server.dir() + "/tmp";
        work = server.dir() + "/work";
        fs::create_directories(tmp);
        fs::create_directories(work);
        setenv("TMP", tmp.c_str(), 1);
        g_boxes.clear();
        // The sink goes in before initialisation so that a message raised during it is recorded
        // too.
        api.SetMessageSink(RecordBox, nullptr);
        ASSERT_EQ(api.ZELIVBLEDRAINIT(), 0);
    }
    void TearDown() override {
        // GoogleTest calls TearDown even when SetUp failed, and after a failed bind the pointers
        // below may be null.
        if (!api.error.empty()) return;
        // The lists are ended whether or not the test began them, since the library stays loaded
        // and rows left behind could reach the next test. Their results are not checked for that
        // reason.
        api.ZELIVBENDGETSERVERLIST();
        api.ZELIVBENDGETDBLIST();
        api.ZELIVBLEDRATERM();
        // Removed after termination, so that messages from the shutdown still go to the recorder.
        api.SetMessageSink(nullptr, nullptr);
        unsetenv("TMP");
    }

    // A new form ID, as the designer gets it (blank-padded to 9).
    std::string NewFormId() {
        // Exactly nine bytes with no room for a NUL, so the ID must be read by width and not as a
        // C string.
        char id[9];
        EXPECT_EQ(api.ZELIVBGETNEWFORMID(id), 0);
        return Field(id);
    }
    // Registers image under a new form ID; returns the ID (8 characters).
    std::string Register(const std::string &image, const std::string &title = kTitle) {
        std::string id = NewFormId();
        // Every call writes the same file, and the last image stays there afterwards. Some tests
        // rely on this and register def.fmd again without writing it.
        std::string file = work + "/def.fmd";
        WriteFile(file, image);
        ZELIVBFORMDEF d = Record(id, title);
        char path[261];
        Fixed(path, file);
        EXPECT_EQ(api.ZELIVBREGISTFORMDEF(&d, path), 0);
        return TrimRight(id);
    }
    // Fetches a definition by ID: its file's path (trimmed) and the record.
    int16_t Fetch(const std::string &formId, ZELIVBFORMDEF *d, std::string *file) {
        // An 8-character ID gains its blank here, and the 9-byte form passes unchanged, so callers
        // may use either.
        char id[9], path[261];
        Fixed(id, formId);
        int16_t rc = api.ZELIVBGETFORMDEFBYID(id, d, path);
        // On failure *file keeps its earlier value, so callers check the result before they use
        // the path.
        if (rc == 0) {
            EXPECT_EQ(memchr(path, '\0', sizeof path), nullptr) << "the path is a fixed field";
            *file = TrimRight(Field(path));
        }
        return rc;
    }
    int16_t ViewCount() {
        int32_t h = 0;
        // Starts at -1 so that a start that stores no count is not mistaken for an empty view.
        int16_t n = -1;
        char header[120];
        EXPECT_EQ(api.ZELIVBSTARTFDVIEW(&h, &n, header), 0);
        EXPECT_EQ(api.ZELIVBENDFDVIEW(h), 0);
        return n;
    }

    const Api &api = Bridge();
    // Destroyed only after TearDown has run, so the server still exists while the bridge shuts
    // down.
    ledra::testing::TempServer server;
    std::string tmp, work;
};

// ---------------------------------------------------------------- session

TEST_F(BridgeTest, ServerNameIsCheckedStoredAndCleared) {
    char name[257];
    // Nonzero means here that a server is named and zero that none is, whereas ZELIVBSETSERVERNAME
    // returns 0 for success.
    ASSERT_NE(api.ZELIVBCHECKSERVERNAME(name), 0);
    EXPECT_EQ(Field(name), Padded("CN=Local/O=Quorvane", 257));

    struct Step {
        const char *set;
        int16_t rc;
        const char *named;  // afterwards; nullptr = none
    } steps[] = {
        {"Other/Quorvane   ", 0, "CN=Other/O=Quorvane"},  // trailing blanks dropped, canonical form
        {"Bad\r\nini=line", 7, "CN=Other/O=Quorvane"},    // refused, the old name stays
        {"Local/Quorvane\n", 7, "CN=Other/O=Quorvane"},
        {"", 0, nullptr},
        {"Local/Quorvane", 0, "CN=Local/O=Quorvane"},
        {"   ", 0, nullptr},
        {nullptr, 0, nullptr},
    };
    // The steps depend on their order: the two refused names expect the one stored by the first
    // step, and the blank and NULL steps follow a name that could be cleared.
    for (const Step &s : steps) {
        EXPECT_EQ(api.ZELIVBSETSERVERNAME(s.set), s.rc) << (s.set ? s.set : "NULL");
        // Overwrites the last answer, so a call that leaves the buffer alone cannot pass on old
        // bytes.
        memset(name, 'x', sizeof name);
        int16_t named = api.ZELIVBCHECKSERVERNAME(name);
        if (s.named) {
            EXPECT_NE(named, 0) << (s.set ? s.set : "NULL");
            EXPECT_EQ(Field(name), Padded(s.named, 257));
        } else {
            EXPECT_EQ(named, 0) << (s.set ? s.set : "NULL");
            EXPECT_EQ(Field(name), std::string(257, ' '));
        }
    }
    // Without a server named, ZELSERV's code comes through unchanged.
    int32_t h = 1;
    int16_t n = 1;
    char header[120];
    EXPECT_EQ(api.ZELIVBSTARTFDVIEW(&h, &n, header), ZELS_ENOSERVER);
    // h was 1 before the call, so 0 shows that the failing start wrote it.
    EXPECT_EQ(h, 0);
    EXPECT_EQ(api.WEP(0), 1);
}

// ---------------------------------------------------------------- definitions

TEST_F(BridgeTest, DefinitionIsRegisteredListedAndFetchedByteForByte) {
    char sid[6];
    ASSERT_EQ(api.ZELIVBGETSERVERID(sid), 0);
    EXPECT_EQ(Field(sid), "SRV01 ");

    std::string id9 = NewFormId();
    ASSERT_EQ(id9.size(), 9u);
    EXPECT_EQ(id9[8], ' ');
    // The 200-byte administrator fits its 257-byte field but not the 20-byte view column, so the
    // same value shows a cut in the list and full length in the fetched record.
    const std::string id = TrimRight(id9), image = Image(3000), admin(200, 'a');
    WriteFile(work + "/def.fmd", image);
    ZELIVBFORMDEF d = Record(id9);
    Fixed(d.AdmiName, admin);
    char path[261];
    Fixed(path, work + "/def.fmd");
    ASSERT_EQ(api.ZELIVBREGISTFORMDEF(&d, path), 0);
    // The designer's record was trimmed in place.
    EXPECT_EQ(std::string(d.FormTitle), kTitle);
    // Reading the path as a C string works only because the call turned the trailing blanks into
    // NULs; the file name was padded to 261 bytes before.
    EXPECT_EQ(std::string(path), work + "/def.fmd");

    // The definition view.
    int32_t h = 0;
    int16_t count = 0;
    char header[120];
    ASSERT_EQ(api.ZELIVBSTARTFDVIEW(&h, &count, header), 0);
    // The handle travels in 32 bits, but its value must fit the 16 bits that ZELSERV uses.
    EXPECT_GT(h, 0);
    EXPECT_LE(h, 0xFFFF);
    ASSERT_EQ(count, 1);
    // The first three columns take 10 + 40 + 20 = 70 bytes, so "Last Update" covers bytes 70 to 80
    // and 39 blanks follow.
    EXPECT_EQ(Field(header),
              Padded(Padded("Form ID", 10) + Padded("Title", 40) + Padded("Administrator", 20) + "Last Update", 120));
    int32_t noteId = 0;
    char row[120];
    ASSERT_EQ(api.ZELIVBLISTFDVIEW(0, &noteId, row), 0);
    EXPECT_GT(noteId, 0);
    std::string r = Field(row);
    EXPECT_EQ(r.substr(0, 70), Padded(id, 10) + Padded(kTitle, 40) + std::string(20, 'a'));
    // The time of registration is not known in advance, so only its form is checked: 14 digits at
    // bytes 70 to 83. The 36 bytes after them complete the row of 120.
    EXPECT_EQ(r.substr(70, 14).find_first_not_of("0123456789"), std::string::npos) << r;
    EXPECT_EQ(r.substr(84), std::string(36, ' '));
    // With one row stored, 1 is the first index past the end; -1 and the largest 16-bit value
    // cover both sides of the range.
    for (int16_t bad : {int16_t(1), int16_t(-1), int16_t(32767)})
        EXPECT_EQ(api.ZELIVBLISTFDVIEW(bad, &noteId, row), ZELB_ERANGE) << bad;
    EXPECT_EQ(api.ZELIVBENDFDVIEW(h), 0);
    EXPECT_EQ(api.ZELIVBLISTFDVIEW(0, &noteId, row), ZELB_ERANGE) << "rows freed at End";

    // Fetched by note id, then by ID: full-width fields, a fresh private file each time.
    ZELIVBFORMDEF got;
    // Filled with 'x' so that any byte the bridge fails to write shows up in the full-width
    // comparisons below.
    memset(&got, 'x', sizeof got);
    memset(path, 'x', sizeof path);
    ASSERT_EQ(api.ZELIVBGETFORMDEF(noteId, &got, path), 0);
    EXPECT_EQ(Field(got.FormID), id + " ");
    EXPECT_EQ(Field(got.FormTitle), Padded(kTitle, 60));
    EXPECT_EQ(Field(got.AdmiName), Padded(admin, 257));
    EXPECT_EQ(Field(got.AdmiContact), Padded("admin@example.com", 256));
    EXPECT_EQ(Field(got.NumberFormat), Padded("A-%05ld", 20));
    EXPECT_EQ(Field(got.NumberFrom), Padded("1", 11));
    EXPECT_EQ(Field(got.NumberTo), Padded("99999", 11));
    EXPECT_EQ(Field(got.InsertPos), "1  ");
    EXPECT_EQ(memchr(path, '\0', sizeof path), nullptr);
    std::string first = TrimRight(Field(path));
    EXPECT_EQ(fs::path(first).parent_path(), fs::path(tmp));
    EXPECT_EQ(ReadFile(first), image);
    struct stat st;
    ASSERT_EQ(stat(first.c_str(), &st), 0);
    // The mask drops the file type bits; 0600 lets only the owner read and write the file.
    EXPECT_EQ(st.st_mode & 0777, 0600u);

    std::string second;
    ASSERT_EQ(Fetch(id + " ", &got, &second), 0);
    // The first file still exists at this point, so the second fetch has to choose another name
    // and leave the first alone.
    EXPECT_NE(second, first);
    EXPECT_EQ(ReadFile(second), image);

    // The ID/title list.
    ASSERT_EQ(api.ZELIVBSTARTLISTIDTITLE(&h, &count), 0);
    ASSERT_EQ(count, 1);
    // These buffers are narrower than the record's fields: the ID has no ninth byte for a blank,
    // and the title has 59 bytes instead of 60.
    char lid[8], ltitle[59];
    ASSERT_EQ(api.ZELIVBLISTIDTITLE(0, lid, ltitle), 0);
    EXPECT_EQ(Field(lid), id);
    EXPECT_EQ(Field(ltitle), Padded(kTitle, 59));
    EXPECT_EQ(api.ZELIVBLISTIDTITLE(count, lid, ltitle), ZELB_ERANGE);
    EXPECT_EQ(api.ZELIVBENDLISTIDTITLE(h), 0);
    EXPECT_EQ(api.ZELIVBLISTIDTITLE(0, lid, ltitle), ZELB_ERANGE);

    // Deleted, it is gone.
    char del[9];
    Fixed(del, id);
    ASSERT_EQ(api.ZELIVBDELETEFORMDEF(del), 0);
    EXPECT_EQ(Fetch(id, &got, &second), ZELS_ENOTFOUND);
    EXPECT_EQ(ViewCount(), 0);
}

// Registers one definition, then fetches it under each set of variables; the parent directory of
// the returned file shows which variable was used.
TEST_F(BridgeTest, TemporaryFilesGoToTmpThenTempThenTheSystemDirectory) {
    const std::string id = Register(Image(100));
    // The table below keeps pointers into these strings, so they must outlive it.
    const std::string a = server.dir() + "/a", b = server.dir() + "/b", c = server.dir() + "/c", aSlash = a + "/";
    for (const auto &dir : {a, b, c}) fs::create_directories(dir);
    struct Case {
        const char *tmpVar, *tempVar, *tmpdirVar;
        std::string dir;
    } cases[] = {
        {a.c_str(), b.c_str(), c.c_str(), a}, {nullptr, b.c_str(), c.c_str(), b},
        {"", b.c_str(), c.c_str(), b},  // an empty variable names nothing
        {nullptr, nullptr, c.c_str(), c},     {aSlash.c_str(), nullptr, nullptr, a},
    };
    // A null value removes the variable, which the cases treat separately from setting it to an
    // empty text.
    auto set = [](const char *var, const char *value) { value ? setenv(var, value, 1) : unsetenv(var); };
    const char *oldTmpdir = getenv("TMPDIR");
    // The value is copied because setenv may invalidate the pointer from getenv; after the loop
    // that pointer is only tested for null. The fixture does not restore TMPDIR, so this test
    // does.
    std::string keep = oldTmpdir ? oldTmpdir : "";
    for (const Case &k : cases) {
        set("TMP", k.tmpVar);
        set("TEMP", k.tempVar);
        set("TMPDIR", k.tmpdirVar);
        ZELIVBFORMDEF d;
        std::string file;
        ASSERT_EQ(Fetch(id, &d, &file), 0) << k.dir;
        EXPECT_EQ(fs::path(file).parent_path(), fs::path(k.dir)) << file;
        EXPECT_EQ(ReadFile(file), Image(100));
        fs::remove(file);
    }
    // A directory that is not there: no file, 20.
    set("TMP", (server.dir() + "/missing").c_str());
    ZELIVBFORMDEF d;
    std::string file;
    // TMP names a missing directory and the fetch fails, so there is no fall back to the next
    // place once a variable has a value.
    EXPECT_EQ(Fetch(id, &d, &file), ZELB_EFILE);
    set("TMPDIR", oldTmpdir ? keep.c_str() : nullptr);
}

TEST_F(BridgeTest, DefinitionFilesUpTo65535BytesAreAccepted) {
    // 65535 is the largest size that 16 bits can hold, so this is the last accepted length and
    // 65536 the first refused one.
    const std::string big = Register(Image(65535));
    ZELIVBFORMDEF d;
    std::string file;
    ASSERT_EQ(Fetch(big, &d, &file), 0);
    EXPECT_EQ(ReadFile(file), Image(65535));

    struct Case {
        std::string what, path;
        int16_t rc;
    } cases[] = {
        {"65536 bytes", work + "/65536", ZELB_EFILE}, {"70000 bytes", work + "/70000", ZELB_EFILE},
        {"missing", work + "/none", ZELB_EFILE},      {"a directory", work, ZELB_EFILE},
        {"empty", work + "/empty", ZELS_EARG},  // ZELSERV refuses an empty image
    };
    WriteFile(work + "/65536", Image(65536));
    WriteFile(work + "/70000", Image(70000));
    WriteFile(work + "/empty", "");
    // One ID serves every case because each registration is expected to fail and leave it unused.
    const std::string id = NewFormId();
    for (const Case &c : cases) {
        // Rebuilt for every case, since a registration may trim both the record and the path in
        // place.
        ZELIVBFORMDEF rec = Record(id);
        char path[261];
        Fixed(path, c.path);
        EXPECT_EQ(api.ZELIVBREGISTFORMDEF(&rec, path), c.rc) << c.what;
    }
    EXPECT_EQ(ViewCount(), 1) << "only the first was stored";
}

TEST_F(BridgeTest, FieldsAreNeverReadPastTheirWidthOrTheirString) {
    const std::string id = Register(Image(10));
    // A title that fills its 60 bytes has no room left for ZELSERV's terminator.
    ZELIVBFORMDEF full = Record(NewFormId(), std::string(60, 'T'));
    char path[261];
    Fixed(path, work + "/def.fmd");
    // The 60 characters alone would fit the field; the NUL would be the 61st byte, so the record
    // is refused and not shortened.
    EXPECT_EQ(api.ZELIVBREGISTFORMDEF(&full, path), ZELS_EARG);
    EXPECT_EQ(ViewCount(), 1);

    // Short C strings in heap blocks of their exact size where the designer
    // declares fixed fields (the sanitizer catches a read past them).
    auto exact = [](const std::string &s, bool nul) {
        // The flag adds one byte or none. With no spare byte in the block, reading even one byte
        // too many leaves the allocation.
        auto p = std::make_unique<char[]>(s.size() + nul);
        memcpy(p.get(), s.c_str(), s.size() + nul);
        return p;
    };
    ZELIVBFORMDEF rec = Record(NewFormId());
    auto shortPath = exact(work + "/def.fmd", true);
    ASSERT_EQ(api.ZELIVBREGISTFORMDEF(&rec, shortPath.get()), 0);
    auto eight = exact(id, false);  // an 8-byte ID without terminator
    ZELIVBFORMDEF got;
    char out[261];
    ASSERT_EQ(api.ZELIVBGETFORMDEFBYID(eight.get(), &got, out), 0);
    EXPECT_EQ(Field(got.FormID), id + " ");
    // The same unterminated block goes to the delete call, so both ways of passing an ID are
    // covered. Two definitions were stored and this removes the first, which leaves the count at
    // 1.
    EXPECT_EQ(api.ZELIVBDELETEFORMDEF(eight.get()), 0);
    EXPECT_EQ(ViewCount(), 1);
}

TEST_F(BridgeTest, LayoutsAreStoredExtractedCopiedAndDeleted) {
    const std::string form1 = Register(Image(10)), form2 = Register(Image(20));
    char lid[9];
    ASSERT_EQ(api.ZELIVBGETNEWLAYOUTID(lid), 0);
    EXPECT_EQ(lid[8], ' ');
    const std::string layout = TrimRight(Field(lid));
    const std::string bytes = Image(5000);
    WriteFile(work + "/layout.xls", bytes);

    ZELLAYOUTREC rec;
    Fixed(rec.FormID, form1);
    Fixed(rec.LayoutID, layout);
    Fixed(rec.Path, work + "/layout.xls");
    ASSERT_EQ(api.ZELIVBREGISTLAYOUT(&rec), 0);
    EXPECT_EQ(std::string(rec.Path), work + "/layout.xls") << "trimmed in place";

    char f[9], l[9], target[261];
    // Fills all three fields again on every call, because the bridge may have trimmed them in
    // place during the one before.
    auto extract = [&](const std::string &form, const std::string &to) {
        Fixed(f, form);
        Fixed(l, layout);
        Fixed(target, to);
        return api.ZELIVBEXTRACTLAYOUT(f, l, target);
    };
    ASSERT_EQ(extract(form1, work + "/out1"), 0);
    EXPECT_EQ(ReadFile(work + "/out1"), bytes);

    char sf[9], sl[9], df[9], dl[9];
    Fixed(sf, form1);
    Fixed(sl, layout);
    Fixed(df, form2);
    Fixed(dl, layout);
    // The copy keeps the layout ID and changes only the form, so from here on the form ID alone
    // tells the two layouts apart.
    ASSERT_EQ(api.ZELIVBCOPYLAYOUT(sf, sl, df, dl), 0);
    ASSERT_EQ(extract(form2, work + "/out2"), 0);
    EXPECT_EQ(ReadFile(work + "/out2"), bytes);

    Fixed(f, form1);
    Fixed(l, layout);
    ASSERT_EQ(api.ZELIVBDELETELAYOUT(f, l), 0);
    // Deletion goes by form and layout together: the pair under form1 is gone while the same
    // layout ID under form2 can still be extracted.
    EXPECT_NE(extract(form1, work + "/out3"), 0);
    EXPECT_EQ(extract(form2, work + "/out4"), 0) << "the copy stays";
}

// ---------------------------------------------------------------- view rows

// "QVDefsView" with six columns (10, 40, 20, 15, 40, 5: the fifth passes
// position 120) over three documents seeded straight into the definitions
// database.
std::string CustomView() {
    std::string d = ledra::testing::LocalDescription();
    // Everything from this view up to the skeleton form is replaced, so both markers must be
    // present in the local description; a missing start marker would make replace throw.
    size_t from = d.find("view \"QVDefsView|DefsView\"");
    size_t to = d.find("form \"($QVSkeletonForm)\"");
    return d.replace(from, to - from, R"(view "QVDefsView|DefsView"
  select Categories = "FORM"
  column "_QVFormID" title "Form ID" width 10 sorted
  column "_QVFormTitle" title "Title" width 40
  column "_QVAdmiName" title "Administrator" width 20
  column "_QVLastUpdateDT" title "Last Update" width 15
  column "_QVAdmiContact" title "Contact" width 40
  column "_QVInsertPos" title "Pos" width 5

document
  text "Categories" "FORM"
  text "_QVFormID" "QVF01AAX"
  text "_QVAdmiName" "Admin One"
  text "_QVLastUpdateDT" "20240102030405"

document
  text "Categories" "FORM"
  text "_QVFormID" "QVF01AAY"
  text "_QVFormTitle" "Second"
  text "_QVAdmiName" "Admin Two"
  text "_QVLastUpdateDT" "20240506070809"
  text "_QVAdmiContact" "contact"
  text "_QVInsertPos" "1"

document
  text "Categories" "FORM"

)");
}

class CustomViewTest : public BridgeTest {
protected:
    CustomViewTest() : BridgeTest(CustomView()) {}
};

// Traces the layout over a row of 120: the columns start at 0, 10, 50, 70 and 85. The contact
// column would end at 85 + 40 = 125, so it is left out, and the last column would start beyond the
// row.
TEST_F(CustomViewTest, EveryColumnKeepsItsPlaceAndNoneRunsPastTheRow) {
    int32_t h = 0;
    int16_t count = 0;
    char header[120];
    ASSERT_EQ(api.ZELIVBSTARTFDVIEW(&h, &count, header), 0);
    // The header obeys the same limit as the rows, so the titles "Contact" and "Pos" do not
    // appear.
    const std::string head = Padded("Form ID", 10) + Padded("Title", 40) + Padded("Administrator", 20) + "Last Update";
    EXPECT_EQ(Field(header), Padded(head, 120));
    ASSERT_EQ(count, 2) << "the document without values is skipped";
    struct Want {
        std::string row;
    } want[] = {
        // An empty title leaves its place blank; the later columns still show.
        {Padded(Padded("QVF01AAX", 10) + std::string(40, ' ') + Padded("Admin One", 20) + "20240102030405", 120)},
        // The contact column passes 120: it and the position after it stay blank.
        {Padded(Padded("QVF01AAY", 10) + Padded("Second", 40) + Padded("Admin Two", 20) + "20240506070809", 120)},
    };
    // The view is sorted by form ID, so the rows come in the order of the table, AAX before AAY.
    for (int i = 0; i < count; ++i) {
        int32_t noteId = 0;
        char row[120];
        ASSERT_EQ(api.ZELIVBLISTFDVIEW(i, &noteId, row), 0);
        EXPECT_GT(noteId, 0);
        EXPECT_EQ(Field(row), want[i].row) << i;
    }
    EXPECT_EQ(api.ZELIVBENDFDVIEW(h), 0);
}

// Views of 20 columns, which ZELSERV refuses after the view was opened.
std::string WideViews() {
    std::string d = ledra::testing::LocalDescription();
    std::string cols;
    // Twenty narrow columns, titled C0 to C19; the replacement below adds a title column after
    // them.
    for (int i = 0; i < 20; ++i) cols += "  column \"_QVFormID\" title \"C" + std::to_string(i) + "\" width 2\n";
    for (const char *view : {"view \"$QVDefsByFormID\"", "view \"QVDefsView|DefsView\""}) {
        size_t at = d.find(view);
        // A blank line ends a view in the description, so the replacement takes this view's whole
        // block and leaves the next one alone.
        size_t end = d.find("\n\n", at);
        d.replace(at, end - at,
                  std::string(view) + "\n  select Categories = \"FORM\"\n" + cols +
                      "  column \"_QVFormTitle\" title \"T\" width 5");
    }
    size_t forms = d.find("form \"($QVSkeletonForm)\"");
    // One matching document is inserted ahead of the forms, so the refusal does not come from an
    // empty view.
    return d.insert(forms, "document\n  text \"Categories\" \"FORM\"\n  text \"_QVFormID\" \"QVF01AAX\"\n\n");
}

class WideViewTest : public BridgeTest {
protected:
    WideViewTest() : BridgeTest(WideViews()) {}
};

TEST_F(WideViewTest, AFailedStartEndsTheViewItOpened) {
    struct Case {
        const char *view;
        // A lambda without captures converts to a plain function pointer, which is why the
        // bindings are passed in as an argument.
        int16_t (*start)(const Api &);
    } cases[] = {
        {"QVDefsView",
         [](const Api &a) {
             int32_t h = 1;
             int16_t n = 1;
             char header[120];
             int16_t rc = a.ZELIVBSTARTFDVIEW(&h, &n, header);
             // Both outputs start at 1, so zero shows that the failing start cleared them.
             EXPECT_EQ(h, 0);
             EXPECT_EQ(n, 0);
             return rc;
         }},
        {"$QVDefsByFormID",
         [](const Api &a) {
             int32_t h = 1;
             int16_t n = 1;
             int16_t rc = a.ZELIVBSTARTLISTIDTITLE(&h, &n);
             EXPECT_EQ(h, 0);
             EXPECT_EQ(n, 0);
             return rc;
         }},
    };
    for (const Case &c : cases) {
        // ZELSERV numbers its views in turn: the bridge's view is the next one.
        uint16_t before = 0;
        // This view keeps its normal columns and therefore opens. It is ended at once and serves
        // only to show the current number.
        ASSERT_EQ(api.StartViewDoc(&before, "$QVLayouts"), 0);
        ASSERT_EQ(api.EndViewDoc(before), 0);
        EXPECT_EQ(c.start(api), ZELS_ETOOMANY) << c.view;
        // If before is 5, the bridge's view was number 6. Ending 6 must be refused because the
        // bridge has already ended it; success would mean that the handle was still open.
        EXPECT_EQ(api.EndViewDoc(uint16_t(before + 1)), ZELS_EARG) << c.view << ": the view was left open";
    }
}

// ---------------------------------------------------------------- servers and databases

TEST_F(BridgeTest, ServerAndDatabaseLists) {
    int16_t count = 0;
    ASSERT_EQ(api.ZELIVBBEGINGETSERVERLIST(&count), 0);
    ASSERT_EQ(count, 1);
    char name[257];
    ASSERT_EQ(api.ZELIVBGETSERVERLIST(0, name), 0);
    // The list gives the abbreviated name, whereas ZELIVBCHECKSERVERNAME gives the form with CN=
    // and O=.
    EXPECT_EQ(Field(name), Padded("Local/Quorvane", 257));
    EXPECT_EQ(api.ZELIVBGETSERVERLIST(1, name), ZELB_ERANGE);
    EXPECT_EQ(api.ZELIVBGETSERVERLIST(-1, name), ZELB_ERANGE);
    EXPECT_EQ(api.ZELIVBENDGETSERVERLIST(), 0);
    EXPECT_EQ(api.ZELIVBGETSERVERLIST(0, name), ZELB_ERANGE) << "no list after End";

    // The top of the local machine, then a folder of the server by its abbreviated name.
    ASSERT_EQ(api.ZELIVBBEGINGETDBLIST("", "", &count), 0);
    // Only the first entry is checked, so the top level may hold more than the one folder.
    ASSERT_GE(count, 1);
    ZELIVBDBINFO info;
    ASSERT_EQ(api.ZELIVBGETDBLIST(0, &info), 0);
    EXPECT_EQ(Field(info.Type), Padded("$DIR", 16));
    EXPECT_EQ(Field(info.Path), Padded("Quorvane", 256));

    // Begins a new list without ending the one before, so the rows and the count must now be those
    // of the folder.
    ASSERT_EQ(api.ZELIVBBEGINGETDBLIST("Local/Quorvane", "Quorvane", &count), 0);
    ASSERT_EQ(count, 3);
    bool found = false;
    for (int i = 0; i < count; ++i) {
        ASSERT_EQ(api.ZELIVBGETDBLIST(i, &info), 0);
        // The order of the entries is not assumed. The flag found makes sure that the comparisons
        // below ran for one of them.
        if (TrimRight(Field(info.Path)) != "Quorvane\\ZELDEFS.LDB") continue;
        found = true;
        EXPECT_EQ(Field(info.Title), Padded("Quorvane Form Definitions", 256));
        EXPECT_EQ(Field(info.Type), Padded("Database", 16));
        EXPECT_EQ(Field(info.Info), Padded("Registered form definitions and layouts", 256));
    }
    EXPECT_TRUE(found);
    EXPECT_EQ(api.ZELIVBGETDBLIST(count, &info), ZELB_ERANGE);
    EXPECT_EQ(api.ZELIVBENDGETDBLIST(), 0);
    EXPECT_EQ(api.ZELIVBGETDBLIST(0, &info), ZELB_ERANGE);

    EXPECT_EQ(api.ZELIVBBEGINGETDBLIST("Local/Quorvane", "Nowhere", &count), ZELS_EPLATFORM);
    // count was 3 from the call that worked, so 0 shows that the failed one reset it.
    EXPECT_EQ(count, 0);
}

// ---------------------------------------------------------------- blank forms

TEST_F(BridgeTest, BlankFormIsWrittenIntoTheChosenDatabase) {
    const std::string image = Image(2000);
    WriteFile(work + "/$$TEMP$$", image);
    ZELIVBBLANKFORM form;
    Fixed(form.FormID, "QVF01AAB");
    Fixed(form.FormTitle, "Leave request");
    Fixed(form.ServerName, "");  // the local machine
    Fixed(form.DBName, "Quorvane\\QVFORMS.LDB");
    char path[261];
    Fixed(path, work + "/$$TEMP$$");
    int32_t h = 0;
    ASSERT_EQ(api.ZELIVBSTARTPUTBLANKFORM(&h, &form, path), 0);
    ASSERT_GT(h, 0);
    ASSERT_LE(h, 0xFFFF);

    // The type numbers can be read off the checks below: 2 is stored as a number, 1 as text and 3
    // as a time. "BAD" has 13 digits where "DUE" has 14, so it is refused.
    struct Item {
        std::string name;
        const char *value;
        int16_t type, rc;
    } items[] = {
        {"AMOUNT", "12.5", 2, 0},
        {"NOTE_00             ", "hello", 1, 0},  // a 20-byte name, blank-padded
        {"DUE", "20240102030405", 3, 0},
        {"BAD", "2024010203040", 3, ZELS_EARG},
    };
    for (const Item &it : items) {
        char name[21];
        // Copies the name into a writable buffer of 20 bytes and a NUL, which the blank-padded
        // name fills completely.
        snprintf(name, sizeof name, "%s", it.name.c_str());
        EXPECT_EQ(api.ZELIVBSETUSERITEM(h, name, it.value, it.type), it.rc) << it.name;
    }
    char formName[60];
    Fixed(formName, "No such form");
    // A form name that matches nothing is still accepted with 0.
    EXPECT_EQ(api.ZELIVBSETLEDRAFORM(h, formName), 0);
    // Only ZELSERV's 16-bit handles are passed on.
    char name[21] = "X";
    // The low 16 bits still equal the open handle, so a bridge that merely cut the value down
    // would reach the real form. The normal end below works only because both of these calls are
    // refused.
    EXPECT_EQ(api.ZELIVBSETUSERITEM(h | 0x10000, name, "v", 1), ZELS_EARG);
    EXPECT_EQ(api.ZELIVBENDPUTBLANKFORM(h | 0x10000), ZELS_EARG);
    ASSERT_EQ(api.ZELIVBENDPUTBLANKFORM(h), 0);

    // The saved document, read straight from the database.
    LDBHANDLE db;
    // The database is opened through its own interface after the form was ended, so the checks do
    // not depend on the bridge's reading side.
    ASSERT_EQ(LDBDbOpen(server.netPath("Quorvane\\QVFORMS.LDB").c_str(), &db), 0);
    std::vector<LNOTEID> ids;
    LDBSearch(
        db, nullptr, 0, LNOTE_CLASS_DOCUMENT,
        [](void *ctx, const LSEARCHMATCH *m, const void *) -> LDSTATUS {
            // The callback has no captures, so the vector reaches it through the context pointer.
            static_cast<std::vector<LNOTEID> *>(ctx)->push_back(m->id);
            return 0;
        },
        &ids);
    ASSERT_EQ(ids.size(), 1u);
    LNOTEHANDLE note;
    ASSERT_EQ(LDBNoteOpen(db, ids[0], 0, &note), 0);
    auto text = [&](const char *item) {
        // Zeroed, so that an item that is not there reads as an empty string.
        char buf[4096] = {};
        LDBItemGetText(note, item, buf, sizeof buf);
        return std::string(buf);
    };
    EXPECT_EQ(text("_QVFormID"), "QVF01AAB");
    EXPECT_EQ(text("_QVFormTitle"), "Leave request");
    // Stored under the trimmed name, though it was passed with blanks up to 20 bytes.
    EXPECT_EQ(text("NOTE_00"), "hello");
    uint16_t type = 0;
    const void *value = nullptr;
    uint32_t len = 0;
    ASSERT_EQ(LDBItemInfo(note, "_QVContents", nullptr, &type, &value, &len), 0);
    // Two bytes stand before the content and are counted in len, so both the start and the length
    // are moved by two.
    EXPECT_EQ(std::string(static_cast<const char *>(value) + 2, len - 2), image);
    ASSERT_EQ(LDBItemInfo(note, "AMOUNT", nullptr, &type, &value, &len), 0);
    EXPECT_EQ(type, LTYPE_NUMBER);
    double amount = 0;
    // Copied bytewise because the address two bytes into the value need not be aligned for a
    // double.
    memcpy(&amount, static_cast<const char *>(value) + 2, sizeof amount);
    EXPECT_EQ(amount, 12.5);
    EXPECT_EQ(LDBItemInfo(note, "DUE", nullptr, &type, nullptr, nullptr), 0);
    EXPECT_EQ(type, LTYPE_TIME);
    // The refused item must have left nothing behind in the saved document.
    EXPECT_NE(LDBItemInfo(note, "BAD", nullptr, nullptr, nullptr, nullptr), 0);
    LDBNoteClose(note);
    LDBDbClose(db);

    // A blank definition file of 65536 bytes is refused before anything starts.
    WriteFile(work + "/$$TEMP$$", Image(65536));
    // Padded again, because the earlier start may have trimmed the path in place.
    Fixed(path, work + "/$$TEMP$$");
    // A nonzero start value shows that the refused call sets the handle to 0.
    h = 7;
    EXPECT_EQ(api.ZELIVBSTARTPUTBLANKFORM(&h, &form, path), ZELB_EFILE);
    EXPECT_EQ(h, 0);
    // The message after << is evaluated only when the check fails, so front() is not called on an
    // empty vector.
    EXPECT_TRUE(g_boxes.empty()) << g_boxes.front();
}

}  // namespace
