/* The custom-control host (libcchost.so): what control libraries call, what
 * hosts (the designer, layout programs, tests) call, and the device-context
 * layer the controls draw with.
 *
 * A C header: a layout program in C needs this header and libcchost.so only,
 * and no Qt application of its own (see the dialog services below). It is
 * installed in include/quorvane/, the package's include folder:
 *   #include "cchost.h"        with -I PREFIX/include/quorvane or Quorvane::cchost
 *
 * Handles are small table indexes handed out by the host, never pointers:
 *   HCTL    control; its upper 16 bits name the control (owner of its strings)
 *   HSZ     host string; upper 16 bits are the owner given at creation
 *   CCHWND  window (host form or control window); fits in 16 bits
 *   CCHDC   device context
 *   CCHGDI  pen, brush, font or bitmap (16 bits, as kept in data blocks)
 *   CCHINST module instance: 1 is the running program, libraries from 2
 * Message parameters are widened: wParam uintptr_t, lParam intptr_t.
 * Geometry seen by host callers (standard properties, event arguments) is in
 * twips, CC_TWIPS_PER_PIXEL to a pixel; inside a control everything is pixels.
 * Coordinates follow the usual raster conventions: a rectangle's right and
 * bottom edges are exclusive. Texts are Shift-JIS bytes, NUL-terminated. */
#ifndef QUORVANE_CCHOST_H
#define QUORVANE_CCHOST_H

#include <stddef.h>
#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

typedef uint32_t HCTL;
typedef uint32_t HSZ;
typedef uintptr_t CCHWND;
typedef uintptr_t CCHDC;
typedef uint16_t CCHGDI;
typedef uint16_t CCHINST;
typedef uint32_t CCCOLOR; /* 0x00BBGGRR */

#define CC_RGB(r, g, b) \
    ((CCCOLOR)(((uint32_t)(uint8_t)(r)) | ((uint32_t)(uint8_t)(g) << 8) | ((uint32_t)(uint8_t)(b) << 16)))
#define CC_RED(c) ((int)((c)&0xFF))
#define CC_GREEN(c) ((int)(((c) >> 8) & 0xFF))
#define CC_BLUE(c) ((int)(((c) >> 16) & 0xFF))
#define CC_LOWORD(l) ((uint16_t)((uintptr_t)(l)&0xFFFF))
#define CC_HIWORD(l) ((uint16_t)(((uintptr_t)(l) >> 16) & 0xFFFF))
#define CC_MAKELONG(lo, hi) ((intptr_t)(uint32_t)(((uint32_t)(uint16_t)(lo)) | ((uint32_t)(uint16_t)(hi) << 16)))

#define CC_TWIPS_PER_PIXEL 15

typedef struct CCRECT {
    int32_t left, top, right, bottom;
} CCRECT;
typedef struct CCPOINT {
    int32_t x, y;
} CCPOINT;
typedef struct CCSIZE {
    int32_t cx, cy;
} CCSIZE;

