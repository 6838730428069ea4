// The test binary's one application, headless unless told otherwise.  Never
// destroyed: the host's controls and Qt's input devices outlive every test.
#ifndef CCHOST_TESTING_QTAPP_H
#define CCHOST_TESTING_QTAPP_H

#include <QApplication>

namespace cchost::testing {

inline QApplication &app() {
    static int argc = 1;
    static char name[] = "quorvane_test";
    static char *argv[] = {name, nullptr};
    if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    static QApplication *a = new QApplication(argc, argv);
    return *a;
}

}  // namespace cchost::testing

#endif
