// Loading, the input sections and the written result, below the control.
#include <gtest/gtest.h>

#include <filesystem>
#include <fcntl.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <ctime>
#include <string>
#include <vector>

#include "exchange_fixture.h"
#include "formlib.h"

using namespace zelcform;
using namespace std::string_literals;

// The AddressSanitizer runtime looks this function up by its plain C name at startup, hence extern
// "C". The returned option turns leak checking off for the whole test program.
extern "C" const char *__asan_default_options() { return "detect_leaks=0"; }

namespace {

// Lib() is shared by all tests in the process, so SetUp resets it and points it at a fresh folder.
// A test first loads an exchange file into Lib() and d, then checks them or writes the result back
// to the same path.
class FormLib : public ::testing::Test {
protected:
    void SetUp() override {
        // mkdtemp replaces the X characters in place, so the template has to be a writable array
        // and not a string literal.
        char t[] = "/tmp/formctl_lib_XXXXXX";
        dir = mkdtemp(t);
        path = dir + "/ORDER.QVB";
        char r[] = "/tmp/formctl_run_XXXXXX";  // the runtime folder, for protected documents
        runtime = mkdtemp(r);
        // The final 1 overwrites a value that is already set, which keeps the tests out of the
        // real user's runtime folder.
        setenv("XDG_RUNTIME_DIR", runtime.c_str(), 1);
        ResetLibrary();
        Lib().path = path;
        Lib().running = true;
        d = new TQFormData{};
    }
    void TearDown() override {
        // Release comes first: it gives protected documents their write permission back and needs
        // d, so neither d nor the folders may be gone yet. It also runs after a failed load, when
        // d may hold nothing.
        ReleaseControlData(Lib(), d);
        delete d;
        std::filesystem::remove_all(dir);
        std::filesystem::remove_all(runtime);
    }
    // Runs only the first stage, the definitions. Returns 0 or the error number.
    int16_t load(const xtest::Input &in) {
        xtest::writeFile(path, xtest::build(in));
        return LoadDefsFromExchangeFile(Lib());
    }
    // The input sections rely on the definitions, so the second stage is skipped when the first
    // reports an error, and that error is returned.
    int16_t loadAndRead(const xtest::Input &in) {
        int16_t e = load(in);
        return e ? e : ReadInputSections(Lib(), d, 7);
    }
    // One single value and one array of three with limits 1 and 99. DamagedFilesGiveFormatError
    // searches the built file for tokens that come from these values, such as "Sato" and "3", so a
    // change here can break its cases.
    static xtest::Input twoFields() {
        xtest::Input in;
        in.fields = {{"NAME", "STRING", "", "", "", "OO", {"Sato"}},
                     {"QTY", "INTEGER", "", "1", "99", "OO", {"1", "2", "3"}}};
        return in;
    }
    std::string dir, path, runtime;
    TQFormData *d = nullptr;
};

TEST_F(FormLib, LoadsFieldDefinitionsAndValues) {
    xtest::Input in = twoFields();
    in.docs = {{"spec", dir + "/spec.txt", "NODEL"}};
    in.logCount = 3;
    // With two routes in the file, d->route is expected to hold the last one.
    in.routes = {"first", "last"};
    // Mixed case on purpose: the window is read as hexadecimal, so "1a2B" becomes 0x1A2B.
    in.window = "1a2B";
    ASSERT_EQ(loadAndRead(in), 0);
    FormLibraryState &l = Lib();
    ASSERT_EQ(l.numFields, 2);
    EXPECT_STREQ(l.names[1], "QTY");
    EXPECT_EQ(l.fields[1].arraySize, 3);
    EXPECT_EQ(l.fields[1].type, kInteger);
    EXPECT_EQ(l.fields[1].min.value, 1);
    // "OO" gives 5 while the form is active; SavedFormProtectsEveryField expects 9 for the same
    // letters.
    EXPECT_EQ(l.fields[0].access, 5);
    EXPECT_STREQ(DerefStringHandle(d->values[1][2]), "3");
    EXPECT_EQ(d->status, kStatusActive);
    // The form number, the button caption and the end message are not set in this test; they come
    // from the exchange fixture.
    EXPECT_STREQ(DerefStringHandle(d->formNumber), "F-0001");
    EXPECT_EQ(d->numLog, 3);
    EXPECT_EQ(d->docNumber, 1);
    EXPECT_STREQ(DerefStringHandle(d->docName[0]), "spec");
    EXPECT_EQ(l.entries[0].attribute, kAttrNoDel);
    EXPECT_TRUE(l.mayAdd);
    EXPECT_EQ(l.numButtons, 2);
    EXPECT_EQ(l.buttons[1].action, 2);
    EXPECT_EQ(l.buttons[1].caption, "Approve");
    EXPECT_EQ(l.callerWindow, 0x1A2Bu);
    EXPECT_EQ(l.endMessage, "Finish?");
    EXPECT_TRUE(l.hasRoute);
    EXPECT_STREQ(DerefStringHandle(d->route), "last");
}

TEST_F(FormLib, FormWithoutFieldsLoads) {
    xtest::Input in;
    in.withFields = false;
    ASSERT_EQ(loadAndRead(in), 0);
    EXPECT_EQ(Lib().numFields, 0);
    // With no field section both stages still succeed, but the status stays at none, not active.
    EXPECT_EQ(d->status, kStatusNone);
}

TEST_F(FormLib, SavedFormProtectsEveryField) {
    xtest::Input in = twoFields();
    // Only the status differs from twoFields(), so the change of access from 5 to 9 comes from it
    // alone.
    in.status = "SAVED";
    ASSERT_EQ(loadAndRead(in), 0);
    EXPECT_EQ(Lib().fields[0].access, 9);
    EXPECT_EQ(CheckFieldEditable(d->status, Lib().fields[0]), RC_PROTECTED);
}

// Inputs that loading refuses, each with the number it reports.
TEST_F(FormLib, LoadingRefusesBadDefinitions) {
    // A null edit marks the case whose damage is done to the finished bytes, because it concerns
    // the header and not the input values. The lambdas capture nothing, so they convert to plain
    // function pointers.
    struct Case {
        const char *what;
        void (*edit)(xtest::Input &);
        int16_t err;
    };
    const Case cases[] = {
        {"101 fields",
         [](xtest::Input &in) {
             // Each copy is a valid definition by itself, so it is the number of fields that gets
             // refused.
             in.fields.assign(101, xtest::Field{"F", "STRING", "", "", "", "OO", {""}});
         },
         ERR_FIELDS},
        {"array of 51", [](xtest::Input &in) { in.fields[1].values.assign(51, ""); }, ERR_ARRAY},
        {"type word", [](xtest::Input &in) { in.fields[0].type = "TEXT"; }, ERR_TYPE},
        {"16-byte field name", [](xtest::Input &in) { in.fields[0].name = "ABCDEFGHIJKLMNOP"; }, ERR_FORMAT},
        {"no documents section", nullptr, ERR_FORMAT},
    };
    for (const Case &c : cases) {
        xtest::Input in = twoFields();
        if (c.edit) c.edit(in);
        std::vector<char> bytes = xtest::build(in);
        // A header record takes 19 bytes: tag 3, count 5, offset 11, each with its closing zero.
        // The fourth offset therefore starts at 3 * 19 + 8 = 65. Ten zeros mean that the section
        // is absent, and the equal length keeps all other offsets valid.
        if (!c.edit) std::memcpy(bytes.data() + 65, "0000000000", 10);
        xtest::writeFile(path, bytes);
        EXPECT_EQ(LoadDefsFromExchangeFile(Lib()), c.err) << c.what;
        // A refused file must not leave a partial set of definitions behind. The library is not
        // reset between rounds, so this also covers loading again after a failure.
        EXPECT_EQ(Lib().numFields, 0) << c.what;
    }
    // A file that cannot be opened has its own number, apart from the format error.
    Lib().path = dir + "/missing.QVB";
    EXPECT_EQ(LoadDefsFromExchangeFile(Lib()), ERR_OPEN);
}

// Damaged files: every one gives the format error, none reads out of bounds.
TEST_F(FormLib, DamagedFilesGiveFormatError) {
    struct Case {
        const char *what;
        // These are std::string because some patterns contain zero bytes, which the s suffix
        // keeps. The literals are split after each \0, since digits directly behind it would be
        // read as part of the octal escape. An empty "to" selects the count patch below.
        std::string from, to;
    };
    // A field record counts seven fixed tokens plus its values. QTY has three values, so its count
    // is 0010, and 0011 contradicts the array size.
    const Case cases[] = {
        {"negative field count", "2", "-2"},
        {"huge route count",
         "E0\0"
         "0001\0"
         "1"s,
         ""},
        {"negative array size", "3", "-3"},
        {"count not 7 + size", "0010", "0011"},
        {"button count above 6",
         "B0\0"
         "0001\0"
         "2"s,
         ""},
        {"1024-byte value", "Sato", std::string(1024, 's')},
    };
    for (const Case &c : cases) {
        std::vector<char> b = xtest::build(twoFields());
        bool ok;
        if (c.to.empty()) {
            // Patch the count that follows the tag and count tokens.
            std::string s(b.begin(), b.end());
            size_t at = s.find(c.from);
            ASSERT_NE(at, std::string::npos) << c.what;
            // The pattern ends in the count digit, so that digit is at its last position: for the
            // route pattern 3 + 5 + 1 = 9 bytes, thus at + 8. The new count is the largest signed
            // 32-bit number, so adding to it or multiplying it without a check would overflow.
            s.replace(at + c.from.size() - 1, 1, "2147483647");
            b.assign(s.begin(), s.end());
            ok = true;
        } else {
            ok = xtest::replaceToken(b, c.from, c.to);
        }
        // Without this check, a pattern that no longer occurs would leave the file undamaged, and
        // the case would not test what its name says.
        ASSERT_TRUE(ok) << c.what;
        // Offsets after a changed token no longer match: rebuild them by hand
        // only where the change lies after every section start.
        xtest::writeFile(path, b);
        int16_t e = LoadDefsFromExchangeFile(Lib());
        // Damage may be noticed in either stage; the test fixes only the error number, not the
        // stage.
        if (!e) e = ReadInputSections(Lib(), d, 7);
        EXPECT_EQ(e, ERR_FORMAT) << c.what;
    }
}

TEST_F(FormLib, OffsetsOutsideTheFileAndTruncatedFiles) {
    std::vector<char> good = xtest::build(twoFields());
    // A null offset leaves the header alone and a cut of 0 keeps the full length, so each case
    // makes one kind of damage.
    struct Case {
        const char *what;
        size_t at;
        const char *offset;
        size_t cut;
    };
    // Position 8 is the offset in the first header record, and 84 = 4 * 19 + 8 the one in the
    // fifth. Each replacement is ten characters wide, so nothing moves. 2147483647 still fits in a
    // signed 32-bit number, while 9999999999 does not.
    const Case cases[] = {
        {"fields beyond the end", 8, "0099999999", 0}, {"buttons beyond the end", 84, "2147483647", 0},
        {"negative offset", 8, "-000000001", 0},       {"offset above 32 bits", 84, "9999999999", 0},
        {"cut in the route section", 0, nullptr, 6},   {"cut inside the last token", 0, nullptr, 1},
    };
    for (const Case &c : cases) {
        std::vector<char> b = good;
        if (c.offset) std::memcpy(b.data() + c.at, c.offset, 10);
        // Bytes are taken from the end, where the route section lies, so the header offsets stay
        // as they were.
        if (c.cut) b.resize(b.size() - c.cut);
        xtest::writeFile(path, b);
        int16_t e = LoadDefsFromExchangeFile(Lib());
        if (!e) e = ReadInputSections(Lib(), d, 7);
        EXPECT_EQ(e, ERR_FORMAT) << c.what;
    }
}

TEST_F(FormLib, RouteRecordBeforeLogEndsTheHeader) {
    xtest::Bytes b;
    b.rec("AA", {"0000000000"});
    b.rec("AF", {"0000000000"});
    b.rec("AB", {"0000000000"});
    // Both offsets are non-zero, so these sections would not count as absent if their records were
    // read.
    b.rec("AD", {"0000000057"});
    b.rec("AE", {"0000000057"});
    xtest::writeFile(path, b.data);
    EXPECT_EQ(LoadDefsFromExchangeFile(Lib()), ERR_FORMAT);  // "AD" and "AE" were never seen
    // The flag is set although the load fails, which shows that the route record was read before
    // the header ended.
    EXPECT_TRUE(Lib().hasRoute);
}

TEST_F(FormLib, ResultCarriesChangedElementsOnly) {
    xtest::Input in = twoFields();
    // NOTE is left unchanged between changed fields, so the result has to skip it and MEMO moves
    // from index 3 to 2.
    in.fields.push_back({"NOTE", "STRING", "", "", "", "OO", {"n"}});
    in.fields.push_back({"MEMO", "STRING", "", "", "", "OO", {"m"}});
    ASSERT_EQ(loadAndRead(in), 0);
    FormLibraryState &l = Lib();
    setString(&d->values[1][1], 7, "42");
    // Changes are marked on two levels: fieldChanged selects the field for the result, and changed
    // selects the elements whose values are written.
    l.fields[1].changed[1] = 1;
    for (int i : {0, 1, 3}) l.fieldChanged[i] = true;
    l.fields[0].changed[0] = 1;
    l.fields[3].changed[0] = 1;
    setString(&d->route, 7, "back to start");
    ASSERT_TRUE(WriteResult(l, d, 2, false));
    xtest::Result r = xtest::parse(xtest::readFile(path));
    ASSERT_EQ(r.error, "");
    EXPECT_EQ(r.headerTags, (std::vector<std::string>{"AA", "AB", "AC", "AD", "AE", "AF"}));
    EXPECT_EQ(r.offsets["AA"], 0);
    // Six header records of 19 bytes make 114, so this section follows the header directly.
    EXPECT_EQ(r.offsets["AC"], 114);
    EXPECT_EQ(r.c1Count, 3);
    EXPECT_EQ(r.finish, 2);
    ASSERT_EQ(r.fields.size(), 3u);
    EXPECT_EQ(r.fields[1].name, "QTY");
    EXPECT_EQ(r.fields[1].size, 3);
    // Name, size and these five empty tokens make seven, the same fixed part as in an input field
    // record.
    EXPECT_EQ(r.fields[1].gap, std::vector<std::string>(5, ""));
    // An unchanged element is written as the byte 0x11 and keeps its place. With only element 1
    // marked, the old "1" and "3" are not repeated, and "42" is still found at its index.
    EXPECT_EQ(r.fields[1].values, (std::vector<std::string>{"\x11", "42", "\x11"}));
    EXPECT_EQ(r.fields[2].name, "MEMO");
    EXPECT_TRUE(r.route);
    EXPECT_EQ(r.routeText, "back to start");
    EXPECT_EQ(r.offsets["AD"], 0);  // no documents: no section
}

TEST_F(FormLib, ResultWithoutChangesOrRoute) {
    xtest::Input in = twoFields();
    in.withRoute = false;
    ASSERT_EQ(loadAndRead(in), 0);
    ASSERT_TRUE(WriteResult(Lib(), d, 4, false));
    std::vector<char> bytes = xtest::readFile(path);
    xtest::Result r = xtest::parse(bytes);
    ASSERT_EQ(r.error, "");
    EXPECT_EQ(r.headerTags.size(), 5u);
    // Without a route its header record is left out too, so the section starts at 5 * 19 = 95.
    EXPECT_EQ(r.offsets["AC"], 95);
    EXPECT_EQ(r.c1Count, 0);
    EXPECT_FALSE(r.route);
    // Byte for byte: header, "C0" with "0000" kept, "C9".
    std::string expect;
    for (const char *t : {"AA", "AB", "AC", "AD", "AE"}) {
        expect += t;
        // The explicit length is needed because the text starts with a zero byte and would
        // otherwise become an empty string. It is 1 for the end of the tag plus 5 for the count.
        expect += std::string(
            "\0"
            "0001\0",
            6);
        expect += std::string(t) == "AC" ? "0000000095" : "0000000000";
        expect += '\0';
    }
    // The six tokens take 3 + 5 + 5 + 2 + 3 + 5 = 23 bytes with their closing zeros. The "4" is
    // the number passed to WriteResult.
    expect += std::string(
        "C0\0"
        "0002\0"
        "0000\0"
        "4\0"
        "C9\0"
        "0000\0",
        23);
    EXPECT_EQ(std::string(bytes.begin(), bytes.end()), expect);
}

TEST_F(FormLib, DocumentsLastFirstWithEditedFilesReported) {
    std::string a = dir + "/a.txt", b = dir + "/b.txt";
    // Both files must exist before loading, since loading takes the write permission from the
    // NOEDIT document.
    xtest::writeFile(a, {'a'});
    xtest::writeFile(b, {'b'});
    xtest::Input in = twoFields();
    in.docs = {{"A", a, "NOEDIT"}, {"B", b, ""}};
    ASSERT_EQ(loadAndRead(in), 0);
    struct stat st;
    ASSERT_EQ(stat(a.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0222, 0u);  // NOEDIT: read-only while the form is open
    FormLibraryState &l = Lib();
    // Stands for a document added while the form is open. It has no position in the input, so its
    // index is expected to be empty. Its file is never created, and writing the result must still
    // succeed.
    l.entries[2] = {"C", dir + "/c.txt", kAttrNoDel, kActAdd, false, -1, {}};
    l.numEntries = 3;
    // UTIME_OMIT keeps the access time; only the modification time moves, to 1000000 seconds after
    // the epoch. The content stays the same, so the changed time alone must yield EDIT, and no
    // waiting is needed.
    struct timespec ts[2] = {{0, UTIME_OMIT}, {1000000, 0}};
    ASSERT_EQ(utimensat(AT_FDCWD, b.c_str(), ts, 0), 0);
    ASSERT_TRUE(WriteResult(l, d, 1, false));
    xtest::Result r = xtest::parse(xtest::readFile(path));
    ASSERT_EQ(r.error, "");
    EXPECT_EQ(r.docCount, 3);
    ASSERT_EQ(r.docs.size(), 3u);
    // Entries come out in reverse, C, B, A, while the index remains the zero-based position in the
    // input.
    EXPECT_EQ(r.docs[0].index, "");
    EXPECT_EQ(r.docs[0].action, "ADD");
    EXPECT_EQ(r.docs[0].attribute, "NODEL");
    EXPECT_EQ(r.docs[1].index, "1");
    EXPECT_EQ(r.docs[1].action, "EDIT");
    EXPECT_EQ(r.docs[2].index, "0");
    EXPECT_EQ(r.docs[2].attribute, "NOEDIT");
    EXPECT_EQ(r.docs[2].action, "");
    // TearDown releases the same data again, so a second call has to be harmless.
    ReleaseControlData(l, d);
    ASSERT_EQ(stat(a.c_str(), &st), 0);
    EXPECT_NE(st.st_mode & 0200, 0u);  // writable again
}

TEST_F(FormLib, ResultOnlyWritesHeaderAndResultRecord) {
    xtest::Input in = twoFields();
    in.docs = {{"A", dir + "/a", ""}};
    ASSERT_EQ(loadAndRead(in), 0);
    // A changed field is marked so that the empty field list below proves the last argument
    // suppresses it.
    Lib().fieldChanged[0] = true;
    Lib().fields[0].changed[0] = 1;
    ASSERT_TRUE(WriteResult(Lib(), d, 4, true));
    xtest::Result r = xtest::parse(xtest::readFile(path));
    ASSERT_EQ(r.error, "");
    EXPECT_TRUE(r.fields.empty());
    EXPECT_EQ(r.offsets["AD"], 0);
    EXPECT_EQ(r.offsets["AF"], 0);  // the route record stays, with zeros
    EXPECT_EQ(r.headerTags.size(), 6u);
}

TEST_F(FormLib, FailedWriteKeepsTheInputAndReportsFailure) {
    xtest::Input in = twoFields();
    ASSERT_EQ(loadAndRead(in), 0);
    std::vector<char> before = xtest::readFile(path);
    // The result cannot grow past 40 bytes: the first flush fails.
    signal(SIGXFSZ, SIG_IGN);
    struct rlimit old, small = {40, 40};
    getrlimit(RLIMIT_FSIZE, &old);
    // Only the soft limit is lowered. An unprivileged process cannot raise a reduced hard limit,
    // so the old limit could not be restored.
    small.rlim_max = old.rlim_max;
    setrlimit(RLIMIT_FSIZE, &small);
    bool ok = WriteResult(Lib(), d, 1, false);
    // The limit covers every file the process writes, so it is lifted before any check can produce
    // output.
    setrlimit(RLIMIT_FSIZE, &old);
    EXPECT_FALSE(ok);
    // The input must survive byte for byte, so the target may be replaced only after the whole
    // result has been written.
    EXPECT_EQ(xtest::readFile(path), before);
    // No temporary file is left behind.
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir), {}), 1);
    // Here no file can be created at all, so the failure comes at the start and not during a
    // flush.
    Lib().path = dir + "/no/such/dir/X.QVB";
    EXPECT_FALSE(WriteResult(Lib(), d, 1, false));
}

}  // namespace
