/*
 * Feeds failures to an ErrorReport and checks the message boxes it asks for and the detail lines
 * it produces. Most tests build a Harness, queue the answers the boxes will give, report a failure
 * and then read what the doubles recorded. With no answer queued the report goes on to show its
 * details; tests that want them kept closed queue No. The last test skips the message path and has
 * the report fetch the library's error variables directly. Fixed-width members are compared
 * together with their padding, so both the cut and the fill are checked.
 */
#include <gtest/gtest.h>

#include "doubles.h"
#include "errorreport.h"
#include "fixedtext.h"

using namespace zeldesk;
using zeldesk::testing::RecordingErrorInfo;
using zeldesk::testing::ScriptedMessageBoxes;

namespace {

// The member order matters: the report is built from zeld, boxes and info, so these three must be
// declared above it. The recorder gets its pointer back to the report only in the constructor
// body, when both exist.
struct Harness {
    BoundZeldLib zeld;
    ScriptedMessageBoxes boxes;
    RecordingErrorInfo info;
    ErrorReport report{zeld, boxes, &info};
    Harness() { info.setReport(&report); }
};

TEST(ErrorReport, MessageGoesByStatusAlone) {
    struct Case {
        int16_t rc;
        const char *id;
    } cases[] = {{1, "ZEL6541 "},  {2, "ZEL6542 "},  {4, "ZEL6543 "},  {6, "ZEL6544 "},
                 {8, "ZEL6545 "},  {9, "ZEL6546 "},  {11, "ZEL6547 "}, {12, "ZEL6548 "},
                 {13, "ZEL6549 "}, {14, "ZEL6550 "}, {3, "ZEL6508 "},  {5, "ZEL6508 "},
                 {7, "ZEL6508 "},  {10, "ZEL6508 "}, {20, "ZEL6508 "}, {-1, "ZEL6508 "}};
    for (const Case &c : cases) {
        Harness h;
        // No declines the details, which is why the recorder must still count 0 below.
        h.boxes.answers = {MsgAnswer::No};
        h.report.ReportApiError("Delete", "ZELIVBDelete", c.rc, 0, "", 0);
        ASSERT_EQ(h.boxes.asked.size(), 1u);
        // Eight characters take in the blank after the number, so "ZEL6541 " cannot match a longer
        // number that starts with the same digits.
        EXPECT_EQ(h.boxes.asked[0].text.substr(0, 8), c.id) << c.rc;
        EXPECT_EQ(h.boxes.asked[0].caption, "Delete");
        EXPECT_EQ(h.boxes.asked[0].buttons, MsgButtons::YesNo);
        EXPECT_EQ(h.boxes.asked[0].icon, MsgIcon::Stop);
        EXPECT_EQ(h.info.shown, 0);
    }
    EXPECT_EQ(ErrorReport::messageFor(6),
              "ZEL6544 Another user is contending for the resource.  To see details, select Yes.");
}

// Nobody else says that the server cannot be reached: the report names it,
// once per command, and every time outside one.  A failure shown already
// is passed over.
TEST(ErrorReport, UnreachableServerIsSaidOncePerCommand) {
    Harness h;
    h.report.setServerName([] { return std::string("CN=Gone/O=Quorvane"); });
    const std::string said = "ZEL6591 The form server CN=Gone/O=Quorvane cannot be reached.";
    {
        ErrorReport::Command command(h.report);
        h.report.ReportApiError("Save File", "ZELDRegistFormDef:", 15, 0, "", 0);
        h.report.ReportApiError("Save File", "ZELDRegistLayout:/a.xls", 15, 0, "", 0);
        EXPECT_TRUE(h.report.serverDownShown());
    }
    {
        // The name given to the command takes precedence over the one from setServerName. The new
        // command also says the message again, although the command before it has already done so.
        ErrorReport::Command command(h.report, "CN=Other/O=Quorvane");
        h.report.ReportApiError("Create Blank Form", "ZELDBeginGetDBList", 15, 0, "", 0);
    }
    h.report.ReportApiError("Delete", "ZELDDeleteFormdef", 15, 0, "", 0);
    h.report.ReportApiError("Delete", "ZELDDeleteFormdef", kShownStatus, 0, "", 0);
    // Five reports give three boxes: one for the two failures in the first command, one for the
    // second command and one for the first Delete. The kShownStatus report adds none.
    ASSERT_EQ(h.boxes.asked.size(), 3u);
    EXPECT_EQ(h.boxes.asked[0].text, said);
    EXPECT_EQ(h.boxes.asked[0].caption, "Save File");
    EXPECT_EQ(h.boxes.asked[0].buttons, MsgButtons::Ok);
    EXPECT_EQ(h.boxes.asked[0].icon, MsgIcon::Exclamation);
    EXPECT_EQ(h.boxes.asked[1].text, "ZEL6591 The form server CN=Other/O=Quorvane cannot be reached.");
    EXPECT_EQ(h.boxes.asked[2].text, said);
    EXPECT_EQ(h.info.shown, 0);
}

TEST(ErrorReport, CallerDetailsWithoutDirectories) {
    struct Case {
        const char *file, *shown;
    } cases[] = {{"src/a/zelserv.c", "zelserv.c"},
                 {"..\\zeldget.cpp", "zeldget.cpp"},
                 {"C:\\src/x\\y/bridge.c", "bridge.c"},
                 {"plain.c", "plain.c"}};
    for (const Case &c : cases) {
        Harness h;
        h.report.ReportApiError("Open", "ZELIVBOpen", 4, 13, c.file, 120);
        ASSERT_EQ(h.info.shown, 1);
        EXPECT_EQ(h.info.lastLines, (std::vector<std::string>{"API   : ZELIVBOpen", "RC    : 4", "errno : 13",
                                                              std::string("file  : ") + c.shown, "line  : 120"}));
        EXPECT_EQ(std::string(h.report.szRC, 10), " 4        ");  // leading blank, padded
    }
}

TEST(ErrorReport, NoKeepsTheDetailsOfTheReportBefore) {
    Harness h;
    h.report.ReportApiError("Open", "ZELIVBOpen", 4, 13, "a.c", 7);
    h.boxes.answers = {MsgAnswer::No};
    // The second report asks its question but is declined, so its API, file and line must not
    // replace those stored by the first.
    h.report.ReportApiError("Open", "ZELIVBOther", 9, 1, "b.c", 8);
    EXPECT_EQ(h.report.detailLine(0), "API   : ZELIVBOpen");
    EXPECT_EQ(h.report.detailLine(4), "line  : 7");
}

TEST(ErrorReport, TextsAreCutToTheirWidths) {
    Harness h;
    std::string api(60, 'A');
    // The directory must go before the cut. Cutting "dir/fff..." to 40 first would leave only 36
    // letters f once "dir/" was removed, and the check for 40 would fail.
    std::string file = "dir/" + std::string(70, 'f');
    h.report.ReportApiError("T", api, 1, 0, file, 0);
    EXPECT_EQ(h.report.detailLine(0), "API   : " + std::string(40, 'A'));
    EXPECT_EQ(h.report.detailLine(3), "file  : " + std::string(40, 'f'));
}

// ZELD names take errno, file and line from the library; the caller's are ignored.
TEST(ErrorReport, LibraryNamesTakeTheLibrarysVariables) {
    Harness h;
    char name[256] = "/nonexistent/zeldesk/none.fmd";
    // Opening a path that does not exist leaves errno 2 (ENOENT) in the library's variables. The
    // report must show this 2 and not the 99 passed to it below.
    ASSERT_EQ(h.zeld.ZELDBeginGet(name), 8);
    h.report.ReportApiError("Read Form Definition", "ZELDBeginGet", 8, 99, "mine.c", 99);
    ASSERT_EQ(h.info.shown, 1);
    EXPECT_EQ(h.info.lastLines[2], "errno : 2");
    EXPECT_EQ(h.info.lastLines[3].substr(0, 15), "file  : zeldget");
    EXPECT_NE(h.info.lastLines[4], "line  : 99");
    EXPECT_NE(fieldText(h.report.szLineNumber), "");
}

// A long library variable must not overrun the 40-byte file text.
TEST(ErrorReport, LongLibraryVariablesAreCut) {
    Harness h;
    std::string longFile(250, 'z');
    ASSERT_EQ(h.zeld.ZELDSetGlobalVariable("szZELDFile", longFile.c_str()), 0);
    h.report.FetchLibraryErrorInfo();
    EXPECT_EQ(std::string(h.report.szErrorFileName, 40), std::string(40, 'z'));
    EXPECT_EQ(std::string(h.report.szAPIName, 40), std::string(40, ' '));  // untouched neighbour
}

}  // namespace
