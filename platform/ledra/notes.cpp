// Notes: creating, opening, saving and deleting them, and their header fields.
#include "store.h"

#include <algorithm>
#include <cstring>
#include <random>

using namespace ledra;
using namespace ledra::store;

namespace {

constexpr uint32_t kOpenWaitMs = 250;  // how long a note open waits for a save in progress

int64_t NowMicros() {
    LTIME t;
    OSCurrentTime(&t);
    return t.micros;
}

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
        int64_t now = NowMicros();
        if (now <= n->modified.micros) now = n->modified.micros + 1;
        LNOTEID id = n->id;
        int64_t version = n->version;
        std::string name;
        if (n->cls != LNOTE_CLASS_DOCUMENT)
            if (const Item *t = n->Find("$TITLE"); t && t->Type() == LTYPE_TEXT) name = t->Data();
        std::vector<Item> items = n->items;  // with stored object ids once saved
        std::map<uint32_t, uint32_t> written;
        LDSTATUS st = WriteTxn(*db, [&]() -> LDSTATUS {
            sqlite3_stmt *s;
            int rc;
            if (id != 0) {
                s = Stmt(*db, "SELECT version, class FROM notes WHERE id=?");
                if (!s) return StmtStatus(db);
                sqlite3_bind_int64(s, 1, id);
                rc = sqlite3_step(s);
                if (rc == SQLITE_DONE) return LERR_NOTE_DELETED;
                if (rc != SQLITE_ROW) return SqlStatus(rc, db);
                int64_t stored = sqlite3_column_int64(s, 0);
                int oldClass = sqlite3_column_int(s, 1);
                sqlite3_reset(s);
                if (stored != version && !g_lastWriterWins) return LERR_NOTE_CONFLICT;
                version = stored + 1;
                s = Stmt(*db, "UPDATE notes SET class=?, version=?, modified=?, oid=?, name=? WHERE id=?");
                if (!s) return StmtStatus(db);
                sqlite3_bind_int(s, 1, n->cls);
                sqlite3_bind_int64(s, 2, version);
                sqlite3_bind_int64(s, 3, now);
                sqlite3_bind_blob(s, 4, n->oid.bytes, 16, SQLITE_TRANSIENT);
                sqlite3_bind_text(s, 5, name.c_str(), -1, SQLITE_TRANSIENT);
                sqlite3_bind_int64(s, 6, id);
                if ((rc = sqlite3_step(s)) != SQLITE_DONE) return SqlStatus(rc, db);
                const char *dels[] = {"DELETE FROM items WHERE note=?", "DELETE FROM ventries WHERE note=?"};
                for (const char *d : dels) {
                    s = Stmt(*db, d);
                    sqlite3_bind_int64(s, 1, id);
                    if ((rc = sqlite3_step(s)) != SQLITE_DONE) return SqlStatus(rc, db);
                }
                if (oldClass == LNOTE_CLASS_VIEW && n->cls != LNOTE_CLASS_VIEW) {
                    s = Stmt(*db, "DELETE FROM ventries WHERE view=?");
                    sqlite3_bind_int64(s, 1, id);
                    if ((rc = sqlite3_step(s)) != SQLITE_DONE) return SqlStatus(rc, db);
                    if (LDSTATUS b = BumpDesign(*db)) return b;
                }
            } else {
                version = 1;
                s = Stmt(*db, "INSERT INTO notes(class, version, modified, oid, name) VALUES(?,?,?,?,?)");
                if (!s) return StmtStatus(db);
                sqlite3_bind_int(s, 1, n->cls);
                sqlite3_bind_int64(s, 2, version);
                sqlite3_bind_int64(s, 3, now);
                sqlite3_bind_blob(s, 4, n->oid.bytes, 16, SQLITE_TRANSIENT);
                sqlite3_bind_text(s, 5, name.c_str(), -1, SQLITE_TRANSIENT);
                if ((rc = sqlite3_step(s)) != SQLITE_DONE) return SqlStatus(rc, db);
                id = LNOTEID(sqlite3_last_insert_rowid(db->sql));
            }
            if (LDSTATUS w = WriteStagedObjects(*db, items, written)) return w;
            int seq = 0;
            for (auto &it : items) {
                s = Stmt(*db, "INSERT INTO items(note, seq, name, flags, value) VALUES(?,?,?,?,?)");
                if (!s) return StmtStatus(db);
                sqlite3_bind_int64(s, 1, id);
                sqlite3_bind_int(s, 2, seq++);
                sqlite3_bind_text(s, 3, it.name.c_str(), -1, SQLITE_TRANSIENT);
                sqlite3_bind_int(s, 4, it.flags);
                sqlite3_bind_blob(s, 5, it.raw.data(), int(it.raw.size()), SQLITE_STATIC);
                if ((rc = sqlite3_step(s)) != SQLITE_DONE) return SqlStatus(rc, db);
            }
            if (LDSTATUS r = SetRefs(*db, id, ObjectIds(items))) return r;
            if (n->cls == LNOTE_CLASS_VIEW) {
                if (LDSTATUS b = BumpDesign(*db)) return b;
                LoadViews(*db);
                for (auto &v : db->views)
                    if (v.id == id) return RebuildView(*db, v);
                return LNOERROR;
            }
            if (n->cls == LNOTE_CLASS_DOCUMENT) {
                LoadViews(*db);
                for (auto &v : db->views)
                    if (LDSTATUS r = IndexNote(*db, v, id, items)) return r;
            }
            return LNOERROR;
        });
        if (st) {
            db->designVersion = -1;  // a rolled-back view change must not stay cached
            return st;
        }
        n->id = id;
        n->version = version;
        n->modified.micros = now;
        // The saved object ids go into the note in place: value pointers that
        // callers hold stay valid.
        for (size_t i = 0; i < items.size() && i < n->items.size(); ++i)
            if (n->items[i].raw.size() == items[i].raw.size() && n->items[i].raw != items[i].raw)
                memcpy(n->items[i].raw.data(), items[i].raw.data(), items[i].raw.size());
        for (auto &[staged, stored] : written) {
            db->saved[staged] = stored;
            db->staged.erase(staged);
        }
        return LNOERROR;
    });
}

extern "C" LDSTATUS LDBNoteQuery(LNOTEHANDLE note, uint16_t member, void *value) {
    return Guarded([&]() -> LDSTATUS {
        LEDRA_LOCK();
        Note *n = GetNote(note);
        if (!n) return LERR_BAD_HANDLE;
        if (!value) return LERR_BAD_ARG;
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
        default: return LERR_BAD_ARG;
        }
    });
}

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
