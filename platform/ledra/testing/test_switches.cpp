// The test switches (ledra_test_switches.h) over the store's settings.
#include "ledra_test_switches.h"
#include "store.h"

using namespace ledra;
using namespace ledra::store;

extern "C" void LedraTestSetUpdateHook(LUPDATEHOOK proc, void *ctx) {
    Guarded([&] {
        // The lock covers both assignments, so code that takes it too cannot see the new function
        // with the old context.
        LEDRA_LOCK();
        g_hook = proc;
        g_hookCtx = ctx;
    });
}
extern "C" void LedraTestSetLastWriterWins(int on) {
    Guarded([&] {
        LEDRA_LOCK();
        // Any value but 0 turns the switch on, negative ones included.
        g_lastWriterWins = on != 0;
    });
}
extern "C" void LedraTestSetBusyTimeout(uint32_t ms) {
    Guarded([&] {
        LEDRA_LOCK();
        g_busyMs = ms;
    });
}
extern "C" void LedraTestSetReadLimit(uint32_t bytes) {
    Guarded([&] {
        LEDRA_LOCK();
        g_readLimit = bytes;
    });
}
extern "C" void LedraTestSetAllocLimit(uint32_t bytes) {
    // The setters go through Guarded like the library's own entry points.
    Guarded([&] {
        LEDRA_LOCK();
        g_allocLimit = bytes;
    });
}
