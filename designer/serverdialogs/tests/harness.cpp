/*
 * Supplies what the server dialog tests share: a seeded definition, a private directory and
 * environment, scripted bridge failures, and views of the server's SQLite databases that bypass
 * the code under test. A test builds a Harness, seeds its definition, registers it through the
 * real Registration and then runs a dialog. Snapshots read straight from the database files can be
 * compared before and after an operation, to show that a failure changed nothing.
 */
#include "harness.h"

#include <QTimer>
#include <gtest/gtest.h>

#include <cstdlib>
#include <sqlite3.h>
#include <cstring>
#include <fstream>

#include "fixedtext.h"
#include "ledra.h"
#include "zelgen.h"
#include "qtapp.h"

namespace sdtest {

QApplication &app() { return cchost::testing::app(); }

// A zero timer fires at the next turn of the event loop, which is inside the modal dialog opened
// afterwards. Call this before the blocking call; after it, the step would come too late.
void inModal(std::function<void()> step) { QTimer::singleShot(0, std::move(step)); }

// Counts each call, scripted or not, so tests can also read calls as a tally. Only the nth call
// fails: with nth 2 the first passes, the second fails and the third passes again. st is left
// untouched unless the call is to fail.
bool ScriptedBridge::fails(const char *name, int16_t &st) {
    int n = ++calls[name];
    auto it = fail_.find(name);
    if (it == fail_.end() || it->second.nth != n) return false;
    st = it->second.status;
    return true;
}

namespace {

// Rows of one query, each as its columns joined by "|".
std::vector<std::string> Rows(sqlite3 *db, const char *sql) {
    std::vector<std::string> rows;
    sqlite3_stmt *st = nullptr;
    // A query that cannot be prepared marks the test as failed and gives no rows, so a wrong
    // schema is not mistaken for an empty table.
    if (sqlite3_prepare_v2(db, sql, -1, &st, nullptr) != SQLITE_OK) {
        ADD_FAILURE() << sqlite3_errmsg(db);
        return rows;
    }
    while (sqlite3_step(st) == SQLITE_ROW) {
        std::string row;
        for (int c = 0; c < sqlite3_column_count(st); ++c) {
            const unsigned char *t = sqlite3_column_text(st, c);
            row += (c ? "|" : "") + std::string(t ? reinterpret_cast<const char *>(t) : "");
        }
        rows.push_back(row);
    }
    sqlite3_finalize(st);
    return rows;
}

}  // namespace

// Flattens the named databases into lines that can be compared for equality. Each line starts with
// its database name, and every query is ordered, so equal contents give equal vectors.
std::vector<std::string> ServerContents(const ledra::testing::TempServer &server, std::vector<std::string> databases) {
    std::vector<std::string> all;
    for (const std::string &name : databases) {
        std::string path = server.serverDir() + "/Quorvane/" + name;
        sqlite3 *db = nullptr;
        if (sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READONLY, nullptr) != SQLITE_OK) {
            ADD_FAILURE() << path;
            // SQLite can hand back a handle even when opening fails, so it is closed here as well.
            sqlite3_close(db);
            continue;
        }
        // The _QVCurrent items of the documents with form IDs 99999999F and 99999999L are left
        // out, so a change there does not count as a difference. Values start with two type bytes,
        // hence substr from position 3. Binary columns go through hex because Rows reads text.
        const char *queries[] = {
            "SELECT 'note', id, class, name FROM notes ORDER BY id",
            "SELECT 'item', note, seq, name, flags, hex(value) FROM items WHERE NOT (name = '_QVCurrent' AND note IN "
            "(SELECT note FROM items WHERE name = '_QVFormID' AND CAST(substr(value, 3) AS TEXT) IN "
            "('99999999F', '99999999L'))) ORDER BY note, seq",
            "SELECT 'object', id, class, hex(data) FROM objects ORDER BY id",
            "SELECT 'ref', note, object FROM refs ORDER BY note, object",
        };
        for (const char *q : queries)
            for (std::string &row : Rows(db, q)) all.push_back(name + " " + row);
        sqlite3_close(db);
    }
    return all;
}

namespace {

sqlite3 *OpenDefs(const ledra::testing::TempServer &server, int flags) {
    std::string path = server.serverDir() + "/Quorvane/ZELDEFS.LDB";
    sqlite3 *db = nullptr;
    if (sqlite3_open_v2(path.c_str(), &db, flags, nullptr) != SQLITE_OK) {
        ADD_FAILURE() << path;
        sqlite3_close(db);
        return nullptr;
    }
    // Waits up to five seconds for a lock held by another connection instead of failing at once.
    sqlite3_busy_timeout(db, 5000);
    return db;
}

}  // namespace

