// The few host services TQForm calls, played without windowing, for the
// fuzz targets that drive the control. Included by exactly one source of a
// target.
#ifndef QUORVANE_FUZZ_FORMCTL_HOST_STUBS_H
#define QUORVANE_FUZZ_FORMCTL_HOST_STUBS_H

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "cchost.h"

namespace fuzzhost {

inline std::map<HSZ, std::string> strings;
inline uint16_t next = 0;
// Targets reset this to null before VBINITCC, so a non-null value afterwards means the model was
// registered in this run.
inline const CCMODEL *model = nullptr;
// The control's own storage, sized to cbCtlExtra by the target before WM_CREATE. DerefControl
// returns this one block for every handle, so only one control can live at a time, and resizing
// would invalidate pointers already handed out.
inline std::vector<uint8_t> data;
inline std::string program;   // the program's module file name
inline std::string openFile;  // what the open-file dialog answers ("" cancels)
inline int16_t hostMode = 2;
inline intptr_t dialogAnswer = 6;  // what the end dialog ends with

}  // namespace fuzzhost

extern "C" {

// The owner fills the high 16 bits and a counter the low 16: owner 1 with counter 5 gives
// 0x00010005. A null text is stored as an empty one.
HSZ CreateStringHandle(uint16_t owner, const char *text) {
    using namespace fuzzhost;
    // When the counter wraps from 65535 to 0 it moves on to 1, so no handle is ever 0.
    if (!++next) next = 1;
    HSZ h = ((HSZ)owner << 16) | next;
    strings[h] = text ? text : "";
    return h;
}
void DestroyStringHandle(HSZ h) { fuzzhost::strings.erase(h); }
// The text belongs to the map and stays valid until its handle is destroyed or reassigned, or
// strings is cleared. An unknown handle, 0 included, reads as "".
const char *DerefStringHandle(HSZ h) {
    auto it = fuzzhost::strings.find(h);
    return it == fuzzhost::strings.end() ? "" : it->second.c_str();
}
int16_t RegisterControlModel(CCHINST, const CCMODEL *m) {
    fuzzhost::model = m;
    return 1;
}
void *DerefControl(HCTL) { return fuzzhost::data.data(); }
intptr_t DefaultControlProc(HCTL, CCHWND, uint16_t, uintptr_t, intptr_t) { return 0; }
int16_t GetHostMode(void) { return fuzzhost::hostMode; }
CCHINST GetHostInstance(void) { return 1; }
int32_t SetErrorMessage(int32_t err, const char *) { return err; }
int16_t CcMessageBox(CCHWND, const char *, const char *, uint32_t) { return CC_IDOK; }
int32_t CcGetModuleFileName(CCHINST, char *buf, int32_t size) {
    // A long name is cut to fit, and the length returned is that of the cut text: with size 8 at
    // most 7.
    snprintf(buf, (size_t)size, "%s", fuzzhost::program.c_str());
    return (int32_t)strlen(buf);
}
int16_t CcGetOpenFileName(CCOPENFILE *ofn) {
    // The NUL needs room too: an 11-character name requires a fileSize of at least 12. Too long a
    // name answers like a cancelled dialog.
    if (fuzzhost::openFile.empty() || (int32_t)fuzzhost::openFile.size() >= ofn->fileSize) return 0;
    memcpy(ofn->file, fuzzhost::openFile.c_str(), fuzzhost::openFile.size() + 1);
    return 1;
}
int16_t CcRegisterDialog(CCHINST, const char *, const CCDLGTEMPLATE *) { return 1; }
intptr_t HostDialogBox(CCHINST, const char *, CCDLGPROC proc, intptr_t param) {
    // Only the initialisation message is delivered; there is no message loop. The result comes
    // from dialogAnswer, whatever the procedure passes to CcEndDialog.
    proc(7, WM_INITDIALOG, 0, param);
    return fuzzhost::dialogAnswer;
}
int16_t CcEndDialog(CCHWND, intptr_t) { return 1; }
CCHWND CcGetDlgItem(CCHWND, int16_t id) { return (CCHWND)id; }
int16_t CcSetDlgItemText(CCHWND, int16_t, const char *) { return 1; }
int16_t CcShowWindow(CCHWND, int16_t) { return 0; }
int16_t CcSetFocus(CCHWND) { return 1; }
int16_t CcGetClientRect(CCHWND h, CCRECT *rc) {
    *rc = {0, 0, 1, 1};
    return h != 0;
}
int16_t CcPostMessage(CCHWND, uint16_t, uintptr_t, intptr_t) { return 1; }
int16_t CcRegisterBitmap(CCHINST, uint16_t, int32_t, int32_t, const uint32_t *) { return 1; }
CCHGDI CcLoadBitmap(CCHINST, uint16_t) { return 0; }
int16_t CcGetBitmapSize(CCHGDI, CCSIZE *) { return 0; }
int16_t CcDrawBitmap(CCHDC, int32_t, int32_t, CCHGDI) { return 0; }
int16_t CcDeleteObject(CCHGDI) { return 1; }
CCHDC CcBeginPaint(CCHWND, CCPAINTSTRUCT *ps) {
    *ps = {};
    return 0;
}
void CcEndPaint(CCHWND, const CCPAINTSTRUCT *) {}

}  // extern "C"

#endif
