// The exports: form exists, form delete and form creation.
#include "zelgen_int.h"
#include "zelserv.h"  // ZELS_DEFS_PATH

#include <cstdlib>
#include <cstring>

namespace zelgen {

namespace {
// Implements three exported calls on forms in a definitions database. Each checks its arguments,
// opens the database through OpenDefinitions and translates the form name before looking it up.
// Creation first builds the whole field list, then GenerateLedraForm copies a skeleton form, adds
// title, body, tail and subform, and stores the copy before it deletes a form it replaces.
// Generation and Database hold the handles and release them in their destructors, so each early
// return cleans up.
const char kSkeleton[] = "($QVSkeletonForm)";
const char kSkeletonTail[] = "($QVSkeletonFormTail)";
const char kSubform[] = "QVSFACTW";

// Closes what a generation opened, on every path.
struct Generation {
    // Zero means not opened; the destructor skips such handles.
    LDBHANDLE db = 0;
    LNOTEHANDLE skeleton = 0, note = 0, tail = 0;
    LMEMHANDLE buffer = 0;
    bool locked = false;
    ~Generation() {
        // Unlocked before it is freed, and the notes are closed before the database they belong
        // to.
        if (locked) OSHandleUnlock(buffer);
        if (buffer) OSHandleFree(buffer);
        if (tail) LDBNoteClose(tail);
        if (skeleton) LDBNoteClose(skeleton);
        if (note) LDBNoteClose(note);
        if (db) LDBDbClose(db);
    }
};

struct Database {
    LDBHANDLE db = 0;
    ~Database() {
        if (db) LDBDbClose(db);
    }
};

// Looks the form up: found (id set), absent, or failed.
enum class Lookup { found, absent, failed };
// id is meaningful only for found. Keeping absent apart from failed stops creation from taking a
// failed lookup for a free name.
Lookup FindForm(LDBHANDLE db, const char *name, LNOTEID *id) {
    LDSTATUS st = LIXFindView(db, name, LNOTE_CLASS_FORM, id);
    if (st == LNOERROR) return Lookup::found;
    return (st & LDSTATUS_MASK) == LERR_VIEW_NOT_FOUND ? Lookup::absent : Lookup::failed;
}
}  // namespace

// out must hold kTextBuffer + 1 bytes, as the terminator can land right after a full buffer.
// Returns 0 for empty text and for text that does not translate.
uint32_t Translate(const char *text, char *out) {
    uint32_t n = OSCharsetTranslate(LCHARSET_TO_PLATFORM, text, uint32_t(strlen(text)), out, kTextBuffer);
    out[n] = '\0';
    return n;
}

int16_t OpenDefinitions(const char *server, LDBHANDLE *db) {
    *db = 0;
    char name[kTextBuffer + 1];
    uint32_t n = Translate(server, name);
    // A name that does not translate must not fall back to the local machine.
    if ((n == 0 && server[0]) || n > kMaxServer) return ZELG_EARG;
    const char *path = ZELS_DEFS_PATH;
    if (const char *o = getenv("ZELDEFS")) path = o;  // as ZELSERV opens it
    if (strlen(path) > kMaxPath) return ZELG_EOPEN;
    // Declared outside the block below because path may point into it until the database is
    // opened.
    char net[kTextBuffer];
    // An empty server name skips this step, and the plain path opens on the local machine.
    if (n) {
        if (OSPathNetConstruct(nullptr, name, path, net, sizeof net) != LNOERROR) return ZELG_EOPEN;
        path = net;
    }
    return LDBDbOpen(path, db) == LNOERROR ? ZELG_OK : ZELG_EOPEN;
}

// Nothing is stored before LDBNoteUpdate, so a failure up to that point leaves the database as it
// was.
int16_t GenerateLedraForm(const char *server, const char *formName, const FieldList &list, bool overwrite) {
    Generation g;
    if (int16_t st = OpenDefinitions(server, &g.db)) return st;
    char name[kTextBuffer + 1];
    uint32_t nameLen = Translate(formName, name);
    if (nameLen == 0) return ZELG_EARG;

    LNOTEID oldId = 0;
    switch (FindForm(g.db, name, &oldId)) {
    case Lookup::found:
        if (!overwrite) return ZELG_EEXISTS;
        break;
    case Lookup::absent: oldId = 0; break;
    case Lookup::failed: return ZELG_EOPEN;
    }

    LNOTEID skeletonId = 0;
    if (LIXFindView(g.db, kSkeleton, LNOTE_CLASS_FORM, &skeletonId) != LNOERROR) return ZELG_EFORM;
    if (LDBNoteOpen(g.db, skeletonId, 0, &g.skeleton) != LNOERROR) return ZELG_EOPEN;
    // Work goes on in a duplicate, so the skeleton stays unchanged for later forms.
    if (LDBNoteDuplicate(g.skeleton, &g.note) != LNOERROR) return ZELG_EFORM;

    LORIGINATORID oid;
    const LNOTEID none = 0;
    // The duplicate still carries the skeleton's identity. A new originator ID and a note ID of 0
    // make the update store it as a separate note.
    if (LDBItemSetText(g.note, "$TITLE", name, nameLen) != LNOERROR || LDBNewOriginatorID(g.db, &oid) != LNOERROR ||
        LDBNoteHeaderSet(g.note, LNOTE_OID, &oid) != LNOERROR || LDBNoteHeaderSet(g.note, LNOTE_ID, &none) != LNOERROR)
        return ZELG_EFORM;

    // A short allocation falls back to half the size for this body only.
    uint32_t size = kBodySize;
    if (OSMemAlloc(0, size, &g.buffer) != LNOERROR) {
        size = FallbackBodySize();
        if (OSMemAlloc(0, size, &g.buffer) != LNOERROR) return ZELG_ENOMEM;
    }
    void *start = OSHandleLock(g.buffer);
    if (!start) return ZELG_ENOMEM;
    g.locked = true;
    memset(start, 0, size);
    BodyWriter body(start, size);
    if (int16_t st = WriteBody(list, body)) return st;

    // A failure here or in the update returns the platform's own status, not a ZELG code.
    if (LDSTATUS st = LDBItemAdd(g.note, 0, "$Body", LTYPE_COMPOSITE, body.Data(), body.Used())) return int16_t(st);

    // The tail's body and the subform; a form without them is still usable.
    LNOTEID tailId = 0;
    LITEMBLOCK item{};
    // Each step needs the one before it, so the subform is listed only when the tail's body was
    // really copied.
    if (LIXFindView(g.db, kSkeletonTail, LNOTE_CLASS_FORM, &tailId) == LNOERROR &&
        LDBNoteOpen(g.db, tailId, 0, &g.tail) == LNOERROR &&
        LDBItemInfo(g.tail, "$Body", &item, nullptr, nullptr, nullptr) == LNOERROR &&
        LDBItemCopyTo(item, g.note, nullptr) == LNOERROR)
        LDBItemAppendTextList(g.note, "$SubForms", kSubform, uint32_t(strlen(kSubform)), 0);

    if (LDSTATUS st = LDBNoteUpdate(g.note, 0)) return int16_t(st);

    // Replace last: the old form goes only once the new one is stored.
    LDSTATUS del = oldId ? LDBNoteDelete(g.db, oldId, 0) : LDSTATUS(LNOERROR);
    if (del != LNOERROR && (del & LDSTATUS_MASK) != LERR_NOTE_NOT_FOUND) {  // gone already is fine
        LNOTEID newId = 0;
        // The old form could not be removed, so the new one is withdrawn; otherwise two forms
        // would share the name.
        if (LDBNoteQuery(g.note, LNOTE_ID, &newId) == LNOERROR && newId) LDBNoteDelete(g.db, newId, 0);
        return ZELG_EFORM;
    }
    return ZELG_OK;
}

}  // namespace zelgen

