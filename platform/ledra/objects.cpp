// Objects (attached files, allocated blocks): staged until a note save writes
// them, then stored and referenced by the notes that name them.
#include "store.h"
#include "zelcommon/atomicfile.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include "zelcommon/regularfile.h"

using namespace ledra;
using namespace ledra::store;

namespace {

// The object that id names now: a staged one (data), or a stored one (stored).
LDSTATUS ResolveObject(Db &db, uint32_t id, std::string **data, uint32_t *stored) {
    *data = nullptr;
    *stored = id;
    // Ids below kStagedBase are row ids and pass through unchecked. Whether the row exists shows
    // later, when the caller's SELECT or blob open fails to find it.
    if (id < kStagedBase) return LNOERROR;
    // The pointer handed out leads into db.staged, so it holds while that entry does. TakeSaved
    // erases the entry once a save has committed.
    if (auto it = db.staged.find(id); it != db.staged.end()) {
        *data = &it->second.data;
        return LNOERROR;
    }
    // A descriptor may still carry the staged id after the object was saved, for example in a
    // duplicate of the note made before the save. db.saved leads such an id to its row.
    if (auto it = db.saved.find(id); it != db.saved.end()) {
        *stored = it->second;
        return LNOERROR;
    }
    return LERR_OBJECT_NOT_FOUND;
}

LDSTATUS ObjectBlob(Db &db, uint32_t id, int write, sqlite3_blob **blob) {
    int rc = sqlite3_blob_open(db.sql, "main", "objects", "data", id, write, blob);
    if (rc == SQLITE_OK) return LNOERROR;
    *blob = nullptr;
    // sqlite3_blob_open reports a row that does not exist as SQLITE_ERROR, hence the mapping. On
    // success the caller must close the blob.
    return rc == SQLITE_ERROR ? LDSTATUS(LERR_OBJECT_NOT_FOUND) : SqlStatus(rc, db);
}

}  // namespace

