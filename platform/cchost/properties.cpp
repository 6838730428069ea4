// Property access, by list index and by standard number.
#include <strings.h>

#include <algorithm>
#include <cstring>
#include <string>

#include "hoststate.h"

using namespace hoststate;

extern "C" {

// Reads and writes control properties by their place in the model's list; the functions that take
// a standard number look up that place first. Standard properties go to setStd and getStd, which
// work on the stored values, the window or the widget. The model's own properties live in the
// control's data block, are handled by messages to its window, or both, as their flags say. Text
// comes back as a new string handle that the caller has to destroy, which CcGetPropertyText does
// for its callers.
int16_t CcPropertyCount(HCTL h) {
    return Guarded(0, [&]() -> int16_t {
        Control *c = ctl(h);
        return c ? propCount(c->model) : 0;
    });
}

// Indexed by standard number. Null marks a number without a name here, for which CcPropertyName
// gives an empty string.
static const char *const kStdNames[26] = {
    "Name",     "Index",      "MousePointer",   "BackColor",     "ForeColor", "Left",    "Top",
    "Width",    "Height",     "Enabled",        "Visible",       nullptr,     "Caption", "FontName",
    "FontBold", "FontItalic", "FontStrikethru", "FontUnderline", "FontSize",  nullptr,   "DragMode",
    "DragIcon", "Tag",        nullptr,          nullptr,         "hWnd"};

// Null means a bad handle or index, while an empty string means a listed standard property without
// a name in the table.
const char *CcPropertyName(HCTL h, int16_t index) {
    return Guarded(nullptr, [&]() -> const char * {
        Control *c = ctl(h);
        if (!c || index < 0 || index >= propCount(c->model)) return nullptr;
        const CCPROPINFO *p = c->model->npproplist[index];
        if (CC_IS_STD(p)) {
            int n = CC_STD_NUMBER(p);
            return n >= 0 && n < 26 && kStdNames[n] ? kStdNames[n] : "";
        }
        return p->npszName;
    });
}

// Ignores case and returns the first match, or -1 for no match, a null name or an unknown control.
int16_t CcFindProperty(HCTL h, const char *name) {
    return Guarded(-1, [&]() -> int16_t {
        if (!name) return -1;
        for (int i = 0, n = CcPropertyCount(h); i < n; ++i) {
            const char *pn = CcPropertyName(h, i);
            if (pn && strcasecmp(pn, name) == 0) return i;
        }
        return -1;
    });
}

// Turns a standard number into an index in this model's list. A standard property that the model
// does not list gives -1, so it cannot be reached this way.
int16_t CcFindStdProperty(HCTL h, int16_t number) {
    return Guarded(-1, [&]() -> int16_t {
        Control *c = ctl(h);
        if (!c) return -1;
        for (int i = 0, n = propCount(c->model); i < n; ++i) {
            const CCPROPINFO *p = c->model->npproplist[i];
            if (CC_IS_STD(p) && CC_STD_NUMBER(p) == number) return i;
        }
        return -1;
    });
}

// The meaning of v depends on n: a text pointer for name, tag, caption and font name, a number for
// the rest. Font cases break out to share one rebuild at the end; the others return at once.
static int32_t setStd(HCTL h, Control &c, int n, intptr_t v) {
    CCHWND hw = c.hwnd;
    Wnd *w = wnd(hw);
    // Formed for every property but read only in the text cases, so a number in v is not followed
    // as a pointer. Null counts as empty text.
    const char *text = v ? (const char *)v : "";
    switch (n) {
    case CC_STD_NAME: c.sp.name = text; return 0;
    case CC_STD_TAG: c.sp.tag = text; return 0;
    case CC_STD_INDEX: c.sp.index = (int)v; return 0;
    case CC_STD_MOUSEPOINTER: c.sp.mousePointer = (int)v; return 0;
    case CC_STD_DRAGMODE: c.sp.dragMode = (int)v; return 0;
    case CC_STD_DRAGICON: c.sp.dragIcon = (int)v; return 0;
    case CC_STD_BACKCOLOR:
        // Keeps the low 24 bits: 0x80FF00FF is stored as 0xFF00FF. The brush has to be rebuilt
        // before the repaint that uses it.
        c.sp.back = (CCCOLOR)v & 0xFFFFFF;
        rebuildBrush(c);
        CcInvalidateRect(hw, nullptr, 1);
        return 0;
    case CC_STD_FORECOLOR:
        c.sp.fore = (CCCOLOR)v & 0xFFFFFF;
        CcInvalidateRect(hw, nullptr, 1);
        return 0;
    // A move takes all four values, so the other three are passed as the window has them, in
    // pixels. The new one is rounded from twips, and getStd may therefore return a slightly
    // different number than was set.
    case CC_STD_LEFT: CcMoveWindow(hw, twipsToPx(v), w->y, w->w, w->h); return 0;
    case CC_STD_TOP: CcMoveWindow(hw, w->x, twipsToPx(v), w->w, w->h); return 0;
    case CC_STD_WIDTH: CcMoveWindow(hw, w->x, w->y, twipsToPx(v), w->h); return 0;
    case CC_STD_HEIGHT: CcMoveWindow(hw, w->x, w->y, w->w, twipsToPx(v)); return 0;
    case CC_STD_ENABLED:
        c.sp.enabled = v != 0;
        if (c.widget) c.widget->setEnabled(c.sp.enabled);
        return 0;
    case CC_STD_VISIBLE:
        c.sp.visible = v != 0;
        applyVisibility(c);
        return 0;
    // Not kept in sp: the window holds the caption, and getStd asks it back with WM_GETTEXT.
    case CC_STD_CAPTION: CcSendMessage(hw, WM_SETTEXT, 0, (intptr_t)text); return 0;
    case CC_STD_FONTNAME: c.sp.fontName = text; break;
    case CC_STD_FONTBOLD: c.sp.bold = v != 0; break;
    case CC_STD_FONTITALIC: c.sp.italic = v != 0; break;
    case CC_STD_FONTSTRIKE: c.sp.strike = v != 0; break;
    case CC_STD_FONTUNDER: c.sp.under = v != 0; break;
    case CC_STD_FONTSIZE:
        // Refused before anything is stored, so the old size and font stay.
        if (v <= 0) return CC_ERR_NOPROP;
        c.sp.fontSize = (int)v;
        break;
    // Catches the window handle, which getStd can read but no case here sets.
    default: return CC_ERR_READONLY;
    }
    if (ctl(h)) rebuildFont(c, true);
    return 0;
}

// Text results are new handles owned by this control's slot, and each read makes another one. They
// stay in g_strings until destroyed.
static int32_t getStd(HCTL h, Control &c, int n, intptr_t *v) {
    Wnd *w = wnd(c.hwnd);
    uint16_t owner = (uint16_t)(h >> 16);
    // True is -1, the same value CcSetProperty stores for the model's own booleans.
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
        // One byte more than the reported length for the terminator; a negative answer counts as
        // 0.
        std::string buf((size_t)std::max<intptr_t>(0, len) + 1, '\0');
        CcSendMessage(c.hwnd, WM_GETTEXT, buf.size(), (intptr_t)buf.data());
        *v = CreateStringHandle(owner, buf.c_str());
        return 0;
    }
    default: return CC_ERR_NOPROP;
    }
}

