// Notes: creating, opening, saving and deleting them, and their header fields.
#include "store.h"

#include <algorithm>
#include <cstring>
#include <random>

using namespace ledra;
using namespace ledra::store;

namespace {

// Moves notes between the database and Note objects held behind handles. LDBNoteOpen reads header
// and items in one transaction; header and item calls then change memory only, until LDBNoteUpdate
// writes the whole note back in one write transaction, together with its object references and
// view entries. The version read at open and raised at each save shows whether somebody else saved
// in between. The note in memory takes its new id, version and time only after the transaction has
// succeeded. LDBNoteDelete works on the stored note, so a handle still open on it meets
// LERR_NOTE_DELETED at its next save.
constexpr uint32_t kOpenWaitMs = 250;  // how long a note open waits for a save in progress

int64_t NowMicros() {
    LTIME t;
    OSCurrentTime(&t);
    return t.micros;
}

// The random source is created once and kept. Both callers hold the library lock, so it needs none
// of its own.
std::string RandomBytes(size_t n) {
    static std::random_device rd;
    std::string s;
    for (size_t i = 0; i < n; ++i) s.push_back(char(rd() & 0xff));
    return s;
}

}  // namespace

namespace ledra::store {

LDSTATUS LoadItems(Db &db, LNOTEID id, std::vector<Item> &items, uint32_t &nextUid) {
    sqlite3_stmt *s = Stmt(db, "SELECT name, flags, value FROM items WHERE note=? ORDER BY seq");
    if (!s) return StmtStatus(db);
    sqlite3_bind_int64(s, 1, id);
    int rc;
    while ((rc = sqlite3_step(s)) == SQLITE_ROW) {
        Item it;
        it.uid = nextUid++;
        it.name = reinterpret_cast<const char *>(sqlite3_column_text(s, 0));
        it.flags = uint16_t(sqlite3_column_int(s, 1));
        it.raw = ColumnBlob(s, 2);
        if (it.raw.size() < 2) return LERR_DB_CORRUPT;
        items.push_back(std::move(it));
    }
    return rc == SQLITE_DONE ? LDSTATUS(LNOERROR) : SqlStatus(rc, db);
}

}  // namespace ledra::store

extern "C" LDSTATUS LDBNoteCreate(LDBHANDLE dbh, LNOTEHANDLE *note) {
    return Guarded([&]() -> LDSTATUS {
        LEDRA_LOCK();
        if (!note) return LERR_BAD_ARG;
        *note = 0;
        Db *db;
        if (LDSTATUS st = UseDb(dbh, db)) return st;
        auto n = std::make_unique<Note>();
        n->db = dbh;
        memcpy(n->oid.bytes, RandomBytes(16).data(), 16);
        *note = g_notes.Add(std::move(n));
        return *note ? LNOERROR : LERR_MEMORY;
    });
}

