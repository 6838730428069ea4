// State of the form control library, shared by every TQForm of a program:
// the field table, the exchange file's sections and the result it gets back.
#ifndef QUORVANE_FORMCTL_FORMLIB_H
#define QUORVANE_FORMCTL_FORMLIB_H

#include <sys/types.h>

#include <cstdint>
#include <string>

#include "cccontrol.h"
#include "cchost.h"
#include "fieldcheck.h"
#include "protect.h"
#include "sections.h"

namespace zelcform {

// The exchange file's tokens, records and document words.
using namespace zelexchange;

constexpr int kMaxDocs = 16;
constexpr int kMaxEntries = 32;
constexpr int kMaxButtons = 6;
constexpr int kMaxDocName = 127, kMaxDocPath = 255;
constexpr uint16_t WM_FORMRESULT = 0x0C01;

// Error numbers of load and creation failures, and the other texts of the
// library's string table.
enum : int16_t { ERR_FORMAT = 22003, ERR_OPEN = 22004, ERR_FIELDS = 22008, ERR_ARRAY = 22009, ERR_TYPE = 22010 };
enum : int16_t {
    STR_NOT_SELECTED = 22001,
    STR_OPEN_TITLE = 23000,
    STR_DEFAULT_FMD = 23001,
    STR_CANCEL = 23002,
    STR_DESIGN_RUN = 23003
};
const char *ErrorText(int err);
// The message of an error: its text, and for a file that cannot be opened
// the path that was looked for.
std::string ErrorMessage(int err, const std::string &path);

// The library's own module instance (dialog and bitmap resources).
CCHINST &LibInstance();

#pragma pack(push, 1)
struct TQFormData {
    int16_t rc;
    int16_t finished;
    int16_t status;
    int16_t numLog;
    HSZ formNumber;
    HSZ fieldName;
    int16_t attAction;
    int16_t attAttribute;
    int16_t docNumber;
    int16_t docAction;
    int16_t addDocAttribute;
    HSZ route;
    HSZ addDocName;
    HSZ addDocFile;
    HSZ docName[kMaxDocs];
    HSZ docFile[kMaxDocs];
    HSZ values[kMaxFields][kMaxElements];
};
#pragma pack(pop)
static_assert(sizeof(TQFormData) == 20166, "TQFormData layout");

struct AttachEntry {
    std::string name, file;
    int16_t attribute = kAttrNone;
    int16_t action = kActNone;
    bool fromInput = false;
    int64_t mtime = -1;  // -1: could not be read
    Protection protection;  // "NOEDIT" input documents while the control lives
};

struct DocumentSlot {
    bool fromInput = false;
    int16_t entry = 0;
};

struct ButtonEntry {
    int16_t action = 0;
    std::string caption;
};

struct FormLibraryState {
    bool designEnv = false;
    bool running = false;
    bool finishDone = false;
    bool pickedExchange = false;
    bool mayAdd = false;
    bool hasRoute = false;

    std::string path;
    int32_t offsets[kOffCount] = {};
    int32_t resultC0 = 0, resultA0 = 0, resultE0 = 0;

    int16_t numFields = 0;
    FieldEntry fields[kMaxFields] = {};
    char names[kMaxFields][16] = {};
    bool fieldChanged[kMaxFields] = {};
    int32_t changeCount = 0;

    AttachEntry entries[kMaxEntries];
    int16_t numEntries = 0, numInputEntries = 0;
    DocumentSlot slots[kMaxDocs];

    ButtonEntry buttons[kMaxButtons];
    int16_t numButtons = 0;
    int16_t dialogButtons = 0;  // buttons the end dialog shows
    uint32_t callerWindow = 0;
    std::string endMessage;

    CCHGDI picture = 0;
    CCSIZE pictureSize = {0, 0};
    std::string lastError;

    TokenFile reader;
};

FormLibraryState &Lib();
void ResetLibrary();

// Reading and writing the exchange file (exchangeio.cpp).
// Loading: the header and the field definitions. 0 or an error number.
int16_t LoadDefsFromExchangeFile(FormLibraryState &lib);
int16_t ReadHeader(FormLibraryState &lib);

// Creation: the input sections into one control's data block. 0 or 22003.
int16_t ReadFormDataSection(FormLibraryState &lib, TQFormData *d, uint16_t owner);
int16_t ReadAttachSection(FormLibraryState &lib, TQFormData *d, uint16_t owner);
int16_t ReadLogCountSection(FormLibraryState &lib, TQFormData *d);
int16_t ReadButtonSection(FormLibraryState &lib);
int16_t ReadRouteSection(FormLibraryState &lib, TQFormData *d, uint16_t owner);
// Clears the per-creation state, opens the file and reads every present
// section. 0, 22003 or 22004.
int16_t ReadInputSections(FormLibraryState &lib, TQFormData *d, uint16_t owner);

// Writes the result beside the input and replaces it; true on success.
// resultOnly writes the header and the "C0" record alone.
bool WriteResult(FormLibraryState &lib, const TQFormData *d, int finishValue, bool resultOnly);
// WM_FORMRESULT to the caller's window.
void PostFormResult(uint32_t window);
// Where a caller outside this process listens for WM_FORMRESULT; empty when
// there is no safe per-user directory.
std::string ResultEndpoint(uint32_t window);
// The user's runtime folder of the controls: $XDG_RUNTIME_DIR/quorvane, else
// /tmp/quorvane-<uid>; whether it may be used is the caller's check.
std::string RuntimeFolderPath();

int16_t CloseValue(int16_t status);
// Data-block strings sit at unaligned places: reach them through these.
using cccontrol::dropString;
using cccontrol::setString;
void ReleaseControlData(FormLibraryState &lib, TQFormData *d);
// Forgets the document entries and slots, making "NOEDIT" files writable again.
void ClearAttachments(FormLibraryState &lib);
// Makes the input's "NOEDIT" files read-only, noting the modes to restore.
void ProtectNoEditFiles(FormLibraryState &lib);
// A document name and file path within the limits of the exchange file.
bool DocumentTextsFit(const char *name, const char *file);

}  // namespace zelcform

#endif