namespace ledra::store {

std::vector<uint32_t> ObjectIds(const std::vector<Item> &items) {
    std::vector<uint32_t> ids;
    for (auto &it : items) {
        auto d = it.Data();
        // A value too short to hold a descriptor names no object and is skipped. The descriptor is
        // copied out because the bytes inside an item need not be aligned for the struct.
        if (it.Type() == LTYPE_OBJECT && d.size() >= sizeof(LFILEOBJECT)) {
            LFILEOBJECT fo;
            memcpy(&fo, d.data(), sizeof fo);
            ids.push_back(fo.objectId);
        }
    }
    // SetRefs runs a binary search over this list, so it must be sorted. Items naming 7, 3 and 7
    // give {3, 7}.
    std::sort(ids.begin(), ids.end());
    ids.erase(std::unique(ids.begin(), ids.end()), ids.end());
    return ids;
}

// Replaces a note's object references; objects it no longer references and
// nobody else does are deleted.
LDSTATUS SetRefs(Db &db, LNOTEID id, const std::vector<uint32_t> &now) {
    // The old references are read before they are deleted, since they are the candidates for
    // removal below.
    std::vector<uint32_t> old;
    sqlite3_stmt *s = Stmt(db, "SELECT object FROM refs WHERE note=?");
    if (!s) return StmtStatus(db);
    sqlite3_bind_int64(s, 1, id);
    while (sqlite3_step(s) == SQLITE_ROW) old.push_back(uint32_t(sqlite3_column_int64(s, 0)));
    s = Stmt(db, "DELETE FROM refs WHERE note=?");
    if (!s) return StmtStatus(db);
    sqlite3_bind_int64(s, 1, id);
    if (int rc = sqlite3_step(s); rc != SQLITE_DONE) return SqlStatus(rc, db);
    for (uint32_t o : now) {
        s = Stmt(db, "INSERT OR IGNORE INTO refs(note, object) VALUES(?,?)");
        if (!s) return StmtStatus(db);
        sqlite3_bind_int64(s, 1, id);
        sqlite3_bind_int64(s, 2, o);
        if (int rc = sqlite3_step(s); rc != SQLITE_DONE) return SqlStatus(rc, db);
    }
    // With old {3, 5} and now {5, 9}, 5 is kept and 3 is deleted unless another note still refers
    // to it. This note's own rows were replaced above, so they no longer hold 3. LDBNoteDelete
    // passes an empty list, which makes each old object a candidate.
    for (uint32_t o : old) {
        if (std::binary_search(now.begin(), now.end(), o)) continue;
        s = Stmt(db, "DELETE FROM objects WHERE id=? AND NOT EXISTS (SELECT 1 FROM refs WHERE object=?)");
        if (!s) return StmtStatus(db);
        sqlite3_bind_int64(s, 1, o);
        sqlite3_bind_int64(s, 2, o);
        if (int rc = sqlite3_step(s); rc != SQLITE_DONE) return SqlStatus(rc, db);
    }
    return LNOERROR;
}

// Stages an object for owner's database; its id goes into descriptors at once.
LDSTATUS StageObject(Db &db, LDBHANDLE owner, std::string data, uint32_t &id) {
    // The counter wraps to 0 after the highest id and stays there, so an id is not handed out
    // twice and an old descriptor cannot come to name a newer object.
    if (db.nextStaged == 0) return LERR_MEMORY;  // every staged id of this connection was used
    id = db.nextStaged++;
    db.staged[id] = Db::Staged{owner, std::move(data)};
    return LNOERROR;
}

LDSTATUS ReadObjectAll(Db &db, uint32_t id, std::string &out) {
    std::string *staged;
    // id is both input and result here: it goes in by value, so the stored id can overwrite it.
    if (LDSTATUS st = ResolveObject(db, id, &staged, &id)) return st;
    if (staged) {
        out = *staged;
        return LNOERROR;
    }
    sqlite3_stmt *s = Stmt(db, "SELECT data FROM objects WHERE id=?");
    if (!s) return StmtStatus(db);
    sqlite3_bind_int64(s, 1, id);
    int rc = sqlite3_step(s);
    if (rc == SQLITE_DONE) return LERR_OBJECT_NOT_FOUND;
    if (rc != SQLITE_ROW) return SqlStatus(rc, db);
    out = ColumnBlob(s, 0);
    // The reset comes after ColumnBlob, because SQLite's column memory is gone once the statement
    // is reset.
    sqlite3_reset(s);
    return LNOERROR;
}

// Inside a save's transaction: the items with every staged object they name
// written and its stored id put in; written[] gets staged -> stored id.
LDSTATUS WriteStagedObjects(Db &db, std::vector<Item> &items, std::map<uint32_t, uint32_t> &written) {
    for (auto &it : items) {
        // The same test as in ObjectIds, so the items given stored ids here are the ones whose
        // references SetRefs records afterwards.
        if (it.Type() != LTYPE_OBJECT || it.Data().size() < sizeof(LFILEOBJECT)) continue;
        LFILEOBJECT fo;
        memcpy(&fo, it.Data().data(), sizeof fo);
        if (fo.objectId < kStagedBase) continue;
        uint32_t id;
        // Two items may name one staged object. If the first inserts it as row 12, the second
        // finds 12 here and no second row is made.
        if (auto w = written.find(fo.objectId); w != written.end()) {
            id = w->second;
        } else {
            std::string *data;
            // data stays null when an earlier save already stored the object; id is then its
            // existing row and nothing is inserted.
            if (LDSTATUS st = ResolveObject(db, fo.objectId, &data, &id)) return st;
            if (data) {
                sqlite3_stmt *s = Stmt(db, "INSERT INTO objects(class, data) VALUES(?,?)");
                if (!s) return StmtStatus(db);
                sqlite3_bind_int(s, 1, fo.objClass);
                // SQLITE_STATIC spares a copy of the bytes: they stay in db.staged through the
                // step. They also outlast a rollback, so a failed save can be tried again.
                sqlite3_bind_blob(s, 2, data->data(), int(data->size()), SQLITE_STATIC);
                if (int rc = sqlite3_step(s); rc != SQLITE_DONE) return SqlStatus(rc, db);
                sqlite3_int64 row = sqlite3_last_insert_rowid(db.sql);
                // A row id of kStagedBase or above would be taken for a staged id by
                // ResolveObject, so the save fails instead.
                if (row <= 0 || uint64_t(row) >= kStagedBase) return LERR_DB_IO;
                id = uint32_t(row);
            }
            written[fo.objectId] = id;
        }
        fo.objectId = id;
        // The descriptor starts after the two type bytes of raw. It is overwritten in place at the
        // same length, which TakeSaved relies on when it copies the new bytes into the handle's
        // items.
        memcpy(&it.raw[2], &fo, sizeof fo);
    }
    return LNOERROR;
}

}  // namespace ledra::store

