// Definition documents and their layout attachments in the definitions
// database, and the numbering settings copied on registration.
#include "zelserv_int.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <initializer_list>
#include <new>
#include <string>
#include <vector>

namespace zelserv {
namespace {

constexpr char kDefsView[] = "$QVDefsByFormID";
constexpr char kLayoutsView[] = "$QVLayouts";
constexpr char kNumbersView[] = "$QVFormNumbers";
constexpr char kLayoutList[] = "_QVAttachedLayout";
constexpr char kContents[] = "_QVContents";
constexpr char kLastUpdate[] = "_QVLastUpdateDT";
constexpr char kCategories[] = "Categories";
constexpr char kListed[] = "FORM";
// A definition whose registration has not reached its last step: no view
// selects it, and its numbering document points to it.
constexpr char kPending[] = "QVPENDING";
constexpr char kPendingNote[] = "_QVPendingNote";
// A layout's earlier file and stamp, set aside during an update.
constexpr char kKept[] = "$QVKept";
constexpr size_t kPathMax = 300;  // converted layout paths
// Object copy step.  Each step reopens the source object, so small steps
// make a large copy slow.
constexpr uint32_t kChunk = 1u << 20;

// The records come in as fixed-width character arrays. Their fields must pass this test before
// strlen, strcmp or a %s trace reads them.
bool Terminated(const char *field, size_t width) { return memchr(field, '\0', width) != nullptr; }

// Unlike AllDigits in numbering.cpp, this one refuses an empty string.
bool Digits(const char *s) {
    if (!*s) return false;
    for (; *s; ++s)
        if (*s < '0' || *s > '9') return false;
    return true;
}

// The looser test: it accepts longer IDs and any characters, and a null pointer gives false.
// Copying and extracting layouts use WellFormedId instead.
bool AtLeast8(const char *id) { return id && strlen(id) >= 8; }

// An 8-character ID: five visible ASCII characters and a base-32 counter.
bool WellFormedId(const char *id) {
    if (!id || strlen(id) != 8) return false;
    for (int i = 0; i < 5; ++i) {
        // Read as unsigned so that bytes from 0x80 up compare as large values and fail the upper
        // limit, instead of being negative where char is signed.
        unsigned char c = static_cast<unsigned char>(id[i]);
        if (c <= 0x20 || c >= 0x7F) return false;
    }
    for (int i = 5; i < 8; ++i) {
        char c = id[i];
        // The 32 counter digits are the 26 capital letters and the six digits 0 to 5; "6" to "9"
        // and small letters are not among them.
        if (!((c >= 'A' && c <= 'Z') || (c >= '0' && c <= '5'))) return false;
    }
    return true;
}

// The item's file descriptor when it is a well-formed file attachment.
bool FileAttachment(LNOTEHANDLE note, const char *name, LITEMBLOCK *item, LFILEOBJECT *fo, const void **value = nullptr,
                    uint32_t *valueLen = nullptr) {
    uint16_t type = 0;
    const void *v = nullptr;
    uint32_t len = 0;
    if (LDBItemInfo(note, name, item, &type, &v, &len) != LNOERROR) return false;
    // The length counts the 2-byte type word in front of the value, so the descriptor starts 2
    // bytes in, here and in the lines below.
    if (type != LTYPE_OBJECT || len < 2 + sizeof(LFILEOBJECT)) return false;
    LFILEOBJECT d;
    // Copied out instead of read in place, because the descriptor may lie at an address that does
    // not suit the struct.
    memcpy(&d, static_cast<const char *>(v) + 2, sizeof d);
    // The length must match exactly: type word, descriptor and the file name behind it. Callers
    // that copy the value can then rely on nameLen.
    if (d.objClass != LOBJ_FILE || len != 2 + sizeof d + d.nameLen) return false;
    if (fo) *fo = d;
    // The pointer leads into the note's own data, so a caller must use or copy it before changing
    // the note. It starts at the descriptor, and valueLen covers the descriptor and the name
    // without the type word.
    if (value) *value = static_cast<const char *>(v) + 2;
    if (valueLen) *valueLen = len - 2;
    return true;
}

// A save: 0; 6 when another writer saved the note meanwhile; 4 when it was
// deleted meanwhile; 1 with the box otherwise.
int16_t Save(LNOTEHANDLE note, const char *fn, int point) {
    LDSTATUS st = LDBNoteUpdate(note, 0);
    if (st == LNOERROR) return ZELS_OK;
    // The failure is traced here with the caller's step number. That is why callers return the
    // result of Save as it is, while other results go through Fail.
    TraceFail(fn, point);
    if ((st & LDSTATUS_MASK) == LERR_NOTE_CONFLICT) return ZELS_ECONFLICT;
    if ((st & LDSTATUS_MASK) == LERR_NOTE_DELETED) return ZELS_ENOTFOUND;
    ShowPlatformError(st, "LDBNoteUpdate");
    return ZELS_EPLATFORM;
}

// A missing note is returned without an error box, since it can be deleted between the lookup and
// this call. Nothing is traced here; callers add their own step.
int16_t OpenNote(LDBHANDLE db, LNOTEID id, NoteHold &note) {
    LDSTATUS st = LDBNoteOpen(db, id, 0, &note.h);
    if (st == LNOERROR) return ZELS_OK;
    if ((st & LDSTATUS_MASK) == LERR_NOTE_NOT_FOUND) return ZELS_ENOTFOUND;
    ShowPlatformError(st, "LDBNoteOpen");
    return ZELS_EPLATFORM;
}

// Whether an open definition document is still pending.
bool IsPending(LNOTEHANDLE note) {
    char category[16];
    return GetItemText(note, kCategories, category, sizeof category) == ZELS_OK && strcmp(category, kPending) == 0;
}

// The pending definition document that numbering document numId of formId
// points to: 0, or 4 when there is none.
int16_t PendingOf(LDBHANDLE db, LDBHANDLE num, LNOTEID numId, const char *formId, LNOTEID *id) {
    *id = 0;
    NoteHold numNote;
    if (int16_t rc = OpenNote(num, numId, numNote)) return rc;
    char text[24];
    if (GetItemText(numNote.h, kPendingNote, text, sizeof text) != ZELS_OK || !Digits(text)) return ZELS_ENOTFOUND;
    LNOTEID pid = LNOTEID(strtoul(text, nullptr, 10));
    NoteHold def;
    if (LDBNoteOpen(db, pid, 0, &def.h) != LNOERROR) return ZELS_ENOTFOUND;
    char owner[9];
    if (!IsPending(def.h) || GetItemText(def.h, "_QVFormID", owner, sizeof owner) != ZELS_OK ||
        strcmp(owner, formId) != 0)
        return ZELS_ENOTFOUND;
    *id = pid;
    return ZELS_OK;
}

// The pending definition document of formId: 0, 4 when there is none, or
// the failure.
int16_t FindPending(LDBHANDLE db, const char *formId, LNOTEID *id) {
    *id = 0;
    DbHold num;
    if (int16_t rc = OpenDataBase(ZELS_FNUM_PATH, &num.h)) return rc;
    LNOTEID numId = 0;
    if (int16_t rc = SearchNoteID(num.h, kNumbersView, formId, &numId)) return rc;
    return PendingOf(db, num.h, numId, formId, id);
}

// The definition document of a form ID: a listed one, or with
// pending true one whose registration is under way.
int16_t FindDefinition(LDBHANDLE db, const char *formId, LNOTEID *id, bool pending) {
    int16_t rc = SearchNoteID(db, kDefsView, formId, id);
    if (rc != ZELS_ENOTFOUND || !pending) return rc;
    return FindPending(db, formId, id);
}

// The definition document of a form ID, opened.
int16_t OpenDefinition(LDBHANDLE db, const char *formId, NoteHold &note, LNOTEID *idOut = nullptr,
                       bool pending = false) {
    LNOTEID id = 0;
    if (int16_t rc = FindDefinition(db, formId, &id, pending)) return rc;
    if (idOut) *idOut = id;
    return OpenNote(db, id, note);
}

// Sets or (text null) removes the pending pointer of a numbering document.
int16_t SetPendingPointer(LNOTEID numId, const char *text) {
    static const char kName[] = "SetPendingPointer";
    DbHold num;
    if (int16_t rc = OpenDataBase(ZELS_FNUM_PATH, &num.h)) return Fail(kName, 1, rc);
    NoteHold note;
    if (int16_t rc = OpenNote(num.h, numId, note)) return Fail(kName, 2, rc);
    if (text) {
        if (int16_t rc = SetItemText(note.h, kPendingNote, text)) return Fail(kName, 3, rc);
    } else if (LDBItemInfo(note.h, kPendingNote, nullptr, nullptr, nullptr, nullptr) != LNOERROR) {
        return ZELS_OK;
    } else if (LDSTATUS st = LDBItemDelete(note.h, kPendingNote)) {
        ShowPlatformError(st, "LDBItemDelete");
        return Fail(kName, 4, ZELS_EPLATFORM);
    }
    if (int16_t rc = Save(note.h, kName, 5)) return rc;
    int16_t rc = note.Close();
    if (!rc) rc = num.Close();
    if (rc) return Fail(kName, 6, rc);
    return ZELS_OK;
}

std::string KeptName(const char *layoutId) { return std::string(kKept) + layoutId; }
std::string KeptStamp(const char *layoutId) { return std::string(kKept) + layoutId + "_TM"; }

// Removes every layout file and stamp set aside in note.
int16_t DropKept(LNOTEHANDLE note) {
    std::vector<std::string> names;
    auto collect = [](uint16_t, const char *name, uint16_t len, const void *, uint32_t, void *ctx) -> LDSTATUS {
        std::string n(name, len);
        if (n.compare(0, sizeof kKept - 1, kKept) == 0) static_cast<std::vector<std::string> *>(ctx)->push_back(n);
        return LNOERROR;
    };
    if (LDSTATUS st = LDBItemWalk(note, 0, collect, &names)) {
        ShowPlatformError(st, "LDBItemWalk");
        return ZELS_EPLATFORM;
    }
    for (const std::string &n : names) {
        if (LDSTATUS st = LDBItemDelete(note, n.c_str())) {
            ShowPlatformError(st, "LDBItemDelete");
            return ZELS_EPLATFORM;
        }
    }
    return ZELS_OK;
}

int16_t StampText(const LTIME &t, char out[15]) {
    LTIMEPARTS p{};
    if (LDSTATUS st = TimeUniversalToLocal(&t, &p)) {
        ShowPlatformError(st, "TimeUniversalToLocal");
        return ZELS_EPLATFORM;
    }
    // Keeps each field at its fixed width so that the text has exactly 14 digits and fits in 15
    // bytes with its NUL: a month of -1 prints as 00 and one of 123 as 23.
    auto u = [](int v, unsigned mod) { return unsigned(v < 0 ? 0 : v) % mod; };
    snprintf(out, 15, "%04u%02u%02u%02u%02u%02u", u(p.year, 10000), u(p.month, 100), u(p.day, 100), u(p.hour, 100),
             u(p.minute, 100), u(p.second, 100));
    return ZELS_OK;
}

// Writes the note's last save time into item and saves again.
int16_t SetLastModDT(LNOTEHANDLE note, const char *item) {
    // The note must have been saved before this call, because the time read is that of its last
    // save. The stamp then needs a save of its own, so it holds the time of the save before, not
    // of the one that stores it.
    static const char kName[] = "SetLastModDT";
    LTIME t{};
    if (LDSTATUS st = LDBNoteQuery(note, LNOTE_MODIFIED, &t)) {
        ShowPlatformError(st, "LDBNoteQuery");
        return Fail(kName, 1, ZELS_EPLATFORM);
    }
    char stamp[15];
    if (int16_t rc = StampText(t, stamp)) return Fail(kName, 2, rc);
    if (int16_t rc = SetItemText(note, item, stamp)) return Fail(kName, 3, rc);
    return Save(note, kName, 4);
}

int16_t CheckFormdefRec(const ZELFORMDEF *d) {
    static const char kName[] = "CheckFormdefRec";
    if (!d) return Fail(kName, 1, ZELS_EARG);
    // Done before all other field checks, since those read the fields as strings. The trace
    // numbers name the checks and do not follow their order here.
    if (!Terminated(d->FormID, sizeof d->FormID) || !Terminated(d->FormTitle, sizeof d->FormTitle) ||
        !Terminated(d->AdmiName, sizeof d->AdmiName) || !Terminated(d->AdmiContact, sizeof d->AdmiContact) ||
        !Terminated(d->NumberFormat, sizeof d->NumberFormat) || !Terminated(d->NumberFrom, sizeof d->NumberFrom) ||
        !Terminated(d->NumberTo, sizeof d->NumberTo) || !Terminated(d->InsertPos, sizeof d->InsertPos))
        return Fail(kName, 10, ZELS_EARG);
    if (strlen(d->FormID) < 8) return Fail(kName, 2, ZELS_EARG);
    if (!d->NumberFormat[0]) return Fail(kName, 3, ZELS_EARG);
    if (!d->NumberFrom[0]) return Fail(kName, 4, ZELS_EARG);
    if (!Digits(d->NumberFrom)) return Fail(kName, 5, ZELS_EARG);
    if (!d->NumberTo[0]) return Fail(kName, 6, ZELS_EARG);
    if (!Digits(d->NumberTo)) return Fail(kName, 7, ZELS_EARG);
    // A separate step only for the trace: "12" is reported as 8, while "3" or an empty position
    // goes on to 9. Both return the same code.
    if (strlen(d->InsertPos) > 1) return Fail(kName, 8, ZELS_EARG);
    if (strcmp(d->InsertPos, "0") && strcmp(d->InsertPos, "1") && strcmp(d->InsertPos, "2"))
        return Fail(kName, 9, ZELS_EARG);
    if (!d->contents) return Fail(kName, 12, ZELS_EARG);
    // Empty contents are refused. Whether From lies below To, and whether the format can be used,
    // is decided in NextValue when a number is asked for.
    if (d->length == 0) return Fail(kName, 13, ZELS_EARG);
    return ZELS_OK;
}

// The items that every registration rewrites.
int16_t WriteDefinitionItems(LNOTEHANDLE note, const ZELFORMDEF *d) {
    // The form ID and "Categories" are not in this list: AddNoteInFormdef writes them once, and an
    // update leaves them alone.
    const std::pair<const char *, const char *> texts[] = {
        {"_QVFormTitle", d->FormTitle},       {"_QVAdmiName", d->AdmiName},     {"_QVAdmiContact", d->AdmiContact},
        {"_QVNumberFormat", d->NumberFormat}, {"_QVNumberFrom", d->NumberFrom}, {"_QVNumberTo", d->NumberTo},
        {"_QVInsertPos", d->InsertPos}};
    for (auto &[name, value] : texts)
        if (int16_t rc = SetItemText(note, name, value)) return rc;
    // The contents go in with their length and not as a string, so NUL bytes inside them do not
    // end them. If an item fails, callers return without saving, and the stored document keeps its
    // old values.
    return SetItemRaw(note, kContents, d->contents, d->length, false);
}

// Creates the definition document, listed or pending; on any failure after
// it was first saved the document is removed again.
int16_t AddNoteInFormdef(LDBHANDLE db, const ZELFORMDEF *d, LNOTEID *created, bool pending = false) {
    static const char kName[] = "AddNoteInFormdef";
    *created = 0;
    NoteHold note;
    if (LDSTATUS st = LDBNoteCreate(db, &note.h)) {
        ShowPlatformError(st, "LDBNoteCreate");
        return Fail(kName, 1, ZELS_EPLATFORM);
    }
    if (int16_t rc = SetItemText(note.h, kCategories, pending ? kPending : kListed)) return Fail(kName, 2, rc);
    if (int16_t rc = SetItemText(note.h, "_QVFormID", d->FormID)) return Fail(kName, 3, rc);
    if (int16_t rc = WriteDefinitionItems(note.h, d)) return Fail(kName, 4, rc);
    if (int16_t rc = Save(note.h, kName, 5)) return rc;
    LNOTEID id = 0;
    LDBNoteQuery(note.h, LNOTE_ID, &id);
    int16_t rc = SetLastModDT(note.h, kLastUpdate);
    if (rc) TraceFail(kName, 6);
    else if ((rc = note.Close())) TraceFail(kName, 7);
    if (rc) {
        note.Close();
        if (LDSTATUS st = LDBNoteDelete(db, id, 0)) ShowPlatformError(st, "LDBNoteDelete");
        return rc;
    }
    *created = id;
    return ZELS_OK;
}

// Rewrites the definition document.  The layouts an update set aside go;
// a pending document is listed once contents and stamp are saved, unless
// keepPending.
int16_t UpdateNoteInFormdef(LDBHANDLE db, LNOTEID id, const ZELFORMDEF *d, bool keepPending = false) {
    static const char kName[] = "UpdateNoteInFormdef";
    NoteHold note;
    if (int16_t rc = OpenNote(db, id, note)) return Fail(kName, 1, rc);
    if (int16_t rc = WriteDefinitionItems(note.h, d)) return Fail(kName, 2, rc);
    if (int16_t rc = DropKept(note.h)) return Fail(kName, 6, rc);
    if (int16_t rc = Save(note.h, kName, 3)) return rc;
    if (int16_t rc = SetLastModDT(note.h, kLastUpdate)) return Fail(kName, 4, rc);
    if (!keepPending && IsPending(note.h)) {
        if (int16_t rc = SetItemText(note.h, kCategories, kListed)) return Fail(kName, 7, rc);
        if (int16_t rc = Save(note.h, kName, 8)) return rc;
    }
    if (int16_t rc = note.Close()) return Fail(kName, 5, rc);
    return ZELS_OK;
}

// Copies the numbering settings into the form ID's numbering document;
// onlyIfMissing leaves a document that has a number format as it is.
int16_t UpdateNumberingSettings(LDBHANDLE num, LNOTEID id, const ZELFORMDEF *d, bool onlyIfMissing = false) {
    // The trace shows this name, not that of the function. Only the four settings are written, so
    // the current number and the server ID stay and counting goes on from where it was.
    static const char kName[] = "UpdateNoteInSaiban";
    NoteHold note;
    if (int16_t rc = OpenNote(num, id, note)) return Fail(kName, 1, rc);
    if (onlyIfMissing) {
        char format[20];
        // Only a format that can be read and is not empty counts as present. If the item is
        // missing or unreadable, all four settings are written.
        if (GetItemText(note.h, "_QVNumberFormat", format, sizeof format) == ZELS_OK && format[0]) return note.Close();
    }
    const std::pair<const char *, const char *> texts[] = {{"_QVNumberFormat", d->NumberFormat},
                                                           {"_QVNumberFrom", d->NumberFrom},
                                                           {"_QVNumberTo", d->NumberTo},
                                                           {"_QVInsertPos", d->InsertPos}};
    for (auto &[name, value] : texts)
        if (int16_t rc = SetItemText(note.h, name, value)) return Fail(kName, 2, rc);
    if (int16_t rc = Save(note.h, kName, 3)) return rc;
    if (int16_t rc = note.Close()) return Fail(kName, 4, rc);
    return ZELS_OK;
}

int16_t CheckLayoutRec(const ZELLAYOUTREC *r) {
    static const char kName[] = "CheckLayoutRec";
    if (!r) return Fail(kName, 1, ZELS_EARG);
    // The path must not be empty, and the fields must end within their width before strlen reads
    // them below. Both kinds of failure share step 4.
    if (!Terminated(r->FormID, sizeof r->FormID) || !Terminated(r->LayoutID, sizeof r->LayoutID) ||
        !Terminated(r->Path, sizeof r->Path) || !r->Path[0]) {
        return Fail(kName, 4, ZELS_EARG);
    }
    if (strlen(r->FormID) < 8) return Fail(kName, 2, ZELS_EARG);
    if (strlen(r->LayoutID) < 8) return Fail(kName, 3, ZELS_EARG);
    return ZELS_OK;
}

// Copies a file attachment into a new object of the same database and
// appends it to target under targetItem.
int16_t CopyAttachedObject(LDBHANDLE db, LNOTEHANDLE source, const char *sourceItem, LNOTEHANDLE target,
                           const char *targetItem) {
    static const char kName[] = "ZELCopyLayout";
    LITEMBLOCK item;
    LFILEOBJECT fo;
    const void *desc = nullptr;
    uint32_t descLen = 0;
    if (!FileAttachment(source, sourceItem, &item, &fo, &desc, &descLen) || fo.fileSize == 0) {
        return Fail(kName, 16, ZELS_ENOLAYOUT);
    }
    MemHold block;
    if (LDSTATUS st = OSMemAlloc(0, descLen, &block.h)) {
        ShowPlatformError(st, "OSMemAlloc");
        return Fail(kName, 17, ZELS_EPLATFORM);
    }
    auto *copy = static_cast<char *>(OSHandleLock(block.h));
    memcpy(copy, desc, descLen);
    auto release = [&](int16_t rc) {
        OSHandleUnlock(block.h);
        block.CloseQuietly();
        return rc;
    };
    uint32_t objectId = 0;
    if (LDSTATUS st = LDBDbAllocObject(db, fo.fileSize, LOBJ_FILE, &objectId)) {
        ShowPlatformError(st, "LDBDbAllocObject");
        return Fail(kName, 18, release(ZELS_EPLATFORM));
    }
    for (uint32_t off = 0; off < fo.fileSize; off += kChunk) {
        uint32_t n = std::min(kChunk, fo.fileSize - off);
        LMEMHANDLE buf = 0;
        if (LDSTATUS st = LDBDbReadObject(db, fo.objectId, off, n, &buf)) {
            ShowPlatformError(st, "LDBDbReadObject");
            return Fail(kName, 19, release(ZELS_EPLATFORM));
        }
        LDSTATUS st = LDBDbWriteObject(db, objectId, OSHandleLock(buf), off, n);
        OSHandleUnlock(buf);
        OSHandleFree(buf);
        if (st) {
            ShowPlatformError(st, "LDBDbWriteObject");
            return Fail(kName, 20, release(ZELS_EPLATFORM));
        }
    }
    LFILEOBJECT out = fo;
    out.objectId = objectId;
    memcpy(copy, &out, sizeof out);
    if (LDSTATUS st = LDBItemAppendObject(target, 7, targetItem, copy, descLen)) {
        ShowPlatformError(st, "LDBItemAppendObject");
        return Fail(kName, 21, release(ZELS_EPLATFORM));
    }
    return release(ZELS_OK);
}

// For layout "ABCDE001" this gives "ABCDE001_TM". Registering and copying a layout write the item,
// deleting removes it and ZELGETLAYOUTLASTDT reads it, so all must build the name here.
std::string TimeItem(const char *layoutId) { return std::string(layoutId) + "_TM"; }

}  // namespace
}  // namespace zelserv

