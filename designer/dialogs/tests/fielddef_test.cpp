/*
 * Drives the field definition dialog and the field list against a Definition held in memory, with
 * scripted services recording the messages and help requests. A test fills def, sets def.FIndex (a
 * record number from 1, or -1 for a new field) and calls activate(), which loads the dialog from
 * them. It then sets boxes, sends key and focus events and clicks buttons, and reads the outcome
 * from def.DialogRC, the records and the messages asked. Most tests never show the dialog. Those
 * that need a modal loop queue their steps with inModal first, because the call that opens the
 * dialog returns only when it closes.
 */
#include <gtest/gtest.h>

#include <QApplication>
#include <QClipboard>
#include <QComboBox>
#include <QFontMetricsF>
#include <QLayout>
#include <QFocusEvent>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <cstring>

#include "dialogkit.h"
#include "dialogtest.h"
#include "doubles.h"
#include "fielddef.h"
#include "fixedtext.h"
#include "reservedids.h"

using namespace zeldesk;
using namespace zeldesk::dialogkit;
using namespace zeldesk::dialogtest;

namespace {

// Sends the keys one by one as KeyPress events, so the box's key filter sees each of them; setText
// puts text in without any key event. Tests choose between the two to reach either the key rules
// or the later checks.
void type(QLineEdit *e, const QString &keys) {
    for (QChar c : keys) {
        // For ASCII letters and digits the Qt key code equals the upper-case character, so 'a' is
        // sent as code 65 with the text "a". Backspace has a code of its own and is sent without
        // text.
        int key = c == QChar(8) ? int(Qt::Key_Backspace) : int(c.toUpper().unicode());
        QKeyEvent ev(QEvent::KeyPress, key, Qt::NoModifier, c == '\b' ? QString() : QString(c));
        QApplication::sendEvent(e, &ev);
    }
}
// Return is the other way to finish a box: the tests expect it to take over the text as leaving
// the box does.
void enter(QLineEdit *e) {
    QKeyEvent ev(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier, "\r");
    QApplication::sendEvent(e, &ev);
}
// Delivers the FocusOut event directly, so the box does its end-of-input work at once. No window
// has to be active and the real focus does not move.
void leave(QLineEdit *e) {
    QFocusEvent ev(QEvent::FocusOut, Qt::TabFocusReason);
    QApplication::sendEvent(e, &ev);
}

// A field record for def. The memset comes first so that what is not set below, such as sNumValue,
// is zero; a caller that also appends initial values sets sNumValue itself.
FmdFieldDef field(const char *id, const char *name, const char *type, int16_t size = 1, int16_t width = 0) {
    FmdFieldDef f;
    std::memset(&f, 0, sizeof f);
    setField(f.szFieldName, id);
    setField(f.szComment, name);
    setField(f.szType, type);
    setField(f.szFromValue, "");
    setField(f.szToValue, "");
    f.sArraySize = size;
    f.sWidth = width;
    return f;
}

// An entry of MandatoryFields or OptionalFields, which ties a control to a field by the text of
// the field ID. Deleting or renaming a field has to find these entries by that text.
FmdFieldRef ref(const char *route, int16_t id, const char *fieldId) {
    FmdFieldRef r;
    std::memset(&r, 0, sizeof r);
    setField(r.szControlName, route);
    r.sControlID = id;
    setField(r.szFieldName, fieldId);
    return r;
}

// The base of both dialog fixtures. Its constructor has finished, and so the application exists,
// before a derived fixture builds its dialog member. Services is made from scripted and therefore
// has to be declared after it.
struct Fixture : ::testing::Test {
    Fixture() { app(); }
    Definition def;
    zeldesk::testing::ScriptedServices scripted;
    DesignerServices services = scripted.services();
    // Seven bytes are the length of a message number such as "ZEL6524", so the tests compare
    // numbers and not wording.
    std::vector<std::string> texts() const { return dialogtest::texts(scripted.messages, 7); }
};

// One dialog on the fixture's def and services, without a parent. It is destroyed before them,
// since members of a derived class go before its base.
struct FieldDialog : Fixture {
    FieldDef dlg{def, services, nullptr};
    // Opens the dialog on a new field with id, name and type filled in.
    void openNew(const char *id, const char *name, const char *typeName) {
        // FIndex has to be set before activate(), which reads it to tell a new field from an
        // existing one.
        def.FIndex = -1;
        dlg.activate();
        dlg.FieldName->setText(id);
        dlg.Comment->setText(name);
        dlg.FieldType->setCurrentIndex(dlg.FieldType->findText(typeName));
    }
    // The size counts only once the box is left; after that slotCount() and the entries of
    // ArrayIndex follow it.
    void setSize(int n) {
        dlg.ArraySize->setText(QString::number(n));
        leave(dlg.ArraySize);
    }
    // Slots count from 1 and the combo box from 0, so slot 3 is index 2. With a single slot there
    // is nothing to choose and ArrayIndex is left alone. Leaving the box makes the text the value
    // of the selected slot.
    void setSlot(int slot, const QString &v) {
        if (dlg.slotCount() > 1) dlg.ArrayIndex->setCurrentIndex(slot - 1);
        dlg.InitialValue->setText(v);
        leave(dlg.InitialValue);
    }
};

// Zero means the ID is free; any other code, -1 included, means it is reserved. "$VersionOpt"
// yields 5 while "$Ref" and a lone "$" yield 1, so the full name has to win over the rule for the
// leading character.
TEST(ReservedFieldIds, TrimsAndIgnoresCaseFirst) {
    struct Case {
        const char *id;
        int16_t code;
    } cases[] = {{"_qvAnything", 1}, {"  subject  ", 6}, {"subjects", 0}, {"SendTo", 3}, {"MAILFORMAT", 4},
                 {"$VersionOpt", 5}, {"Name", -1},       {"sign", 2},     {"Amount", 0}, {"", 0},
                 {"REMOTE_USER", 7}, {" form ", 7},      {"Forms", 0},    {"$Ref", 1},   {"$", 1}};
    for (const Case &c : cases) EXPECT_EQ(IsReservedFieldID(c.id), c.code) << c.id;
    // Every property of the form control that is not a field: its standard
    // properties and its own, whose names a field would share.
    for (const char *id : {"Name", "Index", "MousePointer", "BackColor", "Left", "Top", "Width", "Height", "Visible",
                           "DragMode", "DragIcon", "Tag", "hWnd", "TQRC", "TQFinished", "TQFormStatus",
                           "TQFormNumber", "TQFieldName", "TQAttAction", "TQAttAttribute", "TQADocNumber",
                           "TQADocAction", "TQAddADocAttribute", "TQAddADocName", "TQAddADocFile", "TQADocName",
                           "TQADocFile", "TQNumOfLog", "tqroute"})
        EXPECT_NE(IsReservedFieldID(id), 0) << id;
    // Names are compared whole: one letter more than the reserved "tqroute" and the ID is free,
    // just as "subjects" and "Forms" are.
    EXPECT_EQ(IsReservedFieldID("TQROUTES"), 0);
}

// ToSlashedDate reshapes eight digits and returns "2024-2-9" as it came. parseDate takes either
// separator and months or days of one digit, but wants a day that exists (2023 has no 29
// February), all three parts and a year of four digits.
TEST(DateEntry, SlashesAndValidity) {
    EXPECT_EQ(ToSlashedDate("20240229"), "2024/02/29");
    EXPECT_EQ(ToSlashedDate("2024-2-9"), "2024-2-9");
    EXPECT_TRUE(parseDate("2024/02/29"));
    EXPECT_TRUE(parseDate("2024-2-9"));
    EXPECT_FALSE(parseDate("2023/02/29"));
    EXPECT_FALSE(parseDate("2024/02/30"));
    EXPECT_FALSE(parseDate("2024//"));
    EXPECT_FALSE(parseDate("24/02/01"));
}

TEST_F(FieldDialog, CancelledNewFieldChangesNothingButTheCounter) {
    def.FIndex = -1;
    dlg.activate();
    // The counter goes up as soon as the dialog opens on a new field, before anything is stored.
    // Opening an existing field leaves it alone.
    EXPECT_EQ(def.FieldCount, 1);
    // DialogRC is already 2, the result of Cancel, when the dialog opens; only a successful OK
    // turns it into 1.
    EXPECT_EQ(def.DialogRC, 2);
    EXPECT_EQ(dlg.ArraySize->text(), "1");
    EXPECT_EQ(dlg.FieldType->currentText(), "STRING");
    // OK needs an ID, a name and an array size. The size starts as "1", so the first two are what
    // is lacking here, and clearing the size further down disables the button again.
    EXPECT_FALSE(dlg.C_OK->isEnabled());
    dlg.FieldName->setText("A");
    EXPECT_FALSE(dlg.C_OK->isEnabled());
    dlg.Comment->setText("Name A");
    EXPECT_TRUE(dlg.C_OK->isEnabled());
    dlg.ArraySize->clear();
    EXPECT_FALSE(dlg.C_OK->isEnabled());
    dlg.C_CANCEL->click();
    EXPECT_EQ(def.DialogRC, 2);
    EXPECT_EQ(def.FieldDefs.count(), 0);
    EXPECT_EQ(def.NeedToSave, False);
}

// Slots 1 and 3 of three are filled. The field then has two initial value records, with
// sArrayIndex 1 and 3, and slot 2 has none; sNumValue and the header's count both say 2.
TEST_F(FieldDialog, ArraySlotsBecomeInitialValuesOnlyWhereFilled) {
    openNew("ITEM", "Item", "STRING");
    dlg.ColumnWidth->setText("20");
    leave(dlg.ColumnWidth);
    setSize(3);
    EXPECT_TRUE(dlg.ArrayIndex->isEnabled());
    EXPECT_EQ(dlg.ArrayIndex->count(), 3);
    setSlot(1, "first");
    setSlot(3, "third");
    dlg.C_OK->click();
    ASSERT_EQ(def.DialogRC, 1);
    ASSERT_EQ(def.FieldDefs.count(), 1);
    const FmdFieldDef &f = def.FieldDefs(1);
    EXPECT_EQ(fieldText(f.szFieldName), "ITEM");
    EXPECT_EQ(fieldText(f.szComment), "Item");
    EXPECT_EQ(fieldText(f.szType), "STRING");
    EXPECT_EQ(f.sArraySize, 3);
    EXPECT_EQ(f.sWidth, 20);
    EXPECT_EQ(f.sNumValue, 2);
    ASSERT_EQ(def.DefinitionHeader.sNumInitialFieldValue, 2);
    EXPECT_EQ(def.FieldInitialValues(1).sArrayIndex, 1);
    EXPECT_EQ(fieldText(def.FieldInitialValues(1).szValue), "first");
    // The second record is for slot 3: the array index is stored with the value and cannot be
    // derived from the record's position.
    EXPECT_EQ(def.FieldInitialValues(2).sArrayIndex, 3);
    EXPECT_EQ(fieldText(def.FieldInitialValues(2).szFieldName), "ITEM");
    EXPECT_EQ(def.NeedToSave, True);
    EXPECT_EQ(def.NeedToRegist, True);
}

TEST_F(FieldDialog, ArraySizeKeysAndRange) {
    openNew("A", "A", "STRING");
    dlg.ArraySize->clear();
    // Both refused keys leave the box empty, so the 9 becomes its first digit. The next 9 is added
    // to it and gives 99, which Enter then accepts as the size.
    type(dlg.ArraySize, "0x9");  // 0 is no size, x no digit
    EXPECT_EQ(dlg.ArraySize->text(), "9");
    type(dlg.ArraySize, "9");
    EXPECT_EQ(dlg.ArraySize->text(), "99");
    enter(dlg.ArraySize);
    EXPECT_EQ(dlg.slotCount(), 99);
    // setText gets the 0 past the key filter, so the check on leaving the box has to catch it. It
    // asks once and falls back to one slot.
    dlg.ArraySize->setText("0");
    leave(dlg.ArraySize);
    EXPECT_EQ(texts(), std::vector<std::string>{"ZEL6524"});
    EXPECT_EQ(dlg.ArraySize->text(), "1");
}

// With a width of 3 the fourth digit of "9999" is refused, while "-9999" keeps three digits and
// its sign, so the sign does not count. The second minus of "--5" is dropped, as are the letter
// and the point of "a1.5".
TEST_F(FieldDialog, IntegerValueBoxesFollowTheWidth) {
    openNew("N", "Number", "INTEGER");
    EXPECT_FALSE(dlg.RangeLabel1->isHidden());
    EXPECT_TRUE(dlg.RangeFrom->isEnabled());
    type(dlg.ColumnWidth, "3");
    leave(dlg.ColumnWidth);
    struct Case {
        const char *keys;
        const char *result;
    } cases[] = {
        {"9999", "999"}, {"-9999", "-999"}, {"1-2", "1-2"}, {"--5", "-5"}, {"a1.5", "15"},
    };
    for (const Case &c : cases) {
        // The box is emptied for each case because the width limits the whole text, not just the
        // keys typed now.
        dlg.InitialValue->clear();
        type(dlg.InitialValue, c.keys);
        EXPECT_EQ(dlg.InitialValue->text().toStdString(), c.result) << c.keys;
    }
    // A digit in front of the minus sign is refused.
    dlg.InitialValue->setText("-5");
    // The cursor goes in front of the sign, so the filter has to look at where the key lands: the
    // same digit behind the sign would fit the width.
    dlg.InitialValue->setCursorPosition(0);
    type(dlg.InitialValue, "1");
    EXPECT_EQ(dlg.InitialValue->text(), "-5");

    // Leaving a range box stores its number; an empty one becomes 0.
    leave(dlg.RangeFrom);
    EXPECT_EQ(dlg.RangeFrom->text(), "0");
    // The keys allow "1-2", as the case above shows, so leaving the box has to make a number of
    // it. Reading stops at the minus sign inside and yields 1.
    dlg.RangeTo->setText("1-2");
    enter(dlg.RangeTo);
    EXPECT_EQ(dlg.RangeTo->text(), "1");
}

// The limit depends on the type: an INTEGER takes at most 9 digits, checked key by key. For a
// STRING, 2000 is too much; it is put in by setText, so it is refused on leaving the box, which is
// emptied. A DATE has no width at all.
TEST_F(FieldDialog, NumberOfDigitsLimits) {
    openNew("N", "Number", "INTEGER");
    type(dlg.ColumnWidth, "10");  // 10 > 9: the 0 is refused
    EXPECT_EQ(dlg.ColumnWidth->text(), "1");
    dlg.FieldType->setCurrentIndex(dlg.FieldType->findText("STRING"));
    dlg.ColumnWidth->setText("2000");
    leave(dlg.ColumnWidth);
    EXPECT_EQ(texts(), std::vector<std::string>{"ZEL6526"});
    EXPECT_TRUE(dlg.ColumnWidth->text().isEmpty());
    dlg.FieldType->setCurrentIndex(dlg.FieldType->findText("DATE"));
    EXPECT_FALSE(dlg.ColumnWidth->isEnabled());
    EXPECT_TRUE(dlg.WidthLabel->isHidden());
}

// A date is stored as fourteen digits. The initial value and the start of the range get the time
// 000000, the end of the range gets 235959, so that the last day belongs to the range in full.
TEST_F(FieldDialog, DateValuesAreCheckedAndStoredAsDigits) {
    struct Case {
        const char *value;
        const char *message;  // nullptr: stored
        const char *stored;
    } cases[] = {
        {"20240229", nullptr, "20240229000000"},
        {"2024/3/1", nullptr, "20240301000000"},
        {"20240230", "ZEL6512", nullptr},
        {"20231231", "ZEL6514", nullptr},  // before the range
    };
    for (const Case &c : cases) {
        // Each case has its own definition, services and dialog, so the message and record counts
        // start from zero.
        Definition d;
        zeldesk::testing::ScriptedServices s;
        FieldDef dlg2(d, s.services(), nullptr);
        d.FIndex = -1;
        dlg2.activate();
        dlg2.FieldName->setText("D");
        dlg2.Comment->setText("Date");
        dlg2.FieldType->setCurrentIndex(dlg2.FieldType->findText("DATE"));
        // The two ends are entered in different forms, with slashes and as plain digits, and both
        // have to arrive in the stored form.
        dlg2.RangeFrom->setText("2024/01/01");
        dlg2.RangeTo->setText("20241231");
        dlg2.InitialValue->setText(c.value);
        leave(dlg2.InitialValue);
        dlg2.C_OK->click();
        if (c.message) {
            ASSERT_EQ(s.messages.asked.size(), 1u) << c.value;
            EXPECT_EQ(s.messages.asked[0].text.substr(0, 7), c.message);
            EXPECT_EQ(s.messages.asked[0].caption, "Field Definition");
            EXPECT_EQ(d.FieldDefs.count(), 0);
        } else {
            ASSERT_EQ(d.DialogRC, 1) << c.value;
            EXPECT_EQ(fieldText(d.FieldInitialValues(1).szValue), c.stored);
            EXPECT_EQ(fieldText(d.FieldDefs(1).szFromValue), "20240101000000");
            EXPECT_EQ(fieldText(d.FieldDefs(1).szToValue), "20241231235959");
        }
    }
}

TEST_F(FieldDialog, IntegerRangeChecks) {
    openNew("N", "Number", "INTEGER");
    dlg.RangeFrom->setText("10");
    dlg.RangeTo->setText("5");
    // 10 to 5 is an empty range and gives ZEL6513. The dialog stays usable after a refusal, so the
    // test corrects the end to 20 and goes on; then 30 in slot 2 lies outside 10 to 20 and gives
    // ZEL6514.
    dlg.C_OK->click();
    dlg.RangeTo->setText("20");
    setSize(2);
    setSlot(2, "30");
    dlg.C_OK->click();
    EXPECT_EQ(texts(), (std::vector<std::string>{"ZEL6513", "ZEL6514"}));
    EXPECT_EQ(dlg.ArrayIndex->currentIndex(), 1);  // the offending slot
    setSlot(2, "15");
    dlg.C_OK->click();
    ASSERT_EQ(def.DialogRC, 1);
    EXPECT_EQ(fieldText(def.FieldDefs(1).szFromValue), "10");
    EXPECT_EQ(fieldText(def.FieldDefs(1).szToValue), "20");
    // Slot 1 was never filled, so the only record is the one for slot 2.
    EXPECT_EQ(fieldText(def.FieldInitialValues(1).szValue), "15");
    EXPECT_EQ(def.FieldInitialValues(1).sArrayIndex, 2);
}

// Leaving an empty initial value must not make it 0, as happens in the range boxes: a field
// without an initial value would otherwise be stored with one.
TEST_F(FieldDialog, EmptyIntegerValueStaysWithoutInitialValue) {
    openNew("N", "Number", "INTEGER");
    leave(dlg.InitialValue);
    dlg.C_OK->click();
    ASSERT_EQ(def.DialogRC, 1);
    EXPECT_EQ(def.FieldDefs(1).sNumValue, 0);
    EXPECT_EQ(def.FieldInitialValues.count(), 0);
}

TEST_F(FieldDialog, ReservedAndDuplicateIdsAreRefused) {
    // The title becomes the caption of the refusal, with the blanks around it removed. The ID in
    // the message text is trimmed in the same way.
    setField(def.DefinitionHeader.szTitle, "  Expense  ");
    def.AppendRecord(def.FieldDefs, field("AMOUNT", "Amount", "INTEGER"));
    def.AppendRecord(def.FieldDefs, field("NOTE", "Note", "STRING"));

    openNew(" subject ", "Subject", "STRING");
    dlg.C_OK->click();
    ASSERT_EQ(scripted.messages.asked.size(), 1u);
    EXPECT_EQ(scripted.messages.asked[0].text,
              "ZEL6551 The field ID subject is unavailable because it is a reserved word.  Use another character "
              "string.");
    EXPECT_EQ(scripted.messages.asked[0].caption, "Expense");

    // A taken ID and a taken name are refused alike with ZEL6504. For the second, the ID is
    // changed to a free one so that the name "Note" is the only clash.
    dlg.FieldName->setText("AMOUNT");
    dlg.C_OK->click();
    dlg.FieldName->setText("OTHER");
    dlg.Comment->setText("Note");
    dlg.C_OK->click();
    EXPECT_EQ(texts(), (std::vector<std::string>{"ZEL6551", "ZEL6504", "ZEL6504"}));
    EXPECT_EQ(scripted.messages.asked[1].icon, MsgIcon::Question);
    EXPECT_EQ(def.FieldDefs.count(), 2);

    // Editing a field may keep its own ID and name.
    def.FIndex = 2;
    dlg.activate();
    dlg.C_OK->click();
    EXPECT_EQ(def.DialogRC, 1);
    EXPECT_EQ(def.FieldDefs.count(), 2);
}

TEST_F(FieldDialog, OpensAnExistingFieldWithItsValues) {
    // An array of two slots of which only the second has a value, so sNumValue is 1 to agree with
    // the single record appended below.
    FmdFieldDef d = field("DUE", "Due date", "DATE", 2);
    setField(d.szFromValue, "20240101000000");
    d.sNumValue = 1;
    def.AppendRecord(def.FieldDefs, d);
    FmdFieldInitialValue v;
    std::memset(&v, 0, sizeof v);
    setField(v.szFieldName, "DUE");
    v.sArrayIndex = 2;
    setField(v.szValue, "20240315000000");
    def.AppendRecord(def.FieldInitialValues, v);

    def.FIndex = 1;
    dlg.activate();
    EXPECT_EQ(dlg.FieldName->text(), "DUE");
    EXPECT_EQ(dlg.FieldType->currentText(), "DATE");
    EXPECT_EQ(dlg.RangeFrom->text(), "2024/01/01");
    EXPECT_EQ(dlg.RangeTo->text(), "");
    EXPECT_EQ(dlg.ArraySize->text(), "2");
    // The dialog opens on slot 1, which is empty. Choosing index 1 brings up slot 2, where
    // "20240315000000" appears as a date with slashes and without its time.
    EXPECT_EQ(dlg.ArrayIndex->currentIndex(), 0);
    EXPECT_EQ(dlg.InitialValue->text(), "");
    dlg.ArrayIndex->setCurrentIndex(1);
    EXPECT_EQ(dlg.InitialValue->text(), "2024/03/15");
    EXPECT_EQ(def.FieldCount, 0);
}

// MONEY is not among the types offered, so nothing is selected in the combo box. OK must then keep
// the stored type instead of writing an empty one. The array size 0 is treated as one slot and is
// stored as 1.
TEST_F(FieldDialog, UnknownStoredTypeOpensAndKeepsItsType) {
    def.AppendRecord(def.FieldDefs, field("X", "Odd", "MONEY", 0));
    def.FIndex = 1;
    dlg.activate();
    EXPECT_EQ(dlg.FieldType->currentIndex(), -1);
    EXPECT_EQ(dlg.slotCount(), 1);
    dlg.C_OK->click();
    ASSERT_EQ(def.DialogRC, 1);
    EXPECT_EQ(fieldText(def.FieldDefs(1).szType), "MONEY");
    EXPECT_EQ(def.FieldDefs(1).sArraySize, 1);
}

// Records refer to a field by the text of its ID, so OK has to rewrite each reference. Some of
// these texts can also mean something else, and szSourceKind or sTimeUnit tells which; the test
// pairs a reference with a look-alike that must keep OLD.
TEST_F(FieldDialog, RenamingCarriesThroughToEveryRecordThatNamesTheField) {
    def.AppendRecord(def.FieldDefs, field("OLD", "Old", "DATE"));
    def.AppendRecord(def.MandatoryFields, ref("CONTROL1", 0, "OLD"));
    def.AppendRecord(def.OptionalFields, ref("CONTROL2", 0, "OLD"));
    def.AppendRecord(def.OptionalFields, ref("CONTROL2", 0, "KEEP"));
    FmdTenkiFld t;
    std::memset(&t, 0, sizeof t);
    setField(t.szSourceKind, "F");
    setField(t.szSource, "OLD");
    def.AppendRecord(def.TenkiFields, t);
    setField(t.szSourceKind, "C");  // a constant that happens to read OLD
    def.AppendRecord(def.TenkiFields, t);
    FmdFieldInitialValue v;
    std::memset(&v, 0, sizeof v);
    setField(v.szFieldName, "OLD");
    v.sArrayIndex = 1;
    setField(v.szValue, "20240101000000");
    def.AppendRecord(def.FieldInitialValues, v);
    // Agrees with the one initial value record appended above.
    def.FieldDefs(1).sNumValue = 1;
    FmdConditionDef c;
    std::memset(&c, 0, sizeof c);
    setField(c.szConditionName, "CONDITION1");
    setField(c.szTargetField, "OLD");
    def.AppendRecord(def.ConditionDefs, c);
    FmdAutoAction a;
    std::memset(&a, 0, sizeof a);
    a.sTimeUnit = 3;  // before the date in field OLD
    setField(a.szFieldName, "OLD");
    def.AppendRecord(def.AutoActions, a);
    a.sTimeUnit = 1;  // after node OLD has processed: a node, not the field
    def.AppendRecord(def.AutoActions, a);
    setField(def.DefinitionHeader.szCommentField, "OLD");
    setField(def.DefinitionHeader.szRejectComment, "OLD");

    def.FIndex = 1;
    dlg.activate();
    // The value was found under the old ID. After OK it has to be the same single record under the
    // new ID, neither lost nor doubled.
    EXPECT_EQ(dlg.InitialValue->text(), "2024/01/01");
    dlg.FieldName->setText("NEW");
    dlg.C_OK->click();
    ASSERT_EQ(def.DialogRC, 1);
    EXPECT_EQ(fieldText(def.MandatoryFields(1).szFieldName), "NEW");
    EXPECT_EQ(fieldText(def.OptionalFields(1).szFieldName), "NEW");
    EXPECT_EQ(fieldText(def.OptionalFields(2).szFieldName), "KEEP");
    EXPECT_EQ(fieldText(def.TenkiFields(1).szSource), "NEW");
    EXPECT_EQ(fieldText(def.TenkiFields(2).szSource), "OLD");
    ASSERT_EQ(def.FieldInitialValues.count(), 1);
    EXPECT_EQ(fieldText(def.FieldInitialValues(1).szFieldName), "NEW");
    EXPECT_EQ(fieldText(def.ConditionDefs(1).szTargetField), "NEW");
    EXPECT_EQ(fieldText(def.AutoActions(1).szFieldName), "NEW");
    EXPECT_EQ(fieldText(def.AutoActions(2).szFieldName), "OLD");
    EXPECT_EQ(fieldText(def.DefinitionHeader.szCommentField), "NEW");
    EXPECT_EQ(fieldText(def.DefinitionHeader.szRejectComment), "NEW");
}

// What a paste (or a stored record) can put into a box is checked at OK by
// the rules the box's keys follow, in Shift-JIS bytes.
TEST_F(FieldDialog, BoxesAreCheckedAtOkAsTheirKeysAre) {
    // Two bytes for each character. A check that counted characters would see 59, half of what the
    // name takes up in the record.
    const QString hiragana59(59, QChar(0x3042));
    struct Case {
        const char *type;
        QString id, name;
        const char *width, *from, *value;
        const char *message;  // nullptr: stored
    } cases[] = {
        {"STRING", "A B", "Name", "", "", "", "ZEL6505"},                   // a blank inside the ID
        {"STRING", "  A  ", "Name", "", "", "", nullptr},                   // blanks around it go
        {"STRING", "A", hiragana59, "", "", "", "ZEL6506"},                 // 118 bytes for 59
        {"STRING", "A", QString::fromUtf8("한국"), "", "", "", "ZEL6505"},  // no Shift-JIS form
        {"STRING", "A", "Name", "1a", "", "", "ZEL6505"},
        {"STRING", "A", "Name", "", "", "x\x11y", "ZEL6505"},  // the file's delimiter
        {"STRING", "A", "Name", "3", "", "abcd", "ZEL6506"},   // longer than the width
        {"DIGIT", "A", "Name", "", "", "-5", "ZEL6505"},
        {"ALPHA", "A", "Name", "", "", "ab1", "ZEL6505"},
        {"ALNUM", "A", "Name", "", "", "ab1", nullptr},
        {"INTEGER", "A", "Name", "3", "", "99999", "ZEL6514"},  // beyond three digits
        {"INTEGER", "A", "Name", "3", "12345", "", "ZEL6513"},
    };
    for (const Case &c : cases) {
        Definition d;
        zeldesk::testing::ScriptedServices s;
        FieldDef f(d, s.services(), nullptr);
        d.FIndex = -1;
        f.activate();
        f.FieldType->setCurrentIndex(f.FieldType->findText(c.type));
        f.FieldName->setText(c.id);
        f.Comment->setText(c.name);
        // The value is set and left before the width is, so "abcd" meets no limit of 3 at that
        // moment and the mismatch is left for OK to find.
        f.InitialValue->setText(c.value);
        leave(f.InitialValue);
        f.ColumnWidth->setText(c.width);
        leave(f.ColumnWidth);
        f.RangeFrom->setText(c.from);
        f.C_OK->click();
        const std::string what = std::string(c.type) + " " + c.id.toStdString() + " " + c.value;
        if (!c.message) {
            EXPECT_TRUE(s.messages.asked.empty()) << what;
            ASSERT_EQ(d.FieldDefs.count(), 1) << what;
            EXPECT_EQ(fieldText(d.FieldDefs(1).szFieldName), "A");
            continue;
        }
        // Exactly one message: leaving a box with such text, as with the width "1a", asks nothing
        // by itself, and OK stops at the first box it refuses.
        ASSERT_EQ(s.messages.asked.size(), 1u) << what;
        EXPECT_EQ(s.messages.asked[0].text.substr(0, 7), c.message) << what;
        EXPECT_EQ(s.messages.asked[0].caption, "Field Definition");
        EXPECT_EQ(d.FieldDefs.count(), 0) << what;
    }
}

// Keys without a printable character keep their meaning in the filtered
// boxes; Cancel discards without checking the box it leaves.
TEST_F(FieldDialog, TabAndEditingKeysPassAndCancelOnlyDiscards) {
    QWidget main;
    main.setGeometry(100, 100, 800, 500);
    // A second dialog, with a parent window, run through showModal. These steps need real focus
    // changes, which the leave helper does not make.
    FieldDef modal(def, services, &main);
    def.FIndex = -1;
    QWidget *afterTab = nullptr;
    QString selected, copied;
    // Queued before showModal, which blocks until the dialog closes. The steps therefore have to
    // end with a click that closes it, and what they see is kept in variables for the checks
    // afterwards.
    inModal([&] {
        activeWindow(&modal);
        modal.ArraySize->setFocus();
        modal.ArraySize->clear();
        type(modal.ArraySize, "5");
        press(modal.ArraySize, Qt::Key_Tab, Qt::NoModifier, "\t");
        afterTab = QApplication::focusWidget();
        modal.ColumnWidth->setText("12");
        // Control keys arrive with a text too, here "\x01", which is no digit. The filter must let
        // it through, or selecting and copying would stop working in the number boxes.
        press(modal.ColumnWidth, Qt::Key_A, Qt::ControlModifier, "\x01");
        selected = modal.ColumnWidth->selectedText();
        press(modal.ColumnWidth, Qt::Key_C, Qt::ControlModifier, "\x03");
        copied = QApplication::clipboard()->text();
        // Cancel straight from an emptied Array Size.
        modal.ArraySize->setFocus();
        modal.ArraySize->clear();
        // The click moves the focus to Cancel first, so the emptied box is left before the button
        // acts. No message may come of that.
        click(modal.C_CANCEL);
    });
    EXPECT_EQ(modal.showModal(), 2);
    EXPECT_NE(afterTab, modal.ArraySize);
    EXPECT_NE(afterTab, nullptr);
    // Tab both moved on and took over the 5. Emptying the box later and cancelling did not change
    // the number of slots.
    EXPECT_EQ(modal.slotCount(), 5);
    EXPECT_EQ(selected, "12");
    EXPECT_EQ(copied, "12");
    EXPECT_TRUE(scripted.messages.asked.empty());
    EXPECT_FALSE(modal.isVisible());
    EXPECT_EQ(def.FieldDefs.count(), 0);
}

TEST_F(FieldDialog, ChangingTheTypeMovesNothing) {
    openNew("A", "A", "STRING");
    dlg.show();
    // Changes to a layout are normally carried out later from the event loop. Activating it here,
    // and after each change of type, makes the geometry current before it is read.
    dlg.layout()->activate();
    const QSize size = dlg.size();
    const QRect value = dlg.InitialValue->geometry(), from = dlg.RangeFrom->geometry();
    // DATE hides the width label and disables its box, so the list goes into and out of DATE from
    // different neighbours and ends at the type it began with.
    for (const char *t : {"DATE", "INTEGER", "ALPHA", "DATE", "STRING"}) {
        dlg.FieldType->setCurrentIndex(dlg.FieldType->findText(t));
        dlg.layout()->activate();
        EXPECT_EQ(dlg.size(), size) << t;
        EXPECT_EQ(dlg.InitialValue->geometry(), value) << t;
        EXPECT_EQ(dlg.RangeFrom->geometry(), from) << t;
    }
    dlg.hide();
}

TEST_F(FieldDialog, HelpOpensContext70) {
    // Help works on a dialog that has not been activated and has no field loaded.
    dlg.C_HELP->click();
    ASSERT_EQ(scripted.help.asked.size(), 1u);
    EXPECT_EQ(scripted.help.asked[0].context, 70);
    EXPECT_EQ(scripted.help.asked[0].command, HelpRequest::Context);
}

// --- Field list -------------------------------------------------------------

struct FieldList : Fixture {
    // The numbers the list hands to its redraw callback, in order; they are control numbers
    // counted from 1. Declared before list so that it outlives the dialog whose callback writes to
    // it.
    std::vector<int16_t> redrawn;
    // Inside the dialog, list.FieldList is the list widget, not this fixture of the same name.
    FieldDefList list{def, services, nullptr, [this](int16_t i) { redrawn.push_back(i); }};