/* ---- Messages ---------------------------------------------------------- */
enum {
    WM_CREATE = 0x0001,
    WM_DESTROY = 0x0002,
    WM_SIZE = 0x0005,    /* lParam: width | height << 16 (pixels) */
    WM_SETTEXT = 0x000C, /* lParam: const char* */
    WM_GETTEXT = 0x000D, /* wParam: buffer size; lParam: char* */
    WM_GETTEXTLENGTH = 0x000E,
    WM_PAINT = 0x000F,      /* wParam: a CCHDC to paint into, or 0 */
    WM_ERASEBKGND = 0x0014, /* wParam: CCHDC */
    WM_CTLCOLOR = 0x0019,   /* wParam: CCHDC; lParam: window | type << 16 */
    WM_SETFONT = 0x0030,    /* wParam: font (CCHGDI); lParam: redraw */
    WM_GETFONT = 0x0031,
    WM_INITDIALOG = 0x0110, /* dialog procedures: lParam the caller's value */
    WM_COMMAND = 0x0111,    /* wParam: id; lParam: window | notify << 16 */
    WM_MOUSEMOVE = 0x0200,  /* wParam: CC_MK_* keys; lParam: x | y << 16 */
    WM_LBUTTONDOWN = 0x0201,
    WM_LBUTTONUP = 0x0202,
    WM_LBUTTONDBLCLK = 0x0203,
    WM_RBUTTONDOWN = 0x0204,
    WM_RBUTTONUP = 0x0205,
    WM_RBUTTONDBLCLK = 0x0206,
    WM_MBUTTONDOWN = 0x0207,
    WM_MBUTTONUP = 0x0208,
    WM_MBUTTONDBLCLK = 0x0209,
    CC_WM_GETPROPERTY = 0x1003, /* wParam: property index; lParam: CCPROPDATA* */
    CC_WM_SETPROPERTY = 0x1005, /* wParam: index; lParam: the value, or CCPROPDATA* for arrays */
    CC_WM_PAINTDC = 0x1014      /* wParam: CCHDC */
};
enum { CC_MK_LBUTTON = 1, CC_MK_RBUTTON = 2, CC_MK_SHIFT = 4, CC_MK_CONTROL = 8, CC_MK_MBUTTON = 0x10 };
enum { CC_EN_SETFOCUS = 0x0100, CC_BN_CLICKED = 0 };

/* Record of a property read (0x1003) and of an array element assignment
 * (0x1005 with CC_PF_ARRAY): value first, the 32-bit element index 8 bytes in. */
typedef struct CCPROPDATA {
    intptr_t value;
    int32_t index;
} CCPROPDATA;

/* ---- Model ------------------------------------------------------------- */
typedef intptr_t (*CCCTLPROC)(HCTL, CCHWND, uint16_t msg, uintptr_t wp, intptr_t lp);

/* Property flags: low byte the type. */
enum {
    CC_PT_TEXT = 1,
    CC_PT_INT16 = 2,
    CC_PT_BOOL = 4,
    CC_PF_ARRAY = 0x100,
    CC_PF_SETDATA = 0x200,   /* the host stores an assignment in the data block */
    CC_PF_SETMSG = 0x400,    /* an assignment is sent as 0x1005 (after any store) */
    CC_PF_NOSHOW = 0x800,    /* hidden from design-time property lists */
    CC_PF_GETDATA = 0x2000,  /* the host reads the data block; wins over GETMSG */
    CC_PF_GETMSG = 0x4000,   /* a read is sent as 0x1003 */
    CC_PF_SAVEDATA = 0x10000 /* saved with the form */
};

#pragma pack(push, 1)
typedef struct CCPROPINFO {
    const char *npszName;
    int32_t fl;
    uint8_t offsetData;
    uint8_t infoData;
    int32_t dataDefault;
    const char *npszEnumList;
    uint8_t enumMax;
} CCPROPINFO;

typedef struct CCEVENTINFO {
    const char *npszName;
    int16_t cParms;
} CCEVENTINFO;

/* Model flags (the host's meaning). */
enum {
    CC_MODEL_NOFOCUS = 0x02,  /* never takes the keyboard focus */
    CC_MODEL_GRAPHIC = 0x04,  /* draws a picture: no background erase of its own */
    CC_MODEL_INVISIBLE = 0x80 /* not shown while the program runs (host mode 2) */
};
enum { CC_CS_VREDRAW = 1, CC_CS_HREDRAW = 2 }; /* class style: redraw on size change */

typedef struct CCMODEL {
    uint16_t usVersion; /* CC_MODEL_VERSION */
    int32_t fl;
    CCCTLPROC pctlproc;
    int16_t fsClassStyle;
    int32_t flWndStyle;
    uint16_t cbCtlExtra; /* data block size */
    uint16_t idBmpPalette;
    const char *npszDefCtlName;
    const char *npszClassName;
    const char *npszParentClassName;
    const CCPROPINFO *const *npproplist;   /* 0-ended */
    const CCEVENTINFO *const *npeventlist; /* 0-ended */
    uint8_t nDefProp;
    uint8_t nDefEvent;
    uint8_t nValueProp; /* 0xFF: none */
} CCMODEL;
#pragma pack(pop)
#define CC_MODEL_VERSION 0x0200