using namespace zelserv;

namespace zelserv {
namespace {

// A registration (start false) or the first step of one (start true): the
// definition document created pending, or a pending one rewritten.  A
// registration of a pending definition lists it.
int16_t RegisterDefinition(const char *kName, ZELFORMDEF *def, bool start) {
    TraceStart(kName);
    if (int16_t rc = CheckFormdefRec(def)) return Fail(kName, 1, rc);
    Trace("FormID [%s]", def->FormID);
    Trace("Title [%s]", def->FormTitle);
    Trace("AdmiName [%s]", def->AdmiName);
    Trace("Contact [%s]", def->AdmiContact);
    Trace("Format [%s]", def->NumberFormat);
    Trace("From [%s]", def->NumberFrom);
    Trace("To [%s]", def->NumberTo);
    Trace("Pos [%s]", def->InsertPos);
    DbHold db;
    if (int16_t rc = OpenDataBase(ZELS_DEFS_PATH, &db.h)) return Fail(kName, 2, rc);
    LNOTEID id = 0;
    int16_t rc = SearchNoteID(db.h, kDefsView, def->FormID, &id);
    if (rc != ZELS_ENOTFOUND && rc != ZELS_OK) return Fail(kName, 8, rc);
    // A listed definition is never taken back to pending.
    if (start && id) return Fail(kName, 10, ZELS_EARG);
    // A new definition's form ID was issued with a numbering document.
    // Without one the definition was deleted meanwhile, and registering it
    // again would restart its numbers.
    DbHold num;
    if ((rc = OpenDataBase(ZELS_FNUM_PATH, &num.h))) return Fail(kName, 3, rc);
    LNOTEID numId = 0;
    rc = SearchNoteID(num.h, kNumbersView, def->FormID, &numId);
    if (rc && (!id || rc != ZELS_ENOTFOUND)) return Fail(kName, 4, rc);
    LNOTEID pending = 0;
    if (!id && (rc = PendingOf(db.h, num.h, numId, def->FormID, &pending)) && rc != ZELS_ENOTFOUND)
        return Fail(kName, 4, rc);
    const LNOTEID existing = id ? id : pending;
    // The settings go first: a process that ends before the definition
    // is saved leaves settings that nothing uses and that the next
    // registration writes again.  A re-registration fills settings
    // that such an end left missing, and changes no others.
    if (numId) {
        if (!(rc = UpdateNumberingSettings(num.h, numId, def, existing != 0))) rc = num.Close();
        if (rc) return Fail(kName, 6, rc);
    }
    if (!existing) {
        LNOTEID created = 0;
        if ((rc = AddNoteInFormdef(db.h, def, &created, start))) return Fail(kName, 5, rc);
        // Found through its numbering document until it is listed.
        if (start && (rc = SetPendingPointer(numId, std::to_string(created).c_str()))) {
            if (LDSTATUS st = LDBNoteDelete(db.h, created, 0)) ShowPlatformError(st, "LDBNoteDelete");
            return Fail(kName, 11, rc);
        }
    } else if ((rc = UpdateNoteInFormdef(db.h, existing, def, start))) {
        return Fail(kName, 7, rc);
    } else if (pending && !start && SetPendingPointer(numId, nullptr)) {
        // Listed now: a pointer left behind names no pending document.
        TraceFail(kName, 12);
    }
    if ((rc = db.Close())) return Fail(kName, 9, rc);
    TraceEnd(kName);
    return ZELS_OK;
}

}  // namespace
}  // namespace zelserv

