/*
 * Connects the main window's menu commands to the edit commands, the dialogs and the server
 * operations. The constructor builds one session and one context for the server commands to share,
 * installs callbacks on the window and gives the edit commands functions that open dialogs on
 * demand. A menu choice runs its bound function, which fetches a dialog through load() or calls
 * edit_, and for all but the debugging commands the window is activated last. The destructor
 * deletes the dialogs and puts neutral callbacks back, so the window must outlive this object.
 */
#include "designer.h"

#include <QAction>
#include <QMenu>

#include "controldef.h"
#include "createblankform.h"
#include "fielddef.h"
#include "fmdtenki.h"
#include "forminfo.h"
#include "layoutinfo.h"
#include "mainwindow.h"
#include "menubar.h"
#include "opnsvfmd.h"
#include "persondef.h"
#include "programdef.h"
#include "version.h"

namespace zeldesk {

// Members are built in the order of their declaration: ctx_ refers to session_, and registration_
// takes ctx_, so these three must keep their order in the class.
Designer::Designer(MainWindow &window, ZeldApi &zeld, BridgeApi &bridge, FormGenApi &formGen)
    : window_(window),
      zeld_(zeld),
      session_(window.definition(), bridge, *window.services().messages, &window),
      ctx_{window.definition(), session_, window.files(),       window.errors(),
           window.services(),   &window,  [this] { redraw(); }, zeld},
      registration_(ctx_, formGen),
      debug_(window) {
    work_.ShowDaysAndHours = 1;
    // These three callbacks capture this and are stored in the window. The destructor has to
    // replace each one, or the window would call into a destroyed object.
    window.errors().setServerName([this] { return session_.FormServerName; });
    window_.ZELIVBLedraTerm = [this] { return session_.ZELIVBLedraTerm(); };
    window_.UpdateServerDefinition = [this](const std::string &c) { return registration_.UpdateServerDefinition(c); };

    Definition &d = window.definition();
    // The commands read DialogRC; the window is activated after each
    // command has finished (bindCommands).
    EditDialogs dialogs;
    // Nothing is created here: load() runs when an edit command calls the function.
    dialogs.approver = [this, &d] { return load(approver_, d, work_, window_.services(), &window_).showModal(); };
    dialogs.program = [this, &d] { return load(program_, d, window_.services(), &window_).showModal(); };
    // Loaded for one use: a new node first fetches its destinations.
    dialogs.postForm = [this, &d] {
        return RunPostFormDialog(d, session_, zeld_, window_.errors(), window_.services(), &window_);
    };
    dialogs.route = [this, &d] {
        return static_cast<int16_t>(load(route_, d, window_.services(), &window_, [this](int16_t n) {
                                        return window_.settings().ReadRouteTypeNames(n);
                                    }).showModal());
    };
    dialogs.ensureSession = [this] { return session_.EnsureServerSession(); };
    // The dialogs are moved in, so they must all be filled in before this line.
    edit_ = std::make_unique<EditCommands>(d, zeld_, window.errors(), *window.canvas(), *window.services().messages,
                                           std::move(dialogs));
    bindCommands();
}

Designer::~Designer() {
    // Dialogs first: they refer to the session and the context.
    for (QDialog *w : std::initializer_list<QDialog *>{fieldList_, route_, formInfo_, layout_, program_, approver_,
                                                       regist_, openServer_, blankForm_, version_})
        delete w;
    window_.ZELIVBLedraTerm = [] { return int16_t(0); };
    window_.UpdateServerDefinition = [](const std::string &) { return int16_t(1); };
    window_.errors().setServerName(nullptr);
}

// The arguments count only when the dialog is created; later calls ignore them and return the same
// object. A callback passed here must therefore capture only what lives as long as the dialog. If
// the dialog has been deleted elsewhere, QPointer is null and a new one is made.
template <class T, class... A>
T &Designer::load(QPointer<T> &p, A &&...args) {
    if (!p) p = new T(std::forward<A>(args)...);
    return *p;
}

void Designer::redraw() {
    RouteCanvas &c = *window_.canvas();
    c.ApplyLabelColours();
    c.ApplyLabelFonts();
    c.PlaceNodes(-1);
    c.DrawRoutes(-1);
}

void Designer::bindCommands() {
    MenuBar &m = *window_.menus();
    Definition &d = window_.definition();
    const DesignerServices &services = window_.services();
    // Wraps a command so that activate() follows it. The function is moved into the wrapper, which
    // outlives this call.
    auto after = [this](std::function<void()> f) {
        return [this, f = std::move(f)] {
            f();
            window_.activate();
        };
    };

    m.setCommand("M_OPEN_SERVER", after([this] {
                     OpenServerDefinitionCommand(ctx_, load(openServer_, ctx_, [this](const std::string &c) {
                                                     return registration_.UpdateServerDefinition(c);
                                                 }));
                 }));
    m.setCommand("M_UPLOAD",
                 after([this] { RegisterInServerCommand(registration_, load(regist_, registration_, &window_)); }));
    m.setCommand("M_CREATE_BLANK_FORM", after([this] { CreateBlankFormCommand(ctx_, load(blankForm_, ctx_, zeld_)); }));

    // Colours and fonts follow the selection and the new elements once the
    // edit command is done.
    m.setCommand("M_ADD_PERSON", after([this] { edit_->AddApprover(); }));
    m.setCommand("M_ADD_PROGRAM", after([this] { edit_->AddProgram(); }));
    m.setCommand("M_ADD_FMDTENKI", after([this] { edit_->AddPostForm(); }));
    m.setCommand("M_ADD_CONTROL", after([this] { edit_->AddRoute(); }));
    m.setCommand("M_DELETE", after([this] { edit_->Delete(); }));
    m.setCommand("M_NODE", after([this] { edit_->EditNode(); }));
    m.setCommand("M_CONTROL", after([this] { edit_->EditRoute(); }));

    // services is captured by value: the command keeps the copy made at binding time. d is
    // captured by reference and follows the current definition.
    m.setCommand(
        "M_FIELD", after([this, &d, services] {
            load(fieldList_, d, services, &window_, [this](int16_t i) { window_.canvas()->DrawRoutes(i); }).showModal();
        }));
    m.setCommand("M_FORM_INFO",
                 after([this, &d, services] { load(formInfo_, d, services, &window_, window_.canvas()).showModal(); }));
    m.setCommand("M_LAYOUT", after([this, &d, services] {
                     load(layout_, d, services, &window_, &session_, &window_.errors()).showModal();
                 }));
    // The callback passed to the box shows or hides the debug menu, so the menu bar must outlive
    // the box.
    m.setCommand("M_VERSION", after([this, &m] {
                     load(version_, &window_, [&m](bool show) { m.item("M_DEBUG")->setVisible(show); }).showModal();
                 }));

    // Bound without after(), so opening a debugging window does not activate the main window.
    m.setCommand("M_DEBUG_CONTROL", [this] { debug_.showControl(); });
    m.setCommand("M_DEBUG_FORM", [this] { debug_.showForm(); });
    m.setCommand("M_DEBUG_VARIABLE", [this] { debug_.showVariable(); });
    m.setCommand("M_DEBUG_TQ", [this] { debug_.showTQ(); });
    m.setCommand("M_CHANGE_FORMID", [this] { debug_.showFormID(); });
}

}  // namespace zeldesk
