// The form control's state to and from the exchange file: the input sections
// into the library and a control's data block, and the result gathered from
// them.
#include <sys/stat.h>

#include <climits>
#include <cstring>

#include "formlib.h"
#include "resultwriter.h"
#include "zelcommon/sjis.h"

namespace zelcform {

namespace {

// Nanoseconds since the epoch, or -1 for an empty name or a file that cannot be examined. A file
// missing both at input and at result time therefore compares as unchanged, while one that
// vanished in between counts as changed.
int64_t mtimeOf(const std::string &file) {
    struct stat st;
    if (file.empty() || stat(file.c_str(), &st) != 0) return -1;
    return (int64_t)st.st_mtim.tv_sec * 1000000000 + st.st_mtim.tv_nsec;
}

}  // namespace

// An offset of 0 means the section is absent. Buttons and documents are required here; fields, log
// and route may be missing, and ReadInputSections then skips them.
int16_t ReadHeader(FormLibraryState &lib) {
    if (!ReadHeaderOffsets(lib.reader, lib.offsets, &lib.hasRoute) || lib.offsets[kOffButtons] == 0 ||
        lib.offsets[kOffDocs] == 0)
        return ERR_FORMAT;
    return 0;
}

// First pass over an exchange file: takes the header offsets and each field's name, size and type,
// which later reads rely on. Values, lengths and ranges are left to ReadFormDataSection. Every
// failure after the open closes the reader and leaves numFields at 0.
int16_t LoadDefsFromExchangeFile(FormLibraryState &lib) {
    TokenFile &rd = lib.reader;
    rd.setDefinitionDelimiters(false);
    if (!rd.openRead(lib.path.c_str())) return ERR_OPEN;
    auto fail = [&](int16_t e) {
        rd.close();
        lib.numFields = 0;
        return e;
    };
    int16_t e = ReadHeader(lib);
    if (e) return fail(e);
    lib.numFields = 0;
    if (lib.offsets[kOffFields] == 0) {
        rd.close();
        return 0;
    }
    rd.seekTo(lib.offsets[kOffFields]);
    if (!IsTag(rd.next(), "30")) return fail(ERR_FORMAT);
    rd.next();
    bool overflow = false;
    int32_t n = ParseDecimal(rd.next(), &overflow);
    if (rd.failed() || n < 0) return fail(ERR_FORMAT);
    if (overflow || n > kMaxFields) return fail(ERR_FIELDS);
    // Form status and form number, which ReadFormDataSection takes when it reads this section
    // again.
    rd.next();
    rd.next();
    for (int i = 0; i < kMaxFields; ++i) {
        memset(lib.names[i], 0, sizeof lib.names[i]);
        lib.fields[i] = FieldEntry{};
    }
    for (int32_t i = 0; i < n; ++i) {
        if (!IsTag(rd.next(), "32")) return fail(ERR_FORMAT);
        int32_t count = ParseDecimal(rd.next());
        // The name goes back in the result: a cut one would name another field.
        const char *name = rd.next();
        size_t len = strlen(name);
        if (len >= sizeof lib.names[i]) return fail(ERR_FORMAT);
        memcpy(lib.names[i], name, len);
        int32_t size = ParseDecimal(rd.next(), &overflow);
        if (overflow || size > kMaxElements) return fail(ERR_ARRAY);
        if (size < 1) return fail(ERR_FORMAT);
        int16_t type = TypeCode(rd.next());
        if (!type) return fail(ERR_TYPE);
        // Name, size and type, then length, minimum, maximum and access make seven items, followed
        // by one value per element: size 3 needs a count of 10.
        if (count != 7 + size) return fail(ERR_FORMAT);
        for (int k = 0; k < 4 + size; ++k) rd.next();
        if (rd.failed() || rd.atEnd()) return fail(ERR_FORMAT);
        lib.fields[i].arraySize = (int16_t)size;
        lib.fields[i].type = type;
    }
    if (!CloseSection(rd)) return fail(ERR_FORMAT);
    // Set only after the section has closed properly, so the number never covers fields from a
    // broken list.
    lib.numFields = (int16_t)n;
    rd.close();
    return 0;
}

// Second pass over the field section, filling the entries made by LoadDefsFromExchangeFile. It
// trusts the loaded sizes and types and skips those items, so the field count has to match the one
// found at loading.
int16_t ReadFormDataSection(FormLibraryState &lib, TQFormData *d, uint16_t owner) {
    TokenFile &rd = lib.reader;
    rd.seekTo(lib.offsets[kOffFields]);
    if (!IsTag(rd.next(), "30")) return ERR_FORMAT;
    rd.next();
    int32_t n;
    if (!CountItem(rd, lib.numFields, lib.numFields, &n)) return ERR_FORMAT;
    // Must be known before the fields are read, because a SAVED form turns every access item into
    // 9.
    d->status = StatusCode(rd.next());
    setString(&d->formNumber, owner, rd.next());
    for (int i = 0; i < lib.numFields; ++i) {
        FieldEntry &f = lib.fields[i];
        if (!IsTag(rd.next(), "32")) return ERR_FORMAT;
        for (int k = 0; k < 4; ++k)  // count, name, size, type: taken at loading
            rd.next();
        f.length = LengthFromItem(f.type, rd.next());
        if (f.length < 0) return ERR_FORMAT;
        // A copy is needed, since reading the maximum may refill the window holding this text.
        std::string lo = rd.next();
        ParseFieldRange(lo.c_str(), rd.next(), &f);
        f.access = AccessFromItem(rd.next(), d->status);
        for (int e = 0; e < f.arraySize; ++e) {
            setString(&d->values[i][e], owner, rd.next());
            f.changed[e] = 0;
        }
        lib.fieldChanged[i] = false;
        if (rd.failed()) return ERR_FORMAT;
    }
    return CloseSection(rd) ? 0 : ERR_FORMAT;
}

int16_t ReadAttachSection(FormLibraryState &lib, TQFormData *d, uint16_t owner) {
    TokenFile &rd = lib.reader;
    rd.seekTo(lib.offsets[kOffDocs]);
    if (!IsTag(rd.next(), "A0")) return ERR_FORMAT;
    rd.next();
    int32_t k;
    if (!CountItem(rd, 0, kMaxDocs, &k)) return ERR_FORMAT;
    lib.mayAdd = IsTag(rd.next(), "ADDOK");
    for (int i = 0; i < k; ++i) {
        if (!IsTag(rd.next(), "A1")) return ERR_FORMAT;
        rd.next();
        rd.next();
        AttachEntry &a = lib.entries[i];
        a = AttachEntry{};
        a.name = rd.next();
        a.file = rd.next();
        // A cut name or path would name another document.
        if (!DocumentTextsFit(a.name.c_str(), a.file.c_str())) return ERR_FORMAT;
        a.attribute = AttributeFromWord(rd.next());
        rd.next();
        if (rd.failed()) return ERR_FORMAT;
        a.fromInput = true;
        // The baseline for WriteResult, which reports the document as edited when the file's time
        // differs from this one.
        a.mtime = mtimeOf(a.file);
        lib.slots[i] = {true, (int16_t)i};
        setString(&d->docName[i], owner, a.name.c_str());
        setString(&d->docFile[i], owner, a.file.c_str());
        // Grows with each entry, so when a later record is bad the counts already cover what
        // ClearAttachments has to undo.
        lib.numEntries = lib.numInputEntries = (int16_t)(i + 1);
    }
    // Set after all rows are in; on an error before this, the control keeps the 0 that
    // ReadInputSections gave it.
    d->docNumber = (int16_t)k;
    return CloseSection(rd) ? 0 : ERR_FORMAT;
}

// Takes only the number of log records and stops there, without closing the section. That is fine
// for the sections after it, because each reader seeks to its own offset first. The upper bound
// keeps the number within the 16 bits of numLog.
int16_t ReadLogCountSection(FormLibraryState &lib, TQFormData *d) {
    TokenFile &rd = lib.reader;
    rd.seekTo(lib.offsets[kOffLog]);
    if (!IsTag(rd.next(), "90")) return ERR_FORMAT;
    rd.next();
    int32_t m;
    if (!CountItem(rd, 0, INT16_MAX, &m)) return ERR_FORMAT;
    d->numLog = (int16_t)m;
    return 0;
}

int16_t ReadButtonSection(FormLibraryState &lib) {
    TokenFile &rd = lib.reader;
    rd.seekTo(lib.offsets[kOffButtons]);
    if (!IsTag(rd.next(), "B0")) return ERR_FORMAT;
    rd.next();
    int32_t b;
    if (!CountItem(rd, 0, kMaxButtons, &b)) return ERR_FORMAT;
    for (int i = 0; i < b; ++i) {
        rd.next();
        rd.next();
        int32_t action = ParseDecimal(rd.next());
        // Clamped rather than cut to 16 bits, which could turn a large number into an unrelated
        // action: 40000 becomes 32767, not -25536.
        lib.buttons[i].action = (int16_t)(action < INT16_MIN ? INT16_MIN : action > INT16_MAX ? INT16_MAX : action);
        lib.buttons[i].caption = zelcommon::sjisCutText(rd.next(), 255);
        lib.numButtons = (int16_t)(i + 1);
    }
    if (!IsTag(rd.next(), "B2")) return ERR_FORMAT;
    rd.next();
    lib.callerWindow = ParseHex(rd.next());
    if (!IsTag(rd.next(), "B3")) return ERR_FORMAT;
    rd.next();
    lib.endMessage = zelcommon::sjisCutText(rd.next(), 255);
    return CloseSection(rd) ? 0 : ERR_FORMAT;
}

int16_t ReadRouteSection(FormLibraryState &lib, TQFormData *d, uint16_t owner) {
    TokenFile &rd = lib.reader;
    rd.seekTo(lib.offsets[kOffRoute]);
    if (!IsTag(rd.next(), "E0")) return ERR_FORMAT;
    rd.next();
    int32_t r;
    if (!CountItem(rd, 0, INT32_MAX, &r)) return ERR_FORMAT;
    for (int32_t i = 0; i < r; ++i) {
        rd.next();
        rd.next();
        const char *text = rd.next();
        // The count may be as high as INT32_MAX, so the end of the file has to stop the loop.
        if (rd.atEnd()) return ERR_FORMAT;
        // Each record sets the same handle, so the text of the last one is what remains.
        setString(&d->route, owner, text);
    }
    return CloseSection(rd) ? 0 : ERR_FORMAT;
}

// Fills a control from the exchange file. The offsets and field list must already be loaded, since
// the header is not read again here. The first section that fails stops the rest, and its error
// number is returned once the reader is closed.
int16_t ReadInputSections(FormLibraryState &lib, TQFormData *d, uint16_t owner) {
    // A second control reads the documents again: the read-only marks of the
    // first read are undone first, so that release restores the real modes.
    ClearAttachments(lib);
    for (auto &b : lib.buttons) b = ButtonEntry{};
    lib.numButtons = 0;
    lib.changeCount = 0;
    d->docNumber = 0;
    TokenFile &rd = lib.reader;
    rd.setDefinitionDelimiters(false);
    if (!rd.openRead(lib.path.c_str())) return ERR_OPEN;
    int16_t e = 0;
    if (!e && lib.offsets[kOffFields]) e = ReadFormDataSection(lib, d, owner);
    if (!e && lib.offsets[kOffDocs]) e = ReadAttachSection(lib, d, owner);
    if (!e && lib.offsets[kOffLog]) e = ReadLogCountSection(lib, d);
    if (!e && lib.offsets[kOffButtons]) e = ReadButtonSection(lib);
    if (!e && lib.offsets[kOffRoute]) e = ReadRouteSection(lib, d, owner);
    rd.close();
    // "NOEDIT" files become read-only only once the whole input was good; a
    // failed creation leaves no entry behind, and no file touched.
    if (e) ClearAttachments(lib);
    else ProtectNoEditFiles(lib);
    return e;
}

// Gathers what changed into an ExchangeResult and writes it to the file at lib.path. With
// resultOnly set, no fields, documents or route are gathered, only the finish value and flags.
bool WriteResult(FormLibraryState &lib, const TQFormData *d, int finishValue, bool resultOnly) {
    if (lib.path.empty()) return false;
    ExchangeResult res;
    res.finishValue = finishValue;
    res.resultOnly = resultOnly;
    res.hasRoute = lib.hasRoute;
    if (!resultOnly) {
        for (int i = 0; i < lib.numFields; ++i) {
            if (!lib.fieldChanged[i]) continue;
            const FieldEntry &f = lib.fields[i];
            ResultField rf;
            rf.name = lib.names[i];
            // Unchanged elements go in as null so that positions are kept: if only element 1 of 3
            // changed, the list is null, text, null.
            for (int e = 0; e < f.arraySize; ++e)
                rf.values.push_back(f.changed[e] ? DerefStringHandle(d->values[i][e]) : nullptr);
            res.fields.push_back(std::move(rf));
        }
        // Runs from last to first, so added documents precede the input ones: with two input and
        // two added entries the order is 3, 2, 1, 0.
        for (int i = lib.numEntries - 1; i >= 0; --i) {
            AttachEntry &a = lib.entries[i];
            // A deleted document stays deleted, whatever became of its file.
            if (a.fromInput && a.action != kActDel && mtimeOf(a.file) != a.mtime) a.action = kActEdit;
            // The index still gives the document's place in the input, because input entries come
            // first and deleting only marks them. Added documents carry -1.
            res.documents.push_back({a.fromInput ? i : -1, a.name, a.file, a.attribute, a.action});
        }
        if (lib.hasRoute) res.route = DerefStringHandle(d->route);
    }
    ResultOffsets at;
    if (!WriteExchangeResult(lib.path, res, &at)) return false;
    // The offsets are recorded only after a successful write; a failed one leaves the earlier
    // values.
    lib.resultC0 = at.c0;
    lib.resultA0 = at.a0;
    lib.resultE0 = at.e0;
    return true;
}

}  // namespace zelcform
