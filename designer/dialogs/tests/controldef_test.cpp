/*
 * Tests the route dialog on a small definition: which start and end nodes it accepts, how it names
 * and numbers a route, and how it stores the route type or return code, the field marks and the
 * condition. The fixture builds nodes, fields and dialog anew for each test, and its helpers
 * append routes and field references. A test opens the dialog on a route, works its widgets,
 * presses OK and reads the records back from the same definition, so routes and references have to
 * be in place before open(). Refusals are read from the scripted messages by their code.
 */
#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <cstring>

#include "controldef.h"
#include "dialogtest.h"
#include "doubles.h"
#include "fixedtext.h"

using namespace zeldesk;
using namespace zeldesk::dialogtest;

namespace {

// Nodes NODE1 "Start" (P, the start node), NODE2 "B" (P), NODE3 "C" (R),
// NODE4 "Post" (T), NODE5 "D" (P); fields AMOUNT (INTEGER 3), DUE (DATE),
// NOTE (STRING).
struct RouteDialog : ::testing::Test {
    Definition def;
    zeldesk::testing::ScriptedServices scripted;
    // Declared last and so destroyed first, while the definition and services it was given still
    // exist.
    std::unique_ptr<ControlDef> dlg;

    RouteDialog() {
        // The application object has to exist before the dialog, as Qt allows no widget without
        // one.
        app();
        const char *nodes[][3] = {{"NODE1", "Start", "P"},
                                  {"NODE2", "B", "P"},
                                  {"NODE3", "C", "R"},
                                  {"NODE4", "Post", "T"},
                                  {"NODE5", "D", "P"}};
        // Columns run from 1 to 5 in table order. The rows of FromNode and ToNode follow the same
        // order but count from 0, so B is row 1 and D is row 4.
        int column = 0;
        for (auto &n : nodes) {
            FmdNodeDef r;
            std::memset(&r, 0, sizeof r);
            setField(r.szNodeName, n[0]);
            setField(r.szComment, n[1]);
            setField(r.szNodeType, n[2]);
            r.sColumn = static_cast<int16_t>(++column);
            def.AppendRecord(def.NodeDefs, r);
        }
        setField(def.DefinitionHeader.szStartNode, "NODE1");
        const char *fields[][3] = {{"AMOUNT", "Amount", "INTEGER"}, {"DUE", "Due", "DATE"}, {"NOTE", "Note", "STRING"}};
        for (auto &f : fields) {
            FmdFieldDef r;
            std::memset(&r, 0, sizeof r);
            setField(r.szFieldName, f[0]);
            setField(r.szComment, f[1]);
            setField(r.szType, f[2]);
            r.sArraySize = 1;
            def.AppendRecord(def.FieldDefs, r);
        }
        // Three digits for AMOUNT; a value of 9999 is refused because of this width.
        def.FieldDefs(1).sWidth = 3;
        // The callback supplies the names of the route types, numbered from 1, while list rows
        // count from 0: row 1 shows " Type2 ".
        dlg = std::make_unique<ControlDef>(def, scripted.services(), nullptr,
                                           [](int16_t n) { return " Type" + std::to_string(n) + " "; });
    }

