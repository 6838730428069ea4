/*
 * These tests build small form definitions in memory, change them with the add, delete, find and
 * clear calls of Definition, and read the result back from the record arrays and the header
 * counts. Array positions start at 1 throughout. One parameterised test runs the naming rule over
 * a table of record kinds, while the others use small builder functions to make records with just
 * the fields they need. The last test checks the helpers for fixed-width text, on which the names
 * in the records depend.
 */
#include <gtest/gtest.h>

#include <functional>

#include "definition.h"
#include "fixedtext.h"

using namespace zeldesk;

namespace {

// One named kind: how to add it, how many there are, the name of element i.
struct NamedKind {
    // Both the start of the generated names and the label that GoogleTest shows for the case.
    const char *prefix;
    std::function<void(Definition &)> add;
    std::function<int16_t(const Definition &)> headerCount;
    // The int is a position counted from 1, so name(d, 1) reads the first element.
    std::function<std::string(const Definition &, int)> name;
    std::function<void(Definition &, int, const std::string &)> rename;
};

// A row ties each add method to its own header count and name field, so the test body needs no
// knowledge of the record types. A new named kind needs a row here and, if it has a counter, a
// reset in the test below.
const NamedKind kKinds[] = {
    {"NODE", &Definition::AddNodeRecord, [](const Definition &d) { return d.DefinitionHeader.sNumNode; },
     [](const Definition &d, int i) { return fieldText(d.NodeDefs(i).szNodeName); },
     [](Definition &d, int i, const std::string &n) { setField(d.NodeDefs(i).szNodeName, n); }},
    {"CONTROL", &Definition::AddControlRecord, [](const Definition &d) { return d.DefinitionHeader.sNumControl; },
     [](const Definition &d, int i) { return fieldText(d.ControlDefs(i).szControlName); },
     [](Definition &d, int i, const std::string &n) { setField(d.ControlDefs(i).szControlName, n); }},
    {"PERSON", &Definition::AddPersonRecord, [](const Definition &d) { return d.DefinitionHeader.sNumPerson; },
     [](const Definition &d, int i) { return fieldText(d.PersonDefs(i).szPersonName); },
     [](Definition &d, int i, const std::string &n) { setField(d.PersonDefs(i).szPersonName, n); }},
    {"PROGRAM", &Definition::AddProgramRecord, [](const Definition &d) { return d.DefinitionHeader.sNumProgram; },
     [](const Definition &d, int i) { return fieldText(d.ProgramDefs(i).szProgramName); },
     [](Definition &d, int i, const std::string &n) { setField(d.ProgramDefs(i).szProgramName, n); }},
    {"CONDITION", &Definition::AddConditionRecord, [](const Definition &d) { return d.DefinitionHeader.sNumCondition; },
     [](const Definition &d, int i) { return fieldText(d.ConditionDefs(i).szConditionName); },
     [](Definition &d, int i, const std::string &n) { setField(d.ConditionDefs(i).szConditionName, n); }},
    {"LAYOUT", &Definition::AddLayoutRecord, [](const Definition &d) { return d.DefinitionHeader.sNumLayout; },
     [](const Definition &d, int i) { return fieldText(d.LayoutDefs(i).szLayoutName); },
     [](Definition &d, int i, const std::string &n) { setField(d.LayoutDefs(i).szLayoutName, n); }},
    {"TENKI", &Definition::AddTenkiNodeRecord, [](const Definition &d) { return d.DefinitionHeader.sNumTenkiNode; },
     [](const Definition &d, int i) { return fieldText(d.TenkiNodes(i).szTenkiName); },
     [](Definition &d, int i, const std::string &n) { setField(d.TenkiNodes(i).szTenkiName, n); }},
};

// GoogleTest finds this by argument-dependent lookup, so it must stay in the namespace of
// NamedKind. Without it a failing case would be printed as raw bytes instead of as NODE or LAYOUT.
void PrintTo(const NamedKind &k, std::ostream *os) { *os << k.prefix; }

class NamedAdd : public ::testing::TestWithParam<NamedKind> {};

// A new element takes the lowest number that no existing element uses, not the position it lands
// on. With names 1 and 3 present, the next two adds give 2 and then 4, so position 3 holds number
// 2.
TEST_P(NamedAdd, AppendsWithTheFirstFreeNumber) {
    const NamedKind &k = GetParam();
    Definition d;
    k.add(d);
    EXPECT_EQ(k.headerCount(d), 1);
    EXPECT_EQ(k.name(d, 1), std::string(k.prefix) + "1");
    // As after opening a file holding numbers 1 and 3 (counters reset to 0).
    k.add(d);
    // The second add has just produced number 2; renaming it to 3 opens the gap that the later
    // adds must fill.
    k.rename(d, 2, std::string(k.prefix) + "3");
    // All seven counters are reset because a table row does not say which one belongs to its kind.
    // At zero they give no hint about the numbers in use, so the adds must look at the names
    // themselves.
    d.NodeCount = d.ControlCount = d.PersonCount = d.ProgramCount = 0;
    d.ConditionCount = d.LayoutCount = d.TenkiCount = 0;
    k.add(d);
    k.add(d);
    EXPECT_EQ(k.headerCount(d), 4);
    EXPECT_EQ(k.name(d, 3), std::string(k.prefix) + "2");
    EXPECT_EQ(k.name(d, 4), std::string(k.prefix) + "4");
}

// The prefix becomes part of the test name, so it has to be unique in the table and consist of
// letters, digits or underscores.
INSTANTIATE_TEST_SUITE_P(Kinds, NamedAdd, ::testing::ValuesIn(kKinds),
                         [](const auto &info) { return std::string(info.param.prefix); });

// Only the first add sets the start node. The second add would expose a version that overwrites
// it, because the field would then read NODE2.
TEST(Definition, FirstNodeBecomesTheStartNode) {
    Definition d;
    d.AddNodeRecord();
    EXPECT_EQ(fieldText(d.DefinitionHeader.szStartNode), "NODE1");
    d.AddNodeRecord();
    EXPECT_EQ(fieldText(d.DefinitionHeader.szStartNode), "NODE1");
}

TEST(Definition, AddFieldAppendsAnUnnamedField) {
    Definition d;
    d.AddFieldRecord();
    d.AddFieldRecord();
    EXPECT_EQ(d.DefinitionHeader.sNumField, 2);
    EXPECT_EQ(fieldText(d.FieldDefs(2).szFieldName), "");
    // Fields get no generated name, so adding two of them leaves the naming counter at 0 although
    // the header counts two.
    EXPECT_EQ(d.FieldCount, 0);
}

// Gives LAYOUT1 to LAYOUT3 at positions 1 to 3, so a name that no longer matches its position
// shows what a deletion moved.
Definition threeLayouts() {
    Definition d;
    for (int i = 0; i < 3; ++i) d.AddLayoutRecord();
    return d;
}

// Deleting position 2 closes the gap: LAYOUT3 moves from position 3 to 2 and keeps its name.
TEST(Definition, DeleteKeepsTheOthersInOrder) {
    Definition d = threeLayouts();
    d.DeleteLayoutRecord(2);
    ASSERT_EQ(d.DefinitionHeader.sNumLayout, 2);
    EXPECT_EQ(fieldText(d.LayoutDefs(1).szLayoutName), "LAYOUT1");
    EXPECT_EQ(fieldText(d.LayoutDefs(2).szLayoutName), "LAYOUT3");
    // The higher position goes first. After deleting position 1 of two, position 2 would lie
    // outside the array and the second call would do nothing.
    d.DeleteLayoutRecord(2);
    d.DeleteLayoutRecord(1);
    EXPECT_EQ(d.DefinitionHeader.sNumLayout, 0);
    EXPECT_TRUE(d.LayoutDefs.empty());
}

// Covers a negative index, the zero just below the first position, the first position past three
// layouts and the largest int16_t. Each turn starts from a fresh definition, so one bad deletion
// cannot hide another.
TEST(Definition, IndexesOutsideTheArrayDoNothing) {
    for (int16_t i : {int16_t(-1), int16_t(0), int16_t(4), int16_t(32767)}) {
        Definition d = threeLayouts();
        d.AddControlRecord();
        d.AddPersonRecord();
        d.AddFieldRecord();
        d.AddTenkiNodeRecord();
        d.DeleteLayoutRecord(i);
        // There is one control here but three layouts, so the first position past the end is 2
        // instead of 4. The same swap is made below wherever the array holds one record.
        d.DeleteControlRecord(i == 4 ? 2 : i);
        d.DeletePersonRecord(i == 4 ? 2 : i);
        d.DeleteMandatoryFieldRecord(i);
        d.DeleteInitialValueRecords(i == 4 ? 2 : i);
        d.DeleteTenkiFieldRecords(i == 4 ? 2 : i);
        EXPECT_EQ(d.DefinitionHeader.sNumLayout, 3) << i;
        EXPECT_EQ(d.DefinitionHeader.sNumControl, 1) << i;
        EXPECT_EQ(d.DefinitionHeader.sNumPerson, 1) << i;
        EXPECT_EQ(d.LayoutDefs.get(i), nullptr);
    }
    // With no records even position 1 is outside. DeleteNodeRecord takes no index, since it works
    // on the selected nodes, and here it finds none.
    Definition empty;
    empty.DeleteControlRecord(1);
    empty.DeleteNodeRecord();
    EXPECT_EQ(empty.DefinitionHeader.sNumControl, 0);
}

FmdAutoAction action(const char *person, int16_t kind) {
    // The empty braces zero the fields that are not set below, so the appended record holds no
    // leftover memory.
    FmdAutoAction a{};
    setField(a.szPersonName, person);
    a.sActionKind = kind;
    return a;
}

// The actions of the two persons alternate, so removing those of PERSON1 must skip over the
// others. Kinds 1 and 3 go, and kinds 2 and 4 move up to positions 1 and 2 in their old order.
TEST(Definition, DeletePersonTakesAllItsActions) {
    Definition d;
    d.AddPersonRecord();
    d.AddPersonRecord();
    for (auto a : {action("PERSON1", 1), action("PERSON2", 2), action("PERSON1", 3), action("PERSON2", 4)})
        d.AppendRecord(d.AutoActions, a);
    d.DeletePersonRecord(1);
    ASSERT_EQ(d.DefinitionHeader.sNumPerson, 1);
    EXPECT_EQ(fieldText(d.PersonDefs(1).szPersonName), "PERSON2");
    ASSERT_EQ(d.DefinitionHeader.sNumAutoAction, 2);
    EXPECT_EQ(d.AutoActions(1).sActionKind, 2);
    EXPECT_EQ(d.AutoActions(2).sActionKind, 4);
}

FmdFieldRef entry(const char *route, int16_t id, const char *field) {
    FmdFieldRef r{};
    setField(r.szControlName, route);
    r.sControlID = id;
    setField(r.szFieldName, field);
    return r;
}

// An entry belongs to a route by name and ID together. Both routes are called CONTROL1 here, so a
// match by name alone could lower the count of the wrong one.
TEST(Definition, DeleteEntryLowersTheCountOfItsRoute) {
    Definition d;
    d.AddControlRecord();  // CONTROL1, id 0
    d.AddControlRecord();
    setField(d.ControlDefs(2).szControlName, "CONTROL1");
    d.ControlDefs(2).sControlID = 2;  // same name, other id
    d.ControlDefs(1).sMandatoryCount = 1;
    d.ControlDefs(2).sMandatoryCount = 1;
    d.ControlDefs(2).sOptionalCount = 1;
    d.AppendRecord(d.MandatoryFields, entry("CONTROL1", 0, "F1"));
    d.AppendRecord(d.MandatoryFields, entry("CONTROL1", 2, "F2"));
    d.AppendRecord(d.OptionalFields, entry("CONTROL1", 2, "F3"));
    // Position 2 is F2 of the route with ID 2, so that count falls from 1 to 0 while the route
    // with ID 0 keeps its 1.
    d.DeleteMandatoryFieldRecord(2);
    EXPECT_EQ(d.ControlDefs(1).sMandatoryCount, 1);
    EXPECT_EQ(d.ControlDefs(2).sMandatoryCount, 0);
    ASSERT_EQ(d.DefinitionHeader.sNumMandatory, 1);
    EXPECT_EQ(fieldText(d.MandatoryFields(1).szFieldName), "F1");
    d.DeleteOptionalFieldRecord(1);
    EXPECT_EQ(d.ControlDefs(2).sOptionalCount, 0);
    EXPECT_EQ(d.DefinitionHeader.sNumOptional, 0);
}

FmdFieldInitialValue value(const char *field, int16_t slot, const char *text) {
    FmdFieldInitialValue v{};
    setField(v.szFieldName, field);
    v.sArrayIndex = slot;
    setField(v.szValue, text);
    return v;
}

// A field whose value count disagrees with the array must not take other
// fields' values with it.
TEST(Definition, DeleteInitialValuesGoesByFieldName) {
    Definition d;
    d.AddFieldRecord();
    d.AddFieldRecord();
    setField(d.FieldDefs(1).szFieldName, "A");
    setField(d.FieldDefs(2).szFieldName, "B");
    d.FieldDefs(1).sNumValue = 3;  // wrong: A has one value
    d.FieldDefs(2).sNumValue = 2;
    d.AppendRecord(d.FieldInitialValues, value("B", 1, "b1"));
    d.AppendRecord(d.FieldInitialValues, value("A", 1, "a1"));
    d.AppendRecord(d.FieldInitialValues, value("B", 2, "b2"));
    // The only row of A lies between two rows of B. Removing three rows because the field claims
    // three values would empty the array; matching the name removes a1 alone and sets the count of
    // A to 0.
    d.DeleteInitialValueRecords(1);
    EXPECT_EQ(d.FieldDefs(1).sNumValue, 0);
    ASSERT_EQ(d.DefinitionHeader.sNumInitialFieldValue, 2);
    EXPECT_EQ(fieldText(d.FieldInitialValues(1).szValue), "b1");
    EXPECT_EQ(fieldText(d.FieldInitialValues(2).szValue), "b2");
    d.DeleteInitialValueRecords(1);  // nothing left of A
    EXPECT_EQ(d.DefinitionHeader.sNumInitialFieldValue, 2);
}

// The type letter tells which kind of detail record the node has, and szNodeIs holds the name of
// that record: P goes with a person, T with a TENKI record and R with a program.
FmdNodeDef node(const char *name, const char *type, const char *is, bool selected) {
    FmdNodeDef n{};
    setField(n.szNodeName, name);
    setField(n.szNodeType, type);
    setField(n.szNodeIs, is);
    n.sSelected = selected ? -1 : 0;
    return n;
}

// N1, N3 and N5 are selected. N1 takes PERSON1 and its action with it, N3 takes TENKI1 and its
// field, and N5 must go although no person is called GONE. The details of N2 and N4 stay.
TEST(Definition, DeleteNodeRemovesSelectedNodesWithTheirDetails) {
    Definition d;
    d.AddPersonRecord();     // PERSON1
    d.AddPersonRecord();     // PERSON2
    d.AddTenkiNodeRecord();  // TENKI1
    d.AddProgramRecord();    // PROGRAM1
    d.AppendRecord(d.AutoActions, action("PERSON1", 1));
    d.AppendRecord(d.AutoActions, action("PERSON2", 2));
    FmdTenkiFld tf{};
    setField(tf.szTenkiName, "TENKI1");
    d.AppendRecord(d.TenkiFields, tf);
    d.ReplaceRecords(d.NodeDefs, {node("N1", "P", "PERSON1", true), node("N2", "P", "PERSON2", false),
                                  node("N3", "T", "TENKI1", true), node("N4", "R", "PROGRAM1", false),
                                  node("N5", "P", "GONE", true)});
    d.DeleteNodeRecord();
    ASSERT_EQ(d.DefinitionHeader.sNumNode, 2);
    EXPECT_EQ(fieldText(d.NodeDefs(1).szNodeName), "N2");
    EXPECT_EQ(fieldText(d.NodeDefs(2).szNodeName), "N4");
    EXPECT_EQ(d.DefinitionHeader.sNumPerson, 1);
    EXPECT_EQ(fieldText(d.PersonDefs(1).szPersonName), "PERSON2");
    EXPECT_EQ(d.DefinitionHeader.sNumAutoAction, 1);
    EXPECT_EQ(d.DefinitionHeader.sNumTenkiNode, 0);
    EXPECT_EQ(d.DefinitionHeader.sNumTenkiField, 0);
    EXPECT_EQ(d.DefinitionHeader.sNumProgram, 1);
}

// The find calls return a position from 1, so 0 is free to mean that nothing matched. Blanks
// around the name are ignored, but NODE2 and node2 are different names.
TEST(Definition, FindTrimsAndIsCaseSensitive) {
    Definition d;
    d.AddNodeRecord();
    d.AddNodeRecord();
    setField(d.NodeDefs(2).szComment, "Manager");
    EXPECT_EQ(d.FindNode("  NODE2  "), 2);
    EXPECT_EQ(d.FindNode("node2"), 0);
    EXPECT_EQ(d.FindNode("NODE9"), 0);
    EXPECT_EQ(d.FindNodeByTitle("Manager"), 2);
    EXPECT_EQ(Definition().FindField("X"), 0);
}

// Every value is set to something other than its default first, so a field that the clearing skips
// would show. ReleasedLayoutCount lies outside the header and must be reset as well.
TEST(Definition, ClearKeepsOnlyTheEvent) {
    Definition d;
    d.AddNodeRecord();
    d.AddFieldRecord();
    d.DefinitionHeader.sEvent = 7;
    d.DefinitionHeader.sCannotIssue = -1;
    d.DefinitionHeader.sIssueOption2 = 1;
    setField(d.DefinitionHeader.szTitle, "Order");
    d.ReleasedLayoutCount = 2;
    d.ClearDefinition();
    EXPECT_EQ(d.DefinitionHeader.sEvent, 7);
    EXPECT_EQ(d.DefinitionHeader.sNumNode, 0);
    EXPECT_EQ(d.DefinitionHeader.sCannotIssue, 0);
    EXPECT_EQ(d.DefinitionHeader.sIssueOption2, 0);
    EXPECT_EQ(fieldText(d.DefinitionHeader.szTitle), "");
    EXPECT_EQ(d.ReleasedLayoutCount, 0);
    EXPECT_TRUE(d.NodeDefs.empty());
    EXPECT_TRUE(d.FieldDefs.empty());
}

TEST(FixedText, CutsNeverSplitADoubleByteCharacter) {
    // "A" then two double-byte characters (0x93 0xFA, 0x96 0x7B).
    const std::string s = "A\x93\xFA\x96\x7B";
    // The text has five bytes: one for A and two for each character. A limit of 4 would halve the
    // second character, so the cut falls back to 3; a limit of 2 would halve the first, so only A
    // remains.
    EXPECT_EQ(sjisCut(s, 4), "A\x93\xFA");
    EXPECT_EQ(sjisCut(s, 3), "A\x93\xFA");
    EXPECT_EQ(sjisCut(s, 2), "A");
    char f[4];
    setField(f, s);
    // The field has no closing zero, so its length must be given. The second character does not
    // fit in the fourth byte, which is filled with a blank.
    EXPECT_EQ(std::string(f, 4), "A\x93\xFA ");
    // A number that is not negative gets a blank where the minus sign would stand.
    EXPECT_EQ(numberText(5), " 5");
    EXPECT_EQ(numberText(-5), "-5");
}

}  // namespace
