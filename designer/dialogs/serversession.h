// What the definition dialogs need of the server session and the bridge:
// the session start and the bridge calls that list registered definitions
// and fetch one of them as a temporary definition file.
#ifndef ZELDESK_DIALOGS_SERVERSESSION_H
#define ZELDESK_DIALOGS_SERVERSESSION_H

#include <cstdint>

#include "zelbridg_records.h"  // ZELIVBFORMDEF

namespace zeldesk {

class ServerSession {
public:
    virtual ~ServerSession() = default;

    // Starts the platform client and names the form server when needed;
    // returns the state reached (0 not started, 2 no server named, 1 ready),
    // which it has also stored in the definition's SessionState.  It has
    // told the user what went wrong.
    virtual int16_t EnsureServerSession() = 0;

    // The list of registered definitions, entry by entry: Start, List for 0
    // to count - 1, then End (or EndFDView after a failed List).
    virtual int16_t ZELIVBStartListIdTitle(int32_t *handle, int16_t *count) = 0;
    // id: 8 bytes out; title: 59 bytes out; both blank-padded.
    virtual int16_t ZELIVBListIdTitle(int16_t index, char *id, char *title) = 0;
    virtual int16_t ZELIVBEndListIdTitle(int32_t handle) = 0;
    virtual int16_t ZELIVBEndFDView(int32_t handle) = 0;

    // Writes registered definition formId (ended at its first blank or after
    // 8 bytes) to a temporary file, whose name it returns in path (261 bytes,
    // blank-padded); the caller deletes the file.  4: no such definition.
    virtual int16_t ZELIVBGetFormdefByID(char *formId, ZELIVBFORMDEF *record, char *path) = 0;
};

}  // namespace zeldesk

#endif