// With both set flags the data block is written first, so the control finds the new value there
// when the message arrives. The result of the message becomes the result of the call.
int32_t CcSetProperty(HCTL h, int16_t index, int32_t element, intptr_t value) {
    return Guarded(CC_ERR_MEMORY, [&]() -> int32_t {
        Control *c = ctl(h);
        if (!c) return CC_ERR_NOCONTROL;
        if (index < 0 || index >= propCount(c->model)) return CC_ERR_NOPROP;
        const CCPROPINFO *p = c->model->npproplist[index];
        // Standard properties leave before the flags are tested, and element plays no part for
        // them.
        if (CC_IS_STD(p)) return setStd(h, *c, CC_STD_NUMBER(p), value);
        int32_t fl = p->fl;
        if (!(fl & (CC_PF_SETDATA | CC_PF_SETMSG))) return CC_ERR_READONLY;
        if (fl & CC_PF_SETDATA) {
            uint8_t *where;
            if (dataSlot(*c, p, element, &where)) {
                if ((fl & 0xFF) == CC_PT_TEXT) {
                    HSZ old;
                    // Copied bytewise because an offset in the data block need not be aligned for
                    // the type.
                    std::memcpy(&old, where, 4);
                    // The slot owns its handle, so the old text is released when replaced. Zero
                    // means that none was stored yet, as CreateStringHandle does not give out 0
                    // for a string.
                    if (old) DestroyStringHandle(old);
                    HSZ nw = CreateStringHandle((uint16_t)(h >> 16), value ? (const char *)value : "");
                    std::memcpy(where, &nw, 4);
                } else {
                    // Any nonzero boolean becomes -1. Other values keep their low 16 bits, so
                    // 70000 is stored as 4464.
                    int16_t v = (fl & 0xFF) == CC_PT_BOOL ? (int16_t)(value ? -1 : 0) : (int16_t)value;
                    std::memcpy(where, &v, 2);
                }
            }
        }
        if (fl & CC_PF_SETMSG) {
            if (fl & CC_PF_ARRAY) {
                // The message has one place for a value, so an array property sends the address of
                // a record with value and element. It lives on the stack and is gone once the send
                // returns.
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
        if (!c) return CC_ERR_NOCONTROL;
        if (!value || index < 0 || index >= propCount(c->model)) return CC_ERR_NOPROP;
        *value = 0;
        const CCPROPINFO *p = c->model->npproplist[index];
        if (CC_IS_STD(p)) return getStd(h, *c, CC_STD_NUMBER(p), value);
        int32_t fl = p->fl;
        bool text = (fl & 0xFF) == CC_PT_TEXT;
        // The control is asked only if the data flag is absent; with both get flags the data block
        // answers and no message is sent.
        if ((fl & CC_PF_GETMSG) && !(fl & CC_PF_GETDATA)) {
            CCPROPDATA rec{0, element};
            int32_t r = (int32_t)CcSendMessage(c->hwnd, CC_WM_GETPROPERTY, (uintptr_t)index, (intptr_t)&rec);
            if (r) return r;
            *value = rec.value;
            return 0;
        }
        uint8_t *where;
        if (!dataSlot(*c, p, element, &where)) return CC_ERR_WRITEONLY;
        if (text) {
            // The caller receives a copy under a new handle and may destroy it without touching
            // the stored text.
            HSZ s;
            std::memcpy(&s, where, 4);
            *value = CreateStringHandle((uint16_t)(h >> 16), DerefStringHandle(s));
        } else {
            // Read as signed, so stored bits 0xFFFF come back as -1.
            int16_t v;
            std::memcpy(&v, where, 2);
            *value = v;
        }
        return 0;
    });
}

// For text properties only: the value read is taken as a string handle, and that handle is
// destroyed after use.
int32_t CcGetPropertyText(HCTL h, int16_t index, int32_t element, char *buf, int32_t size) {
    return Guarded(CC_ERR_MEMORY, [&]() -> int32_t {
        intptr_t v = 0;
        int32_t r = CcGetProperty(h, index, element, &v);
        // Emptied before the error check, so the buffer holds a valid string on failure too.
        if (buf && size > 0) buf[0] = 0;
        if (r) return r;
        // The text has to be copied out before the next line destroys the handle.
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
        // An index of -1 has two causes; looking up the control again tells an unknown handle from
        // a property the model does not list.
        return i < 0 ? (ctl(h) ? CC_ERR_NOPROP : CC_ERR_NOCONTROL) : CcSetProperty(h, i, 0, value);
    });
}

// Leaves *value untouched when the property is not listed, while CcGetProperty zeroes it before
// reading.
int32_t CcGetStdProperty(HCTL h, int16_t number, intptr_t *value) {
    return Guarded(CC_ERR_MEMORY, [&]() -> int32_t {
        int16_t i = CcFindStdProperty(h, number);
        return i < 0 ? (ctl(h) ? CC_ERR_NOPROP : CC_ERR_NOCONTROL) : CcGetProperty(h, i, 0, value);
    });
}

}  // extern "C"
