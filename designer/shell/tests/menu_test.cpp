// The menu bar, the file and help commands and the route canvas, driven by
// mouse and key events sent to the real widgets.
#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QElapsedTimer>
#include <QKeyEvent>
#include <QMenu>
#include <QMenuBar>
#include <QMouseEvent>
#include <QScrollBar>
#include <QShortcut>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/time.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <fstream>

#include "canvasinput.h"
#include "cchost_qt.h"
#include "doubles.h"
#include "filecommands.h"
#include "fixedtext.h"
#include "fmdfixture.h"
#include "helpcommands.h"
#include "labels.h"
#include "mainwindow.h"
#include "menubar.h"
#include "qtapp.h"
#include "windowtest.h"

using namespace zeldesk;
using fixture::TempDir;
using zeldesk::testing::ScriptedServices;

// The AddressSanitizer runtime looks this function up by its exact C name at start, hence extern
// "C". It turns off the leak check at exit and leaves the other memory checks on; in a build
// without the sanitizer nothing calls it.
extern "C" const char *__asan_default_options() { return "detect_leaks=0"; }

namespace {

using windowtest::Loaded;

using cchost::testing::app;

// The macro must expand to a string literal, because it is joined to the file name by literal
// concatenation.
std::string fixtureFile() { return ZELDESK_FIXTURE_DIR "/sample.fmd"; }

// ---- input events ----------------------------------------------------------

void mouse(QWidget *w, QEvent::Type type, QPoint pos, Qt::KeyboardModifiers mods = Qt::NoModifier,
           Qt::MouseButtons held = Qt::NoButton) {
    // Qt keeps apart the button that caused an event and the buttons down after it. A move has no
    // causing button, only the held ones; a release names the left button but reports none still
    // down. Handlers that test either value need this to see a real drag.
    Qt::MouseButton button = type == QEvent::MouseMove ? Qt::NoButton : Qt::LeftButton;
    Qt::MouseButtons buttons = type == QEvent::MouseButtonRelease ? Qt::NoButton
                               : type == QEvent::MouseMove        ? held
                                                                  : Qt::LeftButton;
    // The position is given in the widget's own coordinates and mapped to the window and the
    // screen, so code that reads any of the three gets a consistent point.
    QMouseEvent e(type, QPointF(pos), QPointF(w->mapTo(w->window(), pos)), QPointF(w->mapToGlobal(pos)), button,
                  buttons, mods);
    // sendEvent delivers at once, so a test can check the result on the next line. The event goes
    // to the widget named here, whatever lies over that point.
    QApplication::sendEvent(w, &e);
}

void click(QWidget *w, QPoint pos, Qt::KeyboardModifiers mods = Qt::NoModifier) {
    mouse(w, QEvent::MouseButtonPress, pos, mods);
    mouse(w, QEvent::MouseButtonRelease, pos, mods);
}

// Follows the order in which Qt delivers a double click: press, release, double click, release.
// The first press has therefore already changed the selection when the double click arrives, and
// the canvas tests rely on that.
void doubleClick(QWidget *w, QPoint pos, Qt::KeyboardModifiers mods = Qt::NoModifier) {
    click(w, pos, mods);
    mouse(w, QEvent::MouseButtonDblClick, pos, mods);
    mouse(w, QEvent::MouseButtonRelease, pos, mods);
}

void key(QWidget *w, int k, Qt::KeyboardModifiers mods = Qt::NoModifier) {
    QKeyEvent press(QEvent::KeyPress, k, mods), release(QEvent::KeyRelease, k, mods);
    QApplication::sendEvent(w, &press);
    QApplication::sendEvent(w, &release);
}

// Runs the event loop until the condition holds or two seconds have passed. The result comes from
// one more call of the condition, so a change made in the last turn still counts; the condition
// must be cheap and free of side effects.
template <class Pred>
bool waitFor(Pred done) {
    QElapsedTimer t;
    t.start();
    while (!done() && t.elapsed() < 2000) QApplication::processEvents(QEventLoop::AllEvents, 20);
    return done();
}

// ---- the window --------------------------------------------------------------

struct Window : windowtest::WindowHarness {
    // Popups are top-level widgets of their own. This destructor body runs before the base harness
    // is torn down, so a menu left open by a failed test is hidden while its window still exists
    // and does not take input from the next test.
    ~Window() {
        for (QWidget *p : QApplication::topLevelWidgets())
            if (qobject_cast<QMenu *>(p)) p->hide();
    }
    // Runs the start-up with the given command line, the fixture by default. An empty string makes
    // the program read the template ZELDESK0.FMD from the test's folder, so tests that pass one
    // copy that file there first.
    void start(const std::string &cmd = fixtureFile()) {
        w->startUp(cmd);
        w->show();
        activate();
    }
    // The offscreen platform does not hand activation back after a popup.
    void activate() {
        if (QApplication::activeWindow() == w.get()) return;
        w->activateWindow();
        // Asks the platform first and waits up to two seconds; only if that fails is the window
        // made active by force. Window shortcuts fire only in the active window, so without this a
        // key press after a menu could be lost.
        if (!waitFor([&] { return QApplication::activeWindow() == w.get(); })) QApplication::setActiveWindow(w.get());
    }
    QAction *item(const char *name) { return m().item(name); }

