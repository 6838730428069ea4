/*
 * Builds the main window's menus and routes their items, their shortcut keys and two canvas
 * callbacks through one function, run, by command name. The name is the key of commands_: addItem
 * stores the action in an entry there, bindCommands stores the function and any precondition in
 * the same entry, and run looks it up, tests the precondition and calls the function. Menus are
 * kept apart in menus_. Greying is separate: the aboutToShow handlers set it from the rules over
 * the window's definition, and run does not look at it.
 */
#include "menubar.h"

#include <QAction>
#include <QMenu>
#include <QMenuBar>
#include <QShortcut>

#include "canvasinput.h"
#include "filecommands.h"
#include "helpcommands.h"
#include "mainwindow.h"
#include "rules.h"
#include "setting.h"
#include "sjis.h"

namespace zeldesk {

// The window becomes the QObject parent, so it deletes this object along with itself.
MenuBar::MenuBar(MainWindow &window, CanvasInteraction &canvas)
    : QObject(&window),
      window_(window),
      canvas_(canvas),
      files_(std::make_unique<FileCommands>(window)),
      help_(std::make_unique<HelpCommands>(window.services(), window.appDirectory(), MainWindow::kAppTitle)) {
    // build stores only the action of a command and bindCommands only its function and
    // precondition, so neither overwrites what the other put in commands_.
    build();
    bindCommands();
}

// Defined here because the header only declares FileCommands and HelpCommands, and unique_ptr
// needs their full types to delete them.
MenuBar::~MenuBar() = default;

// Commands are searched before menus, so a menu's name such as M_ZOOM gives the action that opens
// it. The menus own the actions; the caller must not delete one.
QAction *MenuBar::item(const std::string &name) const {
    auto it = commands_.find(name);
    if (it != commands_.end()) return it->second.action;
    auto m = menus_.find(name);
    return m != menus_.end() ? m->second->menuAction() : nullptr;
}

QMenu *MenuBar::menu(const std::string &name) const {
    auto m = menus_.find(name);
    return m != menus_.end() ? m->second : nullptr;
}

// A null parent puts the menu on the window's menu bar; otherwise it becomes a submenu. Qt makes
// the new menu a child of that parent, so menus_ holds plain pointers and frees nothing.
QMenu *MenuBar::addMenu(QMenu *parent, const char *name, const char *caption) {
    QMenu *m =
        parent ? parent->addMenu(QString::fromUtf8(caption)) : window_.menuBar()->addMenu(QString::fromUtf8(caption));
    m->setObjectName(name);
    m->menuAction()->setObjectName(name);
    menus_[name] = m;
    return m;
}

// Registers the item in commands_ with no function yet, so choosing it does nothing until
// bindCommands or setCommand supplies one.
QAction *MenuBar::addItem(QMenu *menu, const char *name, const char *caption, const char *shortcut) {
    QAction *a = menu->addAction(QString::fromUtf8(caption));
    a->setObjectName(name);
    // The lambdas below outlive this call, so they capture a copy of the name and not the caller's
    // pointer.
    const std::string key = name;
    if (shortcut) {
        // One shortcut per key, on the window: it runs the command whatever
        // the item showed when its menu was last open, and after any use of
        // the menus.  The item only shows the key, after a tab.
        a->setText(a->text() + '\t' + QString::fromUtf8(shortcut));
        auto *s = new QShortcut(QKeySequence(QString::fromUtf8(shortcut)), &window_);
        // The suffix keeps object names apart: the action is M_SAVE, its shortcut M_SAVE_KEY.
        s->setObjectName(QString::fromUtf8(name) + "_KEY");
        s->setContext(Qt::WindowShortcut);
        connect(s, &QShortcut::activated, this, [this, key] { run(key); });
    }
    connect(a, &QAction::triggered, this, [this, key] { run(key); });
    commands_[key].action = a;
    return a;
}

// Undoes the joining done in addItem: for "&Save", a tab and "Ctrl+S" this returns "&Save", with
// the access key mark still in it.
QString MenuBar::captionOf(const QAction *a) { return a->text().section('\t', 0, 0); }

QString MenuBar::keyOf(const QAction *a) { return a->text().section('\t', 1); }

void MenuBar::addSeparator(QMenu *menu, const char *name) { menu->addSeparator()->setObjectName(name); }

// The order of the calls is the order on screen. Item names must be unique, since a second item
// with the same name would replace the first one's action in commands_.
void MenuBar::build() {
    QMenu *file = addMenu(nullptr, "M_FILE", "&File");
    addItem(file, "M_NEW", "&New", "Ctrl+N");
    QMenu *open = addMenu(file, "M_OPEN_FMD", "&Open Form Definition");
    addItem(open, "M_OPEN", "&Local...", "Ctrl+L");
    addItem(open, "M_OPEN_SERVER", "S&erver...", "Ctrl+E");
    addItem(file, "M_SAVE", "&Save", "Ctrl+S");
    addItem(file, "M_SAVE_AS", "Save &As", "Ctrl+A");
    addSeparator(file, "M_SEPF1");
    addItem(file, "M_UPLOAD", "&Register in Server...");
    addItem(file, "M_CREATE_BLANK_FORM", "Create &Blank Form...");
    addSeparator(file, "M_SEPF2");
    addItem(file, "M_EXIT", "E&xit", "Ctrl+X");

    QMenu *edit = addMenu(nullptr, "M_EDIT", "&Edit");
    QMenu *add = addMenu(edit, "M_ADD", "&Add");
    addItem(add, "M_ADD_PERSON", "A&pprover...", "Ctrl+P");
    addItem(add, "M_ADD_PROGRAM", "P&rogram...", "Ctrl+R");
    addItem(add, "M_ADD_FMDTENKI", "Post &Form...", "Ctrl+D");
    addItem(add, "M_ADD_CONTROL", "Rou&te...", "Ctrl+T");
    addItem(edit, "M_DELETE", "&Delete", "Del");
    addSeparator(edit, "M_SEPE1");
    addItem(edit, "M_NODE", "Approver/&Program/Post Form...");
    addItem(edit, "M_CONTROL", "Rou&te...");
    addItem(edit, "M_FIELD", "&Field...", "Ctrl+F");

    QMenu *form = addMenu(nullptr, "M_FORM", "For&m");
    addItem(form, "M_FORM_INFO", "Form &Information...");
    addItem(form, "M_LAYOUT", "&Layout...");

    QMenu *setting = addMenu(nullptr, "M_SETTING", "&Setting");
    addItem(setting, "M_INITIAL_FMD", "&Initial File...");
    addItem(setting, "M_SCREEN_SETTING", "&Font");
    QMenu *zoom = addMenu(setting, "M_ZOOM", "&Zoom In/Soom Out");
    // Naming the type of the first pair lets the compiler deduce the list's element type; the
    // other two convert to it.
    for (auto [name, caption] : {std::pair{"M_ZOOM100", "100%"}, {"M_ZOOM75", "75%"}, {"M_ZOOM50", "50%"}})
        addItem(zoom, name, caption)->setCheckable(true);
    item("M_ZOOM100")->setChecked(true);

    QMenu *help = addMenu(nullptr, "M_HELP", "&Help");
    addItem(help, "M_HELPTOC", "&Table of Content", "Ctrl+H");
    addItem(help, "M_SEARCH_HELP", "&Search");
    addSeparator(help, "M_SEPH1");
    addItem(help, "M_VERSION", "&Version...", "Ctrl+V");

    QMenu *debug = addMenu(nullptr, "M_DEBUG", "&Debug");
    addItem(debug, "M_DEBUG_CONTROL", "&Control List");
    addItem(debug, "M_DEBUG_FORM", "&Form Definition List");
    addItem(debug, "M_DEBUG_VARIABLE", "&Variable");
    addItem(debug, "M_DEBUG_TQ", "Tavrin");
    addItem(debug, "M_ARRANGE", "Arrange")->setCheckable(true);
    item("M_ARRANGE")->setChecked(true);
    addItem(debug, "M_CHANGE_FORMID", "Chage FormID");
    addItem(debug, "M_SETSUBCONTROL", "Menu of Sub Route")->setCheckable(true);
    addItem(debug, "M_HIDE_DEBUG", "Hide Debugging");
    // The debug menu starts hidden, and M_HIDE_DEBUG hides it again once it has been shown.
    debug->menuAction()->setVisible(false);

    // The signal comes just before the menu appears, so the item states are worked out afresh at
    // each opening and code that changes the definition need not update them.
    connect(file, &QMenu::aboutToShow, this, &MenuBar::fileMenuOpening);
    connect(add, &QMenu::aboutToShow, this, &MenuBar::addMenuOpening);
    connect(edit, &QMenu::aboutToShow, this, &MenuBar::editMenuOpening);

    // F1 anywhere on the main window opens the help contents.
    auto *f1 = new QShortcut(QKeySequence(Qt::Key_F1), &window_);
    f1->setObjectName("F1_KEY");
    // F1 bypasses commands_ and run, so setCommand cannot change what it does.
    connect(f1, &QShortcut::activated, this, [this] { help_->contextHelp(0); });
}

void MenuBar::fileMenuOpening() {
    const Definition &d = window_.definition();
    item("M_SAVE")->setEnabled(CanSave(d));
    item("M_CREATE_BLANK_FORM")->setEnabled(CanCreateBlankForm(d));
}

// The submenu sends its own signal, so these rules run when Add opens and not when Edit does.
// M_ADD_PERSON has no rule and is left as it is.
void MenuBar::addMenuOpening() {
    const Definition &d = window_.definition();
    item("M_ADD_PROGRAM")->setEnabled(CanAddProgram(d));
    item("M_ADD_FMDTENKI")->setEnabled(CanAddProgram(d));
    item("M_ADD_CONTROL")->setEnabled(CanAddRoute(d));
}

void MenuBar::editMenuOpening() {
    const Definition &d = window_.definition();
    item("M_NODE")->setEnabled(CanEditNode(d));
    item("M_CONTROL")->setEnabled(CanEditRoute(d));
    item("M_DELETE")->setEnabled(CanDelete(d));
}

std::string MenuBar::notAvailableText(const std::string &command) {
    return command + " is not available in this build.";
}

// The name must belong to an item, because captionOf dereferences what item returns; the names
// bound to this in bindCommands are all created in build. For M_ADD_CONTROL, "Rou&te..." and its
// key become "Route", and the message reads "Route is not available in this build."
void MenuBar::notAvailable(const std::string &name) {
    // The item's caption without its access key and dots names the command.
    QString caption = captionOf(item(name)).remove('&');
    while (caption.endsWith('.')) caption.chop(1);
    std::string title = toSjis(caption);
    window_.services().messages->messageBox(title, notAvailableText(title), MsgButtons::Ok, MsgIcon::Information);
}

// An unknown name is ignored, not added, so commands_ gains no entry without an item. An empty
// function leaves the item doing nothing.
void MenuBar::setCommand(const std::string &name, std::function<void()> command) {
    auto it = commands_.find(name);
    if (it != commands_.end()) it->second.run = std::move(command);
}

// An unknown name, a failing precondition and an empty function all end silently; the caller is
// not told which.
void MenuBar::run(const std::string &name) {
    auto it = commands_.find(name);
    if (it == commands_.end()) return;
    Command &c = it->second;
    if (c.precondition && !c.precondition()) return;
    if (c.run) c.run();
}

void MenuBar::zoomTo(const char *name, int16_t rate) {
    // Qt flips a checkable item before it reports the choice, so choosing the current rate would
    // clear its mark. Setting all three marks here restores it and keeps exactly one checked. The
    // names are compared as strings, not as pointers.
    for (const char *z : {"M_ZOOM100", "M_ZOOM75", "M_ZOOM50"}) item(z)->setChecked(std::string(z) == name);
    canvas_.zoom(rate);
}

void MenuBar::bindCommands() {
    // The preconditions below capture d by reference and so refer to the window's Definition
    // itself, not to this local name. They see later edits, but the window must keep using that
    // same object.
    Definition &d = window_.definition();
    // Not in this build yet: the edit and form dialogs, the server
    // commands, the About box and the debugging windows.
    for (const char *name :
         {"M_OPEN_SERVER", "M_UPLOAD", "M_CREATE_BLANK_FORM", "M_ADD_PERSON", "M_ADD_PROGRAM", "M_ADD_FMDTENKI",
          "M_ADD_CONTROL", "M_DELETE", "M_NODE", "M_CONTROL", "M_FIELD", "M_FORM_INFO", "M_LAYOUT", "M_VERSION",
          "M_DEBUG_CONTROL", "M_DEBUG_FORM", "M_DEBUG_VARIABLE", "M_DEBUG_TQ", "M_CHANGE_FORMID"}) {
        const std::string key = name;
        // Six of these commands also get a precondition below; when it fails, not even this
        // message appears.
        commands_[key].run = [this, key] { notAvailable(key); };
    }
    // Commands that would act on nothing, or on the wrong thing, when run
    // while their rule fails do nothing then.
    commands_["M_CREATE_BLANK_FORM"].precondition = [&d] { return CanCreateBlankForm(d); };
    commands_["M_ADD_PROGRAM"].precondition = [&d] { return CanAddProgram(d); };
    commands_["M_ADD_FMDTENKI"].precondition = [&d] { return CanAddProgram(d); };
    commands_["M_ADD_CONTROL"].precondition = [&d] { return CanAddRoute(d); };
    commands_["M_NODE"].precondition = [&d] { return CanEditNode(d); };
    commands_["M_CONTROL"].precondition = [&d] { return CanEditRoute(d); };

    commands_["M_NEW"].run = [this] { files_->NewCommand(); };
    commands_["M_OPEN"].run = [this] { files_->OpenCommand(); };
    commands_["M_SAVE"].run = [this] { files_->SaveCommand(); };
    commands_["M_SAVE_AS"].run = [this] { window_.SaveAsCommand(); };
    commands_["M_EXIT"].run = [this] { window_.ExitCommand(); };
    commands_["M_INITIAL_FMD"].run = [this] { files_->InitialFileCommand(); };
    commands_["M_SCREEN_SETTING"].run = [this] {
        window_.settingDialog()->showModal();
        window_.activate();
    };
    commands_["M_ZOOM100"].run = [this] { zoomTo("M_ZOOM100", 100); };
    commands_["M_ZOOM75"].run = [this] { zoomTo("M_ZOOM75", 75); };
    commands_["M_ZOOM50"].run = [this] { zoomTo("M_ZOOM50", 50); };
    commands_["M_HELPTOC"].run = [this] { help_->contents(); };
    commands_["M_SEARCH_HELP"].run = [this] { help_->search(); };
    // The mark is taken from the canvas's answer, where 0 means checked, and replaces the flip Qt
    // made when the item was chosen. The two therefore agree even when run is called without a
    // click.
    commands_["M_ARRANGE"].run = [this] { item("M_ARRANGE")->setChecked(canvas_.toggleArrangement() == 0); };
    // Choosing the item makes Qt check it; this clears the mark again, so it never stays on.
    commands_["M_SETSUBCONTROL"].run = [this] { item("M_SETSUBCONTROL")->setChecked(false); };
    commands_["M_HIDE_DEBUG"].run = [this] { menu("M_DEBUG")->menuAction()->setVisible(false); };

    // Going through run applies the same preconditions as the menu does. The callbacks hold this,
    // so the canvas must not call them after the MenuBar is destroyed.
    canvas_.nodeCommand = [this] { run("M_NODE"); };
    canvas_.routeCommand = [this] { run("M_CONTROL"); };
}

}  // namespace zeldesk