using namespace zelgen;

// Gives 1 only for a form that was found. An unopened database or a failed lookup counts as 0, and
// unusable arguments give ZELG_EARG.
extern "C" int16_t ZELLEDRAFORMEXISTS(const char *server, const char *formName) {
    return Guarded([&]() -> int16_t {
        if (!server || !formName) return ZELG_EARG;
        Database d;
        if (OpenDefinitions(server, &d.db)) return 0;
        char name[kTextBuffer + 1];
        if (Translate(formName, name) == 0) return ZELG_EARG;
        LNOTEID id = 0;
        return FindForm(d.db, name, &id) == Lookup::found ? 1 : 0;
    });
}

extern "C" int16_t ZELDELETELEDRAFORM(const char *server, const char *formName) {
    return Guarded([&]() -> int16_t {
        if (!server || !formName) return ZELG_EARG;
        Database d;
        if (OpenDefinitions(server, &d.db)) return ZELG_EOPEN;
        char name[kTextBuffer + 1];
        if (Translate(formName, name) == 0) return ZELG_EARG;
        LNOTEID id = 0;
        // A failed lookup and a failed delete are reported just like an absent form.
        if (FindForm(d.db, name, &id) != Lookup::found || LDBNoteDelete(d.db, id, 0) != LNOERROR) return ZELG_ENOFORM;
        return ZELG_OK;
    });
}

extern "C" int16_t ZELCREATELEDRAFORM(int16_t nFields, const FmdFieldDef *fields, const char *server,
                                      const char *formName, int16_t overwrite) {
    return Guarded([&]() -> int16_t {
        // nFields may be 0, giving a form with styles only, but fields must still not be null.
        if (nFields < 0 || !fields || !server || !formName || !formName[0]) return ZELG_EARG;
        // Every field is checked before the database is touched.
        FieldList list;
        if (int16_t st = BuildFieldList(nFields, fields, list)) return st;
        return GenerateLedraForm(server, formName, list, overwrite != 0);
    });
}