/* ~n in a list names the host's standard property or event n. */
#define CC_STDPROP(n) ((const CCPROPINFO *)~(uintptr_t)(n))
#define CC_STDEVENT(n) ((const CCEVENTINFO *)~(uintptr_t)(n))
#define CC_IS_STD(p) ((uintptr_t)(p) >= ~(uintptr_t)0xFF)
#define CC_STD_NUMBER(p) ((int)~(uintptr_t)(p))

/* Standard properties. The host stores these itself, per control.
 *  0 Name (text)          1 Index (int)         2 MousePointer (int)
 *  3 BackColor (CCCOLOR)  4 ForeColor (CCCOLOR) 5 Left (twips)
 *  6 Top (twips)          7 Width (twips)       8 Height (twips)
 *  9 Enabled (bool)      10 Visible (bool)     12 Caption (text, kept by the
 *    control through WM_SETTEXT/WM_GETTEXT)
 * 13 FontName (text)     14 FontBold (bool)    15 FontItalic (bool)
 * 16 FontStrikethru      17 FontUnderline      18 FontSize (1/100 point)
 * 20 DragMode (int)      21 DragIcon (int)     22 Tag (text)
 * 25 hWnd (read only)
 * Booleans read as -1 (true) or 0. */
enum {
    CC_STD_NAME = 0,
    CC_STD_INDEX = 1,
    CC_STD_MOUSEPOINTER = 2,
    CC_STD_BACKCOLOR = 3,
    CC_STD_FORECOLOR = 4,
    CC_STD_LEFT = 5,
    CC_STD_TOP = 6,
    CC_STD_WIDTH = 7,
    CC_STD_HEIGHT = 8,
    CC_STD_ENABLED = 9,
    CC_STD_VISIBLE = 10,
    CC_STD_CAPTION = 12,
    CC_STD_FONTNAME = 13,
    CC_STD_FONTBOLD = 14,
    CC_STD_FONTITALIC = 15,
    CC_STD_FONTSTRIKE = 16,
    CC_STD_FONTUNDER = 17,
    CC_STD_FONTSIZE = 18,
    CC_STD_DRAGMODE = 20,
    CC_STD_DRAGICON = 21,
    CC_STD_TAG = 22,
    CC_STD_HWND = 25
};

/* Standard events, raised by the host from the messages that reach
 * DefaultControlProc, when the model's event list names them. */
enum {
    CC_EV_CLICK = 0,
    CC_EV_DBLCLICK = 1,
    CC_EV_DRAGDROP = 2,
    CC_EV_DRAGOVER = 3,
    CC_EV_GOTFOCUS = 4,
    CC_EV_KEYDOWN = 5,
    CC_EV_KEYPRESS = 6,
    CC_EV_KEYUP = 7,
    CC_EV_LOSTFOCUS = 8,
    CC_EV_MOUSEDOWN = 9,
    CC_EV_MOUSEMOVE = 10,
    CC_EV_MOUSEUP = 11
};
/* Mouse arguments: button 1 left, 2 right, 4 middle; shift 1 shift, 2 ctrl;
 * x, y in twips within the control. */
typedef struct CCEVENTARGS {
    int16_t button, shift;
    int32_t x, y;
} CCEVENTARGS;
typedef void (*CCEVENTPROC)(HCTL, int16_t event, const CCEVENTARGS *, void *user);

/* Errors of property access and creation. */
enum {
    CC_OK = 0,
    CC_ERR_NOCONTROL = 1,
    CC_ERR_NOPROP = 2,
    CC_ERR_READONLY = 3,
    CC_ERR_WRITEONLY = 4,
    CC_ERR_CREATE = 5,
    CC_ERR_MEMORY = 6 /* out of memory, or another failure inside the call */
};