// Maps each item name of one stored definition to its flags and value. Items of the same name are
// joined in sequence order. The map is empty when the database cannot be opened or no document has
// that form ID.
std::map<std::string, std::string> StoredDefinition(const ledra::testing::TempServer &server,
                                                    const std::string &formId) {
    std::map<std::string, std::string> out;
    sqlite3 *db = OpenDefs(server, SQLITE_OPEN_READONLY);
    if (!db) return out;
    sqlite3_stmt *st = nullptr;
    // The form ID alone is not enough to pick the document; it must also carry a Categories item.
    const char *sql = "SELECT name, flags, value FROM items WHERE note = (SELECT note FROM items WHERE name = "
                      "'_QVFormID' AND CAST(substr(value, 3) AS TEXT) = ?1 AND note IN (SELECT note FROM items WHERE "
                      "name = 'Categories')) ORDER BY seq";
    if (sqlite3_prepare_v2(db, sql, -1, &st, nullptr) == SQLITE_OK) {
        sqlite3_bind_text(st, 1, formId.c_str(), -1, SQLITE_TRANSIENT);
        while (sqlite3_step(st) == SQLITE_ROW) {
            std::string name = reinterpret_cast<const char *>(sqlite3_column_text(st, 0));
            const auto *v = static_cast<const unsigned char *>(sqlite3_column_blob(st, 2));
            std::string value(reinterpret_cast<const char *>(v), static_cast<std::size_t>(sqlite3_column_bytes(st, 2)));
            std::string text = std::to_string(sqlite3_column_int(st, 1)) + " ";
            // The type is stored low byte first: the bytes 00 05 give 0x0500. A value shorter than
            // two bytes counts as type 0.
            uint16_t type = value.size() >= 2 ? uint16_t(uint8_t(value[0]) | uint8_t(value[1]) << 8) : 0;
            if (type == LTYPE_OBJECT && value.size() >= 2 + sizeof(LFILEOBJECT)) {
                // Copied out because the bytes inside the string need not be aligned for the
                // structure. The file name follows it directly. Other values are kept raw, with
                // their type bytes.
                LFILEOBJECT fo;
                std::memcpy(&fo, value.data() + 2, sizeof fo);
                text += "file " + value.substr(2 + sizeof fo) + " size " + std::to_string(fo.fileSize) + " date " +
                        std::to_string(fo.fileTime) + " attributes " + std::to_string(fo.attributes);
            } else {
                text += value;
            }
            out[name] += text;
        }
    } else {
        ADD_FAILURE() << sqlite3_errmsg(db);
    }
    sqlite3_finalize(st);
    sqlite3_close(db);
    return out;
}

// Sets the time stamps back to the start of 2000, so one written later is seen to differ even if
// the test runs within a single second.
void AgeStamps(const ledra::testing::TempServer &server) {
    sqlite3 *db = OpenDefs(server, SQLITE_OPEN_READWRITE);
    if (!db) return;
    char *err = nullptr;
    // The escape makes the underscore literal; without it, LIKE would take any character before
    // TM. The two bytes in front keep the type prefix that readers of the value expect.
    if (sqlite3_exec(db,
                     "UPDATE items SET value = x'0005' || CAST('20000101000000' AS BLOB) WHERE name = "
                     "'_QVLastUpdateDT' OR name LIKE '%!_TM' ESCAPE '!'",
                     nullptr, nullptr, &err) != SQLITE_OK)
        ADD_FAILURE() << err;
    sqlite3_free(err);
    sqlite3_close(db);
}

void AddLayout(Definition &d, const char *ext, const char *place, const std::string &file, const char *name) {
    d.AddLayoutRecord();
    // Records count from 1, so the count after appending is the index of the new one.
    FmdLayoutDef &l = d.LayoutDefs(d.LayoutDefs.count());
    setField(l.szExt, ext);
    setField(l.szPlace, place);
    setField(l.szLayoutFile, file);
    setField(l.szLayoutName, name);
}

