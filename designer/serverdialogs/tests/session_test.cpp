/*
 * Checks how a designer session gets ready for server commands: it starts the bridge, takes the
 * form server name from the ini variable or asks for it, and then stays ready. The tests read the
 * outcome mainly from the result of EnsureServerSession (1 ready, 0 failed, 2 cancelled), the
 * boxes recorded in messages.asked and the per-function counts in bridge.calls. An answer to the
 * modal name dialog must be queued before the call that opens it.
 */
#include <gtest/gtest.h>

#include <QLineEdit>
#include <QPushButton>
#include <cstring>

#include "harness.h"

using namespace sdtest;

namespace {

// Clears "$QV_FormServer" through the bridge, as SetSvName's empty OK does.
void clearServerName(Harness &h) {
    // Calls made on h.bound do not show in h.bridge.calls, so tests can still expect counts that
    // cover the session's own calls alone. A failed ASSERT leaves just this helper, not the test.
    ASSERT_EQ(h.bound.ZELIVBLedraInit(), 0);
    h.bound.ZELIVBSetServerName("");
}

// Answers the next SetSvName: text typed, then OK (or Cancel when ok is false).
void answerName(Harness &h, const QString &text, bool ok) {
    // EnsureServerSession blocks while the dialog is open, so the answer is queued first and runs
    // inside it. text and ok are captured by value because answerName has returned by then.
    inModal([&h, text, ok] {
        SetSvName &d = h.session.nameDialog();
        ASSERT_TRUE(d.isVisible());
        // The field must open empty, even after a cancelled dialog in which text was typed.
        EXPECT_TRUE(d.ServerName->text().isEmpty());
        d.ServerName->setText(text);
        (ok ? d.C_OK : d.C_Cancel)->click();
    });
}

}  // namespace

TEST(ServerSession, ReadyAtOnceWhenAServerIsNamed) {
    Harness h;
    EXPECT_EQ(h.session.EnsureServerSession(), 1);
    EXPECT_EQ(h.def.SessionState, 1);
    EXPECT_EQ(h.session.FormServerName, h.server.name());
    EXPECT_TRUE(h.services.messages.asked.empty());

    // The second server command reaches no bridge function at all.
    auto before = h.bridge.calls;
    EXPECT_EQ(h.session.EnsureServerSession(), 1);
    EXPECT_EQ(h.bridge.calls, before);
}

TEST(ServerSession, FailedStartIsShownAndTriedAgain) {
    Harness h;
    // Makes the first call return 3, which the message shows as RC= 3; the second call succeeds.
    h.bridge.failAt("ZELIVBLedraInit", 1, 3);
    EXPECT_EQ(h.session.EnsureServerSession(), 0);
    ASSERT_EQ(h.texts().size(), 1u);
    EXPECT_EQ(h.texts()[0], "ZEL6553 Ledra initialization failed. RC= 3 Err =  0");
    EXPECT_EQ(h.services.messages.asked[0].caption, "Error");
    EXPECT_EQ(h.services.messages.asked[0].icon, MsgIcon::Exclamation);
    // A failed start ends the attempt before the name is looked up.
    EXPECT_EQ(h.bridge.calls["ZELIVBCheckServerName"], 0);

    EXPECT_EQ(h.session.EnsureServerSession(), 1);
    EXPECT_EQ(h.bridge.calls["ZELIVBLedraInit"], 2);
}

TEST(ServerSession, MissingBridgeLibraryIsError53) {
    Harness h;
    BoundBridge missing("libzelbridg-missing.so");
    DesignerSession s(h.def, missing, h.services.messages, &h.mainWindow);
    EXPECT_EQ(s.EnsureServerSession(), 0);
    EXPECT_EQ(h.def.SessionState, 0);
    ASSERT_EQ(h.texts().size(), 1u);
    EXPECT_EQ(h.texts()[0], "ZEL6552 Ledra initialization failed because necessary files are not found. RC= 1");
}