/* ---- Entries a control library exports --------------------------------- */
int16_t LIBMAIN(CCHINST hinst);                         /* optional; first, at load */
int16_t VBINITCC(uint16_t usVersion, int16_t fRuntime); /* 0 refuses the load */
void VBTERMCC(void);                                    /* optional; at unload */
int16_t LIBEXIT(void);                                  /* optional; last, at unload */

/* ---- Host services for control libraries -------------------------------- */
int16_t RegisterControlModel(CCHINST hinst, const CCMODEL *model);
void *DerefControl(HCTL ctl);
intptr_t DefaultControlProc(HCTL ctl, CCHWND hwnd, uint16_t msg, uintptr_t wp, intptr_t lp);
HSZ CreateStringHandle(uint16_t owner, const char *text);
void DestroyStringHandle(HSZ hsz);
const char *DerefStringHandle(HSZ hsz); /* "" for 0 or a stale handle */
char *LockStringHandle(HSZ hsz);
void UnlockStringHandle(HSZ hsz);
int16_t GetHostMode(void); /* 1 design, 2 run, 3 break */
CCHINST GetHostInstance(void);
int32_t SetErrorMessage(int32_t err, const char *text);

/* Dialog templates are registered by the library that owns them; names are
 * matched without regard to case. Units are dialog units (2 pixels each).
 *
 * Dialogs, message boxes and the open-file dialog are Qt widgets, shown on
 * the thread that calls. A program needs no Qt application of its own: when
 * it has none, the host makes one on the first such call, on the calling
 * thread, for the platform that QT_QPA_PLATFORM names (else the X or Wayland
 * display; a local display must be up). When no widgets can be made (no
 * platform, a local display that does not answer, a Qt application that
 * is not a QApplication, or a call from another thread than the one Qt runs
 * on), the call fails with its status and nothing is shown. */
typedef intptr_t (*CCDLGPROC)(CCHWND dlg, uint16_t msg, uintptr_t wp, intptr_t lp);
enum { CC_DLG_BUTTON = 1, CC_DLG_DEFBUTTON = 2, CC_DLG_EDIT = 3, CC_DLG_STATIC = 4 };
enum { CC_WS_VISIBLE = 0x10000000, CC_ES_MULTILINE = 0x0004, CC_ES_READONLY = 0x0800 };
typedef struct CCDLGITEM {
    int16_t kind;
    int16_t id;
    int16_t x, y, cx, cy;
    int32_t style;
    const char *text;
} CCDLGITEM;
typedef struct CCDLGTEMPLATE {
    const char *caption;
    int16_t x, y, cx, cy;
    int16_t nItems;
    const CCDLGITEM *items;
} CCDLGTEMPLATE;
int16_t CcRegisterDialog(CCHINST hinst, const char *name, const CCDLGTEMPLATE *tmpl);
/* -1: no such template, or no widgets can be made */
intptr_t HostDialogBox(CCHINST hinst, const char *name, CCDLGPROC proc, intptr_t param);
int16_t CcEndDialog(CCHWND dlg, intptr_t result);
CCHWND CcGetDlgItem(CCHWND dlg, int16_t id);
int16_t CcSetDlgItemText(CCHWND dlg, int16_t id, const char *text);
int32_t CcGetDlgItemText(CCHWND dlg, int16_t id, char *buf, int32_t size);
int16_t CcDlgClickButton(CCHWND dlg, int16_t id); /* as if the user pressed it */
/* Called after WM_INITDIALOG; may end the dialog (tests, scripted runs).
 * Without a hook the dialog runs modally on screen. */
typedef void (*CCDIALOGHOOK)(CCHWND dlg, const char *name, void *user);
void CcSetDialogHook(CCDIALOGHOOK hook, void *user);

