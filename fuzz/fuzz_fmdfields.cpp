// Arbitrary bytes as the definition file a developer picks in the design
// environment: the library loads its field list, a run inside the design
// environment creates a TQForm (reading lengths, ranges and initial values
// again), every property is read and assigned, finishing is tried, and the
// control is destroyed.
#include <stdlib.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "formctl_host_stubs.h"
#include "scratch_dir.h"

extern "C" {

int16_t LIBMAIN(CCHINST hinst);
int16_t VBINITCC(uint16_t usVersion, int16_t fRuntime);
void VBTERMCC(void);

int LLVMFuzzerTestOneInput(const uint8_t *bytes, size_t size) {
    static const std::string &dir = ScratchDir("fuzz_fmdfields");
    fuzzhost::openFile = dir + "/DEF.FMD";
    fuzzhost::program = dir + "/VB.EXE";
    if (FILE *f = fopen(fuzzhost::openFile.c_str(), "wb")) {
        if (size) fwrite(bytes, 1, size, f);
        fclose(f);
    }
    LIBMAIN(2);
    fuzzhost::model = nullptr;
    fuzzhost::hostMode = 1;
    if (VBINITCC(CC_MODEL_VERSION, 0) && fuzzhost::model) {
        fuzzhost::hostMode = 2;
        fuzzhost::data.assign(fuzzhost::model->cbCtlExtra, 0);
        const HCTL ctl = 1u << 16;
        CCCTLPROC proc = fuzzhost::model->pctlproc;
        if (proc(ctl, 5, WM_CREATE, 0, 0) == 0) {
            std::string v(reinterpret_cast<const char *>(bytes) + size / 2, size - size / 2);
            v = v.substr(0, v.find('\0'));
            for (int k = 27; k < 127; ++k) {
                const CCPROPINFO *p = fuzzhost::model->npproplist[k];
                bool array = p->fl & CC_PF_ARRAY;
                for (const char *t : {v.c_str(), "", "20000101000000", "12"}) {
                    for (int32_t e : {0, 1, 49, 50}) {
                        CCPROPDATA rec{(intptr_t)t, e};
                        proc(ctl, 5, CC_WM_SETPROPERTY, (uintptr_t)k, array ? (intptr_t)&rec : (intptr_t)t);
                        CCPROPDATA got{0, e};
                        proc(ctl, 5, CC_WM_GETPROPERTY, (uintptr_t)k, (intptr_t)&got);
                        DestroyStringHandle((HSZ)got.value);
                        if (!array) break;
                    }
                }
            }
            for (intptr_t finish : {1, 4, 5, 6}) proc(ctl, 5, CC_WM_SETPROPERTY, 14, finish);
            proc(ctl, 5, WM_DESTROY, 0, 0);
        }
        VBTERMCC();
    }
    fuzzhost::strings.clear();
    return 0;
}

}  // extern "C"
