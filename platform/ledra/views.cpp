// Views and collections: the index of entries each view keeps, brought up to date
// by every save, and reading it by key or position.
#include "store.h"

#include <algorithm>
#include <cstring>

using namespace ledra;
using namespace ledra::store;

namespace {

// Turns documents' items into ventries rows, each holding a view, a key, a note and a summary, and
// reads them back in key order. LoadViews decodes the view notes into db.views, and IndexNote
// applies one to a document: Selected decides whether it belongs, EntryKeys gives its keys and
// EntrySummary the stored columns. The exported calls take the library lock before they resolve
// handles. LIXFindByName and LIXReadEntries fill an LCOLLPOS with the entry's key and note and,
// where known, its ordinal, so a later read goes on from there without a live query.
const Item *FindItem(const std::vector<Item> &items, std::string_view name) {
    for (auto &it : items)
        if (EqualNoCase(it.name, name)) return &it;
    return nullptr;
}

// All terms must hold. Text has to match the value byte for byte, and a text list has to contain
// it; an item of another type fails a term with a value but satisfies one that only asks for
// presence.
bool Selected(const ViewDef &v, const std::vector<Item> &items) {
    if (v.sel.all) return true;
    for (auto &t : v.sel.terms) {
        const Item *it = FindItem(items, t.item);
        if (t.absent) {
            if (it) return false;
            continue;
        }
        if (!it) return false;
        if (!t.hasValue) continue;
        if (it->Type() == LTYPE_TEXT) {
            if (it->Data() != t.value) return false;
        } else if (it->Type() == LTYPE_TEXT_LIST) {
            std::vector<std::string_view> e;
            auto d = it->Data();
            if (!DecodeTextList(d.data(), d.size(), e) || std::find(e.begin(), e.end(), t.value) == e.end())
                return false;
        } else {
            return false;
        }
    }
    return true;
}

// Keys of a document's entries in a view (one, or one per list value).
std::vector<std::string> EntryKeys(const ViewDef &v, const std::vector<Item> &items) {
    // The result is never empty: without a key column, without the item or with an empty list, the
    // document is filed once under the empty key. A list gives one key per value only with
    // LCOL_EACH, otherwise just its first value.
    if (v.keyCol < 0) return {std::string()};
    const ViewColumn &c = v.fmt.columns[size_t(v.keyCol)];
    const Item *it = FindItem(items, c.item);
    if (!it) return {std::string()};
    if (it->Type() == LTYPE_TEXT_LIST) {
        std::vector<std::string_view> e;
        auto d = it->Data();
        if (!DecodeTextList(d.data(), d.size(), e) || e.empty()) return {std::string()};
        if (!(c.flags & LCOL_EACH)) return {std::string(e[0])};
        return std::vector<std::string>(e.begin(), e.end());
    }
    return {std::string(it->Data())};
}

// A missing item still adds its column's name with an empty value, so the summary follows the
// view's column order whatever the document holds.
std::string EntrySummary(const ViewDef &v, const std::vector<Item> &items) {
    std::vector<SummaryItem> s;
    for (auto &c : v.fmt.columns) {
        const Item *it = FindItem(items, c.item);
        s.push_back(SummaryItem{c.item, it ? it->raw : std::string()});
    }
    return BuildSummary(s);
}

// The key kept in a position: uint16 length (0xFFFF: too long to keep), then the bytes.
constexpr size_t kPosKeyMax = sizeof(LCOLLPOS::opaque) - 2;
// Clearing the whole struct first leaves no stray bytes behind the key. A key over the limit is
// marked, not cut, since a cut key would resume at the wrong entry.
void SetPos(LCOLLPOS &pos, uint32_t ordinal, LNOTEID note, std::string_view key) {
    memset(&pos, 0, sizeof pos);
    pos.ordinal = ordinal;
    pos.note = note;
    uint16_t len = key.size() <= kPosKeyMax ? uint16_t(key.size()) : 0xFFFF;
    memcpy(pos.opaque, &len, 2);
    if (len != 0xFFFF) memcpy(pos.opaque + 2, key.data(), key.size());
}
bool PosKey(const LCOLLPOS &pos, std::string &key) {
    uint16_t len;
    memcpy(&len, pos.opaque, 2);
    if (len > kPosKeyMax) return false;
    key.assign(reinterpret_cast<const char *>(pos.opaque + 2), len);
    return true;
}
bool PosIsStart(const LCOLLPOS &pos) { return pos.ordinal == 0 && pos.note == 0; }

}  // namespace

