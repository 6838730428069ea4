// TQForm: the form control of layout programs (ZELCFORM). One string property
// per field of the form, each assignment checked; the result code in TQRC.
#include <cstddef>
#include <cstring>
#include <string>

#include "attach.h"
#include "cchost.h"
#include "designload.h"
#include "finish.h"
#include "formlib.h"
#include "hostexchange.h"

using namespace zelcform;

extern "C" {
// Offers the fields of a form as control properties whose names are known only once the
// definitions are loaded. VBINITCC resets the shared library state, reads the definitions, names
// the property slots and then registers the model; from then on TQFORMCTLPROC handles the
// messages. Field values and the result code live in a control's own data block, while
// definitions, change marks and the finish flag live in Lib(), shared by the controls. Creation
// reads the values, and destroying a running form that has no result yet writes the close result
// and notifies the caller.
int16_t LIBMAIN(CCHINST hinst);
int16_t VBINITCC(uint16_t usVersion, int16_t fRuntime);
void VBTERMCC(void);
int16_t LIBEXIT(void);
intptr_t TQFORMCTLPROC(HCTL ctl, CCHWND hwnd, uint16_t msg, uintptr_t wp, intptr_t lp);
}

namespace {

// Property numbers the get and set messages test; the others are read and
// set by the host from the data block.
constexpr int16_t P_RC = 13, P_FINISHED = 14, P_FORMSTATUS = 15, P_FORMNUMBER = 16, P_ATTACTION = 18,
                  P_ATTATTRIBUTE = 19, P_ADOCNUMBER = 20, P_ADOCACTION = 21, P_ADDADOCNAME = 23, P_ADDADOCFILE = 24,
                  P_ADOCNAME = 25, P_ADOCFILE = 26, P_FIELD0 = 27, P_NUMOFLOG = 127;
constexpr int32_t kFieldFlags = 0x4C01;
constexpr int32_t kWsChild = 0x40000000;
constexpr uint16_t kPicture = 8000;

CCHINST g_hinst = 0;

// The offset is cut to 8 bits, so a member named through OFF has to lie in the first 256 bytes of
// TQFormData.
#define OFF(m) (uint8_t) offsetof(TQFormData, m)
const CCPROPINFO kRC = {"TQRC", 0x6C02, OFF(rc), 0, 0, nullptr, 0};
const CCPROPINFO kFinished = {"TQFinished", 0x0E02, OFF(finished), 0, 0, nullptr, 0};
const CCPROPINFO kFormStatus = {"TQFormStatus", 0x2C02, OFF(status), 0, 0, nullptr, 0};
const CCPROPINFO kFormNumber = {"TQFormNumber", 0x2C01, OFF(formNumber), 0, 0, nullptr, 0};
const CCPROPINFO kFieldName = {"TQFieldName", 0x2A01, OFF(fieldName), 0, 0, nullptr, 0};
const CCPROPINFO kAttAction = {"TQAttAction", 0x0E02, OFF(attAction), 0, 0, nullptr, 0};
const CCPROPINFO kAttAttribute = {"TQAttAttribute", 0x2C02, OFF(attAttribute), 0, 0, nullptr, 0};
const CCPROPINFO kADocNumber = {"TQADocNumber", 0x2C02, OFF(docNumber), 0, 0, nullptr, 0};
const CCPROPINFO kADocAction = {"TQADocAction", 0x0E02, OFF(docAction), 0, 0, nullptr, 0};
const CCPROPINFO kAddADocAttribute = {"TQAddADocAttribute", 0x2A02, OFF(addDocAttribute), 0, 0, nullptr, 0};
const CCPROPINFO kAddADocName = {"TQAddADocName", 0x2C01, OFF(addDocName), 0, 0, nullptr, 0};
const CCPROPINFO kAddADocFile = {"TQAddADocFile", 0x2C01, OFF(addDocFile), 0, 0, nullptr, 0};
const CCPROPINFO kADocName = {"TQADocName", 0x4D01, OFF(docName), 0, 0, nullptr, 0};
const CCPROPINFO kADocFile = {"TQADocFile", 0x4D01, OFF(docFile), 0, 0, nullptr, 0};
const CCPROPINFO kNumOfLog = {"TQNumOfLog", 0x2C02, OFF(numLog), 0, 0, nullptr, 0};
const CCPROPINFO kRoute = {"TQRoute", 0x2A01, OFF(route), 0, 0, nullptr, 0};
#undef OFF

CCPROPINFO g_fieldProps[kMaxFields];

const CCPROPINFO *g_props[13 + 116 + 1];

const CCEVENTINFO *const kEvents[] = {CC_STDEVENT(0), CC_STDEVENT(2), CC_STDEVENT(3), nullptr};

const CCMODEL kModel = {CC_MODEL_VERSION,
                        CC_MODEL_INVISIBLE,
                        TQFORMCTLPROC,
                        3,
                        kWsChild,
                        (uint16_t)sizeof(TQFormData),
                        kPicture,
                        "TQForm",
                        "TQFORM",
                        nullptr,
                        g_props,
                        kEvents,
                        2,
                        0,
                        0xFF};

// The order here defines the P_ numbers: standard entries take 0 to 12, kRC lands on 13, the field
// slots on 27 to 126 and kNumOfLog on 127. Moving an entry without its number would send get and
// set messages to the wrong case.
void buildPropertyList() {
    static const int kStd[] = {0, 1, 3, 5, 6, 7, 8, 10, 20, 21, 22, 25, 2};
    int k = 0;
    for (int s : kStd) g_props[k++] = CC_STDPROP(s);
    for (const CCPROPINFO *p :
         {&kRC, &kFinished, &kFormStatus, &kFormNumber, &kFieldName, &kAttAction, &kAttAttribute, &kADocNumber,
          &kADocAction, &kAddADocAttribute, &kAddADocName, &kAddADocFile, &kADocName, &kADocFile})
        g_props[k++] = p;
    // Unused slots are listed too, which keeps kNumOfLog at 127 however many fields are loaded.
    for (int i = 0; i < kMaxFields; ++i) g_props[k++] = &g_fieldProps[i];
    g_props[k++] = &kNumOfLog;
    g_props[k++] = &kRoute;
    g_props[k] = nullptr;
}

// Field properties from the loaded definitions; the rest are nameless slots.
void setupFieldProperties() {
    FormLibraryState &lib = Lib();
    for (int i = 0; i < kMaxFields; ++i) {
        CCPROPINFO &p = g_fieldProps[i];
        // The slot is overwritten whole, so a name or array flag from an earlier load cannot
        // survive.
        p = CCPROPINFO{nullptr, kFieldFlags, 0, 0, 0, nullptr, 0};
        if (i < lib.numFields) {
            p.npszName = lib.names[i];
            if (lib.fields[i].arraySize != 1) p.fl |= CC_PF_ARRAY;
        }
    }
}

// A small picture of a form sheet.
// The toolbox pictures: a sheet with lines.
void registerPictures(CCHINST hinst) {
    // The function gives the colour of one pixel: a white sheet from (5,2) to (18,19) with a black
    // edge, and lines at y = 5, 9, 13 and 17 for x = 8 to 15. Outside the sheet the ground is
    // grey, darker for the pressed picture.
    cccontrol::registerPictures(hinst, {8000, 8003, 8006}, 8006, [](int x, int y, bool down) {
        uint32_t c = down ? 0xFF808080u : 0xFFC0C0C0u;
        if (x >= 5 && x <= 18 && y >= 2 && y <= 19) {
            c = 0xFFFFFFFFu;
            if (x == 5 || x == 18 || y == 2 || y == 19) c = 0xFF000000u;
            else if (y % 4 == 1 && x > 7 && x < 16) c = 0xFF000080u;
        }
        return c;
    });
}

TQFormData *data(HCTL ctl) { return static_cast<TQFormData *>(DerefControl(ctl)); }
uint16_t owner(HCTL ctl) { return (uint16_t)(ctl >> 16); }

void clearCreationState(FormLibraryState &lib, TQFormData *d) {
    ClearAttachments(lib);
    for (auto &b : lib.buttons) b = ButtonEntry{};
    lib.numButtons = 0;
    lib.changeCount = 0;
    d->docNumber = 0;
}

intptr_t onCreate(HCTL ctl) {
    FormLibraryState &lib = Lib();
    TQFormData *d = data(ctl);
    if (!d) return SetErrorMessage(ERR_FORMAT, ErrorText(ERR_FORMAT));
    // Outside the design environment a running form reads the exchange file; a picked exchange
    // file takes this way even when nothing is running. A run inside the design environment
    // without one goes to the second branch.
    if ((lib.running && !lib.designEnv) || lib.pickedExchange) {
        int16_t e = ReadInputSections(lib, d, owner(ctl));
        if (e) {
            // The text is kept in the library state so that the pointer passed on the next line
            // outlives this function.
            lib.lastError = ErrorMessage(e, lib.path);
            return SetErrorMessage(e, lib.lastError.c_str());
        }
    } else if (lib.running) {
        // Run inside the design environment: the definition file again.
        clearCreationState(lib, d);
        int16_t e = LoadDesignRunFields(lib, d, owner(ctl));
        if (e) {
            lib.lastError = ErrorMessage(e, lib.path);
            return SetErrorMessage(e, lib.lastError.c_str());
        }
    }
    if (!lib.running) {
        if (lib.picture) CcDeleteObject(lib.picture);
        lib.picture = CcLoadBitmap(g_hinst, kPicture);
        lib.pictureSize = {0, 0};
        if (lib.picture) CcGetBitmapSize(lib.picture, &lib.pictureSize);
    }
    return 0;
}

void paint(CCHWND hwnd) {
    FormLibraryState &lib = Lib();
    CCPAINTSTRUCT ps;
    CCHDC dc = CcBeginPaint(hwnd, &ps);
    if (dc && lib.picture) CcDrawBitmap(dc, 0, 0, lib.picture);
    CcEndPaint(hwnd, &ps);
}

// Turns an index into an array position. A single-value field takes element 0 whatever index comes
// in; an array of size 3 accepts 0 to 2 and refuses -1 and 3, and kMaxElements bounds it as well.
bool elementIndex(const FieldEntry &f, int32_t index, int *out) {
    if (f.arraySize == 1) {
        *out = 0;
        return true;
    }
    if (index < 0 || index >= kMaxElements || index >= f.arraySize) return false;
    *out = (int)index;
    return true;
}

void getField(HCTL ctl, TQFormData *d, int field, CCPROPDATA *rec) {
    const FieldEntry &f = Lib().fields[field];
    int e;
    if (!elementIndex(f, rec->index, &e)) {
        d->rc = RC_INDEX;
        return;
    }
    rec->value = (intptr_t)CreateStringHandle(owner(ctl), DerefStringHandle(d->values[field][e]));
}

// lp has two forms: the text itself for a single value, a CCPROPDATA record with index and text
// for an array. The checks run before anything is stored, so a refused value changes nothing but
// rc.
void setField(HCTL ctl, TQFormData *d, int field, intptr_t lp) {
    FormLibraryState &lib = Lib();
    FieldEntry &f = lib.fields[field];
    const char *text;
    int32_t index = 0;
    if (f.arraySize == 1) {
        text = (const char *)lp;
    } else {
        const CCPROPDATA *rec = (const CCPROPDATA *)lp;
        if (!rec) {
            d->rc = RC_INDEX;
            return;
        }
        text = (const char *)rec->value;
        index = rec->index;
    }
    if (!text) text = "";
    int e;
    if (!elementIndex(f, index, &e)) {
        d->rc = RC_INDEX;
        return;
    }
    // Assigning the current value again counts as success even for a protected field, and marks no
    // change.
    if (strcmp(text, DerefStringHandle(d->values[field][e])) == 0) return;
    int16_t r = CheckFieldEditable(d->status, f);
    if (!r) r = CheckFieldValue(text, f);
    if (r) {
        d->rc = r;
        return;
    }
    setString(&d->values[field][e], owner(ctl), text);
    f.changed[e] = 1;
    lib.fieldChanged[field] = true;
    // Counts accepted changes, not fields: setting one field to two new values in turn adds 2.
    ++lib.changeCount;
}

void getDocument(HCTL ctl, TQFormData *d, bool file, CCPROPDATA *rec) {
    if (rec->index < 0 || rec->index >= kMaxDocs) {
        d->rc = RC_INDEX;
        return;
    }
    HSZ h = file ? d->docFile[rec->index] : d->docName[rec->index];
    rec->value = (intptr_t)CreateStringHandle(owner(ctl), DerefStringHandle(h));
}

void onGet(HCTL ctl, uintptr_t index, intptr_t lp) {
    TQFormData *d = data(ctl);
    CCPROPDATA *rec = (CCPROPDATA *)lp;
    if (!d || !rec) return;
    // Clearing rc first means that a read wipes the code of the last refused assignment.
    d->rc = RC_OK;
    int k = (int)index;
    if (k == P_ADOCNAME || k == P_ADOCFILE) getDocument(ctl, d, k == P_ADOCFILE, rec);
    else if (k >= P_FIELD0 && k < P_FIELD0 + Lib().numFields) getField(ctl, d, k - P_FIELD0, rec);
}

void onSet(HCTL ctl, uintptr_t index, intptr_t lp) {
    TQFormData *d = data(ctl);
    if (!d) return;
    d->rc = RC_OK;
    int k = (int)index;
    switch (k) {
    case P_RC:
    case P_FORMSTATUS:
    case P_FORMNUMBER:
    case P_ATTATTRIBUTE:
    case P_ADOCNUMBER:
    case P_ADOCNAME:
    case P_ADOCFILE:
    case P_NUMOFLOG: d->rc = RC_READONLY; return;
    case P_FINISHED: AssignFinished(Lib(), d, owner(ctl), (int16_t)lp); return;
    case P_ATTACTION: LookUpAttribute(Lib(), d); return;
    case P_ADOCACTION: DocumentRequest(Lib(), d, owner(ctl), (int16_t)lp); return;
    case P_ADDADOCNAME: setString(&d->addDocName, owner(ctl), lp ? (const char *)lp : ""); return;
    case P_ADDADOCFILE: setString(&d->addDocFile, owner(ctl), lp ? (const char *)lp : ""); return;
    default: break;
    }
    // Slots from numFields on fail this test and leave rc at zero.
    if (k >= P_FIELD0 && k < P_FIELD0 + Lib().numFields) setField(ctl, d, k - P_FIELD0, lp);
}

void onDestroy(HCTL ctl) {
    FormLibraryState &lib = Lib();
    TQFormData *d = data(ctl);
    if (!d) return;
    // The finish flag is in the library state, so at most one close result is written per load,
    // however many controls are destroyed.
    if (lib.running && !lib.designEnv && !lib.finishDone) {
        if (WriteResult(lib, d, CloseValue(d->status), true)) {
            // Set after a successful write, so a failed one posts nothing and leaves the result
            // open for the destruction of a later control.
            lib.finishDone = true;
            PostFormResult(lib.callerWindow);
        }
    }
    // Runs in design mode and after a failed write too, since the control's data has to be
    // released either way.
    ReleaseControlData(lib, d);
}

}  // namespace