    // Opens a menu of the menu bar with the mouse, then each submenu on the way.
    QMenu *open(std::initializer_list<const char *> path) {
        // Null marks the first step of the path, which is clicked on the menu bar; each later name
        // is clicked in the menu opened before it. For M_SETTING, M_ZOOM the bar is clicked once
        // and then the Zoom entry inside the Setting menu.
        QMenu *menu = nullptr;
        activate();
        for (const char *name : path) {
            QMenu *next = m().menu(name);
            if (next->isVisible()) {
                // already open: a click on its title would close it
            } else if (!menu) {
                QMenuBar *bar = w->menuBar();
                // actionGeometry answers in the bar's own coordinates, which is what click expects
                // for that widget.
                click(bar, bar->actionGeometry(next->menuAction()).center());
            } else {
                click(menu, menu->actionGeometry(next->menuAction()).center());
            }
            // EXPECT is used because this method returns a value, and googletest's ASSERT macros
            // can only leave functions that return void. A menu that fails to open is reported by
            // name and the path goes on.
            EXPECT_TRUE(waitFor([&] { return next->isVisible(); })) << name;
            menu = next;
        }
        return menu;
    }
    // Chooses an item with the mouse through its menus.
    void choose(std::initializer_list<const char *> menus, const char *name) {
        // The item must sit directly in the last menu of the path, since its place is looked up
        // there. The click goes through the real menu, so opening it recomputes the enabling
        // first, unlike a call of run.
        QMenu *menu = open(menus);
        click(menu, menu->actionGeometry(item(name)).center());
        QApplication::processEvents();
    }
    // Closes every open menu and leaves the menu bar idle.
    void closeMenus() {
        // Walks all top-level widgets because submenus are popups too. The visibility is tested
        // for each one in turn, as closing a menu may already have closed its submenu.
        for (QWidget *p : QApplication::topLevelWidgets())
            if (qobject_cast<QMenu *>(p) && p->isVisible()) p->close();
        QMenuBar *bar = w->menuBar();
        // A release two pixels from the right edge, meant to miss the titles, ends any press the
        // bar still remembers. Together with clearing the active action it keeps the next click on
        // a title from being taken as part of the old menu session.
        mouse(bar, QEvent::MouseButtonRelease, {bar->width() - 2, 2});
        bar->setActiveAction(nullptr);
        QApplication::processEvents();
    }
    // A key on the main window, once it is active again after any menu.
    void press(int k, Qt::KeyboardModifiers mods = Qt::ControlModifier) {
        activate();
        EXPECT_EQ(QApplication::activeWindow(), w.get());
        key(w.get(), k, mods);
    }
};

// A copy of the fixture that carries a form ID, as a registered one would.
std::string registeredCopy(const TempDir &dir) {
    // The ID is set in memory and written through the program's own Save As, so the copy has the
    // layout the program itself writes. The file lies in the caller's folder and outlives this
    // window, which is gone on return.
    Window h;
    h.start();
    setField(h.def.DefinitionHeader.szFormID, "ABCDEAAA");
    std::string path = dir.file("registered.fmd");
    h.svc.files.answers = {path};
    // Run directly, without menu or key; the queued path answers the file dialog.
    h.m().run("M_SAVE_AS");
    EXPECT_TRUE(std::filesystem::exists(path));
    return path;
}

// Compares two record arrays byte by byte, apart from the selection mark. The indexes run from 1
// to count, as everywhere in RecordArray.
template <class T>
void expectSameRecords(const RecordArray<T> &a, const RecordArray<T> &b, const char *what) {
    // A differing count ends only this helper, and it keeps the loop from reading past the shorter
    // array.
    ASSERT_EQ(a.count(), b.count()) << what;
    for (int i = 1; i <= a.count(); ++i) {
        T x = a(i), y = b(i);
        // Whether a record is selected belongs to the session and may differ between a fresh load
        // and a saved copy, so both marks are set to 0. The requires test lets record types
        // without that member compile and be compared whole. x and y are copies, so the
        // definitions stay as they were.
        if constexpr (requires { x.sSelected; }) x.sSelected = y.sSelected = 0;
        EXPECT_EQ(std::memcmp(&x, &y, sizeof x), 0) << what << " " << i;
    }
}

// ---- the menu bar ------------------------------------------------------------

TEST(MenuBar, EveryItemWithItsCaptionAndShortcut) {
    Window h;
    h.start();
    struct Item {
        const char *name, *menu, *caption, *shortcut;
    } items[] = {
        {"M_NEW", "M_FILE", "&New", "Ctrl+N"},
        {"M_OPEN", "M_OPEN_FMD", "&Local...", "Ctrl+L"},
        {"M_OPEN_SERVER", "M_OPEN_FMD", "S&erver...", "Ctrl+E"},
        {"M_SAVE", "M_FILE", "&Save", "Ctrl+S"},
        {"M_SAVE_AS", "M_FILE", "Save &As", "Ctrl+A"},
        {"M_UPLOAD", "M_FILE", "&Register in Server...", ""},
        {"M_CREATE_BLANK_FORM", "M_FILE", "Create &Blank Form...", ""},
        {"M_EXIT", "M_FILE", "E&xit", "Ctrl+X"},
        {"M_ADD_PERSON", "M_ADD", "A&pprover...", "Ctrl+P"},
        {"M_ADD_PROGRAM", "M_ADD", "P&rogram...", "Ctrl+R"},
        {"M_ADD_FMDTENKI", "M_ADD", "Post &Form...", "Ctrl+D"},
        {"M_ADD_CONTROL", "M_ADD", "Rou&te...", "Ctrl+T"},
        {"M_DELETE", "M_EDIT", "&Delete", "Del"},
        {"M_NODE", "M_EDIT", "Approver/&Program/Post Form...", ""},
        {"M_CONTROL", "M_EDIT", "Rou&te...", ""},
        {"M_FIELD", "M_EDIT", "&Field...", "Ctrl+F"},
        {"M_FORM_INFO", "M_FORM", "Form &Information...", ""},
        {"M_LAYOUT", "M_FORM", "&Layout...", ""},
        {"M_INITIAL_FMD", "M_SETTING", "&Initial File...", ""},
        {"M_SCREEN_SETTING", "M_SETTING", "&Font", ""},
        {"M_ZOOM100", "M_ZOOM", "100%", ""},
        {"M_ZOOM75", "M_ZOOM", "75%", ""},
        {"M_ZOOM50", "M_ZOOM", "50%", ""},
        {"M_HELPTOC", "M_HELP", "&Table of Content", "Ctrl+H"},
        {"M_SEARCH_HELP", "M_HELP", "&Search", ""},
        {"M_VERSION", "M_HELP", "&Version...", "Ctrl+V"},
        {"M_ARRANGE", "M_DEBUG", "Arrange", ""},
        {"M_SETSUBCONTROL", "M_DEBUG", "Menu of Sub Route", ""},
        {"M_HIDE_DEBUG", "M_DEBUG", "Hide Debugging", ""},
        // Submenus.
        {"M_OPEN_FMD", "M_FILE", "&Open Form Definition", ""},
        {"M_ADD", "M_EDIT", "&Add", ""},
        {"M_ZOOM", "M_SETTING", "&Zoom In/Soom Out", ""},
    };
    // No menu has been opened at this point, so this loop sees the items as the menu bar built
    // them, before any rule has disabled one.
    for (const Item &i : items) {
        QAction *a = h.item(i.name);
        ASSERT_NE(a, nullptr) << i.name;
        EXPECT_EQ(a->objectName(), i.name);
        EXPECT_EQ(MenuBar::captionOf(a).toStdString(), i.caption) << i.name;
        EXPECT_EQ(MenuBar::keyOf(a).toStdString(), i.shortcut) << i.name;
        // The key is registered once, on the window, never on the item.
        EXPECT_TRUE(a->shortcut().isEmpty()) << i.name;
        auto *key = h.w->findChild<QShortcut *>(QString(i.name) + "_KEY");
        // An empty shortcut in the table means that no QShortcut may exist. M_NEW must have a
        // child named M_NEW_KEY, while M_UPLOAD must have no M_UPLOAD_KEY.
        EXPECT_EQ(key != nullptr, *i.shortcut != 0) << i.name;
        if (key) {
            EXPECT_EQ(key->key(), QKeySequence(QString::fromUtf8(i.shortcut))) << i.name;
        }
        EXPECT_TRUE(h.m().menu(i.menu)->actions().contains(a)) << i.name << " in " << i.menu;
        EXPECT_TRUE(a->isEnabled()) << i.name;
    }
    // The order is part of the check, and M_DEBUG counts although it is hidden: actions() lists
    // invisible entries too.
    QStringList bar;
    for (QAction *a : h.w->menuBar()->actions()) bar << a->objectName();
    EXPECT_EQ(bar, (QStringList{"M_FILE", "M_EDIT", "M_FORM", "M_SETTING", "M_HELP", "M_DEBUG"}));
    EXPECT_EQ(h.item("M_FILE")->text(), "&File");
    EXPECT_EQ(h.item("M_FORM")->text(), "For&m");
    EXPECT_FALSE(h.item("M_DEBUG")->isVisible());
    QStringList debug;
    for (QAction *a : h.m().menu("M_DEBUG")->actions()) debug << a->objectName();
    EXPECT_EQ(debug, (QStringList{"M_DEBUG_CONTROL", "M_DEBUG_FORM", "M_DEBUG_VARIABLE", "M_DEBUG_TQ", "M_ARRANGE",
                                  "M_CHANGE_FORMID", "M_SETSUBCONTROL", "M_HIDE_DEBUG"}));
    for (const char *sep : {"M_SEPF1", "M_SEPF2", "M_SEPE1", "M_SEPH1"})
        EXPECT_NE(h.w->findChild<QAction *>(sep), nullptr) << sep;
    EXPECT_TRUE(h.item("M_ZOOM100")->isChecked());
    EXPECT_FALSE(h.item("M_ZOOM50")->isChecked());
    EXPECT_TRUE(h.item("M_ARRANGE")->isChecked());
    // The canvas keeps its 5100-twip client area below the menu bar.
    EXPECT_EQ(h.c().height(), 340);
}

TEST(MenuBar, EnablingIsComputedWhenAMenuOpens) {
    // Edit: one node selected with the mouse.
    Window s;
    s.start();
    click(s.node(2), {5, 5});
    // Opening the menu is what computes the states checked below; reading them before would show
    // the values of the last opening.
    s.open({"M_EDIT"});
    EXPECT_TRUE(s.item("M_NODE")->isEnabled());
    EXPECT_FALSE(s.item("M_CONTROL")->isEnabled());
    EXPECT_FALSE(s.item("M_DELETE")->isEnabled()) << "a node on a route";
    EXPECT_TRUE(s.item("M_FIELD")->isEnabled());
    // M_EDIT is still open here, so open() leaves it alone and only clicks the Add entry.
    s.open({"M_EDIT", "M_ADD"});
    EXPECT_TRUE(s.item("M_ADD_CONTROL")->isEnabled());
    s.closeMenus();

    Window h;
    std::filesystem::copy_file(fixtureFile(), h.dir.file("ZELDESK0.FMD"));
    h.start("");
    // Right after start from the template: Save is shown disabled ...
    h.open({"M_FILE"});
    EXPECT_FALSE(h.item("M_SAVE")->isEnabled());
    EXPECT_FALSE(h.item("M_CREATE_BLANK_FORM")->isEnabled());
    h.closeMenus();
    EXPECT_FALSE(h.item("M_SAVE")->isEnabled()) << "the state lasts until the menu opens again";
    // ... yet Ctrl+S runs Save, which asks for a file name.
    h.press(Qt::Key_S);
    ASSERT_EQ(h.svc.files.asked.size(), 1u);
    EXPECT_EQ(h.svc.files.asked[0].mode, FileDialogRequest::Save);

    // With a change and a file name, Save is enabled at the next opening.
    Window n;
    n.start();
    // The fixture was named at start, so a file name is there already; setting the mark supplies
    // the other half of the rule.
    n.def.NeedToSave = True;
    n.open({"M_FILE"});
    EXPECT_TRUE(n.item("M_SAVE")->isEnabled());
    n.closeMenus();

    // The Add submenu on an empty definition.
    Window e;
    // A start file that does not exist leaves an empty definition. Only an approver can then be
    // added; programs, post forms and routes stay disabled.
    e.start(e.dir.file("none.fmd"));
    e.open({"M_EDIT", "M_ADD"});
    EXPECT_TRUE(e.item("M_ADD_PERSON")->isEnabled());
    EXPECT_FALSE(e.item("M_ADD_PROGRAM")->isEnabled());
    EXPECT_FALSE(e.item("M_ADD_FMDTENKI")->isEnabled());
    EXPECT_FALSE(e.item("M_ADD_CONTROL")->isEnabled());
    e.closeMenus();
}

TEST(MenuBar, ACommandChecksItsOwnRuleWhenItRuns) {
    Window e;
    e.start(e.dir.file("none.fmd"));
    // The start has already reported the absent file. Dropping that message lets the check below
    // read an empty list as proof that no command said anything.
    e.svc.messages.asked.clear();
    // With no menu opened the items are still enabled, so the enabled state cannot be what stops
    // the commands below. Each command must test its own rule when it runs.
    ASSERT_TRUE(e.item("M_ADD_PROGRAM")->isEnabled()) << "no menu opened yet";
    for (int k : {Qt::Key_R, Qt::Key_D, Qt::Key_T}) e.press(k);
    e.m().run("M_NODE");
    e.m().run("M_CONTROL");
    e.m().run("M_CREATE_BLANK_FORM");
    EXPECT_TRUE(e.svc.messages.asked.empty()) << "no command ran on the empty definition";
    EXPECT_EQ(e.def.DefinitionHeader.sNumNode, 0);

    // With nodes the same key reaches its command, which this build lacks.
    Window h;
    h.start();
    h.press(Qt::Key_R);
    ASSERT_EQ(h.svc.messages.asked.size(), 1u);
    EXPECT_EQ(h.svc.messages.asked[0].caption, "Program");
    EXPECT_EQ(h.svc.messages.asked[0].text, "Program is not available in this build.");
    EXPECT_EQ(h.svc.messages.asked[0].icon, MsgIcon::Information);
    // Delete runs with nothing selected (it asks its own question).
    h.press(Qt::Key_Delete, Qt::NoModifier);
    EXPECT_EQ(h.svc.messages.asked.back().text, "Delete is not available in this build.");
    // A command wired later keeps the precondition.
    int ran = 0;
    // Replaces only what the command does. With no route selected the new action must not run;
    // after the click on route 1 it runs exactly once.
    h.m().setCommand("M_CONTROL", [&] { ++ran; });
    h.m().run("M_CONTROL");
    EXPECT_EQ(ran, 0);
    click(h.route(1), {5, 5});
    h.m().run("M_CONTROL");
    EXPECT_EQ(ran, 1);
}

// Qt's warnings while a test runs, such as an ambiguous shortcut.
struct QtWarnings {
    // Qt takes the message handler as a plain function pointer, so the lambda below cannot capture
    // anything. The list is therefore static, and the constructor empties it for each use.
    static std::vector<std::string> &seen() {
        static std::vector<std::string> v;
        return v;
    }
    QtMessageHandler previous;
    QtWarnings() {
        seen().clear();
        // Debug and information messages are left out; warnings and anything graver are kept.
        // While this object lives the messages go to the list and not to the former handler.
        previous = qInstallMessageHandler([](QtMsgType t, const QMessageLogContext &, const QString &m) {
            if (t != QtDebugMsg && t != QtInfoMsg) seen().push_back(m.toStdString());
        });
    }
    // Puts the former handler back, also when an ASSERT leaves the test early.
    ~QtWarnings() { qInstallMessageHandler(previous); }
};

TEST(MenuBar, EveryShortcutWorksAfterAMenuWasClosedWithEscape) {
    // Each key with what it asks when its command runs: a message (its
    // text), or the file dialog (nullptr).  New asks nothing: it empties
    // CurrentFN, which each turn sets first.
    struct Key {
        const char *name;
        int key;
        Qt::KeyboardModifiers mods;
        const char *message;
    } keys[] = {
        {"Ctrl+N", Qt::Key_N, Qt::ControlModifier, ""},
        {"Ctrl+L", Qt::Key_L, Qt::ControlModifier, nullptr},
        {"Ctrl+E", Qt::Key_E, Qt::ControlModifier, "Server is not available in this build."},
        {"Ctrl+S", Qt::Key_S, Qt::ControlModifier, nullptr},
        {"Ctrl+A", Qt::Key_A, Qt::ControlModifier, nullptr},
        {"Ctrl+P", Qt::Key_P, Qt::ControlModifier, "Approver is not available in this build."},
        {"Ctrl+R", Qt::Key_R, Qt::ControlModifier, "Program is not available in this build."},
        {"Ctrl+D", Qt::Key_D, Qt::ControlModifier, "Post Form is not available in this build."},
        {"Ctrl+T", Qt::Key_T, Qt::ControlModifier, "Route is not available in this build."},
        {"Del", Qt::Key_Delete, Qt::NoModifier, "Delete is not available in this build."},
        {"Ctrl+F", Qt::Key_F, Qt::ControlModifier, "Field is not available in this build."},
        {"Ctrl+H", Qt::Key_H, Qt::ControlModifier,
         "Help is not installed: ZELDESK.hlp was not found beside the program."},
        {"Ctrl+V", Qt::Key_V, Qt::ControlModifier, "Version is not available in this build."},
    };
    // Declared before the window, so it also catches warnings raised while the menus and shortcuts
    // are being built, and it is removed only after the window is gone.
    QtWarnings warnings;
    Window h;
    // Both the start with an empty command line and each Ctrl+N read this template.
    std::filesystem::copy_file(fixtureFile(), h.dir.file("ZELDESK0.FMD"));
    h.start("");
    // Opens a menu with the mouse, closes it with Escape and presses a key
    // where a real one goes: the widget with the focus.
    auto escapeThenPress = [&](const char *menu, int k, Qt::KeyboardModifiers mods) {
        QMenu *open = h.open({menu});
        // Escape is sent to the popup itself, as a user's key would go there while it is open.
        // Waiting until it has disappeared keeps the next key from landing in a menu that is still
        // closing.
        key(open, Qt::Key_Escape, Qt::NoModifier);
        EXPECT_TRUE(waitFor([&] { return !open->isVisible(); }));
        h.activate();
        QWidget *target = QApplication::focusWidget();
        // After a menu closes there may be no focus widget; the key then goes to the main window.
        key(target ? target : h.w.get(), k, mods);
    };
    // Five menus with thirteen keys each give 65 rounds in one window, so a shortcut that breaks
    // only after an earlier round is found too. Exit has to stay out of the table because it ends
    // the window.
    for (const char *menu : {"M_FILE", "M_EDIT", "M_FORM", "M_SETTING", "M_HELP"})
        for (const Key &k : keys) {
            SCOPED_TRACE(std::string(menu) + ", Escape, then " + k.name);
            // With no file name Ctrl+S must open the file dialog, which can be counted. New leaves
            // no question behind, so its turn starts with a name that it has to clear.
            h.def.CurrentFN = "";
            if (k.key == Qt::Key_N) h.def.CurrentFN = "mine.fmd";
            // The counts are taken before each key, so a round checks only what it added itself.
            // No answers are queued, so every file dialog counts as cancelled and the definition
            // stays as it was.
            const std::size_t messages = h.svc.messages.asked.size(), files = h.svc.files.asked.size();
            escapeThenPress(menu, k.key, k.mods);
            if (!k.message) {
                EXPECT_EQ(h.svc.files.asked.size(), files + 1);
            } else if (*k.message) {
                ASSERT_EQ(h.svc.messages.asked.size(), messages + 1);
                EXPECT_EQ(h.svc.messages.asked.back().text, k.message);
            } else {
                EXPECT_EQ(h.def.CurrentFN, "");
            }
            h.closeMenus();
        }
    escapeThenPress("M_EDIT", Qt::Key_X, Qt::ControlModifier);
    EXPECT_TRUE(h.w->ended()) << "Exit, last";
    // The first letter is left out so that both "Ambiguous" and "ambiguous" are found. Two
    // shortcuts on the same key would make Qt warn this way and run neither command.
    for (const std::string &w : QtWarnings::seen()) EXPECT_EQ(w.find("mbiguous"), std::string::npos) << w;
}

TEST(MenuBar, ZoomAndDebugItems) {
    Window h;
    h.start();
    // The places at 100% serve as the measure: 50% must halve them, and the return to 100% must
    // give them back without drift. A node label is 1000 twips wide at full size, hence the 500
    // below.
    const float left = h.c().NodeLabel(2)->left, top = h.c().ControlLabel(3)->top;
    h.choose({"M_SETTING", "M_ZOOM"}, "M_ZOOM50");
    EXPECT_TRUE(h.item("M_ZOOM50")->isChecked());
    EXPECT_FALSE(h.item("M_ZOOM100")->isChecked());
    EXPECT_EQ(h.w->settings().ZoomRate, 50);
    EXPECT_FLOAT_EQ(h.c().NodeLabel(2)->left, left / 2);
    EXPECT_FLOAT_EQ(h.c().NodeLabel(2)->width, 500);
    h.choose({"M_SETTING", "M_ZOOM"}, "M_ZOOM75");
    EXPECT_EQ(h.w->settings().ZoomRate, 75);
    h.choose({"M_SETTING", "M_ZOOM"}, "M_ZOOM100");
    // Chosen twice on purpose. A plain checkable item would lose its mark on the second click, and
    // no zoom would then be marked.
    h.choose({"M_SETTING", "M_ZOOM"}, "M_ZOOM100");
    EXPECT_TRUE(h.item("M_ZOOM100")->isChecked()) << "choosing the checked item keeps its mark";
    EXPECT_FALSE(h.item("M_ZOOM75")->isChecked());
    EXPECT_FLOAT_EQ(h.c().NodeLabel(2)->left, left);
    EXPECT_FLOAT_EQ(h.c().ControlLabel(3)->top, top);

    // The Debug menu is hidden at start and a hidden title has no place to click, so the test
    // shows it first.
    h.item("M_DEBUG")->setVisible(true);
    h.choose({"M_DEBUG"}, "M_SETSUBCONTROL");
    EXPECT_FALSE(h.item("M_SETSUBCONTROL")->isChecked());
    h.choose({"M_DEBUG"}, "M_DEBUG_FORM");
    EXPECT_EQ(h.texts().back(), "Form Definition List is not available in this build.");
    h.choose({"M_DEBUG"}, "M_HIDE_DEBUG");
    EXPECT_FALSE(h.item("M_DEBUG")->isVisible());
}

// ---- file commands -----------------------------------------------------------

TEST(FileCommands, OpenLocalReadsTheChosenFileAsUnregistered) {
    // This folder is separate from the one each Window owns, so the registered copy is still there
    // when the second window opens it.
    TempDir keep;
    std::string registered = registeredCopy(keep);
    Window h;
    h.start(h.dir.file("none.fmd"));
    h.svc.messages.asked.clear();

    // Cancelled, or a blank name: nothing changes.
    for (std::optional<std::string> answer : {std::optional<std::string>(), std::optional<std::string>("  ")}) {
        h.svc.files.answers = {answer};
        h.choose({"M_FILE", "M_OPEN_FMD"}, "M_OPEN");
        EXPECT_EQ(h.def.DefinitionHeader.sNumNode, 0);
        EXPECT_EQ(h.def.CurrentFN, "") << "none.fmd was not read: never saved over";
    }
    ASSERT_EQ(h.svc.files.asked.size(), 2u);
    const FileDialogRequest &r = h.svc.files.asked[0];
    EXPECT_EQ(r.mode, FileDialogRequest::Open);
    EXPECT_EQ(r.filter, "Form Definition (*.FMD)|*.FMD| All Files (*.*)|*.*||");
    EXPECT_TRUE(r.hideReadOnly);
    EXPECT_TRUE(r.fileMustExist);

    h.svc.files.answers = {registered};
    h.press(Qt::Key_L);
    EXPECT_EQ(h.def.CurrentFN, registered);
    EXPECT_EQ(h.def.DefinitionHeader.sNumNode, 5);
    // The file on disk carries ABCDEAAA, but a definition opened locally counts as unregistered
    // and its ID is blanked in memory. Without that, the save below would ask about a server
    // update.
    EXPECT_EQ(fieldText(h.def.DefinitionHeader.szFormID), "");
    EXPECT_EQ(h.w->windowTitle(), "Purchase Order");
    EXPECT_TRUE(h.c().NodeLabel(5)->visible);
    // Its Save writes the local file and asks nothing.
    h.def.NeedToSave = True;
    // With the file deleted, its presence after Ctrl+S can only come from a new write.
    std::filesystem::remove(registered);
    h.press(Qt::Key_S);
    EXPECT_TRUE(std::filesystem::exists(registered));
    EXPECT_TRUE(h.svc.messages.asked.empty());

    // Unsaved changes: the question comes first, and Cancel keeps them.
    h.def.NeedToSave = True;
    h.svc.messages.answers = {MsgAnswer::Cancel};
    h.press(Qt::Key_L);
    ASSERT_EQ(h.svc.messages.asked.size(), 1u);
    EXPECT_EQ(h.svc.messages.asked[0].caption, "Open");
    // Two refused dialogs and one answered with the file make three. Since Cancel ends the command
    // at the question, the count must not reach four.
    EXPECT_EQ(h.svc.files.asked.size(), 3u) << "no file dialog after Cancel";
    EXPECT_EQ(h.def.NeedToSave, True);
}

TEST(FileCommands, NewAndStartUpReadTheTemplateAsUnregistered) {
    TempDir keep;
    std::string registered = registeredCopy(keep);
    Window h;
    // The template itself carries a form ID here, so the blank ID below shows that it is removed
    // after reading and was not merely absent.
    std::filesystem::copy_file(registered, h.dir.file("ZELDESK0.FMD"));
    h.start("");
    EXPECT_EQ(h.def.DefinitionHeader.sNumNode, 5);
    EXPECT_EQ(fieldText(h.def.DefinitionHeader.szFormID), "") << "start-up from the template";

    // A change, then New: the question titled "New"; No reads the template again.
    h.def.NeedToSave = True;
    // A name, an ID and an unsaved change are set up so that each can be seen to vanish when New
    // reads the template again.
    h.def.CurrentFN = h.dir.file("mine.fmd");
    setField(h.def.DefinitionHeader.szFormID, "XXXXXAAA");
    h.svc.messages.answers = {MsgAnswer::No};
    h.choose({"M_FILE"}, "M_NEW");
    ASSERT_EQ(h.svc.messages.asked.size(), 1u);
    EXPECT_EQ(h.svc.messages.asked[0].caption, "New");
    EXPECT_EQ(h.svc.messages.asked[0].text.substr(0, 8), "ZEL6555 ");
    EXPECT_EQ(h.def.CurrentFN, "");
    EXPECT_EQ(h.def.NeedToSave, False);
    EXPECT_EQ(fieldText(h.def.DefinitionHeader.szFormID), "") << "New from the template";
    // So the exit question offers a local save, not a server update.
    h.def.NeedToSave = True;
    h.svc.messages.answers = {MsgAnswer::Cancel};
    h.press(Qt::Key_X);
    EXPECT_EQ(h.svc.messages.asked.back().text.substr(0, 8), "ZEL6510 ");
    EXPECT_TRUE(h.w->isVisible());

    // Cancel at the question leaves everything.
    h.svc.messages.answers = {MsgAnswer::Cancel};
    // Node 1 is marked as a witness: reading the template again would clear the mark. NeedToSave
    // is still set from the cancelled exit, so New asks its question once more.
    h.def.NodeDefs(1).sSelected = True;
    h.press(Qt::Key_N);
    EXPECT_EQ(h.def.NodeDefs(1).sSelected, True);
}

TEST(FileCommands, SaveOfARegisteredDefinitionAsksBeforeTheUpdate) {
    // Crosses both answers with both states of NeedToSave. The question comes in all four cases
    // and the answer alone decides: Yes updates the server even when nothing changed.
    struct Case {
        MsgAnswer answer;
        int16_t needToSave;
        std::size_t updates;
    } cases[] = {
        {MsgAnswer::No, False, 0}, {MsgAnswer::No, True, 0}, {MsgAnswer::Yes, False, 1}, {MsgAnswer::Yes, True, 1}};
    for (const Case &c : cases) {
        Window h;
        h.start();
        std::string file = h.dir.file("local.fmd");
        h.def.CurrentFN = file;
        h.def.NeedToSave = c.needToSave;
        // The leading blank is deliberate. The fixed field holds " ABCDEAAA", and ServerFormID
        // must come out as "ABCDEAAA" without it, whichever answer was given.
        setField(h.def.DefinitionHeader.szFormID, " ABCDEAAA");
        h.svc.messages.answers = {c.answer};
        h.press(Qt::Key_S);
        ASSERT_EQ(h.svc.messages.asked.size(), 1u);
        const auto &q = h.svc.messages.asked[0];
        EXPECT_EQ(q.text, "ZEL6540 Do you wish to update the form definition registered in the server?");
        EXPECT_EQ(q.caption, "ZELDESK");
        EXPECT_EQ(q.buttons, MsgButtons::YesNo);
        EXPECT_EQ(q.icon, MsgIcon::None);
        EXPECT_EQ(h.def.ServerFormID, "ABCDEAAA");
        EXPECT_EQ(h.updates.size(), c.updates);
        if (!h.updates.empty()) {
            EXPECT_EQ(h.updates[0], "Purchase Order");
        }
        // CurrentFN names a file that was never created, so it could exist only if Save had also
        // written locally.
        EXPECT_FALSE(std::filesystem::exists(file)) << "no local file for a registered definition";
    }
}

TEST(FileCommands, SaveAsWritesEvenUnchangedAndCancelChangesNothing) {
    Window h;
    std::filesystem::copy_file(fixtureFile(), h.dir.file("ZELDESK0.FMD"));
    h.start("");
    // Save without a file name goes to Save As; cancelling it keeps the state.
    h.press(Qt::Key_S);
    ASSERT_EQ(h.svc.files.asked.size(), 1u);
    const FileDialogRequest &r = h.svc.files.asked[0];
    EXPECT_EQ(r.mode, FileDialogRequest::Save);
    EXPECT_EQ(r.filter, "Form Definition (*.FMD)|*.FMD|All Files (*.*)|*.*||");
    EXPECT_TRUE(r.overwritePrompt);
    EXPECT_TRUE(r.pathMustExist);
    EXPECT_EQ(h.def.CurrentFN, "");
    EXPECT_EQ(h.def.NeedToSave, False);

    std::string out = h.dir.file("copy.fmd");
    h.svc.files.answers = {out};
    // NeedToSave is False at this point, so an ordinary check for changes would skip the write.
    // Save As must write regardless and then take the new name as the current file.
    h.press(Qt::Key_A);
    EXPECT_EQ(h.def.CurrentFN, out);
    EXPECT_EQ(h.def.NeedToSave, False) << "written";
    EXPECT_TRUE(std::filesystem::exists(out));
    EXPECT_TRUE(h.svc.messages.asked.empty());
}

// ---- the user's files ----------------------------------------------------------

struct FileState {
    bool exists;
    // The inode tells whether the file was replaced. A save that writes a scratch file and renames
    // it over the old one gives another inode even when the bytes are equal.
    ino_t inode;
    std::string bytes;
    mode_t mode;
    // The defaulted comparison covers all four members, so two states are equal only if existence,
    // inode, bytes and mode agree.
    bool operator==(const FileState &) const = default;
};
FileState stateOf(const std::string &file) {
    struct stat st;
    // A file that does not exist gives a fixed value. Two such states compare equal, so the same
    // check can also show that a file was not created.
    if (::stat(file.c_str(), &st) != 0) return {false, 0, "", 0};
    std::ifstream in(file, std::ios::binary);
    std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    // The mask keeps the permission bits with setuid, setgid and sticky, and drops the bits for
    // the file type.
    return {true, st.st_ino, bytes, mode_t(st.st_mode & 07777)};
}
std::vector<std::string> namesIn(const TempDir &dir) {
    std::vector<std::string> v;
    for (const auto &e : std::filesystem::directory_iterator(dir.path)) v.push_back(e.path().filename().string());
    // The order of a directory_iterator is unspecified, so the names are sorted to compare with a
    // fixed list.
    std::sort(v.begin(), v.end());
    return v;
}

// Root passes every mode: what a normal user meets, root meets as uid 65534.
template <class Step>
void asNormalUser(Step step) {
    const bool root = ::geteuid() == 0;
    // Only the effective user changes, so the process keeps the right to return to root
    // afterwards. If the change fails, ASSERT leaves this helper before the step runs, since as
    // root the step would prove nothing about permissions.
    if (root) ASSERT_EQ(::seteuid(65534), 0);
    step();
    // An ASSERT inside the step leaves only the lambda, so this line is still reached and later
    // tests run as root again.
    if (root) ASSERT_EQ(::seteuid(0), 0);
}

TEST(FileCommands, AFileThatCouldNotBeReadIsNeverSavedOver) {
    struct Case {
        const char *what;
        bool exists;  // else missing
        bool openLocal;  // else named on the command line
    } cases[] = {{"mode 000, Open Local", true, true},
                 {"mode 000, command line", true, false},
                 {"missing, command line", false, false}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        Window h;
        std::filesystem::copy_file(fixtureFile(), h.dir.file("ZELDESK0.FMD"));
        std::string file = h.dir.file("def.fmd");
        if (c.exists) {
            std::filesystem::copy_file(fixtureFile(), file);
            // The mode is removed after the copy, so the file exists with full content but cannot
            // be opened by a normal user.
            ASSERT_EQ(::chmod(file.c_str(), 0000), 0);
        }
        const FileState before = stateOf(file);
        if (c.openLocal) {
            // This start reads only the template and runs before the change of user; the refusal
            // is wanted only for the Open command that follows.
            h.start("");
            h.svc.files.answers = {file};
            asNormalUser([&] { h.press(Qt::Key_L); });
        } else {
            asNormalUser([&] { h.start(file); });
        }
        ASSERT_EQ(h.texts(), std::vector<std::string>{"ZEL6503 The initial file is not found."});
        // The name of a file that failed to load must not be kept. If it were, the next Ctrl+S
        // would write the wrong content over that file without asking.
        EXPECT_EQ(h.def.CurrentFN, "");
        // A change (an approver added), then Ctrl+S: Save As asks for a name.
        h.def.NeedToSave = True;
        const std::size_t dialogs = h.svc.files.asked.size();
        h.press(Qt::Key_S);
        ASSERT_EQ(h.svc.files.asked.size(), dialogs + 1);
        EXPECT_EQ(h.svc.files.asked.back().title, "Save As");
        EXPECT_EQ(h.def.NeedToSave, True) << "cancelled";
        // For the case without a file, equal states mean that nothing was created under that name.
        // For mode 000 they mean the same inode, bytes and mode.
        EXPECT_EQ(stateOf(file), before);
    }
}

TEST(FileCommands, SaveAsOntoAReadOnlyDefinitionLeavesItAndSaysSo) {
    Window h;
    h.start();
    std::string file = h.dir.file("readonly.fmd");
    std::filesystem::copy_file(fixtureFile(), file);
    ASSERT_EQ(::chmod(file.c_str(), 0444), 0);
    // The folder lets the user replace files: only the file's mode protects it.
    ASSERT_EQ(::chmod(h.dir.path.c_str(), 0777), 0);
    const FileState before = stateOf(file);
    setField(h.def.DefinitionHeader.szTitle, "Changed");
    h.svc.files.answers = {file};
    // The failure box offers details; No ends the report there, so exactly one box is counted.
    h.svc.messages.answers = {MsgAnswer::No};  // no details
    asNormalUser([&] { h.press(Qt::Key_A); });
    ASSERT_EQ(h.svc.messages.asked.size(), 1u);
    EXPECT_EQ(h.svc.messages.asked[0].caption, "Save File");
    // The test never sets this mark itself. The failed Save As leaves it set, so the user is still
    // asked before the changed title could be lost.
    EXPECT_EQ(h.def.NeedToSave, True);
    // In a folder with mode 0777 a rename over the file would succeed despite its mode 0444, and
    // the inode would differ. Equal states show that the program respected the file's own mode.
    EXPECT_EQ(stateOf(file), before);
    EXPECT_EQ(namesIn(h.dir), (std::vector<std::string>{"readonly.fmd"}));
}

TEST(FileCommands, AFileSizeLimitFailsTheSaveOnceAndKeepsTheChanges) {
    Window h;
    std::string file = h.dir.file("def.fmd");
    std::filesystem::copy_file(fixtureFile(), file);
    h.start(file);
    const FileState before = stateOf(file);
    // The limit set below is 300 bytes. A shorter definition would fit under it, the save would
    // succeed and the test would show nothing.
    ASSERT_GT(before.bytes.size(), 300u);
    setField(h.def.DefinitionHeader.szTitle, "Changed");
    h.def.NeedToSave = True;
    struct rlimit old, small;
    ASSERT_EQ(::getrlimit(RLIMIT_FSIZE, &old), 0);
    // Only the soft limit goes down. Keeping the hard limit lets a process without privileges
    // raise the soft one again.
    small = {300, old.rlim_max};
    ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &small), 0);
    h.svc.messages.answers = {MsgAnswer::No};  // no details
    // A write past the limit raises SIGXFSZ, which ends the process unless it is ignored or
    // handled. Getting beyond this line is therefore part of the check, next to the single failure
    // message.
    h.press(Qt::Key_S);
    // Restored before the other checks, because a failed ASSERT would leave the test with the
    // limit still in force for every file written later.
    ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &old), 0);
    ASSERT_EQ(h.svc.messages.asked.size(), 1u);
    EXPECT_EQ(h.svc.messages.asked[0].caption, "Save File");
    EXPECT_EQ(h.def.NeedToSave, True);
    EXPECT_EQ(stateOf(file), before);
    EXPECT_EQ(namesIn(h.dir), (std::vector<std::string>{"def.fmd"})) << "no scratch file left";
    // Without the limit the user saves again.
    h.press(Qt::Key_S);
    EXPECT_EQ(h.svc.messages.asked.size(), 1u);
    EXPECT_EQ(h.def.NeedToSave, False);
    // Reads the file back through a separate load, so the new title is known to be on disk and not
    // just in memory.
    EXPECT_EQ(fieldText(Loaded(file).def.DefinitionHeader.szTitle), "Changed");
}

