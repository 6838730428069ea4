// The control host: libraries, models, controls, strings, properties,
// windows and messages.
#include <dlfcn.h>
#include <unistd.h>

#include <QCoreApplication>
#include <QMetaObject>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <deque>
#include <map>
#include <string>
#include <vector>

#include "ccint.h"
#include "cchost_qt.h"

namespace cchost {
namespace {

// One loaded library: its dlopen handle, the path it came from and the models it registered. The
// index in g_modules is the CCHINST, so a slot freed by one library is later given to another. The
// model pointers are stored as given and must stay valid until the slot is released.
struct Module {
    bool used = false;
    void *handle = nullptr;
    std::string path;
    std::vector<const CCMODEL *> models;
};
std::vector<Module> g_modules(2); // 0 none, 1 the program
CCHINST g_loading = 0;
std::string g_loadError;
int16_t g_hostMode = 1;
std::string g_programFile;

// Standard properties the host keeps for the control. The caption is absent because it is read and
// written by messages to the control itself, and the position lives in the window entry.
struct StdProps {
    std::string name, tag, fontName;
    int index = 0, mousePointer = 0, dragMode = 0, dragIcon = 0;
    CCCOLOR back = CC_RGB(255, 255, 255), fore = 0;
    bool enabled = true, visible = true;
    bool bold = false, italic = false, strike = false, under = false;
    int fontSize = 900; // 1/100 point
};

// One control slot. Its index sits in the high 16 bits of the HCTL, so slot 3 has handle
// 0x00030000. Creating a control may grow g_ctls and move the slots, so a Control pointer or
// reference must be looked up again after running code that might do that.
struct Control {
    bool used = false;
    const CCMODEL *model = nullptr;
    CCHINST hinst = 0;
    // The control's own data block, sized from cbCtlExtra at creation. DerefControl hands out its
    // address, and properties with data flags are stored in it at their offsets.
    std::vector<uint8_t> data;
    CCHWND hwnd = 0;
    StdProps sp;
    CCHGDI font = 0, brush = 0;
    CCEVENTPROC handler = nullptr;
    void *user = nullptr;
    // A QPointer turns null by itself when Qt deletes the widget, so a null test is enough before
    // each use.
    QPointer<ControlWidget> widget;
    // True from a button press until the release or a double-click. It decides whether a release
    // counts as a click.
    bool pressed = false;
};
std::vector<Control> g_ctls(1);
// Last number given out for each base name. It is not lowered when a control goes away, so with
// base "Control" the third one made is Control3 even if Control2 is gone.
std::map<std::string, int> g_nameCounters;

// Result of the latest CcCreateControl. It is kept apart from g_lastErrNum and g_lastErrText,
// which SetErrorMessage fills and which are copied here only if they belong to the failed
// creation.
int32_t g_createErr = 0;
std::string g_createText;
int32_t g_lastErrNum = 0;
std::string g_lastErrText;

// Keyed by owner in the high 16 bits and a serial in the low 16. A std::map keeps its nodes in
// place, so text pointers already handed out survive the adding of other strings.
std::map<HSZ, std::string> g_strings;
std::map<uint16_t, uint16_t> g_strNext;

// Entry 0 is a placeholder so that handle 0 can mean no window.
std::vector<Wnd> g_wnds(1);

struct Posted {
    CCHWND hwnd;
    uint16_t msg;
    uintptr_t wp;
    intptr_t lp;
};
std::deque<Posted> g_posted;
CCPOSTHOOK g_postHook = nullptr;
void *g_postUser = nullptr;

// Turns a handle into its slot, or null. A handle with any low bit set, slot 0, an index past the
// end or an unused slot is refused: 0x00030000 means slot 3, while 0x00030001 means nothing.
Control *ctl(HCTL h) {
    uint32_t i = h >> 16;
    if ((h & 0xFFFF) != 0 || i == 0 || i >= g_ctls.size() || !g_ctls[i].used)
        return nullptr;
    return &g_ctls[i];
}

// Accepts only loaded libraries. Handle 1, the program, gives null, so callers that support it
// must test for it first.
Module *module(CCHINST h) {
    if (h < 2 || h >= g_modules.size() || !g_modules[h].used)
        return nullptr;
    return &g_modules[h];
}

// Searches the libraries from the lowest handle up, comparing class names with case. The owner is
// written only on a match.
const CCMODEL *findModel(const char *cls, CCHINST *owner) {
    for (size_t i = 2; i < g_modules.size(); ++i)
        if (g_modules[i].used)
            for (const CCMODEL *m : g_modules[i].models)
                if (m->npszClassName && std::strcmp(m->npszClassName, cls) == 0) {
                    *owner = (CCHINST)i;
                    return m;
                }
    return nullptr;
}

std::string exeDir() {
    char buf[4096];
    // readlink adds no terminating zero, so one byte is held back for it.
    ssize_t n = readlink("/proc/self/exe", buf, sizeof buf - 1);
    if (n <= 0)
        return ".";
    buf[n] = 0;
    std::string s(buf);
    size_t p = s.rfind('/');
    // Cuts at the last slash: /opt/app/bin/run gives /opt/app/bin. A program directly under the
    // root gives an empty string, which still works because callers add a slash and the file name.
    return p == std::string::npos ? "." : s.substr(0, p);
}

// Counts up to the null entry that ends the list. A missing model or list counts as empty.
int16_t propCount(const CCMODEL *m) {
    int16_t n = 0;
    if (m && m->npproplist)
        while (m->npproplist[n])
            ++n;
    return n;
}

// Looks only at entries that encode a standard event number. Entries describing a model's own
// events are passed over and never match.
bool listsEvent(const CCMODEL *m, int16_t ev) {
    if (!m || !m->npeventlist)
        return false;
    for (int i = 0; m->npeventlist[i]; ++i)
        if (CC_IS_STD(m->npeventlist[i]) && CC_STD_NUMBER(m->npeventlist[i]) == ev)
            return true;
    return false;
}

// Rounds to the nearest pixel, with halves going away from zero for negative positions too.
int twipsToPx(intptr_t v) { return (int)std::lround((double)v / CC_TWIPS_PER_PIXEL); }

// Builds a new font from the stored font properties and swaps it in. With notify false the control
// gets no message, which CcCreateControl needs because WM_CREATE has not been sent yet.
void rebuildFont(Control &c, bool notify) {
    CCLOGFONT lf{};
    // Hundredths of a point become pixels at 96 per inch: 900 is 9 points, 9 * 96 / 72 = 12,
    // stored as -12. The minimum of 1 keeps a tiny size from rounding to height 0.
    lf.height = (int16_t)-std::max(1L, std::lround(c.sp.fontSize / 100.0 * 96.0 / 72.0));
    lf.weight = c.sp.bold ? 700 : 400;
    lf.italic = c.sp.italic;
    lf.underline = c.sp.under;
    lf.strikeOut = c.sp.strike;
    lf.charSet = 128;
    // The structure starts zeroed and the last byte is left out of the copy, so a name that is too
    // long is cut but still terminated.
    std::strncpy(lf.faceName, c.sp.fontName.c_str(), sizeof lf.faceName - 1);
    CCHGDI old = c.font;
    c.font = CcCreateFontIndirect(&lf);
    if (notify)
        CcSendMessage(c.hwnd, WM_SETFONT, c.font, 0);
    // The old font goes last, so the control has already been told about the new one when its
    // former handle dies.
    if (old)
        CcDeleteObject(old);
}

// Needs no message to the control, because the form procedure hands out the current brush anew on
// each WM_CTLCOLOR.
void rebuildBrush(Control &c) {
    if (c.brush)
        CcDeleteObject(c.brush);
    c.brush = CcCreateSolidBrush(c.sp.back);
}

// Combines the Visible property with the host mode. A model flagged invisible is hidden in mode 2
// only, and sp.visible stays untouched so the control shows again when the mode changes.
void applyVisibility(Control &c) {
    if (!c.widget)
        return;
    bool hidden = (c.model->fl & CC_MODEL_INVISIBLE) && g_hostMode == 2;
    c.widget->setVisible(c.sp.visible && !hidden);
}

// Returns a copy, so the text outlives the handle when the caller destroys it.
std::string textOfHsz(HSZ h) {
    auto it = g_strings.find(h);
    return it == g_strings.end() ? std::string() : it->second;
}

// The low byte of the flags is the property type. Text takes 4 bytes for a string handle, and
// other types take a 2-byte integer.
int dataWidth(int32_t fl) { return (fl & 0xFF) == CC_PT_TEXT ? 4 : 2; }

// Finds where a property element lives in the data block. The element counts only for array
// properties, and a negative one is treated as 0: offset 10, element 3 and width 2 give 16, which
// needs a block of at least 18 bytes. On false, where is left unset.
bool dataSlot(Control &c, const CCPROPINFO *p, int32_t element, uint8_t **where) {
    int w = dataWidth(p->fl);
    size_t off = p->offsetData + ((p->fl & CC_PF_ARRAY) ? (size_t)std::max(0, element) * w : 0);
    if (off + w > c.data.size())
        return false;
    *where = c.data.data() + off;
    return true;
}

// Drops the strings of one control slot and its serial counter, so the next control in that slot
// starts again at serial 1 and inherits no text.
void destroyStringsOf(uint16_t owner) {
    for (auto it = g_strings.begin(); it != g_strings.end();)
        if ((it->first >> 16) == owner)
            it = g_strings.erase(it);
        else
            ++it;
    g_strNext.erase(owner);
}

// Frees a module's slot with everything the library registered under it, so
// that the next library given this handle finds none of it.
void releaseModule(CCHINST hinst) {
    // The handle is saved first because the reset clears it. dlclose comes last, once the slot no
    // longer holds pointers into the library.
    void *h = g_modules[hinst].handle;
    forgetDialogs(hinst);
    forgetBitmaps(hinst);
    g_modules[hinst] = Module{};
    dlclose(h);
}

// Queues one dispatch on the Qt event loop for each post. The first to run empties the whole queue
// and later ones find nothing to do. Without an application object the messages wait until
// CcDispatchPosted is called directly.
void deliverPostedSoon() {
    if (QCoreApplication::instance())
        QMetaObject::invokeMethod(QCoreApplication::instance(), [] { CcDispatchPosted(); }, Qt::QueuedConnection);
}

} // namespace

// The pointer leads into g_wnds, which moves when newWnd has to grow it, so it must not be kept
// across calls that can create windows.
Wnd *wnd(CCHWND h) {
    if (h == 0 || h >= g_wnds.size() || g_wnds[h].kind == WndKind::Free)
        return nullptr;
    return &g_wnds[h];
}

// Reuses the lowest free slot before growing the table. Handles stop at 0xFFFF because WM_CTLCOLOR
// carries a window handle in the low word of lp; with no slot left the result is 0.
CCHWND newWnd(WndKind kind) {
    size_t i = 1;
    for (; i < g_wnds.size(); ++i)
        if (g_wnds[i].kind == WndKind::Free)
            break;
    if (i > 0xFFFF)
        return 0;
    if (i == g_wnds.size())
        g_wnds.emplace_back();
    g_wnds[i] = Wnd{};
    g_wnds[i].kind = kind;
    return (CCHWND)i;
}

void freeWnd(CCHWND h) {
    Wnd *w = wnd(h);
    if (!w)
        return;
    *w = Wnd{};
    // Messages still queued for it would reach the next window of this handle.
    g_posted.erase(std::remove_if(g_posted.begin(), g_posted.end(), [h](const Posted &p) { return p.hwnd == h; }),
                   g_posted.end());
}

// Sends an event to the handler and then to the widget, but only if the model lists it; otherwise
// the event is dropped silently.
void raiseEvent(HCTL h, int16_t event, const CCEVENTARGS &args) {
    Control *c = ctl(h);
    if (!c || !listsEvent(c->model, event))
        return;
    // The handler may destroy the control or move the slots, so everything needed is copied out
    // first. The QPointer also shows whether the widget survived the handler.
    QPointer<ControlWidget> w = c->widget;
    CCEVENTPROC proc = c->handler;
    void *user = c->user;
    if (proc)
        proc(h, event, &args, user);
    if (w)
        w->raiseHostEvent(event, args);
}

// The widget is recorded twice because window calls reach it through Wnd and property calls
// through Control. Visibility is applied at once, since it may have been set before there was a
// widget.
void setControlWidget(HCTL h, ControlWidget *w) {
    if (Control *c = ctl(h)) {
        c->widget = w;
        if (Wnd *win = wnd(c->hwnd))
            win->widget = w;
        applyVisibility(*c);
    }
}

// A report of geometry that is already stored is dropped. CcMoveWindow stores the numbers before
// it moves the widget, so its own move does not come back as a second one.
void widgetResized(CCHWND h, int x, int y, int cx, int cy) {
    Wnd *w = wnd(h);
    if (!w || (w->x == x && w->y == y && w->w == cx && w->h == cy))
        return;
    CcMoveWindow(h, x, y, cx, cy);
}

} // namespace cchost

