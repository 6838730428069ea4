// Dialog boxes from registered templates, message boxes and the open-file
// dialog; each can be answered by a hook instead of the screen.
#include <QApplication>
#include <QDialog>
#include <QEvent>
#include <QFileDialog>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QThread>

#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <cstddef>
#include <cstdlib>
#include <cstring>
#include <string>
#include <strings.h>
#include <vector>

#include "ccint.h"
#include "cchost_qt.h"

namespace cchost {
namespace {

// Keeps a table of dialog templates, builds a modal Qt dialog from one on demand, and shows
// message boxes and the open-file dialog. A dialog in progress lives on the stack of runDialog and
// is listed in g_running; button clicks, focus changes and the exported item calls find it there
// by window handle, then call the dialog procedure or touch the item's widget. The run finishes
// when the procedure calls CcEndDialog or the window is closed some other way. Global hooks can
// answer in place of the screen, and widgetsReady is asked before a real widget is made.
struct Template {
    CCHINST hinst;
    std::string name;
    // Borrowed, not copied: the template and its items must stay valid until forgetDialogs drops
    // the entry.
    const CCDLGTEMPLATE *tmpl;
};
std::vector<Template> g_templates;
// Each hook is stored with a user pointer that is handed back on the call; a null hook means the
// screen is used.
CCDIALOGHOOK g_dlgHook = nullptr;
void *g_dlgUser = nullptr;
CCMSGBOXHOOK g_mbHook = nullptr;
void *g_mbUser = nullptr;
CCOPENFILEHOOK g_ofHook = nullptr;
void *g_ofUser = nullptr;

// A template of 100 by 50 units becomes a window of 200 by 100 pixels; item positions and sizes
// are scaled the same way.
constexpr int kDu = 2;  // pixels per dialog unit

// State of one dialog while runDialog is executing. The result is kept here, not in QDialog's int
// result code, so a full intptr_t survives.
struct Running {
    CCHWND dlg;
    CCDLGPROC proc;
    QDialog *widget;
    bool ended = false;
    intptr_t result = 0;
    std::vector<CCHWND> items;
};
// Pointers to locals of active runDialog calls. Several can be listed at once when a dialog
// procedure opens another dialog, so lookups go by handle.
std::vector<Running *> g_running;

// Null once the dialog has been torn down, which is how late events and calls with an old handle
// are ignored.
Running *running(CCHWND dlg) {
    for (Running *r : g_running)
        if (r->dlg == dlg) return r;
    return nullptr;
}

// If two items share an id, the one earlier in the template is found. Gives 0 for a dialog that is
// not running or an unknown id.
CCHWND item(CCHWND dlg, int16_t id) {
    Running *r = running(dlg);
    if (!r) return 0;
    for (CCHWND h : r->items)
        if (Wnd *w = wnd(h); w && w->itemId == id) return h;
    return 0;
}

// Focus on an edit item is reported as a command notification.
class FocusWatch : public QObject {
public:
    // Stores handles rather than a Running pointer, so an event arriving after the run has ended
    // finds nothing instead of a dead stack object.
    FocusWatch(CCHWND dlg, CCHWND item, int16_t id, QObject *parent)
        : QObject(parent), dlg_(dlg), item_(item), id_(id) {}
    bool eventFilter(QObject *o, QEvent *e) override {
        if (e->type() == QEvent::FocusIn)
            if (Running *r = running(dlg_))
                r->proc(dlg_, WM_COMMAND, (uintptr_t)id_, CC_MAKELONG(item_, CC_EN_SETFOCUS));
        // The base filter lets the event through, so the edit still takes the focus normally.
        return QObject::eventFilter(o, e);
    }

private:
    CCHWND dlg_, item_;
    int16_t id_;
};

// Whether a Unix socket at path (abstract with a leading '@') accepts.
bool socketAccepts(std::string path) {
    sockaddr_un sa{};
    // The path must be shorter than sun_path, which leaves a zero byte after it in the cleared
    // structure.
    if (path.empty() || path.size() >= sizeof sa.sun_path) return false;
    sa.sun_family = AF_UNIX;
    std::memcpy(sa.sun_path, path.data(), path.size());
    // An abstract name is marked by a zero first byte, so the '@' is replaced only after the copy.
    if (path[0] == '@') sa.sun_path[0] = 0;
    int s = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (s < 0) return false;
    // The length covers exactly the bytes of the path. For abstract names the length is part of
    // the name, so counting the trailing zeros would address a different socket.
    bool ok = connect(s, (sockaddr *)&sa, (socklen_t)(offsetof(sockaddr_un, sun_path) + path.size())) == 0;
    close(s);
    return ok;
}

// An X display that is named: a local one (":N", "unix:N") must have its
// server listening; one on another host is taken as it is.
bool xDisplayUp() {
    const char *d = getenv("DISPLAY");
    if (!d || !*d) return false;
    std::string s(d);
    // Removes four characters and keeps the colon: "unix:0" becomes ":0" and goes on as a local
    // display.
    if (s.starts_with("unix:")) s.erase(0, 4);
    if (s[0] != ':') return true;
    // Takes the display number without the screen: for ":10.0" the dot is at 3, so two characters
    // from index 1 give "10". Without a dot the rest of the string is used.
    std::string n = s.substr(1, s.find('.') == std::string::npos ? std::string::npos : s.find('.') - 1);
    return socketAccepts("@/tmp/.X11-unix/X" + n) || socketAccepts("/tmp/.X11-unix/X" + n);
}

// An absolute WAYLAND_DISPLAY is used as the socket path; a plain name is looked up under
// XDG_RUNTIME_DIR, so "wayland-0" with "/run/user/1000" tests "/run/user/1000/wayland-0".
bool waylandUp() {
    const char *w = getenv("WAYLAND_DISPLAY"), *rt = getenv("XDG_RUNTIME_DIR");
    if (!w || !*w) return false;
    if (*w == '/') return socketAccepts(w);
    return rt && *rt && socketAccepts(std::string(rt) + "/" + w);
}

// Whether Qt could start the platform it would pick: a named platform is
// taken as it is, except that X and Wayland need their display.  Qt ends
// the process when it finds no platform, so the host asks first.
bool platformUsable() {
    const char *named = getenv("QT_QPA_PLATFORM");
    if (!named || !*named) return xDisplayUp() || waylandUp();
    std::string first(named);
    // Only the first entry of the list is examined, without its options: "wayland;xcb" gives
    // "wayland". With no separator the whole value remains.
    first = first.substr(0, first.find_first_of(";:"));
    if (first == "xcb") return xDisplayUp();
    if (first.starts_with("wayland")) return waylandUp();
    return true;
}

}  // namespace

// An existing application is accepted only if it is a QApplication, since a QCoreApplication or
// QGuiApplication cannot carry widgets, and only on the thread it belongs to. If the host makes
// the application, the first calling thread becomes that thread.
bool widgetsReady() {
    if (!QCoreApplication::instance()) {
        if (!platformUsable()) return false;
        // A program without Qt of its own (a C program): the host makes the
        // application on the calling thread and keeps it for the run.
        static int argc = 1;
        // QApplication keeps referring to argc and argv for its whole life, so they are static
        // rather than locals.
        static char name[] = "cchost";
        static char *argv[] = {name, nullptr};
        new QApplication(argc, argv);
    }
    return qobject_cast<QApplication *>(QCoreApplication::instance()) &&
           QThread::currentThread() == QCoreApplication::instance()->thread();
}

// Must run while the module is still loaded or right as it goes, because the entries point at its
// template data.
void forgetDialogs(CCHINST hinst) {
    std::erase_if(g_templates, [hinst](const Template &t) { return t.hinst == hinst; });
}

// Builds the window, sends WM_INITDIALOG, then waits for an answer from the hook or the event
// loop. Returns the value given to CcEndDialog, or -1 if the dialog could not be started or ended
// without one.
intptr_t runDialog(CCHINST hinst, const char *name, CCDLGPROC proc, intptr_t param) {
    const CCDLGTEMPLATE *t = nullptr;
    // Names match without regard to case. CcRegisterDialog replaces an existing entry, so at most
    // one can match.
    for (auto &e : g_templates)
        if (e.hinst == hinst && strcasecmp(e.name.c_str(), name) == 0) t = e.tmpl;
    if (!t || !proc || !widgetsReady()) return -1;
    Running run;
    run.proc = proc;
    run.dlg = newWnd(WndKind::Dialog);
    // Declared after run, so it is destroyed first, along with the child widgets it owns.
    QDialog dialog;
    run.widget = &dialog;
    dialog.setWindowTitle(fromSjis(t->caption ? t->caption : ""));
    dialog.setFixedSize(t->cx * kDu, t->cy * kDu);
    wnd(run.dlg)->widget = &dialog;
    // Listed before the items are made and the procedure is called, since both CcGetDlgItem and
    // CcEndDialog depend on the lookup.
    g_running.push_back(&run);
    for (int i = 0; i < t->nItems; ++i) {
        const CCDLGITEM &it = t->items[i];
        CCHWND h = newWnd(WndKind::DialogItem);
        run.items.push_back(h);
        Wnd *w = wnd(h);
        w->parent = run.dlg;
        w->itemId = it.id;
        w->text = it.text ? it.text : "";
        w->visible = (it.style & CC_WS_VISIBLE) != 0;
        QWidget *qw = nullptr;
        QString text = fromSjis(w->text.c_str());
        if (it.kind == CC_DLG_BUTTON || it.kind == CC_DLG_DEFBUTTON) {
            auto *b = new QPushButton(text, &dialog);
            b->setDefault(it.kind == CC_DLG_DEFBUTTON);
            CCHWND dlg = run.dlg;
            int16_t id = it.id;
            // The click goes through the exported call, so a user's click and one made by a hook
            // reach the procedure by the same path. The handle and id are captured by value.
            QObject::connect(b, &QPushButton::clicked, [dlg, id] { CcDlgClickButton(dlg, id); });
            qw = b;
        } else if (it.kind == CC_DLG_EDIT) {
            QWidget *e;
            if (it.style & CC_ES_MULTILINE) e = new QPlainTextEdit(text, &dialog);
            else e = new QLineEdit(text, &dialog);
            e->installEventFilter(new FocusWatch(run.dlg, h, it.id, e));
            qw = e;
        } else {
            qw = new QLabel(text, &dialog);
        }
        // The item id doubles as the Qt object name, which lets a widget be found by id through
        // Qt's own search.
        qw->setObjectName(QString::number(it.id));
        qw->setGeometry(it.x * kDu, it.y * kDu, it.cx * kDu, it.cy * kDu);
        qw->setVisible(w->visible);
        w->widget = qw;
    }
    // Sent when all items exist, so the procedure can fill them in. It receives the first item's
    // handle, or 0 for a template without items.
    intptr_t focusDefault = proc(run.dlg, WM_INITDIALOG, run.items.empty() ? 0 : run.items[0], param);
    (void)focusDefault;
    // The procedure may already have called CcEndDialog during WM_INITDIALOG; the dialog is then
    // never shown.
    if (!run.ended) {
        // The hook gets a fully built dialog that is not on screen and drives it by handle. If it
        // returns without the dialog being ended, the result is -1.
        if (g_dlgHook) g_dlgHook(run.dlg, name, g_dlgUser);
        else
            while (!run.ended) {
                dialog.exec();
                if (!run.ended)  // closed by the window manager
                    run.ended = true, run.result = -1;
            }
    }
    intptr_t result = run.ended ? run.result : -1;
    // The handles are released while the widgets still exist; the QDialog deletes those on return.
    for (CCHWND h : run.items) freeWnd(h);
    freeWnd(run.dlg);
    std::erase(g_running, &run);
    return result;
}

}  // namespace cchost