TEST(FileCommands, OpeningTellsOfANewerUnsavedCopyOnceWithoutReadingIt) {
    Window h;
    // The copy lies beside the definition and is named after it, with ".tmp-" and six characters
    // added.
    std::string file = h.dir.file("def.fmd"), copy = file + ".tmp-Ab12Cd";
    std::filesystem::copy_file(fixtureFile(), file);
    std::ofstream(copy, std::ios::binary) << "half a save";
    struct timeval old[2] = {{::time(nullptr) - 3600, 0}, {::time(nullptr) - 3600, 0}};
    // The copy has just been written and the definition is set back by an hour, so the copy is
    // clearly newer whatever the resolution of the file times.
    ASSERT_EQ(::utimes(file.c_str(), old), 0);
    h.start(file);
    ASSERT_EQ(h.svc.messages.asked.size(), 1u);
    const auto &m = h.svc.messages.asked[0];
    EXPECT_EQ(m.caption, "Read Form Definition");
    EXPECT_NE(m.text.find(copy), std::string::npos) << m.text;
    EXPECT_EQ(m.icon, MsgIcon::Exclamation);
    // The copy holds only "half a save" and could not give five nodes, so the content must come
    // from the definition.
    EXPECT_EQ(h.def.DefinitionHeader.sNumNode, 5) << "the definition itself is read";
    EXPECT_EQ(h.def.CurrentFN, file);
    // Older than the definition: nothing to tell.
    ASSERT_EQ(::utimes(copy.c_str(), old), 0);
    ASSERT_EQ(::utimes(file.c_str(), nullptr), 0);
    h.svc.files.answers = {file};
    h.press(Qt::Key_L);
    EXPECT_EQ(h.svc.messages.asked.size(), 1u);
}

