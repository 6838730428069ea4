// The writer: exact bytes of small definitions, its statuses, and how it
// treats the target file.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <functional>
#include <string>

#include "fmdtest.h"
#include "unprivileged.h"
#include "zeldlib.h"

namespace {

using fmdtest::fmd;
using fmdtest::set;

std::string var(const char *name) {
    char buf[256];
    ZELDGETGLOBALVARIABLE(name, buf);
    return buf;
}

// Zeroing the whole struct makes each count 0 and each text empty, so a test sets just what it
// needs. The counts must be set before ZELDBEGINPUT, because they fix which indexes the Put calls
// accept.
FmdHeader baseHeader() {
    FmdHeader h;
    std::memset(&h, 0, sizeof h);
    set(h.szTitle, "Expense");
    set(h.szStartNode, "NODE1");
    return h;
}

// A record is its number, a four-digit count of fields, then the fields, each ended by the
// delimiter. The bars stand for that delimiter, and fmd turns the text into the real bytes. Record
// 00 counts 5: Expense and four empty texts, hence five bars after the name.
const char kBase[] =
    "00|0005|Expense|||||01|0001|NODE1|02|0003||||03|0002|||05|0004|0|0|0|0|06|0002||0|07|0001||"
    "13|0004|||||";

// A nonzero term makes the node an end node, whose name is added to record 01 after the start
// node.
FmdNodeDef node(const char *name, const char *is, int16_t term) {
    FmdNodeDef n;
    std::memset(&n, 0, sizeof n);
    set(n.szNodeName, name);
    set(n.szNodeType, "P");
    set(n.szComment, std::string("Cap ") + name);
    set(n.szNodeIs, is);
    n.sTermNode = term;
    n.sLevel = 3;  // layout words are not written
    return n;
}

// A route with an event gets a companion record 74, while an empty event yields none.
FmdControlDef route(const char *name, int16_t id, const char *from, const char *to, const char *event) {
    FmdControlDef r;
    std::memset(&r, 0, sizeof r);
    set(r.szControlName, name);
    r.sControlID = id;
    set(r.szComment, "Issue");
    set(r.szFromNode, from);
    set(r.szToNode, to);
    set(r.szEvent, event);
    r.sSynchro = 1;
    return r;
}

// A reference belongs to a route only if both the name and the ID agree. The same struct serves
// mandatory and optional fields; the Put call used decides which it is.
FmdFieldRef ref(const char *routeName, int16_t id, const char *field) {
    FmdFieldRef f;
    std::memset(&f, 0, sizeof f);
    set(f.szControlName, routeName);
    f.sControlID = id;
    set(f.szFieldName, field);
    return f;
}

// The array size decides how many value slots record 31 carries after its nine fixed fields, so
// size 3 gives a count of 0012 and size 1 gives 0010.
FmdFieldDef fieldDef(const char *name, int16_t arraySize) {
    FmdFieldDef f;
    std::memset(&f, 0, sizeof f);
    set(f.szFieldName, name);
    f.sArraySize = arraySize;
    set(f.szType, "INTEGER");
    f.sWidth = 9;
    set(f.szComment, "Amount");
    set(f.szFromValue, "0");
    set(f.szToValue, "999");
    return f;
}

// Slots count from 1, unlike the indexes passed to the Put calls, which count from 0.
FmdFieldInitialValue initial(const char *field, int16_t slot, const char *value) {
    FmdFieldInitialValue v;
    std::memset(&v, 0, sizeof v);
    set(v.szFieldName, field);
    v.sArrayIndex = slot;
    set(v.szValue, value);
    return v;
}

class ZeldWriter : public ::testing::Test {
protected:
    // The named variables outlive a test, so each test starts from a known pad character and
    // delimiter. The delimiter is put back afterwards as well, because one test changes it.
    void SetUp() override {
        ZELDSETGLOBALVARIABLE("chZELDPadChar", "");
        ZELDSETGLOBALVARIABLE("chZELDDelimiter", "\x11");
    }
    void TearDown() override { ZELDSETGLOBALVARIABLE("chZELDDelimiter", "\x11"); }