extern "C" int16_t ZELREGISTFORMDEF(ZELFORMDEF *def) {
    return Guarded([&] { return RegisterDefinition("ZELRegistFormdef", def, false); });
}

extern "C" int16_t ZELSTARTFORMDEF(ZELFORMDEF *def) {
    return Guarded([&] { return RegisterDefinition("ZELStartFormdef", def, true); });
}

extern "C" int16_t ZELGETFORMDEF(int32_t noteId, ZELFORMDEF *def) {
    static const char kName[] = "ZELGetFormdef";
    return Guarded([&]() -> int16_t {
        TraceStart(kName);
        if (!def) return Fail(kName, 1, ZELS_EARG);
        Trace("NoteID [%ld]", long(noteId));
        DbHold db;
        if (int16_t rc = OpenDataBase(ZELS_DEFS_PATH, &db.h)) return Fail(kName, 2, rc);
        NoteHold note;
        if (int16_t rc = OpenNote(db.h, LNOTEID(noteId), note)) return Fail(kName, 3, rc);
        // A registration that has not finished has no definition to give.
        if (IsPending(note.h)) return Fail(kName, 17, ZELS_ENOTFOUND);
        ZELFORMDEF got{};
        const struct {
            const char *item;
            char *out;
            size_t size;
        } fields[] = {{"_QVFormID", got.FormID, sizeof got.FormID},
                      {"_QVFormTitle", got.FormTitle, sizeof got.FormTitle},
                      {"_QVAdmiName", got.AdmiName, sizeof got.AdmiName},
                      {"_QVAdmiContact", got.AdmiContact, sizeof got.AdmiContact},
                      {"_QVNumberFormat", got.NumberFormat, sizeof got.NumberFormat},
                      {"_QVNumberFrom", got.NumberFrom, sizeof got.NumberFrom},
                      {"_QVNumberTo", got.NumberTo, sizeof got.NumberTo},
                      {"_QVInsertPos", got.InsertPos, sizeof got.InsertPos}};
        int point = 4;
        for (auto &f : fields) {
            if (int16_t rc = GetItemText(note.h, f.item, f.out, f.size)) return Fail(kName, point, rc);
            ++point;
        }
        uint16_t type = 0;
        uint32_t len = 0;
        if (LDSTATUS st = LDBItemInfo(note.h, kContents, nullptr, &type, nullptr, &len)) {
            ShowPlatformError(st, "LDBItemInfo");
            return Fail(kName, 12, ZELS_EPLATFORM);
        }
        // The image travels with a 16-bit length; a longer one is not ours.
        if (type != LTYPE_TEXT || len < 2 || len - 2 > 0xFFFF) {
            ShowPlatformError(LERR_ITEM_TYPE, "LDBItemInfo");
            return Fail(kName, 13, ZELS_EPLATFORM);
        }
        char *block = static_cast<char *>(malloc(len));
        if (!block) return Fail(kName, 14, ZELS_ENOMEM);
        if (LDBItemGetText(note.h, kContents, block, len) != len - 2) {
            free(block);
            ShowPlatformError(LERR_ITEM_TYPE, "LDBItemGetText");
            return Fail(kName, 15, ZELS_EPLATFORM);
        }
        int16_t rc = note.Close();
        if (!rc) rc = db.Close();
        if (rc) {
            free(block);
            return Fail(kName, 16, rc);
        }
        got.contents = block;
        got.length = uint16_t(len - 2);
        *def = got;
        TraceEnd(kName);
        return ZELS_OK;
    });
}

