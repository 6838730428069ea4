// The host's shared state and the helpers over it.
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

#include "hoststate.h"

namespace hoststate {

// Holds the tables behind the host's integer handles for modules, controls, strings and windows,
// and the lookups that turn a handle into a table entry. Lookups check the range and a used mark
// and give null otherwise, so callers test the result and not the handle. Slots are reused:
// releaseModule and freeWnd reset a slot and drop what was recorded under its handle. Other
// helpers derive fonts, brushes and visibility from a control's stored properties. The tables are
// vectors, so a pointer into one goes stale when it grows.
std::vector<Module> g_modules(2);
CCHINST g_loading = 0;
std::string g_loadError;
int16_t g_hostMode = 1;
std::string g_programFile;
std::vector<Control> g_ctls(1);
std::map<std::string, int> g_nameCounters;
int32_t g_createErr = 0;
std::string g_createText;
int32_t g_lastErrNum = 0;
std::string g_lastErrText;
std::map<HSZ, std::string> g_strings;
std::map<uint16_t, uint16_t> g_strNext;
std::vector<Wnd> g_wnds(1);
std::deque<Posted> g_posted;
CCPOSTHOOK g_postHook = nullptr;
void *g_postUser = nullptr;

// The slot number sits in the high 16 bits and the low 16 must be zero: 0x00030000 is slot 3,
// while 0x00030001 gives null. Slot 0 is reserved so that handle 0 can mean no control.
Control *ctl(HCTL h) {
    uint32_t i = h >> 16;
    if ((h & 0xFFFF) != 0 || i == 0 || i >= g_ctls.size() || !g_ctls[i].used) return nullptr;
    return &g_ctls[i];
}

// Handles 0 and 1 give null here, so code that also accepts the program's own handle must test for
// 1 first, as CcGetModuleFileName does.
Module *module(CCHINST h) {
    if (h < 2 || h >= g_modules.size() || !g_modules[h].used) return nullptr;
    return &g_modules[h];
}

// Class names are compared with case. Writes *owner only on a match.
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
    // readlink adds no terminator, so one byte is held back for the null written below.
    ssize_t n = readlink("/proc/self/exe", buf, sizeof buf - 1);
    if (n <= 0) return ".";
    buf[n] = 0;
    std::string s(buf);
    size_t p = s.rfind('/');
    return p == std::string::npos ? "." : s.substr(0, p);
}

int16_t propCount(const CCMODEL *m) {
    int16_t n = 0;
    if (m && m->npproplist)
        while (m->npproplist[n]) ++n;
    return n;
}

// Matches standard events only; an event of the model's own is passed over even if its number
// equals ev.
bool listsEvent(const CCMODEL *m, int16_t ev) {
    if (!m || !m->npeventlist) return false;
    for (int i = 0; m->npeventlist[i]; ++i)
        if (CC_IS_STD(m->npeventlist[i]) && CC_STD_NUMBER(m->npeventlist[i]) == ev) return true;
    return false;
}

int twipsToPx(intptr_t v) { return (int)std::lround((double)v / CC_TWIPS_PER_PIXEL); }

void rebuildFont(Control &c, bool notify) {
    CCLOGFONT lf{};
    // Hundredths of a point to pixels at 96 dpi: 900 is 9 points, which gives 12 pixels and a
    // height of -12. The floor of 1 keeps a tiny size from becoming height 0.
    lf.height = (int16_t)-std::max(1L, std::lround(c.sp.fontSize / 100.0 * 96.0 / 72.0));
    lf.weight = c.sp.bold ? 700 : 400;
    lf.italic = c.sp.italic;
    lf.underline = c.sp.under;
    lf.strikeOut = c.sp.strike;
    lf.charSet = 128;
    std::strncpy(lf.faceName, c.sp.fontName.c_str(), sizeof lf.faceName - 1);
    // The old font is deleted last, after the window has been told of the new one, so that the
    // message does not leave it with a deleted handle.
    CCHGDI old = c.font;
    c.font = CcCreateFontIndirect(&lf);
    if (notify) CcSendMessage(c.hwnd, WM_SETFONT, c.font, 0);
    if (old) CcDeleteObject(old);
}

void rebuildBrush(Control &c) {
    if (c.brush) CcDeleteObject(c.brush);
    c.brush = CcCreateSolidBrush(c.sp.back);
}

