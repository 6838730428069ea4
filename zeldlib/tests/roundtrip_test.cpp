// Every record kind put, written, read back and compared member by member,
// through the library loaded by file name, as the designer binds it.
#include <gtest/gtest.h>

#include <dlfcn.h>

#include <string>

#include "fmdtest.h"
#include "zeldlib.h"

namespace {

using fmdtest::set;

// The complete list of names that must be exported, including ones the round trip never calls. A
// new export has to be added here to be checked.
const char *const kExports[] = {"ZELDSETGLOBALVARIABLE",
                                "ZELDGETGLOBALVARIABLE",
                                "ZELDGETVALUE",
                                "ZELDPAD",
                                "ZELDPADCHAR",
                                "ZELDTRIM",
                                "ZELDSTRLEN",
                                "ZELDSTRCMP",
                                "ZELDSTRCPY",
                                "ZELDSTRNCPY",
                                "ZELDMEMSET",
                                "ZELDMEMCPY",
                                "ZELDTRANSLATE",
                                "ZELDBEGINGET",
                                "ZELDENDGET",
                                "ZELDGETHEADER",
                                "ZELDGETFIELDDEF",
                                "ZELDGETFIELDINITIALVALUE",
                                "ZELDGETNODEDEF",
                                "ZELDGETCONTROLDEF",
                                "ZELDGETPROGRAMDEF",
                                "ZELDGETPERSONDEF",
                                "ZELDGETAUTOACTION",
                                "ZELDGETTENKINODE",
                                "ZELDGETTENKIFLD",
                                "ZELDGETMANDATORYFIELD",
                                "ZELDGETOPTIONALFIELD",
                                "ZELDGETCONDITIONDEF",
                                "ZELDGETLAYOUTDEF",
                                "ZELDBEGINPUT",
                                "ZELDENDPUT",
                                "ZELDPUTFIELDDEF",
                                "ZELDPUTFIELDINITIALVALUE",
                                "ZELDPUTNODEDEF",
                                "ZELDPUTCONTROLDEF",
                                "ZELDPUTPROGRAMDEF",
                                "ZELDPUTPERSONDEF",
                                "ZELDPUTAUTOACTION",
                                "ZELDPUTTENKINODE",
                                "ZELDPUTTENKIFLD",
                                "ZELDPUTMANDATORYFIELD",
                                "ZELDPUTOPTIONALFIELD",
                                "ZELDPUTCONDITIONDEF",
                                "ZELDPUTLAYOUTDEF",
                                "ZELDCALCPATH"};

// The exports the round trip calls, bound by name.
struct Api {
// Takes the pointer type from the header's declaration, so a changed signature carries over by
// itself. The leading :: is needed because the member has the same name as the function. decltype
// does not evaluate its operand, so this creates no link-time reference to the library.
#define ZELD_FN(name) decltype(&::name) name = nullptr
    // Each member here needs a matching BIND line in SetUpTestSuite; without one it stays null and
    // calling it would crash.
    ZELD_FN(ZELDSETGLOBALVARIABLE);
    ZELD_FN(ZELDGETGLOBALVARIABLE);
    ZELD_FN(ZELDBEGINGET);
    ZELD_FN(ZELDENDGET);
    ZELD_FN(ZELDGETHEADER);
    ZELD_FN(ZELDGETFIELDDEF);
    ZELD_FN(ZELDGETFIELDINITIALVALUE);
    ZELD_FN(ZELDGETNODEDEF);
    ZELD_FN(ZELDGETCONTROLDEF);
    ZELD_FN(ZELDGETPROGRAMDEF);
    ZELD_FN(ZELDGETPERSONDEF);
    ZELD_FN(ZELDGETAUTOACTION);
    ZELD_FN(ZELDGETTENKINODE);
    ZELD_FN(ZELDGETTENKIFLD);
    ZELD_FN(ZELDGETMANDATORYFIELD);
    ZELD_FN(ZELDGETOPTIONALFIELD);
    ZELD_FN(ZELDGETCONDITIONDEF);
    ZELD_FN(ZELDGETLAYOUTDEF);
    ZELD_FN(ZELDBEGINPUT);
    ZELD_FN(ZELDENDPUT);
    ZELD_FN(ZELDPUTFIELDDEF);
    ZELD_FN(ZELDPUTFIELDINITIALVALUE);
    ZELD_FN(ZELDPUTNODEDEF);
    ZELD_FN(ZELDPUTCONTROLDEF);
    ZELD_FN(ZELDPUTPROGRAMDEF);
    ZELD_FN(ZELDPUTPERSONDEF);
    ZELD_FN(ZELDPUTAUTOACTION);
    ZELD_FN(ZELDPUTTENKINODE);
    ZELD_FN(ZELDPUTTENKIFLD);
    ZELD_FN(ZELDPUTMANDATORYFIELD);
    ZELD_FN(ZELDPUTOPTIONALFIELD);
    ZELD_FN(ZELDPUTCONDITIONDEF);
    ZELD_FN(ZELDPUTLAYOUTDEF);
#undef ZELD_FN
};

// The library is loaded once for the whole suite, and its handle and function table are shared by
// the tests. The scratch directory is new for each test.
class ZeldRoundTrip : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        // The directory that holds the built library must be given in the environment, otherwise
        // the suite fails here.
        const char *bin = std::getenv("ZEL_BIN_DIR");
        ASSERT_NE(bin, nullptr);
        // RTLD_NOW resolves function references at load time, so an unresolved one fails here and
        // not in the middle of a test. RTLD_LOCAL keeps the library's symbols from serving later
        // loaded objects.
        handle = dlopen((std::string(bin) + "/libzeldlib.so").c_str(), RTLD_NOW | RTLD_LOCAL);
        ASSERT_NE(handle, nullptr) << dlerror();
// One name serves as both the member and the symbol looked up. dlsym gives null for a missing
// symbol, and ExportsExactlyTheTable reports such a name.
#define BIND(name) api.name = reinterpret_cast<decltype(api.name)>(dlsym(handle, #name))
        BIND(ZELDSETGLOBALVARIABLE);
        BIND(ZELDGETGLOBALVARIABLE);
        BIND(ZELDBEGINGET);
        BIND(ZELDENDGET);
        BIND(ZELDGETHEADER);
        BIND(ZELDGETFIELDDEF);
        BIND(ZELDGETFIELDINITIALVALUE);
        BIND(ZELDGETNODEDEF);
        BIND(ZELDGETCONTROLDEF);
        BIND(ZELDGETPROGRAMDEF);
        BIND(ZELDGETPERSONDEF);
        BIND(ZELDGETAUTOACTION);
        BIND(ZELDGETTENKINODE);
        BIND(ZELDGETTENKIFLD);
        BIND(ZELDGETMANDATORYFIELD);
        BIND(ZELDGETOPTIONALFIELD);
        BIND(ZELDGETCONDITIONDEF);
        BIND(ZELDGETLAYOUTDEF);
        BIND(ZELDBEGINPUT);
        BIND(ZELDENDPUT);
        BIND(ZELDPUTFIELDDEF);
        BIND(ZELDPUTFIELDINITIALVALUE);
        BIND(ZELDPUTNODEDEF);
        BIND(ZELDPUTCONTROLDEF);
        BIND(ZELDPUTPROGRAMDEF);
        BIND(ZELDPUTPERSONDEF);
        BIND(ZELDPUTAUTOACTION);
        BIND(ZELDPUTTENKINODE);
        BIND(ZELDPUTTENKIFLD);
        BIND(ZELDPUTMANDATORYFIELD);
        BIND(ZELDPUTOPTIONALFIELD);
        BIND(ZELDPUTCONDITIONDEF);
        BIND(ZELDPUTLAYOUTDEF);
#undef BIND
    }
    // The pointers in api lead into the library, so they must not be called after it is closed.
    static void TearDownTestSuite() {
        if (handle) dlclose(handle);
        handle = nullptr;
    }
    // Static because the suite-level functions run without a fixture object.
    static void *handle;
    static Api api;
    fmdtest::TempDir dir;
};
void *ZeldRoundTrip::handle = nullptr;
Api ZeldRoundTrip::api;