/* Message boxes and the open-file dialog; a hook answers them instead. */
enum {
    CC_MB_OK = 0,
    CC_MB_OKCANCEL = 1,
    CC_MB_YESNOCANCEL = 3,
    CC_MB_YESNO = 4,
    CC_MB_ICONSTOP = 0x10,
    CC_MB_ICONQUESTION = 0x20,
    CC_MB_ICONEXCLAMATION = 0x30,
    CC_MB_ICONINFORMATION = 0x40,
    CC_MB_TASKMODAL = 0x2000
};
enum { CC_IDOK = 1, CC_IDCANCEL = 2, CC_IDYES = 6, CC_IDNO = 7 };
typedef int16_t (*CCMSGBOXHOOK)(const char *text, const char *caption, uint32_t flags, void *user);
/* The CC_ID* of the button pressed; 0 when no box could be shown. */
int16_t CcMessageBox(CCHWND owner, const char *text, const char *caption, uint32_t flags);
void CcSetMessageBoxHook(CCMSGBOXHOOK hook, void *user);
typedef struct CCOPENFILE {
    CCHWND owner;
    const char *title;
    const char *filter; /* pairs "label\0pattern\0", ended by "\0" */
    const char *defExt;
    char *file; /* in: initial name; out: chosen path */
    int32_t fileSize;
    int32_t mustExist;
} CCOPENFILE;
typedef int16_t (*CCOPENFILEHOOK)(CCOPENFILE *ofn, void *user);
int16_t CcGetOpenFileName(CCOPENFILE *ofn); /* non-zero when a file was chosen */
void CcSetOpenFileHook(CCOPENFILEHOOK hook, void *user);

/* Module file names: the program's, or a loaded library's. */
int32_t CcGetModuleFileName(CCHINST hinst, char *buf, int32_t size);
void CcSetProgramFileName(const char *path); /* for scripted runs; NULL restores */

/* ---- Windows and messages ---------------------------------------------- */
typedef intptr_t (*CCWNDPROC)(CCHWND, uint16_t msg, uintptr_t wp, intptr_t lp);
CCHWND CcCreateForm(CCWNDPROC proc); /* proc may be 0; unhandled -> CcDefFormProc */
intptr_t CcDefFormProc(CCHWND, uint16_t msg, uintptr_t wp, intptr_t lp);
void CcDestroyWindow(CCHWND hwnd); /* a form destroys its controls */
CCHWND CcGetParent(CCHWND hwnd);
intptr_t CcSendMessage(CCHWND hwnd, uint16_t msg, uintptr_t wp, intptr_t lp);
/* Queued; delivered by CcDispatchPosted (or the Qt event loop). A hook sees
 * every post first, including those to windows the host does not know. */
int16_t CcPostMessage(CCHWND hwnd, uint16_t msg, uintptr_t wp, intptr_t lp);
typedef void (*CCPOSTHOOK)(CCHWND, uint16_t msg, uintptr_t wp, intptr_t lp, void *user);
void CcSetPostHook(CCPOSTHOOK hook, void *user);
int32_t CcDispatchPosted(void);
int16_t CcGetClientRect(CCHWND hwnd, CCRECT *rc);
int16_t CcMoveWindow(CCHWND hwnd, int32_t x, int32_t y, int32_t cx, int32_t cy); /* pixels */
int16_t CcInvalidateRect(CCHWND hwnd, const CCRECT *rc, int16_t erase);
int16_t CcIsInvalid(CCHWND hwnd, int16_t *erase); /* pending repaint */
void CcValidateWindow(CCHWND hwnd);
int16_t CcShowWindow(CCHWND hwnd, int16_t show);
int16_t CcSetFocus(CCHWND hwnd);

typedef struct CCPAINTSTRUCT {
    CCHDC hdc;
    int16_t fErase;
    CCRECT rcPaint;
} CCPAINTSTRUCT;
CCHDC CcBeginPaint(CCHWND hwnd, CCPAINTSTRUCT *ps);
void CcEndPaint(CCHWND hwnd, const CCPAINTSTRUCT *ps);

