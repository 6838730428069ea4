// String handles.
#include <cstring>
#include <string>

#include "hoststate.h"

using namespace hoststate;

extern "C" {

// Keeps texts in one map under 32-bit handles, with the owner in the high 16 bits and a running
// number in the low 16. Numbers run from 1 to 0xFFFF, then wrap and skip those in use; owner 3
// starts with 0x00030001, and 0 reports failure. Dereferencing and locking lend pointers into the
// map.
HSZ CreateStringHandle(uint16_t owner, const char *text) {
    return Guarded(0, [&]() -> HSZ {
        uint16_t &next = g_strNext[owner];
        for (int tries = 0; tries < 0xFFFF; ++tries) {
            next = (uint16_t)(next == 0xFFFF ? 1 : next + 1);
            HSZ h = ((HSZ)owner << 16) | next;
            if (!g_strings.count(h)) {
                g_strings[h] = text ? text : "";
                return h;
            }
        }
        return 0;
    });
}

void DestroyStringHandle(HSZ h) {
    Guarded([&] { g_strings.erase(h); });
}

const char *DerefStringHandle(HSZ h) {
    return Guarded("", [&]() -> const char * {
        auto it = g_strings.find(h);
        return it == g_strings.end() ? "" : it->second.c_str();
    });
}

// Gives null for an unknown handle, where DerefStringHandle gives an empty string. Writes must
// stay within the current length.
char *LockStringHandle(HSZ h) {
    return Guarded(nullptr, [&]() -> char * {
        auto it = g_strings.find(h);
        return it == g_strings.end() ? nullptr : it->second.data();
    });
}

// Nothing to release: map entries stay in place until erased.
void UnlockStringHandle(HSZ) {
    Guarded([&] {});
}

int32_t CcStringCount(uint16_t owner) {
    return Guarded(0, [&]() -> int32_t {
        int32_t n = 0;
        for (auto &kv : g_strings)
            if ((kv.first >> 16) == owner) ++n;
        return n;
    });
}

}  // extern "C"