// Gives the raw bytes of a value, including those behind a terminator, so a comparison also covers
// the padding.
template <class T>
std::string bytes(const T &v) {
    return std::string(reinterpret_cast<const char *>(&v), sizeof v);
}
// Expects locals called got and want in the calling scope. It compares every byte of the member
// and names the member on failure, and the test goes on, so one run shows all differences.
#define SAME(m) EXPECT_EQ(bytes(got.m), bytes(want.m)) << #m

// Clears the entire storage, padding between members included. T must be a plain data type for
// this to be valid.
template <class T>
T zeroed() {
    T v;
    std::memset(&v, 0, sizeof v);
    return v;
}

// A definition as the designer holds it: texts blank-padded, Shift-JIS and
// line breaks in captions.
struct Definition {
    // Starting from zero means that members the constructor leaves alone have a known value to
    // compare with.
    FmdHeader header = zeroed<FmdHeader>();
    FmdFieldDef fields[2] = {zeroed<FmdFieldDef>(), zeroed<FmdFieldDef>()};
    // Both values belong to AMOUNT; DUE gets none.
    FmdFieldInitialValue initials[2] = {zeroed<FmdFieldInitialValue>(), zeroed<FmdFieldInitialValue>()};
    FmdNodeDef nodes[3] = {zeroed<FmdNodeDef>(), zeroed<FmdNodeDef>(), zeroed<FmdNodeDef>()};
    FmdControlDef routes[2] = {zeroed<FmdControlDef>(), zeroed<FmdControlDef>()};
    FmdPersonDef person = zeroed<FmdPersonDef>();
    FmdAutoAction action = zeroed<FmdAutoAction>();
    FmdProgramDef program = zeroed<FmdProgramDef>();
    FmdTenkiNode tenki = zeroed<FmdTenkiNode>();
    FmdTenkiFld tenkiField = zeroed<FmdTenkiFld>();
    FmdLayoutDef layout = zeroed<FmdLayoutDef>();
    // Mandatory and optional fields share one record type, and only the call they are passed to
    // tells them apart.
    FmdFieldRef mandatory = zeroed<FmdFieldRef>();
    FmdFieldRef optional = zeroed<FmdFieldRef>();
    FmdConditionDef condition = zeroed<FmdConditionDef>();