/* ---- Hosting controls -------------------------------------------------- */
CCHINST CcLoadControlLibrary(const char *file, int16_t fRuntime); /* 0: failed */
const char *CcLoadError(void);
void CcFreeControlLibrary(CCHINST hinst);
void CcSetHostMode(int16_t mode);
/* pixels; the control is created with a zero-filled data block, then gets
 * WM_CREATE (non-zero fails creation), WM_SETFONT and WM_SIZE. */
HCTL CcCreateControl(const char *className, CCHWND parent, int32_t x, int32_t y, int32_t cx, int32_t cy);
/* The last failed creation: returns its error number, its text into buf. */
int32_t CcCreateError(char *buf, int32_t size);
void CcDestroyControl(HCTL ctl);
CCHWND CcControlWindow(HCTL ctl);
HCTL CcWindowControl(CCHWND hwnd);
const CCMODEL *CcControlModel(HCTL ctl);
int32_t CcStringCount(uint16_t owner); /* live strings of an owner */
int16_t CcPropertyCount(HCTL ctl);
/* The list index of the first property with that name, case ignored (a
 * standard property listed first wins over a field of the same name); -1. */
int16_t CcFindProperty(HCTL ctl, const char *name);
int16_t CcFindStdProperty(HCTL ctl, int16_t stdNumber);
const char *CcPropertyName(HCTL ctl, int16_t index);
/* Text values are const char* in and a new HSZ (owned by the caller) out.
 * Each returns a CC_OK/CC_ERR_* status. A control's own refusal of a value
 * is no host error: the form control leaves it in its TQRC property. */
int32_t CcSetProperty(HCTL ctl, int16_t index, int32_t element, intptr_t value);
int32_t CcGetProperty(HCTL ctl, int16_t index, int32_t element, intptr_t *value);
/* Copies a text property's value into buf (cut to size - 1 bytes, always
 * NUL-ended; empty on failure) and returns a status, not a length. */
int32_t CcGetPropertyText(HCTL ctl, int16_t index, int32_t element, char *buf, int32_t size);
int32_t CcSetStdProperty(HCTL ctl, int16_t stdNumber, intptr_t value);
int32_t CcGetStdProperty(HCTL ctl, int16_t stdNumber, intptr_t *value);
void CcSetEventHandler(HCTL ctl, CCEVENTPROC proc, void *user);
void CcPaintControl(HCTL ctl, CCHDC hdc); /* sends 0x1014 */

/* ---- Device contexts --------------------------------------------------- */
enum { CC_OBJ_PEN = 1, CC_OBJ_BRUSH = 2, CC_OBJ_FONT = 6, CC_OBJ_BITMAP = 7 };
enum {
    CC_WHITE_BRUSH = 0,
    CC_LTGRAY_BRUSH = 1,
    CC_GRAY_BRUSH = 2,
    CC_BLACK_BRUSH = 4,
    CC_NULL_BRUSH = 5,
    CC_WHITE_PEN = 6,
    CC_BLACK_PEN = 7,
    CC_NULL_PEN = 8,
    CC_SYSTEM_FONT = 13
};
enum { CC_PS_SOLID = 0, CC_PS_DASH = 1, CC_PS_DOT = 2, CC_PS_NULL = 5 };
enum { CC_TRANSPARENT = 1, CC_OPAQUE = 2 };
enum { CC_ALTERNATE = 1, CC_WINDING = 2 };
enum { CC_TA_LEFT = 0, CC_TA_TOP = 0, CC_TA_RIGHT = 2, CC_TA_CENTER = 6, CC_TA_BOTTOM = 8, CC_TA_BASELINE = 24 };
enum {
    CC_DT_LEFT = 0,
    CC_DT_CENTER = 1,
    CC_DT_RIGHT = 2,
    CC_DT_VCENTER = 4,
    CC_DT_BOTTOM = 8,
    CC_DT_WORDBREAK = 0x10,
    CC_DT_SINGLELINE = 0x20,
    CC_DT_NOCLIP = 0x100,
    CC_DT_CALCRECT = 0x400
};
/* height < 0: character height in pixels; > 0: cell height; 0: default.
 * width 0: the face's own; otherwise the average character width. */