namespace ledra::store {

// Reloads only when the stored design counter differs from the one last loaded. A reload empties
// db.views, so pointers to a ViewDef must not be kept across this call.
void LoadViews(Db &db) {
    sqlite3_stmt *s = Stmt(db, "SELECT value FROM meta WHERE key='design'");
    int64_t version = (s && sqlite3_step(s) == SQLITE_ROW) ? sqlite3_column_int64(s, 0) : 0;
    if (s) sqlite3_reset(s);  // a statement left on a row would pin an old snapshot
    if (version == db.designVersion) return;
    db.views.clear();
    s = Stmt(db,
             "SELECT i.note, i.name, i.value FROM items i JOIN notes n ON n.id = i.note"
             " WHERE n.class = 8 ORDER BY i.note, i.seq");
    if (!s) return;
    std::map<LNOTEID, std::pair<std::string, std::string>> raw;  // format, selection
    while (sqlite3_step(s) == SQLITE_ROW) {
        LNOTEID id = LNOTEID(sqlite3_column_int64(s, 0));
        std::string name = reinterpret_cast<const char *>(sqlite3_column_text(s, 1));
        auto &r = raw[id];
        if (EqualNoCase(name, "$ViewFormat") && r.first.empty()) r.first = ColumnBlob(s, 2);
        else if (EqualNoCase(name, "$Selection") && r.second.empty()) r.second = ColumnBlob(s, 2);
    }
    for (auto &[id, r] : raw) {
        ViewDef v;
        v.id = id;
        // The size tests come before the reads of the two type bytes that precede each value. A
        // view that fails stays in the list with valid false, so LIXOpenCollection can tell a bad
        // format from an unknown view.
        v.valid = r.first.size() >= 2 && Get16(r.first.data()) == LTYPE_VIEW_FORMAT &&
                  DecodeViewFormat(r.first.data() + 2, r.first.size() - 2, v.fmt) && r.second.size() >= 2 &&
                  ParseSelection(std::string_view(r.second).substr(2), v.sel);
        for (size_t i = 0; i < v.fmt.columns.size(); ++i)
            if (v.fmt.columns[i].flags & LCOL_SORTED) {
                v.keyCol = int(i);
                break;
            }
        db.views.push_back(std::move(v));
    }
    // Set last, so if the query above could not be prepared, the old number stays and the next
    // call tries again.
    db.designVersion = version;
}

// Only adds rows. Entries the document already has in the view must be deleted beforehand, as
// RebuildView does, or outdated keys would remain.
LDSTATUS IndexNote(Db &db, const ViewDef &v, LNOTEID id, const std::vector<Item> &items) {
    if (!v.valid || !Selected(v, items)) return LNOERROR;
    std::string summary = EntrySummary(v, items);
    for (auto &k : EntryKeys(v, items)) {
        // With OR IGNORE, a row that clashes with a uniqueness constraint is skipped quietly, and
        // the step still ends in SQLITE_DONE.
        sqlite3_stmt *s = Stmt(db, "INSERT OR IGNORE INTO ventries(view, k, note, summary) VALUES(?,?,?,?)");
        if (!s) return StmtStatus(db);
        sqlite3_bind_int64(s, 1, v.id);
        // data() of an empty string is not null, so the empty key is bound as a zero-length blob.
        // As NULL it would match no comparison in the queries below.
        sqlite3_bind_blob(s, 2, k.data(), int(k.size()), SQLITE_TRANSIENT);
        sqlite3_bind_int64(s, 3, id);
        sqlite3_bind_blob(s, 4, summary.data(), int(summary.size()), SQLITE_TRANSIENT);
        if (int rc = sqlite3_step(s); rc != SQLITE_DONE) return SqlStatus(rc, db);
    }
    return LNOERROR;
}

// Opens no transaction itself, so the caller needs one if a failure midway must not leave the view
// partly filled. An invalid view ends up with no entries.
LDSTATUS RebuildView(Db &db, const ViewDef &v) {
    sqlite3_stmt *s = Stmt(db, "DELETE FROM ventries WHERE view=?");
    if (!s) return StmtStatus(db);
    sqlite3_bind_int64(s, 1, v.id);
    if (int rc = sqlite3_step(s); rc != SQLITE_DONE) return SqlStatus(rc, db);
    std::vector<LNOTEID> ids;
    s = Stmt(db, "SELECT id FROM notes WHERE class=1 ORDER BY id");
    if (!s) return StmtStatus(db);
    while (sqlite3_step(s) == SQLITE_ROW) ids.push_back(LNOTEID(sqlite3_column_int64(s, 0)));
    // The ids were all collected first, so the query over notes has ended before the loop loads
    // items and inserts rows.
    for (LNOTEID id : ids) {
        std::vector<Item> items;
        uint32_t uid = 1;
        if (LDSTATUS st = LoadItems(db, id, items, uid)) return st;
        if (LDSTATUS st = IndexNote(db, v, id, items)) return st;
    }
    return LNOERROR;
}

// The changed counter makes the next LoadViews on this database reload its views, also through
// another connection once the update is committed.
LDSTATUS BumpDesign(Db &db) { return SqlStatus(Exec(db, "UPDATE meta SET value = value + 1 WHERE key='design'"), db); }

}  // namespace ledra::store