TEST(FileCommands, InitialFileChangesOnlyTheDefault) {
    Window h;
    h.start();
    const std::string before = h.def.DefaultFMD;
    // No answer is queued, so this first dialog is cancelled and the default must stay as it was.
    h.choose({"M_SETTING"}, "M_INITIAL_FMD");
    ASSERT_EQ(h.svc.files.asked.size(), 1u);
    const FileDialogRequest &r = h.svc.files.asked[0];
    EXPECT_EQ(r.mode, FileDialogRequest::Open);
    EXPECT_EQ(r.fileName, before);
    EXPECT_EQ(r.filter, "Form Definition (*.FMD)|*.FMD||");
    EXPECT_TRUE(r.fileMustExist && r.hideReadOnly);
    EXPECT_EQ(h.def.DefaultFMD, before);
    // The chosen file need not exist here, because the command only stores its name; the open
    // definition and its file name are checked to be the same as before.
    h.svc.files.answers = {"/elsewhere/START.FMD"};
    h.choose({"M_SETTING"}, "M_INITIAL_FMD");
    EXPECT_EQ(h.def.DefaultFMD, "/elsewhere/START.FMD");
    EXPECT_EQ(h.def.CurrentFN, fixtureFile());
    EXPECT_EQ(h.def.DefinitionHeader.sNumNode, 5);
}

