// Databases, notes, items, objects, views and searches of libledra, over one
// SQLite file per database (FORMAT.md, "Database files").
#include "store.h"

#include <algorithm>
#include <cstring>
#include <dirent.h>
#include <memory>
#include <sys/stat.h>
#include <unistd.h>

using namespace ledra;
using namespace ledra::store;

namespace ledra::store {

Table<DbHandle> g_dbs;
std::map<std::pair<dev_t, ino_t>, std::shared_ptr<Db>> g_open;
Table<Note> g_notes;
Table<Coll> g_colls;

LUPDATEHOOK g_hook = nullptr;
void *g_hookCtx = nullptr;
bool g_inHook = false;
bool g_lastWriterWins = false;
uint32_t g_busyMs = 10000;
uint32_t g_readLimit = 0;

LDSTATUS SqlStatus(int rc) {
    switch (rc & 0xff) {
    case SQLITE_OK:
    case SQLITE_DONE:
    case SQLITE_ROW: return LNOERROR;
    case SQLITE_BUSY:
    case SQLITE_LOCKED: return LERR_DB_BUSY;
    case SQLITE_NOMEM: return LERR_MEMORY;
    case SQLITE_CORRUPT:
    case SQLITE_NOTADB: return LERR_DB_CORRUPT;
    default: return LERR_DB_IO;
    }
}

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
    return p ? std::string(static_cast<const char *>(p), size_t(n)) : std::string();
}

Db *GetDb(LDBHANDLE h, bool needDatabase) {
    DbHandle *d = g_dbs.Get(h);
    Db *db = d && d->db->pid == getpid() ? d->db.get() : nullptr;
    if (db && needDatabase && db->isDir) return nullptr;
    return db;
}

Note *GetNote(LNOTEHANDLE h) { return g_notes.Get(h); }

bool NameOk(const char *name) { return name && *name && strlen(name) <= 255; }

}  // namespace ledra::store

// ================================================================ process and hooks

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
        g_dbs.Clear();
        g_open.clear();
        return LNOERROR;
    });
}

extern "C" void LedraTestSetUpdateHook(LUPDATEHOOK proc, void *ctx) {
    Guarded([&] {
        LEDRA_LOCK();
        g_hook = proc;
        g_hookCtx = ctx;
    });
}
extern "C" void LedraTestSetLastWriterWins(int on) {
    Guarded([&] {
        LEDRA_LOCK();
        g_lastWriterWins = on != 0;
    });
}
extern "C" void LedraTestSetBusyTimeout(uint32_t ms) {
    Guarded([&] {
        LEDRA_LOCK();
        g_busyMs = ms;
    });
}
extern "C" void LedraTestSetReadLimit(uint32_t bytes) {
    Guarded([&] {
        LEDRA_LOCK();
        g_readLimit = bytes;
    });
}

extern "C" LDSTATUS LDBSearch(LDBHANDLE dbh, const char *formula, uint16_t flags, uint16_t classMask, LSEARCHPROC proc,
                              void *ctx) {
    return Guarded([&]() -> LDSTATUS {
        LEDRA_LOCK();
        Db *db = GetDb(dbh, false);
        if (!db) return LERR_BAD_HANDLE;
        if (!proc) return LERR_BAD_ARG;
        if (db->isDir) {
            bool databases = classMask & 0x8000;
            bool folders = !databases && (classMask & 0x4000);
            DIR *d = opendir(db->full.c_str());
            if (!d) return LERR_DB_NOT_FOUND;
            std::vector<std::string> names;
            while (dirent *e = readdir(d)) {
                std::string nm = e->d_name;
                if (nm == "." || nm == ".." || nm[0] == '.') continue;
                names.push_back(nm);
            }
            closedir(d);
            std::sort(names.begin(), names.end());
            for (auto &nm : names) {
                std::string full = db->full + "/" + nm;
                struct stat st;
                if (stat(full.c_str(), &st) != 0) continue;
                std::string rel = db->rel.empty() ? nm : db->rel + "/" + nm;
                std::replace(rel.begin(), rel.end(), '/', '\\');
                std::string title = nm, info, type;
                if (S_ISDIR(st.st_mode)) {
                    if (!folders) continue;
                    type = "$DIR";
                } else {
                    if (!databases || !S_ISREG(st.st_mode)) continue;
                    if (nm.size() < 4 || !EqualNoCase(std::string_view(nm).substr(nm.size() - 4), ".ldb")) continue;
                    // Both are released however the read ends, a failed allocation included.
                    sqlite3 *sqlRaw = nullptr;
                    int opened = sqlite3_open_v2(full.c_str(), &sqlRaw, SQLITE_OPEN_READONLY, nullptr);
                    std::unique_ptr<sqlite3, int (*)(sqlite3 *)> sql(sqlRaw, sqlite3_close_v2);
                    if (opened == SQLITE_OK) {
                        sqlite3_busy_timeout(sql.get(), int(g_busyMs));
                        sqlite3_stmt *sRaw = nullptr;
                        int prepared = sqlite3_prepare_v2(
                            sql.get(), "SELECT key, value FROM meta WHERE key IN ('title','info')", -1, &sRaw, nullptr);
                        std::unique_ptr<sqlite3_stmt, int (*)(sqlite3_stmt *)> s(sRaw, sqlite3_finalize);
                        if (prepared == SQLITE_OK) {
                            while (sqlite3_step(s.get()) == SQLITE_ROW) {
                                std::string k = reinterpret_cast<const char *>(sqlite3_column_text(s.get(), 0));
                                const unsigned char *v = sqlite3_column_text(s.get(), 1);
                                (k == "title" ? title : info) = v ? reinterpret_cast<const char *>(v) : "";
                            }
                        }
                    }
                    type = "Database";
                }
                std::string summary = BuildSummary({{"$TITLE", TypedValue(LTYPE_TEXT, title)},
                                                    {"$Path", TypedValue(LTYPE_TEXT, rel)},
                                                    {"$Type", TypedValue(LTYPE_TEXT, type)},
                                                    {"$Info", TypedValue(LTYPE_TEXT, info)}});
                LSEARCHMATCH m{0, 0, LMATCH_YES, 0};
                if (LDSTATUS r = proc(ctx, &m, summary.data())) return r;
            }
            return LNOERROR;
        }
        std::vector<std::pair<LNOTEID, uint16_t>> ids;
        sqlite3_stmt *s = Stmt(*db, "SELECT id, class FROM notes ORDER BY id");
        if (!s) return LERR_DB_IO;
        while (sqlite3_step(s) == SQLITE_ROW) {
            uint16_t cls = uint16_t(sqlite3_column_int(s, 1));
            if (cls & classMask) ids.emplace_back(LNOTEID(sqlite3_column_int64(s, 0)), cls);
        }
        for (auto &[id, cls] : ids) {
            std::vector<Item> items;
            uint32_t uid = 1;
            if (LDSTATUS st = LoadItems(*db, id, items, uid)) return st;
            std::vector<SummaryItem> sum;
            for (auto &it : items)
                if (it.flags & LITEM_SUMMARY) sum.push_back(SummaryItem{it.name, it.raw});
            std::string summary = BuildSummary(sum);
            LSEARCHMATCH m{id, cls, LMATCH_YES, 0};
            if (LDSTATUS r = proc(ctx, &m, summary.data())) return r;
        }
        return LNOERROR;
    });
}