    // Returns the position of the new record, counted from 1, which is what open() expects. The
    // empty szEvent means the route has no condition.
    int16_t addRoute(const char *name, int16_t id, const char *from, const char *to) {
        FmdControlDef c;
        std::memset(&c, 0, sizeof c);
        setField(c.szControlName, name);
        setField(c.szFromNode, from);
        setField(c.szToNode, to);
        setField(c.szEvent, "");
        c.sControlID = id;
        def.AppendRecord(def.ControlDefs, c);
        return def.ControlDefs.count();
    }
    // Leaves the route's sMandatoryCount and sOptionalCount alone; a test that needs them to match
    // sets them itself.
    void addRef(bool mandatory, const char *route, int16_t id, const char *field) {
        FmdFieldRef r;
        std::memset(&r, 0, sizeof r);
        setField(r.szControlName, route);
        r.sControlID = id;
        setField(r.szFieldName, field);
        def.AppendRecord(mandatory ? def.MandatoryFields : def.OptionalFields, r);
    }
    // The dialog takes the route from CIndex, so it is set before activate(); -1 asks for a new
    // route.
    void open(int16_t index) {
        def.CIndex = index;
        dlg->activate();
    }
    std::vector<std::string> texts() const {
        std::vector<std::string> t;
        // Seven characters are just the code, such as ZEL6528, so the wording may change without
        // touching these tests.
        for (const auto &a : scripted.messages.asked) t.push_back(a.text.substr(0, 7));
        return t;
    }
    // Setting the index from code does not emit activated(), which Qt keeps for choices by the
    // user, so the slot is called directly.
    void chooseCondition(int index) {
        dlg->TargetField->setCurrentIndex(index);
        dlg->on_TargetField_activated(index);
    }
};

// A new route starts at the end node of the last one: after a route into NODE5 that is row 4. A
// post-form node cannot start a route, so after one into NODE4 the start falls back to NODE2, row
// 1. With no routes it is the start node. Program node C asks for a return code, first -1, in
// place of a route type.
TEST_F(RouteDialog, NewRouteStartsWhereTheLastRouteEnds) {
    struct Case {
        std::vector<std::pair<const char *, const char *>> routes;
        int start;      // row
        bool typeList;  // route-type list shown, else return code
        int typeIndex;  // selected route type when shown
    } cases[] = {
        {{}, 0, true, 0},
        {{{"NODE1", "NODE2"}, {"NODE2", "NODE3"}}, 2, false, 0},
        {{{"NODE1", "NODE2"}, {"NODE2", "NODE5"}}, 4, true, 1},
        {{{"NODE1", "NODE2"}, {"NODE2", "NODE4"}}, 1, true, 1},
    };
    for (const Case &c : cases) {
        def.ReplaceRecords(def.ControlDefs, {});
        for (auto &r : c.routes) addRoute("CONTROL9", 0, r.first, r.second);
        // The dialog is reused for all cases; without this reset a row left over from an earlier
        // case could pass for the expected one.
        dlg->EventList->setCurrentIndex(0);
        open(-1);
        EXPECT_EQ(def.DialogRC, 2);
        EXPECT_EQ(dlg->FromNode->currentRow(), c.start) << c.routes.size();
        EXPECT_EQ(dlg->EventList->isHidden(), !c.typeList);
        EXPECT_EQ(dlg->RCValue->isHidden(), c.typeList);
        if (c.typeList) EXPECT_EQ(dlg->EventList->currentIndex(), c.typeIndex);
        else EXPECT_EQ(dlg->RCValue->text(), "-1");
        // No end node is chosen yet.
        EXPECT_FALSE(dlg->C_OK->isEnabled());
        EXPECT_TRUE(dlg->OperatorList->isHidden());
    }
    EXPECT_EQ(dlg->EventList->itemText(1), " Type2 ");
}

TEST_F(RouteDialog, StartNodeRefusals) {
    addRoute("CONTROL1", 0, "NODE1", "NODE2");
    open(-1);
    ASSERT_EQ(dlg->FromNode->currentRow(), 1);
    // Setting the row from code emits the list's change signal, so the check runs as it would for
    // a user. A post-form node gives ZEL6559, a node no route leads to gives ZEL6528.
    dlg->FromNode->setCurrentRow(3);  // post-form node
    dlg->FromNode->setCurrentRow(4);  // no route reaches D
    EXPECT_EQ(texts(), (std::vector<std::string>{"ZEL6559", "ZEL6528"}));
    EXPECT_EQ(scripted.messages.asked[0].caption, "Route");
    EXPECT_EQ(dlg->FromNode->currentRow(), 1);
    dlg->FromNode->setCurrentRow(0);  // the start node is always allowed
    EXPECT_EQ(dlg->FromNode->currentRow(), 0);
    // Still two messages: neither the allowed choice nor putting a row back adds one.
    EXPECT_EQ(scripted.messages.asked.size(), 2u);
}

// A refused click leaves shown what OK stores: the row put back is also the
// only one selected.
TEST_F(RouteDialog, ARefusedClickPutsBackTheSelectionItShows) {
    addRoute("CONTROL1", 0, "NODE1", "NODE2");
    dlg->show();
    open(-1);
    ASSERT_EQ(dlg->FromNode->currentRow(), 1);
    // A click changes the selection as well as the current row, and a list widget keeps the two
    // apart. Resetting the current row alone could leave D highlighted, so both are checked after
    // the refusal.
    clickRow(dlg->FromNode, 4);  // no route reaches D
    EXPECT_EQ(texts(), std::vector<std::string>{"ZEL6528"});
    EXPECT_EQ(dlg->FromNode->currentRow(), 1);
    ASSERT_EQ(dlg->FromNode->selectedItems().size(), 1);
    EXPECT_EQ(dlg->FromNode->row(dlg->FromNode->selectedItems()[0]), 1);
    clickRow(dlg->ToNode, 2);
    dlg->C_OK->click();
    ASSERT_EQ(def.ControlDefs.count(), 2);
    // The route starts at B, the row put back, and not at the refused D.
    EXPECT_EQ(fieldText(def.ControlDefs(2).szFromNode), "NODE2");
    EXPECT_EQ(fieldText(def.ControlDefs(2).szToNode), "NODE3");

    // The end node of an existing route likewise.
    scripted.messages.asked.clear();
    // Also removes the route stored above, so CONTROL1 is record 1 again.
    def.ReplaceRecords(def.ControlDefs, {});
    int16_t first = addRoute("CONTROL1", 0, "NODE1", "NODE2");
    addRoute("CONTROL2", 0, "NODE2", "NODE3");
    dlg->show();
    // CONTROL1 is the one route into B, and CONTROL2 starts there. Ending CONTROL1 at D would
    // leave CONTROL2 with a start that nothing reaches, hence ZEL6556.
    open(first);
    clickRow(dlg->ToNode, 4);  // B has a route out and no other forward route in
    EXPECT_EQ(texts(), std::vector<std::string>{"ZEL6556"});
    EXPECT_EQ(dlg->ToNode->currentRow(), 1);
    ASSERT_EQ(dlg->ToNode->selectedItems().size(), 1);
    EXPECT_EQ(dlg->ToNode->row(dlg->ToNode->selectedItems()[0]), 1);
    dlg->C_CANCEL->click();
}

// What a paste can put into the return-code and value boxes is checked at
// OK by the rules of their keys.
TEST_F(RouteDialog, PastedValuesAreCheckedAtOk) {
    // CODE adds a fourth field, so it takes row 4 of the target list, after none, AMOUNT, DUE and
    // NOTE, and pushes the approver level to row 5.
    FmdFieldDef code;
    std::memset(&code, 0, sizeof code);
    setField(code.szFieldName, "CODE");
    setField(code.szComment, "Code");
    setField(code.szType, "DIGIT");
    code.sArraySize = 1;
    def.AppendRecord(def.FieldDefs, code);
    struct Case {
        int target;  // TargetField row; 0 none, 5 the approver level
        // What is allowed depends on the target. The sign does not count towards the width, so
        // -999 fits the three digits of AMOUNT. The DIGIT field takes no sign but accepts the
        // leading zero of 05, the approver level takes digits only, and text may not hold the
        // control character 0x1A. That literal is written in two parts because the hex escape
        // would otherwise take in the b.
        const char *rc, *value;
        const char *message;  // nullptr: stored
    } cases[] = {
        {0, "1a", "", "ZEL6505"},     {0, "-12", "", nullptr},
        {1, "-1", "9999", "ZEL6517"},  // AMOUNT has three digits
        {1, "-1", "-999", nullptr},   {3, "-1", "a\x1A" "b", "ZEL6505"},
        {4, "-1", "-5", "ZEL6505"},   {4, "-1", "05", nullptr},
        {5, "-1", "1a", "ZEL6505"},
    };
    for (const Case &c : cases) {
        scripted.messages.asked.clear();
        def.ReplaceRecords(def.ControlDefs, {});
        def.ReplaceRecords(def.ConditionDefs, {});
        addRoute("CONTROL1", 0, "NODE1", "NODE3");  // a new route starts at the program node C
        const int16_t routes = def.ControlDefs.count();
        open(-1);
        // The case needs the return-code box, which is shown because the start node is a program.
        ASSERT_FALSE(dlg->RCValue->isHidden());
        dlg->ToNode->setCurrentRow(4);
        dlg->RCValue->setText(c.rc);
        if (c.target) {
            chooseCondition(c.target);
            dlg->ConditionValue->setText(c.value);
        }
        dlg->C_OK->click();
        const std::string what = std::string(c.rc) + " " + c.value;
        if (c.message) {
            EXPECT_EQ(texts(), std::vector<std::string>{c.message}) << what;
            EXPECT_EQ(def.ControlDefs.count(), routes) << what;
            // A refused OK leaves the dialog open, so it is cancelled before the next case opens
            // it.
            dlg->C_CANCEL->click();
        } else {
            EXPECT_TRUE(scripted.messages.asked.empty()) << what;
            EXPECT_EQ(def.ControlDefs.count(), routes + 1) << what;
        }
    }
}

TEST_F(RouteDialog, ExistingRouteRefusals) {
    int16_t first = addRoute("CONTROL1", 0, "NODE1", "NODE2");
    addRoute("CONTROL2", 0, "NODE2", "NODE3");
    open(first);
    dlg->FromNode->setCurrentRow(1);  // the only route out of the start node
    EXPECT_EQ(dlg->FromNode->currentRow(), 0);
    dlg->ToNode->setCurrentRow(4);  // B has a route out and no other forward route in
    // Both refusals restore the old end of the route, so it still runs from row 0 to row 1.
    EXPECT_EQ(dlg->ToNode->currentRow(), 1);
    EXPECT_EQ(texts(), (std::vector<std::string>{"ZEL6527", "ZEL6556"}));
}

TEST_F(RouteDialog, NewRouteStoresNodesTypeMarksAndCondition) {
    addRef(true, "CONTROL7", 0, "NOTE");  // another route's reference stays
    open(-1);
    dlg->ToNode->setCurrentRow(1);
    EXPECT_TRUE(dlg->C_OK->isEnabled());
    // Row 2 is stored as type 3, since types count from 1.
    dlg->EventList->setCurrentIndex(2);
    dlg->FieldList->item(0)->setSelected(true);
    dlg->FieldList->item(2)->setSelected(true);
    EXPECT_TRUE(dlg->C_MANDATORY->isEnabled());
    dlg->C_MANDATORY->click();
    dlg->FieldList->clearSelection();
    // The marks of NOTE go from mandatory to optional while AMOUNT keeps its own, so the route
    // ends with one reference of each sort.
    dlg->on_FieldList_itemDoubleClicked(dlg->FieldList->item(2));  // mandatory -> optional
    EXPECT_EQ(dlg->fieldRow(1), "AMOUNT          Amount             Mandatory ");
    EXPECT_EQ(dlg->fieldRow(3), "NOTE            Note               Optional  ");

    chooseCondition(1);  // AMOUNT
    // Choosing a target takes OK away until the condition has a value.
    EXPECT_FALSE(dlg->C_OK->isEnabled());
    EXPECT_EQ(dlg->OperatorList->count(), 6);
    dlg->OperatorList->setCurrentIndex(dlg->OperatorList->findText(">="));
    dlg->ConditionValue->setText("100");
    EXPECT_TRUE(dlg->C_OK->isEnabled());
    dlg->C_OK->click();

    ASSERT_EQ(def.DialogRC, 1);
    ASSERT_EQ(def.ControlDefs.count(), 1);
    const FmdControlDef &c = def.ControlDefs(1);
    // The first free name. The reference to CONTROL7 does not count upwards from there, and number
    // 0 marks a route that is not synchronised.
    EXPECT_EQ(fieldText(c.szControlName), "CONTROL1");
    EXPECT_EQ(c.sControlID, 0);
    EXPECT_EQ(fieldText(c.szFromNode), "NODE1");
    EXPECT_EQ(fieldText(c.szToNode), "NODE2");
    EXPECT_EQ(c.sSynchro, 3);
    EXPECT_EQ(c.sMandatoryCount, 1);
    EXPECT_EQ(c.sOptionalCount, 1);
    // The reference of CONTROL7 keeps its place and the new one is added behind it.
    ASSERT_EQ(def.DefinitionHeader.sNumMandatory, 2);
    EXPECT_EQ(fieldText(def.MandatoryFields(1).szControlName), "CONTROL7");
    EXPECT_EQ(fieldText(def.MandatoryFields(2).szFieldName), "AMOUNT");
    EXPECT_EQ(fieldText(def.MandatoryFields(2).szControlName), "CONTROL1");
    EXPECT_EQ(fieldText(def.OptionalFields(1).szFieldName), "NOTE");
    ASSERT_EQ(def.ConditionDefs.count(), 1);
    const FmdConditionDef &cd = def.ConditionDefs(1);
    // The route finds its condition through this name: szEvent repeats szConditionName.
    EXPECT_EQ(fieldText(c.szEvent), fieldText(cd.szConditionName));
    EXPECT_EQ(fieldText(cd.szTargetField), "AMOUNT");
    EXPECT_EQ(fieldText(cd.szOperator), ">=");
    EXPECT_EQ(fieldText(cd.szValue), "100");
    EXPECT_EQ(def.NeedToRegist, True);
}

TEST_F(RouteDialog, ReturnCodeFromAProgramNode) {
    addRoute("CONTROL1", 0, "NODE1", "NODE3");
    open(-1);
    ASSERT_EQ(dlg->FromNode->currentRow(), 2);
    // Typed characters would otherwise follow the -1 the box starts with.
    dlg->RCValue->clear();
    for (QChar ch : QString("x-12")) {
        // Qt's key codes for letters are those of the capitals, hence toUpper(); the text still
        // carries the character as typed. The x is dropped and -12 remains.
        QKeyEvent ev(QEvent::KeyPress, ch.toUpper().unicode(), Qt::NoModifier, QString(ch));
        QApplication::sendEvent(dlg->RCValue, &ev);
    }
    EXPECT_EQ(dlg->RCValue->text(), "-12");
    dlg->ToNode->setCurrentRow(4);
    dlg->C_OK->click();
    ASSERT_EQ(def.ControlDefs.count(), 2);
    // For a route out of a program node sSynchro holds the return code; for other starts it holds
    // the route type.
    EXPECT_EQ(def.ControlDefs(2).sSynchro, -12);
    EXPECT_EQ(fieldText(def.ControlDefs(2).szControlName), "CONTROL2");
}

TEST_F(RouteDialog, SynchronisedRoutesShareANameAndNumberInOrder) {
    for (int round = 1; round <= 3; ++round) {
        open(-1);
        // Set by hand, because from the second round on the dialog proposes C, where the last
        // route ended.
        dlg->FromNode->setCurrentRow(0);
        dlg->ToNode->setCurrentRow(2);
        dlg->SynchroControl->setChecked(true);
        dlg->C_OK->click();
        ASSERT_EQ(def.ControlDefs.count(), round);
    }
    // The three routes run between the same two nodes, so the shared name alone does not tell them
    // apart; the numbers 1 to 3, in array order, do.
    for (int i = 1; i <= 3; ++i) {
        EXPECT_EQ(fieldText(def.ControlDefs(i).szControlName), "CONTROL1");
        EXPECT_EQ(def.ControlDefs(i).sControlID, i);
    }
    // Leaving the group: the first free name, not synchronised.
    open(2);
    EXPECT_TRUE(dlg->SynchroControl->isChecked());
    dlg->SynchroControl->setChecked(false);
    dlg->C_OK->click();
    EXPECT_EQ(fieldText(def.ControlDefs(2).szControlName), "CONTROL2");
    // Number 0 again, as for a route that never was in a group.
    EXPECT_EQ(def.ControlDefs(2).sControlID, 0);
}

TEST_F(RouteDialog, RenumberingKeepsEachRoutesReferences) {
    // Group members whose numbers run against array order.
    addRoute("CONTROL1", 2, "NODE1", "NODE3");
    addRoute("CONTROL1", 1, "NODE1", "NODE3");
    // OK renumbers the group by array order, so record 1 goes from 2 to 1 and record 2 from 1 to
    // 2. The references have to follow their own route: AMOUNT moves to 1 and NOTE to 2. Changing
    // 2 to 1 and then 1 to 2 across the list would merge both references under 2.
    addRef(true, "CONTROL1", 2, "AMOUNT");
    addRef(true, "CONTROL1", 1, "NOTE");
    open(-1);
    dlg->FromNode->setCurrentRow(0);
    dlg->ToNode->setCurrentRow(2);
    dlg->SynchroControl->setChecked(true);
    dlg->C_OK->click();
    EXPECT_EQ(def.ControlDefs(1).sControlID, 1);
    EXPECT_EQ(def.ControlDefs(2).sControlID, 2);
    EXPECT_EQ(def.ControlDefs(3).sControlID, 3);
    ASSERT_EQ(def.MandatoryFields.count(), 2);
    EXPECT_EQ(fieldText(def.MandatoryFields(1).szFieldName), "AMOUNT");
    EXPECT_EQ(def.MandatoryFields(1).sControlID, 1);
    EXPECT_EQ(fieldText(def.MandatoryFields(2).szFieldName), "NOTE");
    EXPECT_EQ(def.MandatoryFields(2).sControlID, 2);
}

TEST_F(RouteDialog, ExistingRouteShowsAndRewritesItsConditionAndMarks) {
    int16_t k = addRoute("CONTROL1", 0, "NODE1", "NODE2");
    def.ControlDefs(k).sSynchro = 2;
    setField(def.ControlDefs(k).szEvent, "CONDITION1");
    addRef(true, "CONTROL1", 0, "AMOUNT");
    // No such field exists, so it shows no mark and its reference is gone after OK.
    addRef(true, "CONTROL1", 0, "GONE");
    addRef(false, "CONTROL1", 0, "AMOUNT");  // optional wins
    def.ControlDefs(k).sMandatoryCount = 2;
    def.ControlDefs(k).sOptionalCount = 1;
    FmdConditionDef cd;
    std::memset(&cd, 0, sizeof cd);
    setField(cd.szConditionName, "CONDITION1");
    setField(cd.szTargetField, "DUE");
    setField(cd.szOperator, "<");
    // Dates are stored as fourteen digits, with zeros after the day, and shown as 2024/03/01.
    setField(cd.szValue, "20240301000000");
    def.AppendRecord(def.ConditionDefs, cd);

    open(k);
    EXPECT_EQ(dlg->EventList->currentIndex(), 1);
    // One mark for each field: 2 is optional, 0 none. AMOUNT stands in both lists and shows as
    // optional, so OK later removes its mandatory reference.
    EXPECT_EQ(dlg->marks(), (std::vector<int>{2, 0, 0}));
    EXPECT_EQ(dlg->TargetField->currentIndex(), 2);
    EXPECT_EQ(dlg->OperatorList->currentText(), "<");
    EXPECT_EQ(dlg->ConditionValue->text(), "2024/03/01");
    EXPECT_TRUE(dlg->C_OK->isEnabled());

    // February has no 30th, so OK refuses with ZEL6512 and the return code stays 2.
    dlg->ConditionValue->setText("2024/02/30");
    dlg->C_OK->click();
    EXPECT_EQ(texts(), std::vector<std::string>{"ZEL6512"});
    EXPECT_EQ(def.DialogRC, 2);
    // The date may be typed without slashes, and 29 February is valid because 2024 is a leap year.
    dlg->ConditionValue->setText("20240229");
    dlg->C_OK->click();
    ASSERT_EQ(def.DialogRC, 1);
    EXPECT_EQ(fieldText(def.ConditionDefs(1).szValue), "20240229000000");
    EXPECT_EQ(def.MandatoryFields.count(), 0);
    EXPECT_EQ(def.OptionalFields.count(), 1);
    EXPECT_EQ(def.ControlDefs(k).sMandatoryCount, 0);

    // Removing the condition deletes its record.
    open(k);
    // Row 0 stands for no condition. Besides the record, the name in the route's szEvent has to
    // go, or it would point at nothing.
    chooseCondition(0);
    EXPECT_TRUE(dlg->OperatorList->isHidden());
    dlg->C_OK->click();
    EXPECT_EQ(def.ConditionDefs.count(), 0);
    EXPECT_EQ(fieldText(def.ControlDefs(k).szEvent), "");
}

TEST_F(RouteDialog, ApproverLevelConditionTakesDigitsOnly) {
    open(-1);
    dlg->ToNode->setCurrentRow(1);
    // The approver level stands last, after all the fields, whatever their number.
    chooseCondition(dlg->TargetField->count() - 1);
    EXPECT_EQ(dlg->TargetField->currentText(), "Approver Level");
    for (QChar ch : QString("2a-")) {
        QKeyEvent ev(QEvent::KeyPress, ch.toUpper().unicode(), Qt::NoModifier, QString(ch));
        QApplication::sendEvent(dlg->ConditionValue, &ev);
    }
    EXPECT_EQ(dlg->ConditionValue->text(), "2");
    dlg->C_OK->click();
    ASSERT_EQ(def.ConditionDefs.count(), 1);
    // The condition stores a fixed internal name and not the text shown in the list. No operator
    // was picked, so == is what the dialog starts with.
    EXPECT_EQ(fieldText(def.ConditionDefs(1).szTargetField), "_QVPersonLevel");
    EXPECT_EQ(fieldText(def.ConditionDefs(1).szOperator), "==");
}

}  // namespace
