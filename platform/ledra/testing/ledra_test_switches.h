/* Switches of libledra for the project's own tests.  They exist only in
 * libledra_test_switches.so, the same library with these five exports more
 * (target ledra_test_switches); the installed libledra.so has none of them. */
#ifndef LEDRA_TEST_SWITCHES_H
#define LEDRA_TEST_SWITCHES_H

#include "ledra.h"

#ifdef __cplusplus
extern "C" {
#endif

/* Runs proc(note, ctx) at the start of every LDBNoteUpdate, before anything
 * is checked or written: a test saves a rival version there, from the same
 * thread (the hook is off while it runs).  NULL removes it. */
typedef void (*LUPDATEHOOK)(LNOTEHANDLE note, void *ctx);
void LedraTestSetUpdateHook(LUPDATEHOOK proc, void *ctx);
/* 1: LDBNoteUpdate overwrites newer versions without a conflict (for tests that
 * show what the conflict prevents); 0: the normal compare-and-swap. */
void LedraTestSetLastWriterWins(int on);
/* Busy time-out of databases opened afterwards (default 10000 ms). */
void LedraTestSetBusyTimeout(uint32_t ms);
/* Most bytes of one LIXReadEntries buffer (0 = LIX_READ_BUFFER). */
void LedraTestSetReadLimit(uint32_t bytes);
/* OSMemAlloc fails with LERR_MEMORY above this size (0 = no limit). */
void LedraTestSetAllocLimit(uint32_t bytes);

#ifdef __cplusplus
}
#endif

#endif