extern "C" LDSTATUS LDBNoteOpen(LDBHANDLE dbh, LNOTEID id, uint16_t flags, LNOTEHANDLE *note) {
    return Guarded([&]() -> LDSTATUS {
        LEDRA_LOCK();
        if (!note) return LERR_BAD_ARG;
        *note = 0;
        Db *db;
        if (LDSTATUS st = UseDb(dbh, db)) return st;
        auto n = std::make_unique<Note>();
        n->db = dbh;
        n->id = id;
        // One read transaction, so that version and items are of the same save.
        // It waits a moment for a save in progress: a note opened while another
        // save of it is being written would be out of date at once, and saved
        // after that save it would only meet the conflict.  A database that stays
        // busy, or is read-only, is read as it stands.
        ResetStatements(*db);
        sqlite3_busy_timeout(db->sql, int(std::min<uint32_t>(g_busyMs, kOpenWaitMs)));
        int rc = Exec(*db, "BEGIN IMMEDIATE");
        sqlite3_busy_timeout(db->sql, int(g_busyMs));
        if (rc != SQLITE_OK) rc = Exec(*db, "BEGIN");
        if (rc != SQLITE_OK) return SqlStatus(rc, db);
        TxnEnd end{*db};
        LDSTATUS st = LNOERROR;
        sqlite3_stmt *s = Stmt(*db, "SELECT class, version, modified, oid FROM notes WHERE id=?");
        if (!s) st = StmtStatus(db);
        else {
            sqlite3_bind_int64(s, 1, id);
            rc = sqlite3_step(s);
            if (rc == SQLITE_ROW) {
                n->cls = uint16_t(sqlite3_column_int(s, 0));
                n->version = sqlite3_column_int64(s, 1);
                n->modified.micros = sqlite3_column_int64(s, 2);
                std::string oid = ColumnBlob(s, 3);
                if (oid.size() == 16) memcpy(n->oid.bytes, oid.data(), 16);
                sqlite3_reset(s);
                st = LoadItems(*db, id, n->items, n->nextUid);
            } else {
                st = rc == SQLITE_DONE ? LDSTATUS(LERR_NOTE_NOT_FOUND) : SqlStatus(rc, db);
            }
        }
        end.done = true;
        Exec(*db, "COMMIT");
        if (st) return st;
        *note = g_notes.Add(std::move(n));
        return *note ? LNOERROR : LERR_MEMORY;
    });
}

extern "C" LDSTATUS LDBNoteClose(LNOTEHANDLE note) {
    return Guarded([&]() -> LDSTATUS {
        LEDRA_LOCK();
        // Changes not yet saved are lost with the note.
        return g_notes.Remove(note) ? LNOERROR : LERR_BAD_HANDLE;
    });
}

extern "C" LDSTATUS LDBNoteDelete(LDBHANDLE dbh, LNOTEID id, uint16_t flags) {
    return Guarded([&]() -> LDSTATUS {
        LEDRA_LOCK();
        Db *db;
        if (LDSTATUS st = UseDb(dbh, db)) return st;
        return WriteTxn(*db, [&]() -> LDSTATUS {
            sqlite3_stmt *s = Stmt(*db, "SELECT class FROM notes WHERE id=?");
            if (!s) return StmtStatus(db);
            sqlite3_bind_int64(s, 1, id);
            int rc = sqlite3_step(s);
            if (rc == SQLITE_DONE) return LERR_NOTE_NOT_FOUND;
            if (rc != SQLITE_ROW) return SqlStatus(rc, db);
            int cls = sqlite3_column_int(s, 0);
            sqlite3_reset(s);
            const char *dels[] = {"DELETE FROM items WHERE note=?", "DELETE FROM ventries WHERE note=?",
                                  "DELETE FROM ventries WHERE view=?", "DELETE FROM notes WHERE id=?"};
            for (const char *d : dels) {
                sqlite3_stmt *q = Stmt(*db, d);
                if (!q) return StmtStatus(db);
                sqlite3_bind_int64(q, 1, id);
                if ((rc = sqlite3_step(q)) != SQLITE_DONE) return SqlStatus(rc, db);
            }
            if (LDSTATUS st = SetRefs(*db, id, {})) return st;
            if (cls == LNOTE_CLASS_VIEW) return BumpDesign(*db);
            return LNOERROR;
        });
    });
}

// ---------------------------------------------------------------- saving a note
//
// A save is a compare-and-swap on the note's version.  Its one write
// transaction (BEGIN IMMEDIATE: no other save of the file, in this process or
// another, runs inside it) checks that the stored version is still the one
// the handle read, and only then replaces the stored header, items, objects,
// references and view entries together.  A save that another came before
// fails with LERR_NOTE_CONFLICT (LERR_NOTE_DELETED when the note went) and
// writes nothing.  Any failure rolls the transaction back whole: the file
// holds the previous save and the handle is as it was.  A success has
// committed (WAL, synchronous=FULL), so all of the save is on disk when
// LDBNoteUpdate returns; only then does the handle take the new id, version,
// time and object ids.