typedef struct CCLOGFONT {
    int16_t height, width, escapement, orientation, weight;
    uint8_t italic, underline, strikeOut, charSet;
    char faceName[32];
} CCLOGFONT;

CCHDC CcGetDC(CCHWND hwnd);
int16_t CcReleaseDC(CCHWND hwnd, CCHDC hdc);
/* A DC that records every call (read back with recordedOps, cchost_qt.h), cx by cy pixels. */
CCHDC CcCreateRecordingDC(int32_t cx, int32_t cy);
int16_t CcDeleteDC(CCHDC hdc);
CCHGDI CcGetStockObject(int16_t id);
CCHGDI CcCreatePen(int16_t style, int16_t width, CCCOLOR color);
CCHGDI CcCreateSolidBrush(CCCOLOR color);
CCHGDI CcCreateFontIndirect(const CCLOGFONT *lf);
CCHGDI CcSelectObject(CCHDC hdc, CCHGDI obj); /* previous of that kind; 0 on error */
CCHGDI CcGetCurrentObject(CCHDC hdc, int16_t kind);
int16_t CcDeleteObject(CCHGDI obj); /* 0 for a selected or unknown object */
int16_t CcGetObjectType(CCHGDI obj);
int32_t CcGdiObjectCount(void); /* live objects that are not stock objects */
int16_t CcSetBkMode(CCHDC hdc, int16_t mode);
int16_t CcGetBkMode(CCHDC hdc);
CCCOLOR CcSetBkColor(CCHDC hdc, CCCOLOR c);
CCCOLOR CcGetBkColor(CCHDC hdc);
CCCOLOR CcSetTextColor(CCHDC hdc, CCCOLOR c);
CCCOLOR CcGetTextColor(CCHDC hdc);
int16_t CcSetPolyFillMode(CCHDC hdc, int16_t mode);
uint16_t CcSetTextAlign(CCHDC hdc, uint16_t align);
int16_t CcMoveTo(CCHDC hdc, int32_t x, int32_t y);
int16_t CcLineTo(CCHDC hdc, int32_t x, int32_t y);
int16_t CcRectangle(CCHDC hdc, int32_t l, int32_t t, int32_t r, int32_t b);
int16_t CcRoundRect(CCHDC hdc, int32_t l, int32_t t, int32_t r, int32_t b, int32_t ew, int32_t eh);
int16_t CcEllipse(CCHDC hdc, int32_t l, int32_t t, int32_t r, int32_t b);
int16_t CcPolygon(CCHDC hdc, const CCPOINT *pts, int32_t n);
int16_t CcFillRect(CCHDC hdc, const CCRECT *rc, CCHGDI brush);
int16_t CcTextOut(CCHDC hdc, int32_t x, int32_t y, const char *text, int32_t len);
int32_t CcDrawText(CCHDC hdc, const char *text, int32_t len, CCRECT *rc, uint32_t flags); /* height drawn */
int16_t CcGetTextExtent(CCHDC hdc, const char *text, int32_t len, CCSIZE *size);
/* Bitmap resources: a library registers them (0xAARRGGBB pixels, copied). */
int16_t CcRegisterBitmap(CCHINST hinst, uint16_t id, int32_t cx, int32_t cy, const uint32_t *argb);
CCHGDI CcLoadBitmap(CCHINST hinst, uint16_t id); /* a new bitmap object; 0: none */
int16_t CcGetBitmapSize(CCHGDI bmp, CCSIZE *size);
int16_t CcDrawBitmap(CCHDC hdc, int32_t x, int32_t y, CCHGDI bmp);

#ifdef __cplusplus
}
#endif
#endif
