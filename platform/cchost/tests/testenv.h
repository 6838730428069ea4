// Shared set-up of the host tests: one GUI application and the test library.
#ifndef QUORVANE_CCHOST_TESTENV_H
#define QUORVANE_CCHOST_TESTENV_H

#include <dlfcn.h>
#include <gtest/gtest.h>

#include <QApplication>
#include <string>
#include <vector>

#include "cchost.h"
#include "cchost_qt.h"
#include "qtapp.h"

inline QApplication *testApp() { return &cchost::testing::app(); }

// The test library, loaded once for the whole run.
struct TestLib {
    CCHINST hinst = 0;
    void *handle = nullptr;
    void (*failNext)(int) = nullptr;
    const std::vector<std::string> *(*log)() = nullptr;
    intptr_t (*runDialog)(const char *) = nullptr;
    int16_t (*libMain)(CCHINST) = nullptr;
    // A second load of the library (refused or freed since) pointed the
    // library's own instance at that load's handle: back to this one.
    void rebind() const {
        if (libMain) libMain(hinst);
    }
};

inline TestLib &testLib() {
    static TestLib lib = [] {
        TestLib l;
        testApp();
        l.hinst = CcLoadControlLibrary("libcctestctl.so", 1);
        l.handle = dlopen("libcctestctl.so", RTLD_NOW | RTLD_NOLOAD);
        if (!l.handle) {
            std::string p = std::string(getenv("ZEL_BIN_DIR") ? getenv("ZEL_BIN_DIR") : ".") + "/libcctestctl.so";
            l.handle = dlopen(p.c_str(), RTLD_NOW | RTLD_NOLOAD);
        }
        if (l.handle) {
            l.failNext = (void (*)(int))dlsym(l.handle, "TESTCTL_FAILNEXT");
            l.log = (const std::vector<std::string> *(*)())dlsym(l.handle, "TESTCTL_LOG");
            l.runDialog = (intptr_t(*)(const char *))dlsym(l.handle, "TESTCTL_RUNDIALOG");
            l.libMain = (int16_t(*)(CCHINST))dlsym(l.handle, "LIBMAIN");
        }
        return l;
    }();
    return lib;
}

#endif