extern "C" void ZELIFREE(void *block) {
    Guarded([&] { free(block); });
}

extern "C" int16_t ZELDELETEFORMDEF(const char *formId) {
    static const char kName[] = "ZELDeleteFormdef";
    return Guarded([&]() -> int16_t {
        TraceStart(kName);
        if (!AtLeast8(formId)) return Fail(kName, 1, ZELS_EARG);
        Trace("FormID [%s]", formId);
        DbHold db;
        if (int16_t rc = OpenDataBase(ZELS_DEFS_PATH, &db.h)) return Fail(kName, 2, rc);
        LNOTEID id = 0;
        // A form ID without its definition (a registration that stopped
        // before the definition was stored) still loses its numbering
        // document; the call then says 4.
        int16_t found = FindDefinition(db.h, formId, &id, true);
        if (found != ZELS_OK && found != ZELS_ENOTFOUND) return Fail(kName, 3, found);
        if (found == ZELS_ENOTFOUND) {
            TraceFail(kName, 3);
        } else if (LDSTATUS st = LDBNoteDelete(db.h, id, 0)) {
            ShowPlatformError(st, "LDBNoteDelete");
            return Fail(kName, 4, ZELS_EPLATFORM);
        }
        if (int16_t rc = db.Close()) return Fail(kName, 5, rc);
        if (int16_t rc = OpenDataBase(ZELS_FNUM_PATH, &db.h)) return Fail(kName, 6, rc);
        int16_t rc = SearchNoteID(db.h, kNumbersView, formId, &id);
        if (rc == ZELS_OK) {
            if (LDSTATUS st = LDBNoteDelete(db.h, id, 0)) {
                ShowPlatformError(st, "LDBNoteDelete");
                return Fail(kName, 7, ZELS_EPLATFORM);
            }
        } else if (rc != ZELS_ENOTFOUND) {
            return Fail(kName, 8, rc);
        }
        if ((rc = db.Close())) return Fail(kName, 9, rc);
        TraceEnd(kName);
        return found;
    });
}

