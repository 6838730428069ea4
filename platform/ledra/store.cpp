// The store's shared state (handle tables, open connections, test settings),
// its SQLite helpers, and the process start and end.
#include "store.h"

#include <cerrno>
#include <cstring>
#include <unistd.h>

using namespace ledra;
using namespace ledra::store;

namespace ledra::store {

Table<DbHandle> g_dbs;
std::map<std::pair<dev_t, ino_t>, std::shared_ptr<Db>> g_open;
Table<Note> g_notes;
Table<Coll> g_colls;

UpdateHook g_hook = nullptr;
void *g_hookCtx = nullptr;
bool g_inHook = false;
bool g_lastWriterWins = false;
uint32_t g_busyMs = 10000;
uint32_t g_readLimit = 0;

LDSTATUS SqlStatus(int rc, sqlite3 *sql) {
    // Extended codes carry the primary code in their low byte: SQLITE_IOERR_NOMEM is 3082 = 10 +
    // 12 * 256, so the mask leaves 10, SQLITE_IOERR. That is why it is compared whole in the next
    // line; by its primary code it would pass for a file error.
    int primary = rc & 0xff;
    if (rc == SQLITE_IOERR_NOMEM) return LERR_MEMORY;
    if (sql && (primary == SQLITE_IOERR || primary == SQLITE_CANTOPEN || primary == SQLITE_READONLY)) {
        switch (sqlite3_system_errno(sql)) {
        case ENOSPC:
        case EDQUOT: return LERR_DISK_FULL;
        case EACCES:
        case EPERM:
        case EROFS: return LERR_DB_READONLY;
        default: break;
        }
    }
    switch (primary) {
    case SQLITE_OK:
    case SQLITE_DONE:
    case SQLITE_ROW: return LNOERROR;
    case SQLITE_BUSY:
    case SQLITE_LOCKED: return LERR_DB_BUSY;
    case SQLITE_NOMEM: return LERR_MEMORY;
    case SQLITE_CORRUPT:
    case SQLITE_NOTADB: return LERR_DB_CORRUPT;
    case SQLITE_FULL: return LERR_DISK_FULL;
    case SQLITE_READONLY:
    case SQLITE_PERM: return LERR_DB_READONLY;
    case SQLITE_IOERR:
    case SQLITE_CANTOPEN: return LERR_DB_FILE_IO;
    default: return LERR_DB_IO;
    }
}

// Prepares each SQL text once per connection. The map compares the pointer, not the text, so
// callers must pass a string whose address stays valid and the same, such as a literal. The
// statement belongs to db, which finalizes it in Disconnect. Asking for the same SQL again resets
// the statement, which ends a walk over its rows still under way.
sqlite3_stmt *Stmt(Db &db, const char *sql) {
    auto it = db.stmts.find(sql);
    if (it != db.stmts.end()) {
        sqlite3_reset(it->second);
        sqlite3_clear_bindings(it->second);
        return it->second;
    }
    // The slot comes first: an allocation that fails leaves no statement unfinalized.
    auto slot = db.stmts.emplace(sql, nullptr).first;
    if (sqlite3_prepare_v2(db.sql, sql, -1, &slot->second, nullptr) != SQLITE_OK) {
        sqlite3_finalize(slot->second);
        db.stmts.erase(slot);
        return nullptr;
    }
    return slot->second;
}

int Exec(Db &db, const char *sql) { return sqlite3_exec(db.sql, sql, nullptr, nullptr, nullptr); }

void ResetStatements(Db &db) {
    for (auto &[k, st] : db.stmts) sqlite3_reset(st);
}

std::string ColumnBlob(sqlite3_stmt *s, int i) {
    const void *p = sqlite3_column_blob(s, i);
    int n = sqlite3_column_bytes(s, i);
    // SQLite gives a null pointer for a NULL column and for a blob of no bytes, so both come back
    // as an empty string.
    return p ? std::string(static_cast<const char *>(p), size_t(n)) : std::string();
}

Note *GetNote(LNOTEHANDLE h) { return g_notes.Get(h); }

bool NameOk(const char *name) { return name && *name && strlen(name) <= 255; }

}  // namespace ledra::store

// ================================================================ process

extern "C" LDSTATUS LedraProcessInit(void) {
    return Guarded([&]() -> LDSTATUS {
        LEDRA_LOCK();
        Config cfg;
        return LoadConfig(cfg);
    });
}

extern "C" LDSTATUS LedraProcessTerm(void) {
    return Guarded([&]() -> LDSTATUS {
        LEDRA_LOCK();
        g_colls.Clear();
        g_notes.Clear();
        // A Db is shared by its handles and by g_open, so emptying the handle table alone closes
        // no connection; that happens once g_open lets go as well.
        g_dbs.Clear();
        g_open.clear();
        return LNOERROR;
    });
}