    // Builds a definition whose parts refer to each other by name: routes to nodes, nodes to the
    // person, program and tenki records, field references to routes. Changing a name or a number
    // in one place means changing it in the others.
    Definition() {
        FmdHeader &h = header;
        h.sCannotIssue = -1;
        // These numbers must agree with the arrays above and with the put calls in
        // EveryRecordKindComesBack.
        h.sNumField = 2;
        // The number of values put, which differs from the number of slots that the reader
        // reports.
        h.sNumInitialFieldValue = 2;
        h.sNumNode = 3;
        h.sNumControl = 2;
        h.sNumPerson = 1;
        h.sNumProgram = 1;
        h.sNumMandatory = 1;
        h.sNumOptional = 1;
        h.sNumCondition = 1;
        h.sNumLayout = 1;
        h.sNumTenkiNode = 1;
        h.sNumTenkiField = 1;
        h.sNumAutoAction = 1;
        h.sRejectOption = 2;
        h.sIssueOption1 = 1;
        // Option 2 is left at 0 between two set options, so a swap of neighbours would show.
        h.sIssueOption3 = 1;
        // NODE2 and NODE3, the nodes given sTermNode -1 below.
        h.sNumTermNode = 2;
        set(h.szFormID, "FORMA001");
        set(h.szTitle, "\x8c\x6f\x94\xef\x90\xbf\x8b\x81");
        set(h.szFormNumber, "0001");
        set(h.szStatus, "ACTIVE");
        set(h.szStartNode, "NODE1");
        set(h.szServerUserID, "OPOGVLAY");
        set(h.szServerNodeID, "SN");
        set(h.szCurrentNodeID, "CN");
        set(h.szOwnerName, "Owner");
        set(h.szOwnerAddress, "owner@example\r\nsecond line");
        set(h.szRejectComment, "MEMO");
        set(h.szCommentField, "CMT");
        set(h.szIconPlace, "IP");
        set(h.szIconCabinet, "IC");
        set(h.szIconDrawer, "ID");
        set(h.szIconFielName, "IF");

        set(fields[0].szFieldName, "AMOUNT");
        // Three slots, of which the first and third get a value.
        fields[0].sArraySize = 3;
        set(fields[0].szType, "INTEGER");
        fields[0].sWidth = 9;
        set(fields[0].szComment, "\x8b\xe0\x8a\x7a");
        set(fields[0].szFromValue, "0");
        set(fields[0].szToValue, "99999");
        set(fields[0].szFieldItem7, "i7");
        set(fields[0].szFieldItem8, "i8");
        // The filled slots, not the array size of 3.
        fields[0].sNumValue = 2;
        set(fields[1].szFieldName, "DUE");
        fields[1].sArraySize = 1;
        set(fields[1].szType, "DATE");
        fields[1].sWidth = 10;
        set(fields[1].szFromValue, "19900101000000");
        set(initials[0].szFieldName, "AMOUNT");
        // Positions in the record count from 1.
        initials[0].sArrayIndex = 1;
        set(initials[0].szValue, "100");
        set(initials[1].szFieldName, "AMOUNT");
        // Skips position 2, so the file has to keep an empty slot for the second value to come
        // back in the right place. The value itself has 1023 characters, to cover a long text.
        initials[1].sArrayIndex = 3;
        set(initials[1].szValue, std::string(1023, 'v'));

        // Each kind goes with the name at the same place in the next array: P with PERSON1, R with
        // PROGRAM1, T with TENKI1. Those names are defined by the records further down.
        const char *kinds[] = {"P", "R", "T"};
        const char *is[] = {"PERSON1", "PROGRAM1", "TENKI1"};
        for (int i = 0; i < 3; ++i) {
            FmdNodeDef &n = nodes[i];
            set(n.szNodeName, "NODE" + std::to_string(i + 1));
            set(n.szNodeType, kinds[i]);
            set(n.szComment, std::string("Node ") + kinds[i]);
            set(n.szNodeIs, is[i]);
            // NODE1 is the start node and gets 0, the other two are terminal nodes and get -1.
            n.sTermNode = i == 0 ? 0 : -1;
            // This and the next three members are given values other than 0 so that the test can
            // show they come back as 0.
            n.sLevel = 4;
            n.sColumn = 5;
            n.sSibling = 6;
            n.sSelected = 1;
            n.sMark = 7;  // not stored
        }
        // Two routes leave NODE1: CONTROL1 with ID 0 goes to NODE2, and CONTROL2 with ID 1 goes to
        // NODE3.
        for (int i = 0; i < 2; ++i) {
            FmdControlDef &r = routes[i];
            set(r.szControlName, "CONTROL" + std::to_string(i + 1));
            r.sControlID = int16_t(i);
            set(r.szComment, i ? "Approve" : "Issue");
            set(r.szFromNode, "NODE1");
            set(r.szToNode, "NODE" + std::to_string(i + 2));
            // Differs between the routes, 1 and 2, so a mix-up of the two would be noticed.
            r.sSynchro = int16_t(i + 1);
            // Lane, selection and row are non-zero for the same purpose as the node positions: the
            // reader must return 0 for them.
            r.sLane = 2;
            r.sSelected = 1;
            r.sRow = 3;
            r.sAreaNo = 4;  // not stored
        }
        set(routes[0].szEvent, "");
        set(routes[1].szEvent, "COND1");
        set(fields[1].szComment, "");
        set(fields[1].szToValue, "");
        set(fields[1].szFieldItem7, "");
        set(fields[1].szFieldItem8, "");
        set(mandatory.szControlName, "CONTROL1");
        // Name and ID together form the key, so both must equal those of the first route.
        mandatory.sControlID = 0;
        set(mandatory.szFieldName, "AMOUNT");
        set(optional.szControlName, "CONTROL2");
        // Points to the second route, so each route has a companion of one sort and none of the
        // other.
        optional.sControlID = 1;
        set(optional.szFieldName, "DUE");
        // What the reader should count for the routes: one mandatory field for the first, one
        // optional field for the second.
        routes[0].sMandatoryCount = 1;
        routes[1].sOptionalCount = 1;

        person.sLevel = 3;
        set(person.szPersonName, "PERSON1");
        set(person.szComment, "Chief");
        set(person.szUserID, "chief/acme");
        set(person.szNodeID, "NID");
        set(person.szManageOf, "PERSON9");
        // Four different numbers, so that swapped members cannot pass unnoticed.
        action.sActionKind = 3;
        action.sTimeKind = 2;
        action.sTimeUnit = 1;
        action.sTimeValue = 24;
        set(action.szPersonName, "PERSON1");
        set(action.szTarget, "NODE3");
        set(action.szFieldName, "NODE2");
        set(program.szProgramName, "PROGRAM1");
        set(program.szComment, "Batch");
        set(program.szExecutable, "/opt/run");
        set(program.szParameter, "-x");
        set(program.szStdout, "out");
        set(program.szStderr, "err");
        set(program.szResult, "res");
        set(program.szExecuteServer, "exec1");
        set(tenki.szTenkiName, "TENKI1");
        set(tenki.szComment, "Post");
        set(tenki.szDestFormID, "FORMB001");
        set(tenki.szDestTitle, "Dest");
        set(tenki.szDestIssuer, "NODE2");
        set(tenkiField.szTenkiName, "TENKI1");
        set(tenkiField.szSourceKind, "F");
        set(tenkiField.szSource, "AMOUNT");
        set(tenkiField.szSourceComment, "Amount");
        set(tenkiField.szTargetField, "TOTAL");
        set(tenkiField.szTargetComment, "Total");
        set(tenkiField.szTargetType, "INTEGER");
        set(layout.szLayoutName, "LAYOUT1");
        set(layout.szPlace, "C");
        set(layout.szExt, "XLS");
        set(layout.szCabinet, "cab");
        set(layout.szDrawer, "drw");
        set(layout.szLayoutFile, "/l/a.xls");
        set(layout.szLayoutKind, "WIN");
        // A number stored in the record itself, separate from the position 0 at which the
        // condition is put and requested.
        condition.sIndex = 1;
        set(condition.szConditionName, "COND1");
        set(condition.szComment, "c");
        set(condition.szTargetField, "AMOUNT");
        set(condition.szOperator, ">=");
        set(condition.szValue, "500");
    }
};

