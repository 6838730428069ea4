// A field renamed through the field list as a user does it, the definition
// saved and read back through the form-definition library: every record that
// named the field names it under its new ID.
#include <gtest/gtest.h>

#include <QApplication>
#include <QComboBox>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <cstdlib>
#include <cstring>
#include <filesystem>

#include "controldef.h"
#include "deffile.h"
#include "dialogtest.h"
#include "doubles.h"
#include "fielddef.h"
#include "fixedtext.h"
#include "persondef2.h"

using namespace zeldesk;
using namespace zeldesk::dialogtest;
using zeldesk::testing::RecordingCanvas;
using zeldesk::testing::ScriptedMessageBoxes;

namespace {

// A directory of the test's own, removed at the end.
struct TempDir {
    std::filesystem::path path;
    TempDir() {
        std::string t = (std::filesystem::temp_directory_path() / "rename-XXXXXX").string();
        if (!::mkdtemp(t.data())) throw std::runtime_error("mkdtemp");
        path = t;
    }
    ~TempDir() { std::filesystem::remove_all(path); }
};

template <class T>
T zeroed() {
    T r;
    std::memset(&r, 0, sizeof r);
    return r;
}

// Approvers Clerk (the start node) and Boss; fields DUE (DATE) and AMOUNT.
// DUE is named by a mandatory entry, the route's condition, Boss's action
// counted from its date, a post field, an initial value and both header
// fields.
void build(Definition &d) {
    setField(d.DefinitionHeader.szTitle, "Leave request");
    addNode(d, "P", "Clerk");
    addNode(d, "P", "Boss");
    setField(d.PersonDefs(2).szUserID, "boss");

    addField(d, {"DUE", "DATE", "Due date"});
    addField(d, {"AMOUNT", "INTEGER", "Amount", 5});
    FmdFieldInitialValue v = zeroed<FmdFieldInitialValue>();
    setField(v.szFieldName, "DUE");
    v.sArrayIndex = 1;
    setField(v.szValue, "20240401000000");
    d.AppendRecord(d.FieldInitialValues, v);
    d.FieldDefs(1).sNumValue = 1;

    d.AddControlRecord();
    d.AddConditionRecord();
    FmdControlDef &r = d.ControlDefs(1);
    setField(r.szFromNode, "NODE1");
    setField(r.szToNode, "NODE2");
    r.sSynchro = 1;
    std::memcpy(r.szEvent, d.ConditionDefs(1).szConditionName, sizeof r.szEvent);
    FmdConditionDef &c = d.ConditionDefs(1);
    setField(c.szTargetField, "DUE");
    setField(c.szOperator, ">=");
    setField(c.szValue, "20240101000000");
    FmdFieldRef ref = zeroed<FmdFieldRef>();
    std::memcpy(ref.szControlName, r.szControlName, sizeof ref.szControlName);
    setField(ref.szFieldName, "DUE");
    d.AppendRecord(d.MandatoryFields, ref);
    setField(ref.szFieldName, "AMOUNT");
    d.AppendRecord(d.OptionalFields, ref);
    r.sMandatoryCount = r.sOptionalCount = 1;

    FmdAutoAction a = zeroed<FmdAutoAction>();
    a.sActionKind = kActApprove;
    a.sTimeUnit = kBeforeDateField;
    a.sTimeValue = 24;
    setField(a.szFieldName, "DUE");
    std::memcpy(a.szPersonName, d.PersonDefs(2).szPersonName, sizeof a.szPersonName);
    d.AppendRecord(d.AutoActions, a);

    d.AddTenkiNodeRecord();
    addNode(d, "T", "Post");
    std::memcpy(d.NodeDefs(3).szNodeIs, d.TenkiNodes(1).szTenkiName, sizeof d.NodeDefs(3).szNodeIs);
    setField(d.TenkiNodes(1).szComment, "Post");
    FmdTenkiFld t = zeroed<FmdTenkiFld>();
    std::memcpy(t.szTenkiName, d.TenkiNodes(1).szTenkiName, sizeof t.szTenkiName);
    setField(t.szSourceKind, "F");
    setField(t.szSource, "DUE");
    setField(t.szTargetField, "D_DATE");
    setField(t.szTargetType, "DATE");
    d.AppendRecord(d.TenkiFields, t);

    setField(d.DefinitionHeader.szCommentField, "DUE");
    setField(d.DefinitionHeader.szRejectComment, "DUE");
}

TEST(RenameField, EveryRecordNamingTheFieldIsSavedUnderTheNewId) {
    app();
    BoundZeldLib zeld;
    zeldesk::testing::ScriptedServices services;
    ErrorReport errors(zeld, services.messages);
    RecordingCanvas canvas;
    TempDir dir;
    QWidget main;
    main.setGeometry(100, 100, 900, 600);

    Definition def;
    build(def);
    FieldDefList list(def, services.services(), &main);

    // Field list: click DUE, Change; in the field dialog select the ID,
    // type the new one, OK; then Close.
    bool renamed = false;
    inModal([&] {
        activeWindow(&list);
        clickRow(list.FieldList, 0);
        inModal([&] {
            FieldDef *f = list.fieldDialog();
            activeWindow(f);
            f->FieldName->setFocus();
            press(f->FieldName, Qt::Key_A, Qt::ControlModifier, "\x01");
            for (QChar ch : QString("DEADLINE")) press(f->FieldName, ch.unicode(), Qt::ShiftModifier, QString(ch));
            renamed = f->FieldName->text() == "DEADLINE";
            click(f->C_OK);
        });
        click(list.C_UPDATE);
        click(list.C_CLOSE);
    });
    list.showModal();
    ASSERT_TRUE(renamed);
    EXPECT_TRUE(services.messages.asked.empty());
    ASSERT_EQ(fieldText(def.FieldDefs(1).szFieldName), "DEADLINE");

    // Save, and read the file back into a definition of its own.
    def.CurrentFN = (dir.path / "leave.fmd").string();
    DefinitionFile writer(def, zeld, canvas, errors, services.messages);
    ASSERT_EQ(writer.WriteDefinitionFile(), WriteOutcome::Written);
    Definition back;
    RecordingCanvas canvas2;
    DefinitionFile reader(back, zeld, canvas2, errors, services.messages);
    ASSERT_EQ(reader.ReadDefinitionFile(def.CurrentFN), ReadOutcome::Read);
    EXPECT_TRUE(services.messages.asked.empty());

    ASSERT_EQ(back.FieldDefs.count(), 2);
    EXPECT_EQ(fieldText(back.FieldDefs(1).szFieldName), "DEADLINE");
    ASSERT_EQ(back.FieldInitialValues.count(), 1);
    EXPECT_EQ(fieldText(back.FieldInitialValues(1).szFieldName), "DEADLINE");
    EXPECT_EQ(fieldText(back.FieldInitialValues(1).szValue), "20240401000000");
    ASSERT_EQ(back.MandatoryFields.count(), 1);
    EXPECT_EQ(fieldText(back.MandatoryFields(1).szFieldName), "DEADLINE");
    ASSERT_EQ(back.OptionalFields.count(), 1);
    EXPECT_EQ(fieldText(back.OptionalFields(1).szFieldName), "AMOUNT");
    ASSERT_EQ(back.ConditionDefs.count(), 1);
    EXPECT_EQ(fieldText(back.ConditionDefs(1).szTargetField), "DEADLINE");
    EXPECT_EQ(fieldText(back.ConditionDefs(1).szValue), "20240101000000");
    ASSERT_EQ(back.AutoActions.count(), 1);
    EXPECT_EQ(fieldText(back.AutoActions(1).szFieldName), "DEADLINE");
    ASSERT_EQ(back.TenkiFields.count(), 1);
    EXPECT_EQ(fieldText(back.TenkiFields(1).szSource), "DEADLINE");
    EXPECT_EQ(fieldText(back.DefinitionHeader.szCommentField), "DEADLINE");
    EXPECT_EQ(fieldText(back.DefinitionHeader.szRejectComment), "DEADLINE");

    // What the dialogs then show of them: the condition on its field, the
    // action as a real line; OK on the route keeps the condition.
    ControlDef route(back, services.services(), &main);
    back.CIndex = 1;
    route.activate();
    EXPECT_EQ(route.TargetField->currentText(), "DEADLINE");
    EXPECT_EQ(route.ConditionValue->text(), "2024/01/01");
    route.C_OK->click();
    ASSERT_EQ(back.ConditionDefs.count(), 1);
    EXPECT_EQ(fieldText(back.ConditionDefs(1).szTargetField), "DEADLINE");
    EXPECT_EQ(fieldText(back.ConditionDefs(1).szValue), "20240101000000");
    AutoActionWorkState work;
    work.ShowDaysAndHours = 1;
    LoadWorkList(back, work, 2);
    ASSERT_EQ(work.AutoActionWorkCount(), 1);
    EXPECT_EQ(DescribeWorkAction(back, work, 1, services.messages),
              "1 days before the date field Due date: Automatic Approval");
    EXPECT_TRUE(services.messages.asked.empty());
}

}  // namespace
