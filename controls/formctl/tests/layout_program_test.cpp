// A layout program: it writes the exchange file beside itself as the
// workflow client would, loads TQForm from libzelcform.so through the host,
// fills the form, and reads the rewritten file back with the test's parser.
#include <gtest/gtest.h>

#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <signal.h>
#include <unistd.h>

#include <QApplication>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "cchost.h"
#include "exchange_fixture.h"
#include "layout_fixture.h"

// Drives the form library from outside, through the host's calls. A test edits the fixture's
// input, load() brings in the library and its field definitions, create() makes a control that
// reads the exchange file again, and destroying that control in run mode writes the close result.
// A refused assignment shows in TQRC, not in the call's return value. Library state outlives a
// control, so a test that needs a fresh start loads the library again. The hook here turns off
// AddressSanitizer's leak report.
extern "C" const char *__asan_default_options() { return "detect_leaks=0"; }

using namespace layout;

namespace {

TEST_F(LayoutProgram, ModelAndProperties) {
    ASSERT_TRUE(load()) << CcLoadError();
    ASSERT_NE(create(), 0u);
    const CCMODEL *m = CcControlModel(ctl);
    EXPECT_EQ((int)m->usVersion, 0x0200);
    EXPECT_EQ((int)m->fl, 0x80);
    EXPECT_EQ((int)m->cbCtlExtra, 20166);
    EXPECT_STREQ((const char *)m->npszClassName, "TQFORM");
    EXPECT_STREQ((const char *)m->npszDefCtlName, "TQForm");
    EXPECT_EQ((int)m->nDefProp, 2);
    EXPECT_EQ((int)m->nValueProp, 0xFF);
    // 13 standard properties, 14 fixed ones, 100 field slots and 2 more behind them make 129,
    // however many fields the form has.
    ASSERT_EQ(CcPropertyCount(ctl), 129);
    struct Case {
        int16_t index;
        const char *name;
        int32_t flags;
    };
    // The flags separate arrays from single values: QTY is 0x4D01, the field flags 0x4C01 with the
    // array bit 0x0100 added. Four fields fill slots 27 to 30, so 31 and 126 must be nameless.
    const Case cases[] = {{13, "TQRC", 0x6C02},        {14, "TQFinished", 0x0E02}, {17, "TQFieldName", 0x2A01},
                          {25, "TQADocName", 0x4D01},  {27, "CUST", 0x4C01},       {28, "QTY", 0x4D01},
                          {30, "SEAL", 0x4C01},        {31, nullptr, 0x4C01},      {126, nullptr, 0x4C01},
                          {127, "TQNumOfLog", 0x2C02}, {128, "TQRoute", 0x2A01}};
    for (const Case &c : cases) {
        const CCPROPINFO *p = m->npproplist[c.index];
        if (c.name) EXPECT_STREQ((const char *)p->npszName, c.name) << c.index;
        else EXPECT_EQ((const char *)p->npszName, nullptr) << c.index;
        EXPECT_EQ((int32_t)p->fl, c.flags) << c.index;
    }
    EXPECT_EQ(CC_STD_NUMBER(m->npproplist[12]), 2);
    EXPECT_EQ(text("TQFormNumber"), "F-0001");
    EXPECT_EQ(text("TQRoute"), "R1");
}

TEST_F(LayoutProgram, EveryAssignmentLeavesItsCode) {
    ASSERT_TRUE(load()) << CcLoadError();
    ASSERT_NE(create(), 0u);
    struct Step {
        const char *prop;
        int32_t element;
        const char *value;
        intptr_t rc;
    };
    // Rows run in order on one control. The index is checked before the value, so QTY with 3 and
    // -1 gives 15, while element 2 exists and gets as far as the value codes 4, 5 and 3. Rows with
    // a null value go to read-only properties and expect 13.
    const Step steps[] = {
        {"CUST", 0, "Sato", 22},  // fixed length 5
        {"CUST", 0, "Tanak", 0},
        {"QTY", 1, "42", 0},
        {"QTY", 3, "5", 15},  // beyond the array
        {"QTY", -1, "5", 15},
        {"QTY", 2, "100", 4},
        {"QTY", 2, "0", 5},
        {"QTY", 2, "4x", 3},
        {"DAY", 0, "20000101", 9},
        {"DAY", 0, "19990614235959", 8},
        {"DAY", 0, "20000101000000", 0},
        {"SEAL", 0, "Ok", 0},  // unchanged value: no protection check
        {"SEAL", 0, "No", 16},
        {"TQFormStatus", 0, nullptr, 13},
        {"TQRC", 0, nullptr, 13},
        {"TQNumOfLog", 0, nullptr, 13},
    };
    for (const Step &s : steps) {
        int16_t i = idx(s.prop);
        ASSERT_GE(i, 0) << s.prop;
        // A null value stands for the number 1. The call itself returns 0 even for a refused
        // assignment.
        EXPECT_EQ(CcSetProperty(ctl, i, s.element, s.value ? (intptr_t)s.value : 1), 0);
        EXPECT_EQ(rc(), s.rc) << s.prop << "[" << s.element << "] = " << (s.value ? s.value : "1");
    }
    intptr_t status = 0;
    CcGetProperty(ctl, idx("TQFormStatus"), 0, &status);
    EXPECT_EQ(status, 2);
    // A read resets the code left by a refused assignment.
    EXPECT_EQ(text("CUST"), "Tanak");
    EXPECT_EQ(rc(), 0);
    EXPECT_EQ(text("QTY", 1), "42");
    // QTY has three elements, 0 to 2; reading number 3 yields no text and leaves code 15, which
    // the next line picks up.
    EXPECT_EQ(text("QTY", 3), "");
    EXPECT_EQ(rc(), 15);
    EXPECT_EQ(text("SEAL"), "Ok");
    // Property slots after the last field are ignored.
    EXPECT_EQ(CcSetProperty(ctl, 40, 0, (intptr_t) "x"), 0);
    // Slot 40 is field 13 counted from 27, past the four defined fields, so onSet cleared the code
    // and did nothing more.
    EXPECT_EQ(rc(), 0);
}

TEST_F(LayoutProgram, UnfinishedProgramLeavesCloseResultAndNotifies) {
    input.docs = {{"plan", dir + "/plan.txt", ""}};
    ASSERT_TRUE(load()) << CcLoadError();
    ASSERT_NE(create(), 0u);
    EXPECT_EQ(assign("CUST", 0, "Suzuk"), 0);
    // The owner of the control's strings is the high half of its handle, taken now because the
    // handle is dead after the destroy.
    uint16_t owner = (uint16_t)(ctl >> 16);
    CcDestroyControl(ctl);
    EXPECT_EQ(CcStringCount(owner), 0);
    xtest::Result r = xtest::parse(xtest::readFile(exchange));
    ASSERT_EQ(r.error, "");
    EXPECT_EQ(r.headerTags.size(), 6u);
    EXPECT_EQ(r.finish, 4);  // close value of an ACTIVE form
    EXPECT_EQ(r.c1Count, 0);
    EXPECT_TRUE(r.fields.empty());
    EXPECT_EQ(r.offsets["AD"], 0);
    EXPECT_EQ(r.offsets["AF"], 0);
    EXPECT_TRUE(g_got.empty());  // posted, not sent
    CcDispatchPosted();
    ASSERT_EQ(g_got.size(), 1u);
    EXPECT_EQ(g_got[0].hwnd, form);
    EXPECT_EQ(g_got[0].wp, 0u);
    EXPECT_EQ(g_got[0].lp, 0);
    // A second control of the same program writes no second close result.
    std::vector<char> once = xtest::readFile(exchange);
    // The first destroy rewrote the file, so create() needs the input put back. The library stays
    // loaded and its finish flag stays set, which is what stops the second result.
    xtest::writeFile(exchange, xtest::build(input));
    ASSERT_NE(create(), 0u);
    CcDestroyControl(ctl);
    CcDispatchPosted();
    EXPECT_EQ(g_got.size(), 1u);
}

TEST_F(LayoutProgram, FailedWriteNotifiesNothing) {
    ASSERT_TRUE(load()) << CcLoadError();
    ASSERT_NE(create(), 0u);
    std::vector<char> before = xtest::readFile(exchange);
    // By default SIGXFSZ would end the process at the size limit; ignored, it lets the write fail
    // with an error that the library can handle.
    signal(SIGXFSZ, SIG_IGN);
    struct rlimit old, small;
    getrlimit(RLIMIT_FSIZE, &old);
    // Just the soft limit drops to 40 bytes; keeping the hard limit lets the test raise it again
    // afterwards.
    small = {40, old.rlim_max};
    setrlimit(RLIMIT_FSIZE, &small);
    CcDestroyControl(ctl);
    setrlimit(RLIMIT_FSIZE, &old);
    CcDispatchPosted();
    EXPECT_TRUE(g_got.empty());
    EXPECT_EQ(xtest::readFile(exchange), before);
}

TEST_F(LayoutProgram, CallerInAnotherProcessListensOnItsEndpoint) {
    std::string rt = dir + "/run";
    ASSERT_EQ(mkdir(rt.c_str(), 0700), 0);
    ASSERT_EQ(mkdir((rt + "/quorvane").c_str(), 0700), 0);
    setenv("XDG_RUNTIME_DIR", rt.c_str(), 1);
    int s = socket(AF_UNIX, SOCK_DGRAM, 0);
    sockaddr_un sa{};
    sa.sun_family = AF_UNIX;
    // The endpoint is named after the window number in upper-case hexadecimal, so the input text
    // 7abc leads to wnd-7ABC.
    std::string ep = rt + "/quorvane/wnd-7ABC";
    std::strcpy(sa.sun_path, ep.c_str());
    ASSERT_EQ(bind(s, (sockaddr *)&sa, sizeof sa), 0);
    struct Case {
        const char *window;
        bool delivered;
    };
    // The second window has no listener and the third is zero; in both cases the bound socket must
    // stay empty. Each round loads the library anew, because its finish flag would otherwise hold
    // back the next result.
    for (Case c : {Case{"7abc", true}, Case{"7ABD", false}, Case{"0", false}}) {
        input.window = c.window;
        ASSERT_TRUE(load()) << CcLoadError();
        ASSERT_NE(create(), 0u);
        CcDestroyControl(ctl);
        CcFreeControlLibrary(hinst);
        hinst = 0;
        uint8_t msg[64];
        // MSG_DONTWAIT makes an empty socket return -1 at once, and the buffer is larger than 16
        // bytes so that an overlong message would show in n.
        ssize_t n = recv(s, msg, sizeof msg, MSG_DONTWAIT);
        if (c.delivered) {
            ASSERT_EQ(n, 16) << c.window;
            // The window number comes first, low byte first: 0x7ABC is BC 7A 00 00.
            const uint8_t expect[16] = {0xBC, 0x7A, 0, 0, 0x01, 0x0C, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0};
            EXPECT_EQ(std::memcmp(msg, expect, 16), 0);
        } else {
            EXPECT_EQ(n, -1) << c.window;
        }
    }
    close(s);
    unsetenv("XDG_RUNTIME_DIR");
}

TEST_F(LayoutProgram, LoadRefusedWithMessage) {
    struct Case {
        const char *what;
        void (*edit)(xtest::Input &);
        const char *text;
    };
    // Each edit breaks one rule: an unknown type, 51 values in one array, and 101 fields for 100
    // slots.
    const Case cases[] = {
        {"type", [](xtest::Input &in) { in.fields[0].type = "NUMBER"; }, "ZEL7019E Specified field type invalid."},
        {"array", [](xtest::Input &in) { in.fields[1].values.assign(51, ""); },
         "ZEL7017E Size of array exceeds maximum size."},
        {"fields", [](xtest::Input &in) { in.fields.assign(101, in.fields[0]); },
         "ZEL7015E Number of defined fields exceeds maximum number."},
    };
    for (const Case &c : cases) {
        xtest::Input keep = input;
        c.edit(input);
        g_boxes.clear();
        EXPECT_FALSE(load()) << c.what;
        EXPECT_EQ(g_boxes, std::vector<std::string>{std::string("ZELCFORM.VBX|") + c.text});
        input = keep;
    }
    // An exchange file that is missing, or that is no regular file (a FIFO
    // would block the load): refused, the box naming the path looked for.
    ASSERT_EQ(mkfifo((dir + "/FIFO.QVB").c_str(), 0600), 0);
    for (const char *name : {"OTHER", "FIFO"}) {
        g_boxes.clear();
        CcSetProgramFileName((dir + "/" + name + ".EXE").c_str());
        // If the load blocked on the FIFO, SIGALRM would end the test program after 30 seconds
        // instead of leaving it hanging.
        alarm(30);
        EXPECT_EQ(CcLoadControlLibrary("libzelcform.so", 1), 0) << name;
        alarm(0);
        EXPECT_EQ(g_boxes, std::vector<std::string>{"ZELCFORM.VBX|ZEL7007E Cannot open temporary file.\n" + dir + "/" +
                                                    name + ".QVB"});
    }
}

TEST_F(LayoutProgram, CreationFailsOnDamagedFile) {
    ASSERT_TRUE(load()) << CcLoadError();
    std::vector<char> b = xtest::build(input);
    b.resize(b.size() - 1);  // last token without its NUL
    xtest::writeFile(exchange, b);
    EXPECT_EQ(create(), 0u);
    char err[128];
    EXPECT_EQ(CcCreateError(err, sizeof err), 22003);
    EXPECT_STREQ(err, "ZEL7005E Format of temporary file invalid.");
    unlink(exchange.c_str());
    EXPECT_EQ(create(), 0u);
    EXPECT_EQ(CcCreateError(err, sizeof err), 22004);
    EXPECT_EQ(std::string(err), "ZEL7007E Cannot open temporary file.\n" + exchange);
    ASSERT_EQ(mkfifo(exchange.c_str(), 0600), 0);
    alarm(30);
    EXPECT_EQ(create(), 0u);
    alarm(0);
    EXPECT_EQ(CcCreateError(err, sizeof err), 22004);
}

TEST_F(LayoutProgram, FormWithoutFieldsHasOnlyPlaceholders) {
    input.withFields = false;
    ASSERT_TRUE(load()) << CcLoadError();
    ASSERT_NE(create(), 0u);
    const CCMODEL *m = CcControlModel(ctl);
    for (int i = 27; i <= 126; ++i) EXPECT_EQ((const char *)m->npproplist[i]->npszName, nullptr) << i;
    intptr_t status = -1;
    CcGetProperty(ctl, idx("TQFormStatus"), 0, &status);
    EXPECT_EQ(status, 0);
}

TEST_F(LayoutProgram, ExchangeFileFoundByTheProgramsOwnName) {
    CcSetProgramFileName(nullptr);
    char self[4096];
    ssize_t n = readlink("/proc/self/exe", self, sizeof self - 1);
    ASSERT_GT(n, 0);
    exchange = std::string(self, (size_t)n) + ".QVB";
    ASSERT_TRUE(load()) << CcLoadError();
    ASSERT_NE(create(), 0u);
    EXPECT_EQ(text("CUST"), "Sato ");
    CcDestroyControl(ctl);
    EXPECT_EQ(xtest::parse(xtest::readFile(exchange)).finish, 4);
    unlink(exchange.c_str());
}

TEST_F(LayoutProgram, DesignModeCreationReadsNothing) {
    ASSERT_TRUE(load()) << CcLoadError();
    unlink(exchange.c_str());
    // Mode 1 makes the control procedure clear the running flag at its next message, which turns
    // off both the read at creation and the write at destruction.
    CcSetHostMode(1);
    ASSERT_NE(create(), 0u) << "no file is read in design mode";
    EXPECT_EQ(text("CUST"), "");
    CcDestroyControl(ctl);
    EXPECT_NE(access(exchange.c_str(), F_OK), 0);  // and none is written
}

}  // namespace
