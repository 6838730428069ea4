#include "designload.h"

#include <unistd.h>

#include <climits>
#include <cstring>

#include "zelcommon/sjis.h"

namespace zelcform {

namespace {

constexpr int kNoFields = -1;
constexpr uint32_t kBoxFlags = CC_MB_OK | CC_MB_ICONEXCLAMATION | CC_MB_TASKMODAL;
// Label and pattern pairs, each ended by a NUL; the literal's own final NUL supplies the second
// one that ends the list.
const char kFilter[] = "FMD Files (*.FMD)\0*.fmd\0All Files (*.*)\0*.*\0";

bool isCode(const char *t, const char *code) { return strcmp(t, code) == 0; }

// Skips the records before the field section. kNoFields when the node
// section or the end of the file comes first; otherwise 0 with the reader
// past the "30" record's count, and n its field count; or an error number.
int seekFieldSection(TokenFile &rd, int32_t *n) {
    rd.seekTo(0);
    for (;;) {
        const char *code = rd.next();
        if (rd.failed()) return ERR_FORMAT;
        if (rd.atEnd() || isCode(code, "40")) return kNoFields;
        bool fields = isCode(code, "30");
        bool overflow = false;
        int32_t count = ParseDecimal(rd.next(), &overflow);
        if (overflow || count < 0) return ERR_FORMAT;
        if (fields) {
            *n = ParseDecimal(rd.next(), &overflow);
            if (rd.failed() || *n < 0) return ERR_FORMAT;
            // A count too large for 32 bits saturates, passes the sign test above and ends here as
            // ERR_FIELDS.
            return overflow || *n > kMaxFields ? ERR_FIELDS : 0;
        }
        // The count says how many items follow, so unknown records can be passed unread. The atEnd
        // test keeps a huge count from looping on after the data has run out.
        for (int32_t k = 0; k < count && !rd.atEnd(); ++k) rd.next();
        if (rd.failed()) return ERR_FORMAT;
    }
}

// The head of one "31" record: code, count, name, size and type; the reader
// is left at the width item.
struct FieldHead {
    std::string name;
    int32_t size = 0;
    int16_t type = 0;
};
int readFieldHead(TokenFile &rd, FieldHead *h) {
    if (!isCode(rd.next(), "31")) return ERR_FORMAT;
    // Can be checked only once the size is known: name, size and type, six further items and one
    // value per element, so a field of size 3 needs a count of 12.
    int32_t count = ParseDecimal(rd.next());
    h->name = zelcommon::sjisCutText(rd.next(), 15);
    bool overflow = false;
    h->size = ParseDecimal(rd.next(), &overflow);
    if (overflow || h->size > kMaxElements) return ERR_ARRAY;
    if (h->size < 1) return ERR_FORMAT;
    h->type = TypeCode(rd.next());
    if (!h->type) return ERR_TYPE;
    // width, comment, from, to, two more items and the values
    if (count != 9 + h->size || rd.failed() || rd.atEnd()) return ERR_FORMAT;
    return 0;
}

// The reader is shared with the exchange-file functions, which switch these delimiters off, so
// they are switched on again for each open.
bool openDefinition(FormLibraryState &lib) {
    lib.reader.setDefinitionDelimiters(true);
    return lib.reader.openRead(lib.path.c_str());
}

void box(int text, const std::string &path = std::string(), const char *caption = "ZELCFORM.VBX") {
    CcMessageBox(0, ErrorMessage(text, path).c_str(), caption, kBoxFlags);
}

}  // namespace

void InitFmdOpenDialog(CCOPENFILE *ofn, CCHWND owner, char *file, int32_t fileSize, const char *title) {
    *ofn = CCOPENFILE{};
    ofn->owner = owner;
    ofn->title = title;
    ofn->filter = kFilter;
    ofn->defExt = "fmd";
    ofn->file = file;
    ofn->fileSize = fileSize;
    ofn->mustExist = 1;
}

int16_t ChooseDefinitionFile(CCHWND owner, char *file, int32_t fileSize, const char *title) {
    CCOPENFILE ofn;
    InitFmdOpenDialog(&ofn, owner, file, fileSize, title);
    return CcGetOpenFileName(&ofn) && file[0] ? 1 : 0;
}

// Only the last path component is tested, because ReplaceExtension looks at the first dot and a
// dotted directory would mislead it. "a.b/FORM.QVB" matches; "X.1.QVB" does not, since the text
// after its first dot is "1.QVB". Old and new extension are equal, so the name's size plus a NUL
// is enough room.
bool IsExchangeFileName(const std::string &path) {
    size_t slash = path.rfind('/');
    std::string name = path.substr(slash == std::string::npos ? 0 : slash + 1);
    std::string buf(name.size() + 1, '\0');
    return ReplaceExtension(buf.data(), buf.size(), name.c_str(), "QVB", "QVB") == 0;
}

int16_t ReadFmdFieldDefs(FormLibraryState &lib) {
    TokenFile &rd = lib.reader;
    // Stays 0 until the whole list has been read, so an error part way leaves no half-loaded
    // fields in use.
    lib.numFields = 0;
    if (!openDefinition(lib)) return ERR_OPEN;
    auto done = [&](int16_t e) {
        rd.close();
        return e;
    };
    int32_t n = 0;
    int r = seekFieldSection(rd, &n);
    if (r == kNoFields) return done(0);
    if (r) return done((int16_t)r);
    for (int i = 0; i < kMaxFields; ++i) {
        memset(lib.names[i], 0, sizeof lib.names[i]);
        lib.fields[i] = FieldEntry{};
    }
    for (int32_t i = 0; i < n; ++i) {
        FieldHead h;
        if (int e = readFieldHead(rd, &h)) return done((int16_t)e);
        // Passes width, comment, range, two more items and the values, which a design run reads
        // later; size 3 means nine items.
        for (int k = 0; k < 6 + h.size; ++k) rd.next();
        if (rd.failed() || rd.atEnd()) return done(ERR_FORMAT);
        // Copies no NUL; the memset above provides it.
        memcpy(lib.names[i], h.name.data(), h.name.size());
        lib.fields[i].arraySize = (int16_t)h.size;
        lib.fields[i].type = h.type;
    }
    rd.next();  // "39" and its count
    rd.next();
    lib.numFields = (int16_t)n;
    return done(0);
}

int16_t LoadDefsFromFmd(FormLibraryState &lib, CCHWND owner) {
    char file[PATH_MAX];
    snprintf(file, sizeof file, "%s", ErrorText(STR_DEFAULT_FMD));
    char cwd[PATH_MAX];
    bool haveCwd = getcwd(cwd, sizeof cwd) != nullptr;
    int16_t chosen = ChooseDefinitionFile(owner, file, (int32_t)sizeof file, ErrorText(STR_OPEN_TITLE));
    if (haveCwd && chdir(cwd) != 0) {
        // The dialog may have moved us; nothing better to do than go on.
    }
    if (!chosen) {
        box(STR_NOT_SELECTED, std::string(), "VB_Init_CC");
        return 0;
    }
    lib.path = file;
    int16_t e;
    if (IsExchangeFileName(lib.path)) {
        lib.pickedExchange = true;
        e = LoadDefsFromExchangeFile(lib);
    } else {
        e = ReadFmdFieldDefs(lib);
    }
    if (e) {
        box(e, lib.path);
        return 0;
    }
    return 1;
}

int16_t LoadDesignRunFields(FormLibraryState &lib, TQFormData *d, uint16_t owner) {
    TokenFile &rd = lib.reader;
    if (!openDefinition(lib)) return ERR_OPEN;
    auto done = [&](int16_t e) {
        rd.close();
        return e;
    };
    int32_t n = 0;
    int r = seekFieldSection(rd, &n);
    // A definition without fields is no error: the known fields are still reset below and the
    // record loop does not run.
    if (r == kNoFields) n = 0;
    else if (r) return done((int16_t)r);
    // Sizes and types stay as loading found them: the properties were made
    // from those, even if the file has changed since.
    for (int i = 0; i < lib.numFields; ++i) {
        FieldEntry &f = lib.fields[i];
        // An empty item reads as 0 and gives the type's default: 10 for INTEGER, 14 for DATE, 1023
        // for the rest. Fields that the file no longer reaches keep these defaults.
        f.length = LengthFromItem(f.type, "");
        ParseFieldRange("", "", &f);
        f.access = kDesignRunAccess;
        for (int e = 0; e < kMaxElements; ++e) {
            f.changed[e] = 0;
            dropString(&d->values[i][e]);
        }
        lib.fieldChanged[i] = false;
    }
    for (int32_t i = 0; i < n; ++i) {
        FieldHead h;
        if (int e = readFieldHead(rd, &h)) return done((int16_t)e);
        // Records are matched to fields by position, not by name. Records beyond the loaded fields
        // must still be read to move the reader on, so their results go to scratch.
        const bool known = i < lib.numFields;
        FieldEntry scratch{};
        scratch.type = h.type;
        FieldEntry &f = known ? lib.fields[i] : scratch;
        f.length = LengthFromItem(f.type, rd.next());
        if (f.length < 0) return done(ERR_FORMAT);
        rd.next();  // comment
        // Copied because the next read may refill the window that the returned text lies in.
        std::string lo = rd.next();
        ParseFieldRange(lo.c_str(), rd.next(), &f);
        rd.next();  // two items the control does not use
        rd.next();
        // The file's size decides how many items are read, the loaded size how many are kept: with
        // 5 in the file and 3 loaded, five are consumed and three stored.
        for (int e = 0; e < h.size; ++e) {
            const char *value = rd.next();
            if (known && e < f.arraySize) setString(&d->values[i][e], owner, value);
        }
        if (rd.failed() || rd.atEnd()) return done(ERR_FORMAT);
    }
    rd.next();  // "39" and its count
    rd.next();
    d->status = kStatusNone;
    setString(&d->formNumber, owner, "");
    for (auto &b : lib.buttons) b = ButtonEntry{};
    lib.numButtons = 0;
    lib.callerWindow = 0;
    lib.endMessage = ErrorText(STR_DESIGN_RUN);
    return done(0);
}

}  // namespace zelcform
