// Database files and handles: creating a file, opening one directly or below a
// server (one shared connection per file), and closing handles.
#include "store.h"

#include <algorithm>
#include <fcntl.h>
#include <memory>
#include <pthread.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace ledra;
using namespace ledra::store;

namespace {

// Opens SQLite database files and gives out handles on them. LDBDbOpen finds the file through the
// configuration, OpenDatabaseFile takes the path as given, and both end in AddFileHandle, which
// keeps one connection per file in g_open. Handles share it through a shared_ptr, so a count of 1
// means that only g_open still holds it and TrimOpen may close it. Opening and closing run under
// the library lock. CreateDatabaseFile stands apart and uses a connection of its own, closed
// before it returns.
constexpr size_t kIdleOpen = 8;  // unused connections kept
// Raised at each file open and stored as lastUse, so connections are compared by order of opening,
// not by clock time.
uint64_t g_useClock = 0;

// Items are keyed by note and position, which keeps their order and lets a name occur twice.
// AUTOINCREMENT keeps the id of a deleted note from being given out again, so an old id finds
// nothing rather than another note. The key of ventries keeps each view's rows sorted by k, and
// the index on note finds one note's rows in all views.
const char kSchema[] =
    "PRAGMA journal_mode=WAL;"
    "CREATE TABLE meta(key TEXT PRIMARY KEY, value);"
    "CREATE TABLE notes(id INTEGER PRIMARY KEY AUTOINCREMENT, class INTEGER NOT NULL,"
    " version INTEGER NOT NULL, modified INTEGER NOT NULL, oid BLOB, name TEXT);"
    "CREATE INDEX notes_class ON notes(class);"
    "CREATE TABLE items(note INTEGER NOT NULL, seq INTEGER NOT NULL, name TEXT NOT NULL,"
    " flags INTEGER NOT NULL, value BLOB NOT NULL, PRIMARY KEY(note, seq)) WITHOUT ROWID;"
    "CREATE TABLE objects(id INTEGER PRIMARY KEY AUTOINCREMENT, class INTEGER NOT NULL, data BLOB NOT NULL);"
    "CREATE TABLE refs(note INTEGER NOT NULL, object INTEGER NOT NULL, PRIMARY KEY(note, object)) WITHOUT ROWID;"
    "CREATE INDEX refs_object ON refs(object);"
    "CREATE TABLE ventries(view INTEGER NOT NULL, k BLOB NOT NULL, note INTEGER NOT NULL,"
    " summary BLOB NOT NULL, PRIMARY KEY(view, k, note)) WITHOUT ROWID;"
    "CREATE INDEX ventries_note ON ventries(note);";

// The database is still a ledra database, and readable.  Only a file that
// fails the check is damaged; one that cannot be read gives the reason.
LDSTATUS CheckFormat(Db &db) {
    sqlite3_stmt *s = Stmt(db, "SELECT value FROM meta WHERE key='format'");
    if (!s) {
        LDSTATUS st = StmtStatus(db);
        return st == LERR_DB_IO ? LDSTATUS(LERR_DB_CORRUPT) : st;  // an SQLite file of other tables
    }
    int rc = sqlite3_step(s);
    if (rc != SQLITE_ROW && rc != SQLITE_DONE) {
        sqlite3_reset(s);
        return SqlStatus(rc, db);
    }
    const unsigned char *v = rc == SQLITE_ROW ? sqlite3_column_text(s, 0) : nullptr;
    bool ok = v && std::string_view(reinterpret_cast<const char *>(v)) == "ledra 1";
    sqlite3_reset(s);
    return ok ? LNOERROR : LERR_DB_CORRUPT;
}

// Closes the least recently used connections that no handle uses, beyond kIdleOpen.
void TrimOpen() {
    // Each pass counts afresh and closes one connection: with 10 idle, two passes close the two
    // oldest and the third returns at 8.
    for (;;) {
        size_t idle = 0;
        auto oldest = g_open.end();
        for (auto it = g_open.begin(); it != g_open.end(); ++it) {
            if (it->second.use_count() > 1) continue;
            ++idle;
            if (oldest == g_open.end() || it->second->lastUse < oldest->second->lastUse) oldest = it;
        }
        if (idle <= kIdleOpen) return;
        g_open.erase(oldest);
    }
}

// Files whose connection this process inherited over a fork that could not
// close it: SQLite keeps lock state per process and file, so a connection of
// this process to such a file would share state that this process does not
// hold.  They are not opened again here.
std::vector<std::pair<dev_t, ino_t>> g_forked;

// Around fork no other thread is inside the library, and every connection is
// closed first, so that the child inherits no SQLite state.  A fork from a
// callback of a call in progress closes only the connections no handle uses.
void BeforeFork() {
    Lock().lock();
    for (auto it = g_open.begin(); it != g_open.end();)
        it = it->second.use_count() == 1 ? g_open.erase(it) : std::next(it);
    if (LockDepth() == 0)
        g_dbs.ForEach([](DbHandle &d) {
            if (!d.db->Inherited()) d.db->Disconnect();  // an inherited one stays refused, in every descendant
        });
}
void AfterForkParent() { Lock().unlock(); }
void AfterForkChild() {
    auto note = [](const std::shared_ptr<Db> &db) {
        if (db->sql) g_forked.emplace_back(db->dev, db->ino);
    };
    for (auto &[key, db] : g_open) note(db);
    g_dbs.ForEach([&](DbHandle &d) { note(d.db); });
    Lock().RenewInChild(LockDepth());
}
const int g_atfork = pthread_atfork(BeforeFork, AfterForkParent, AfterForkChild);

// A new handle on the database file full (a regular file whose stat is st),
// sharing the connection this process has open on it.
LDSTATUS AddFileHandle(const std::string &full, const struct stat &st, const std::string &root, const std::string &rel,
                       LDBHANDLE *handle) {
    auto key = std::make_pair(st.st_dev, st.st_ino);
    if (std::find(g_forked.begin(), g_forked.end(), key) != g_forked.end()) return LERR_DB_FORKED;
    std::shared_ptr<Db> db;
    if (auto it = g_open.find(key); it != g_open.end()) db = it->second;
    // A connection made while the file was read-only stays so; once the file
    // may be written, the next open makes a new one (never inside a callback,
    // where a statement of the connection may be running).
    if (db && db->sql && LockDepth() == 1 && sqlite3_db_readonly(db->sql, "main") == 1 &&
        faccessat(AT_FDCWD, full.c_str(), W_OK, AT_EACCESS) == 0)
        db->Disconnect();
    if (db && db->sql) {
        sqlite3_busy_timeout(db->sql, int(g_busyMs));
        ResetStatements(*db);
        if (LDSTATUS s = CheckFormat(*db)) {
            if (s != LERR_DB_BUSY) g_open.erase(key);
            return s;
        }
    } else {
        if (!db) {
            db = std::make_shared<Db>();
            db->full = full;
            db->root = root;
            db->rel = rel;
            db->dev = st.st_dev;
            db->ino = st.st_ino;
        }
        if (LDSTATUS s = Connect(*db)) return s;
        g_open[key] = db;
    }
    db->lastUse = ++g_useClock;
    *handle = g_dbs.Add(std::make_unique<DbHandle>(DbHandle{db}));
    TrimOpen();
    return *handle ? LNOERROR : LERR_MEMORY;
}

}  // namespace