using namespace cchost;

extern "C" {

// Registering the same module and name again replaces the template. Only the name is copied.
int16_t CcRegisterDialog(CCHINST hinst, const char *name, const CCDLGTEMPLATE *tmpl) {
    return Guarded(0, [&]() -> int16_t {
        if (!name || !tmpl) return 0;
        for (auto &e : g_templates)
            if (e.hinst == hinst && strcasecmp(e.name.c_str(), name) == 0) {
                e.tmpl = tmpl;
                return 1;
            }
        g_templates.push_back({hinst, name, tmpl});
        return 1;
    });
}

intptr_t HostDialogBox(CCHINST hinst, const char *name, CCDLGPROC proc, intptr_t param) {
    return Guarded(-1, [&]() -> intptr_t { return name ? runDialog(hinst, name, proc, param) : -1; });
}

// Stores the result before done(), which makes a running exec() return. The Running entry stays
// listed until runDialog cleans up, so a second call before then overwrites the result.
int16_t CcEndDialog(CCHWND dlg, intptr_t result) {
    return Guarded(0, [&]() -> int16_t {
        Running *r = running(dlg);
        if (!r) return 0;
        r->ended = true;
        r->result = result;
        r->widget->done(0);
        return 1;
    });
}

CCHWND CcGetDlgItem(CCHWND dlg, int16_t id) {
    return Guarded(0, [&]() -> CCHWND { return item(dlg, id); });
}

int16_t CcSetDlgItemText(CCHWND dlg, int16_t id, const char *text) {
    return Guarded(0, [&]() -> int16_t {
        Wnd *w = wnd(item(dlg, id));
        if (!w) return 0;
        // The stored copy is what CcGetDlgItemText returns for buttons and labels; edits are read
        // back from their widget.
        w->text = text ? text : "";
        QString s = fromSjis(w->text.c_str());
        if (auto *b = qobject_cast<QPushButton *>(w->widget.data())) b->setText(s);
        else if (auto *e = qobject_cast<QLineEdit *>(w->widget.data())) e->setText(s);
        else if (auto *pe = qobject_cast<QPlainTextEdit *>(w->widget.data())) pe->setPlainText(s);
        else if (auto *l = qobject_cast<QLabel *>(w->widget.data())) l->setText(s);
        return 1;
    });
}

// Returns the number of bytes written without the terminator. Text is cut to fit: "abcdef" with
// size 5 stores "abcd" and returns 4.
int32_t CcGetDlgItemText(CCHWND dlg, int16_t id, char *buf, int32_t size) {
    return Guarded(0, [&]() -> int32_t {
        Wnd *w = wnd(item(dlg, id));
        if (!w || !buf || size <= 0) return 0;
        std::string s = w->text;
        if (auto *e = qobject_cast<QLineEdit *>(w->widget.data())) s = toSjis(e->text()).toStdString();
        else if (auto *pe = qobject_cast<QPlainTextEdit *>(w->widget.data()))
            s = toSjis(pe->toPlainText()).toStdString();
        size_t n = std::min<size_t>(s.size(), (size_t)size - 1);
        std::memcpy(buf, s.data(), n);
        buf[n] = 0;
        return (int32_t)n;
    });
}

// Calls the procedure directly without going through the widget, so it also works when the dialog
// is not shown. The return value says that the item was found, not that the procedure handled the
// command.
int16_t CcDlgClickButton(CCHWND dlg, int16_t id) {
    return Guarded(0, [&]() -> int16_t {
        Running *r = running(dlg);
        CCHWND h = item(dlg, id);
        if (!r || !h) return 0;
        r->proc(dlg, WM_COMMAND, (uintptr_t)id, CC_MAKELONG(h, CC_BN_CLICKED));
        return 1;
    });
}

void CcSetDialogHook(CCDIALOGHOOK hook, void *user) {
    Guarded([&] {
        g_dlgHook = hook;
        g_dlgUser = user;
    });
}

int16_t CcMessageBox(CCHWND, const char *text, const char *caption, uint32_t flags) {
    return Guarded(0, [&]() -> int16_t {
        // Asked before widgetsReady, so a hook can answer with no display at all. Null strings
        // reach it as empty ones.
        if (g_mbHook) return g_mbHook(text ? text : "", caption ? caption : "", flags, g_mbUser);
        if (!widgetsReady()) return 0;
        QMessageBox box;
        box.setWindowTitle(fromSjis(caption ? caption : ""));
        box.setText(fromSjis(text ? text : ""));
        // The flags hold two separate fields: bits 4 to 7 choose the icon and bits 0 to 3 the
        // button set. Unknown values give no icon and a single OK button.
        uint32_t icon = flags & 0xF0;
        box.setIcon(icon == CC_MB_ICONSTOP          ? QMessageBox::Critical
                    : icon == CC_MB_ICONQUESTION    ? QMessageBox::Question
                    : icon == CC_MB_ICONEXCLAMATION ? QMessageBox::Warning
                    : icon == CC_MB_ICONINFORMATION ? QMessageBox::Information
                                                    : QMessageBox::NoIcon);
        switch (flags & 0xF) {
        case CC_MB_OKCANCEL: box.setStandardButtons(QMessageBox::Ok | QMessageBox::Cancel); break;
        case CC_MB_YESNOCANCEL: box.setStandardButtons(QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel); break;
        case CC_MB_YESNO: box.setStandardButtons(QMessageBox::Yes | QMessageBox::No); break;
        default: box.setStandardButtons(QMessageBox::Ok); break;
        }
        int r = box.exec();
        return r == QMessageBox::Yes      ? CC_IDYES
               : r == QMessageBox::No     ? CC_IDNO
               : r == QMessageBox::Cancel ? CC_IDCANCEL
                                          : CC_IDOK;
    });
}

void CcSetMessageBoxHook(CCMSGBOXHOOK hook, void *user) {
    Guarded([&] {
        g_mbHook = hook;
        g_mbUser = user;
    });
}

// The file buffer is both input and output: its text preselects a name, and the chosen path
// replaces it on success. On cancel the buffer is left as it was.
int16_t CcGetOpenFileName(CCOPENFILE *ofn) {
    return Guarded(0, [&]() -> int16_t {
        if (!ofn || !ofn->file || ofn->fileSize <= 0) return 0;
        if (g_ofHook) return g_ofHook(ofn, g_ofUser);
        if (!widgetsReady()) return 0;
        QStringList filters;
        // The filter is a run of zero-terminated label and pattern pairs closed by an empty
        // string. The label is cut at its first '(' and the pattern added: "Text (*.txt)" with
        // "*.txt" becomes "Text (*.txt)", not a doubled pattern.
        for (const char *p = ofn->filter; p && *p;) {
            const char *label = p;
            p += std::strlen(p) + 1;
            // A last label without a pattern is dropped.
            if (!*p) break;
            filters << QString::fromLocal8Bit(label).section('(', 0, 0).trimmed() + " (" + QString::fromLocal8Bit(p) +
                           ")";
            p += std::strlen(p) + 1;
        }
        QFileDialog dlg(nullptr, fromSjis(ofn->title ? ofn->title : ""), QString(), filters.join(";;"));
        dlg.setFileMode(ofn->mustExist ? QFileDialog::ExistingFile : QFileDialog::AnyFile);
        dlg.selectFile(QString::fromLocal8Bit(ofn->file));
        if (ofn->defExt) dlg.setDefaultSuffix(QString::fromLocal8Bit(ofn->defExt));
        if (dlg.exec() != QDialog::Accepted || dlg.selectedFiles().isEmpty()) return 0;
        QByteArray path = dlg.selectedFiles().first().toLocal8Bit();
        // The terminator needs a byte too: a 9-byte path fits only if fileSize is at least 10. A
        // longer path fails rather than being cut.
        if (path.size() >= ofn->fileSize) return 0;
        std::memcpy(ofn->file, path.constData(), (size_t)path.size() + 1);
        return 1;
    });
}

void CcSetOpenFileHook(CCOPENFILEHOOK hook, void *user) {
    Guarded([&] {
        g_ofHook = hook;
        g_ofUser = user;
    });
}

}  // extern "C"