void applyVisibility(Control &c) {
    if (!c.widget) return;
    // Mode 2 hides such models without touching sp.visible, so the stored setting takes effect
    // again in the other modes.
    bool hidden = (c.model->fl & CC_MODEL_INVISIBLE) && g_hostMode == 2;
    c.widget->setVisible(c.sp.visible && !hidden);
}

// Returns a copy, so the caller may destroy the handle straight afterwards.
std::string textOfHsz(HSZ h) {
    auto it = g_strings.find(h);
    return it == g_strings.end() ? std::string() : it->second;
}

int dataWidth(int32_t fl) { return (fl & 0xFF) == CC_PT_TEXT ? 4 : 2; }

bool dataSlot(Control &c, const CCPROPINFO *p, int32_t element, uint8_t **where) {
    int w = dataWidth(p->fl);
    // Element 3 of a 2-byte array at offset 10 starts at 16 and needs 18 bytes of data. Negative
    // elements count as 0.
    size_t off = p->offsetData + ((p->fl & CC_PF_ARRAY) ? (size_t)std::max(0, element) * w : 0);
    if (off + w > c.data.size()) return false;
    *where = c.data.data() + off;
    return true;
}

void destroyStringsOf(uint16_t owner) {
    for (auto it = g_strings.begin(); it != g_strings.end();)
        if ((it->first >> 16) == owner) it = g_strings.erase(it);
        else ++it;
    // Dropping the counter makes the next owner with this number start again at 1.
    g_strNext.erase(owner);
}

// Frees a module's slot with everything the library registered under it, so
// that the next library given this handle finds none of it.
void releaseModule(CCHINST hinst) {
    // Taken out first because resetting the slot wipes it; dlclose then runs when the slot no
    // longer lists the library's models.
    void *h = g_modules[hinst].handle;
    forgetDialogs(hinst);
    forgetBitmaps(hinst);
    g_modules[hinst] = Module{};
    dlclose(h);
}

// Queued, so delivery waits for the event loop and does not run inside the caller. Without an
// application object nothing is scheduled.
void deliverPostedSoon() {
    if (QCoreApplication::instance())
        QMetaObject::invokeMethod(
            QCoreApplication::instance(), [] { CcDispatchPosted(); }, Qt::QueuedConnection);
}

}  // namespace hoststate

namespace cchost {

using namespace hoststate;

Wnd *wnd(CCHWND h) {
    if (h == 0 || h >= g_wnds.size() || g_wnds[h].kind == WndKind::Free) return nullptr;
    return &g_wnds[h];
}

CCHWND newWnd(WndKind kind) {
    size_t i = 1;
    for (; i < g_wnds.size(); ++i)
        if (g_wnds[i].kind == WndKind::Free) break;
    // Window handles have to fit in 16 bits; 0 reports a full table.
    if (i > 0xFFFF) return 0;
    if (i == g_wnds.size()) g_wnds.emplace_back();
    g_wnds[i] = Wnd{};
    g_wnds[i].kind = kind;
    return (CCHWND)i;
}

void freeWnd(CCHWND h) {
    Wnd *w = wnd(h);
    if (!w) return;
    *w = Wnd{};
    // Messages still queued for it would reach the next window of this handle.
    g_posted.erase(std::remove_if(g_posted.begin(), g_posted.end(), [h](const Posted &p) { return p.hwnd == h; }),
                   g_posted.end());
}

void raiseEvent(HCTL h, int16_t event, const CCEVENTARGS &args) {
    Control *c = ctl(h);
    if (!c || !listsEvent(c->model, event)) return;
    // Copied out before the handler runs, since it may destroy the control or make g_ctls grow.
    // The QPointer turns null if the widget is deleted meanwhile.
    QPointer<ControlWidget> w = c->widget;
    CCEVENTPROC proc = c->handler;
    void *user = c->user;
    if (proc) proc(h, event, &args, user);
    if (w) w->raiseHostEvent(event, args);
}

void setControlWidget(HCTL h, ControlWidget *w) {
    if (Control *c = ctl(h)) {
        c->widget = w;
        if (Wnd *win = wnd(c->hwnd)) win->widget = w;
        applyVisibility(*c);
    }
}

void widgetResized(CCHWND h, int x, int y, int cx, int cy) {
    Wnd *w = wnd(h);
    // Geometry that matches the record stops here, so a resize the host itself made is not sent
    // round again.
    if (!w || (w->x == x && w->y == y && w->w == cx && w->h == cy)) return;
    CcMoveWindow(h, x, y, cx, cy);
}

}  // namespace cchost
