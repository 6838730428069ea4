// Internals of libledra shared by its sources, the admin tool, the test
// fixtures and the fuzz targets.  Everything here parses or builds bytes and
// touches no handle table, so it can be fed any input.
#ifndef LEDRA_LEDRA_INT_H
#define LEDRA_LEDRA_INT_H

#include "ledra.h"

#include <cstdint>
#include <map>
#include <pthread.h>
#include <new>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

namespace ledra {

// The library-wide lock, recursive; every exported call holds it.
class LibraryLock {
public:
    LibraryLock();
    void lock();
    void unlock();
    // In the child of a fork, where the lock is the forking thread's own but
    // recorded under the parent's thread id: made anew, held depth times.
    void RenewInChild(int depth);

private:
    pthread_mutex_t mu_;
};
LibraryLock &Lock();
// The calls in progress (more than one when a callback calls back in); only
// read or written with the lock held.
int &LockDepth();
struct LockHold {
    LockHold() {
        Lock().lock();
        ++LockDepth();
    }
    ~LockHold() {
        --LockDepth();
        Lock().unlock();
    }
    LockHold(const LockHold &) = delete;
    LockHold &operator=(const LockHold &) = delete;
};
#define LEDRA_LOCK() ::ledra::LockHold ledra_guard_

// Runs an exported call's body.  Running out of memory anywhere in it gives
// LERR_MEMORY from a call that returns a status and ends a call that
// returns nothing; Guarded(empty, body) gives empty from a call that returns
// a length or a pointer.
template <class F>
auto Guarded(F body) -> decltype(body()) {
    using R = decltype(body());
    static_assert(std::is_void_v<R> || std::is_same_v<R, LDSTATUS>, "a value export names its empty value");
    try {
        return body();
    } catch (const std::bad_alloc &) {
        if constexpr (!std::is_void_v<R>) return LERR_MEMORY;
    }
}
template <class R, class F>
R Guarded(R empty, F body) {
    try {
        return body();
    } catch (const std::bad_alloc &) {
        return empty;
    }
}

// ---- configuration (FORMAT.md, "Configuration file") ----
struct ServerEntry {
    std::string canonical;  // canonical name
    std::string dir;        // data directory
    bool down = false;      // listed as offline
};
struct Config {
    std::vector<ServerEntry> servers;
    std::string localDir;  // data directory of the local machine ("" = none)
};
bool ParseConfig(std::string_view text, Config &out, std::string *error);
std::string FormatConfig(const Config &cfg);
std::string ConfigPath();  // $LEDRA_CONFIG or the default
std::string IniPath();     // "ledra.ini" beside the configuration
// Loads the configuration (cached while the file is unchanged).
LDSTATUS LoadConfig(Config &out);

// ---- ini file: NAME=VALUE lines ----
std::map<std::string, std::string> ParseIni(std::string_view text);
std::string FormatIni(const std::map<std::string, std::string> &vars);
bool IniNameOk(std::string_view name);
bool IniValueOk(std::string_view value);

// ---- names ----
bool ToCanonical(std::string_view name, std::string &out);
bool ToAbbreviated(std::string_view name, std::string &out);
bool SameName(std::string_view a, std::string_view b);  // canonical forms, ASCII case ignored

// ---- paths ----
// Turns a database path into a relative POSIX path: "\" -> "/", empty
// segments and "." dropped; refuses absolute paths, drive letters and "..".
bool SafeRelPath(std::string_view in, std::string &out);
// Splits "SERVER::PATH"; no "::" -> server "".
void SplitNetPath(std::string_view net, std::string &server, std::string &path);

// ---- text lists ----
std::string EncodeTextList(const std::vector<std::string> &entries);
bool DecodeTextList(const void *data, size_t len, std::vector<std::string_view> &out);

// ---- view designs ----
struct ViewColumn {
    uint16_t flags = 0;  // LCOL_SORTED, LCOL_EACH
    std::string item, title, formula, constant;
    uint16_t width = 0;  // characters x 8
};
struct ViewFormat {
    std::vector<ViewColumn> columns;
};
std::string EncodeViewFormat(const ViewFormat &vf);  // the data after the type word
bool DecodeViewFormat(const void *data, size_t len, ViewFormat &out);

// ITEM (it exists), !ITEM (it does not), ITEM = "text".
struct SelectTerm {
    std::string item;
    bool absent = false;
    bool hasValue = false;
    std::string value;
};
struct Selection {
    bool all = false;
    std::vector<SelectTerm> terms;
};
bool ParseSelection(std::string_view text, Selection &out);

// ---- summaries ----
struct SummaryItem {
    std::string name;
    std::string value;
};  // value: type word + data
// Builds a summary buffer; items that would pass 64 KiB keep their name with an empty value.
std::string BuildSummary(const std::vector<SummaryItem> &items);

// ---- little-endian helpers ----
inline uint16_t Get16(const void *p) {
    const uint8_t *b = static_cast<const uint8_t *>(p);
    return uint16_t(b[0] | (b[1] << 8));
}
inline void Put16(std::string &s, uint16_t v) {
    s.push_back(char(v & 0xff));
    s.push_back(char(v >> 8));
}
inline void Put32(std::string &s, uint32_t v) {
    for (int i = 0; i < 4; ++i) s.push_back(char((v >> (8 * i)) & 0xff));
}
inline void Put64(std::string &s, uint64_t v) {
    for (int i = 0; i < 8; ++i) s.push_back(char((v >> (8 * i)) & 0xff));
}
std::string TypedValue(uint16_t type, std::string_view data);

bool EqualNoCase(std::string_view a, std::string_view b);

// ---- memory blocks (os.cpp) ----
// OSMemAlloc refuses blocks above this size (0 = no limit); set by a test switch.
extern uint32_t g_allocLimit;
LMEMHANDLE NewBlock(const void *data, size_t len);  // 0 on failure

// ---- seed descriptions (FORMAT.md, "Server description") ----
struct SeedItem {
    std::string name;
    uint16_t type = LTYPE_TEXT;
    uint16_t flags = LITEM_SUMMARY;
    std::vector<std::string> texts;  // text: [0]; text list: all; body: paragraphs
    double number = 0;
};
struct SeedNote {
    uint16_t noteClass = LNOTE_CLASS_DOCUMENT;
    std::string name;       // design notes: "$TITLE"
    std::string selection;  // views
    ViewFormat format;      // views
    std::vector<SeedItem> items;
};
struct SeedDatabase {
    std::string path;  // as written ("Quorvane\ZELDEFS.LDB")
    std::string title, info;
    std::vector<SeedNote> notes;  // in the order written
};
struct SeedServer {
    std::string name;    // as written; stored canonical
    std::string dir;     // folder below the root ("" = derived from the name)
    bool local = false;  // also the local machine's data directory
    std::vector<SeedDatabase> databases;
};
struct SeedDescription {
    std::vector<SeedServer> servers;
    std::vector<std::pair<std::string, std::string>> ini;
};
bool ParseDescription(std::string_view text, SeedDescription &out, std::string *error);
// Builds the rich-text body of paragraphs of plain text.
std::string BuildBody(const std::vector<std::string> &paragraphs);
// Creates the servers' folders and databases below root and writes the
// configuration file (and the ini file beside it).  A database that exists is
// left as it is and named in kept; when nothing was created, ini variables
// already set keep their values.
bool Seed(const SeedDescription &desc, const std::string &configPath, const std::string &root, std::string *error,
          std::vector<std::string> *kept = nullptr);
// Opens a database file directly, without a server (the admin tool's way in).
LDSTATUS OpenDatabaseFile(const std::string &file, LDBHANDLE *db);
// Creates an empty database file (schema only).
bool CreateDatabaseFile(const std::string &file, const std::string &title, const std::string &info, std::string *error);

}  // namespace ledra

#endif