namespace {

// One save: what it writes, taken from the note before the transaction, and
// what the transaction gives back for the handle.
struct NoteSave {
    Note &note;
    Db &db;
    LNOTEID id;                            // 0 for a note never saved; the new row's id once inserted
    int64_t version;                       // the version the handle read; the stored one once written
    int64_t now;                           // later than the note's last modified time
    std::string name;                      // $TITLE of a form or view, the row's name
    std::vector<Item> items;               // a copy, with stored object ids once written
    std::map<uint32_t, uint32_t> written;  // staged object id -> stored id
};

NoteSave BeginSave(Note &n, Db &db) {
    int64_t now = NowMicros();
    if (now <= n.modified.micros) now = n.modified.micros + 1;
    std::string name;
    if (n.cls != LNOTE_CLASS_DOCUMENT)
        if (const Item *t = n.Find("$TITLE"); t && t->Type() == LTYPE_TEXT) name = t->Data();
    return NoteSave{n, db, n.id, n.version, now, std::move(name), n.items, {}};
}

// The swap's check and the header of a stored note: fails, before any write,
// unless the stored version is the one the handle read.  Then drops the old
// items and the note's view entries (and a view's own, when it stops being one).
LDSTATUS ReplaceHeader(NoteSave &sv) {
    Db &db = sv.db;
    const Note &n = sv.note;
    sqlite3_stmt *s = Stmt(db, "SELECT version, class FROM notes WHERE id=?");
    if (!s) return StmtStatus(db);
    sqlite3_bind_int64(s, 1, sv.id);
    int rc = sqlite3_step(s);
    if (rc == SQLITE_DONE) return LERR_NOTE_DELETED;
    if (rc != SQLITE_ROW) return SqlStatus(rc, db);
    int64_t stored = sqlite3_column_int64(s, 0);
    int oldClass = sqlite3_column_int(s, 1);
    sqlite3_reset(s);
    if (stored != sv.version && !g_lastWriterWins) return LERR_NOTE_CONFLICT;
    sv.version = stored + 1;
    s = Stmt(db, "UPDATE notes SET class=?, version=?, modified=?, oid=?, name=? WHERE id=?");
    if (!s) return StmtStatus(db);
    sqlite3_bind_int(s, 1, n.cls);
    sqlite3_bind_int64(s, 2, sv.version);
    sqlite3_bind_int64(s, 3, sv.now);
    sqlite3_bind_blob(s, 4, n.oid.bytes, 16, SQLITE_TRANSIENT);
    sqlite3_bind_text(s, 5, sv.name.c_str(), -1, SQLITE_TRANSIENT);
    sqlite3_bind_int64(s, 6, sv.id);
    if ((rc = sqlite3_step(s)) != SQLITE_DONE) return SqlStatus(rc, db);
    const char *dels[] = {"DELETE FROM items WHERE note=?", "DELETE FROM ventries WHERE note=?"};
    for (const char *d : dels) {
        s = Stmt(db, d);
        if (!s) return StmtStatus(db);
        sqlite3_bind_int64(s, 1, sv.id);
        if ((rc = sqlite3_step(s)) != SQLITE_DONE) return SqlStatus(rc, db);
    }
    if (oldClass == LNOTE_CLASS_VIEW && n.cls != LNOTE_CLASS_VIEW) {
        s = Stmt(db, "DELETE FROM ventries WHERE view=?");
        if (!s) return StmtStatus(db);
        sqlite3_bind_int64(s, 1, sv.id);
        if ((rc = sqlite3_step(s)) != SQLITE_DONE) return SqlStatus(rc, db);
        if (LDSTATUS b = BumpDesign(db)) return b;
    }
    return LNOERROR;
}

// The header of a note never saved: a new row at version 1, which gives its id.
LDSTATUS InsertHeader(NoteSave &sv) {
    Db &db = sv.db;
    sv.version = 1;
    sqlite3_stmt *s = Stmt(db, "INSERT INTO notes(class, version, modified, oid, name) VALUES(?,?,?,?,?)");
    if (!s) return StmtStatus(db);
    sqlite3_bind_int(s, 1, sv.note.cls);
    sqlite3_bind_int64(s, 2, sv.version);
    sqlite3_bind_int64(s, 3, sv.now);
    sqlite3_bind_blob(s, 4, sv.note.oid.bytes, 16, SQLITE_TRANSIENT);
    sqlite3_bind_text(s, 5, sv.name.c_str(), -1, SQLITE_TRANSIENT);
    if (int rc = sqlite3_step(s); rc != SQLITE_DONE) return SqlStatus(rc, db);
    sv.id = LNOTEID(sqlite3_last_insert_rowid(db.sql));
    return LNOERROR;
}

// The objects the items stage (their ids in sv.items become the stored ones),
// the items in order, and the objects they refer to.
LDSTATUS WriteItems(NoteSave &sv) {
    Db &db = sv.db;
    if (LDSTATUS w = WriteStagedObjects(db, sv.items, sv.written)) return w;
    int seq = 0;
    for (auto &it : sv.items) {
        sqlite3_stmt *s = Stmt(db, "INSERT INTO items(note, seq, name, flags, value) VALUES(?,?,?,?,?)");
        if (!s) return StmtStatus(db);
        sqlite3_bind_int64(s, 1, sv.id);
        sqlite3_bind_int(s, 2, seq++);
        sqlite3_bind_text(s, 3, it.name.c_str(), -1, SQLITE_TRANSIENT);
        sqlite3_bind_int(s, 4, it.flags);
        sqlite3_bind_blob(s, 5, it.raw.data(), int(it.raw.size()), SQLITE_STATIC);
        if (int rc = sqlite3_step(s); rc != SQLITE_DONE) return SqlStatus(rc, db);
    }
    return SetRefs(db, sv.id, ObjectIds(sv.items));
}

// The views' entries: a saved view is built anew (and the design changes),
// a saved document enters every view.
LDSTATUS IndexSaved(NoteSave &sv) {
    Db &db = sv.db;
    if (sv.note.cls == LNOTE_CLASS_VIEW) {
        if (LDSTATUS b = BumpDesign(db)) return b;
        LoadViews(db);
        for (auto &v : db.views)
            if (v.id == sv.id) return RebuildView(db, v);
        return LNOERROR;
    }
    if (sv.note.cls == LNOTE_CLASS_DOCUMENT) {
        LoadViews(db);
        for (auto &v : db.views)
            if (LDSTATUS r = IndexNote(db, v, sv.id, sv.items)) return r;
    }
    return LNOERROR;
}

// After the commit: the handle takes what the save wrote.
void TakeSaved(NoteSave &sv) {
    Note &n = sv.note;
    n.id = sv.id;
    n.version = sv.version;
    n.modified.micros = sv.now;
    // The saved object ids go into the note in place: value pointers that
    // callers hold stay valid.
    for (size_t i = 0; i < sv.items.size() && i < n.items.size(); ++i)
        if (n.items[i].raw.size() == sv.items[i].raw.size() && n.items[i].raw != sv.items[i].raw)
            memcpy(n.items[i].raw.data(), sv.items[i].raw.data(), sv.items[i].raw.size());
    for (auto &[staged, stored] : sv.written) {
        sv.db.saved[staged] = stored;
        sv.db.staged.erase(staged);
    }
}

}  // namespace

