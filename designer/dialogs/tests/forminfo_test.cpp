#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QScreen>
#include <cstring>

#include "dialogtest.h"
#include "doubles.h"
#include "fixedtext.h"
#include "forminfo.h"
#include "sjis.h"

using namespace zeldesk;
using namespace zeldesk::dialogtest;

namespace {

struct FormInfoDialog : ::testing::Test {
    Definition def;
    zeldesk::testing::ScriptedServices scripted;
    zeldesk::testing::RecordingCanvas canvas;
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
        setField(h.szRejectComment, "GONE");
        dlg = std::make_unique<FormInfo>(def, scripted.services(), nullptr, &canvas);
    }
};

TEST_F(FormInfoDialog, OpensFromTheHeader) {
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
    EXPECT_EQ(dlg->CommentField->itemText(1).toStdString(), "AMOUNT          AMOUNT text");
    EXPECT_EQ(dlg->CommentField->currentIndex(), 2);
    EXPECT_EQ(dlg->RejectComment->currentIndex(), 0);  // names no field
    EXPECT_TRUE(dlg->FMemoSendtoIssuer->isChecked());
    EXPECT_FALSE(dlg->AddDynamicRoute->isChecked());
    EXPECT_TRUE(dlg->GetDynamicRouteLog->isChecked());
    EXPECT_TRUE(dlg->C_OK->isEnabled());
}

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

// What a paste or a file can bring is checked at OK by the rules the keys
// follow, in Shift-JIS bytes; the header keeps what it had.
TEST_F(FormInfoDialog, TextsAreCheckedAtOk) {
    struct Case {
        QLineEdit *FormInfo::*box;
        QString text;
        const char *message;  // nullptr: stored
    } cases[] = {
        {&FormInfo::FormTitle, QString::fromUtf8("A\xef\xbd\xb1"), "ZEL6505"},  // half-width katakana
        {&FormInfo::FormTitle,
         "a\x11"
         "b",
         "ZEL6505"},  // the file's delimiters
        {&FormInfo::FormTitle,
         "a\x1A"
         "b",
         "ZEL6505"},
        {&FormInfo::FormTitle, QString(30, QChar(0x3042)), "ZEL6506"},  // 60 bytes
        {&FormInfo::FormTitle, QString(29, QChar(0x3042)), nullptr},
        {&FormInfo::OwnerName, QString::fromUtf8("\xed\x95\x9c"), "ZEL6505"},  // no Shift-JIS form
        {&FormInfo::OwnerAddress, QString(255, 'a'), nullptr},
    };
    for (const Case &c : cases) {
        scripted.messages.asked.clear();
        setField(h.szTitle, "Expense");
        dlg->activate();
        (dlg.get()->*c.box)->setText(c.text);
        dlg->C_OK->click();
        if (c.message) {
            ASSERT_EQ(scripted.messages.asked.size(), 1u) << c.text.toStdString();
            EXPECT_EQ(scripted.messages.asked[0].text.substr(0, 7), c.message);
            EXPECT_EQ(scripted.messages.asked[0].caption, "Form Information");
            EXPECT_EQ(def.DialogRC, 2);
            EXPECT_EQ(fieldText(h.szTitle), "Expense");
        } else {
            EXPECT_TRUE(scripted.messages.asked.empty()) << c.text.toStdString();
            EXPECT_EQ(def.DialogRC, 1);
        }
    }
    EXPECT_EQ(fieldText(h.szOwnerAddress), std::string(255, 'a'));
    // A paste that does not fit the bytes is not taken at all.
    dlg->activate();
    dlg->FormTitle->clear();
    dlg->FormTitle->insert(QString(59, QChar(0x3042)));
    EXPECT_LE(toSjis(dlg->FormTitle->text()).size(), 59u);
}

TEST_F(FormInfoDialog, CentredOverTheMainWindowEachTimeAndKeptOnTheScreen) {
    QWidget main;
    FormInfo modal(def, scripted.services(), &main, &canvas);
    main.setGeometry(0, 0, 400, 60);  // shorter than the dialog, at the top of the screen
    inModal([&] { modal.C_CANCEL->click(); });
    modal.showModal();
    const QRect screen = main.screen()->availableGeometry();
    EXPECT_GE(modal.frameGeometry().top(), screen.top());
    EXPECT_GE(modal.frameGeometry().left(), screen.left());

    main.setGeometry(100, 60, 600, 520);
    inModal([&] { modal.C_CANCEL->click(); });
    modal.showModal();
    EXPECT_NEAR(modal.frameGeometry().center().x(), main.frameGeometry().center().x(), 2);
    EXPECT_NEAR(modal.frameGeometry().center().y(), main.frameGeometry().center().y(), 2);
    EXPECT_TRUE(screen.contains(modal.frameGeometry())) << modal.frameGeometry().height();
}

TEST_F(FormInfoDialog, TitleRules) {
    dlg->activate();
    dlg->FormTitle->setText("   ");
    EXPECT_FALSE(dlg->C_OK->isEnabled());
    dlg->FormTitle->clear();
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