// ---- help --------------------------------------------------------------------

TEST(HelpCommands, OpensTheHelpFileOrSaysItIsNotInstalled) {
    Window h;
    h.start();
    h.press(Qt::Key_H);
    h.press(Qt::Key_F1, Qt::NoModifier);
    h.choose({"M_HELP"}, "M_SEARCH_HELP");
    ASSERT_EQ(h.svc.messages.asked.size(), 3u);
    for (auto &a : h.svc.messages.asked) {
        EXPECT_EQ(a.text, "Help is not installed: ZELDESK.hlp was not found beside the program.");
        EXPECT_EQ(a.icon, MsgIcon::Information);
    }
    EXPECT_TRUE(h.svc.help.asked.empty());

    // Any file under this name will do: the program checks only that it is there, and the scripted
    // help service records the request without opening it.
    fixture::Fmd{}.save(h.dir.file("ZELDESK.hlp"));
    h.svc.messages.asked.clear();
    h.press(Qt::Key_H);
    h.press(Qt::Key_F1, Qt::NoModifier);
    h.choose({"M_HELP"}, "M_SEARCH_HELP");
    // Context help is asked for directly with a number, which must arrive unchanged in the
    // request.
    h.m().help().contextHelp(2105);
    EXPECT_TRUE(h.svc.messages.asked.empty());
    ASSERT_EQ(h.svc.help.asked.size(), 4u);
    for (auto &a : h.svc.help.asked) EXPECT_EQ(a.helpFile, h.dir.file("ZELDESK.hlp"));
    EXPECT_EQ(h.svc.help.asked[0].command, HelpRequest::Contents);
    EXPECT_EQ(h.svc.help.asked[1].command, HelpRequest::Contents);
    EXPECT_EQ(h.svc.help.asked[2].command, HelpRequest::KeywordSearch);
    EXPECT_EQ(h.svc.help.asked[2].keyword, "");
    EXPECT_EQ(h.svc.help.asked[3].command, HelpRequest::Context);
    EXPECT_EQ(h.svc.help.asked[3].context, 2105);
}