    // Ends the write into a fresh file and returns its bytes.
    std::string end(int16_t type, int16_t want = ZELD_OK) {
        // The name has to be a writable buffer, since ZELDENDPUT trims it in place.
        std::string name = (dir / "out.fmd").string();
        // The file is read back whatever the status, which lets a test for a refused write compare
        // the result with the bytes it had put there before.
        EXPECT_EQ(ZELDENDPUT(name.data(), type), want);
        return fmdtest::readFile(dir / "out.fmd");
    }
    fmdtest::TempDir dir;
};

// One definition and the bytes expected from it. The build step leaves its write open in the
// library, and the loop in the test then ends it with the given type: 1 writes the full definition
// and 2 the blank form.
struct Fixture {
    const char *what;
    std::function<void()> build;  // Begin and Puts
    int16_t type;
    std::string want;
};

TEST_F(ZeldWriter, WritesTheExpectedBytes) {
    const Fixture fixtures[] = {
        {"all counts zero: eight records",
         [] {
             FmdHeader h = baseHeader();
             ZELDBEGINPUT(&h);
         },
         1, kBase},
        {"header texts trimmed, numbers as %d, width-16 name cut to 15",
         [] {
             FmdHeader h = baseHeader();
             set(h.szFormID, "FORMA001");
             set(h.szStatus, "ACTIVE");
             set(h.szStartNode, "ABCDEFGHIJKLMNOP");
             set(h.szServerUserID, "OPOGVLAY");
             set(h.szOwnerName, "Owner");
             set(h.szRejectComment, "MEMO");
             set(h.szCommentField, "CMT");
             set(h.szIconPlace, "P");
             set(h.szIconFielName, "F");
             h.sCannotIssue = -1;
             h.sIssueOption2 = 1;
             h.sRejectOption = 2;
             h.sEvent = 9;        // never written
             // Record 01 counts the start node plus the end nodes among those put. No node is put
             // here, so it says 0001 despite the 5.
             h.sNumTermNode = 5;  // recounted from the nodes
             ZELDBEGINPUT(&h);
         },
         1,
         "00|0005|Expense|FORMA001||ACTIVE||01|0001|ABCDEFGHIJKLMNO|02|0003|OPOGVLAY|||03|0002|Owner||"
         "05|0004|-1|0|1|0|06|0002|MEMO|2|07|0001|CMT|13|0004|P|||F|"},
        {"array field with slots 1 and 3 given",
         [] {
             FmdHeader h = baseHeader();
             h.sNumField = 1;
             // The count covers each Put, the repeated slot included: three calls for two
             // different slots.
             h.sNumInitialFieldValue = 3;
             ZELDBEGINPUT(&h);
             FmdFieldDef f = fieldDef("AMOUNT", 3);
             ZELDPUTFIELDDEF(0, &f);
             // Slot 3 is put before slot 1 to show that values are placed by their slot number and
             // not by call order. Slot 2 is not given and comes out empty: 10, nothing, 30.
             FmdFieldInitialValue v = initial("AMOUNT", 3, "30");
             ZELDPUTFIELDINITIALVALUE(0, &v);
             v = initial("AMOUNT", 1, "10");
             ZELDPUTFIELDINITIALVALUE(1, &v);
             v = initial("AMOUNT", 1, "11");  // a later value of the same slot is not used
             ZELDPUTFIELDINITIALVALUE(2, &v);
         },
         1, std::string(kBase) + "30|0001|1|31|0012|AMOUNT|3|INTEGER|9|Amount|0|999|||10||30|39|0000|"},
        {"a label of 30 double-byte characters in its 60 bytes: 29 of them, no lone lead byte",
         [] {
             FmdHeader h = baseHeader();
             h.sNumField = 1;
             ZELDBEGINPUT(&h);
             FmdFieldDef f = fieldDef("LABEL", 1);
             std::string label;
             // Thirty pairs take all 60 bytes. The terminator needs one, and the 59 left hold 29
             // whole pairs, or 58 bytes.
             for (int i = 0; i < 30; ++i) label += "\x88\x9f";
             set(f.szComment, label);
             ZELDPUTFIELDDEF(0, &f);
         },
         1, std::string(kBase) + "30|0001|1|31|0010|LABEL|1|INTEGER|9|" + [] {
             std::string s;
             for (int i = 0; i < 29; ++i) s += "\x88\x9f";
             return s;
         }() + "|0|999||||39|0000|"},
        {"nodes, end nodes, routes with companions; route ID 0 empty in 71",
         [] {
             FmdHeader h = baseHeader();
             h.sNumNode = 2;
             h.sNumControl = 2;
             // The count includes the reference that matches no route and so is left out of the
             // file.
             h.sNumMandatory = 2;
             h.sNumOptional = 1;
             ZELDBEGINPUT(&h);
             FmdNodeDef n = node("NODE1", "PERSON1", 0);
             ZELDPUTNODEDEF(0, &n);
             // This is the end node that raises the count in record 01 to 0002.
             n = node("NODE2", "PERSON2", -1);
             ZELDPUTNODEDEF(1, &n);
             // ID 0 is written as an empty field in record 71 but as the digit 0 in the companion
             // records 72 and 74.
             FmdControlDef r = route("CONTROL1", 0, "NODE1", "NODE2", "COND1");
             ZELDPUTCONTROLDEF(0, &r);
             r = route("CONTROL2", 2, "NODE2", "NODE1", "");
             ZELDPUTCONTROLDEF(1, &r);
             FmdFieldRef f = ref("CONTROL1", 0, "AMOUNT");
             ZELDPUTMANDATORYFIELD(0, &f);
             f = ref("CONTROL1", 1, "OTHER");  // other route ID: not listed
             ZELDPUTMANDATORYFIELD(1, &f);
             f = ref("CONTROL2", 2, "NOTE");
             ZELDPUTOPTIONALFIELD(0, &f);
         },
         1,
         "00|0005|Expense|||||01|0002|NODE1|NODE2|02|0003||||03|0002|||05|0004|0|0|0|0|06|0002||0|"
         "07|0001||13|0004|||||40|0001|2|41|0004|NODE1|P|Cap NODE1|PERSON1|41|0004|NODE2|P|Cap NODE2|PERSON2|"
         "49|0000|70|0001|2|71|0006|CONTROL1||Issue|NODE1|NODE2|1|72|0003|CONTROL1|0|AMOUNT|"
         "74|0003|CONTROL1|0|COND1|71|0006|CONTROL2|2|Issue|NODE2|NODE1|1|73|0003|CONTROL2|2|NOTE|79|0000|"},
        {"approvers with level, actions; sections in file order, post-form last",
         [] {
             // The expected text cannot start with kBase here, since the layout section, records
             // 10 to 12, goes between records 07 and 13.
             FmdHeader h = baseHeader();
             h.sNumPerson = 2;
             h.sNumAutoAction = 1;
             h.sNumLayout = 1;
             h.sNumProgram = 1;
             h.sNumCondition = 1;
             h.sNumTenkiNode = 1;
             h.sNumTenkiField = 1;
             ZELDBEGINPUT(&h);
             FmdPersonDef p;
             std::memset(&p, 0, sizeof p);
             set(p.szPersonName, "PERSON1");
             set(p.szComment, "Boss");
             set(p.szUserID, "boss/acme");
             // Level 0 is written as an empty field, whereas the 12 further down appears as a
             // number.
             p.sLevel = 0;
             // The struct is changed and put again right after this call, yet the first record
             // must keep PERSON1, so the Put has to take a copy.
             ZELDPUTPERSONDEF(0, &p);
             set(p.szPersonName, "PERSON2");
             set(p.szManageOf, "PERSON1");
             // The struct is not cleared in between, so PERSON2 carries over the comment and user
             // ID of PERSON1, as the expected record shows.
             p.sLevel = 12;
             ZELDPUTPERSONDEF(1, &p);
             FmdAutoAction a;
             std::memset(&a, 0, sizeof a);
             set(a.szPersonName, "PERSON1");
             a.sActionKind = 5;
             a.sTimeKind = 2;
             set(a.szTarget, "NODE3");
             a.sTimeUnit = 2;
             a.sTimeValue = 48;
             // The action names its approver, and its record 62 follows the records 61 of both
             // approvers.
             ZELDPUTAUTOACTION(0, &a);
             FmdLayoutDef l;
             std::memset(&l, 0, sizeof l);
             set(l.szLayoutName, "LAYOUT1");
             set(l.szPlace, "C");
             set(l.szExt, "XLS");
             set(l.szLayoutFile, "/x/a.xls");
             set(l.szLayoutKind, "WIN");
             // Layouts are put after approvers but come earlier in the file: the order of sections
             // does not depend on the order of the Put calls.
             ZELDPUTLAYOUTDEF(0, &l);
             FmdProgramDef g;
             std::memset(&g, 0, sizeof g);
             set(g.szProgramName, "PROGRAM1");
             set(g.szExecutable, "run");
             set(g.szExecuteServer, "srv");
             ZELDPUTPROGRAMDEF(0, &g);
             FmdConditionDef c;
             std::memset(&c, 0, sizeof c);
             set(c.szConditionName, "COND1");
             set(c.szTargetField, "AMOUNT");
             set(c.szOperator, ">=");
             set(c.szValue, "100");
             c.sIndex = 1;
             ZELDPUTCONDITIONDEF(0, &c);
             FmdTenkiNode t;
             std::memset(&t, 0, sizeof t);
             set(t.szTenkiName, "TENKI1");
             set(t.szDestFormID, "FORMB001");
             // The post-form section is numbered 20 but stands at the end of the file, after
             // section 80.
             ZELDPUTTENKINODE(0, &t);
             FmdTenkiFld tf;
             std::memset(&tf, 0, sizeof tf);
             set(tf.szTenkiName, "TENKI1");
             set(tf.szSourceKind, "C");
             set(tf.szSource, "fixed");
             set(tf.szTargetField, "DEST");
             set(tf.szTargetType, "STRING");
             ZELDPUTTENKIFLD(0, &tf);
         },
         1,
         "00|0005|Expense|||||01|0001|NODE1|02|0003||||03|0002|||05|0004|0|0|0|0|06|0002||0|07|0001||"
         "10|0001|1|11|0007|LAYOUT1|C|XLS|||/x/a.xls|WIN|12|0000|13|0004|||||"
         "50|0001|1|51|0008|PROGRAM1||run|||||srv|59|0000|"
         "60|0001|2|61|0006|PERSON1|Boss|boss/acme||||61|0006|PERSON2|Boss|boss/acme||12|PERSON1|"
         "62|0007|PERSON1|5|2|NODE3|2|48||69|0000|80|0001|1|81|0006|COND1||AMOUNT|1|>=|100|89|0000|"
         "20|0001|1|21|0005|TENKI1||FORMB001|||22|0007|TENKI1|C|fixed||DEST||STRING|29|0000|"},
        {"actions and post-form mappings without their owners are not written",
         [] {
             FmdHeader h = baseHeader();
             // There are counts for an action and a mapping but none for approvers or post-forms.
             // Sections 60 and 20 are then missing altogether, and the result is the same as with
             // all counts zero.
             h.sNumAutoAction = 1;
             h.sNumTenkiField = 1;
             ZELDBEGINPUT(&h);
             FmdAutoAction a;
             std::memset(&a, 0, sizeof a);
             ZELDPUTAUTOACTION(0, &a);
             FmdTenkiFld tf;
             std::memset(&tf, 0, sizeof tf);
             ZELDPUTTENKIFLD(0, &tf);
         },
         1, kBase},
        {"line breaks: LF becomes CR LF, CR LF becomes CR CR LF",
         [] {
             FmdHeader h = baseHeader();
             set(h.szOwnerName, "a\nb");
             set(h.szOwnerAddress, "c\r\nd");
             ZELDBEGINPUT(&h);
         },
         1,
         "00|0005|Expense|||||01|0001|NODE1|02|0003||||03|0002|a\r\nb|c\r\r\nd|05|0004|0|0|0|0|"
         "06|0002||0|07|0001||13|0004|||||"},
        {"blank form: access letters of the route leaving the start node",
         [] {
             FmdHeader h = baseHeader();
             set(h.szFormID, "FORMA001");
             set(h.szFormNumber, "N-1");
             set(h.szServerUserID, "U");
             // The form number N-1 appears nowhere in the blank form, and the status reads BLANK
             // although the header left it empty. Record 01 and the node and route sections are
             // missing too.
             h.sNumField = 3;
             h.sNumInitialFieldValue = 1;
             h.sNumControl = 2;
             h.sNumMandatory = 2;
             h.sNumOptional = 1;
             h.sNumNode = 1;
             ZELDBEGINPUT(&h);
             FmdFieldDef f = fieldDef("F1", 1);
             ZELDPUTFIELDDEF(0, &f);
             f = fieldDef("F2", 2);
             ZELDPUTFIELDDEF(1, &f);
             // Record 32 has three fixed fields plus one per slot, so size 0 gives a count of 0003
             // with no slot at all, and size 2 gives 0005.
             f = fieldDef("F3", 0);
             ZELDPUTFIELDDEF(2, &f);
             FmdFieldInitialValue v = initial("F2", 2, "x");
             ZELDPUTFIELDINITIALVALUE(0, &v);
             // This route is put first but leaves NODE2, so it must be passed over for CONTROL1,
             // which leaves the start node NODE1.
             FmdControlDef r = route("CONTROL9", 0, "NODE2", "NODE1", "");
             ZELDPUTCONTROLDEF(0, &r);
             r = route("CONTROL1", 1, "NODE1", "NODE2", "");
             ZELDPUTCONTROLDEF(1, &r);
             // A mandatory field of the chosen route gets R and an optional one O. F3 is in
             // neither list and gets P.
             FmdFieldRef m = ref("CONTROL1", 1, "F1");
             ZELDPUTMANDATORYFIELD(0, &m);
             m = ref("CONTROL9", 0, "F2");  // another route: no effect
             ZELDPUTMANDATORYFIELD(1, &m);
             m = ref("CONTROL1", 1, "F2");
             ZELDPUTOPTIONALFIELD(0, &m);
             FmdNodeDef n = node("NODE2", "X", -1);
             ZELDPUTNODEDEF(0, &n);
         },
         2,
         "00|0005|Expense|FORMA001||BLANK||02|0003|U|||04|0003||||"
         "30|0001|3|32|0004|F1|1|R||32|0005|F2|2|O||x|32|0003|F3|0|P|39|0000|"},
    };
    for (const Fixture &f : fixtures) {
        SCOPED_TRACE(f.what);
        // Each build opens its write only now, directly before the end call that closes it.
        // Building them all in advance would not work, since a second Begin replaces the first.
        f.build();
        EXPECT_EQ(end(f.type), fmd(f.want));
    }
}

TEST_F(ZeldWriter, PutStatusesAndLostState) {
    FmdHeader h = baseHeader();
    h.sNumField = 2;
    ASSERT_EQ(ZELDBEGINPUT(&h), 0);
    FmdFieldDef f = fieldDef("A", 1);
    EXPECT_EQ(ZELDPUTFIELDDEF(0, &f), 0);
    EXPECT_EQ(ZELDPUTNODEDEF(0, nullptr), ZELD_ENULL);  // also ends the write
    // Index 1 is valid for two fields and the struct is not null, so this status can only come
    // from the write having ended.
    EXPECT_EQ(ZELDPUTFIELDDEF(1, &f), ZELD_ENULL);

    // With two fields the valid indexes are 0 and 1, so 2 is the first one past the end and -1 the
    // first one below.
    for (int16_t bad : {int16_t(2), int16_t(-1)}) {
        ASSERT_EQ(ZELDBEGINPUT(&h), 0);
        EXPECT_EQ(ZELDPUTFIELDDEF(bad, &f), ZELD_EINDEX);
        EXPECT_EQ(var("szZELDFile"), "..\\zeldput.c");
        // The same call with index 0 is refused now, because a bad index drops the whole write and
        // not just the one item.
        EXPECT_EQ(ZELDPUTFIELDDEF(0, &f), ZELD_ENULL);
        fmdtest::writeFile(dir / "out.fmd", "old");
        // Ending when no write is open must report that and leave the existing file alone.
        EXPECT_EQ(end(1, ZELD_ENULL), "old");
    }

    ASSERT_EQ(ZELDBEGINPUT(&h), 0);
    FmdNodeDef n = node("N", "X", 0);
    // With a node count of zero the status is ZELD_ENULL and not ZELD_EINDEX: the missing array is
    // reported before the index is judged.
    EXPECT_EQ(ZELDPUTNODEDEF(0, &n), ZELD_ENULL);  // no node array

    ASSERT_EQ(ZELDBEGINPUT(&h), 0);
    fmdtest::writeFile(dir / "out.fmd", "old");
    EXPECT_EQ(end(3, ZELD_ETYPE), "old");
    EXPECT_EQ(ZELDENDPUT(nullptr, 1), ZELD_ENULL);
    // Errors the library finds by itself leave this variable at 0; the failed system calls tested
    // further down put their errno there.
    EXPECT_EQ(var("lZELDErrno"), "0");
    EXPECT_EQ(ZELDBEGINPUT(nullptr), ZELD_ENULL);
}

TEST_F(ZeldWriter, SecondBeginReplacesTheFirst) {
    FmdHeader h = baseHeader();
    h.sNumNode = 2;
    ASSERT_EQ(ZELDBEGINPUT(&h), 0);
    FmdNodeDef n = node("OLD", "X", -1);
    ASSERT_EQ(ZELDPUTNODEDEF(1, &n), 0);
    FmdHeader h2 = baseHeader();
    h2.sNumNode = 1;
    ASSERT_EQ(ZELDBEGINPUT(&h2), 0);
    // Index 1 was valid under the first header, which had two nodes. Its refusal shows that the
    // counts now come from the second header.
    EXPECT_EQ(ZELDPUTNODEDEF(1, &n), ZELD_EINDEX);
    // The refused Put ended the write, so a new Begin is needed before going on.
    ASSERT_EQ(ZELDBEGINPUT(&h2), 0);
    n = node("NEW", "X", 0);
    ASSERT_EQ(ZELDPUTNODEDEF(0, &n), 0);
    std::string got = end(1);
    EXPECT_EQ(got.find("OLD"), std::string::npos);
    EXPECT_NE(got.find(fmd("40|0001|1|41|0004|NEW|")), std::string::npos);
}

TEST_F(ZeldWriter, NoLimitOfTheOldMemoryBlocks) {
    FmdHeader h = baseHeader();
    h.sNumField = 1;
    h.sNumInitialFieldValue = 99;
    h.sNumProgram = 41;
    h.sNumLayout = 79;
    h.sNumTenkiNode = 1;
    h.sNumTenkiField = 149;
    ASSERT_EQ(ZELDBEGINPUT(&h), 0);
    FmdFieldDef f = fieldDef("A", 99);
    ASSERT_EQ(ZELDPUTFIELDDEF(0, &f), 0);
    for (int i = 0; i < 99; ++i) {
        // Each slot gets 1000 characters, with the letter changing from slot to slot. Slot numbers
        // run from 1 to 99, one above the loop index.
        FmdFieldInitialValue v = initial("A", int16_t(i + 1), std::string(1000, char('a' + i % 26)).c_str());
        ASSERT_EQ(ZELDPUTFIELDINITIALVALUE(i, &v), 0);
    }
    FmdProgramDef p;
    std::memset(&p, 0, sizeof p);
    // Index 40 is the last of 41 programs, so a single Put at the top of the range is enough to
    // prove that the count is honoured.
    EXPECT_EQ(ZELDPUTPROGRAMDEF(40, &p), 0);
    FmdTenkiFld t;
    std::memset(&t, 0, sizeof t);
    EXPECT_EQ(ZELDPUTTENKIFLD(148, &t), 0);
    std::string got = end(1);
    // The 99 values alone come to 99,000 bytes, and the delimiters and other records add to that,
    // so a shortened value would show.
    EXPECT_GT(got.size(), 99u * 1000u);
}

TEST_F(ZeldWriter, RefusesTextsTheFileCannotCarry) {
    // The literals are split because a hex escape runs on over further hex digits: an unbroken b
    // would be read as part of the number.
    const char *bad[] = {
        "a\x11"
        "b",
        "a\x1A"
        "b"};
    for (const char *text : bad) {
        fmdtest::writeFile(dir / "out.fmd", "old");
        FmdHeader h = baseHeader();
        set(h.szOwnerName, text);
        ASSERT_EQ(ZELDBEGINPUT(&h), 0);
        // Begin has accepted the text; the refusal comes when the write is ended, and before the
        // target is touched.
        EXPECT_EQ(end(1, ZELD_EDELIMITER), "old");
        EXPECT_EQ(var("szZELDFile"), "..\\zeldput.c");
        EXPECT_EQ(ZELDPUTFIELDDEF(0, nullptr), ZELD_ENULL);  // write state released
    }
    // The delimiter in force is what counts.
    ZELDSETGLOBALVARIABLE("chZELDDelimiter", "~");
    FmdHeader h = baseHeader();
    set(h.szOwnerName,
        "a\x11"
        "b");
    ASSERT_EQ(ZELDBEGINPUT(&h), 0);
    // With the tilde in force, 0x11 is an ordinary character and the text is written as it stands.
    std::string written = end(1);
    EXPECT_NE(written.find("03~0002~a\x11"
                           "b~~"),
              std::string::npos);
    set(h.szOwnerName, "a~b");
    ASSERT_EQ(ZELDBEGINPUT(&h), 0);
    // The tilde is now the character that cannot be carried. The file must still hold the bytes of
    // the successful write just before.
    EXPECT_EQ(end(1, ZELD_EDELIMITER), written);
}

TEST_F(ZeldWriter, RefusesCountsTheReaderCannotHold) {
    // 400 fields of 99 slots each: 39,600 initial-value slots in all.
    FmdHeader h = baseHeader();
    // Each array size is acceptable by itself. What is refused at the end is the sum, 400 times
    // 99, which is above 32,767, the most a 16-bit count can say. No initial value is put, so the
    // array sizes alone are what counts.
    h.sNumField = 400;
    ASSERT_EQ(ZELDBEGINPUT(&h), 0);
    for (int i = 0; i < 400; ++i) {
        FmdFieldDef f = fieldDef(("F" + std::to_string(i)).c_str(), 99);
        ASSERT_EQ(ZELDPUTFIELDDEF(i, &f), 0);
    }
    fmdtest::writeFile(dir / "out.fmd", "old");
    EXPECT_EQ(end(1, ZELD_ETOOLARGE), "old");
}

// Counts at the 16-bit top: every loop over them ends (CTest's time-out
// catches one that cannot), the file holds what a record can carry, and a
// record that would need more fields than a count can say is refused.
TEST_F(ZeldWriter, CountsAtTheTopEnd) {
    // The limits come from the fixed fields ahead of the slots. Record 31 has nine, so 32,758
    // slots bring its count to exactly 32,767; record 32 has three, so 32,764 slots fit. A size of
    // 32,767 goes past the limit in both.
    struct Case {
        const char *what;
        int16_t arraySize, nodes, type, want;
    } cases[] = {
        {"slots a record holds", 32767 - 9, 1, 1, ZELD_OK},
        {"slots past a record", 32767, 1, 1, ZELD_ETOOLARGE},
        {"blank form slots", 32767 - 3, 1, 2, ZELD_OK},
        {"blank form slots past a record", 32767, 1, 2, ZELD_ETOOLARGE},
        {"nodes", 1, 32767, 1, ZELD_OK},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        FmdHeader h = baseHeader();
        h.sNumField = 1;
        h.sNumInitialFieldValue = 1;
        h.sNumNode = c.nodes;
        h.sNumControl = 1;
        ASSERT_EQ(ZELDBEGINPUT(&h), 0);
        FmdFieldDef f = fieldDef("A", c.arraySize);
        ASSERT_EQ(ZELDPUTFIELDDEF(0, &f), 0);
        // The single value goes into the last slot, so finding it in the file shows that the
        // record was written to its end.
        FmdFieldInitialValue v = initial("A", c.arraySize, "7");
        ASSERT_EQ(ZELDPUTFIELDINITIALVALUE(0, &v), 0);
        // The counter is an int, so it can step past the last index when there are 32,767 nodes.
        // The cast is exact, as the highest index is 32,766.
        for (int i = 0; i < c.nodes; ++i) {
            FmdNodeDef n = node(i == 0 ? "NODE1" : ("N" + std::to_string(i)).c_str(), "", 0);
            ASSERT_EQ(ZELDPUTNODEDEF(int16_t(i), &n), 0);
        }
        // The route leads from the start node back to itself. The blank form cannot be written
        // without a route leaving that node, and this one serves both types.
        FmdControlDef r = route("R1", 0, "NODE1", "NODE1", "1");
        ASSERT_EQ(ZELDPUTCONTROLDEF(0, &r), 0);
        fmdtest::writeFile(dir / "out.fmd", "old");
        std::string got = end(c.type, c.want);
        if (c.want != ZELD_OK) {
            EXPECT_EQ(got, "old");
            continue;
        }
        // The delimiters on both sides keep the 7 from matching inside a record number such as 07
        // or a node name such as N7.
        std::string last = std::string("|7|");
        std::replace(last.begin(), last.end(), '|', '\x11');
        EXPECT_NE(got.find(last), std::string::npos) << "the value of the last slot";
    }
}

TEST_F(ZeldWriter, FailureLeavesTheTargetAsItWas) {
    // Blank form without a route from the start node.
    fmdtest::writeFile(dir / "out.fmd", "old");
    FmdHeader h = baseHeader();
    // The header announces no routes, so a full definition could be written from it but a blank
    // form could not.
    ASSERT_EQ(ZELDBEGINPUT(&h), 0);
    EXPECT_EQ(end(2, ZELD_EBLANKFORM), "old");
    EXPECT_EQ(var("lZELDErrno"), "0");

    // A target whose directory does not exist: the system call's errno.
    ASSERT_EQ(ZELDBEGINPUT(&h), 0);
    std::string name = (dir / "missing" / "x.fmd").string();
    EXPECT_EQ(ZELDENDPUT(name.data(), 1), ZELD_ESYSTEM);
    EXPECT_EQ(var("lZELDErrno"), std::to_string(ENOENT));
    EXPECT_EQ(var("szZELDFile"), "..\\zeldput.c");

    // No scratch file is left beside the target.
    size_t files = 0;
    // A regular file adds 1 to the sum. After the two failed writes only out.fmd, put there at the
    // start, may remain.
    for (auto &e : std::filesystem::directory_iterator(dir.path())) files += e.is_regular_file();
    EXPECT_EQ(files, 1u);
}

TEST_F(ZeldWriter, ReplacesTheTargetKeepingModeAndLinks) {
    fmdtest::writeFile(dir / "real.fmd", "old");
    // A newly created file would get its mode from the process defaults, so finding 0640
    // afterwards shows that the mode of the old file was carried over.
    ASSERT_EQ(::chmod((dir / "real.fmd").c_str(), 0640), 0);
    std::filesystem::create_symlink(dir / "real.fmd", dir / "link.fmd");
    FmdHeader h = baseHeader();
    ASSERT_EQ(ZELDBEGINPUT(&h), 0);
    // A blank-padded name, trimmed in the caller's buffer.
    char name[256];
    std::memset(name, ' ', sizeof name);
    std::string link = (dir / "link.fmd").string();
    std::memcpy(name, link.data(), link.size());
    // Blanks fill everything from the end of the path up to this terminator, so the name is usable
    // only once ZELDENDPUT has trimmed it.
    name[255] = '\0';
    ASSERT_EQ(ZELDENDPUT(name, 1), 0);
    EXPECT_EQ(std::string(name), link);
    // The link must survive and the new bytes must arrive in the file it points to. Replacing the
    // link itself would leave real.fmd with its old content.
    EXPECT_TRUE(std::filesystem::is_symlink(dir / "link.fmd"));
    EXPECT_EQ(fmdtest::readFile(dir / "real.fmd"), fmd(kBase));
    struct stat st;
    ASSERT_EQ(::stat((dir / "real.fmd").c_str(), &st), 0);
    // The mask drops the file type bits that st_mode also holds.
    EXPECT_EQ(st.st_mode & 07777, 0640u);
}

TEST_F(ZeldWriter, ATargetTheCallerMayNotWriteIsLeftWithStatus1) {
    // As a user whom modes bind, in a folder of that user's own.
    std::string why = zeltest::asUnprivileged([]() -> std::string {
        // The fixture's folder belongs to the user running the test, so the body makes its own, in
        // which only the mode of the file stands in the way.
        fmdtest::TempDir own;
        std::string name = (own / "def.fmd").string();
        fmdtest::writeFile(name, "old");
        ::chmod(name.c_str(), 0444);
        FmdHeader h = baseHeader();
        if (ZELDBEGINPUT(&h) != 0) return "begin failed";
        // Whoever may write to a folder can rename a new file over a read-only one, so this status
        // shows that the mode of the target itself is respected.
        int16_t rc = ZELDENDPUT(name.data(), 1);
        std::string out;
        // Problems are gathered instead of stopping at the first, so one run reports the status,
        // errno, content and mode together.
        if (rc != ZELD_ESYSTEM) out += "status " + std::to_string(rc) + "; ";
        if (var("lZELDErrno") != std::to_string(EACCES)) out += "errno " + var("lZELDErrno") + "; ";
        if (fmdtest::readFile(name) != "old") out += "the file was replaced; ";
        struct stat st;
        if (::stat(name.c_str(), &st) != 0 || (st.st_mode & 07777) != 0444) out += "its mode changed; ";
        return out;
    });
    EXPECT_EQ(why, "");
}

}  // namespace
