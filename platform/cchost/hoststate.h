// State the host's sources share: loaded libraries, controls, strings,
// windows and posted messages, and the helpers over them.
#ifndef QUORVANE_CCHOST_HOSTSTATE_H
#define QUORVANE_CCHOST_HOSTSTATE_H

#include <QPointer>

#include <cstdint>
#include <deque>
#include <map>
#include <string>
#include <vector>

#include "ccint.h"
#include "cchost_qt.h"

namespace hoststate {

using namespace cchost;

// Declares the records shared by the host's sources, and the lookups over them. Library, control
// and window handles lead to slots in vectors, where a used mark or kind tells a live slot from a
// free one. A control ties a library's model to its window, widget and data block, while strings
// live in a map keyed by handle and posted messages wait in a queue.
struct Module {
    bool used = false;
    void *handle = nullptr;
    std::string path;
    std::vector<const CCMODEL *> models;
};
extern std::vector<Module> g_modules;  // 0 none, 1 the program
extern CCHINST g_loading;
extern std::string g_loadError;
extern int16_t g_hostMode;
extern std::string g_programFile;

// Standard property values that the host stores itself. Position, size and caption are absent
// because setStd and getStd go to the window for them.
struct StdProps {
    std::string name, tag, fontName;
    int index = 0, mousePointer = 0, dragMode = 0, dragIcon = 0;
    CCCOLOR back = CC_RGB(255, 255, 255), fore = 0;
    bool enabled = true, visible = true;
    bool bold = false, italic = false, strike = false, under = false;
    int fontSize = 900;  // 1/100 point
};

struct Control {
    bool used = false;
    const CCMODEL *model = nullptr;
    CCHINST hinst = 0;
    // Holds the model's own properties at their offsetData: a 4-byte string handle for text, a
    // 16-bit integer for the rest.
    std::vector<uint8_t> data;
    CCHWND hwnd = 0;
    StdProps sp;
    // Owned by the control; rebuildFont and rebuildBrush delete the object they replace.
    CCHGDI font = 0, brush = 0;
    CCEVENTPROC handler = nullptr;
    void *user = nullptr;
    // Turns null by itself when Qt deletes the widget, so a null test is enough before use.
    QPointer<ControlWidget> widget;
    bool pressed = false;
};
extern std::vector<Control> g_ctls;
extern std::map<std::string, int> g_nameCounters;

extern int32_t g_createErr;
extern std::string g_createText;
extern int32_t g_lastErrNum;
extern std::string g_lastErrText;

extern std::map<HSZ, std::string> g_strings;
// Last number given out for each owner; CreateStringHandle goes on from here.
extern std::map<uint16_t, uint16_t> g_strNext;

extern std::vector<Wnd> g_wnds;

struct Posted {
    CCHWND hwnd;
    uint16_t msg;
    uintptr_t wp;
    intptr_t lp;
};
extern std::deque<Posted> g_posted;
extern CCPOSTHOOK g_postHook;
extern void *g_postUser;

Control *ctl(HCTL h);
Module *module(CCHINST h);
const CCMODEL *findModel(const char *cls, CCHINST *owner);
std::string exeDir();
int16_t propCount(const CCMODEL *m);
bool listsEvent(const CCMODEL *m, int16_t ev);
int twipsToPx(intptr_t v);
void rebuildFont(Control &c, bool notify);
void rebuildBrush(Control &c);
void applyVisibility(Control &c);
std::string textOfHsz(HSZ h);
int dataWidth(int32_t fl);
bool dataSlot(Control &c, const CCPROPINFO *p, int32_t element, uint8_t **where);
void destroyStringsOf(uint16_t owner);
void releaseModule(CCHINST hinst);
void deliverPostedSoon();

}  // namespace hoststate

#endif
