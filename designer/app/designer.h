// The whole designer around its main window: the server session, the
// definition and server dialogs, the edit commands, the About box and the
// debugging windows, each bound to its menu command.  One per run.
#ifndef ZELDESK_DESIGNER_H
#define ZELDESK_DESIGNER_H

#include <QPointer>
#include <memory>

#include "bridgeapi.h"
#include "controldef.h"
#include "createblankform.h"
#include "debugforms.h"
#include "designersession.h"
#include "editcommands.h"
#include "fielddef.h"
#include "forminfo.h"
#include "layoutinfo.h"
#include "opnsvfmd.h"
#include "persondef.h"
#include "persondef2.h"
#include "programdef.h"
#include "registerinservercommand.h"
#include "servercontext.h"
#include "version.h"
#include "zeldapi.h"

namespace zeldesk {

class MainWindow;

class Designer {
public:
    // bridge and formGen: the bound libraries (or doubles over them).
    Designer(MainWindow &window, ZeldApi &zeld, BridgeApi &bridge, FormGenApi &formGen);
    ~Designer();
    Designer(const Designer &) = delete;
    Designer &operator=(const Designer &) = delete;

    DebugWindows &debugWindows() { return debug_; }

    // Each dialog, loaded at its first use (nullptr before).
    FieldDefList *fieldList() const { return fieldList_; }
    RegistForm *registForm() const { return regist_; }
    VERSION *versionBox() const { return version_; }

private:
    template <class T, class... A>
    T &load(QPointer<T> &p, A &&...args);
    void bindCommands();
    void redraw();

    MainWindow &window_;
    ZeldApi &zeld_;
    DesignerSession session_;
    ServerContext ctx_;
    Registration registration_;
    AutoActionWorkState work_;
    std::unique_ptr<EditCommands> edit_;
    DebugWindows debug_;

    QPointer<FieldDefList> fieldList_;
    QPointer<ControlDef> route_;
    QPointer<FormInfo> formInfo_;
    QPointer<LayoutInfo> layout_;
    QPointer<ProgramDef> program_;
    QPointer<PersonDef> approver_;
    QPointer<RegistForm> regist_;
    QPointer<OpnSvFmd> openServer_;
    QPointer<CreateBlankForm> blankForm_;
    QPointer<VERSION> version_;
};

}  // namespace zeldesk

#endif
