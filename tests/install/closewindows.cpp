// Preloaded into a Qt program under test (LD_PRELOAD): once the program's
// event loop runs, prints the title of each window it shows and closes them
// as the user would.  A modal window at any time (a message box the program
// raised) is printed and ends the program with status 3, so that the test
// sees it instead of waiting for it; with ZEL_CLOSE_MODAL set it is closed
// instead, as the user would close it, and the program goes on.
#include <QApplication>
#include <QMessageBox>
#include <QTimer>
#include <QWidget>
#include <cstdio>
#include <cstdlib>
#include <vector>

namespace {

void failOnModal() {
    QWidget *modal = QApplication::activeModalWidget();
    if (!modal) return;
    auto *box = qobject_cast<QMessageBox *>(modal);
    std::printf("modal: %s: %s\n", qPrintable(modal->windowTitle()), box ? qPrintable(box->text()) : "");
    std::fflush(stdout);
    if (!qEnvironmentVariableIsSet("ZEL_CLOSE_MODAL")) std::_Exit(3);
    modal->close();
}

void closeWindows() {
    failOnModal();
    std::vector<QWidget *> shown;
    for (QWidget *w : QApplication::topLevelWidgets())
        if (w->isVisible()) {
            std::printf("window: %s\n", qPrintable(w->windowTitle()));
            shown.push_back(w);
        }
    std::fflush(stdout);
    for (QWidget *w : shown) w->close();
}

void arm() {
    auto *watch = new QTimer;
    QObject::connect(watch, &QTimer::timeout, failOnModal);
    watch->start(100);
    QTimer::singleShot(500, closeWindows);
}

}  // namespace

Q_COREAPP_STARTUP_FUNCTION(arm)
