// Searches: the notes of a database by class, or the databases and folders of a
// server directory.
#include "store.h"

#include <algorithm>
#include <dirent.h>
#include <memory>
#include <sys/stat.h>

using namespace ledra;
using namespace ledra::store;

extern "C" LDSTATUS LDBSearch(LDBHANDLE dbh, const char *formula, uint16_t flags, uint16_t classMask, LSEARCHPROC proc,
                              void *ctx) {
    return Guarded([&]() -> LDSTATUS {
        LEDRA_LOCK();
        Db *db;
        if (LDSTATUS st = UseDb(dbh, db, false)) return st;
        if (!proc) return LERR_BAD_ARG;
        if (db->isDir) {
            bool databases = classMask & 0x8000;
            bool folders = !databases && (classMask & 0x4000);
            // Closed however the listing ends, a failed allocation included.
            std::unique_ptr<DIR, int (*)(DIR *)> d(opendir(db->full.c_str()), closedir);
            if (!d) return LERR_DB_NOT_FOUND;
            std::vector<std::string> names;
            while (dirent *e = readdir(d.get())) {
                std::string nm = e->d_name;
                if (nm == "." || nm == ".." || nm[0] == '.') continue;
                names.push_back(nm);
            }
            d.reset();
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
        if (!s) return StmtStatus(db);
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
