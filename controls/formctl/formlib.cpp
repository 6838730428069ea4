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

namespace zelcform {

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

CCHINST &LibInstance() {
    static CCHINST h = 0;
    return h;
}

FormLibraryState &Lib() {
    static FormLibraryState *s = new FormLibraryState();
    return *s;
}

void ResetLibrary() {
    FormLibraryState &l = Lib();
    ClearAttachments(l);
    l.reader.close();
    l.~FormLibraryState();
    new (&l) FormLibraryState();
}

namespace {

bool isTag(const char *t, const char *tag) { return strcmp(t, tag) == 0; }

// A count or number item: decimal, within [lo, hi].
bool countItem(TokenFile &rd, int32_t lo, int32_t hi, int32_t *out) {
    bool overflow = false;
    int32_t v = ParseDecimal(rd.next(), &overflow);
    if (overflow || v < lo || v > hi || rd.failed())
        return false;
    *out = v;
    return true;
}

// The two tokens of a closing record; the section must have been whole.
bool closeSection(TokenFile &rd) {
    rd.next();
    rd.next();
    return !rd.failed() && !rd.atEnd();
}

int64_t mtimeOf(const std::string &file) {
    struct stat st;
    if (file.empty() || stat(file.c_str(), &st) != 0)
        return -1;
    return (int64_t)st.st_mtim.tv_sec * 1000000000 + st.st_mtim.tv_nsec;
}

} // namespace


int16_t ReadHeader(FormLibraryState &lib) {
    static const char *const kTags[] = {"AA", "AB", "AC", "AD", "AE"};
    TokenFile &rd = lib.reader;
    for (auto &o : lib.offsets)
        o = 0;
    lib.hasRoute = false;
    rd.seekTo(0);
    for (;;) {
        const char *tag = rd.next();
        int which = -1;
        for (int i = 0; i < 5; ++i)
            if (isTag(tag, kTags[i]))
                which = i;
        if (which < 0) {
            if (isTag(tag, "AF")) {
                rd.next();
                if (!countItem(rd, 0, INT32_MAX, &lib.offsets[kOffRoute]))
                    return ERR_FORMAT;
                lib.hasRoute = true;
            }
            break;
        }
        rd.next();
        if (!countItem(rd, 0, INT32_MAX, &lib.offsets[which]))
            return ERR_FORMAT;
    }
    if (rd.failed() || lib.offsets[kOffButtons] == 0 || lib.offsets[kOffDocs] == 0)
        return ERR_FORMAT;
    return 0;
}

int16_t LoadDefsFromExchangeFile(FormLibraryState &lib) {
    TokenFile &rd = lib.reader;
    rd.setDefinitionDelimiters(false);
    if (!rd.openRead(lib.path.c_str()))
        return ERR_OPEN;
    auto fail = [&](int16_t e) {
        rd.close();
        lib.numFields = 0;
        return e;
    };
    int16_t e = ReadHeader(lib);
    if (e)
        return fail(e);
    lib.numFields = 0;
    if (lib.offsets[kOffFields] == 0) {
        rd.close();
        return 0;
    }
    rd.seekTo(lib.offsets[kOffFields]);
    if (!isTag(rd.next(), "30"))
        return fail(ERR_FORMAT);
    rd.next();
    bool overflow = false;
    int32_t n = ParseDecimal(rd.next(), &overflow);
    if (rd.failed() || n < 0)
        return fail(ERR_FORMAT);
    if (overflow || n > kMaxFields)
        return fail(ERR_FIELDS);
    rd.next();
    rd.next();
    for (int i = 0; i < kMaxFields; ++i) {
        memset(lib.names[i], 0, sizeof lib.names[i]);
        lib.fields[i] = FieldEntry{};
    }
    for (int32_t i = 0; i < n; ++i) {
        if (!isTag(rd.next(), "32"))
            return fail(ERR_FORMAT);
        int32_t count = ParseDecimal(rd.next());
        // The name goes back in the result: a cut one would name another field.
        const char *name = rd.next();
        size_t len = strlen(name);
        if (len >= sizeof lib.names[i])
            return fail(ERR_FORMAT);
        memcpy(lib.names[i], name, len);
        int32_t size = ParseDecimal(rd.next(), &overflow);
        if (overflow || size > kMaxElements)
            return fail(ERR_ARRAY);
        if (size < 1)
            return fail(ERR_FORMAT);
        int16_t type = TypeCode(rd.next());
        if (!type)
            return fail(ERR_TYPE);
        if (count != 7 + size)
            return fail(ERR_FORMAT);
        for (int k = 0; k < 4 + size; ++k)
            rd.next();
        if (rd.failed() || rd.atEnd())
            return fail(ERR_FORMAT);
        lib.fields[i].arraySize = (int16_t)size;
        lib.fields[i].type = type;
    }
    if (!closeSection(rd))
        return fail(ERR_FORMAT);
    lib.numFields = (int16_t)n;
    rd.close();
    return 0;
}

int16_t ReadFormDataSection(FormLibraryState &lib, TQFormData *d, uint16_t owner) {
    TokenFile &rd = lib.reader;
    rd.seekTo(lib.offsets[kOffFields]);
    if (!isTag(rd.next(), "30"))
        return ERR_FORMAT;
    rd.next();
    int32_t n;
    if (!countItem(rd, lib.numFields, lib.numFields, &n))
        return ERR_FORMAT;
    d->status = StatusCode(rd.next());
    setString(&d->formNumber, owner, rd.next());
    for (int i = 0; i < lib.numFields; ++i) {
        FieldEntry &f = lib.fields[i];
        if (!isTag(rd.next(), "32"))
            return ERR_FORMAT;
        for (int k = 0; k < 4; ++k) // count, name, size, type: taken at loading
            rd.next();
        f.length = LengthFromItem(f.type, rd.next());
        if (f.length < 0)
            return ERR_FORMAT;
        std::string lo = rd.next();
        ParseFieldRange(lo.c_str(), rd.next(), &f);
        f.access = AccessFromItem(rd.next(), d->status);
        for (int e = 0; e < f.arraySize; ++e) {
            setString(&d->values[i][e], owner, rd.next());
            f.changed[e] = 0;
        }
        lib.fieldChanged[i] = false;
        if (rd.failed())
            return ERR_FORMAT;
    }
    return closeSection(rd) ? 0 : ERR_FORMAT;
}

int16_t ReadAttachSection(FormLibraryState &lib, TQFormData *d, uint16_t owner) {
    TokenFile &rd = lib.reader;
    rd.seekTo(lib.offsets[kOffDocs]);
    if (!isTag(rd.next(), "A0"))
        return ERR_FORMAT;
    rd.next();
    int32_t k;
    if (!countItem(rd, 0, kMaxDocs, &k))
        return ERR_FORMAT;
    lib.mayAdd = isTag(rd.next(), "ADDOK");
    for (int i = 0; i < k; ++i) {
        if (!isTag(rd.next(), "A1"))
            return ERR_FORMAT;
        rd.next();
        rd.next();
        AttachEntry &a = lib.entries[i];
        a = AttachEntry{};
        a.name = rd.next();
        a.file = rd.next();
        // A cut name or path would name another document.
        if (!DocumentTextsFit(a.name.c_str(), a.file.c_str()))
            return ERR_FORMAT;
        const char *attr = rd.next();
        a.attribute = isTag(attr, "NODEL") ? kAttrNoDel : isTag(attr, "NOEDIT") ? kAttrNoEdit : kAttrNone;
        rd.next();
        if (rd.failed())
            return ERR_FORMAT;
        a.fromInput = true;
        a.mtime = mtimeOf(a.file);
        lib.slots[i] = {true, (int16_t)i};
        setString(&d->docName[i], owner, a.name.c_str());
        setString(&d->docFile[i], owner, a.file.c_str());
        lib.numEntries = lib.numInputEntries = (int16_t)(i + 1);
    }
    d->docNumber = (int16_t)k;
    return closeSection(rd) ? 0 : ERR_FORMAT;
}

int16_t ReadLogCountSection(FormLibraryState &lib, TQFormData *d) {
    TokenFile &rd = lib.reader;
    rd.seekTo(lib.offsets[kOffLog]);
    if (!isTag(rd.next(), "90"))
        return ERR_FORMAT;
    rd.next();
    int32_t m;
    if (!countItem(rd, 0, INT16_MAX, &m))
        return ERR_FORMAT;
    d->numLog = (int16_t)m;
    return 0;
}

int16_t ReadButtonSection(FormLibraryState &lib) {
    TokenFile &rd = lib.reader;
    rd.seekTo(lib.offsets[kOffButtons]);
    if (!isTag(rd.next(), "B0"))
        return ERR_FORMAT;
    rd.next();
    int32_t b;
    if (!countItem(rd, 0, kMaxButtons, &b))
        return ERR_FORMAT;
    for (int i = 0; i < b; ++i) {
        rd.next();
        rd.next();
        int32_t action = ParseDecimal(rd.next());
        lib.buttons[i].action = (int16_t)(action < INT16_MIN ? INT16_MIN : action > INT16_MAX ? INT16_MAX : action);
        lib.buttons[i].caption = CutSjis(rd.next(), 255);
        lib.numButtons = (int16_t)(i + 1);
    }
    if (!isTag(rd.next(), "B2"))
        return ERR_FORMAT;
    rd.next();
    lib.callerWindow = ParseHex(rd.next());
    if (!isTag(rd.next(), "B3"))
        return ERR_FORMAT;
    rd.next();
    lib.endMessage = CutSjis(rd.next(), 255);
    return closeSection(rd) ? 0 : ERR_FORMAT;
}

int16_t ReadRouteSection(FormLibraryState &lib, TQFormData *d, uint16_t owner) {
    TokenFile &rd = lib.reader;
    rd.seekTo(lib.offsets[kOffRoute]);
    if (!isTag(rd.next(), "E0"))
        return ERR_FORMAT;
    rd.next();
    int32_t r;
    if (!countItem(rd, 0, INT32_MAX, &r))
        return ERR_FORMAT;
    for (int32_t i = 0; i < r; ++i) {
        rd.next();
        rd.next();
        const char *text = rd.next();
        if (rd.atEnd())
            return ERR_FORMAT;
        setString(&d->route, owner, text);
    }
    return closeSection(rd) ? 0 : ERR_FORMAT;
}

bool DocumentTextsFit(const char *name, const char *file) {
    return strlen(name) <= (size_t)kMaxDocName && strlen(file) <= (size_t)kMaxDocPath;
}

void ProtectNoEditFiles(FormLibraryState &lib) {
    for (int i = 0; i < lib.numInputEntries; ++i) {
        AttachEntry &a = lib.entries[i];
        struct stat st;
        if (a.attribute != kAttrNoEdit || a.madeReadOnly || stat(a.file.c_str(), &st) != 0)
            continue;
        if (chmod(a.file.c_str(), st.st_mode & ~(mode_t)0222) == 0) {
            a.madeReadOnly = true;
            a.oldMode = st.st_mode & 07777;
        }
    }
}

void ClearAttachments(FormLibraryState &lib) {
    for (int i = 0; i < lib.numEntries; ++i) {
        AttachEntry &a = lib.entries[i];
        if (a.fromInput && a.madeReadOnly)
            chmod(a.file.c_str(), a.oldMode);
        a = AttachEntry{};
    }
    lib.numEntries = lib.numInputEntries = 0;
    for (auto &s : lib.slots)
        s = DocumentSlot{};
}

int16_t ReadInputSections(FormLibraryState &lib, TQFormData *d, uint16_t owner) {
    // A second control reads the documents again: the read-only marks of the
    // first read are undone first, so that release restores the real modes.
    ClearAttachments(lib);
    for (auto &b : lib.buttons)
        b = ButtonEntry{};
    lib.numButtons = 0;
    lib.changeCount = 0;
    d->docNumber = 0;
    TokenFile &rd = lib.reader;
    rd.setDefinitionDelimiters(false);
    if (!rd.openRead(lib.path.c_str()))
        return ERR_OPEN;
    int16_t e = 0;
    if (!e && lib.offsets[kOffFields])
        e = ReadFormDataSection(lib, d, owner);
    if (!e && lib.offsets[kOffDocs])
        e = ReadAttachSection(lib, d, owner);
    if (!e && lib.offsets[kOffLog])
        e = ReadLogCountSection(lib, d);
    if (!e && lib.offsets[kOffButtons])
        e = ReadButtonSection(lib);
    if (!e && lib.offsets[kOffRoute])
        e = ReadRouteSection(lib, d, owner);
    rd.close();
    // "NOEDIT" files become read-only only once the whole input was good; a
    // failed creation leaves no entry behind, and no file touched.
    if (e)
        ClearAttachments(lib);
    else
        ProtectNoEditFiles(lib);
    return e;
}

int16_t CloseValue(int16_t status) {
    switch (status) {
    case kStatusBlank: return 3;
    case kStatusActive: return 4;
    case kStatusSaved: return 2;
    default: return 0;
    }
}

bool WriteResult(FormLibraryState &lib, const TQFormData *d, int finishValue, bool resultOnly) {
    if (lib.path.empty())
        return false;
    std::string tmpl = lib.path + ".XXXXXX";
    int fd = mkostemp(tmpl.data(), O_CLOEXEC);
    if (fd < 0)
        return false;
    struct stat st;
    if (stat(lib.path.c_str(), &st) == 0)
        fchmod(fd, st.st_mode & 0777);

    TokenFile w;
    w.attachWrite(fd);
    char num[32];
    auto put = [&](const char *t) { w.put(t); };
    for (const char *tag : {"AA", "AB", "AC", "AD", "AE"}) {
        put(tag);
        put("0001");
        put("0000000000");
    }
    if (lib.hasRoute) {
        put("AF");
        put("0001");
        put("0000000000");
    }
    int32_t c0 = w.writeOffset();
    put("C0");
    put("0002");
    int32_t c0Count = w.writeOffset();
    put("0000");
    snprintf(num, sizeof num, "%d", finishValue);
    put(num);
    int written = 0;
    if (!resultOnly) {
        for (int i = 0; i < lib.numFields; ++i) {
            if (!lib.fieldChanged[i])
                continue;
            const FieldEntry &f = lib.fields[i];
            put("C1");
            snprintf(num, sizeof num, "%04d", 7 + f.arraySize);
            put(num);
            put(lib.names[i]);
            snprintf(num, sizeof num, "%d", f.arraySize);
            put(num);
            for (int k = 0; k < 5; ++k)
                put("");
            for (int e = 0; e < f.arraySize; ++e)
                put(f.changed[e] ? DerefStringHandle(d->values[i][e]) : "\x11");
            ++written;
        }
    }
    put("C9");
    put("0000");
    int32_t a0 = 0, e0 = 0;
    if (!resultOnly && lib.numEntries > 0) {
        a0 = w.writeOffset();
        put("A0");
        put("0002");
        snprintf(num, sizeof num, "%04d", lib.numEntries);
        put(num);
        put("");
        for (int i = lib.numEntries - 1; i >= 0; --i) {
            AttachEntry &a = lib.entries[i];
            // A deleted document stays deleted, whatever became of its file.
            if (a.fromInput && a.action != kActDel && mtimeOf(a.file) != a.mtime)
                a.action = kActEdit;
            put("A1");
            put("0005");
            if (a.fromInput) {
                snprintf(num, sizeof num, "%d", i);
                put(num);
            } else {
                put("");
            }
            put(a.name.c_str());
            put(a.file.c_str());
            put(a.attribute == kAttrNoDel ? "NODEL" : a.attribute == kAttrNoEdit ? "NOEDIT" : "");
            put(a.action == kActAdd ? "ADD" : a.action == kActDel ? "DEL" : a.action == kActEdit ? "EDIT" : "");
        }
        put("A9");
        put("0000");
    }
    if (!resultOnly && lib.hasRoute) {
        e0 = w.writeOffset();
        for (const char *t : {"E0", "0001", "0001", "E1", "0001"})
            put(t);
        put(DerefStringHandle(d->route));
        put("E9");
        put("0000");
    }
    bool ok = w.flush();
    snprintf(num, sizeof num, "%010ld", (long)c0);
    ok = ok && w.patch(46, num);
    if (ok && written > 0) {
        snprintf(num, sizeof num, "%04ld", (long)written);
        ok = w.patch(c0Count, num);
    }
    if (ok && a0) {
        snprintf(num, sizeof num, "%010ld", (long)a0);
        ok = w.patch(65, num);
    }
    if (ok && e0) {
        snprintf(num, sizeof num, "%010ld", (long)e0);
        ok = w.patch(103, num);
    }
    w.detachWrite();
    ok = ok && fsync(fd) == 0;
    ok = ::close(fd) == 0 && ok;
    ok = ok && rename(tmpl.c_str(), lib.path.c_str()) == 0;
    if (!ok) {
        unlink(tmpl.c_str());
        return false;
    }
    lib.resultC0 = c0;
    lib.resultA0 = a0;
    lib.resultE0 = e0;
    return true;
}

std::string ResultEndpoint(uint32_t window) {
    std::string dir;
    const char *rt = getenv("XDG_RUNTIME_DIR");
    if (rt && *rt == '/')
        dir = std::string(rt) + "/quorvane";
    else
        dir = "/tmp/quorvane-" + std::to_string((unsigned long)getuid());
    // Only a directory of our own that nobody else can write into.
    struct stat st;
    if (lstat(dir.c_str(), &st) != 0 || !S_ISDIR(st.st_mode) || st.st_uid != getuid() || (st.st_mode & 0022))
        return std::string();
    char name[32];
    snprintf(name, sizeof name, "/wnd-%X", (unsigned)window);
    return dir + name;
}

void PostFormResult(uint32_t window) {
    if (window == 0)
        return;
    CCRECT rc;
    if (CcGetClientRect((CCHWND)window, &rc)) {
        CcPostMessage((CCHWND)window, WM_FORMRESULT, 0, 0);
        return;
    }
    std::string path = ResultEndpoint(window);
    sockaddr_un sa{};
    if (path.empty() || path.size() >= sizeof sa.sun_path)
        return;
    int s = socket(AF_UNIX, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    if (s < 0)
        return;
    sa.sun_family = AF_UNIX;
    memcpy(sa.sun_path, path.c_str(), path.size() + 1);
    // window, message, wParam, lParam: four 32-bit little-endian words.
    uint8_t msg[16] = {};
    const uint32_t words[4] = {window, WM_FORMRESULT, 0, 0};
    for (int i = 0; i < 4; ++i)
        for (int b = 0; b < 4; ++b)
            msg[i * 4 + b] = (uint8_t)(words[i] >> (8 * b));
    sendto(s, msg, sizeof msg, MSG_DONTWAIT | MSG_NOSIGNAL, (sockaddr *)&sa, sizeof sa);
    ::close(s);
}

void ReleaseControlData(FormLibraryState &lib, TQFormData *d) {
    for (int i = 0; i < kMaxFields; ++i)
        for (int e = 0; e < kMaxElements; ++e)
            if (d->values[i][e])
                dropString(&d->values[i][e]);
    ClearAttachments(lib);
    for (auto &b : lib.buttons)
        b.caption.clear();
    for (int i = 0; i < kMaxDocs; ++i) {
        dropString(&d->docName[i]);
        dropString(&d->docFile[i]);
    }
    for (void *h : {(void *)&d->formNumber, (void *)&d->fieldName, (void *)&d->addDocName,
                    (void *)&d->addDocFile, (void *)&d->route})
        dropString(h);
}

} // namespace zelcform