extern "C" LDSTATUS LDBNoteUpdate(LNOTEHANDLE note, uint16_t flags) {
    return Guarded([&]() -> LDSTATUS {
        LEDRA_LOCK();
        if (g_hook && !g_inHook && GetNote(note)) {
            g_inHook = true;
            g_hook(note, g_hookCtx);
            g_inHook = false;
        }
        Note *n = GetNote(note);
        if (!n) return LERR_BAD_HANDLE;
        Db *db;
        if (LDSTATUS st = UseDb(n->db, db)) return st;
        NoteSave sv = BeginSave(*n, *db);
        LDSTATUS st = WriteTxn(*db, [&]() -> LDSTATUS {
            if (LDSTATUS h = sv.id != 0 ? ReplaceHeader(sv) : InsertHeader(sv)) return h;
            if (LDSTATUS w = WriteItems(sv)) return w;
            return IndexSaved(sv);
        });
        if (st) {
            db->designVersion = -1;  // a rolled-back view change must not stay cached
            return st;
        }
        TakeSaved(sv);
        return LNOERROR;
    });
}

extern "C" LDSTATUS LDBNoteQuery(LNOTEHANDLE note, uint16_t member, void *value) {
    return Guarded([&]() -> LDSTATUS {
        LEDRA_LOCK();
        Note *n = GetNote(note);
        if (!n) return LERR_BAD_HANDLE;
        if (!value) return LERR_BAD_ARG;
        // No size is passed in, so the caller's buffer must be large enough for the member asked
        // for. The bytes are copied, so the buffer needs no particular alignment.
        switch (member) {
        case LNOTE_ID: memcpy(value, &n->id, sizeof n->id); return LNOERROR;
        case LNOTE_OID: memcpy(value, &n->oid, sizeof n->oid); return LNOERROR;
        case LNOTE_CLASS: memcpy(value, &n->cls, sizeof n->cls); return LNOERROR;
        case LNOTE_MODIFIED: memcpy(value, &n->modified, sizeof n->modified); return LNOERROR;
        case LNOTE_DB: memcpy(value, &n->db, sizeof n->db); return LNOERROR;
        default: return LERR_BAD_ARG;
        }
    });
}