// Reads the whole file into memory, stages it and appends an item that names it. The database gets
// the bytes when LDBNoteUpdate saves the note, and later changes to the file have no effect on
// them.
extern "C" LDSTATUS LDBNoteAttachFile(LNOTEHANDLE note, const char *itemName, const char *path, const char *storedName,
                                      uint16_t encoding) {
    return Guarded([&]() -> LDSTATUS {
        LEDRA_LOCK();
        Note *n = GetNote(note);
        if (!n) return LERR_BAD_HANDLE;
        Db *db;
        if (LDSTATUS st = UseDb(n->db, db)) return st;
        if (!NameOk(itemName) || !path) return LERR_BAD_ARG;
        std::string stored = storedName ? storedName : path;
        // nameLen is a 16-bit field, so a longer name would be cut in the descriptor.
        if (stored.size() > 0xFFFF) return LERR_BAD_ARG;
        int fd = zelcommon::openRegularFile(path);
        if (fd < 0) return LERR_FILE_IO;
        struct stat st;
        // Taken from the open descriptor rather than the path, so type, size and time belong to
        // the very file that is read.
        if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
            close(fd);
            return LERR_FILE_IO;
        }
        if (st.st_size > off_t(LATTACH_MAX_SIZE)) {
            close(fd);
            return LERR_FILE_TOO_LARGE;
        }
        std::string data(size_t(st.st_size), '\0');
        size_t done = 0;
        // read may return less than asked, so it repeats until the size from fstat is reached. An
        // end of file before that means the file shrank and fails the call; bytes added since are
        // not read.
        while (done < data.size()) {
            ssize_t r = read(fd, &data[done], data.size() - done);
            if (r < 0 && errno == EINTR) continue;
            if (r <= 0) {
                close(fd);
                return LERR_FILE_IO;
            }
            done += size_t(r);
        }
        close(fd);
        LFILEOBJECT fo{};
        fo.objClass = LOBJ_FILE;
        fo.fileSize = uint32_t(data.size());
        // Microseconds since the epoch, rounded down: 5 s and 250000999 ns give 5250000.
        fo.fileTime = int64_t(st.st_mtim.tv_sec) * 1000000 + st.st_mtim.tv_nsec / 1000;
        fo.nameLen = uint16_t(stored.size());
        // This fills in fo.objectId, so it must come before fo is copied into the value. It also
        // moves data away, which is why fileSize is set earlier.
        if (LDSTATUS s = StageObject(*db, n->db, std::move(data), fo.objectId)) return s;
        // The value is the descriptor followed by the name without a terminator; nameLen tells
        // where it ends.
        std::string value(reinterpret_cast<const char *>(&fo), sizeof fo);
        value += stored;
        n->items.push_back(Item{n->nextUid++, itemName, 7, TypedValue(LTYPE_OBJECT, value)});
        return LNOERROR;
    });
}

extern "C" LDSTATUS LDBNoteExtractFile(LITEMBLOCK item, const char *path) {
    return Guarded([&]() -> LDSTATUS {
        LEDRA_LOCK();
        Note *n = GetNote(item.note);
        const Item *it = n ? n->ByUid(item.item) : nullptr;
        if (!it) return LERR_BAD_HANDLE;
        if (!path || !*path) return LERR_BAD_ARG;
        Db *db;
        if (LDSTATUS st = UseDb(n->db, db)) return st;
        if (it->Type() != LTYPE_OBJECT || it->Data().size() < sizeof(LFILEOBJECT)) return LERR_ITEM_TYPE;
        LFILEOBJECT fo;
        memcpy(&fo, it->Data().data(), sizeof fo);
        std::string data;
        // This works for an attachment not yet saved too, as ReadObjectAll looks among the staged
        // objects first.
        if (LDSTATUS st = ReadObjectAll(*db, fo.objectId, data)) return st;
        // Replaced whole or not at all: the path may hold the user's own copy.
        if (zelcommon::writeFileAtomically(path, data)) return LNOERROR;
        // errno is still that of the failed write, so no other call may come between the two.
        return errno == ENOSPC || errno == EDQUOT ? LDSTATUS(LERR_DISK_FULL) : LDSTATUS(LERR_FILE_IO);
    });
}

extern "C" LDSTATUS LDBNoteDetachFile(LITEMBLOCK item) {
    return Guarded([&]() -> LDSTATUS {
        LEDRA_LOCK();
        Note *n = GetNote(item.note);
        if (!n) return LERR_BAD_HANDLE;
        for (size_t i = 0; i < n->items.size(); ++i)
            if (n->items[i].uid == item.item) {
                if (n->items[i].Type() != LTYPE_OBJECT) return LERR_ITEM_TYPE;
                // This changes the note in memory. A stored object stays in the file until
                // LDBNoteUpdate, where SetRefs deletes it if no other note refers to it. Other
                // items keep their uids, so their LITEMBLOCKs still find them.
                n->items.erase(n->items.begin() + long(i));
                return LNOERROR;
            }
        return LERR_BAD_HANDLE;
    });
}

extern "C" LDSTATUS LDBDbAllocObject(LDBHANDLE dbh, uint32_t size, uint16_t objClass, uint32_t *objectId) {
    return Guarded([&]() -> LDSTATUS {
        LEDRA_LOCK();
        Db *db;
        if (LDSTATUS st = UseDb(dbh, db)) return st;
        if (!objectId) return LERR_BAD_ARG;
        *objectId = 0;
        if (size > LATTACH_MAX_SIZE) return LERR_ITEM_TOO_LARGE;
        // The block starts zero-filled and is staged. LDBDbWriteObject can fill it, and it reaches
        // the file when a saved note has an item naming its id.
        return StageObject(*db, dbh, std::string(size, '\0'), *objectId);
    });
}