// ---- the canvas --------------------------------------------------------------

TEST(CanvasInput, SelectingWithTheMouse) {
    Window h;
    h.start();
    const Appearance &look = h.w->settings().look;
    // Writes the marks as one character per node, so the whole selection is compared at once and a
    // mismatch prints legibly: ".x..." means that only node 2 of 5 is selected.
    auto nodes = [&] {
        std::string s;
        for (auto &n : h.def.NodeDefs) s += n.sSelected ? 'x' : '.';
        return s;
    };
    auto routes = [&] {
        std::string s;
        for (auto &r : h.def.ControlDefs) s += r.sSelected ? 'x' : '.';
        return s;
    };
    const Qt::KeyboardModifiers ctrl = Qt::ControlModifier, shiftCtrl = Qt::ShiftModifier | Qt::ControlModifier;
    // The steps build on one another, each starting from the marks the one before left. A new step
    // in the middle changes what the later rows must expect.
    struct Step {
        const char *what;
        char on;  // 'n' node, 'r' route, 'b' background
        int index;
        Qt::KeyboardModifiers mods;
        const char *nodes, *routes;
    } steps[] = {
        {"plain press on a node", 'n', 2, Qt::NoModifier, ".x...", "......."},
        {"Ctrl adds a route", 'r', 1, ctrl, ".x...", "x......"},
        {"Ctrl adds a node, routes stay", 'n', 4, ctrl, ".x.x.", "x......"},
        {"Ctrl on a selected node keeps it", 'n', 4, ctrl, ".x.x.", "x......"},
        {"plain press on a route clears the nodes", 'r', 3, Qt::NoModifier, ".....", "..x...."},
        {"Ctrl adds a node", 'n', 1, ctrl, "x....", "..x...."},
        {"Shift+Ctrl is a plain press", 'n', 5, shiftCtrl, "....x", "......."},
        {"Ctrl on the background keeps all", 'b', 0, ctrl, "....x", "......."},
        {"Ctrl adds a route", 'r', 7, ctrl, "....x", "......x"},
        {"Shift on the background clears all", 'b', 0, Qt::ShiftModifier, ".....", "......."},
    };
    for (const Step &s : steps) {
        QWidget *target = s.on == 'n' ? h.node(s.index) : s.on == 'r' ? h.route(s.index) : &h.c();
        // The background press goes straight to the canvas at (3, 3), so no label can take it;
        // labels are pressed at (5, 5) in their own coordinates.
        click(target, s.on == 'b' ? QPoint(3, 3) : QPoint(5, 5), s.mods);
        EXPECT_EQ(nodes(), s.nodes) << s.what;
        EXPECT_EQ(routes(), s.routes) << s.what;
    }
    // Colours and fonts follow the marks.
    click(h.node(3), {5, 5});
    click(h.route(2), {5, 5}, ctrl);
    EXPECT_EQ(label::backColour(h.c().NodeLabel(3)->ctl), look.ActiveNodeLabelBC);
    EXPECT_EQ(label::foreColour(h.c().NodeLabel(3)->ctl), look.ActiveNodeLabelFC);
    EXPECT_EQ(label::backColour(h.c().NodeLabel(2)->ctl), look.NodeLabelBC);
    EXPECT_EQ(label::backColour(h.c().ControlLabel(2)->ctl), look.ActiveNodeControlBC);
    // The second index is the route, the first one of its lines. Line(1, 2) belongs to the
    // selected route 2, Line(1, 1) to route 1, which is not selected.
    EXPECT_EQ(h.c().Line(1, 2)->colour, look.ActiveLineColor);
    EXPECT_EQ(h.c().Line(1, 1)->colour, look.LineColor);
    EXPECT_EQ(label::font(h.c().NodeLabel(3)->ctl), look.ActiveNodeLabelFont);
}