// Gives the ID in the form that ZELGETFORMDEF takes. *noteId is written only after the database
// was closed without error.
extern "C" int16_t ZELGETNOTEID(const char *formId, int32_t *noteId) {
    static const char kName[] = "ZELGetNoteID";
    return Guarded([&]() -> int16_t {
        TraceStart(kName);
        if (!formId || !noteId) return Fail(kName, 1, ZELS_EARG);
        Trace("pszFormID [%s]", formId);
        DbHold db;
        if (int16_t rc = OpenDataBase(ZELS_DEFS_PATH, &db.h)) return Fail(kName, 2, rc);
        LNOTEID id = 0;
        if (int16_t rc = SearchNoteID(db.h, kDefsView, formId, &id)) return Fail(kName, 3, rc);
        if (int16_t rc = db.Close()) return Fail(kName, 4, rc);
        *noteId = int32_t(id);
        TraceEnd(kName);
        return ZELS_OK;
    });
}

extern "C" int16_t ZELREGISTLAYOUT(ZELLAYOUTREC *layout) {
    static const char kName[] = "ZELRegistLayout";
    return Guarded([&]() -> int16_t {
        TraceStart(kName);
        if (int16_t rc = CheckLayoutRec(layout)) return Fail(kName, 1, rc);
        Trace("FormID [%s], LayoutID [%s]", layout->FormID, layout->LayoutID);
        // The stored name is the path in the platform's set; a path that is
        // not Shift-JIS is kept as the file system's bytes.
        std::string stored;
        size_t plen = strlen(layout->Path);
        if (!ToPlatform(layout->Path, plen, stored, kPathMax)) {
            if (plen > kPathMax) return Fail(kName, 2, ZELS_EARG);
            stored.assign(layout->Path, plen);
        }
        DbHold db;
        if (int16_t rc = OpenDataBase(ZELS_DEFS_PATH, &db.h)) return Fail(kName, 3, rc);
        NoteHold note;
        if (int16_t rc = OpenDefinition(db.h, layout->FormID, note, nullptr, true)) return Fail(kName, 4, rc);
        LITEMBLOCK item;
        bool exists = LDBItemInfo(note.h, layout->LayoutID, &item, nullptr, nullptr, nullptr) == LNOERROR;
        if (exists) {
            if (!FileAttachment(note.h, layout->LayoutID, &item, nullptr)) return Fail(kName, 5, ZELS_ENOLAYOUT);
            if (LDSTATUS st = LDBNoteDetachFile(item)) {
                ShowPlatformError(st, "LDBNoteDetachFile");
                return Fail(kName, 6, ZELS_EPLATFORM);
            }
        }
        if (LDSTATUS st = LDBNoteAttachFile(note.h, layout->LayoutID, layout->Path, stored.c_str(), 0)) {
            ShowPlatformError(st, "LDBNoteAttachFile");
            return Fail(kName, 7, ZELS_EPLATFORM);
        }
        if (!exists) {
            if (LDSTATUS st = LDBItemAppendTextList(note.h, kLayoutList, layout->LayoutID,
                                                    uint32_t(strlen(layout->LayoutID)), 0)) {
                ShowPlatformError(st, "LDBItemAppendTextList");
                return Fail(kName, 8, ZELS_EPLATFORM);
            }
        }
        if (int16_t rc = Save(note.h, kName, 9)) return rc;
        if (int16_t rc = SetLastModDT(note.h, TimeItem(layout->LayoutID).c_str())) return Fail(kName, 10, rc);
        int16_t rc = note.Close();
        if (!rc) rc = db.Close();
        if (rc) return Fail(kName, 11, rc);
        TraceEnd(kName);
        return ZELS_OK;
    });
}