// Builds a small definition that can be registered: N1 leads to the end node N2 by one route, with
// an integer field, a date field, a file layout and a platform form. Tests spoil or extend it from
// there.
void SeedDefinition(Definition &d, const std::string &layoutFile) {
    FmdHeader &h = d.DefinitionHeader;
    setField(h.szTitle, "Expense");
    setField(h.szOwnerName, "Admin");
    setField(h.szOwnerAddress, "admin@example");
    const char *nodes[] = {"N1", "N2"};
    for (int i = 0; i < 2; ++i) {
        d.AddNodeRecord();
        FmdNodeDef &n = d.NodeDefs(i + 1);
        setField(n.szNodeName, nodes[i]);
        setField(n.szNodeType, "P");
        n.sLevel = static_cast<int16_t>(i);
    }
    d.NodeDefs(2).sTermNode = True;
    setField(h.szStartNode, "N1");
    d.AddControlRecord();
    FmdControlDef &c = d.ControlDefs(1);
    setField(c.szControlName, "C1");
    setField(c.szFromNode, "N1");
    setField(c.szToNode, "N2");
    c.sControlID = 1;
    c.sSynchro = 1;
    struct {
        const char *id, *type;
        int16_t width;
    } fields[] = {{"AMOUNT", "INTEGER", 9}, {"DAY", "DATE", 8}};
    for (auto &f : fields) {
        d.AddFieldRecord();
        FmdFieldDef &r = d.FieldDefs(d.FieldDefs.count());
        setField(r.szFieldName, f.id);
        setField(r.szType, f.type);
        setField(r.szComment, f.id);
        r.sWidth = f.width;
        r.sArraySize = 1;
    }
    AddLayout(d, "XLS", "C", layoutFile);
    AddLayout(d, "QLF", "C", "");
    d.syncCounts();
}

Harness::Harness(const std::string &description) : server(description) {
    app();
    EXPECT_TRUE(server.ok()) << server.error();
    std::string tmpl = (std::filesystem::temp_directory_path() / "serverdialogs-XXXXXX").string();
    dir = mkdtemp(tmpl.data());
    // TemporaryFile looks at TEMP and then TMP, so both point into this directory and leftovers
    // can be found there. An unset variable is remembered apart from an empty one, so that it can
    // be unset again.
    for (const char *var : {"TEMP", "TMP"}) {
        const char *old = std::getenv(var);
        oldEnv[var] = old ? std::optional<std::string>(old) : std::nullopt;
        setenv(var, dir.c_str(), 1);
    }
    mainWindow.resize(800, 600);
    // Read when an error is reported, not now, so the message names the server in use at that
    // moment.
    errors.setServerName([this] { return session.FormServerName; });
}

Harness::~Harness() {
    // The session ends first, while the server and the directory it may still use exist; members
    // are destroyed only after this body.
    session.ZELIVBLedraTerm();
    for (const auto &[var, old] : oldEnv) {
        if (old) setenv(var.c_str(), old->c_str(), 1);
        else unsetenv(var.c_str());
    }
    std::error_code ec;
    // The error code form does not throw, which a destructor must not do.
    std::filesystem::remove_all(dir, ec);
}

std::string Harness::layoutFile(const std::string &name, const std::string &bytes) {
    std::string p = file(name);
    // The stream is a temporary, closed at the end of this statement, so the file is complete when
    // its path is returned.
    std::ofstream(p, std::ios::binary) << bytes;
    return p;
}

// False covers a session that could not be opened, a declined question and a reported failure
// alike; the texts shown tell them apart.
bool Harness::registerDefinition(const Registration::Scheme &s) {
    if (session.EnsureServerSession() != 1) return false;
    bool declined = false;
    return reg.Register(s, declined);
}

std::vector<std::string> Harness::temporaryLeftovers() const {
    std::vector<std::string> left;
    for (const auto &e : std::filesystem::directory_iterator(dir))
        if (e.path().filename().string().rfind("zeldesk-", 0) == 0) left.push_back(e.path().filename().string());
    return left;
}

std::vector<std::string> Harness::texts() const {
    std::vector<std::string> t;
    for (const auto &a : services.messages.asked) t.push_back(a.text);
    return t;
}

bool Harness::fetch(const std::string &formId, ZELIVBFORMDEF &rec) {
    char id[ZELB_NEWID_WIDTH], path[ZELB_PATH_WIDTH];
    setRecordField(id, formId);
    // The bridge works with fixed-width fields padded with blanks, not terminated strings, so both
    // buffers are filled in that form and the path is read back through fieldText.
    std::memset(path, ' ', sizeof path);
    int16_t st = bound.ZELIVBGetFormdefByID(id, &rec, path);
    // A successful call also leaves a definition file on disk. Only the record is wanted here, so
    // the file is removed, or it would stay behind.
    if (st == 0) std::filesystem::remove(fieldText(path));
    return st == 0;
}

bool Harness::platformFormExists(const std::string &name) {
    // Static, so the library is bound once and stays loaded for later calls. Only the result 1
    // counts as present; any other value reads as absent.
    static LibraryBinder gen(kFormGenFile);
    auto exists = reinterpret_cast<decltype(&::ZELLEDRAFORMEXISTS)>(gen.resolve("ZELLedraFormExists"));
    return exists(session.FormServerName.c_str(), name.c_str()) == 1;
}

}  // namespace sdtest