extern "C" LDSTATUS LIXFindView(LDBHANDLE dbh, const char *name, uint16_t noteClass, LNOTEID *id) {
    return Guarded([&]() -> LDSTATUS {
        LEDRA_LOCK();
        Db *db;
        if (LDSTATUS st = UseDb(dbh, db)) return st;
        if (!name || !id) return LERR_BAD_ARG;
        *id = 0;
        sqlite3_stmt *s = Stmt(*db, "SELECT id, name FROM notes WHERE class=? ORDER BY id");
        if (!s) return StmtStatus(db);
        sqlite3_bind_int(s, 1, noteClass);
        int rc;
        while ((rc = sqlite3_step(s)) == SQLITE_ROW) {
            const unsigned char *t = sqlite3_column_text(s, 1);
            std::string_view title = t ? reinterpret_cast<const char *>(t) : "";
            size_t start = 0;
            // A title may hold several names split by |, and each is compared without regard to
            // ASCII case: "Main|By Date" is found as by date. If several notes match, the lowest
            // id wins.
            while (start <= title.size()) {
                size_t bar = title.find('|', start);
                std::string_view syn = title.substr(start, bar == title.npos ? title.npos : bar - start);
                if (EqualNoCase(syn, name)) {
                    *id = LNOTEID(sqlite3_column_int64(s, 0));
                    // The id has to be read before this reset, which discards the current row.
                    sqlite3_reset(s);
                    return LNOERROR;
                }
                if (bar == title.npos) break;
                start = bar + 1;
            }
        }
        sqlite3_reset(s);
        return rc == SQLITE_DONE ? LDSTATUS(LERR_VIEW_NOT_FOUND) : SqlStatus(rc, db);
    });
}

extern "C" LDSTATUS LIXOpenCollection(LDBHANDLE dbh, LNOTEID viewId, uint16_t flags, LCOLLHANDLE *coll) {
    return Guarded([&]() -> LDSTATUS {
        LEDRA_LOCK();
        if (!coll) return LERR_BAD_ARG;
        *coll = 0;
        Db *db;
        if (LDSTATUS st = UseDb(dbh, db)) return st;
        LoadViews(*db);
        const ViewDef *v = nullptr;
        for (auto &x : db->views)
            if (x.id == viewId) v = &x;
        if (!v) return LERR_VIEW_NOT_FOUND;
        if (!v->valid) return LERR_VIEW_FORMAT;
        auto c = std::make_unique<Coll>();
        // Keeps the handle and the view's id rather than pointers, because LoadViews may rebuild
        // db->views; later calls resolve the handle again through UseDb.
        c->db = dbh;
        c->view = viewId;
        *coll = g_colls.Add(std::move(c));
        return *coll ? LNOERROR : LERR_MEMORY;
    });
}