using namespace cchost;

extern "C" {

/* ---- Libraries and models ---- */

CCHINST CcLoadControlLibrary(const char *file, int16_t fRuntime) {
    // Finds and opens the file, takes a slot, runs LIBMAIN if present, then VBINITCC, and succeeds
    // only if at least one model was registered. Failures return 0 and leave a text for
    // CcLoadError.
    return Guarded(0, [&]() -> CCHINST {
        g_loadError.clear();
        if (!file || !*file) {
            g_loadError = "no library name";
            return 0;
        }
        // A name with a slash is used as it stands. A bare name is tried beside the program, then
        // in the neighbouring lib directory, and last through the loader's own search.
        std::vector<std::string> tries;
        if (std::strchr(file, '/')) {
            tries.push_back(file);
        } else {
            std::string dir = exeDir();
            tries.push_back(dir + "/" + file);
            tries.push_back(dir + "/../lib/" + file);
            tries.push_back(file);
        }
        void *h = nullptr;
        std::string path;
        for (auto &t : tries) {
            // Built paths that do not exist are skipped. The name as given always goes to dlopen,
            // because a bare name can be found there without being a file in the current
            // directory.
            if (t != file && access(t.c_str(), F_OK) != 0)
                continue;
            // RTLD_NOW makes unresolved symbols fail here instead of at a later call. RTLD_LOCAL
            // keeps the symbols of one library from satisfying references in libraries loaded
            // later.
            h = dlopen(t.c_str(), RTLD_NOW | RTLD_LOCAL);
            if (h) {
                path = t;
                break;
            }
            g_loadError = dlerror();
        }
        if (!h) {
            if (g_loadError.empty())
                g_loadError = std::string(file) + ": not found";
            return 0;
        }
        // Checked before a slot is taken, so closing the handle is all the clean-up this failure
        // needs.
        auto init = (int16_t(*)(uint16_t, int16_t))dlsym(h, "VBINITCC");
        if (!init) {
            g_loadError = std::string(file) + ": no VBINITCC";
            dlclose(h);
            return 0;
        }
        size_t i = 2;
        for (; i < g_modules.size(); ++i)
            if (!g_modules[i].used)
                break;
        if (i == g_modules.size())
            g_modules.emplace_back();
        // The slot is filled before any library code runs, because RegisterControlModel accepts
        // only a handle whose slot is in use.
        Module &m = g_modules[i];
        m = Module{};
        m.used = true;
        m.handle = h;
        m.path = path;
        CCHINST hinst = (CCHINST)i;
        // LIBMAIN is optional, but if it exists a zero result ends the load.
        if (auto libmain = (int16_t(*)(CCHINST))dlsym(h, "LIBMAIN")) {
            if (!libmain(hinst)) {
                g_loadError = std::string(file) + ": library start failed";
                releaseModule(hinst);
                return 0;
            }
        }
        CCHINST prev = g_loading;
        g_loading = hinst;
        int16_t ok = init(CC_MODEL_VERSION, fRuntime);
        g_loading = prev;
        // The slot is indexed afresh because the init code may have loaded another library and
        // moved g_modules.
        if (!ok || g_modules[hinst].models.empty()) {
            g_loadError = std::string(file) + (ok ? ": no control model registered" : ": the library refused to load");
            // LIBEXIT must run before releaseModule, which closes the library holding its code.
            if (auto ex = (int16_t(*)())dlsym(h, "LIBEXIT"))
                ex();
            releaseModule(hinst);
            return 0;
        }
        return hinst;
    });
}

const char *CcLoadError(void) {
    // The pointer leads into g_loadError and is good only until the next load changes that text.
    return Guarded("", [&]() -> const char * {
        return g_loadError.c_str();
    });
}

void CcFreeControlLibrary(CCHINST hinst) {
    Guarded([&] {
        Module *m = module(hinst);
        if (!m)
            return;
        // Controls go first because WM_DESTROY is handled by code in this library. After that come
        // VBTERMCC, LIBEXIT and the closing of the file; closing earlier would leave calls into
        // code that may be unmapped.
        for (size_t i = 1; i < g_ctls.size(); ++i)
            if (g_ctls[i].used && g_ctls[i].hinst == hinst)
                CcDestroyControl((HCTL)(i << 16));
        void *h = m->handle;
        if (auto term = (void (*)())dlsym(h, "VBTERMCC"))
            term();
        if (auto ex = (int16_t(*)())dlsym(h, "LIBEXIT"))
            ex();
        releaseModule(hinst);
    });
}

int16_t RegisterControlModel(CCHINST hinst, const CCMODEL *model) {
    // Class names must be unique across all loaded libraries, since CcCreateControl finds a model
    // by name alone. A model made for a newer version than the host's is refused, while older ones
    // are accepted.
    return Guarded(0, [&]() -> int16_t {
        Module *m = module(hinst);
        if (!m || !model || !model->pctlproc || !model->npszClassName || model->usVersion > CC_MODEL_VERSION)
            return 0;
        CCHINST other = 0;
        if (const CCMODEL *dup = findModel(model->npszClassName, &other); dup && dup != model)
            return 0;
        // Registering the same model twice succeeds without a second entry.
        if (std::find(m->models.begin(), m->models.end(), model) == m->models.end())
            m->models.push_back(model);
        return 1;
    });
}

void *DerefControl(HCTL h) {
    // Gives null both for an unknown handle and for a model that asked for no extra bytes.
    return Guarded(nullptr, [&]() -> void * {
        Control *c = ctl(h);
        return c && !c->data.empty() ? c->data.data() : nullptr;
    });
}

int16_t GetHostMode(void) {
    return Guarded(0, [&]() -> int16_t {
        return g_hostMode;
    });
}

void CcSetHostMode(int16_t mode) {
    Guarded([&] {
        // Modes outside 1 to 3 are ignored. A valid one is applied to existing controls at once,
        // because mode 2 hides some models.
        if (mode < 1 || mode > 3)
            return;
        g_hostMode = mode;
        for (auto &c : g_ctls)
            if (c.used)
                applyVisibility(c);
    });
}

CCHINST GetHostInstance(void) {
    return Guarded(0, [&]() -> CCHINST {
        // The program's own handle, which CcGetModuleFileName resolves to the program path.
        return 1;
    });
}

int32_t SetErrorMessage(int32_t err, const char *text) {
    // Returns the number it was given, so a control procedure can record the error and return it
    // in one statement. CcCreateControl uses the text only when WM_CREATE returns the same number.
    return Guarded(err, [&]() -> int32_t {
        g_lastErrNum = err;
        g_lastErrText = text ? text : "";
        return err;
    });
}

int32_t CcGetModuleFileName(CCHINST hinst, char *buf, int32_t size) {
    return Guarded(0, [&]() -> int32_t {
        std::string s;
        if (hinst == 1) {
            // A name set with CcSetProgramFileName wins over the path read from /proc.
            if (!g_programFile.empty()) {
                s = g_programFile;
            } else {
                char p[4096];
                ssize_t n = readlink("/proc/self/exe", p, sizeof p - 1);
                if (n > 0)
                    s.assign(p, (size_t)n);
            }
        } else if (Module *m = module(hinst)) {
            s = m->path;
        }
        if (!buf || size <= 0)
            return 0;
        // Room is kept for the terminating zero: with size 8 at most 7 characters are copied. The
        // result counts the copied characters without the zero, and an unknown handle gives an
        // empty string and 0.
        int32_t n = std::min<int32_t>((int32_t)s.size(), size - 1);
        std::memcpy(buf, s.data(), (size_t)n);
        buf[n] = 0;
        return n;
    });
}

void CcSetProgramFileName(const char *path) {
    Guarded([&] {
        // Null clears the name, which brings back the path from /proc.
        g_programFile = path ? path : "";
    });
}

/* ---- Strings ---- */

HSZ CreateStringHandle(uint16_t owner, const char *text) {
    return Guarded(0, [&]() -> HSZ {
        // Serials run from 1 to 0xFFFF and then wrap to 1, so owner 3 gets 0x00030001 first and no
        // handle is ever 0. Going on from the last serial delays the reuse of freed handles. After
        // one full round without a free serial the result is 0.
        uint16_t &next = g_strNext[owner];
        for (int tries = 0; tries < 0xFFFF; ++tries) {
            next = (uint16_t)(next == 0xFFFF ? 1 : next + 1);
            HSZ h = ((HSZ)owner << 16) | next;
            if (!g_strings.count(h)) {
                g_strings[h] = text ? text : "";
                return h;
            }
        }
        return 0;
    });
}

void DestroyStringHandle(HSZ h) {
    Guarded([&] {
        g_strings.erase(h);
    });
}

const char *DerefStringHandle(HSZ h) {
    // An unknown handle reads as an empty string. A pointer to real text holds until that string
    // is destroyed.
    return Guarded("", [&]() -> const char * {
        auto it = g_strings.find(h);
        return it == g_strings.end() ? "" : it->second.c_str();
    });
}

char *LockStringHandle(HSZ h) {
    // Gives a writable pointer to the stored text, and null for an unknown handle where
    // DerefStringHandle gives an empty string. Writing must stay within the existing length, as
    // the string is not resized. No lock count is kept, so unlocking has nothing to undo.
    return Guarded(nullptr, [&]() -> char * {
        auto it = g_strings.find(h);
        return it == g_strings.end() ? nullptr : it->second.data();
    });
}

void UnlockStringHandle(HSZ) {
    Guarded([&] {
    });
}

int32_t CcStringCount(uint16_t owner) {
    // Walks the whole table, so the cost grows with the strings of all owners.
    return Guarded(0, [&]() -> int32_t {
        int32_t n = 0;
        for (auto &kv : g_strings)
            if ((kv.first >> 16) == owner)
                ++n;
        return n;
    });
}

/* ---- Windows ---- */

CCHWND CcCreateForm(CCWNDPROC proc) {
    return Guarded(0, [&]() -> CCHWND {
        // A null procedure is allowed: CcSendMessage then uses CcDefFormProc. The result is 0 when
        // the window table is full.
        CCHWND h = newWnd(WndKind::Form);
        if (Wnd *w = wnd(h))
            w->proc = proc;
        return h;
    });
}

intptr_t CcDefFormProc(CCHWND, uint16_t msg, uintptr_t wp, intptr_t lp) {
    return Guarded(0, [&]() -> intptr_t {
        // Here wp is the device context and the low word of lp is the control's window. The
        // colours are set in the context and the brush is returned, but the brush still belongs to
        // the control.
        if (msg == WM_CTLCOLOR) {
            Wnd *cw = wnd(CC_LOWORD(lp));
            Control *c = cw ? ctl(cw->ctl) : nullptr;
            if (!c)
                return 0;
            CcSetBkColor(wp, c->sp.back);
            CcSetTextColor(wp, c->sp.fore);
            return c->brush;
        }
        return 0;
    });
}

void CcDestroyWindow(CCHWND h) {
    Guarded([&] {
        Wnd *w = wnd(h);
        if (!w)
            return;
        // A control window is freed by CcDestroyControl together with its control, so nothing more
        // may be done with it here.
        if (w->kind == WndKind::Control) {
            CcDestroyControl(w->ctl);
            return;
        }
        // Controls on the form go before the form's own slot, so their parent still exists while
        // they handle WM_DESTROY. Looping by index stays valid if a handler changes g_ctls.
        for (size_t i = 1; i < g_ctls.size(); ++i)
            if (g_ctls[i].used) {
                Wnd *cw = wnd(g_ctls[i].hwnd);
                if (cw && cw->parent == h)
                    CcDestroyControl((HCTL)(i << 16));
            }
        freeWnd(h);
    });
}

CCHWND CcGetParent(CCHWND h) {
    return Guarded(0, [&]() -> CCHWND {
        Wnd *w = wnd(h);
        return w ? w->parent : 0;
    });
}

intptr_t CcSendMessage(CCHWND h, uint16_t msg, uintptr_t wp, intptr_t lp) {
    return Guarded(0, [&]() -> intptr_t {
        // Runs the receiver at once and returns its answer. A control's message goes to its
        // model's procedure, a form's to its own or the default one; an unknown window gives 0.
        Wnd *w = wnd(h);
        if (!w)
            return 0;
        if (w->kind == WndKind::Control) {
            Control *c = ctl(w->ctl);
            return c ? c->model->pctlproc(w->ctl, h, msg, wp, lp) : 0;
        }
        if (w->kind == WndKind::Form) {
            CCWNDPROC p = w->proc;
            return p ? p(h, msg, wp, lp) : CcDefFormProc(h, msg, wp, lp);
        }
        return w->proc ? w->proc(h, msg, wp, lp) : 0;
    });
}

int16_t CcPostMessage(CCHWND h, uint16_t msg, uintptr_t wp, intptr_t lp) {
    return Guarded(0, [&]() -> int16_t {
        // The hook sees each post, even one to a window that does not exist; such a post then
        // counts as successful but is not queued.
        if (g_postHook)
            g_postHook(h, msg, wp, lp, g_postUser);
        if (!wnd(h))
            return g_postHook ? 1 : 0;
        g_posted.push_back({h, msg, wp, lp});
        deliverPostedSoon();
        return 1;
    });
}

void CcSetPostHook(CCPOSTHOOK hook, void *user) {
    Guarded([&] {
        g_postHook = hook;
        g_postUser = user;
    });
}

int32_t CcDispatchPosted(void) {
    return Guarded(0, [&]() -> int32_t {
        int32_t n = 0;
        while (!g_posted.empty()) {
            // The message is copied and removed before it is sent, so a nested dispatch cannot
            // deliver it twice and freeWnd may edit the queue. Messages posted by handlers are
            // delivered in the same run.
            Posted p = g_posted.front();
            g_posted.pop_front();
            CcSendMessage(p.hwnd, p.msg, p.wp, p.lp);
            ++n;
        }
        return n;
    });
}

int16_t CcGetClientRect(CCHWND h, CCRECT *rc) {
    return Guarded(0, [&]() -> int16_t {
        Wnd *w = wnd(h);
        if (!w || !rc)
            return 0;
        *rc = {0, 0, w->w, w->h};
        return 1;
    });
}

int16_t CcMoveWindow(CCHWND h, int32_t x, int32_t y, int32_t cx, int32_t cy) {
    return Guarded(0, [&]() -> int16_t {
        Wnd *w = wnd(h);
        if (!w)
            return 0;
        // Negative sizes become 0, so the stored size is never negative.
        cx = std::max(0, cx);
        cy = std::max(0, cy);
        bool sized = w->w != cx || w->h != cy;
        w->x = x;
        w->y = y;
        w->w = cx;
        w->h = cy;
        // Copied now because setGeometry can run code that moves g_wnds or frees this window,
        // after which w would be stale.
        const bool isControl = w->kind == WndKind::Control;
        const HCTL owner = w->ctl;
        if (w->widget && w->widget->geometry() != QRect(x, y, cx, cy))
            w->widget->setGeometry(x, y, cx, cy);
        // Only a control whose size changed is told; a pure move sends no WM_SIZE. Either redraw
        // style is enough to repaint the whole control for a change in width or height.
        if (sized && isControl) {
            Control *c = ctl(owner);
            if (c && (c->model->fsClassStyle & (CC_CS_HREDRAW | CC_CS_VREDRAW)))
                CcInvalidateRect(h, nullptr, 1);
            CcSendMessage(h, WM_SIZE, 0, CC_MAKELONG(cx, cy));
        }
        return 1;
    });
}

int16_t CcInvalidateRect(CCHWND h, const CCRECT *, int16_t erase) {
    return Guarded(0, [&]() -> int16_t {
        Wnd *w = wnd(h);
        if (!w)
            return 0;
        // The rectangle is ignored and the whole window marked. An erase request sticks until
        // painting or validation, so a later call with erase 0 does not cancel it.
        w->invalid = true;
        w->erase = w->erase || erase;
        if (w->widget)
            w->widget->update();
        return 1;
    });
}

int16_t CcIsInvalid(CCHWND h, int16_t *erase) {
    return Guarded(0, [&]() -> int16_t {
        Wnd *w = wnd(h);
        if (!w)
            return 0;
        // Reading the state does not clear it; CcBeginPaint and CcValidateWindow do that.
        if (erase)
            *erase = w->erase;
        return w->invalid;
    });
}

void CcValidateWindow(CCHWND h) {
    Guarded([&] {
        if (Wnd *w = wnd(h))
            w->invalid = w->erase = false;
    });
}

int16_t CcShowWindow(CCHWND h, int16_t show) {
    return Guarded(0, [&]() -> int16_t {
        Wnd *w = wnd(h);
        if (!w)
            return 0;
        // Returns the previous state. The Visible property is not changed by this call, so
        // applyVisibility may later set the widget differently.
        int16_t was = w->visible;
        w->visible = show != 0;
        if (w->widget)
            w->widget->setVisible(w->visible);
        return was;
    });
}

int16_t CcSetFocus(CCHWND h) {
    return Guarded(0, [&]() -> int16_t {
        Wnd *w = wnd(h);
        if (!w)
            return 0;
        if (w->widget)
            w->widget->setFocus();
        return 1;
    });
}

CCHDC CcBeginPaint(CCHWND h, CCPAINTSTRUCT *ps) {
    return Guarded(0, [&]() -> CCHDC {
        Wnd *w = wnd(h);
        if (!w)
            return 0;
        // While paintDc is set, painting goes there; otherwise a null device context is made,
        // which CcEndPaint must delete.
        CCHDC dc = w->paintDc ? w->paintDc : newNullDc(h);
        if (ps) {
            ps->hdc = dc;
            ps->fErase = w->erase;
            ps->rcPaint = {0, 0, w->w, w->h};
        }
        // The flags are cleared before WM_ERASEBKGND is sent, so an invalidation made by that
        // handler is kept for the next paint. The copy is needed because the flag itself is gone
        // by then.
        bool erase = w->erase;
        w->invalid = w->erase = false;
        if (erase)
            CcSendMessage(h, WM_ERASEBKGND, dc, 0);
        return dc;
    });
}

void CcEndPaint(CCHWND h, const CCPAINTSTRUCT *ps) {
    Guarded([&] {
        Wnd *w = wnd(h);
        // Deletes the context only if CcBeginPaint made it. The window's paintDc belongs to
        // whoever set it. If the window has vanished meanwhile, the context is deleted as well.
        if (ps && ps->hdc && (!w || ps->hdc != w->paintDc))
            CcDeleteDC(ps->hdc);
    });
}

CCHDC CcGetDC(CCHWND h) {
    return Guarded(0, [&]() -> CCHDC {
        // Makes a new context on each call, so each one needs its own CcReleaseDC, which deletes
        // it.
        return wnd(h) ? newNullDc(h) : 0;
    });
}

int16_t CcReleaseDC(CCHWND, CCHDC hdc) {
    return Guarded(0, [&]() -> int16_t {
        return CcDeleteDC(hdc);
    });
}

/* ---- Controls ---- */

HCTL CcCreateControl(const char *cls, CCHWND parent, int32_t x, int32_t y, int32_t cx, int32_t cy) {
    return Guarded(0, [&]() -> HCTL {
        // Creation finds the model, takes a control slot and a window, fills both, then sends
        // WM_CREATE. Clearing the error first keeps an earlier failure from showing after a
        // success.
        g_createErr = 0;
        g_createText.clear();
        CCHINST hinst = 0;
        const CCMODEL *m = cls ? findModel(cls, &hinst) : nullptr;
        if (!m) {
            g_createErr = CC_ERR_CREATE;
            g_createText = std::string("no control class ") + (cls ? cls : "");
            return 0;
        }
        size_t i = 1;
        for (; i < g_ctls.size(); ++i)
            if (!g_ctls[i].used)
                break;
        // The slot number has to fit the high 16 bits of the handle.
        if (i > 0xFFFF) {
            g_createErr = CC_ERR_CREATE;
            g_createText = "too many controls";
            return 0;
        }
        if (i == g_ctls.size())
            g_ctls.emplace_back();
        HCTL h = (HCTL)(i << 16);
        // The window is taken before the slot is marked used, so running out of windows leaves the
        // control slot free.
        CCHWND hw = newWnd(WndKind::Control);
        if (!hw) {
            g_createErr = CC_ERR_CREATE;
            g_createText = "too many windows";
            return 0;
        }
        {
            // The reference lives only in this block. WM_CREATE may create further controls and
            // move g_ctls, so later code indexes the table again.
            Control &c = g_ctls[i];
            c = Control{};
            c.used = true;
            c.model = m;
            c.hinst = hinst;
            c.data.assign(m->cbCtlExtra, 0);
            c.hwnd = hw;
            std::string base = m->npszDefCtlName ? m->npszDefCtlName : "Control";
            c.sp.name = base + std::to_string(++g_nameCounters[base]);
            Wnd *w = wnd(hw);
            w->ctl = h;
            w->parent = parent;
            w->x = x;
            w->y = y;
            w->w = std::max(0, cx);
            w->h = std::max(0, cy);
            // Data-block defaults of numeric properties.
            for (int k = 0, n = propCount(m); k < n; ++k) {
                const CCPROPINFO *p = m->npproplist[k];
                // Defaults apply only to the model's own numeric properties kept in the data
                // block. A default of 0 needs no work because the block starts zeroed.
                if (CC_IS_STD(p) || (p->fl & 0xFF) == CC_PT_TEXT || !(p->fl & (CC_PF_GETDATA | CC_PF_SETDATA)) || !p->dataDefault)
                    continue;
                uint8_t *where;
                if (dataSlot(c, p, 0, &where)) {
                    int16_t v = (int16_t)p->dataDefault;
                    std::memcpy(where, &v, 2);
                }
            }
            // Font and brush exist before WM_CREATE, so the procedure can already ask for them.
            rebuildFont(c, false);
            rebuildBrush(c);
        }
        // Cleared so that the text read after a failure can only come from this WM_CREATE.
        g_lastErrNum = 0;
        g_lastErrText.clear();
        intptr_t r = m->pctlproc(h, hw, WM_CREATE, 0, 0);
        // Any nonzero answer refuses the creation and becomes the error code. Strings, font,
        // brush, slot and window are given back, and no WM_DESTROY is sent.
        if (r != 0) {
            g_createErr = (int32_t)r;
            g_createText = g_lastErrNum == r ? g_lastErrText : std::string();
            Control &c = g_ctls[i];
            destroyStringsOf((uint16_t)i);
            CcDeleteObject(c.font);
            CcDeleteObject(c.brush);
            c = Control{};
            freeWnd(hw);
            return 0;
        }
        CcSendMessage(hw, WM_SETFONT, g_ctls[i].font, 0);
        CcSendMessage(hw, WM_SIZE, 0, CC_MAKELONG(cx, cy));
        CcInvalidateRect(hw, nullptr, 1);
        return h;
    });
}

int32_t CcCreateError(char *buf, int32_t size) {
    return Guarded(0, [&]() -> int32_t {
        // The text is cut to fit and terminated. The code is returned even without a buffer, and
        // is 0 after a successful creation.
        if (buf && size > 0) {
            size_t n = std::min<size_t>(g_createText.size(), (size_t)size - 1);
            std::memcpy(buf, g_createText.data(), n);
            buf[n] = 0;
        }
        return g_createErr;
    });
}

void CcDestroyControl(HCTL h) {
    Guarded([&] {
        Control *c = ctl(h);
        if (!c)
            return;
        CCHWND hw = c->hwnd;
        // The widget is detached before WM_DESTROY, while the control still has its data, strings
        // and window for the procedure to use.
        if (c->widget)
            c->widget->detach();
        c->model->pctlproc(h, hw, WM_DESTROY, 0, 0);
        // The procedure may have destroyed the control itself, so the handle is checked again
        // before anything is freed.
        c = ctl(h);
        if (!c)
            return;
        destroyStringsOf((uint16_t)(h >> 16));
        CcDeleteObject(c->font);
        CcDeleteObject(c->brush);
        // Saved because the reset clears the slot's pointer. The widget is hidden last, when the
        // handle no longer leads to a control.
        QPointer<ControlWidget> w = c->widget;
        *c = Control{};
        freeWnd(hw);
        if (w)
            w->hide();
    });
}

CCHWND CcControlWindow(HCTL h) {
    return Guarded(0, [&]() -> CCHWND {
        Control *c = ctl(h);
        return c ? c->hwnd : 0;
    });
}

HCTL CcWindowControl(CCHWND hw) {
    return Guarded(0, [&]() -> HCTL {
        Wnd *w = wnd(hw);
        return w && w->kind == WndKind::Control ? w->ctl : 0;
    });
}

const CCMODEL *CcControlModel(HCTL h) {
    return Guarded(nullptr, [&]() -> const CCMODEL * {
        Control *c = ctl(h);
        return c ? c->model : nullptr;
    });
}

void CcSetEventHandler(HCTL h, CCEVENTPROC proc, void *user) {
    Guarded([&] {
        if (Control *c = ctl(h)) {
            c->handler = proc;
            c->user = user;
        }
    });
}

void CcPaintControl(HCTL h, CCHDC hdc) {
    Guarded([&] {
        Control *c = ctl(h);
        if (c && hdc)
            CcSendMessage(c->hwnd, CC_WM_PAINTDC, hdc, 0);
    });
}

intptr_t DefaultControlProc(HCTL h, CCHWND hw, uint16_t msg, uintptr_t wp, intptr_t lp) {
    return Guarded(0, [&]() -> intptr_t {
        Control *c = ctl(h);
        if (!c)
            return 0;
        // Turns message words into event arguments. Shift is 1, Control 2 and both 3. Coordinates
        // are read as signed 16-bit values, so 0xFFFF is -1, and are then scaled to twips.
        auto mouseArgs = [&](int16_t button) {
            CCEVENTARGS a{};
            a.button = button;
            a.shift = (int16_t)(((wp & CC_MK_SHIFT) ? 1 : 0) | ((wp & CC_MK_CONTROL) ? 2 : 0));
            a.x = (int16_t)CC_LOWORD(lp) * CC_TWIPS_PER_PIXEL;
            a.y = (int16_t)CC_HIWORD(lp) * CC_TWIPS_PER_PIXEL;
            return a;
        };
        switch (msg) {
        case WM_PAINT: {
            // The begin and end pair draws nothing but clears the invalid flags and sends any
            // pending erase.
            if (!wp) {
                CCPAINTSTRUCT ps;
                CcBeginPaint(hw, &ps);
                CcEndPaint(hw, &ps);
            }
            return 0;
        }
        case WM_ERASEBKGND:
            return 1;
        case WM_CTLCOLOR:
            // Passed up so the form can choose colours; CcDefFormProc answers with the control's
            // own.
            return CcSendMessage(CcGetParent(hw), WM_CTLCOLOR, wp, lp);
        case WM_GETFONT:
            return c->font;
        case WM_LBUTTONDOWN:
        case WM_RBUTTONDOWN:
        case WM_MBUTTONDOWN: {
            int16_t b = msg == WM_LBUTTONDOWN ? 1 : msg == WM_RBUTTONDOWN ? 2 : 4;
            c->pressed = true;
            raiseEvent(h, CC_EV_MOUSEDOWN, mouseArgs(b));
            return 0;
        }
        case WM_LBUTTONUP:
        case WM_RBUTTONUP:
        case WM_MBUTTONUP: {
            int16_t b = msg == WM_LBUTTONUP ? 1 : msg == WM_RBUTTONUP ? 2 : 4;
            raiseEvent(h, CC_EV_MOUSEUP, mouseArgs(b));
            // The MouseUp handler may have destroyed the control or moved its slot.
            c = ctl(h);
            if (!c)
                return 0;
            bool click = c->pressed;
            c->pressed = false;
            Wnd *w = wnd(hw);
            int x = (int16_t)CC_LOWORD(lp), y = (int16_t)CC_HIWORD(lp);
            // A click needs a press on this control and a release inside it: at width 100, x may
            // be 0 to 99. A release outside raises MouseUp alone.
            if (click && w && x >= 0 && y >= 0 && x < w->w && y < w->h)
                raiseEvent(h, CC_EV_CLICK, CCEVENTARGS{});
            return 0;
        }
        case WM_LBUTTONDBLCLK:
        case WM_RBUTTONDBLCLK:
        case WM_MBUTTONDBLCLK:
            // Clearing the flag keeps the release that ends a double-click from raising another
            // Click.
            c->pressed = false;
            raiseEvent(h, CC_EV_DBLCLICK, CCEVENTARGS{});
            return 0;
        case WM_MOUSEMOVE: {
            // Buttons held down are added up, so left and right together give 3.
            int16_t b = (int16_t)(((wp & CC_MK_LBUTTON) ? 1 : 0) | ((wp & CC_MK_RBUTTON) ? 2 : 0) | ((wp & CC_MK_MBUTTON) ? 4 : 0));
            raiseEvent(h, CC_EV_MOUSEMOVE, mouseArgs(b));
            return 0;
        }
        default:
            return 0;
        }
    });
}

/* ---- Properties ---- */

int16_t CcPropertyCount(HCTL h) {
    return Guarded(0, [&]() -> int16_t {
        Control *c = ctl(h);
        return c ? propCount(c->model) : 0;
    });
}

// Indexed by standard property number. A null entry marks a number without a name, which
// CcPropertyName reports as an empty string.
static const char *const kStdNames[26] = {
    "Name", "Index", "MousePointer", "BackColor", "ForeColor", "Left", "Top", "Width", "Height",
    "Enabled", "Visible", nullptr, "Caption", "FontName", "FontBold", "FontItalic",
    "FontStrikethru", "FontUnderline", "FontSize", nullptr, "DragMode", "DragIcon", "Tag",
    nullptr, nullptr, "hWnd"};

const char *CcPropertyName(HCTL h, int16_t index) {
    return Guarded(nullptr, [&]() -> const char * {
        Control *c = ctl(h);
        if (!c || index < 0 || index >= propCount(c->model))
            return nullptr;
        const CCPROPINFO *p = c->model->npproplist[index];
        if (CC_IS_STD(p)) {
            int n = CC_STD_NUMBER(p);
            return n >= 0 && n < 26 && kStdNames[n] ? kStdNames[n] : "";
        }
        return p->npszName;
    });
}

int16_t CcFindProperty(HCTL h, const char *name) {
    return Guarded(-1, [&]() -> int16_t {
        if (!name)
            return -1;
        for (int i = 0, n = CcPropertyCount(h); i < n; ++i) {
            // Names are compared without case, and the first match in the model's list wins.
            const char *pn = CcPropertyName(h, i);
            if (pn && strcasecmp(pn, name) == 0)
                return i;
        }
        return -1;
    });
}

int16_t CcFindStdProperty(HCTL h, int16_t number) {
    return Guarded(-1, [&]() -> int16_t {
        Control *c = ctl(h);
        if (!c)
            return -1;
        // Converts a standard number into a position in this model's list, the index that
        // CcSetProperty and CcGetProperty expect.
        for (int i = 0, n = propCount(c->model); i < n; ++i) {
            const CCPROPINFO *p = c->model->npproplist[i];
            if (CC_IS_STD(p) && CC_STD_NUMBER(p) == number)
                return i;
        }
        return -1;
    });
}

// For text properties v is a pointer to characters, with null meaning empty; for the others it is
// the number itself. Cases that return are finished, while the font cases break out to the shared
// rebuild at the end.
static int32_t setStd(HCTL h, Control &c, int n, intptr_t v) {
    CCHWND hw = c.hwnd;
    Wnd *w = wnd(hw);
    const char *text = v ? (const char *)v : "";
    switch (n) {
    case CC_STD_NAME: c.sp.name = text; return 0;
    case CC_STD_TAG: c.sp.tag = text; return 0;
    case CC_STD_INDEX: c.sp.index = (int)v; return 0;
    case CC_STD_MOUSEPOINTER: c.sp.mousePointer = (int)v; return 0;
    case CC_STD_DRAGMODE: c.sp.dragMode = (int)v; return 0;
    case CC_STD_DRAGICON: c.sp.dragIcon = (int)v; return 0;
    case CC_STD_BACKCOLOR:
        c.sp.back = (CCCOLOR)v & 0xFFFFFF;
        rebuildBrush(c);
        CcInvalidateRect(hw, nullptr, 1);
        return 0;
    case CC_STD_FORECOLOR:
        c.sp.fore = (CCCOLOR)v & 0xFFFFFF;
        CcInvalidateRect(hw, nullptr, 1);
        return 0;
    // Position and size change one value and pass the other three unchanged. Going through
    // CcMoveWindow also updates the widget and sends WM_SIZE when needed.
    case CC_STD_LEFT: CcMoveWindow(hw, twipsToPx(v), w->y, w->w, w->h); return 0;
    case CC_STD_TOP: CcMoveWindow(hw, w->x, twipsToPx(v), w->w, w->h); return 0;
    case CC_STD_WIDTH: CcMoveWindow(hw, w->x, w->y, twipsToPx(v), w->h); return 0;
    case CC_STD_HEIGHT: CcMoveWindow(hw, w->x, w->y, w->w, twipsToPx(v)); return 0;
    case CC_STD_ENABLED:
        c.sp.enabled = v != 0;
        if (c.widget)
            c.widget->setEnabled(c.sp.enabled);
        return 0;
    case CC_STD_VISIBLE:
        c.sp.visible = v != 0;
        applyVisibility(c);
        return 0;
    case CC_STD_CAPTION:
        // The control keeps its own caption, so nothing is stored in sp.
        CcSendMessage(hw, WM_SETTEXT, 0, (intptr_t)text);
        return 0;
    case CC_STD_FONTNAME: c.sp.fontName = text; break;
    case CC_STD_FONTBOLD: c.sp.bold = v != 0; break;
    case CC_STD_FONTITALIC: c.sp.italic = v != 0; break;
    case CC_STD_FONTSTRIKE: c.sp.strike = v != 0; break;
    case CC_STD_FONTUNDER: c.sp.under = v != 0; break;
    case CC_STD_FONTSIZE:
        if (v <= 0)
            return CC_ERR_NOPROP;
        c.sp.fontSize = (int)v;
        break;
    default:
        return CC_ERR_READONLY;
    }
    if (ctl(h))
        rebuildFont(c, true);
    return 0;
}

// Text comes back as a new string handle under the control's slot, which the caller should
// destroy. True is returned as -1, and positions and sizes are converted from pixels to twips.
static int32_t getStd(HCTL h, Control &c, int n, intptr_t *v) {
    Wnd *w = wnd(c.hwnd);
    uint16_t owner = (uint16_t)(h >> 16);
    auto b = [](bool x) { return (intptr_t)(x ? -1 : 0); };
    switch (n) {
    case CC_STD_NAME: *v = CreateStringHandle(owner, c.sp.name.c_str()); return 0;
    case CC_STD_TAG: *v = CreateStringHandle(owner, c.sp.tag.c_str()); return 0;
    case CC_STD_FONTNAME: *v = CreateStringHandle(owner, c.sp.fontName.c_str()); return 0;
    case CC_STD_INDEX: *v = c.sp.index; return 0;
    case CC_STD_MOUSEPOINTER: *v = c.sp.mousePointer; return 0;
    case CC_STD_DRAGMODE: *v = c.sp.dragMode; return 0;
    case CC_STD_DRAGICON: *v = c.sp.dragIcon; return 0;
    case CC_STD_BACKCOLOR: *v = c.sp.back; return 0;
    case CC_STD_FORECOLOR: *v = c.sp.fore; return 0;
    case CC_STD_LEFT: *v = (intptr_t)w->x * CC_TWIPS_PER_PIXEL; return 0;
    case CC_STD_TOP: *v = (intptr_t)w->y * CC_TWIPS_PER_PIXEL; return 0;
    case CC_STD_WIDTH: *v = (intptr_t)w->w * CC_TWIPS_PER_PIXEL; return 0;
    case CC_STD_HEIGHT: *v = (intptr_t)w->h * CC_TWIPS_PER_PIXEL; return 0;
    case CC_STD_ENABLED: *v = b(c.sp.enabled); return 0;
    case CC_STD_VISIBLE: *v = b(c.sp.visible); return 0;
    case CC_STD_FONTBOLD: *v = b(c.sp.bold); return 0;
    case CC_STD_FONTITALIC: *v = b(c.sp.italic); return 0;
    case CC_STD_FONTSTRIKE: *v = b(c.sp.strike); return 0;
    case CC_STD_FONTUNDER: *v = b(c.sp.under); return 0;
    case CC_STD_FONTSIZE: *v = c.sp.fontSize; return 0;
    case CC_STD_HWND: *v = (intptr_t)c.hwnd; return 0;
    case CC_STD_CAPTION: {
        intptr_t len = CcSendMessage(c.hwnd, WM_GETTEXTLENGTH, 0, 0);
        // One byte more than the reported length holds the terminating zero, so a caption of 5
        // characters gets 6. A negative length counts as 0.
        std::string buf((size_t)std::max<intptr_t>(0, len) + 1, '\0');
        CcSendMessage(c.hwnd, WM_GETTEXT, buf.size(), (intptr_t)buf.data());
        *v = CreateStringHandle(owner, buf.c_str());
        return 0;
    }
    default:
        return CC_ERR_NOPROP;
    }
}

int32_t CcSetProperty(HCTL h, int16_t index, int32_t element, intptr_t value) {
    return Guarded(CC_ERR_MEMORY, [&]() -> int32_t {
        Control *c = ctl(h);
        if (!c)
            return CC_ERR_NOCONTROL;
        if (index < 0 || index >= propCount(c->model))
            return CC_ERR_NOPROP;
        const CCPROPINFO *p = c->model->npproplist[index];
        if (CC_IS_STD(p))
            return setStd(h, *c, CC_STD_NUMBER(p), value);
        int32_t fl = p->fl;
        // A model's own property needs at least one way to be set: storing in the data block, a
        // message to the control, or both.
        if (!(fl & (CC_PF_SETDATA | CC_PF_SETMSG)))
            return CC_ERR_READONLY;
        if (fl & CC_PF_SETDATA) {
            uint8_t *where;
            if (dataSlot(*c, p, element, &where)) {
                if ((fl & 0xFF) == CC_PT_TEXT) {
                    // The block owns its string handle, so the old string is destroyed before the
                    // new handle replaces it. A handle of 0 means none was stored yet.
                    HSZ old;
                    std::memcpy(&old, where, 4);
                    if (old)
                        DestroyStringHandle(old);
                    HSZ nw = CreateStringHandle((uint16_t)(h >> 16), value ? (const char *)value : "");
                    std::memcpy(where, &nw, 4);
                } else {
                    // Any nonzero value for a boolean is stored as -1; other numbers keep their
                    // low 16 bits.
                    int16_t v = (fl & 0xFF) == CC_PT_BOOL ? (int16_t)(value ? -1 : 0) : (int16_t)value;
                    std::memcpy(where, &v, 2);
                }
            }
        }
        // The message follows the store, so the procedure can already read the new value in its
        // block. Its answer becomes the result of the call.
        if (fl & CC_PF_SETMSG) {
            if (fl & CC_PF_ARRAY) {
                // Array properties need the element as well, so both travel in a record on the
                // stack that is valid only during the call.
                CCPROPDATA rec{value, element};
                return (int32_t)CcSendMessage(c->hwnd, CC_WM_SETPROPERTY, (uintptr_t)index, (intptr_t)&rec);
            }
            return (int32_t)CcSendMessage(c->hwnd, CC_WM_SETPROPERTY, (uintptr_t)index, value);
        }
        return 0;
    });
}

int32_t CcGetProperty(HCTL h, int16_t index, int32_t element, intptr_t *value) {
    return Guarded(CC_ERR_MEMORY, [&]() -> int32_t {
        Control *c = ctl(h);
        if (!c)
            return CC_ERR_NOCONTROL;
        if (!value || index < 0 || index >= propCount(c->model))
            return CC_ERR_NOPROP;
        *value = 0;
        const CCPROPINFO *p = c->model->npproplist[index];
        if (CC_IS_STD(p))
            return getStd(h, *c, CC_STD_NUMBER(p), value);
        int32_t fl = p->fl;
        bool text = (fl & 0xFF) == CC_PT_TEXT;
        // The control is asked only when the value cannot be read from its data block; a property
        // with both flags is read directly.
        if ((fl & CC_PF_GETMSG) && !(fl & CC_PF_GETDATA)) {
            CCPROPDATA rec{0, element};
            int32_t r = (int32_t)CcSendMessage(c->hwnd, CC_WM_GETPROPERTY, (uintptr_t)index, (intptr_t)&rec);
            if (r)
                return r;
            *value = rec.value;
            return 0;
        }
        uint8_t *where;
        if (!dataSlot(*c, p, element, &where))
            return CC_ERR_WRITEONLY;
        if (text) {
            // The caller gets a new handle with a copy of the text, not the one in the block, so
            // destroying it leaves the property intact.
            HSZ s;
            std::memcpy(&s, where, 4);
            *value = CreateStringHandle((uint16_t)(h >> 16), DerefStringHandle(s));
        } else {
            int16_t v;
            std::memcpy(&v, where, 2);
            *value = v;
        }
        return 0;
    });
}

int32_t CcGetPropertyText(HCTL h, int16_t index, int32_t element, char *buf, int32_t size) {
    return Guarded(CC_ERR_MEMORY, [&]() -> int32_t {
        intptr_t v = 0;
        int32_t r = CcGetProperty(h, index, element, &v);
        // Emptied before the error check, so the buffer is a valid empty string on failure.
        if (buf && size > 0)
            buf[0] = 0;
        if (r)
            return r;
        // Meant for text properties, as the value is taken as a string handle. The text is copied
        // out before the temporary handle is destroyed, which saves the caller from doing so.
        std::string s = textOfHsz((HSZ)v);
        DestroyStringHandle((HSZ)v);
        if (buf && size > 0) {
            size_t n = std::min<size_t>(s.size(), (size_t)size - 1);
            std::memcpy(buf, s.data(), n);
            buf[n] = 0;
        }
        return 0;
    });
}

int32_t CcSetStdProperty(HCTL h, int16_t number, intptr_t value) {
    return Guarded(CC_ERR_MEMORY, [&]() -> int32_t {
        int16_t i = CcFindStdProperty(h, number);
        // A negative index has two causes, and the second lookup tells them apart: the control
        // exists without this property, or the handle is bad.
        return i < 0 ? (ctl(h) ? CC_ERR_NOPROP : CC_ERR_NOCONTROL) : CcSetProperty(h, i, 0, value);
    });
}

int32_t CcGetStdProperty(HCTL h, int16_t number, intptr_t *value) {
    return Guarded(CC_ERR_MEMORY, [&]() -> int32_t {
        int16_t i = CcFindStdProperty(h, number);
        // Text properties still return a handle here, which the caller must destroy after use.
        return i < 0 ? (ctl(h) ? CC_ERR_NOPROP : CC_ERR_NOCONTROL) : CcGetProperty(h, i, 0, value);
    });
}

} // extern "C"
