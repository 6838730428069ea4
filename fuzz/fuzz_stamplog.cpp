// Arbitrary bytes as the exchange file beside a layout program with seal
// controls: two seals are created (reading the log), every entry number is
// selected and painted, and the seals are destroyed (reading the log again).
// The host services the control calls are played here without windowing.
#include <stdlib.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "cchost.h"
#include "scratch_dir.h"

namespace {

// Plays the control host without windows: strings live in a map and drawing calls return fixed
// values. Each run writes the input to PROG.QVB beside the PROG.EXE path that CcGetModuleFileName
// reports, then takes the library through load, creation, painting, destruction and exit, sending
// messages straight to the procedure of the model it registered.
std::map<HSZ, std::string> g_strings;
uint16_t g_next = 0;
const CCMODEL *g_model = nullptr;
std::vector<uint8_t> g_data[2];
std::string g_program;

}  // namespace

extern "C" {

HSZ CreateStringHandle(uint16_t owner, const char *text) {
    // Zero is skipped when the counter wraps, so 65535 is followed by 1 and no handle, even for
    // owner 0, equals the 0 that means no string.
    if (!++g_next) g_next = 1;
    HSZ h = ((HSZ)owner << 16) | g_next;
    g_strings[h] = text ? text : "";
    return h;
}
void DestroyStringHandle(HSZ h) { g_strings.erase(h); }
const char *DerefStringHandle(HSZ h) {
    auto it = g_strings.find(h);
    return it == g_strings.end() ? "" : it->second.c_str();
}
int16_t RegisterControlModel(CCHINST, const CCMODEL *m) {
    g_model = m;
    return 1;
}
void *DerefControl(HCTL ctl) { return g_data[(ctl >> 16) & 1].data(); }
intptr_t DefaultControlProc(HCTL, CCHWND, uint16_t, uintptr_t, intptr_t) { return 0; }
// Mode 2 is a running program, in step with the fRuntime of 1 given to VBINITCC.
int16_t GetHostMode(void) { return 2; }
CCHINST GetHostInstance(void) { return 1; }
int32_t SetErrorMessage(int32_t err, const char *) { return err; }
int32_t CcGetModuleFileName(CCHINST, char *buf, int32_t size) {
    // A path that does not fit is cut to size - 1 characters, and the result counts what landed in
    // buf.
    snprintf(buf, (size_t)size, "%s", g_program.c_str());
    return (int32_t)strlen(buf);
}
int16_t CcRegisterBitmap(CCHINST, uint16_t, int32_t, int32_t, const uint32_t *) { return 1; }
int16_t CcGetClientRect(CCHWND, CCRECT *rc) {
    *rc = {0, 0, 200, 100};
    return 1;
}
CCHDC CcBeginPaint(CCHWND, CCPAINTSTRUCT *ps) {
    *ps = {};
    return 1;
}
void CcEndPaint(CCHWND, const CCPAINTSTRUCT *) {}
CCHGDI CcCreatePen(int16_t, int16_t, CCCOLOR) { return 1; }
CCHGDI CcCreateFontIndirect(const CCLOGFONT *) { return 2; }
CCHGDI CcSelectObject(CCHDC, CCHGDI) { return 3; }
int16_t CcDeleteObject(CCHGDI) { return 1; }
CCCOLOR CcSetTextColor(CCHDC, CCCOLOR) { return 0; }
uint16_t CcSetTextAlign(CCHDC, uint16_t) { return 0; }
int16_t CcEllipse(CCHDC, int32_t, int32_t, int32_t, int32_t) { return 1; }
int16_t CcMoveTo(CCHDC, int32_t, int32_t) { return 1; }
int16_t CcLineTo(CCHDC, int32_t, int32_t) { return 1; }
int16_t CcTextOut(CCHDC, int32_t, int32_t, const char *text, int32_t len) {
    // Touch every byte the control says is there.
    volatile char sink = 0;
    // The volatile sink keeps the compiler from dropping these reads, so a len beyond the text
    // really touches that memory.
    for (int32_t i = 0; i < len; ++i) sink = (char)(sink ^ text[i]);
    return 1;
}

int16_t LIBMAIN(CCHINST hinst);
int16_t LIBEXIT(void);
int16_t VBINITCC(uint16_t usVersion, int16_t fRuntime);

int LLVMFuzzerTestOneInput(const uint8_t *bytes, size_t size) {
    static const std::string &dir = ScratchDir("fuzz_stamplog");
    g_program = dir + "/PROG.EXE";
    std::string path = dir + "/PROG.QVB";
    // Opening with "wb" truncates, so an empty input gives an empty log and not the previous
    // run's.
    if (FILE *f = fopen(path.c_str(), "wb")) {
        if (size) fwrite(bytes, 1, size, f);
        fclose(f);
    }
    LIBMAIN(2);
    // Cleared so that a model from an earlier input is not used when VBINITCC registers none.
    g_model = nullptr;
    if (VBINITCC(CC_MODEL_VERSION, 1) && g_model) {
        CCCTLPROC proc = g_model->pctlproc;
        const HCTL ctls[2] = {1u << 16, 2u << 16};
        bool made[2] = {};
        for (int i = 0; i < 2; ++i) {
            g_data[i].assign(g_model->cbCtlExtra, 0);
            made[i] = proc(ctls[i], 5, WM_CREATE, 0, 0) == 0;
        }
        if (made[0]) {
            for (intptr_t v = -1; v < 40; ++v) {
                proc(ctls[0], 5, CC_WM_SETPROPERTY, 13, v);
                proc(ctls[0], 5, WM_PAINT, 0, 0);
                // WM_PAINT with 0 leaves the control to get its context from CcBeginPaint; this
                // message hands it one, 9, directly.
                proc(ctls[0], 5, CC_WM_PAINTDC, 9, 0);
            }
        }
        // The second seal goes first, so the first can be selected and painted again while it
        // alone remains.
        for (int i = 1; i >= 0; --i)
            if (made[i]) {
                proc(ctls[i], 5, WM_DESTROY, 0, 0);
                if (i == 1 && made[0]) {
                    proc(ctls[0], 5, CC_WM_SETPROPERTY, 13, 0);
                    proc(ctls[0], 5, WM_PAINT, 0, 0);
                }
            }
    }
    LIBEXIT();
    // Emptied only after LIBEXIT, which may still use handles; g_next runs on across inputs.
    g_strings.clear();
    return 0;
}

}  // extern "C"