    // AMOUNT is an array of 3 and NOTE a single value, which gives the two forms of a row. The
    // list shows them only after activate().
    FieldList() {
        def.AppendRecord(def.FieldDefs, field("AMOUNT", "Amount", "INTEGER", 3));
        def.AppendRecord(def.FieldDefs, field("NOTE", "Note", "STRING"));
    }
    // Rows count from 0 and records from 1: row 0 is FieldDefs(1).
    void select(int row) { list.FieldList->setCurrentRow(row); }
};

TEST_F(FieldList, RowsAndButtons) {
    def.FIndex = 0;
    list.activate();
    ASSERT_EQ(list.FieldList->count(), 2);
    // The ID column is 20 wide. "AMOUNT[3]" takes 9 and is followed by 11 blanks, "NOTE" takes 4
    // and is followed by 16; a size of 1 is not shown.
    EXPECT_EQ(list.FieldList->item(0)->text().toStdString(), "AMOUNT[3]           Amount");
    EXPECT_EQ(list.FieldList->item(1)->text().toStdString(), "NOTE                Note");
    EXPECT_FALSE(list.C_UPDATE->isEnabled());
    EXPECT_FALSE(list.C_DELETE->isEnabled());
    select(1);
    EXPECT_TRUE(list.C_UPDATE->isEnabled());
    EXPECT_TRUE(list.C_DELETE->isEnabled());

    // On opening, FIndex picks the row: 0 none, 1 the first, and -1 the last, which is where a new
    // field stands. Close sets it back to 0.
    def.FIndex = 1;
    list.activate();
    EXPECT_EQ(list.FieldList->currentRow(), 0);
    def.FIndex = -1;
    list.activate();
    EXPECT_EQ(list.FieldList->currentRow(), 1);

    list.C_CLOSE->click();
    EXPECT_EQ(def.FIndex, 0);
}

TEST_F(FieldList, AddShowsTheFieldDialogAndSelectsTheNewRow) {
    def.FIndex = 0;
    list.activate();
    // The list's own field dialog, which Add and Change both open. Its boxes are filled from
    // inside the modal loop, since opening it loads them afresh.
    FieldDef *fd = list.fieldDialog();
    inModal([&] {
        fd->FieldName->setText("CITY");
        fd->Comment->setText("City");
        fd->C_OK->click();
    });
    // Returns only after the queued steps have clicked OK. ID and name are enough, because a new
    // field starts as a STRING with array size 1.
    list.C_ADD->click();
    ASSERT_EQ(def.FieldDefs.count(), 3);
    EXPECT_EQ(list.FieldList->count(), 3);
    EXPECT_EQ(list.FieldList->currentRow(), 2);
    EXPECT_TRUE(list.C_UPDATE->isEnabled());

    // Change edits the selected field.
    select(1);
    inModal([&] {
        fd->Comment->setText("Remarks");
        fd->C_OK->click();
    });
    // Row 1 is record 2. The record is changed in place, its row gets the new name and the
    // selection stays where it was.
    list.C_UPDATE->click();
    EXPECT_EQ(fieldText(def.FieldDefs(2).szComment), "Remarks");
    EXPECT_EQ(list.FieldList->currentRow(), 1);
    EXPECT_EQ(list.FieldList->item(1)->text().toStdString(), "NOTE                Remarks");
}

TEST_F(FieldList, DeleteTakesReferencesAndConditionsAlong) {
    def.AppendRecord(def.MandatoryFields, ref("CONTROL1", 0, "AMOUNT"));
    def.AppendRecord(def.MandatoryFields, ref("CONTROL1", 0, "NOTE"));
    def.AppendRecord(def.OptionalFields, ref("CONTROL2", 0, "AMOUNT"));
    for (const char *name : {"CONTROL1", "CONTROL2"}) {
        FmdControlDef c;
        std::memset(&c, 0, sizeof c);
        setField(c.szControlName, name);
        setField(c.szEvent, "");
        def.AppendRecord(def.ControlDefs, c);
    }
    // The counts have to match the references appended above, two mandatory for the first control
    // and one optional for the second, because deleting the field is expected to lower them.
    def.ControlDefs(1).sMandatoryCount = 2;
    def.ControlDefs(2).sOptionalCount = 1;
    FmdConditionDef cd;
    std::memset(&cd, 0, sizeof cd);
    setField(cd.szConditionName, "CONDITION1");
    setField(cd.szTargetField, "AMOUNT");
    def.AppendRecord(def.ConditionDefs, cd);
    // The second control names the condition in szEvent. Deleting AMOUNT removes the condition on
    // it, so this name would then point to nothing and has to be emptied as well.
    setField(def.ControlDefs(2).szEvent, "CONDITION1");
    FmdFieldInitialValue v;
    std::memset(&v, 0, sizeof v);
    setField(v.szFieldName, "AMOUNT");
    setField(v.szValue, "5");
    def.AppendRecord(def.FieldInitialValues, v);
    def.FieldDefs(1).sNumValue = 1;

    setField(def.DefinitionHeader.szCommentField, "AMOUNT");
    setField(def.DefinitionHeader.szRejectComment, "AMOUNT");

    list.activate();
    select(0);
    // Answering No must leave the records and NeedToSave untouched, so the question has to come
    // before the first change.
    scripted.messages.answers = {MsgAnswer::No};
    list.C_DELETE->click();
    EXPECT_EQ(def.FieldDefs.count(), 2);
    EXPECT_EQ(def.NeedToSave, False);

    select(0);
    list.C_DELETE->click();  // Yes
    ASSERT_EQ(scripted.messages.asked.size(), 2u);
    EXPECT_EQ(scripted.messages.asked[1].caption, "Delete Field");
    EXPECT_EQ(scripted.messages.asked[1].buttons, MsgButtons::YesNo);
    ASSERT_EQ(def.FieldDefs.count(), 1);
    EXPECT_EQ(fieldText(def.FieldDefs(1).szFieldName), "NOTE");
    ASSERT_EQ(def.MandatoryFields.count(), 1);
    EXPECT_EQ(fieldText(def.MandatoryFields(1).szFieldName), "NOTE");
    EXPECT_EQ(def.ControlDefs(1).sMandatoryCount, 1);
    EXPECT_EQ(def.OptionalFields.count(), 0);
    EXPECT_EQ(def.ControlDefs(2).sOptionalCount, 0);
    EXPECT_EQ(def.ConditionDefs.count(), 0);
    EXPECT_EQ(fieldText(def.ControlDefs(2).szEvent), "");
    // Only control 2, whose condition went away, is redrawn. Control 1 lost a mandatory field,
    // which calls for no redraw.
    EXPECT_EQ(redrawn, std::vector<int16_t>{2});
    EXPECT_EQ(def.FieldInitialValues.count(), 0);
    EXPECT_EQ(fieldText(def.DefinitionHeader.szCommentField), "");
    EXPECT_EQ(fieldText(def.DefinitionHeader.szRejectComment), "");
    EXPECT_EQ(list.FieldList->count(), 1);
    EXPECT_EQ(def.NeedToSave, True);

    // Without a condition on it, no question.
    select(0);
    list.C_DELETE->click();
    EXPECT_EQ(scripted.messages.asked.size(), 2u);
    EXPECT_EQ(def.FieldDefs.count(), 0);
}

// Three fields, three outcomes: AMOUNT is kept because a TenkiFields entry of kind "F" reads from
// it, NOTE because an automatic action goes by its date, and CODE is deleted because the entry
// naming it holds a constant.
TEST_F(FieldList, DeleteRefusals) {
    FmdTenkiFld t;
    std::memset(&t, 0, sizeof t);
    setField(t.szSourceKind, "F");
    setField(t.szSource, "AMOUNT");
    def.AppendRecord(def.TenkiFields, t);
    FmdPersonDef p;
    std::memset(&p, 0, sizeof p);
    setField(p.szPersonName, "PERSON1");
    setField(p.szComment, "Manager");
    def.AppendRecord(def.PersonDefs, p);
    FmdAutoAction a;
    std::memset(&a, 0, sizeof a);
    setField(a.szPersonName, "PERSON1");
    setField(a.szFieldName, "NOTE");
    // With unit 3 szFieldName names a field. With unit 1 the same text would name a node and would
    // not refer to NOTE.
    a.sTimeUnit = 3;
    def.AppendRecord(def.AutoActions, a);

    // A constant that reads like a field ID is no reason to keep the field.
    def.AppendRecord(def.FieldDefs, field("CODE", "Code", "STRING"));
    setField(t.szSourceKind, "C");
    setField(t.szSource, "CODE");
    def.AppendRecord(def.TenkiFields, t);

    list.activate();
    select(0);
    list.C_DELETE->click();
    select(1);
    list.C_DELETE->click();
    select(2);
    list.C_DELETE->click();
    ASSERT_EQ(scripted.messages.asked.size(), 2u);
    EXPECT_EQ(scripted.messages.asked[0].caption, "Field List");
    EXPECT_EQ(scripted.messages.asked[0].text.substr(0, 7), "ZEL6567");
    EXPECT_EQ(scripted.messages.asked[1].caption, "Delete");
    EXPECT_EQ(scripted.messages.asked[1].icon, MsgIcon::Information);
    // The action knows its node as PERSON1, while the message shows "Manager": the name is looked
    // up in the person record and its szComment is what the user reads.
    EXPECT_EQ(scripted.messages.asked[1].text,
              "ZEL6585 cannot delete the selected field. Because it is thr object of automatic action at the other "
              "node Manager.");
    // CODE went without a message, so of the three fields the first two are left.
    ASSERT_EQ(def.FieldDefs.count(), 2);
    EXPECT_EQ(fieldText(def.FieldDefs(2).szFieldName), "NOTE");
}

// Columns padded in Shift-JIS bytes line up with Japanese text: a double-byte
// character is drawn two columns wide.
TEST_F(FieldList, ColumnsLineUpWithJapaneseText) {
    def.AppendRecord(def.FieldDefs, field("\x8B\xE0\x8A\x7A", "\x8B\xE0\x8A\x7A", "INTEGER"));  // kingaku
    list.activate();
    // Measured in the list's own font, since the columns line up only if that font draws a kanji
    // exactly twice as wide as an ASCII character. Then 2 kanji and 16 blanks are as wide as the
    // 20 characters of the first row.
    const QFontMetricsF m(list.FieldList->font());
    const QString ascii = list.FieldList->item(0)->text(), japanese = list.FieldList->item(2)->text();
    // Both names start after 20 bytes: 20 characters, or 2 kanji and 16 more.
    ASSERT_EQ(japanese.mid(18), QString::fromUtf8("\u91D1\u984D"));
    EXPECT_EQ(m.horizontalAdvance(japanese.left(18)), m.horizontalAdvance(ascii.left(20)));
}

}  // namespace
