// The reader: sections, counted header members, keyed requests, the pad
// character, and files that are damaged or hostile.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <string>

#include "fmdtest.h"
#include "zeldlib.h"

namespace {

using fmdtest::fmd;
using fmdtest::text;

// Reads one of the library's variables as text; numbers such as lZELDErrno come back in decimal.
// The buffer is as wide as szZELDFile, the 256-byte file name.
std::string var(const char *name) {
    char buf[256];
    ZELDGETGLOBALVARIABLE(name, buf);
    return buf;
}

class ZeldReader : public ::testing::Test {
protected:
    // With an empty pad character the members are filled with NUL, which is what lets the tests
    // read them as C strings and compare whole records with zero.
    void SetUp() override { pad(""); }
    void TearDown() override {
        ZELDENDGET();
        pad("");
    }
    // The pad character is applied when a record is fetched, not when the file is loaded, so a
    // test may change it between two requests on the same file.
    static void pad(const char *c) { ZELDSETGLOBALVARIABLE("chZELDPadChar", c); }
    // Loads the bytes ('|' for the delimiter unless raw) and returns the status.
    int16_t load(const std::string &bytes, bool raw = false) {
        // The bytes are written in binary mode, so CR, LF and 0x1A reach the reader exactly as the
        // test spells them.
        fmdtest::writeFile(dir / "in.fmd", raw ? bytes : fmd(bytes));
        std::string name = (dir / "in.fmd").string();
        return ZELDBEGINGET(name.data());
    }
    // Uses EXPECT because gtest's ASSERT macros can only return from a void function.
    FmdHeader header() {
        FmdHeader h;
        EXPECT_EQ(ZELDGETHEADER(&h), 0);
        return h;
    }
    fmdtest::TempDir dir;
};

TEST_F(ZeldReader, SectionRules) {
    // Each record is a code, a field count and then that many fields. Here two node sections are
    // opened, OLD stands in the first and AFTER behind the closing record of the second, and the
    // two layouts lie outside any layout section.
    ASSERT_EQ(load("40|0001|9|41|0004|OLD|P|x|y|49|0000|"
                   "11|0007|L0|C|XLS||||WIN|"
                   "40|0001|2|41|0004|N1|P|c1|P1|41|0004|N2|R|c2|R1|49|0000|41|0004|AFTER|P|||"
                   "79|0000|11|0007|L1|R|EXE||||WIN|"),
              0);
    FmdNodeDef n;
    ASSERT_EQ(ZELDGETNODEDEF(0, &n), 0);  // the last opening record counts
    EXPECT_EQ(text(n.szNodeName), "N1");
    ASSERT_EQ(ZELDGETNODEDEF(1, &n), 0);
    EXPECT_EQ(text(n.szNodeType), "R");
    EXPECT_EQ(text(n.szNodeIs), "R1");
    EXPECT_EQ(ZELDGETNODEDEF(2, &n), ZELD_ENOITEM);  // after the closing record
    EXPECT_EQ(ZELDGETNODEDEF(-1, &n), ZELD_ENOITEM);
    // A request that finds nothing still writes the record: with the NUL pad every byte is zero,
    // so the R2-side data of the previous call does not linger.
    for (char c : std::string(reinterpret_cast<char *>(&n), sizeof n)) EXPECT_EQ(c, 0);

    FmdLayoutDef l;  // layouts anywhere, without a section
    ASSERT_EQ(ZELDGETLAYOUTDEF(0, &l), 0);
    EXPECT_EQ(text(l.szLayoutName), "L0");
    ASSERT_EQ(ZELDGETLAYOUTDEF(1, &l), 0);
    EXPECT_EQ(text(l.szExt), "EXE");
    EXPECT_EQ(ZELDGETLAYOUTDEF(2, &l), ZELD_ENOITEM);

    FmdFieldDef f;  // no field section at all
    EXPECT_EQ(ZELDGETFIELDDEF(0, &f), ZELD_ENOITEM);
    // Taken from the field of the opening record that counts, the second one, which says 2.
    EXPECT_EQ(header().sNumNode, 2);
    EXPECT_EQ(header().sNumField, 0);
}

TEST_F(ZeldReader, HeaderMembersAssignedAndCounted) {
    // The counts disagree with the records on purpose, to show where each header member comes
    // from. The first title record is there to be overridden by the second.
    ASSERT_EQ(load("00|0005|Old|||||00|0005|Title|FORMA001|N-7|ACTIVE|3|"
                   "01|0003|NODE1|NODE4|NODE5|02|0003|U|SN|CN|03|0002|Owner|Addr|"
                   "05|0002|-1|1|06|0001|MEMO|07|0003|CMT|||10|0001|2|13|0004|P|C|D|F|"
                   "30|0001|2|31|0011|A|2|STRING|5|lbl|||||v1||31|0009|B|0|DATE|10||||||39|0000|"
                   "60|0001|1|62|0000|62|0000|69|0000|"
                   "70|0001|5|71|0000|72|0004|R|0|A|B|73|0003|R|0|A|72|0003|R|1|A|79|0000|"
                   "20|0001|1|22|0000|29|0000|80|0001|4|"),
              0);
    FmdHeader h = header();
    EXPECT_EQ(text(h.szTitle), "Title");
    EXPECT_EQ(text(h.szFormID), "FORMA001");
    EXPECT_EQ(text(h.szFormNumber), "N-7");
    EXPECT_EQ(text(h.szStatus), "ACTIVE");
    EXPECT_EQ(h.sEvent, 3);
    EXPECT_EQ(text(h.szStartNode), "NODE1");
    // Record 01 has 3 fields; the first is the start node and the other 2 are end nodes.
    EXPECT_EQ(h.sNumTermNode, 2);
    EXPECT_EQ(text(h.szCurrentNodeID), "CN");
    EXPECT_EQ(text(h.szOwnerAddress), "Addr");
    EXPECT_EQ(h.sCannotIssue, -1);
    EXPECT_EQ(h.sIssueOption1, 1);
    // Record 05 carries only 2 of its 4 fields, so the last two options read as 0.
    EXPECT_EQ(h.sIssueOption2, 0);
    EXPECT_EQ(h.sIssueOption3, 0);
    EXPECT_EQ(text(h.szRejectComment), "MEMO");
    EXPECT_EQ(h.sRejectOption, 0);
    EXPECT_EQ(text(h.szCommentField), "CMT");
    // The count of record 07 less its one fixed field: 3 - 1 = 2, though both extra fields are
    // empty.
    EXPECT_EQ(h.sNumCommentField, 2);
    // Comes from the opening record of the section; no layout record is present.
    EXPECT_EQ(h.sNumLayout, 2);
    EXPECT_EQ(text(h.szIconFielName), "F");
    EXPECT_EQ(h.sNumField, 2);
    // Field A has 11 data fields, 9 fixed and 2 slots; B has 9 and so none.
    EXPECT_EQ(h.sNumInitialFieldValue, 2);  // every slot, empty or not
    EXPECT_EQ(h.sNumPerson, 1);
    // Actions have no count of their own in the file, so the two records 62 are counted.
    EXPECT_EQ(h.sNumAutoAction, 2);
    // The opening record claims 5 routes, but there is a single record 71.
    EXPECT_EQ(h.sNumControl, 1);  // counted from the route records
    // Field lists are summed over their records after the route name and ID: (4 - 2) + (3 - 2) =
    // 3.
    EXPECT_EQ(h.sNumMandatory, 3);
    EXPECT_EQ(h.sNumOptional, 1);
    EXPECT_EQ(h.sNumTenkiNode, 1);
    EXPECT_EQ(h.sNumTenkiField, 1);
    // Again the opening record's figure, with no condition record behind it.
    EXPECT_EQ(h.sNumCondition, 4);

    FmdFieldDef f;
    ASSERT_EQ(ZELDGETFIELDDEF(0, &f), 0);
    EXPECT_EQ(f.sArraySize, 2);
    EXPECT_EQ(f.sWidth, 5);
    // Of the two slots, "v1" and an empty one, just the first counts here, unlike in the header's
    // total.
    EXPECT_EQ(f.sNumValue, 1);
    EXPECT_EQ(text(f.szComment), "lbl");
}

TEST_F(ZeldReader, PadCharacterFill) {
    const std::string file =
        "50|0001|1|51|0007|PROG1|Run|a.exe|p|o|e|r|59|0000|"
        "20|0001|1|21|0004|TENKI1|T|FORMB001|Dest|29|0000|"
        "70|0001|1|71|0006|C1||Issue|N1|N2|1|79|0000|";
    // The same file is read under both pads. The records are short by one field where a member is
    // expected to be all padding.
    for (const char *padChar : {"", " "}) {
        SCOPED_TRACE(padChar);
        pad(padChar);
        // For the empty string this is its terminator, so p is NUL.
        const char p = padChar[0];
        ASSERT_EQ(load(file), 0);
        FmdProgramDef g;
        ASSERT_EQ(ZELDGETPROGRAMDEF(0, &g), 0);
        // Built with an explicit length, so the bytes behind the first NUL are compared too.
        std::string name(g.szProgramName, sizeof g.szProgramName);
        // The member is 16 wide: 5 letters and 11 pad characters.
        EXPECT_EQ(name, std::string("PROG1") + std::string(11, p));
        EXPECT_EQ(std::string(g.szExecuteServer, 256), std::string(256, p));  // lacking field
        FmdTenkiNode t;
        ASSERT_EQ(ZELDGETTENKINODE(0, &t), 0);
        EXPECT_EQ(std::string(t.szDestIssuer, 16), std::string(16, p));
        EXPECT_EQ(std::string(t.szDestTitle, 60), "Dest" + std::string(56, p));
        FmdControlDef r;
        ASSERT_EQ(ZELDGETCONTROLDEF(0, &r), 0);
        // The event comes from a record 74, and this route has none.
        EXPECT_EQ(std::string(r.szEvent, 16), std::string(16, p));
        // The ID field is empty in the file and reads as 0.
        EXPECT_EQ(r.sControlID, 0);
        EXPECT_EQ(r.sSelected, 0);
        EXPECT_EQ(std::string(r.szFromNode, 16), "N1" + std::string(14, p));
    }
}

TEST_F(ZeldReader, OverlongTextsKeepATerminatorWithNulPad) {
    ASSERT_EQ(load("40|0001|1|41|0004|ABCDEFGHIJKLMNOPQRS|P|c|d|49|0000|"), 0);
    FmdNodeDef n;
    ASSERT_EQ(ZELDGETNODEDEF(0, &n), 0);
    // The name has 19 letters for a 16-byte member: 15 are kept and the last byte stays NUL.
    EXPECT_EQ(std::string(n.szNodeName), "ABCDEFGHIJKLMNO");
    pad(" ");
    ASSERT_EQ(ZELDGETNODEDEF(0, &n), 0);
    // With a blank pad all 16 bytes hold text and no terminator follows, so the length has to be
    // given. The file was not loaded again.
    EXPECT_EQ(std::string(n.szNodeName, 16), "ABCDEFGHIJKLMNOP");
}

TEST_F(ZeldReader, KeyedRequestsAndCompanions) {
    // AMOUNT has three slots, the middle one empty, and EMPTY has none. Three routes share the
    // name CTL: two have ID 2, the third an empty ID.
    ASSERT_EQ(load("01|0002|N1|N2|30|0001|2|31|0012|AMOUNT|3|INTEGER|9|A|||||10||30|"
                   "31|0009|EMPTY|0|STRING|1||||||39|0000|"
                   "40|0001|2|41|0004|N1|P|a|P1|41|0004|N2|P|b|P2|49|0000|"
                   "70|0001|3|71|0006|CTL|2|x|N1|N2|1|72|0004|CTL|2|F1|F2|73|0003|CTL|2|F3|"
                   "74|0003|CTL|2|COND1|71|0006|CTL|2|y|N2|N1|1|"
                   "71|0006|CTL||z|N2|N1|0|72|0003|CTL|0|F9|79|0000|"),
              0);
    FmdFieldInitialValue v;
    // Trailing blanks in a key are ignored, so a caller may pass a blank-padded member as it is.
    ASSERT_EQ(ZELDGETFIELDINITIALVALUE("AMOUNT          ", 0, &v), 0);
    // Slots are requested from 0 but reported from 1.
    EXPECT_EQ(v.sArrayIndex, 1);
    EXPECT_EQ(text(v.szFieldName), "AMOUNT");
    EXPECT_EQ(text(v.szValue), "10");
    ASSERT_EQ(ZELDGETFIELDINITIALVALUE("AMOUNT", 1, &v), 0);  // empty slot
    EXPECT_EQ(v.szValue[0], 0);
    EXPECT_EQ(ZELDGETFIELDINITIALVALUE("AMOUNT", 3, &v), ZELD_ENOITEM);
    // An array size of 0 leaves no slot to ask for, which is not the same as a slot that is empty.
    EXPECT_EQ(ZELDGETFIELDINITIALVALUE("EMPTY", 0, &v), ZELD_ENOITEM);
    EXPECT_EQ(ZELDGETFIELDINITIALVALUE("NONE", 0, &v), ZELD_ENOITEM);
    EXPECT_EQ(std::string(v.szFieldName), "NONE");  // the key stays
    EXPECT_EQ(v.sArrayIndex, 0);

    FmdNodeDef n;
    ASSERT_EQ(ZELDGETNODEDEF(0, &n), 0);
    EXPECT_EQ(n.sTermNode, 0);  // field 0 of record 01 is the start node
    ASSERT_EQ(ZELDGETNODEDEF(1, &n), 0);
    // True is -1 in these flags: N2 is listed as an end node in record 01.
    EXPECT_EQ(n.sTermNode, -1);

    FmdControlDef r;
    // The lists are matched by name and ID, not by position: the first route gets F1, F2 and F3
    // although they are also the second's.
    for (int16_t i : {int16_t(0), int16_t(1)}) {  // same name and ID share companions
        ASSERT_EQ(ZELDGETCONTROLDEF(i, &r), 0);
        EXPECT_EQ(r.sMandatoryCount, 2);
        EXPECT_EQ(r.sOptionalCount, 1);
        EXPECT_EQ(text(r.szEvent), "COND1");
    }
    ASSERT_EQ(ZELDGETCONTROLDEF(2, &r), 0);
    EXPECT_EQ(r.sControlID, 0);
    // An empty route ID counts as 0, so this route owns the list that was written with ID 0.
    EXPECT_EQ(r.sMandatoryCount, 1);
    EXPECT_EQ(r.sOptionalCount, 0);
    EXPECT_EQ(r.szEvent[0], 0);

    FmdFieldRef f;
    ASSERT_EQ(ZELDGETMANDATORYFIELD("CTL   ", 2, 1, &f), 0);
    EXPECT_EQ(f.sControlID, 2);
    EXPECT_EQ(text(f.szControlName), "CTL");
    EXPECT_EQ(text(f.szFieldName), "F2");
    // F1 and F2 are items 0 and 1, so item 2 is past the end.
    EXPECT_EQ(ZELDGETMANDATORYFIELD("CTL", 2, 2, &f), ZELD_ENOITEM);
    ASSERT_EQ(ZELDGETMANDATORYFIELD("CTL", 0, 0, &f), 0);
    EXPECT_EQ(text(f.szFieldName), "F9");
    EXPECT_EQ(ZELDGETMANDATORYFIELD("CTL", 1, 0, &f), ZELD_ENOITEM);
    ASSERT_EQ(ZELDGETOPTIONALFIELD("CTL", 2, 0, &f), 0);
    EXPECT_EQ(text(f.szFieldName), "F3");
    EXPECT_EQ(ZELDGETOPTIONALFIELD("CTL", 0, 0, &f), ZELD_ENOITEM);
    // A null name is answered like an unknown route, not with ZELD_ENULL.
    EXPECT_EQ(ZELDGETOPTIONALFIELD(nullptr, 0, 0, &f), ZELD_ENOITEM);
}

TEST_F(ZeldReader, BlankFormHasNoFields) {
    ASSERT_EQ(load("00|0005|Expense|FORMA001||BLANK||02|0003|U|||04|0003||||"
                   "30|0001|1|32|0004|F1|1|R|v|39|0000|"),
              0);
    FmdHeader h = header();
    EXPECT_EQ(text(h.szStatus), "BLANK");
    EXPECT_EQ(text(h.szFormID), "FORMA001");
    // The section announces one field, but blank-form fields are records 32, which neither
    // ZELDGETFIELDDEF nor the count of initial values takes in.
    EXPECT_EQ(h.sNumField, 1);
    EXPECT_EQ(h.sNumInitialFieldValue, 0);
    FmdFieldDef f;
    EXPECT_EQ(ZELDGETFIELDDEF(0, &f), ZELD_ENOITEM);
}

TEST_F(ZeldReader, TextModeAndDamagedFiles) {
    struct Case {
        const char *what;
        std::string bytes;
        std::string title;  // header title after loading
        int16_t nodes;      // node items found
    };
    // The 0x1A literal is split in two because a hex escape swallows every hex digit after it, and
    // "40" would become part of it. In the case with count 0099 the title record's 5 fields take
    // in T, 40, 0001, 1 and 41, so no node section is ever opened and no node is found.
    const Case cases[] = {
        {"CR LF reads as LF, lone CR kept", "00|0005|a\r\r\nb\rc|||||40|0001|1|41|0004|N|P|||49|0000|", "a\r\nb\rc", 1},
        {"0x1A ends the data",
         "00|0005|T|||||\x1A"
         "40|0001|1|41|0004|N|P|||49|0000|",
         "T", 0},
        {"count larger than the fields that follow", "00|0005|T|40|0001|1|41|0099|N|P", "T", 0},
        {"count larger, node section unclosed", "40|0001|1|41|0009|N|P|||", "", 1},
        {"negative count", "00|-005|40|0001|1|41|-4|N|P|||49|0000|", "", 1},
        {"no final delimiter", "00|0005|Title", "Title", 0},
        {"trailing byte not indexed", "00|0005|T|||||\n", "T", 0},
        {"only a delimiter", "|", "", 0},
        {"empty file", "", "", 0},
        {"not digits at all", "xx|yy|zz|", "", 0},
        {"huge numbers saturate", "00|0005|T|||||40|0001|99999999999|41|0004|N|P|||49|0000|", "T", 1},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        // The delimiters are converted here, so load is told to write the bytes as they are.
        ASSERT_EQ(load(fmd(c.bytes), true), 0);
        EXPECT_EQ(text(header().szTitle), c.title);
        FmdNodeDef n;
        int16_t found = 0;
        while (ZELDGETNODEDEF(found, &n) == 0) ++found;
        // Counted by asking until a request fails, because the header would only repeat what the
        // section claims.
        EXPECT_EQ(found, c.nodes);
    }
    ASSERT_EQ(load("40|0001|99999999999|"), 0);
    // Clamped to the largest value of a 16-bit member, even with no node in the file.
    EXPECT_EQ(header().sNumNode, 32767);

    // A record promising more fields than it has reads the missing ones as empty.
    ASSERT_EQ(load("50|0001|1|51|0008|PROG1|Run"), 0);
    FmdProgramDef g;
    ASSERT_EQ(ZELDGETPROGRAMDEF(0, &g), 0);
    EXPECT_EQ(text(g.szComment), "Run");
    EXPECT_EQ(g.szExecutable[0], 0);
}

TEST_F(ZeldReader, BeginGetStatusesAndErrorVariables) {
    std::string missing = (dir / "missing.fmd").string();
    // A FIFO is no definition file: refused at once, not waited on.
    std::string fifo = (dir / "fifo.fmd").string();
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    // If opening the FIFO did block for want of a writer, the alarm would end the test program
    // after 30 seconds instead of letting it hang. It is cancelled right after the call.
    alarm(30);
    EXPECT_EQ(ZELDBEGINGET(fifo.data()), ZELD_ENOFILE);
    alarm(0);
    EXPECT_EQ(ZELDBEGINGET(missing.data()), ZELD_ENOFILE);
    EXPECT_EQ(var("lZELDErrno"), "2");
    EXPECT_EQ(var("szZELDFile"), "..\\zeldget.c");
    // The line number may move with the library's source, so it only has to be set.
    EXPECT_NE(var("lZELDLine"), "0");
    // A failed load leaves an empty state, from which the header can still be read with status 0.
    FmdHeader h = header();  // does not clear the variables
    EXPECT_EQ(h.sNumNode, 0);
    EXPECT_EQ(var("lZELDErrno"), "2");
    FmdNodeDef n;
    EXPECT_EQ(ZELDGETNODEDEF(0, &n), ZELD_ENOITEM);  // clears them
    EXPECT_EQ(var("lZELDErrno"), "0");
    EXPECT_EQ(var("lZELDLine"), "0");
    EXPECT_EQ(var("szZELDFile"), "");

    // A null name is refused with a status of its own and leaves no system error behind.
    EXPECT_EQ(ZELDBEGINGET(nullptr), ZELD_ENULL);
    EXPECT_EQ(var("lZELDErrno"), "0");
    std::string d = dir.path().string();
    EXPECT_EQ(ZELDBEGINGET(d.data()), ZELD_ESYSTEM);
    EXPECT_EQ(var("lZELDErrno"), std::to_string(EISDIR));

    // The old 32 KB limit is gone: a definition of any size the writer makes loads.
    std::string big = "00|0005|T|||||40|0001|3000|";
    for (int i = 0; i < 3000; ++i) big += "41|0004|NODE" + std::to_string(i) + "|P|caption|PERSON|";
    big += "49|0000|";
    // Makes sure the generated file really passes the size in question, or the load below would
    // prove nothing.
    ASSERT_GT(big.size(), 32768u);
    ASSERT_EQ(load(big), 0);
    ASSERT_EQ(ZELDGETNODEDEF(2999, &n), 0);
    EXPECT_EQ(text(n.szNodeName), "NODE2999");

    // Too large to be a definition at all.
    {
        int fd = ::open((dir / "huge.fmd").c_str(), O_CREAT | O_WRONLY | O_TRUNC, 0600);
        ASSERT_GE(fd, 0);
        // Extends the file to 67,108,865 bytes, one more than 64 MB, without writing any data.
        ASSERT_EQ(::ftruncate(fd, (64 << 20) + 1), 0);
        ::close(fd);
    }
    std::string huge = (dir / "huge.fmd").string();
    EXPECT_EQ(ZELDBEGINGET(huge.data()), ZELD_ETOOLARGE);
    EXPECT_EQ(var("lZELDErrno"), "0");
    // A refused load also drops the 3000 nodes read before it.
    EXPECT_EQ(ZELDGETNODEDEF(0, &n), ZELD_ENOITEM);  // the earlier file is gone

    // Counts that no 16-bit member can hold.
    EXPECT_EQ(load("31|32768|"), ZELD_ETOOLARGE);
    std::string many;
    // One action record more than 32767, the most a 16-bit count can hold.
    for (int i = 0; i < 32768; ++i) many += "62|0000|";
    EXPECT_EQ(load(many), ZELD_ETOOLARGE);
    // Each record lists 9999 - 2 = 9997 fields. Three of them make 29991, which would still fit;
    // the fourth brings the sum to 39988.
    EXPECT_EQ(load("72|9999|R|0|" + std::string(9997, '|') + "72|9999|R|0|" + std::string(9997, '|') + "72|9999|R|0|" +
                   std::string(9997, '|') + "72|9999|R|0|" + std::string(9997, '|')),
              ZELD_ETOOLARGE);
}

TEST_F(ZeldReader, EndGetEmptiesTheState) {
    ASSERT_EQ(load("00|0005|T|||||40|0001|1|41|0004|N|P|||49|0000|"), 0);
    EXPECT_EQ(ZELDENDGET(), 0);
    FmdHeader h = header();
    // After the state is emptied the header request still succeeds and gives zeros throughout.
    for (char c : std::string(reinterpret_cast<char *>(&h), sizeof h)) ASSERT_EQ(c, 0);
    FmdNodeDef n;
    EXPECT_EQ(ZELDGETNODEDEF(0, &n), ZELD_ENOITEM);
    EXPECT_EQ(ZELDGETHEADER(nullptr), ZELD_ENULL);
}

}  // namespace
