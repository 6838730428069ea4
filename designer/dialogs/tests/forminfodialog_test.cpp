#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <cstring>

#include "dialogtest.h"
#include "doubles.h"
#include "fixedtext.h"
#include "forminfodialog.h"

using namespace zeldesk;
using namespace zeldesk::dialogtest;

namespace {

struct FormInfoDialog : ::testing::Test {
    Definition def;
    zeldesk::testing::ScriptedServices scripted;
    zeldesk::testing::RecordingCanvas canvas;
    // Held by pointer because members are built before the constructor body runs app(), and a
    // widget cannot be created before the application object.
    std::unique_ptr<FormInfo> dlg;
    FmdHeader &h = def.DefinitionHeader;

    FormInfoDialog() {
        app();
        for (const char *id : {"AMOUNT", "MEMO"}) {
            FmdFieldDef f;
            std::memset(&f, 0, sizeof f);
            setField(f.szFieldName, id);
            setField(f.szComment, std::string(id) + " text");
            def.AppendRecord(def.FieldDefs, f);
        }
        setField(h.szTitle, "  Expense  ");
        setField(h.szFormID, "ABCDE001");
        setField(h.szOwnerName, "Admin");
        setField(h.szCommentField, "MEMO");
        // No field has this ID, so the tests can see how a dangling reference is opened and saved.
        setField(h.szRejectComment, "GONE");
        dlg = std::make_unique<FormInfo>(def, scripted.services(), nullptr, &canvas);
    }
};

TEST_F(FormInfoDialog, OpensFromTheHeader) {
    // Options count as set for values other than 1 too: 5 and 7 both open as ticked boxes.
    h.sRejectOption = 5;
    h.sIssueOption2 = 7;
    dlg->activate();
    EXPECT_EQ(def.DialogRC, 2);
    EXPECT_EQ(dlg->FormTitle->text(), "Expense");
    EXPECT_EQ(dlg->FormID->text(), "ABCDE001");
    EXPECT_EQ(dlg->OwnerName->text(), "Admin");
    EXPECT_TRUE(dlg->ServerNodeID->isHidden());
    ASSERT_EQ(dlg->CommentField->count(), 3);
    EXPECT_EQ(dlg->CommentField->itemText(0), "-- None --");
    // The ID is padded to 16 columns. Row 0 is the "none" entry, so a field's row equals its
    // record number and MEMO is row 2.
    EXPECT_EQ(dlg->CommentField->itemText(1).toStdString(), "AMOUNT          AMOUNT text");
    EXPECT_EQ(dlg->CommentField->currentIndex(), 2);
    EXPECT_EQ(dlg->RejectComment->currentIndex(), 0);  // names no field
    EXPECT_TRUE(dlg->FMemoSendtoIssuer->isChecked());
    EXPECT_FALSE(dlg->AddDynamicRoute->isChecked());
    EXPECT_TRUE(dlg->GetDynamicRouteLog->isChecked());
    EXPECT_TRUE(dlg->C_OK->isEnabled());
}

// Ticked options are normalised to 1, so the 5 loaded from the header comes back as 1. CannotIssue
// is the exception and is stored as -1.
TEST_F(FormInfoDialog, OkWritesEveryMember) {
    h.sRejectOption = 5;
    dlg->activate();
    dlg->FormTitle->setText("Travel");
    dlg->OwnerAddress->setText("admin@example");
    dlg->CannotIssue->setChecked(true);
    dlg->RejectComment->setCurrentIndex(1);
    dlg->AddDynamicRoute->setChecked(true);
    dlg->Delegate->setChecked(true);
    dlg->C_OK->click();
    EXPECT_EQ(def.DialogRC, 1);
    EXPECT_EQ(fieldText(h.szTitle), "Travel");
    EXPECT_EQ(fieldText(h.szOwnerAddress), "admin@example");
    EXPECT_EQ(h.sCannotIssue, -1);
    EXPECT_EQ(fieldText(h.szCommentField), "MEMO");
    EXPECT_EQ(fieldText(h.szRejectComment), "AMOUNT");
    EXPECT_EQ(h.sRejectOption, 1);
    EXPECT_EQ(h.sIssueOption1, 1);
    EXPECT_EQ(h.sIssueOption2, 0);
    EXPECT_EQ(h.sIssueOption3, 1);
    EXPECT_EQ(fieldText(h.szFormID), "ABCDE001");
    EXPECT_EQ(canvas.captions, std::vector<std::string>{"Travel"});
    EXPECT_EQ(def.NeedToSave, True);
    EXPECT_EQ(def.NeedToRegist, True);
}

// GONE opened as "-- None --", so an OK without any change clears the stale ID from the header.
TEST_F(FormInfoDialog, MissingFieldIsStoredAsNone) {
    dlg->activate();
    dlg->C_OK->click();
    EXPECT_EQ(fieldText(h.szRejectComment), "");
}

TEST_F(FormInfoDialog, CancelChangesNothing) {
    dlg->activate();
    dlg->FormTitle->setText("Other");
    dlg->C_CANCEL->click();
    EXPECT_EQ(def.DialogRC, 2);
    EXPECT_EQ(fieldText(h.szTitle), "Expense");
    EXPECT_EQ(def.NeedToSave, False);
    EXPECT_TRUE(canvas.captions.empty());
}

TEST_F(FormInfoDialog, TitleRules) {
    dlg->activate();
    dlg->FormTitle->setText("   ");
    EXPECT_FALSE(dlg->C_OK->isEnabled());
    dlg->FormTitle->clear();
    // The key code is 0, so the filter has to judge by the event text. Half-width katakana is
    // dropped although Shift-JIS can hold it; the full-width form is kept, which leaves two
    // characters.
    for (QString ch : {QString("A"), QString::fromUtf8("\xef\xbd\xb1"), QString::fromUtf8("\xe3\x82\xa2")}) {
        QKeyEvent ev(QEvent::KeyPress, 0, Qt::NoModifier, ch);  // A, half-width and full-width katakana
        QApplication::sendEvent(dlg->FormTitle, &ev);
    }
    EXPECT_EQ(dlg->FormTitle->text(), QString::fromUtf8("A\xe3\x82\xa2"));
    EXPECT_TRUE(dlg->C_OK->isEnabled());
    dlg->C_HELP->click();
    ASSERT_EQ(scripted.help.asked.size(), 1u);
    EXPECT_EQ(scripted.help.asked[0].context, 74);
}

}  // namespace