TEST(CanvasInput, DoubleClickOpensTheCommandOnThatElementAlone) {
    Window h;
    h.start();
    std::vector<std::string> ran;
    // Records the mark as it stands when the command runs, so the selection must be complete by
    // then. True is stored as -1, hence the expected text "node -1".
    h.m().setCommand("M_NODE", [&] { ran.push_back("node " + std::to_string(h.def.NodeDefs(2).sSelected)); });
    h.m().setCommand("M_CONTROL", [&] { ran.push_back("route"); });
    click(h.route(1), {5, 5});
    click(h.node(1), {5, 5}, Qt::ControlModifier);
    // With Ctrl the route stays selected; node 2 becomes the only node.
    doubleClick(h.node(2), {5, 5}, Qt::ControlModifier);
    EXPECT_EQ(ran, std::vector<std::string>{"node -1"});
    EXPECT_EQ(h.def.NodeDefs(1).sSelected, False);
    EXPECT_EQ(h.def.ControlDefs(1).sSelected, True);
    // Without Ctrl the press before the double click clears the routes.
    doubleClick(h.node(2), {5, 5});
    EXPECT_EQ(h.def.ControlDefs(1).sSelected, False);
    // Ctrl keeps the press from clearing node 2, which is still marked from the double click
    // before; the check of the node marks below depends on it.
    doubleClick(h.route(4), {5, 5}, Qt::ControlModifier);
    EXPECT_EQ(ran.back(), "route");
    EXPECT_EQ(h.def.NodeDefs(2).sSelected, True) << "node marks unchanged";
    EXPECT_EQ(h.def.ControlDefs(4).sSelected, True);

    // Unwired, the node command says so.
    Window u;
    u.start();
    doubleClick(u.node(3), {5, 5});
    EXPECT_EQ(u.texts(), std::vector<std::string>{"Approver/Program/Post Form is not available in this build."});
    EXPECT_EQ(u.svc.messages.asked[0].caption, "Approver/Program/Post Form");
}

TEST(CanvasInput, DraggingLabelsWhileArrangementIsOff) {
    Window h;
    h.start();
    RouteCanvas &c = h.c();
    LabelElement *n2 = c.NodeLabel(2);
    const float left = n2->left, top = n2->top;
    // Drags a label with the mouse and drops it at canvas pixel p.
    auto drag = [&](LabelElement *e, QPoint p) {
        QWidget *w = e->widget;
        mouse(w, QEvent::MouseButtonPress, {5, 5});
        // A single move half way with the left button held, so that the drag is under way before
        // the drop.
        mouse(w, QEvent::MouseMove, (p - w->pos()) / 2, Qt::NoModifier, Qt::LeftButton);
        mouse(w, QEvent::MouseButtonRelease, p - w->pos());
    };
    const QPoint empty(300, 20);
    // A drop on a label is refused, so the test must first be sure that this point is free;
    // otherwise the drag below would fail for the wrong reason.
    ASSERT_EQ(c.childAt(empty), nullptr) << "the drop point is background";

    drag(n2, empty);
    EXPECT_FLOAT_EQ(n2->left, left) << "arrangement is on at start";
    EXPECT_EQ(h.def.NodeDefs(2).sSelected, True) << "the press still selects";

    h.m().run("M_ARRANGE");
    EXPECT_FALSE(h.item("M_ARRANGE")->isChecked());
    EXPECT_EQ(h.w->interaction()->dragMode(), 1);
    drag(n2, empty);
    // The drop point becomes the label's upper right corner. 300 pixels are 4500 twips; less the
    // width of 1000 that gives a left of 3500, and 20 pixels give a top of 300.
    EXPECT_FLOAT_EQ(n2->left, 300 * 15 - n2->width);
    EXPECT_FLOAT_EQ(n2->top, 20 * 15);
    // The width of 1000 twips is 66.7 pixels, rounded to 67, so the widget starts at pixel 233.
    EXPECT_EQ(n2->widget->pos(), QPoint(300 - 67, 20));
    // The routes into and out of node 2 follow it.
    LineElement *l2 = c.Line(2, 1);
    // The second line of route 1 ends 10 twips left of the node label, at half its height. With
    // the label at 3500 this is x 3490.
    EXPECT_FLOAT_EQ(l2->x2, n2->left - 10);
    EXPECT_FLOAT_EQ(l2->y2, n2->top + n2->height / 2);
    EXPECT_EQ(h.def.NeedToSave, False) << "the definition did not change";

    // Dropped on another label, or on itself, it stays.
    const float movedLeft = n2->left;
    LabelElement *n1 = c.NodeLabel(1);
    // The centre of node 1 lies on a label, so the drop is refused and node 2 keeps the place from
    // the drag before.
    drag(n2, n1->widget->geometry().center());
    EXPECT_FLOAT_EQ(n2->left, movedLeft);
    drag(n2, n2->widget->geometry().center());
    EXPECT_FLOAT_EQ(n2->left, movedLeft);
    // A route label moves the same way.
    LabelElement *r1 = c.ControlLabel(1);
    drag(r1, {400, 30});
    // The drop height of 30 pixels times 15 gives 450 twips.
    EXPECT_FLOAT_EQ(r1->top, 450);
    EXPECT_FLOAT_EQ(c.Line(1, 1)->x2, r1->left);

    // Labels made while arrangement is off can be dragged too.
    h.svc.files.answers = {fixtureFile()};
    // Opening the file again while dragging is on must give the new labels the same drag mode;
    // otherwise only labels that existed when Arrange was switched could be moved.
    h.press(Qt::Key_L);
    EXPECT_EQ(h.w->interaction()->dragMode(), 1);
    drag(c.NodeLabel(3), empty);
    EXPECT_FLOAT_EQ(c.NodeLabel(3)->top, 300);

    // Arrangement back on: every label returns to its layout place.
    h.m().run("M_ARRANGE");
    EXPECT_TRUE(h.item("M_ARRANGE")->isChecked());
    EXPECT_FLOAT_EQ(c.NodeLabel(2)->left, left);
    EXPECT_FLOAT_EQ(c.NodeLabel(2)->top, top);
    // 300 was the top from the drag, so a different value shows that node 3 has left that place
    // too, although its label was made after the switch.
    EXPECT_NE(c.NodeLabel(3)->top, 300);
    drag(c.NodeLabel(2), empty);
    EXPECT_FLOAT_EQ(c.NodeLabel(2)->left, left);
}

