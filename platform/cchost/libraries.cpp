// Loading and unloading control libraries, their models, and the host services around them.
#include <dlfcn.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "hoststate.h"

using namespace hoststate;

extern "C" {

// Loads control libraries, lets them register their models and unloads them again. A load opens
// the library, fills a module slot, calls the optional LIBMAIN and then VBINITCC, which has to
// leave at least one model registered through RegisterControlModel. A failure after the slot is
// filled releases it, and the reason stays in g_loadError for CcLoadError. Unloading runs the
// other way: controls first, then VBTERMCC and LIBEXIT, then the slot and the library itself. The
// remaining functions give libraries and the program the host mode, control data, file names and
// error text.
CCHINST CcLoadControlLibrary(const char *file, int16_t fRuntime) {
    return Guarded(0, [&]() -> CCHINST {
        g_loadError.clear();
        if (!file || !*file) {
            g_loadError = "no library name";
            return 0;
        }
        std::vector<std::string> tries;
        if (std::strchr(file, '/')) {
            tries.push_back(file);
        } else {
            // A bare name is tried beside the executable, then in the sibling lib directory, and
            // last as given, which leaves the search to dlopen.
            std::string dir = exeDir();
            tries.push_back(dir + "/" + file);
            tries.push_back(dir + "/../lib/" + file);
            tries.push_back(file);
        }
        void *h = nullptr;
        std::string path;
        for (auto &t : tries) {
            // A missing candidate is skipped so that it puts no message in g_loadError. The name
            // as given is not tested, because dlopen may find it on its own search path.
            if (t != file && access(t.c_str(), F_OK) != 0) continue;
            // RTLD_NOW makes unresolved symbols fail here and not in a later call. RTLD_LOCAL
            // keeps the entry points, which share their names across libraries, out of the global
            // scope.
            h = dlopen(t.c_str(), RTLD_NOW | RTLD_LOCAL);
            if (h) {
                path = t;
                break;
            }
            g_loadError = dlerror();
        }
        if (!h) {
            if (g_loadError.empty()) g_loadError = std::string(file) + ": not found";
            return 0;
        }
        auto init = (int16_t(*)(uint16_t, int16_t))dlsym(h, "VBINITCC");
        if (!init) {
            g_loadError = std::string(file) + ": no VBINITCC";
            dlclose(h);
            return 0;
        }
        size_t i = 2;
        for (; i < g_modules.size(); ++i)
            if (!g_modules[i].used) break;
        if (i == g_modules.size()) g_modules.emplace_back();
        Module &m = g_modules[i];
        m = Module{};
        // The slot must be live before LIBMAIN and VBINITCC run, because RegisterControlModel
        // refuses a handle that module() does not find.
        m.used = true;
        m.handle = h;
        m.path = path;
        CCHINST hinst = (CCHINST)i;
        if (auto libmain = (int16_t(*)(CCHINST))dlsym(h, "LIBMAIN")) {
            if (!libmain(hinst)) {
                g_loadError = std::string(file) + ": library start failed";
                releaseModule(hinst);
                return 0;
            }
        }
        // Saved and put back so that a load started from within init leaves the outer value
        // intact.
        CCHINST prev = g_loading;
        g_loading = hinst;
        int16_t ok = init(CC_MODEL_VERSION, fRuntime);
        g_loading = prev;
        // Looks the slot up again and does not use m, since a nested load may have moved the
        // vector.
        if (!ok || g_modules[hinst].models.empty()) {
            g_loadError = std::string(file) + (ok ? ": no control model registered" : ": the library refused to load");
            // LIBEXIT answers a LIBMAIN that succeeded, so it is called here but not when LIBMAIN
            // itself fails.
            if (auto ex = (int16_t(*)())dlsym(h, "LIBEXIT")) ex();
            releaseModule(hinst);
            return 0;
        }
        return hinst;
    });
}

// The pointer leads into g_loadError and holds until a later load changes the text.
const char *CcLoadError(void) {
    return Guarded("", [&]() -> const char * { return g_loadError.c_str(); });
}

void CcFreeControlLibrary(CCHINST hinst) {
    Guarded([&] {
        Module *m = module(hinst);
        if (!m) return;
        // Controls go first, while the library's code is still loaded. Slot 3 becomes handle
        // 0x00030000.
        for (size_t i = 1; i < g_ctls.size(); ++i)
            if (g_ctls[i].used && g_ctls[i].hinst == hinst) CcDestroyControl((HCTL)(i << 16));
        void *h = m->handle;
        if (auto term = (void (*)())dlsym(h, "VBTERMCC")) term();
        if (auto ex = (int16_t(*)())dlsym(h, "LIBEXIT")) ex();
        releaseModule(hinst);
    });
}

int16_t RegisterControlModel(CCHINST hinst, const CCMODEL *model) {
    return Guarded(0, [&]() -> int16_t {
        Module *m = module(hinst);
        if (!m || !model || !model->pctlproc || !model->npszClassName || model->usVersion > CC_MODEL_VERSION) return 0;
        CCHINST other = 0;
        // A class name belongs to one model across all loaded libraries. Registering the same
        // model again succeeds without a second entry.
        if (const CCMODEL *dup = findModel(model->npszClassName, &other); dup && dup != model) return 0;
        if (std::find(m->models.begin(), m->models.end(), model) == m->models.end()) m->models.push_back(model);
        return 1;
    });
}

// Points straight into the control's data block; null for an unknown control or one without data.
void *DerefControl(HCTL h) {
    return Guarded(nullptr, [&]() -> void * {
        Control *c = ctl(h);
        return c && !c->data.empty() ? c->data.data() : nullptr;
    });
}

int16_t GetHostMode(void) {
    return Guarded(0, [&]() -> int16_t { return g_hostMode; });
}

void CcSetHostMode(int16_t mode) {
    Guarded([&] {
        // Modes outside 1 to 3 are ignored and leave the current one in force.
        if (mode < 1 || mode > 3) return;
        g_hostMode = mode;
        for (auto &c : g_ctls)
            if (c.used) applyVisibility(c);
    });
}

CCHINST GetHostInstance(void) {
    return Guarded(0, [&]() -> CCHINST { return 1; });
}

// Hands err back so that a caller can record the error and return it in one statement.
int32_t SetErrorMessage(int32_t err, const char *text) {
    return Guarded(err, [&]() -> int32_t {
        g_lastErrNum = err;
        g_lastErrText = text ? text : "";
        return err;
    });
}

int32_t CcGetModuleFileName(CCHINST hinst, char *buf, int32_t size) {
    return Guarded(0, [&]() -> int32_t {
        std::string s;
        if (hinst == 1) {
            if (!g_programFile.empty()) {
                s = g_programFile;
            } else {
                char p[4096];
                ssize_t n = readlink("/proc/self/exe", p, sizeof p - 1);
                if (n > 0) s.assign(p, (size_t)n);
            }
        } else if (Module *m = module(hinst)) {
            s = m->path;
        }
        if (!buf || size <= 0) return 0;
        // Cut to leave room for the null, which the result does not count: a 20-byte path in an
        // 8-byte buffer gives 7. An unknown handle gives empty text and 0.
        int32_t n = std::min<int32_t>((int32_t)s.size(), size - 1);
        std::memcpy(buf, s.data(), (size_t)n);
        buf[n] = 0;
        return n;
    });
}

void CcSetProgramFileName(const char *path) {
    Guarded([&] { g_programFile = path ? path : ""; });
}

}  // extern "C"