extern "C" int16_t ZELCOPYLAYOUT(const char *srcFormId, const char *srcLayoutId, const char *dstFormId,
                                 const char *dstLayoutId) {
    static const char kName[] = "ZELCopyLayout";
    return Guarded([&]() -> int16_t {
        TraceStart(kName);
        if (!srcFormId || !srcLayoutId || !dstFormId || !dstLayoutId || !*srcFormId || !*srcLayoutId || !*dstFormId ||
            !*dstLayoutId) {
            return Fail(kName, 1, ZELS_EARG);
        }
        Trace("FormID [%s], LayoutID [%s]", srcFormId, srcLayoutId);
        Trace("FormID [%s], LayoutID [%s]", dstFormId, dstLayoutId);
        if (!WellFormedId(srcFormId) || !WellFormedId(srcLayoutId) || !WellFormedId(dstFormId) ||
            !WellFormedId(dstLayoutId)) {
            return Fail(kName, 2, ZELS_EARG);
        }
        DbHold db;
        if (int16_t rc = OpenDataBase(ZELS_DEFS_PATH, &db.h)) return Fail(kName, 3, rc);
        NoteHold src, dst;
        if (int16_t rc = OpenDefinition(db.h, srcFormId, src)) return Fail(kName, 4, rc);
        if (int16_t rc = OpenDefinition(db.h, dstFormId, dst, nullptr, true)) return Fail(kName, 5, rc);
        LITEMBLOCK item;
        bool exists = LDBItemInfo(dst.h, dstLayoutId, &item, nullptr, nullptr, nullptr) == LNOERROR;
        if (exists) {
            if (!FileAttachment(dst.h, dstLayoutId, &item, nullptr)) return Fail(kName, 6, ZELS_ENOLAYOUT);
            if (LDSTATUS st = LDBNoteDetachFile(item)) {
                ShowPlatformError(st, "LDBNoteDetachFile");
                return Fail(kName, 7, ZELS_EPLATFORM);
            }
        }
        if (int16_t rc = CopyAttachedObject(db.h, src.h, srcLayoutId, dst.h, dstLayoutId)) return Fail(kName, 8, rc);
        if (!exists) {
            if (LDSTATUS st =
                    LDBItemAppendTextList(dst.h, kLayoutList, dstLayoutId, uint32_t(strlen(dstLayoutId)), 0)) {
                ShowPlatformError(st, "LDBItemAppendTextList");
                return Fail(kName, 9, ZELS_EPLATFORM);
            }
        }
        if (int16_t rc = Save(dst.h, kName, 10)) return rc;
        if (int16_t rc = SetLastModDT(dst.h, TimeItem(dstLayoutId).c_str())) return Fail(kName, 11, rc);
        int16_t rc = dst.Close();
        if (!rc) rc = src.Close();
        if (!rc) rc = db.Close();
        if (rc) return Fail(kName, 12, rc);
        TraceEnd(kName);
        return ZELS_OK;
    });
}

namespace zelserv {
namespace {

// Runs edit(note) on the listed definition of formId and saves it; the
// export's trace and failure lines go under kName (1: idsOk false, 2 and 3:
// the opens, 10 and 11: the save and closes), edit's own from 4.
template <class Edit>
int16_t EditDefinition(const char *kName, const char *formId, const char *layoutId, bool idsOk, Edit edit) {
    TraceStart(kName);
    if (!idsOk) return Fail(kName, 1, ZELS_EARG);
    Trace("FormID [%s], LayoutID [%s]", formId, layoutId);
    DbHold db;
    if (int16_t rc = OpenDataBase(ZELS_DEFS_PATH, &db.h)) return Fail(kName, 2, rc);
    NoteHold note;
    if (int16_t rc = OpenDefinition(db.h, formId, note)) return Fail(kName, 3, rc);
    if (int16_t rc = edit(note.h)) return rc;
    if (int16_t rc = Save(note.h, kName, 10)) return rc;
    int16_t rc = note.Close();
    if (!rc) rc = db.Close();
    if (rc) return Fail(kName, 11, rc);
    TraceEnd(kName);
    return ZELS_OK;
}

}  // namespace
}  // namespace zelserv