namespace {

// SQLite makes the files beside a database (-wal, -shm) with the database's
// mode, so a database opened while it was read-only leaves them read-only,
// and they would refuse every write after the database may be written
// again.  Those of this user get the database's write permission back.
void AlignSideFiles(const std::string &full) {
    struct stat dbst;
    if (stat(full.c_str(), &dbst) != 0) return;
    for (const char *suffix : {"-wal", "-shm"}) {
        int fd = open((full + suffix).c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
        if (fd < 0) continue;
        struct stat st;
        if (fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && (st.st_uid == geteuid() || geteuid() == 0)) {
            mode_t want = (st.st_mode & 07777) | (dbst.st_mode & 0222);
            if (want != (st.st_mode & 07777)) fchmod(fd, want);
        }
        close(fd);
    }
}

}  // namespace

LDSTATUS ledra::store::Connect(Db &db) {
    db.Disconnect();
    db.pid = getpid();
    AlignSideFiles(db.full);
    int rc = sqlite3_open_v2(db.full.c_str(), &db.sql, SQLITE_OPEN_READWRITE | SQLITE_OPEN_NOMUTEX, nullptr);
    if (rc != SQLITE_OK) {
        LDSTATUS st = SqlStatus(rc, db);
        db.Disconnect();
        return st;
    }
    sqlite3_busy_timeout(db.sql, int(g_busyMs));
    Exec(db, "PRAGMA synchronous=FULL");
    LDSTATUS st = CheckFormat(db);
    if (st) db.Disconnect();
    return st;
}

LDSTATUS ledra::store::UseDb(LDBHANDLE h, Db *&db, bool needDatabase) {
    DbHandle *d = g_dbs.Get(h);
    db = nullptr;
    if (!d || d->db->Inherited() || (needDatabase && d->db->isDir)) return LERR_BAD_HANDLE;
    if (!d->db->isDir && !d->db->sql)
        if (LDSTATUS st = Connect(*d->db)) return st;
    db = d->db.get();
    return LNOERROR;
}

bool ledra::CreateDatabaseFile(const std::string &file, const std::string &title, const std::string &info,
                               std::string *error) {
    struct stat st;
    if (stat(file.c_str(), &st) == 0) {
        if (error) *error = file + ": exists";
        return false;
    }
    sqlite3 *sql = nullptr;
    int rc = sqlite3_open_v2(file.c_str(), &sql, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr);
    if (rc == SQLITE_OK) rc = sqlite3_exec(sql, kSchema, nullptr, nullptr, nullptr);
    if (rc == SQLITE_OK) {
        sqlite3_stmt *s = nullptr;
        // CheckFormat looks for this format row, and a file without it does not open.
        rc = sqlite3_prepare_v2(sql,
                                "INSERT INTO meta(key, value) VALUES('format','ledra 1'),('design',0),"
                                "('title',?),('info',?)",
                                -1, &s, nullptr);
        if (rc == SQLITE_OK) {
            sqlite3_bind_text(s, 1, title.c_str(), -1, SQLITE_TRANSIENT);
            sqlite3_bind_text(s, 2, info.c_str(), -1, SQLITE_TRANSIENT);
            rc = sqlite3_step(s) == SQLITE_DONE ? SQLITE_OK : SQLITE_ERROR;
        }
        sqlite3_finalize(s);
    }
    // The message has to be fetched before the close. sql is null if SQLite could not even
    // allocate the connection.
    if (rc != SQLITE_OK && error) *error = file + ": " + (sql ? sqlite3_errmsg(sql) : "cannot create");
    sqlite3_close_v2(sql);
    return rc == SQLITE_OK;
}

LDSTATUS ledra::OpenDatabaseFile(const std::string &file, LDBHANDLE *handle) {
    LEDRA_LOCK();
    *handle = 0;
    struct stat st;
    if (stat(file.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) return LERR_DB_NOT_FOUND;
    return AddFileHandle(file, st, "", "", handle);
}

extern "C" LDSTATUS LDBDbOpen(const char *netPath, LDBHANDLE *handle) {
    return Guarded([&]() -> LDSTATUS {
        LEDRA_LOCK();
        if (!netPath || !handle) return LERR_BAD_ARG;
        *handle = 0;
        std::string server, path, rel;
        SplitNetPath(netPath, server, path);
        // Checked before the path is joined to a root, so a ".." segment never gets that far.
        if (!SafeRelPath(path, rel)) return LERR_BAD_PATH;
        Config cfg;
        if (LDSTATUS st = LoadConfig(cfg)) return st;
        auto db = std::make_shared<Db>();
        if (server.empty()) {
            if (cfg.localDir.empty()) return LERR_SERVER_UNKNOWN;
            db->root = cfg.localDir;
        } else {
            const ServerEntry *e = nullptr;
            for (auto &s : cfg.servers)
                if (SameName(s.canonical, server)) {
                    e = &s;
                    break;
                }
            if (!e) return LERR_SERVER_UNKNOWN;
            struct stat st;
            // A server whose directory is missing counts as down, the same as one listed as
            // offline.
            if (e->down || stat(e->dir.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) return LERR_SERVER_DOWN;
            db->root = e->dir;
        }
        db->rel = rel;
        // An empty rel stands for the root directory itself and leads to a directory handle.
        db->full = rel.empty() ? db->root : db->root + "/" + rel;
        struct stat st;
        if (stat(db->full.c_str(), &st) != 0) return LERR_DB_NOT_FOUND;
        if (S_ISREG(st.st_mode)) return AddFileHandle(db->full, st, db->root, db->rel, handle);
        if (!S_ISDIR(st.st_mode)) return LERR_DB_NOT_FOUND;
        // A directory handle has a Db of its own, without a SQL connection and outside g_open, so
        // it is not shared.
        db->isDir = true;
        *handle = g_dbs.Add(std::make_unique<DbHandle>(DbHandle{db}));
        return *handle ? LNOERROR : LERR_MEMORY;
    });
}

extern "C" LDSTATUS LDBDbClose(LDBHANDLE h) {
    return Guarded([&]() -> LDSTATUS {
        LEDRA_LOCK();
        DbHandle *d = g_dbs.Get(h);
        if (!d) return LERR_BAD_HANDLE;
        // Other handles may share this Db, so only objects staged through h are dropped. This has
        // to come before Remove, which ends d.
        auto &staged = d->db->staged;
        for (auto it = staged.begin(); it != staged.end();)
            it = it->second.owner == h ? staged.erase(it) : std::next(it);
        g_dbs.Remove(h);
        TrimOpen();
        return LNOERROR;
    });
}
