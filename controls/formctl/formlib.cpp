#include "formlib.h"

#include <fcntl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "zelcommon/privatedir.h"

namespace zelcform {

// An unknown number gives an empty string, never null, so the result can be passed on directly.
const char *ErrorText(int err) {
    switch (err) {
    case ERR_FORMAT: return "ZEL7005E Format of temporary file invalid.";
    case ERR_OPEN: return "ZEL7007E Cannot open temporary file.";
    case ERR_FIELDS: return "ZEL7015E Number of defined fields exceeds maximum number.";
    case ERR_ARRAY: return "ZEL7017E Size of array exceeds maximum size.";
    case ERR_TYPE: return "ZEL7019E Specified field type invalid.";
    case STR_NOT_SELECTED: return "ZEL7001I Form defintion file not selected.";
    case STR_OPEN_TITLE: return "Select Form Definition File";
    case STR_DEFAULT_FMD: return "tqform.fmd";
    case STR_CANCEL: return "Cancel";
    case STR_DESIGN_RUN:
        return "You can select only [Cancel] button during the form design time.\n"
               "You can select various buttons during the execution time.";
    default: return "";
    }
}

std::string ErrorMessage(int err, const std::string &path) {
    return err == ERR_OPEN ? zelexchange::OpenFailureText(ErrorText(err), path) : std::string(ErrorText(err));
}

CCHINST &LibInstance() {
    static CCHINST h = 0;
    return h;
}

// Created at first use and never deleted, so no destructor runs at program exit.
FormLibraryState &Lib() {
    static FormLibraryState *s = new FormLibraryState();
    return *s;
}

// Attachments are cleared first, while the entries still hold the modes to restore. The state is
// rebuilt at the same address, so references obtained from Lib() earlier still name the live
// object.
void ResetLibrary() {
    FormLibraryState &l = Lib();
    ClearAttachments(l);
    l.reader.close();
    l.~FormLibraryState();
    new (&l) FormLibraryState();
}

bool DocumentTextsFit(const char *name, const char *file) {
    return strlen(name) <= (size_t)kMaxDocName && strlen(file) <= (size_t)kMaxDocPath;
}

void ProtectNoEditFiles(FormLibraryState &lib) {
    for (int i = 0; i < lib.numInputEntries; ++i) {
        AttachEntry &a = lib.entries[i];
        if (a.attribute == kAttrNoEdit && !a.protection.held) a.protection = ProtectDocument(a.file);
    }
}

void ClearAttachments(FormLibraryState &lib) {
    for (int i = 0; i < lib.numEntries; ++i) {
        AttachEntry &a = lib.entries[i];
        if (a.fromInput) ReleaseDocument(a.file, a.protection);
        a = AttachEntry{};
    }
    lib.numEntries = lib.numInputEntries = 0;
    for (auto &s : lib.slots) s = DocumentSlot{};
}

// Gives the same numbers as ButtonLimit for the three named statuses, but 0 for a form without
// status; ButtonAction refuses 0.
int16_t CloseValue(int16_t status) {
    switch (status) {
    case kStatusBlank: return 3;
    case kStatusActive: return 4;
    case kStatusSaved: return 2;
    default: return 0;
    }
}

std::string RuntimeFolderPath() {
    const char *rt = getenv("XDG_RUNTIME_DIR");
    if (rt && *rt == '/') return std::string(rt) + "/quorvane";
    return "/tmp/quorvane-" + std::to_string((unsigned long)getuid());
}

std::string ResultEndpoint(uint32_t window) {
    std::string dir = RuntimeFolderPath();
    // Only a directory of our own that nobody else can write into.
    if (!zelcommon::isPrivateDirectory(dir)) return std::string();
    char name[32];
    snprintf(name, sizeof name, "/wnd-%X", (unsigned)window);
    return dir + name;
}

void PostFormResult(uint32_t window) {
    if (window == 0) return;
    CCRECT rc;
    // The rectangle itself is not used; the call only tells whether the host knows the window.
    if (CcGetClientRect((CCHWND)window, &rc)) {
        CcPostMessage((CCHWND)window, WM_FORMRESULT, 0, 0);
        return;
    }
    std::string path = ResultEndpoint(window);
    sockaddr_un sa{};
    // The path needs room for its terminating null, hence >= and the extra byte in the copy below.
    if (path.empty() || path.size() >= sizeof sa.sun_path) return;
    int s = socket(AF_UNIX, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    if (s < 0) return;
    sa.sun_family = AF_UNIX;
    memcpy(sa.sun_path, path.c_str(), path.size() + 1);
    // window, message, wParam, lParam: four 32-bit little-endian words.
    uint8_t msg[16] = {};
    // WM_FORMRESULT is 0x0C01 and goes out as the bytes 01 0C 00 00, whatever the byte order of
    // the machine.
    const uint32_t words[4] = {window, WM_FORMRESULT, 0, 0};
    for (int i = 0; i < 4; ++i)
        for (int b = 0; b < 4; ++b) msg[i * 4 + b] = (uint8_t)(words[i] >> (8 * b));
    // MSG_DONTWAIT keeps a full receiver queue from blocking the finish; the message is then lost
    // without notice.
    sendto(s, msg, sizeof msg, MSG_DONTWAIT | MSG_NOSIGNAL, (sockaddr *)&sa, sizeof sa);
    ::close(s);
}

void ReleaseControlData(FormLibraryState &lib, TQFormData *d) {
    for (int i = 0; i < kMaxFields; ++i)
        for (int e = 0; e < kMaxElements; ++e)
            if (d->values[i][e]) dropString(&d->values[i][e]);
    ClearAttachments(lib);
    for (auto &b : lib.buttons) b.caption.clear();
    for (int i = 0; i < kMaxDocs; ++i) {
        dropString(&d->docName[i]);
        dropString(&d->docFile[i]);
    }
    // The block is packed, so a handle can be misaligned: route starts at byte 26. The addresses
    // are therefore passed as void pointers, not as HSZ pointers.
    for (void *h : {(void *)&d->formNumber, (void *)&d->fieldName, (void *)&d->addDocName, (void *)&d->addDocFile,
                    (void *)&d->route})
        dropString(h);
}

}  // namespace zelcform
