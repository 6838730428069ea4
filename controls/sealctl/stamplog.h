// ZELCSEAL's library state: the approval log of the exchange file, shared by
// every TQStamp of a program, and the drawing of one seal.
#ifndef QUORVANE_SEALCTL_STAMPLOG_H
#define QUORVANE_SEALCTL_STAMPLOG_H

#include <cstdint>
#include <string>
#include <vector>

#include "cchost.h"

namespace zelcseal {

enum : int16_t { ERR_FORMAT = 25001, ERR_OPEN = 25003 };
const char *ErrorText(int err);

#pragma pack(push, 1)
struct StampData {
    int16_t inkanNumber;  // TQInkanNumber
    int16_t drawInkan;    // TQDrawInkan
    int16_t numberSet;    // TQNumberSet
    int16_t inkanRC;      // TQInkanRC
    int16_t inkanEvent;   // TQInkanEvent
    int16_t daiko;        // TQDaiko
    HSZ inkanName;        // TQInkanName
    HSZ inkanDate;        // TQInkanDate
};
#pragma pack(pop)
static_assert(sizeof(StampData) == 20, "StampData layout");

struct InkanEntry {
    std::string name;  // at most 127 bytes
    std::string date;  // at most 14 bytes
    int16_t action = 0;
    int16_t deputy = 0;
};

struct StampLibraryState {
    bool running = false;
    bool logLoaded = false;
    std::vector<InkanEntry> entries;
    std::string path;
    CCHGDI redPen = 0;
    CCLOGFONT font{};
};

StampLibraryState &Lib();

// Reads the log of the exchange file into the entry table: 0 or an error number.
int16_t LoadLogEntries(StampLibraryState &lib);
// Kind of byte n-1 of a Shift-JIS text: 0 single, 1 lead, 2 trail byte; 0
// when n is below 1 or beyond the text.
int SjisByteKind(const char *text, int n);
// Number of bytes of a name that a seal shows.
int ShownNameLength(const char *name);
// Draws the seal into hdc, in the client area of hwnd.
void PaintInkan(StampLibraryState &lib, const StampData *d, CCHDC hdc, CCHWND hwnd);

}  // namespace zelcseal

#endif
