/*
 * Saves definitions and reads them back through DefinitionFile on the real library, then checks
 * the outcome, the model, the canvas elements and the message boxes, after success and after
 * failure. Harness ties one model to recording doubles; fill gives that model three nodes joined
 * by two routes, with the records they refer to, and writeFull turns it into the file that several
 * tests start from. Reading in a fresh Harness makes sure that what is found came from the file.
 * Failures are either injected by function name through FailingZeld or caused by real paths. A
 * save needs CurrentFN and NeedToSave set first, since without the flag it does nothing.
 */
#include <gtest/gtest.h>

#include <filesystem>

#include "deffile.h"
#include "doubles.h"
#include "fixedtext.h"
#include "fmdfixture.h"
#include "zeldlib.h"

using namespace zeldesk;
using fixture::Fmd;
using fixture::TempDir;
using zeldesk::testing::FailingZeld;
using zeldesk::testing::RecordingCanvas;
using zeldesk::testing::RecordingErrorInfo;
using zeldesk::testing::ScriptedMessageBoxes;

namespace {

// The designer's pieces around one model, on the real library.
struct Harness {
    // Members are built from top to bottom, so the order matters: zeld refers to lib, and errors
    // and file are given members above them. Library calls go through zeld, which counts them and
    // can make one fail.
    BoundZeldLib lib;
    FailingZeld zeld{lib};
    ScriptedMessageBoxes boxes;
    RecordingCanvas canvas;
    RecordingErrorInfo info;
    ErrorReport errors{zeld, boxes, &info};
    Definition def;
    DefinitionFile file{def, zeld, canvas, errors, boxes};
    int terminated = 0;