extern "C" int16_t ZELDELETELAYOUT(const char *formId, const char *layoutId) {
    static const char kName[] = "ZELDeleteLayout";
    return Guarded([&]() -> int16_t {
        const bool idsOk = AtLeast8(formId) && AtLeast8(layoutId);
        return EditDefinition(kName, formId, layoutId, idsOk, [&](LNOTEHANDLE note) -> int16_t {
            LITEMBLOCK item;
            if (!FileAttachment(note, layoutId, &item, nullptr)) return Fail(kName, 4, ZELS_ENOLAYOUT);
            uint16_t listType = 0;
            const void *listValue = nullptr;
            uint32_t listLen = 0;
            if (LDBItemInfo(note, kLayoutList, nullptr, &listType, &listValue, &listLen) != LNOERROR) {
                return Fail(kName, 5, ZELS_ENOLAYOUT);
            }
            // Keep every other entry whole, before the note changes under the pointer.
            std::vector<std::string> kept;
            if (listType == LTYPE_TEXT_LIST && listLen >= 2) {
                const char *data = static_cast<const char *>(listValue) + 2;
                uint16_t n = LDBItemTextListCount(note, kLayoutList);
                for (int i = 0; i < n; ++i) {
                    const char *text = nullptr;
                    uint16_t len = 0;
                    if (LDBListEntryText(data, listLen - 2, i, &text, &len) != LNOERROR) break;
                    std::string entry(text, len);
                    if (entry != layoutId) kept.push_back(std::move(entry));
                }
            } else if (listType == LTYPE_TEXT && listLen >= 2) {
                std::string entry(static_cast<const char *>(listValue) + 2, listLen - 2);
                if (entry != layoutId) kept.push_back(std::move(entry));
            }
            if (LDSTATUS st = LDBNoteDetachFile(item)) {
                ShowPlatformError(st, "LDBNoteDetachFile");
                return Fail(kName, 6, ZELS_EPLATFORM);
            }
            std::string tm = TimeItem(layoutId);
            if (LDBItemInfo(note, tm.c_str(), nullptr, nullptr, nullptr, nullptr) == LNOERROR) {
                if (LDSTATUS st = LDBItemDelete(note, tm.c_str())) {
                    ShowPlatformError(st, "LDBItemDelete");
                    return Fail(kName, 7, ZELS_EPLATFORM);
                }
            }
            if (LDSTATUS st = LDBItemDelete(note, kLayoutList)) {
                ShowPlatformError(st, "LBDItemDelete");
                return Fail(kName, 8, ZELS_EPLATFORM);
            }
            for (size_t i = 0; i < kept.size(); ++i) {
                LDSTATUS st =
                    i == 0 ? LDBItemCreateTextList(note, kLayoutList, kept[i].data(), uint32_t(kept[i].size()))
                           : LDBItemAppendTextList(note, kLayoutList, kept[i].data(), uint32_t(kept[i].size()), 1);
                if (st) {
                    ShowPlatformError(st, i == 0 ? "LDBItemCreateTextList" : "LDBItemAppendTextList");
                    return Fail(kName, 9, ZELS_EPLATFORM);
                }
            }
            return ZELS_OK;
        });
    });
}

namespace zelserv {
namespace {

// Runs edit(note, kept item, kept stamp item, stamp item) on the listed
// definition of formId and saves it; the export's trace and failure lines
// go under kName, edit's failure points from 4.
template <class Edit>
int16_t EditKept(const char *kName, const char *formId, const char *layoutId, Edit edit) {
    const bool idsOk = WellFormedId(formId) && WellFormedId(layoutId);
    return EditDefinition(kName, formId, layoutId, idsOk, [&](LNOTEHANDLE note) {
        return edit(note, KeptName(layoutId), KeptStamp(layoutId), TimeItem(layoutId));
    });
}

// Deletes each item of names that the note has.
int16_t DeleteItems(LNOTEHANDLE note, std::initializer_list<std::string> names) {
    for (const std::string &n : names) {
        if (n.empty() || LDBItemInfo(note, n.c_str(), nullptr, nullptr, nullptr, nullptr) != LNOERROR) continue;
        if (LDSTATUS st = LDBItemDelete(note, n.c_str())) {
            ShowPlatformError(st, "LDBItemDelete");
            return ZELS_EPLATFORM;
        }
    }
    return ZELS_OK;
}

}  // namespace
}  // namespace zelserv

extern "C" int16_t ZELKEEPLAYOUT(const char *formId, const char *layoutId) {
    static const char kName[] = "ZELKeepLayout";
    return Guarded([&]() -> int16_t {
        return EditKept(kName, formId, layoutId,
                        [&](LNOTEHANDLE note, const std::string &kept, const std::string &keptStamp,
                            const std::string &tm) -> int16_t {
                            LITEMBLOCK item;
                            if (!FileAttachment(note, layoutId, &item, nullptr)) return Fail(kName, 4, ZELS_ENOLAYOUT);
                            if (int16_t rc = DeleteItems(note, {kept, keptStamp})) return Fail(kName, 5, rc);
                            if (!FileAttachment(note, layoutId, &item, nullptr)) return Fail(kName, 4, ZELS_ENOLAYOUT);
                            if (LDSTATUS st = LDBItemCopyTo(item, note, kept.c_str())) {
                                ShowPlatformError(st, "LDBItemCopyTo");
                                return Fail(kName, 6, ZELS_EPLATFORM);
                            }
                            char stamp[15];
                            if (GetItemText(note, tm.c_str(), stamp, sizeof stamp) == ZELS_OK) {
                                if (int16_t rc = SetItemText(note, keptStamp.c_str(), stamp)) return Fail(kName, 7, rc);
                            }
                            return ZELS_OK;
                        });
    });
}

