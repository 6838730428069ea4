// The layout program fixture: it writes the exchange file beside itself as
// the workflow client would, loads TQForm from libzelcform.so through the
// host, and reads and assigns the control's properties.
#ifndef QUORVANE_FORMCTL_TEST_LAYOUT_FIXTURE_H
#define QUORVANE_FORMCTL_TEST_LAYOUT_FIXTURE_H

#include <gtest/gtest.h>

#include <filesystem>
#include <unistd.h>

#include <QApplication>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "cchost.h"
#include "exchange_fixture.h"

namespace layout {

struct Posted {
    CCHWND hwnd;
    uint16_t msg;
    uintptr_t wp;
    intptr_t lp;
};
// Inline variables give all test sources that include this header one shared list. SetUp empties
// both lists, so a test sees only its own entries.
inline std::vector<Posted> g_got;
inline std::vector<std::string> g_boxes;

// Records one message number but passes every message on, so the form behaves as it would without
// the recording.
inline intptr_t formProc(CCHWND h, uint16_t msg, uintptr_t wp, intptr_t lp) {
    if (msg == 0x0C01) g_got.push_back({h, msg, wp, lp});
    return CcDefFormProc(h, msg, wp, lp);
}

// Answers OK at once, so no message box waits for a user. The entry has the form "caption|text".
inline int16_t boxHook(const char *text, const char *caption, uint32_t flags, void *) {
    g_boxes.push_back(std::string(caption) + "|" + text);
    return CC_IDOK;
}

// A test may adjust input, then calls load() and create(), and only then the property helpers,
// which all work on ctl.
class LayoutProgram : public ::testing::Test {
protected:
    void SetUp() override {
        // QApplication keeps references to argc and argv for its whole life, so they must outlast
        // this function.
        static int argc = 1;
        static char name[] = "formctl_layout_tests";
        static char *argv[] = {name, nullptr};
        // A process can have only one QApplication, so the first test creates it and later ones
        // reuse it. A platform chosen in the environment takes precedence over offscreen.
        if (!QApplication::instance()) {
            if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
            new QApplication(argc, argv);
        }
        char t[] = "/tmp/formctl_prog_XXXXXX";
        dir = mkdtemp(t);
        exchange = dir + "/ORDER.QVB";
        // The user's runtime folder, where documents' own modes are kept.
        mkdir((dir + "/user-run").c_str(), 0700);
        setenv("XDG_RUNTIME_DIR", (dir + "/user-run").c_str(), 1);
        // The exchange path itself is never handed over. The program name, with the same folder
        // and base name, is the only link to it and must be set before load().
        CcSetProgramFileName((dir + "/ORDER.EXE").c_str());
        CcSetHostMode(2);
        CcSetMessageBoxHook(boxHook, nullptr);
        g_got.clear();
        g_boxes.clear();
        form = CcCreateForm(formProc);
        char hex[16];
        // The window field is read as hexadecimal, so the form's own handle is written that way
        // and the form becomes the caller window.
        std::snprintf(hex, sizeof hex, "%X", (unsigned)form);
        input.window = hex;
        input.fields = {{"CUST", "STRING", "5", "", "", "OO", {"Sato "}},
                        {"QTY", "INTEGER", "", "1", "99", "OO", {"1", "", ""}},
                        {"DAY", "DATE", "", "19990615", "", "OO", {""}},
                        {"SEAL", "ALPHA", "", "", "", "PP", {"Ok"}}};
    }
    void TearDown() override {
        // The library goes before the form and the folder it works with. The hooks are
        // process-wide and are cleared so that none reaches the next test.
        if (hinst) CcFreeControlLibrary(hinst);
        CcDestroyWindow(form);
        CcSetProgramFileName(nullptr);
        CcSetMessageBoxHook(nullptr, nullptr);
        CcSetDialogHook(nullptr, nullptr);
        CcSetOpenFileHook(nullptr, nullptr);
        std::filesystem::remove_all(dir);
    }
    bool load() {
        // The file is written before the library is loaded; later edits to input do not reach it.
        xtest::writeFile(exchange, xtest::build(input));
        hinst = CcLoadControlLibrary("libzelcform.so", 1);
        return hinst != 0;
    }
    void unload() {
        if (hinst) CcFreeControlLibrary(hinst);
        // Zeroed so that TearDown does not free the library a second time.
        hinst = 0;
    }
    intptr_t setInt(const char *prop, intptr_t value) {
        // The host call itself must return 0 even for a refused value; the control's verdict is
        // read from TQRC afterwards.
        EXPECT_EQ(CcSetProperty(ctl, idx(prop), 0, value), 0) << prop;
        return rc();
    }
    intptr_t getInt(const char *prop) {
        // If the host stores nothing, -99 remains and shows up in the test's comparison.
        intptr_t v = -99;
        CcGetProperty(ctl, idx(prop), 0, &v);
        return v;
    }
    xtest::Result result() { return xtest::parse(xtest::readFile(exchange)); }
    HCTL create() { return ctl = CcCreateControl("TQFORM", form, 0, 0, 32, 32); }
    int16_t idx(const char *name) { return CcFindProperty(ctl, name); }
    intptr_t rc() {
        intptr_t v = -99;
        CcGetProperty(ctl, idx("TQRC"), 0, &v);
        return v;
    }
    intptr_t assign(const char *prop, int32_t element, const char *text) {
        // The text travels as a pointer in the integer value argument, so it must stay valid
        // during the call.
        EXPECT_EQ(CcSetProperty(ctl, idx(prop), element, (intptr_t)text), 0) << prop;  // never an error
        return rc();
    }
    std::string text(const char *prop, int32_t element = 0) {
        char buf[2048];
        CcGetPropertyText(ctl, idx(prop), element, buf, sizeof buf);
        return buf;
    }
    std::string dir, exchange;
    xtest::Input input;
    CCHWND form = 0;
    CCHINST hinst = 0;
    HCTL ctl = 0;
};

}  // namespace layout

#endif
