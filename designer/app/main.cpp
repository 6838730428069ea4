// zeldesk: the form-definition designer.
#include <QApplication>
#include <string>

#include "definition.h"
#include "designer.h"
#include "instancelock.h"
#include "labels.h"
#include "mainwindow.h"
#include "profile.h"
#include "qtservices.h"
#include "zeldapi.h"

// Takes the single-instance lock and loads the diagram controls, each failure ending in a message
// box and exit code 1, then builds the objects and runs the event loop. Order matters: the
// designer takes the window by reference and has to exist before startUp, and reverse destruction
// removes it before the window and the bridges it refers to.
int main(int argc, char **argv) {
    QApplication app(argc, argv);
    zeldesk::QtMessageBoxService messages;

    zeldesk::InstanceLock lock(zeldesk::InstanceLock::defaultPath());
    if (!lock.acquire()) {
        messages.messageBox(zeldesk::MainWindow::kAppTitle, "ZEL6557 Multiple activation is not allowed.",
                            zeldesk::MsgButtons::Ok, zeldesk::MsgIcon::Exclamation);
        return 1;
    }
    if (std::string why = zeldesk::loadDiagramControls(); !why.empty()) {
        messages.messageBox(zeldesk::MainWindow::kAppTitle, why, zeldesk::MsgButtons::Ok, zeldesk::MsgIcon::Stop);
        return 1;
    }

    // The whole command line: the arguments Qt left, joined by blanks.
    std::string commandLine;
    // The first argument gets no blank before it; my and form.fmd become "my form.fmd", so an
    // unquoted file name with a blank survives.
    for (int i = 1; i < argc; ++i) commandLine += (i > 1 ? " " : "") + std::string(argv[i]);

    zeldesk::Definition def;
    zeldesk::BoundZeldLib zeld;
    zeldesk::QtDesignerServices qt;
    zeldesk::DesignerServices services = qt.services();
    services.messages = &messages;
    zeldesk::MainWindow window(def, zeld, services, zeldesk::settingsFilePath());
    messages.setParent(&window);
    zeldesk::BoundBridge bridge;
    zeldesk::BoundFormGen formGen;
    zeldesk::Designer designer(window, zeld, bridge, formGen);
    window.startUp(commandLine);
    window.show();
    return app.exec();
}
