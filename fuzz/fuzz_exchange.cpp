// Arbitrary bytes as the exchange file of a compiled layout program: the
// library is loaded, a TQForm is created, every field is read and assigned,
// and the control is destroyed (which writes the close result). The few host
// services the control calls are played here, so that the target needs no
// windowing.
#include <stdlib.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "cchost.h"

namespace {

std::map<HSZ, std::string> g_strings;
uint16_t g_next = 0;
const CCMODEL *g_model = nullptr;
std::vector<uint8_t> g_data;
std::string g_program;

} // namespace

extern "C" {

HSZ CreateStringHandle(uint16_t owner, const char *text) {
    HSZ h = ((HSZ)owner << 16) | ++g_next;
    if (!++g_next)
        g_next = 1;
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
void *DerefControl(HCTL) { return g_data.data(); }
intptr_t DefaultControlProc(HCTL, CCHWND, uint16_t, uintptr_t, intptr_t) { return 0; }
int16_t GetHostMode(void) { return 2; }
CCHINST GetHostInstance(void) { return 1; }
int32_t SetErrorMessage(int32_t err, const char *) { return err; }
int16_t CcMessageBox(CCHWND, const char *, const char *, uint32_t) { return CC_IDOK; }
int32_t CcGetModuleFileName(CCHINST, char *buf, int32_t size) {
    snprintf(buf, (size_t)size, "%s", g_program.c_str());
    return (int32_t)strlen(buf);
}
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

int16_t LIBMAIN(CCHINST hinst);
int16_t VBINITCC(uint16_t usVersion, int16_t fRuntime);
void VBTERMCC(void);

int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    // One directory per process, removed at exit.
    static const std::string &dir = *[] {
        char t[] = "/tmp/fuzz_exchange_XXXXXX";
        static std::string *d = new std::string(mkdtemp(t));
        atexit([] { std::system(("rm -rf " + *d).c_str()); });
        return d;
    }();
    g_program = dir + "/PROG.EXE";
    std::string path = dir + "/PROG.QVB";
    if (FILE *f = fopen(path.c_str(), "wb")) {
        if (size)
            fwrite(data, 1, size, f);
        fclose(f);
    }
    LIBMAIN(2);
    g_model = nullptr;
    if (VBINITCC(CC_MODEL_VERSION, 1) && g_model) {
        g_data.assign(g_model->cbCtlExtra, 0);
        const HCTL ctl = 1u << 16;
        CCCTLPROC proc = g_model->pctlproc;
        if (proc(ctl, 5, WM_CREATE, 0, 0) == 0) {
            // A value taken from the input's tail, and a clearing assignment.
            std::string v(reinterpret_cast<const char *>(data) + size / 2, size - size / 2);
            v = v.substr(0, v.find('\0'));
            for (int k = 13; g_model->npproplist[k]; ++k) {
                const CCPROPINFO *p = g_model->npproplist[k];
                bool array = p->fl & CC_PF_ARRAY;
                for (const char *t : {v.c_str(), ""}) {
                    for (int32_t e : {0, 1, 49, 50}) {
                        CCPROPDATA rec{(intptr_t)t, e};
                        if (p->fl & CC_PF_SETMSG)
                            proc(ctl, 5, CC_WM_SETPROPERTY, (uintptr_t)k, array ? (intptr_t)&rec : (intptr_t)t);
                        CCPROPDATA got{0, e};
                        if (p->fl & CC_PF_GETMSG) {
                            proc(ctl, 5, CC_WM_GETPROPERTY, (uintptr_t)k, (intptr_t)&got);
                            DestroyStringHandle((HSZ)got.value);
                        }
                        if (!array)
                            break;
                    }
                }
            }
            proc(ctl, 5, WM_DESTROY, 0, 0);
        }
        VBTERMCC();
    }
    g_strings.clear();
    return 0;
}

} // extern "C"