// Looks up every listed name, then checks a few that must stay hidden: internal variables, which
// callers reach through the get and set calls, and a mixed-case spelling of an export.
TEST_F(ZeldRoundTrip, ExportsExactlyTheTable) {
    for (const char *name : kExports) EXPECT_NE(dlsym(handle, name), nullptr) << name;
    for (const char *name : {"lZELDErrno", "chZELDPadChar", "szZELDFile", "ZELDBeginGet"})
        EXPECT_EQ(dlsym(handle, name), nullptr) << name;
}

// Puts the whole definition, writes it to a file, loads that file and compares each kind of
// record. Where the reader is meant to return something other than what was put, the expected copy
// is changed before the comparison.
TEST_F(ZeldRoundTrip, EveryRecordKindComesBack) {
    Definition d;
    const Api &a = api;
    // Opens the put sequence; the header goes in first, the records follow, and ZELDENDPUT closes
    // it.
    ASSERT_EQ(a.ZELDBEGINPUT(&d.header), 0);
    // The puts are fatal on failure, since comparing a partly built definition would only add
    // misleading errors.
    for (int i = 0; i < 2; ++i) ASSERT_EQ(a.ZELDPUTFIELDDEF(i, &d.fields[i]), 0);
    for (int i = 0; i < 2; ++i) ASSERT_EQ(a.ZELDPUTFIELDINITIALVALUE(i, &d.initials[i]), 0);
    for (int i = 0; i < 3; ++i) ASSERT_EQ(a.ZELDPUTNODEDEF(i, &d.nodes[i]), 0);
    for (int i = 0; i < 2; ++i) ASSERT_EQ(a.ZELDPUTCONTROLDEF(i, &d.routes[i]), 0);
    ASSERT_EQ(a.ZELDPUTPERSONDEF(0, &d.person), 0);
    ASSERT_EQ(a.ZELDPUTAUTOACTION(0, &d.action), 0);
    ASSERT_EQ(a.ZELDPUTPROGRAMDEF(0, &d.program), 0);
    ASSERT_EQ(a.ZELDPUTTENKINODE(0, &d.tenki), 0);
    ASSERT_EQ(a.ZELDPUTTENKIFLD(0, &d.tenkiField), 0);
    ASSERT_EQ(a.ZELDPUTLAYOUTDEF(0, &d.layout), 0);
    // Companions are put by their own position; the route they belong to is found from the name
    // and ID inside the record.
    ASSERT_EQ(a.ZELDPUTMANDATORYFIELD(0, &d.mandatory), 0);
    ASSERT_EQ(a.ZELDPUTOPTIONALFIELD(0, &d.optional), 0);
    ASSERT_EQ(a.ZELDPUTCONDITIONDEF(0, &d.condition), 0);
    std::string name = (dir / "def.fmd").string();
    // The file name is first given here, so the file can exist only after this call.
    ASSERT_EQ(a.ZELDENDPUT(name.data(), 1), 0);

    // The designer's pad character: every text comes back as it was put.
    ASSERT_EQ(a.ZELDSETGLOBALVARIABLE("chZELDPadChar", " "), 0);
    ASSERT_EQ(a.ZELDBEGINGET(name.data()), 0);
    {
        // got is not initialised, so the library has to fill each member compared. Going member by
        // member also keeps padding between members out of the comparison.
        FmdHeader got, want = d.header;
        want.sEvent = 0;
        // AMOUNT has 3 slots and DUE has 1, so 3 + 1 = 4, although only 2 values were put.
        want.sNumInitialFieldValue = 4;  // every slot of every field
        ASSERT_EQ(a.ZELDGETHEADER(&got), 0);
        SAME(sCannotIssue);
        SAME(sEvent);
        SAME(sNumField);
        SAME(sNumInitialFieldValue);
        SAME(sNumNode);
        SAME(sNumControl);
        SAME(sNumPerson);
        SAME(sNumProgram);
        SAME(sNumMandatory);
        SAME(sNumOptional);
        SAME(sNumCondition);
        SAME(sNumTermNode);
        // Stays 0, because CMT is the only comment field and the number covers those behind it.
        SAME(sNumCommentField);
        SAME(sNumLayout);
        SAME(szFormID);
        SAME(szTitle);
        SAME(szFormNumber);
        SAME(szStatus);
        SAME(szStartNode);
        SAME(szServerUserID);
        SAME(szServerNodeID);
        SAME(szCurrentNodeID);
        SAME(szOwnerName);
        SAME(szOwnerAddress);
        SAME(szRejectComment);
        SAME(szCommentField);
        SAME(szIconPlace);
        SAME(szIconCabinet);
        SAME(szIconDrawer);
        SAME(szIconFielName);
        SAME(sRejectOption);
        SAME(sNumTenkiNode);
        SAME(sNumTenkiField);
        SAME(sIssueOption1);
        SAME(sIssueOption2);
        SAME(sIssueOption3);
        SAME(sNumAutoAction);
    }
    // The empty texts of DUE were set to blanks, not left as zeros, because with a blank pad an
    // empty text comes back as blanks and every byte is compared.
    for (int i = 0; i < 2; ++i) {
        FmdFieldDef got, want = d.fields[i];
        // AMOUNT has values in positions 1 and 3, so 2; DUE has none.
        want.sNumValue = i == 0 ? 2 : 0;
        ASSERT_EQ(a.ZELDGETFIELDDEF(i, &got), 0);
        SAME(sArraySize);
        SAME(sWidth);
        SAME(sNumValue);
        SAME(szFieldName);
        SAME(szType);
        SAME(szComment);
        SAME(szFromValue);
        SAME(szToValue);
        SAME(szFieldItem7);
        SAME(szFieldItem8);
    }
    for (int i = 0; i < 2; ++i) {
        const FmdFieldInitialValue &want = d.initials[i];
        FmdFieldInitialValue got;
        // Turns the stored position into the request's index, which counts from 0: 1 becomes 0 and
        // 3 becomes 2. The empty position between them is not requested.
        ASSERT_EQ(a.ZELDGETFIELDINITIALVALUE("AMOUNT", int16_t(want.sArrayIndex - 1), &got), 0);
        SAME(sArrayIndex);
        SAME(szFieldName);
        SAME(szValue);
    }
    for (int i = 0; i < 3; ++i) {
        FmdNodeDef got, want = d.nodes[i];
        // The layout members were put with other values, so a 0 here proves that the reader clears
        // them.
        want.sLevel = want.sColumn = want.sSibling = want.sSelected = want.sMark = 0;
        ASSERT_EQ(a.ZELDGETNODEDEF(i, &got), 0);
        // Must survive although the other numbers do not: 0 for NODE1, -1 for NODE2 and NODE3.
        SAME(sTermNode);
        SAME(sLevel);
        SAME(sColumn);
        SAME(sSibling);
        SAME(sSelected);
        SAME(sMark);
        SAME(szNodeName);
        SAME(szNodeType);
        SAME(szComment);
        SAME(szNodeIs);
    }
    for (int i = 0; i < 2; ++i) {
        FmdControlDef got, want = d.routes[i];
        // Only these four are lost; the ID, the synchro value and the companion counts must come
        // back.
        want.sLane = want.sSelected = want.sRow = want.sAreaNo = 0;
        ASSERT_EQ(a.ZELDGETCONTROLDEF(i, &got), 0);
        SAME(sControlID);
        SAME(sSynchro);
        // Counted from the companion records: 1 mandatory and 0 optional for CONTROL1, the reverse
        // for CONTROL2.
        SAME(sMandatoryCount);
        SAME(sOptionalCount);
        SAME(sLane);
        SAME(sSelected);
        SAME(sRow);
        SAME(sAreaNo);
        SAME(szControlName);
        SAME(szComment);
        SAME(szFromNode);
        SAME(szToNode);
        // Blanks for the first route, COND1 for the second.
        SAME(szEvent);
    }
    {
        FmdFieldRef got, want = d.mandatory;
        // The arguments are the route's name, its ID and the position among that route's own
        // fields, so both requests here use 0.
        ASSERT_EQ(a.ZELDGETMANDATORYFIELD("CONTROL1", 0, 0, &got), 0);
        SAME(sControlID);
        SAME(szControlName);
        SAME(szFieldName);
        // Both variables are used again, so the comparisons below apply to the optional field.
        want = d.optional;
        ASSERT_EQ(a.ZELDGETOPTIONALFIELD("CONTROL2", 1, 0, &got), 0);
        SAME(sControlID);
        SAME(szControlName);
        SAME(szFieldName);
    }
    {
        // From here on there is one record of each kind, requested at position 0 and compared
        // without any change to the expected copy.
        FmdPersonDef got, want = d.person;
        ASSERT_EQ(a.ZELDGETPERSONDEF(0, &got), 0);
        SAME(sLevel);
        SAME(szPersonName);
        SAME(szComment);
        SAME(szUserID);
        SAME(szNodeID);
        SAME(szManageOf);
    }
    {
        FmdAutoAction got, want = d.action;
        // All four numbers of an action are stored, unlike the position members of nodes and
        // routes.
        ASSERT_EQ(a.ZELDGETAUTOACTION(0, &got), 0);
        SAME(sActionKind);
        SAME(sTimeKind);
        SAME(sTimeUnit);
        SAME(sTimeValue);
        SAME(szPersonName);
        SAME(szTarget);
        SAME(szFieldName);
    }
    {
        FmdProgramDef got, want = d.program;
        ASSERT_EQ(a.ZELDGETPROGRAMDEF(0, &got), 0);
        SAME(szProgramName);
        SAME(szComment);
        SAME(szExecutable);
        SAME(szParameter);
        SAME(szStdout);
        SAME(szStderr);
        SAME(szResult);
        // The last member of the program record; a field lost or added before it would shift its
        // text.
        SAME(szExecuteServer);
    }
    {
        FmdTenkiNode got, want = d.tenki;
        ASSERT_EQ(a.ZELDGETTENKINODE(0, &got), 0);
        SAME(szTenkiName);
        SAME(szComment);
        SAME(szDestFormID);
        SAME(szDestTitle);
        SAME(szDestIssuer);
    }
    {
        // Both sides of the field mapping are compared, source and target, each with its comment.
        FmdTenkiFld got, want = d.tenkiField;
        ASSERT_EQ(a.ZELDGETTENKIFLD(0, &got), 0);
        SAME(szTenkiName);
        SAME(szSourceKind);
        SAME(szSource);
        SAME(szSourceComment);
        SAME(szTargetField);
        SAME(szTargetComment);
        SAME(szTargetType);
    }
    {
        FmdLayoutDef got, want = d.layout;
        ASSERT_EQ(a.ZELDGETLAYOUTDEF(0, &got), 0);
        SAME(szLayoutName);
        SAME(szPlace);
        SAME(szExt);
        SAME(szCabinet);
        SAME(szDrawer);
        SAME(szLayoutFile);
        SAME(szLayoutKind);
    }
    {
        FmdConditionDef got, want = d.condition;
        ASSERT_EQ(a.ZELDGETCONDITIONDEF(0, &got), 0);
        // Comes back as 1 from the request for position 0, so it is read from the file and not
        // derived from the request.
        SAME(sIndex);
        SAME(szConditionName);
        SAME(szComment);
        SAME(szTargetField);
        SAME(szOperator);
        SAME(szValue);
    }
    // Three nodes were put at 0 to 2, so position 3 must be empty; this catches a record written
    // twice.
    FmdNodeDef extra;
    EXPECT_EQ(a.ZELDGETNODEDEF(3, &extra), ZELD_ENOITEM);

    // With the NUL pad character the texts come back terminated and zero-filled.
    ASSERT_EQ(a.ZELDSETGLOBALVARIABLE("chZELDPadChar", ""), 0);
    // The file is not loaded again: the new pad takes effect on the next request.
    FmdNodeDef n;
    ASSERT_EQ(a.ZELDGETNODEDEF(1, &n), 0);
    // Five letters and 11 zero bytes fill the 16-byte member.
    EXPECT_EQ(bytes(n.szNodeName), std::string("NODE2") + std::string(11, '\0'));
    FmdHeader h;
    ASSERT_EQ(a.ZELDGETHEADER(&h), 0);
    // Compared as a C string, which relies on the terminator the NUL pad provides. The CR LF
    // inside the text must come back as both characters, although a plain CR LF in a file is read
    // as LF.
    EXPECT_STREQ(h.szOwnerAddress, "owner@example\r\nsecond line");
    // Ends the read explicitly, since the loaded definition would otherwise stay in the library
    // for later tests of the suite.
    EXPECT_EQ(a.ZELDENDGET(), 0);
}

}  // namespace