extern "C" LDSTATUS LDBNoteHeaderSet(LNOTEHANDLE note, uint16_t member, const void *value) {
    return Guarded([&]() -> LDSTATUS {
        LEDRA_LOCK();
        Note *n = GetNote(note);
        if (!n) return LERR_BAD_HANDLE;
        if (!value) return LERR_BAD_ARG;
        switch (member) {
        case LNOTE_ID: {
            LNOTEID id;
            memcpy(&id, value, sizeof id);
            // Setting the present id is accepted and changes nothing. Setting 0 cuts the note
            // loose from its row, so the next LDBNoteUpdate inserts a new note at version 1. The
            // originator id is not changed along with it.
            if (id != 0 && id != n->id) return LERR_BAD_ARG;  // only "none" may be set
            n->id = id;
            if (id == 0) n->version = 0;
            return LNOERROR;
        }
        case LNOTE_OID: memcpy(&n->oid, value, sizeof n->oid); return LNOERROR;
        case LNOTE_CLASS: {
            uint16_t c;
            memcpy(&c, value, sizeof c);
            if (c != LNOTE_CLASS_DOCUMENT && c != LNOTE_CLASS_FORM && c != LNOTE_CLASS_VIEW) return LERR_BAD_ARG;
            n->cls = c;
            return LNOERROR;
        }
        // The modification time and the database can be queried but not set, so they end here too.
        default: return LERR_BAD_ARG;
        }
    });
}

// The copy keeps id, version and item uids. Of two handles at version 3, the first save stores 4
// and the second then meets LERR_NOTE_CONFLICT, unless g_lastWriterWins is set. To save the copy
// as a note of its own, set its LNOTE_ID to 0 first.
extern "C" LDSTATUS LDBNoteDuplicate(LNOTEHANDLE note, LNOTEHANDLE *copy) {
    return Guarded([&]() -> LDSTATUS {
        LEDRA_LOCK();
        if (!copy) return LERR_BAD_ARG;
        *copy = 0;
        Note *n = GetNote(note);
        if (!n) return LERR_BAD_HANDLE;
        *copy = g_notes.Add(std::make_unique<Note>(*n));
        return *copy ? LNOERROR : LERR_MEMORY;
    });
}

extern "C" LDSTATUS LDBNewOriginatorID(LDBHANDLE dbh, LORIGINATORID *oid) {
    return Guarded([&]() -> LDSTATUS {
        LEDRA_LOCK();
        if (!oid) return LERR_BAD_ARG;
        Db *db;
        if (LDSTATUS st = UseDb(dbh, db)) return st;
        memcpy(oid->bytes, RandomBytes(16).data(), 16);
        return LNOERROR;
    });
}