extern "C" int16_t ZELRESTORELAYOUT(const char *formId, const char *layoutId) {
    static const char kName[] = "ZELRestoreLayout";
    return Guarded([&]() -> int16_t {
        return EditKept(kName, formId, layoutId,
                        [&](LNOTEHANDLE note, const std::string &kept, const std::string &keptStamp,
                            const std::string &tm) -> int16_t {
                            LITEMBLOCK item;
                            if (!FileAttachment(note, kept.c_str(), &item, nullptr))
                                return Fail(kName, 4, ZELS_ENOLAYOUT);
                            if (FileAttachment(note, layoutId, &item, nullptr)) {
                                if (LDSTATUS st = LDBNoteDetachFile(item)) {
                                    ShowPlatformError(st, "LDBNoteDetachFile");
                                    return Fail(kName, 5, ZELS_EPLATFORM);
                                }
                            }
                            // The file goes back whole: its bytes, stored name and date.
                            if (!FileAttachment(note, kept.c_str(), &item, nullptr))
                                return Fail(kName, 4, ZELS_ENOLAYOUT);
                            if (LDSTATUS st = LDBItemCopyTo(item, note, layoutId)) {
                                ShowPlatformError(st, "LDBItemCopyTo");
                                return Fail(kName, 6, ZELS_EPLATFORM);
                            }
                            char stamp[15];
                            const bool hadStamp = GetItemText(note, keptStamp.c_str(), stamp, sizeof stamp) == ZELS_OK;
                            if (int16_t rc = DeleteItems(note, {kept, keptStamp, hadStamp ? std::string() : tm}))
                                return Fail(kName, 7, rc);
                            if (hadStamp) {
                                if (int16_t rc = SetItemText(note, tm.c_str(), stamp)) return Fail(kName, 8, rc);
                            }
                            return ZELS_OK;
                        });
    });
}

extern "C" int16_t ZELEXTRACTLAYOUT(const char *formId, const char *layoutId, const char *path) {
    static const char kName[] = "ZELExtractLayout";
    return Guarded([&]() -> int16_t {
        TraceStart(kName);
        if (!formId || !layoutId || !path || !*formId || !*layoutId || !*path) return Fail(kName, 1, ZELS_EARG);
        Trace("FormID [%s], LayoutID [%s]", formId, layoutId);
        // The same limit of 300 bytes as for registering, but without conversion: the path is
        // measured as it was given.
        if (!WellFormedId(formId) || !WellFormedId(layoutId) || strlen(path) > kPathMax) {
            return Fail(kName, 2, ZELS_EARG);
        }
        DbHold db;
        if (int16_t rc = OpenDataBase(ZELS_DEFS_PATH, &db.h)) return Fail(kName, 3, rc);
        NoteHold note;
        if (int16_t rc = OpenDefinition(db.h, formId, note)) return Fail(kName, 4, rc);
        LITEMBLOCK item;
        // Tells two cases apart: a layout ID without an item is reported as a platform error with
        // a box, while an item that is no file attachment gives ZELS_ENOLAYOUT.
        if (LDSTATUS st = LDBItemInfo(note.h, layoutId, &item, nullptr, nullptr, nullptr)) {
            ShowPlatformError(st, "LDBItemInfo");
            return Fail(kName, 5, ZELS_EPLATFORM);
        }
        if (!FileAttachment(note.h, layoutId, &item, nullptr)) return Fail(kName, 6, ZELS_ENOLAYOUT);
        // The file goes to the caller's path as given, never to the stored name.
        if (LDSTATUS st = LDBNoteExtractFile(item, path)) {
            ShowPlatformError(st, "LDBNoteExtractFile");
            return Fail(kName, 7, ZELS_EPLATFORM);
        }
        // The file is already written at this point, so it stays in place even if closing fails
        // and an error is returned.
        int16_t rc = note.Close();
        if (!rc) rc = db.Close();
        if (rc) return Fail(kName, 8, rc);
        TraceEnd(kName);
        return ZELS_OK;
    });
}

// Returns the time that SetLastModDT stored when the definition was last registered. stamp needs
// 15 bytes, 14 digits and a NUL. The second argument is not used.
extern "C" int16_t ZELGETFORMLASTDT(const char *formId, const char *, char *stamp) {
    static const char kName[] = "ZELGetFormLastDT";
    return Guarded([&]() -> int16_t {
        TraceStart(kName);
        if (!AtLeast8(formId) || !stamp) return Fail(kName, 1, ZELS_EARG);
        Trace("FormID [%s]", formId);
        DbHold db;
        if (int16_t rc = OpenDataBase(ZELS_DEFS_PATH, &db.h)) return Fail(kName, 2, rc);
        NoteHold note;
        if (int16_t rc = OpenDefinition(db.h, formId, note)) return Fail(kName, 3, rc);
        // Reads straight into the caller's buffer, so stamp is already filled when a later close
        // fails and an error is returned.
        if (int16_t rc = GetItemText(note.h, kLastUpdate, stamp, 15)) return Fail(kName, 4, rc);
        int16_t rc = note.Close();
        if (!rc) rc = db.Close();
        if (rc) return Fail(kName, 5, rc);
        TraceEnd(kName);
        return ZELS_OK;
    });
}

extern "C" int16_t ZELGETLAYOUTLASTDT(const char *layoutId, const char *, char *stamp) {
    static const char kName[] = "ZELGetLayoutLastDT";
    return Guarded([&]() -> int16_t {
        TraceStart(kName);
        if (!AtLeast8(layoutId) || !stamp) return Fail(kName, 1, ZELS_EARG);
        Trace("LayoutID [%s]", layoutId);
        DbHold db;
        if (int16_t rc = OpenDataBase(ZELS_DEFS_PATH, &db.h)) return Fail(kName, 2, rc);
        LNOTEID id = 0;
        // Only the layout ID is given, so the document is found through the layouts view and not
        // by form ID.
        if (int16_t rc = SearchNoteID(db.h, kLayoutsView, layoutId, &id)) return Fail(kName, 3, rc);
        NoteHold note;
        if (int16_t rc = OpenNote(db.h, id, note)) return Fail(kName, 4, rc);
        LITEMBLOCK item;
        if (LDSTATUS st = LDBItemInfo(note.h, layoutId, &item, nullptr, nullptr, nullptr)) {
            ShowPlatformError(st, "LDBItemInfo");
            return Fail(kName, 5, ZELS_EPLATFORM);
        }
        LFILEOBJECT fo;
        // The file's own date goes into stamp first, as a fallback. If the layout has a time item,
        // its value replaces it below.
        if (FileAttachment(note.h, layoutId, &item, &fo)) {
            LTIME t{fo.fileTime};
            StampText(t, stamp);
        }
        std::string tm = TimeItem(layoutId);
        if (LDBItemInfo(note.h, tm.c_str(), nullptr, nullptr, nullptr, nullptr) != LNOERROR) {
            return Fail(kName, 6, ZELS_ENOITEM);  // the file's own date stays in stamp
        }
        // Replaces the file date with the time of the last registration or copy. Step 6 stands for
        // both a missing and an unreadable time item; the return code tells them apart only if
        // reading fails with another code.
        if (int16_t rc = GetItemText(note.h, tm.c_str(), stamp, 15)) return Fail(kName, 6, rc);
        int16_t rc = note.Close();
        if (!rc) rc = db.Close();
        if (rc) return Fail(kName, 7, rc);
        TraceEnd(kName);
        return ZELS_OK;
    });
}
