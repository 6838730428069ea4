// The test binary's one application, headless unless told otherwise.  Never
// destroyed: the host's controls and Qt's input devices outlive every test.
#ifndef CCHOST_TESTING_QTAPP_H
#define CCHOST_TESTING_QTAPP_H

#include <QApplication>
#include <QDir>
#include <QString>

namespace cchost::testing {

inline QApplication &app() {
    static int argc = 1;
    static char name[] = "quorvane_test";
    static char *argv[] = {name, nullptr};
    if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    static QApplication *a = new QApplication(argc, argv);
    return *a;
}

// Where a test keeps a picture for people to look at: the build tree's
// test-artifacts folder (beside bin/), never a shared directory.
inline QString artifactPath(const QString &name) {
    QByteArray bin = qgetenv("ZEL_BIN_DIR");
    QDir out(QString::fromLocal8Bit(bin.isEmpty() ? QByteArray(".") : bin) + "/../test-artifacts");
    out.mkpath(".");
    return out.filePath(name);
}

}  // namespace cchost::testing

#endif