TEST(CanvasInput, ScrollBarsMoveEveryElement) {
    Window h;
    h.start();
    RouteCanvas &c = h.c();
    // Holds places only, in twips. The label rectangles get a size of 1 by 1, because just the
    // corner is compared.
    struct Snapshot {
        std::vector<QRectF> labels;
        std::vector<QLineF> lines;
        std::vector<QPointF> circles;
    };
    auto snap = [&] {
        Snapshot s;
        for (int k = 1; k <= 5; ++k) s.labels.emplace_back(c.NodeLabel(k)->left, c.NodeLabel(k)->top, 1, 1);
        // Each route adds one label, four lines and one circle. Its lines follow one another, so
        // line j of route k has index (k - 1) * 4 + j - 1.
        for (int k = 1; k <= 7; ++k) {
            s.labels.emplace_back(c.ControlLabel(k)->left, c.ControlLabel(k)->top, 1, 1);
            for (int j = 1; j <= 4; ++j)
                s.lines.emplace_back(c.Line(j, k)->x1, c.Line(j, k)->y1, c.Line(j, k)->x2, c.Line(j, k)->y2);
            s.circles.emplace_back(c.Circle1(k)->left, c.Circle1(k)->top);
        }
        return s;
    };
    auto expectMoved = [&](const Snapshot &a, const Snapshot &b, double dx, double dy) {
        for (std::size_t i = 0; i < a.labels.size(); ++i) {
            EXPECT_DOUBLE_EQ(b.labels[i].left() - a.labels[i].left(), dx) << "label " << i;
            EXPECT_DOUBLE_EQ(b.labels[i].top() - a.labels[i].top(), dy) << "label " << i;
        }
        for (std::size_t i = 0; i < a.lines.size(); ++i) {
            // The division turns a line's index back into its route: 24 to 27 give 6, which is
            // route 7.
            if (i / 4 == 6) continue;  // route 7 is a loop: its lines are hidden and stay
            // A tolerance is needed because single-precision numbers near 196602 lie 1/64, about
            // 0.016, apart. An exact comparison would fail on the long vertical jump.
            EXPECT_NEAR(b.lines[i].x1() - a.lines[i].x1(), dx, 0.02) << "line " << i;
            EXPECT_NEAR(b.lines[i].y2() - a.lines[i].y2(), dy, 0.02) << "line " << i;
        }
        // Index 6 is the circle of route 7, the loop.
        EXPECT_DOUBLE_EQ(b.circles[6].x() - a.circles[6].x(), dx);
        EXPECT_DOUBLE_EQ(b.circles[6].y() - a.circles[6].y(), dy);
    };
    const Snapshot start = snap();

    // A press in the horizontal bar's groove pages to the right.
    QScrollBar *hb = c.HScroll1();
    // A point 40 pixels from the right end is meant to miss the arrow button and the slider, so
    // the bar moves by a page and not by a single step.
    click(hb, {hb->width() - 40, hb->height() / 2});
    const int page = hb->value();
    ASSERT_GT(page, 0);
    // One horizontal unit is 10 twips and the content moves against the bar, hence the minus sign.
    // A value of 100 gives -1000.
    expectMoved(start, snap(), -page * 10.0, 0);
    hb->setValue(100);
    expectMoved(start, snap(), -1000, 0);
    // Every comparison is with the first snapshot, so going back to 0 also shows that repeated
    // scrolling adds up no error.
    hb->setValue(0);
    expectMoved(start, snap(), 0, 0);

    // A long vertical jump: 32767 units are 196602 twips.
    QScrollBar *vb = c.VScroll1();
    // A scroll bar clamps its value to the maximum, so the range has to grow first. At 6 twips a
    // unit the jump is 32767 * 6 = 196602, far beyond what 16 bits hold.
    vb->setMaximum(32767);
    vb->setValue(32767);
    expectMoved(start, snap(), 0, -196602);
    vb->setValue(0);
    expectMoved(start, snap(), 0, 0);

    // The drawing after a scroll agrees with the scrolled places.
    hb->setValue(250);
    const Snapshot scrolled = snap();
    // Placing and drawing again must take the scroll offset into account. If it were dropped,
    // everything would jump by 250 * 10 = 2500 twips and differ from the snapshot.
    c.PlaceNodes(-1);
    c.DrawRoutes(-1);
    expectMoved(scrolled, snap(), 0, 0);
}

// ---- the whole road ----------------------------------------------------------

TEST(Designer, OpenSelectDragZoomSaveAsAndReadBack) {
    Window h;
    h.start(h.dir.file("none.fmd"));
    h.svc.files.answers = {fixtureFile()};
    h.choose({"M_FILE", "M_OPEN_FMD"}, "M_OPEN");
    ASSERT_EQ(h.def.DefinitionHeader.sNumNode, 5);

    click(h.node(2), {5, 5});
    click(h.route(1), {5, 5}, Qt::ControlModifier);
    EXPECT_EQ(h.def.NodeDefs(2).sSelected, True);
    EXPECT_EQ(h.def.ControlDefs(1).sSelected, True);

    // Switches arrangement off, since labels can be dragged only in that state.
    h.m().run("M_ARRANGE");
    QWidget *w = h.route(2);
    mouse(w, QEvent::MouseButtonPress, {5, 5});
    // Dropped without any move event in between; the release alone decides the new place. 25
    // pixels down give a top of 375 twips.
    mouse(w, QEvent::MouseButtonRelease, QPoint(320, 25) - w->pos());
    EXPECT_FLOAT_EQ(h.c().ControlLabel(2)->top, 375);

    h.choose({"M_SETTING", "M_ZOOM"}, "M_ZOOM75");
    EXPECT_FLOAT_EQ(h.c().NodeLabel(1)->width, 750);

    std::string out = h.dir.file("renamed.fmd");
    h.svc.files.answers = {out};
    h.press(Qt::Key_A);
    ASSERT_TRUE(std::filesystem::exists(out));
    EXPECT_EQ(h.def.CurrentFN, out);
    // The start named a file that does not exist and may have said so. Anything more would come
    // from opening, dragging, zooming or saving.
    EXPECT_TRUE(h.svc.messages.asked.size() <= 1u) << "only the missing start file";

    // Both files are loaded afresh, so the comparison is of what was written and not of the
    // window's own definition. Node 2 and route 1 were selected at the save, a difference that
    // expectSameRecords leaves out.
    Loaded saved(out), original(fixtureFile());
    const Definition &a = original.def, &b = saved.def;
    FmdHeader ha = a.DefinitionHeader, hb = b.DefinitionHeader;
    // Compares the whole header as bytes, including the padding of its text fields, so a field
    // that reads the same but is stored differently is noticed too.
    EXPECT_EQ(std::memcmp(&ha, &hb, sizeof ha), 0) << "header";
    expectSameRecords(a.FieldDefs, b.FieldDefs, "fields");
    expectSameRecords(a.FieldInitialValues, b.FieldInitialValues, "initial values");
    expectSameRecords(a.NodeDefs, b.NodeDefs, "nodes");
    expectSameRecords(a.ControlDefs, b.ControlDefs, "routes");
    expectSameRecords(a.PersonDefs, b.PersonDefs, "approvers");
    expectSameRecords(a.AutoActions, b.AutoActions, "automatic actions");
    expectSameRecords(a.ProgramDefs, b.ProgramDefs, "programs");
    expectSameRecords(a.ConditionDefs, b.ConditionDefs, "conditions");
    expectSameRecords(a.MandatoryFields, b.MandatoryFields, "mandatory");
    expectSameRecords(a.OptionalFields, b.OptionalFields, "optional");
    expectSameRecords(a.LayoutDefs, b.LayoutDefs, "layouts");
    expectSameRecords(a.TenkiNodes, b.TenkiNodes, "post forms");
    expectSameRecords(a.TenkiFields, b.TenkiFields, "post fields");
    // Two empty definitions would pass all the comparisons above, so this makes sure that there
    // were records to compare.
    EXPECT_GT(a.FieldDefs.count() + a.PersonDefs.count() + a.LayoutDefs.count(), 0) << "the fixture has content";
}

}  // namespace
