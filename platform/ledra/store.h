// State and helpers that the store's sources share: handle tables, open
// database files, notes and their items, SQLite statements and transactions.
#ifndef LEDRA_STORE_H
#define LEDRA_STORE_H

#include "ledra_int.h"

#include <sqlite3.h>

#include <algorithm>
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <sys/types.h>
#include <unistd.h>
#include <utility>
#include <vector>

namespace ledra::store {

// ---------------------------------------------------------------- handle tables

template <class T>
class Table {
public:
    uint32_t Add(std::unique_ptr<T> v) {
        size_t slot = 1;
        while (slot < slots_.size() && slots_[slot].value) ++slot;
        if (slot > 0xFFFF) return 0;
        if (slot == slots_.size()) slots_.emplace_back();
        Slot &s = slots_[slot];
        s.gen = uint16_t(s.gen + 1 ? s.gen + 1 : 1);
        s.value = std::move(v);
        return (uint32_t(s.gen) << 16) | uint32_t(slot);
    }
    T *Get(uint32_t h) {
        uint32_t slot = h & 0xFFFF;
        if (slot == 0 || slot >= slots_.size()) return nullptr;
        Slot &s = slots_[slot];
        if (!s.value || s.gen != (h >> 16)) return nullptr;
        return s.value.get();
    }
    bool Remove(uint32_t h) {
        if (!Get(h)) return false;
        slots_[h & 0xFFFF].value.reset();
        return true;
    }
    void Clear() { slots_.resize(1); }
    template <class F>
    void ForEach(F f) {
        for (size_t i = 1; i < slots_.size(); ++i)
            if (slots_[i].value) f(*slots_[i].value);
    }

private:
    struct Slot {
        uint16_t gen = 0;
        std::unique_ptr<T> value;
    };
    std::vector<Slot> slots_ = std::vector<Slot>(1);
};

struct ViewDef {
    LNOTEID id = 0;
    ViewFormat fmt;
    Selection sel;
    int keyCol = -1;
    bool valid = false;
};

// Objects that LDBDbAllocObject, LDBNoteAttachFile and LDBItemCopyTo make
// are staged here and written by the save of the first note that refers to
// them, in that save's transaction; what no save takes is never written.
// Their ids count from kStagedBase; stored objects stay below it.
constexpr uint32_t kStagedBase = 0x80000000u;

// A database file opened by this process.  All handles to the file share one
// connection, which stays open while unused so that the next open is cheap.
// A fork closes the connection first (sql is then null until the next use
// opens it again, in whichever process); a connection that a fork could not
// close belongs to the parent and is never touched in the child.
struct Db {
    sqlite3 *sql = nullptr;
    bool isDir = false;
    std::string root;  // the server's data directory
    std::string rel;   // path below it
    std::string full;  // file or folder
    dev_t dev = 0;     // of the file
    ino_t ino = 0;
    pid_t pid = getpid();
    uint64_t lastUse = 0;
    int64_t designVersion = -1;
    std::vector<ViewDef> views;
    std::map<const char *, sqlite3_stmt *> stmts;
    struct Staged {
        LDBHANDLE owner;  // dropped when this handle closes
        std::string data;
    };
    std::map<uint32_t, Staged> staged;
    std::map<uint32_t, uint32_t> saved;  // staged id -> object id, once a save wrote it
    uint32_t nextStaged = kStagedBase;
    bool Inherited() const { return sql && pid != getpid(); }
    void Disconnect() {
        if (Inherited()) {  // SQLite's state of another process: left as it is, to the end
            static auto *inherited = new std::vector<sqlite3 *>;  // never destroyed: used during exit
            inherited->push_back(sql);
        } else {
            for (auto &[k, s] : stmts) sqlite3_finalize(s);
            if (sql) sqlite3_close_v2(sql);
        }
        stmts.clear();
        sql = nullptr;
    }
    ~Db() { Disconnect(); }
};

struct DbHandle {
    std::shared_ptr<Db> db;
};

struct Item {
    uint32_t uid = 0;
    std::string name;
    uint16_t flags = 0;
    std::string raw;  // type word + data
    uint16_t Type() const { return raw.size() >= 2 ? Get16(raw.data()) : 0; }
    std::string_view Data() const { return std::string_view(raw).substr(std::min<size_t>(2, raw.size())); }
};

struct Note {
    LDBHANDLE db = 0;
    LNOTEID id = 0;
    int64_t version = 0;
    uint16_t cls = LNOTE_CLASS_DOCUMENT;
    LORIGINATORID oid{};
    LTIME modified{0};
    std::vector<Item> items;
    uint32_t nextUid = 1;
    Item *Find(std::string_view name) {
        for (auto &it : items)
            if (EqualNoCase(it.name, name)) return &it;
        return nullptr;
    }
    Item *ByUid(uint32_t uid) {
        for (auto &it : items)
            if (it.uid == uid) return &it;
        return nullptr;
    }
};

struct Coll {
    LDBHANDLE db = 0;
    LNOTEID view = 0;
};

// ---------------------------------------------------------------- shared state (store.cpp)

extern Table<DbHandle> g_dbs;
// Open database files by device and inode.
extern std::map<std::pair<dev_t, ino_t>, std::shared_ptr<Db>> g_open;
extern Table<Note> g_notes;
extern Table<Coll> g_colls;

// Settings that only the test switches change (testing/test_switches.cpp).
using UpdateHook = void (*)(LNOTEHANDLE note, void *ctx);
extern UpdateHook g_hook;
extern void *g_hookCtx;
extern bool g_inHook;
extern bool g_lastWriterWins;
extern uint32_t g_busyMs;
extern uint32_t g_readLimit;

// ---------------------------------------------------------------- SQLite helpers (store.cpp)

// The status of SQLite's result code rc; given the connection, an I/O error
// is told apart by the system's error (a full disk, a read-only file).
LDSTATUS SqlStatus(int rc, sqlite3 *sql = nullptr);
inline LDSTATUS SqlStatus(int rc, const Db &db) { return SqlStatus(rc, db.sql); }
inline LDSTATUS SqlStatus(int rc, const Db *db) { return SqlStatus(rc, db->sql); }
// The status of a statement that could not be prepared.
inline LDSTATUS StmtStatus(const Db &db) {
    int rc = db.sql ? sqlite3_errcode(db.sql) : SQLITE_MISUSE;
    return SqlStatus(rc == SQLITE_OK ? SQLITE_ERROR : rc, db.sql);
}
inline LDSTATUS StmtStatus(const Db *db) { return StmtStatus(*db); }
sqlite3_stmt *Stmt(Db &db, const char *sql);
int Exec(Db &db, const char *sql);
// A statement left on a row keeps its snapshot; a shared connection must see
// every save before it reads or writes.
void ResetStatements(Db &db);

// Runs a write transaction; body returns a status.  Busy at BEGIN or COMMIT
// past the time-out gives LERR_DB_BUSY.
// Rolls back the open transaction unless done is set first, so that an
// exception out of its body (a failed allocation) leaves none open.
struct TxnEnd {
    Db &db;
    bool done = false;
    ~TxnEnd() {
        if (!done) Exec(db, "ROLLBACK");
    }
};

template <class F>
LDSTATUS WriteTxn(Db &db, F body) {
    ResetStatements(db);
    int rc = Exec(db, "BEGIN IMMEDIATE");
    if (rc != SQLITE_OK) return SqlStatus(rc, db);
    TxnEnd end{db};
    LDSTATUS st = body();
    end.done = true;
    if (st == LNOERROR) {
        rc = Exec(db, "COMMIT");
        if (rc != SQLITE_OK) st = SqlStatus(rc, db);
    }
    if (st != LNOERROR) Exec(db, "ROLLBACK");
    return st;
}

std::string ColumnBlob(sqlite3_stmt *s, int i);
// The database behind a handle, its connection opened again if a fork closed
// it; LERR_BAD_HANDLE for a handle that is not one, or whose connection this
// process inherited.
LDSTATUS UseDb(LDBHANDLE h, Db *&db, bool needDatabase = true);
// Opens db's connection (db.full) and checks that the file is a database of
// this library.
LDSTATUS Connect(Db &db);
Note *GetNote(LNOTEHANDLE h);
bool NameOk(const char *name);

// ---------------------------------------------------------------- across the concepts

// notes.cpp
LDSTATUS LoadItems(Db &db, LNOTEID id, std::vector<Item> &items, uint32_t &nextUid);
// views.cpp
void LoadViews(Db &db);
LDSTATUS IndexNote(Db &db, const ViewDef &v, LNOTEID id, const std::vector<Item> &items);
LDSTATUS RebuildView(Db &db, const ViewDef &v);
LDSTATUS BumpDesign(Db &db);
// objects.cpp
std::vector<uint32_t> ObjectIds(const std::vector<Item> &items);
LDSTATUS SetRefs(Db &db, LNOTEID id, const std::vector<uint32_t> &now);
LDSTATUS StageObject(Db &db, LDBHANDLE owner, std::string data, uint32_t &id);
LDSTATUS ReadObjectAll(Db &db, uint32_t id, std::string &out);
LDSTATUS WriteStagedObjects(Db &db, std::vector<Item> &items, std::map<uint32_t, uint32_t> &written);

}  // namespace ledra::store

#endif
