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

#include "formctl_host_stubs.h"
#include "scratch_dir.h"

using namespace fuzzhost;

extern "C" {

int16_t LIBMAIN(CCHINST hinst);
int16_t VBINITCC(uint16_t usVersion, int16_t fRuntime);
void VBTERMCC(void);

int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    // One directory per process, removed at exit.
    static const std::string &dir = ScratchDir("fuzz_exchange");
    // The records of protected documents stay in the run's own folder.
    static const bool runtime = setenv("XDG_RUNTIME_DIR", dir.c_str(), 1) == 0;
    (void)runtime;
    program = dir + "/PROG.EXE";
    std::string path = dir + "/PROG.QVB";
    if (FILE *f = fopen(path.c_str(), "wb")) {
        if (size) fwrite(data, 1, size, f);
        fclose(f);
    }
    LIBMAIN(2);
    model = nullptr;
    if (VBINITCC(CC_MODEL_VERSION, 1) && model) {
        fuzzhost::data.assign(model->cbCtlExtra, 0);
        const HCTL ctl = 1u << 16;
        CCCTLPROC proc = model->pctlproc;
        if (proc(ctl, 5, WM_CREATE, 0, 0) == 0) {
            // A value taken from the input's tail, and a clearing assignment.
            std::string v(reinterpret_cast<const char *>(data) + size / 2, size - size / 2);
            v = v.substr(0, v.find('\0'));
            for (int k = 13; model->npproplist[k]; ++k) {
                const CCPROPINFO *p = model->npproplist[k];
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
                        if (!array) break;
                    }
                }
            }
            proc(ctl, 5, WM_DESTROY, 0, 0);
        }
        VBTERMCC();
    }
    strings.clear();
    return 0;
}

}  // extern "C"