    Harness() {
        // errors and info need each other. errors gets the address of the view when it is built,
        // and the view gets the report here, once both exist.
        info.setReport(&errors);
        // Stands in for the end of the program: a fatal failure leaves its exit code in terminated
        // and the test goes on to check it. It stays 0 when no end is asked for.
        file.terminate = [this](int code) { terminated = code; };
    }
    // The API name of the last report (the report is answered Yes).
    std::string reportedApi() const { return info.lastLines.empty() ? "" : info.lastLines[0]; }
};

// Taking the array by reference keeps its length N in the type; passed as a char pointer, the
// field would lose its size.
template <std::size_t N>
void put(char (&f)[N], const char *s) {
    setField(f, s);
}

// A definition with every kind of record: A (approver) -> B (program) -> C (post form).
void fill(Definition &d) {
    // Records are numbered from 1. fill sets neither CurrentFN nor NeedToSave, so each test
    // decides whether and where a save goes. Names such as PERSON1 and CONTROL1 are used below
    // only as references and are not put on any record here, so they rest on the names that the
    // Add calls give.
    FmdHeader &h = d.DefinitionHeader;
    put(h.szTitle, "Order");
    put(h.szOwnerName, "Admin");
    h.sRejectOption = 2;
    h.sIssueOption3 = 1;
    d.AddFieldRecord();
    put(d.FieldDefs(1).szFieldName, "F1");
    put(d.FieldDefs(1).szType, "STRING");
    d.FieldDefs(1).sArraySize = 3;
    d.FieldDefs(1).sWidth = 20;
    d.FieldDefs(1).sNumValue = 2;
    d.AddFieldRecord();
    put(d.FieldDefs(2).szFieldName, "F2");
    put(d.FieldDefs(2).szType, "INTEGER");
    d.FieldDefs(2).sArraySize = 1;
    // F1 has 3 slots, and slot 2 gets no value, which agrees with sNumValue = 2 above. A reader
    // that numbered values by their position would bring "three" back in slot 2 instead of 3.
    for (auto [slot, text] : {std::pair<int16_t, const char *>{1, "one"}, {3, "three"}}) {
        FmdFieldInitialValue v{};
        put(v.szFieldName, "F1");
        v.sArrayIndex = slot;
        put(v.szValue, text);
        d.AppendRecord(d.FieldInitialValues, v);
    }
    d.AddPersonRecord();
    put(d.PersonDefs(1).szComment, "Manager");
    d.PersonDefs(1).sLevel = 3;
    // Two actions for the same person differ only in sActionKind, so the read test can tell by
    // kind 5 that the second one came back second.
    for (int16_t kind : {1, 5}) {
        FmdAutoAction a{};
        put(a.szPersonName, "PERSON1");
        a.sActionKind = kind;
        a.sTimeValue = 24;
        d.AppendRecord(d.AutoActions, a);
    }
    d.AddProgramRecord();
    put(d.ProgramDefs(1).szExecutable, "/opt/run");
    d.AddTenkiNodeRecord();
    put(d.TenkiNodes(1).szDestFormID, "ABCDEAAA");
    FmdTenkiFld tf{};
    put(tf.szTenkiName, "TENKI1");
    put(tf.szSourceKind, "F");
    put(tf.szSource, "F1");
    d.AppendRecord(d.TenkiFields, tf);
    // Row i fills node i + 1 with its name, its type and the record it refers to. Those are the
    // person, program and post form records added above.
    const char *kinds[][3] = {{"A", "P", "PERSON1"}, {"B", "R", "PROGRAM1"}, {"C", "T", "TENKI1"}};
    for (int i = 0; i < 3; ++i) {
        d.AddNodeRecord();
        put(d.NodeDefs(i + 1).szNodeName, kinds[i][0]);
        put(d.NodeDefs(i + 1).szNodeType, kinds[i][1]);
        put(d.NodeDefs(i + 1).szNodeIs, kinds[i][2]);
    }
    d.NodeDefs(3).sTermNode = -1;
    put(h.szStartNode, "A");
    d.AddControlRecord();
    put(d.ControlDefs(1).szFromNode, "A");
    put(d.ControlDefs(1).szToNode, "B");
    put(d.ControlDefs(1).szEvent, "CONDITION1");
    d.ControlDefs(1).sSynchro = 1;
    // Both counts agree with the field references appended below: one mandatory field, F1, and one
    // optional field, F2.
    d.ControlDefs(1).sMandatoryCount = 1;
    d.ControlDefs(1).sOptionalCount = 1;
    d.AddControlRecord();
    put(d.ControlDefs(2).szFromNode, "B");
    put(d.ControlDefs(2).szToNode, "C");
    FmdFieldRef m{};
    put(m.szControlName, "CONTROL1");
    put(m.szFieldName, "F1");
    d.AppendRecord(d.MandatoryFields, m);
    // m still carries CONTROL1 from the first append, so only the field name has to change for the
    // optional field.
    put(m.szFieldName, "F2");
    d.AppendRecord(d.OptionalFields, m);
    d.AddConditionRecord();
    put(d.ConditionDefs(1).szTargetField, "F2");
    put(d.ConditionDefs(1).szOperator, ">=");
    put(d.ConditionDefs(1).szValue, "10");
    d.AddLayoutRecord();
    put(d.LayoutDefs(1).szExt, "XLS");
    put(d.LayoutDefs(1).szLayoutFile, "/data/order.xls");
}

// Writes with a Harness of its own and returns a path inside dir, so dir must outlive every use of
// that path. EXPECT records a failed save but lets the caller go on; ASSERT would need a function
// that returns void.
std::string writeFull(const TempDir &dir) {
    Harness h;
    fill(h.def);
    h.def.CurrentFN = dir.file("full.fmd");
    h.def.NeedToSave = True;
    EXPECT_EQ(h.file.WriteDefinitionFile(), WriteOutcome::Written);
    EXPECT_TRUE(h.boxes.asked.empty());
    return h.def.CurrentFN;
}

TEST(DefinitionFile, WrittenDefinitionReadsBackWhole) {
    TempDir dir;
    std::string path = writeFull(dir);
    Harness h;
    // Values that the read has to reset. Without them, the 0 and False checked at the end could
    // simply be the state of a new model.
    h.def.NodeCount = 9;
    h.def.NeedToSave = h.def.NeedToRegist = True;
    ASSERT_EQ(h.file.ReadDefinitionFile(path), ReadOutcome::Read);
    const Definition &d = h.def;
    const FmdHeader &hd = d.DefinitionHeader;
    EXPECT_EQ(fieldText(hd.szTitle), "Order");
    EXPECT_EQ(fieldText(hd.szOwnerName), "Admin");
    EXPECT_EQ(hd.sRejectOption, 2);
    EXPECT_EQ(hd.sIssueOption3, 1);
    EXPECT_EQ(fieldText(hd.szStartNode), "A");
    EXPECT_EQ(hd.sNumField, 2);
    EXPECT_EQ(hd.sNumInitialFieldValue, 2);
    EXPECT_EQ(d.FieldDefs(1).sNumValue, 2);
    // The second stored value belongs to slot 3: the position in the table and the slot in the
    // array are separate numbers.
    EXPECT_EQ(d.FieldInitialValues(2).sArrayIndex, 3);
    EXPECT_EQ(fieldText(d.FieldInitialValues(2).szValue), "three");
    EXPECT_EQ(hd.sNumNode, 3);
    EXPECT_EQ(d.NodeDefs(3).sTermNode, -1);
    EXPECT_EQ(hd.sNumControl, 2);
    EXPECT_EQ(fieldText(d.ControlDefs(1).szEvent), "CONDITION1");
    EXPECT_EQ(hd.sNumMandatory, 1);
    EXPECT_EQ(hd.sNumOptional, 1);
    EXPECT_EQ(fieldText(d.OptionalFields(1).szFieldName), "F2");
    EXPECT_EQ(hd.sNumPerson, 1);
    EXPECT_EQ(d.PersonDefs(1).sLevel, 3);
    EXPECT_EQ(hd.sNumAutoAction, 2);
    EXPECT_EQ(d.AutoActions(2).sActionKind, 5);
    EXPECT_EQ(hd.sNumProgram, 1);
    EXPECT_EQ(fieldText(d.ProgramDefs(1).szExecutable), "/opt/run");
    EXPECT_EQ(hd.sNumTenkiNode, 1);
    EXPECT_EQ(hd.sNumTenkiField, 1);
    EXPECT_EQ(hd.sNumLayout, 1);
    EXPECT_EQ(fieldText(d.LayoutDefs(1).szLayoutFile), "/data/order.xls");
    EXPECT_EQ(hd.sNumCondition, 1);
    EXPECT_EQ(fieldText(d.ConditionDefs(1).szOperator), ">=");
    // Texts arrive blank-padded; the layout has placed the route A -> B -> C.
    EXPECT_EQ(d.NodeDefs(1).szNodeName[15], ' ');
    // One route leads from A to B and the other from B to C, so B lands in column 1 and C in
    // column 2.
    EXPECT_EQ(d.NodeDefs(2).sColumn, 1);
    EXPECT_EQ(d.NodeDefs(3).sColumn, 2);
    EXPECT_EQ(d.NeedToSave, False);
    EXPECT_EQ(d.NeedToRegist, False);
    EXPECT_EQ(d.NodeCount, 0);
    EXPECT_EQ(h.canvas.liveCount(CanvasFamily::NodeLabel), 3);
    // Each route has one element in each of these families, so two routes give 2, just as three
    // nodes give 3 labels above.
    for (auto f : {CanvasFamily::ControlLabel, CanvasFamily::Line1, CanvasFamily::Line4, CanvasFamily::Circle1})
        EXPECT_EQ(h.canvas.liveCount(f), 2);
    EXPECT_EQ(h.canvas.captions.back(), "Order");
    EXPECT_TRUE(h.boxes.asked.empty());
}

// Slots 1 and 3 of an array field: both come back, and survive a second save.
TEST(DefinitionFile, ValuesAfterAnEmptySlotSurviveReadAndSave) {
    TempDir dir;
    std::string path = writeFull(dir);
    // Round 0 reads the file from writeFull and saves over it; round 1 reads that save. A slot
    // that the save loses or moves therefore shows up in round 1.
    for (int round = 0; round < 2; ++round) {
        Harness h;
        ASSERT_EQ(h.file.ReadDefinitionFile(path), ReadOutcome::Read);
        ASSERT_EQ(h.def.DefinitionHeader.sNumInitialFieldValue, 2) << round;
        EXPECT_EQ(h.def.FieldInitialValues(1).sArrayIndex, 1);
        EXPECT_EQ(h.def.FieldInitialValues(2).sArrayIndex, 3);
        EXPECT_EQ(h.def.FieldDefs(1).sNumValue, 2);
        h.def.CurrentFN = path;
        h.def.NeedToSave = True;
        ASSERT_EQ(h.file.WriteDefinitionFile(), WriteOutcome::Written);
    }
}

// Files the designer did not write.
struct ForeignFile {
    // Becomes part of the test's name, so it must be unique and made of letters, digits or
    // underscores.
    const char *name;
    Fmd fmd;
    // Counts expected after the read, which can differ from the counts that the file announces.
    int16_t fields, values, nodes, routes, mandatory;
};

// How the expected counts come about: in OtherOrder, nine members of field X are followed by the
// slots a, blank and c, which gives 2 values. RepeatedOpening ends with 1 node, not the 2 node
// records it holds or the 5 first announced. ShortSections announces 40 fields and 300 nodes but
// holds one of each, so both counts are 1. BlankForm announces one field but stores it as record
// 32 instead of 31, so the count is 0.
std::vector<ForeignFile> foreignFiles() {
    std::vector<ForeignFile> v;
    // Sections in another order, and a blank slot value between two filled ones.
    v.push_back({"OtherOrder",
                 Fmd{}
                     .rec(70, {"1"})
                     .rec(71, {"R1", "", "", "A", "B", "1"})
                     .rec(72, {"R1", "0", "X"})
                     .rec(79, {})
                     .rec(40, {"2"})
                     .rec(41, {"A", "P", "", ""})
                     .rec(41, {"B", "P", "", ""})
                     .rec(49, {})
                     .rec(30, {"1"})
                     .rec(31, {"X", "3", "STRING", "5", "", "", "", "", "", "a", "   ", "c"})
                     .rec(39, {})
                     .header("Foreign", "A"),
                 1, 2, 2, 1, 1});
    // Two opening records of the node section: the last one counts.
    v.push_back({"RepeatedOpening",
                 Fmd{}
                     .header("Twice", "A")
                     .rec(40, {"5"})
                     .rec(41, {"Z", "P", "", ""})
                     .rec(49, {})
                     .rec(40, {"1"})
                     .rec(41, {"A", "P", "", ""})
                     .rec(49, {}),
                 0, 0, 1, 0, 0});
    // Counts that promise more than the file holds, and a negative one.
    v.push_back({"ShortSections",
                 Fmd{}
                     .header("Short", "A")
                     .rec(30, {"40"})
                     .rec(31, {"X", "2", "STRING", "", "", "", "", "", "", "v"})
                     .rec(39, {})
                     .rec(40, {"300"})
                     .rec(41, {"A", "P", "", ""})
                     .rec(49, {})
                     .rec(50, {"-4"})
                     .rec(59, {}),
                 1, 1, 1, 0, 0});
    // A blank form: no field records for the reader.
    v.push_back({"BlankForm",
                 Fmd{}
                     .rec(0, {"Blank", "ABCDEAAA", "", "BLANK", ""})
                     .rec(2, {"", "", ""})
                     .rec(4, {"", "", ""})
                     .rec(30, {"1"})
                     .rec(32, {"X", "1", "P", ""})
                     .rec(39, {}),
                 0, 0, 0, 0, 0});
    return v;
}

class Foreign : public ::testing::TestWithParam<ForeignFile> {};

TEST_P(Foreign, ReadsWhatTheFileHolds) {
    const ForeignFile &c = GetParam();
    TempDir dir;
    c.fmd.save(dir.file("f.fmd"));
    Harness h;
    ASSERT_EQ(h.file.ReadDefinitionFile(dir.file("f.fmd")), ReadOutcome::Read);
    const FmdHeader &hd = h.def.DefinitionHeader;
    EXPECT_EQ(hd.sNumField, c.fields);
    EXPECT_EQ(hd.sNumInitialFieldValue, c.values);
    EXPECT_EQ(hd.sNumNode, c.nodes);
    EXPECT_EQ(hd.sNumControl, c.routes);
    EXPECT_EQ(hd.sNumMandatory, c.mandatory);
    EXPECT_EQ(hd.sNumProgram, 0);
    // The header's count and the table's own length are separate numbers, so a short or repeated
    // section could leave them apart.
    EXPECT_EQ(h.def.FieldDefs.count(), hd.sNumField);
    EXPECT_EQ(h.def.NodeDefs.count(), hd.sNumNode);
    EXPECT_EQ(h.canvas.liveCount(CanvasFamily::NodeLabel), c.nodes);
    // No case holds more than one field, so that field's own count equals the total. Without a
    // field there is no FieldDefs(1) to look at.
    if (c.fields) {
        EXPECT_EQ(h.def.FieldDefs(1).sNumValue, c.values);
    }
    EXPECT_TRUE(h.boxes.asked.empty());
    // What was read saves and reads again unchanged in its counts.
    h.def.CurrentFN = dir.file("again.fmd");
    // The read has left this False, and the save would then answer NothingToSave and write no
    // file.
    h.def.NeedToSave = True;
    ASSERT_EQ(h.file.WriteDefinitionFile(), WriteOutcome::Written);
    Harness again;
    ASSERT_EQ(again.file.ReadDefinitionFile(h.def.CurrentFN), ReadOutcome::Read);
    EXPECT_EQ(again.def.DefinitionHeader.sNumInitialFieldValue, c.values);
    EXPECT_EQ(again.def.DefinitionHeader.sNumNode, c.nodes);
}

INSTANTIATE_TEST_SUITE_P(Files, Foreign, ::testing::ValuesIn(foreignFiles()),
                         [](const auto &info) { return std::string(info.param.name); });

// Layout follows the routes. With one node and no route ZELDCalcPath is not called at all, and
// column and sibling keep their 0.
TEST(DefinitionFile, NodesWithoutRoutesAreNotLaidOut) {
    TempDir dir;
    Fmd{}.header("N", "A").rec(40, {"1"}).rec(41, {"A", "P", "", ""}).rec(49, {}).save(dir.file("n.fmd"));
    Harness h;
    ASSERT_EQ(h.file.ReadDefinitionFile(dir.file("n.fmd")), ReadOutcome::Read);
    EXPECT_EQ(h.zeld.calls["ZELDCalcPath"], 0);
    EXPECT_EQ(h.def.NodeDefs(1).sColumn, 0);
    EXPECT_EQ(h.def.NodeDefs(1).sSibling, 0);
}

TEST(DefinitionFile, FileNamesWithoutADirectoryAreTakenFromStartDir) {
    Harness h;
    struct Case {
        const char *startDir, *path, *expected;
    } cases[] = {
        {"/home/u/design", "ORDER.FMD", "/home/u/design/ORDER.FMD"},
        {"/", "ORDER.FMD", "/ORDER.FMD"},
        {"/home/u/design", "  ORDER.FMD  ", "/home/u/design/ORDER.FMD"},
        {"/home/u/design", "/tmp/ORDER.FMD", "/tmp/ORDER.FMD"},
        {"/home/u/design", "sub/ORDER.FMD", "sub/ORDER.FMD"},
        {"/home/u/design", "C:\\ORDER.FMD", "C:\\ORDER.FMD"},
        {"", "ORDER.FMD", "ORDER.FMD"},
    };
    for (const Case &c : cases) {
        h.def.StartDir = c.startDir;
        EXPECT_EQ(h.file.resolvePath(c.path), c.expected) << c.startDir << " + " << c.path;
    }
    // The same rule through a whole read: full.fmd is the bare name of the file that writeFull
    // makes, reached here through StartDir.
    TempDir dir;
    writeFull(dir);
    h.def.StartDir = dir.path.string();
    EXPECT_EQ(h.file.ReadDefinitionFile("full.fmd"), ReadOutcome::Read);
}

TEST(DefinitionFile, EmptyPathClearsTheModelWithoutTheLibrary) {
    TempDir dir;
    Harness h;
    ASSERT_EQ(h.file.ReadDefinitionFile(writeFull(dir)), ReadOutcome::Read);
    // Drops what the first read recorded, so the checks below see the second read alone.
    h.zeld.calls.clear();
    h.canvas.calls.clear();
    EXPECT_EQ(h.file.ReadDefinitionFile("   "), ReadOutcome::NoPath);
    EXPECT_TRUE(h.zeld.calls.empty());
    EXPECT_EQ(h.def.DefinitionHeader.sNumNode, 0);
    EXPECT_TRUE(h.canvas.live.empty());
    // 3 node labels and 6 elements for each of 2 routes make 15 calls. All of them are needed to
    // remove what was live, which leaves no room for a new element.
    EXPECT_EQ(h.canvas.calls.size(), 3u + 2u * 6u);
}

TEST(DefinitionFile, MissingFileShowsZel6503AndLeavesNoNameToSaveOver) {
    TempDir dir;
    Harness h;
    h.def.CurrentFN = dir.file("nothere.fmd");
    // A missing file has an outcome of its own, apart from Failed, and shows a single box. The
    // caption goes back to the text used without a title.
    EXPECT_EQ(h.file.ReadDefinitionFile(h.def.CurrentFN), ReadOutcome::NotFound);
    ASSERT_EQ(h.boxes.asked.size(), 1u);
    EXPECT_EQ(h.boxes.asked[0].text, "ZEL6503 The initial file is not found.");
    EXPECT_EQ(h.boxes.asked[0].caption, "Read Form Definition");
    EXPECT_EQ(h.boxes.asked[0].icon, MsgIcon::Exclamation);
    EXPECT_EQ(h.canvas.captions.back(), "Form Definition");
    EXPECT_EQ(h.def.CurrentFN, "");
}

// A file that cannot be read leaves no name that a Save would overwrite.
TEST(DefinitionFile, UnreadableFileLeavesNoNameToSaveOver) {
    TempDir dir;
    // A directory opens but cannot be read: a failure other than "not found".
    std::string unreadable = dir.file("dir.fmd");
    std::filesystem::create_directory(unreadable);
    Harness h;
    h.def.CurrentFN = unreadable;
    EXPECT_EQ(h.file.ReadDefinitionFile(unreadable), ReadOutcome::Failed);
    EXPECT_EQ(h.def.CurrentFN, "");
    ASSERT_EQ(h.boxes.asked.size(), 1u);
    EXPECT_EQ(h.boxes.asked[0].caption, "Read Form Definition");
    EXPECT_EQ(h.reportedApi(), "API   : ZELDBeginGet");
    EXPECT_EQ(h.info.lastLines[1], "RC    : 1");
    // 21 is EISDIR on Linux, the error for reading from a directory, so this check is tied to that
    // platform.
    EXPECT_EQ(h.info.lastLines[2], "errno : 21");
}

// Each failing call is reported under its own name; the model is emptied,
// except after a failing end of read, which keeps what was read.
TEST(DefinitionFile, ReadFailuresAreReportedByName) {
    // call is the function made to fail, and reported is the name that the report must show. They
    // differ for ZELDSetGlobalVariable and ZELDGetProgramDef, so the second column cannot be
    // derived from the first.
    struct Case {
        const char *call, *reported;
        bool keeps;
    } cases[] = {
        {"ZELDSetGlobalVariable", "ZELDSetGlobalVariable(chZELDchar)", false},
        {"ZELDGetHeader", "ZELDGetHeader", false},
        {"ZELDGetFieldDef", "ZELDGetFieldDef", false},
        {"ZELDGetFieldInitialValue", "ZELDGetFieldInitialValue", false},
        {"ZELDGetNodeDef", "ZELDGetNodeDef", false},
        {"ZELDGetControlDef", "ZELDGetControlDef", false},
        {"ZELDGetMandatoryField", "ZELDGetMandatoryField", false},
        {"ZELDGetOptionalField", "ZELDGetOptionalField", false},
        {"ZELDGetProgramDef", "ZELDProgramDef", false},
        {"ZELDGetPersonDef", "ZELDGetPersonDef", false},
        {"ZELDGetAutoAction", "ZELDGetAutoAction", false},
        {"ZELDGetTenkiNode", "ZELDGetTenkiNode", false},
        {"ZELDGetTenkiFLD", "ZELDGetTenkiFLD", false},
        {"ZELDGetLayoutDef", "ZELDGetLayoutDef", false},
        {"ZELDGetConditionDef", "ZELDGetConditionDef", false},
        {"ZELDEndGet", "ZELDEndGet", true},
        {"ZELDCalcPath", "ZELDCalcPath", false},
    };
    TempDir dir;
    std::string path = writeFull(dir);
    for (const Case &c : cases) {
        Harness h;
        h.def.CurrentFN = path;
        // The first call of the function fails. The file from writeFull has records of every kind
        // in the table and has routes to lay out, so each function is reached; otherwise the read
        // would succeed and the case would fail.
        h.zeld.failAt(c.call, 1, ZELD_ESYSTEM);
        EXPECT_EQ(h.file.ReadDefinitionFile(path), ReadOutcome::Failed) << c.call;
        EXPECT_EQ(h.reportedApi(), std::string("API   : ") + c.reported);
        // at throws when no box was asked, which fails the test instead of reading past the end of
        // the vector.
        EXPECT_EQ(h.boxes.asked.at(0).text, ErrorReport::messageFor(ZELD_ESYSTEM));
        // When ZELDEndGet fails, the records are already in the model, so the 3 nodes stay. The
        // file name is dropped even then, as the next check shows.
        EXPECT_EQ(h.def.DefinitionHeader.sNumNode, c.keeps ? 3 : 0) << c.call;
        EXPECT_EQ(h.def.CurrentFN, "") << c.call;
        EXPECT_EQ(h.def.NeedToSave, False);
    }
}

TEST(DefinitionFile, AReadRemovesTheElementsOfTheDefinitionBefore) {
    TempDir dir;
    std::string full = writeFull(dir);
    Fmd{}.header("One", "A").rec(40, {"1"}).rec(41, {"A", "P", "", ""}).rec(49, {}).save(dir.file("one.fmd"));
    // Both reads share one Harness, because a fresh one would have no elements to remove. The
    // first read leaves the elements of three nodes and two routes, and only the label of the
    // single node may remain after the second.
    Harness h;
    ASSERT_EQ(h.file.ReadDefinitionFile(full), ReadOutcome::Read);
    ASSERT_EQ(h.file.ReadDefinitionFile(dir.file("one.fmd")), ReadOutcome::Read);
    EXPECT_EQ(h.canvas.live.size(), 1u);
    EXPECT_TRUE(h.canvas.live.count({CanvasFamily::NodeLabel, 1}));
}

TEST(DefinitionFile, UnboundLibraryOrCanvasFailureEndsTheProgram) {
    TempDir dir;
    std::string path = writeFull(dir);
    {
        // This library cannot be loaded. The report and the DefinitionFile below are built on it
        // but share the model, canvas and boxes of h, whose own file stays on the real library.
        BoundZeldLib missing("libzeldesk_nosuchlib.so");
        Harness h;
        ErrorReport errors(missing, h.boxes);
        DefinitionFile file(h.def, missing, h.canvas, errors, h.boxes);
        int code = 0;
        // The Harness replaces terminate only on its own file, so this DefinitionFile needs a
        // replacement too.
        file.terminate = [&](int c) { code = c; };
        EXPECT_EQ(file.ReadDefinitionFile(path), ReadOutcome::Failed);
        EXPECT_EQ(code, 1);
        ASSERT_EQ(h.boxes.asked.size(), 1u);
        EXPECT_NE(h.boxes.asked[0].text.find("libzeldesk_nosuchlib.so"), std::string::npos);
        // A save reports it and stays.
        h.def.NeedToSave = True;
        EXPECT_EQ(file.WriteDefinitionFile(), WriteOutcome::Failed);
        EXPECT_EQ(h.def.NeedToSave, True);
    }
    Harness h;
    // The canvas throws at Line2 of the second route, after the file's contents have been read.
    // The read has to turn that exception into Failed, ask for the end with code 1 and empty the
    // model.
    h.canvas.failOn = std::make_pair(CanvasFamily::Line2, int16_t(2));
    EXPECT_EQ(h.file.ReadDefinitionFile(path), ReadOutcome::Failed);
    EXPECT_EQ(h.terminated, 1);
    EXPECT_EQ(h.def.DefinitionHeader.sNumNode, 0);
}

TEST(DefinitionFile, NothingToSaveLeavesTheFileAlone) {
    TempDir dir;
    Harness h;
    // fill leaves NeedToSave unset, so the save returns before its first library call; the empty
    // calls map below proves it.
    fill(h.def);
    h.def.CurrentFN = dir.file("never.fmd");
    EXPECT_EQ(h.file.WriteDefinitionFile(), WriteOutcome::NothingToSave);
    EXPECT_FALSE(std::filesystem::exists(h.def.CurrentFN));
    EXPECT_TRUE(h.zeld.calls.empty());
}

TEST(DefinitionFile, BlankStartNodeBecomesTheFirstNode) {
    TempDir dir;
    Harness h;
    fill(h.def);
    setField(h.def.DefinitionHeader.szStartNode, "");
    h.def.CurrentFN = dir.file("s.fmd");
    h.def.NeedToSave = True;
    ASSERT_EQ(h.file.WriteDefinitionFile(), WriteOutcome::Written);
    // The save puts the name of node 1 into the model itself and not just into the file, so the
    // open definition and the saved one agree.
    EXPECT_EQ(fieldText(h.def.DefinitionHeader.szStartNode), "A");
    Harness r;
    ASSERT_EQ(r.file.ReadDefinitionFile(h.def.CurrentFN), ReadOutcome::Read);
    EXPECT_EQ(fieldText(r.def.DefinitionHeader.szStartNode), "A");
}

TEST(DefinitionFile, FailedSaveSaysSoAndStaysModified) {
    TempDir dir;
    std::string path = writeFull(dir);
    std::string before = fixture::slurp(path);
    // An empty call injects no failure: that target lies in a directory that does not exist, and
    // the library itself fails. The report names ZELDEndPut, so ZELDBeginPut and the puts before
    // it passed without needing the target. A failing ZELDPutFieldInitialValue is reported as
    // ZELDFieldValue.
    struct Case {
        const char *call, *reported;
        std::string target;
    } cases[] = {
        {"", "ZELDEndPut", dir.file("no/such/dir/x.fmd")},    {"ZELDBeginPut", "ZELDBeginPut", path},
        {"ZELDPutFieldInitialValue", "ZELDFieldValue", path}, {"ZELDPutTenkiFLD", "ZELDPutTenkiFLD", path},
        {"ZELDPutLayoutDef", "ZELDPutLayoutDef", path},       {"ZELDEndPut", "ZELDEndPut", path},
    };
    for (const Case &c : cases) {
        Harness h;
        fill(h.def);
        // Makes the model differ from the file on disk. With the old title, a save that wrote the
        // file in spite of the failure could leave the same bytes and go unnoticed.
        setField(h.def.DefinitionHeader.szTitle, "Changed");
        h.def.CurrentFN = c.target;
        h.def.NeedToSave = True;
        if (*c.call) h.zeld.failAt(c.call, 1, ZELD_ESYSTEM);
        EXPECT_EQ(h.file.WriteDefinitionFile(), WriteOutcome::Failed) << c.reported;
        EXPECT_EQ(h.def.NeedToSave, True);
        EXPECT_EQ(h.boxes.asked.at(0).caption, "Save File");
        EXPECT_EQ(h.reportedApi(), std::string("API   : ") + c.reported);
        // Compares the bytes of the earlier file, which every failed save must leave as they were,
        // even when the failure comes at the very end.
        EXPECT_EQ(fixture::slurp(path), before) << c.reported;
    }
}

TEST(DefinitionFile, OverlongFileNamesAreRefused) {
    TempDir dir;
    // The 300 letters alone make the name too long. It is refused before the library is asked, so
    // the counts of ZELDBeginGet and ZELDEndPut stay 0.
    std::string longName = dir.file(std::string(300, 'a') + ".fmd");
    Harness h;
    h.def.CurrentFN = longName;
    EXPECT_EQ(h.file.ReadDefinitionFile(longName), ReadOutcome::Failed);
    EXPECT_EQ(h.zeld.calls["ZELDBeginGet"], 0);
    EXPECT_EQ(h.def.CurrentFN, "");
    fill(h.def);
    // The refused read has emptied CurrentFN, so the long name must be set again for the save to
    // meet it.
    h.def.CurrentFN = longName;
    h.def.NeedToSave = True;
    EXPECT_EQ(h.file.WriteDefinitionFile(), WriteOutcome::Failed);
    EXPECT_EQ(h.zeld.calls["ZELDEndPut"], 0);
}

}  // namespace