extern "C" LDSTATUS LDBDbReadObject(LDBHANDLE dbh, uint32_t objectId, uint32_t offset, uint32_t length,
                                    LMEMHANDLE *buffer) {
    return Guarded([&]() -> LDSTATUS {
        LEDRA_LOCK();
        Db *db;
        if (LDSTATUS st = UseDb(dbh, db)) return st;
        if (!buffer) return LERR_BAD_ARG;
        *buffer = 0;
        std::string *staged;
        if (LDSTATUS st = ResolveObject(*db, objectId, &staged, &objectId)) return st;
        if (staged) {
            // The sum is made in 64 bits: offset 0xFFFFFFF0 with length 0x20 would wrap to 0x10 in
            // 32 bits and pass the test.
            if (uint64_t(offset) + length > staged->size()) return LERR_OBJECT_RANGE;
            LMEMHANDLE h = NewBlock(staged->data() + offset, length);
            if (!h) return LERR_MEMORY;
            *buffer = h;
            return LNOERROR;
        }
        ResetStatements(*db);
        sqlite3_blob *b;
        if (LDSTATUS st = ObjectBlob(*db, objectId, 0, &b)) return st;
        uint64_t size = uint64_t(sqlite3_blob_bytes(b));
        if (uint64_t(offset) + length > size) {
            sqlite3_blob_close(b);
            return LERR_OBJECT_RANGE;
        }
        LMEMHANDLE h;
        LDSTATUS st = OSMemAlloc(0, length, &h);
        if (st == LNOERROR) {
            // The casts cannot overflow: the range check holds offset and length within the blob's
            // size, which SQLite itself gives as an int.
            int rc = sqlite3_blob_read(b, OSHandleLock(h), int(length), int(offset));
            OSHandleUnlock(h);
            if (rc != SQLITE_OK) {
                OSHandleFree(h);
                st = SqlStatus(rc, db);
            } else {
                *buffer = h;
            }
        }
        sqlite3_blob_close(b);
        return st;
    });
}

extern "C" LDSTATUS LDBDbWriteObject(LDBHANDLE dbh, uint32_t objectId, const void *buffer, uint32_t offset,
                                     uint32_t length) {
    return Guarded([&]() -> LDSTATUS {
        LEDRA_LOCK();
        Db *db;
        if (LDSTATUS st = UseDb(dbh, db)) return st;
        if (!buffer && length) return LERR_BAD_ARG;
        std::string *staged;
        if (LDSTATUS st = ResolveObject(*db, objectId, &staged, &objectId)) return st;
        // A staged object is changed in memory without a transaction. A stored one is written to
        // the file at once, with no note save, so all notes that refer to it see the change.
        if (staged) {
            if (uint64_t(offset) + length > staged->size()) return LERR_OBJECT_RANGE;
            if (length) memcpy(staged->data() + offset, buffer, length);
            return LNOERROR;
        }
        return WriteTxn(*db, [&]() -> LDSTATUS {
            sqlite3_blob *b;
            if (LDSTATUS st = ObjectBlob(*db, objectId, 1, &b)) return st;
            LDSTATUS st = LNOERROR;
            // The write must fit the object's present size, because SQLite's blob write cannot
            // lengthen a blob. A length of 0 within range succeeds without writing.
            if (uint64_t(offset) + length > uint64_t(sqlite3_blob_bytes(b))) st = LERR_OBJECT_RANGE;
            else if (length) st = SqlStatus(sqlite3_blob_write(b, buffer, int(length), int(offset)), db);
            sqlite3_blob_close(b);
            return st;
        });
    });
}

extern "C" LDSTATUS LDBItemAppendObject(LNOTEHANDLE note, uint16_t flags, const char *name, const void *descriptor,
                                        uint32_t len) {
    return Guarded([&]() -> LDSTATUS {
        LEDRA_LOCK();
        if (!descriptor || len < sizeof(LFILEOBJECT)) return LERR_BAD_ARG;
        LFILEOBJECT fo;
        memcpy(&fo, descriptor, sizeof fo);
        // The length must match exactly: with nameLen 5, len has to be the descriptor's size plus
        // 5.
        if (len != sizeof fo + fo.nameLen) return LERR_BAD_ARG;
        // The object id is not looked up here. One in the staged range that names nothing makes
        // the later save fail in WriteStagedObjects with LERR_OBJECT_NOT_FOUND.
        return LDBItemAdd(note, flags, name, LTYPE_OBJECT, descriptor, len);
    });
}