TEST(ServerSession, NameDialogCancelledThenAnswered) {
    Harness h;
    clearServerName(h);

    answerName(h, "ignored", false);
    EXPECT_EQ(h.session.EnsureServerSession(), 2);
    EXPECT_EQ(h.def.DialogRC, 2);
    EXPECT_TRUE(h.services.messages.asked.empty());

    // The next command skips the start and asks again.
    answerName(h, QString::fromStdString(h.server.name()), true);
    EXPECT_EQ(h.session.EnsureServerSession(), 1);
    // The count stays at 1 over both commands: cancelling the name does not undo the start.
    EXPECT_EQ(h.bridge.calls["ZELIVBLedraInit"], 1);
    EXPECT_EQ(h.session.FormServerName, h.server.name());
    EXPECT_EQ(h.session.nameDialog().windowTitle(), "Set Form Server Name");

    // The name is stored in the platform's ini variable.
    char name[ZELB_SERVERNAME_WIDTH];
    ASSERT_NE(h.bound.ZELIVBCheckServerName(name), 0);
    EXPECT_EQ(fieldText(name), h.server.name());
}

// OK without a name is a cancel: the ini variable stays unset and the next
// server command asks again.
TEST(ServerSession, EmptyNameIsACancel) {
    // Three blanks must act like no text at all.
    for (const char *typed : {"", "   "}) {
        SCOPED_TRACE(std::string("\"") + typed + "\"");
        Harness h;
        clearServerName(h);
        answerName(h, typed, true);
        EXPECT_EQ(h.session.EnsureServerSession(), 2);
        EXPECT_EQ(h.def.DialogRC, 2);
        EXPECT_EQ(h.bridge.calls["ZELIVBSetServerName"], 0);
        char name[ZELB_SERVERNAME_WIDTH];
        EXPECT_EQ(h.bound.ZELIVBCheckServerName(name), 0);

        answerName(h, QString::fromStdString(h.server.name()), true);
        EXPECT_EQ(h.session.EnsureServerSession(), 1);
    }
}

// The server library's error boxes reach the user through the message service.
TEST(ServerSession, ServerLibraryBoxesAreShown) {
    Harness h;
    ASSERT_EQ(h.session.EnsureServerSession(), 1);
    // Changes the stored name after the session is ready, so the failure arises in the next bridge
    // call rather than in EnsureServerSession.
    h.bound.ZELIVBSetServerName("CN=Nowhere/O=Quorvane");
    char id[ZELB_NEWID_WIDTH];
    EXPECT_EQ(h.session.bridge().ZELIVBGetNewFormID(id), ZELS_EPLATFORM);
    ASSERT_EQ(h.services.messages.asked.size(), 1u);
    EXPECT_EQ(h.services.messages.asked[0].caption, "LDBDbOpen");
    EXPECT_FALSE(h.services.messages.asked[0].text.empty());
    EXPECT_EQ(h.services.messages.asked[0].buttons, MsgButtons::Ok);
}

TEST(ServerSession, NameFromTheIniVariableIsTrimmed) {
    Harness h;
    h.bridge.serverName = "  CN=Far/O=Quorvane  ";
    EXPECT_EQ(h.session.EnsureServerSession(), 1);
    EXPECT_EQ(h.session.FormServerName, "CN=Far/O=Quorvane");
}

TEST(ServerSession, MissingFunctionIsShownOnceAndAnswers15) {
    Harness h;
    ASSERT_EQ(h.session.EnsureServerSession(), 1);
    BoundBridge partial("libzelbridg-missing.so");
    // A failed bind reaches the caller as kUnboundStatus, not as an exception; the callback shows
    // the text.
    GuardedBridge guarded(partial, [&](const BindError &e) {
        h.services.messages.messageBox("Error", e.what(), MsgButtons::Ok, MsgIcon::Stop);
    });
    char id[ZELB_NEWID_WIDTH];
    EXPECT_EQ(guarded.ZELIVBGetNewFormID(id), kUnboundStatus);
    EXPECT_EQ(h.services.messages.asked.size(), 1u);
}

TEST(ServerSession, TermOnlyAfterAStart) {
    Harness h;
    // Without a start there is nothing to end: the answer is 0 and the bridge is not called.
    EXPECT_EQ(h.session.ZELIVBLedraTerm(), 0);
    EXPECT_EQ(h.bridge.calls["ZELIVBLedraTerm"], 0);
    h.session.EnsureServerSession();
    h.session.ZELIVBLedraTerm();
    EXPECT_EQ(h.bridge.calls["ZELIVBLedraTerm"], 1);
}