extern "C" LDSTATUS LIXCloseCollection(LCOLLHANDLE coll) {
    return Guarded([&]() -> LDSTATUS {
        LEDRA_LOCK();
        return g_colls.Remove(coll) ? LNOERROR : LERR_BAD_HANDLE;
    });
}

extern "C" LDSTATUS LIXFindByName(LCOLLHANDLE coll, const char *key, uint16_t flags, LCOLLPOS *pos, uint32_t *matches) {
    return Guarded([&]() -> LDSTATUS {
        LEDRA_LOCK();
        Coll *c = g_colls.Get(coll);
        if (!c) return LERR_BAD_HANDLE;
        Db *db;
        if (LDSTATUS st = UseDb(c->db, db)) return st;
        if (!key || !pos) return LERR_BAD_ARG;
        if (matches) *matches = 0;
        size_t klen = strlen(key);
        // Key and count come from one statement, so both see the same state of the table. Keys are
        // blobs and match byte for byte, upper and lower case being distinct.
        sqlite3_stmt *s = Stmt(*db,
                               "SELECT note, (SELECT COUNT(*) FROM ventries WHERE view=?1 AND k=?2)"
                               " FROM ventries WHERE view=?1 AND k=?2 ORDER BY note LIMIT 1");
        if (!s) return StmtStatus(db);
        sqlite3_bind_int64(s, 1, c->view);
        sqlite3_bind_blob(s, 2, key, int(klen), SQLITE_TRANSIENT);
        int rc = sqlite3_step(s);
        if (rc == SQLITE_DONE) return LERR_KEY_NOT_FOUND;
        if (rc != SQLITE_ROW) return SqlStatus(rc, db);
        LNOTEID note = LNOTEID(sqlite3_column_int64(s, 0));
        uint32_t count = uint32_t(sqlite3_column_int64(s, 1));
        sqlite3_reset(s);
        uint32_t ordinal = 0;
        // SetPos cannot store such a key, so the ordinal has to identify the entry. With 4 entries
        // under smaller keys it is 5, the first entry of this key. For shorter keys the ordinal
        // stays 0, meaning unknown.
        if (klen > kPosKeyMax) {  // a long key is found again by its place
            s = Stmt(*db, "SELECT COUNT(*) FROM ventries WHERE view=? AND k<?");
            if (!s) return StmtStatus(db);
            sqlite3_bind_int64(s, 1, c->view);
            sqlite3_bind_blob(s, 2, key, int(klen), SQLITE_TRANSIENT);
            if (sqlite3_step(s) == SQLITE_ROW) ordinal = uint32_t(sqlite3_column_int64(s, 0)) + 1;
            sqlite3_reset(s);
        }
        SetPos(*pos, ordinal, note, std::string_view(key, klen));
        if (matches) *matches = count;
        return LNOERROR;
    });
}