extern "C" {

int16_t LIBMAIN(CCHINST hinst) {
    return cccontrol::Guarded(0, [&]() -> int16_t {
        g_hinst = hinst;
        LibInstance() = hinst;
        registerPictures(hinst);
        RegisterEndDialog(hinst);
        return 1;
    });
}

int16_t LIBEXIT(void) {
    return cccontrol::Guarded(0, [&]() -> int16_t { return 1; });
}

int16_t VBINITCC(uint16_t, int16_t fRuntime) {
    return cccontrol::Guarded(0, [&]() -> int16_t {
        ResetLibrary();
        FormLibraryState &lib = Lib();
        lib.designEnv = fRuntime == 0;
        buildPropertyList();
        if (lib.designEnv) {
            if (!LoadDefsFromFmd(lib, 0)) return 0;
        } else {
            if (!HostExchangePath(&lib.path)) lib.path = "tqform.fmd";
            int16_t e = LoadDefsFromExchangeFile(lib);
            if (e) {
                CcMessageBox(0, ErrorMessage(e, lib.path).c_str(), "ZELCFORM.VBX",
                             CC_MB_OK | CC_MB_ICONEXCLAMATION | CC_MB_TASKMODAL);
                return 0;
            }
        }
        // Names have to be in place before the registration hands the property list to the host.
        setupFieldProperties();
        return RegisterControlModel(g_hinst, &kModel);
    });
}

void VBTERMCC(void) {
    cccontrol::Guarded([&] {
        FormLibraryState &lib = Lib();
        ClearAttachments(lib);
        if (lib.picture) CcDeleteObject(lib.picture);
        lib.picture = 0;
        // With no fields left the next call blanks the slots, so none keeps a pointer to a field
        // name.
        lib.numFields = 0;
        setupFieldProperties();
    });
}

intptr_t TQFORMCTLPROC(HCTL ctl, CCHWND hwnd, uint16_t msg, uintptr_t wp, intptr_t lp) {
    return cccontrol::Guarded(CC_ERR_MEMORY, [&]() -> intptr_t {
        FormLibraryState &lib = Lib();
        // The mode is asked for at each message: 1 is design, 2 is run, and other values keep the
        // last known state.
        switch (GetHostMode()) {
        case 1: lib.running = false; break;
        case 2: lib.running = true; break;
        default: break;
        }
        switch (msg) {
        case WM_CREATE:
            if (intptr_t r = onCreate(ctl)) return r;
            break;
        case WM_PAINT:
            if (!wp) paint(hwnd);
            break;
        case CC_WM_GETPROPERTY: onGet(ctl, wp, lp); break;
        case CC_WM_SETPROPERTY: onSet(ctl, wp, lp); break;
        case WM_DESTROY: onDestroy(ctl); break;
        default: break;
        }
        return DefaultControlProc(ctl, hwnd, msg, wp, lp);
    });
}

}  // extern "C"