extern "C" LDSTATUS LIXReadEntries(LCOLLHANDLE coll, LCOLLPOS *pos, uint16_t skipNav, uint32_t skipCount,
                                   uint16_t returnNav, uint32_t returnCount, uint32_t readMask, LMEMHANDLE *buffer,
                                   uint32_t *numReturned, uint16_t *signal) {
    return Guarded([&]() -> LDSTATUS {
        LEDRA_LOCK();
        if (buffer) *buffer = 0;
        if (numReturned) *numReturned = 0;
        if (signal) *signal = 0;
        Coll *c = g_colls.Get(coll);
        if (!c) return LERR_BAD_HANDLE;
        Db *db;
        if (LDSTATUS st = UseDb(c->db, db)) return st;
        if (!pos || !buffer || !numReturned) return LERR_BAD_ARG;
        if ((skipNav != LNAV_NEXT && skipCount) || (returnNav != LNAV_NEXT && returnCount)) return LERR_BAD_ARG;
        sqlite3_stmt *s;
        std::string key;
        uint32_t first;  // ordinal of the first entry returned
        uint32_t offset;
        if (PosIsStart(*pos)) {
            // From the start, skipping 0 or 1 both lead to the first entry; skipping 3 gives
            // offset 2 and first 3.
            offset = skipCount > 1 ? skipCount - 1 : 0;
            first = 1 + offset;
            s = Stmt(*db, "SELECT k, note, summary FROM ventries WHERE view=?1 ORDER BY k, note LIMIT -1 OFFSET ?4");
        } else if (PosKey(*pos, key)) {
            offset = skipCount > 1 ? skipCount - 1 : 0;
            // Resumes by key and note, so rows added or removed ahead of the position do not shift
            // the read. Skip 0 returns the entry itself again; any higher skip excludes it in the
            // query, hence the offset of one less. An unknown ordinal stays 0.
            first = pos->ordinal ? pos->ordinal + skipCount : 0;
            s = skipCount == 0
                    ? Stmt(*db,
                           "SELECT k, note, summary FROM ventries WHERE view=?1 AND (k>?2 OR (k=?2 AND note>=?3))"
                           " ORDER BY k, note LIMIT -1 OFFSET ?4")
                    : Stmt(*db,
                           "SELECT k, note, summary FROM ventries WHERE view=?1 AND (k>?2 OR (k=?2 AND note>?3))"
                           " ORDER BY k, note LIMIT -1 OFFSET ?4");
        } else {
            // The key was too long to keep, so only the ordinal can resume the read: ordinal 5
            // with skip 1 gives offset 5 and first 6.
            if (pos->ordinal == 0) return LERR_BAD_ARG;
            offset = pos->ordinal - 1 + skipCount;
            first = offset + 1;
            s = Stmt(*db, "SELECT k, note, summary FROM ventries WHERE view=?1 ORDER BY k, note LIMIT -1 OFFSET ?4");
        }
        if (!s) return StmtStatus(db);
        sqlite3_bind_int64(s, 1, c->view);
        // The highest parameter number is ?4 in each query, so SQLite accepts indexes 2 and 3 even
        // where the text does not use them.
        sqlite3_bind_blob(s, 2, key.data(), int(key.size()), SQLITE_TRANSIENT);
        sqlite3_bind_int64(s, 3, pos->note);
        sqlite3_bind_int64(s, 4, offset);
        uint32_t limit = g_readLimit ? g_readLimit : LIX_READ_BUFFER;
        std::string out, lastKey;
        LNOTEID lastNote = 0;
        uint32_t n = 0;
        bool more = false;
        int rc;
        while ((rc = sqlite3_step(s)) == SQLITE_ROW) {
            if (n >= returnCount) {
                more = true;
                break;
            }
            std::string entry;
            LNOTEID note = LNOTEID(sqlite3_column_int64(s, 1));
            if (readMask & LREAD_NOTEID) Put32(entry, note);
            if (readMask & LREAD_SUMMARY) entry += ColumnBlob(s, 2);
            // The first entry is taken whatever its size; otherwise one entry above the limit
            // would stop the caller from ever moving on.
            if (n > 0 && out.size() + entry.size() > limit) {
                more = true;
                break;
            }
            out += entry;
            lastKey = ColumnBlob(s, 0);
            lastNote = note;
            ++n;
        }
        sqlite3_reset(s);
        // After a break rc is still SQLITE_ROW, so both values mean success here.
        if (rc != SQLITE_ROW && rc != SQLITE_DONE) return SqlStatus(rc, db);
        // Returns with no buffer and the position untouched.
        if (n == 0) return LNOERROR;
        LMEMHANDLE h = NewBlock(out.data(), out.size());
        if (!h) return LERR_MEMORY;
        // The position moves to the last entry returned, so the next call with skip 1 goes on
        // right behind it. With first 6 and n 3 the ordinal is 8.
        SetPos(*pos, first ? first + n - 1 : 0, lastNote, lastKey);
        // With neither an ordinal nor a stored key the position could not be resumed, so the block
        // is freed here and never reaches the caller.
        if (pos->ordinal == 0 && lastKey.size() > kPosKeyMax) {
            OSHandleFree(h);
            return LERR_BAD_ARG;
        }
        *buffer = h;
        *numReturned = n;
        if (signal && more) *signal = LSIGNAL_MORE;
        return LNOERROR;
    });
}
