// Server, database and definition lists, with paging through a view.
#include "lists_int.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <memory>
#include <new>
#include <string>
#include <string_view>
#include <vector>

namespace zelserv {

namespace {
// Reads the low byte first, whatever the byte order or alignment rules of the machine.
uint16_t Get16(const unsigned char *p) { return uint16_t(p[0] | (p[1] << 8)); }
}  // namespace

// The block holds a count, that many lengths, then the names without separators. Count 2 with the
// lengths 1 and 2 and the bytes "ABC" gives "A" and "BC". On false, names may already hold the
// entries read before the bad one.
bool ParseServerBlock(const void *data, size_t size, std::vector<std::string> &names) {
    names.clear();
    auto *p = static_cast<const unsigned char *>(data);
    if (!p || size < 2) return false;
    size_t count = Get16(p);
    if (size < 2 + 2 * count) return false;
    size_t at = 2 + 2 * count;
    for (size_t i = 0; i < count; ++i) {
        size_t len = Get16(p + 2 + 2 * i);
        // Compared with what is left instead of adding to at: at never exceeds size, so the
        // subtraction cannot wrap.
        if (len > size - at) return false;
        names.emplace_back(reinterpret_cast<const char *>(p + at), len);
        at += len;
    }
    return true;
}

// A fixed header is followed by one record per column and then by the texts of all columns, packed
// in record order. On failure the columns read so far may remain in the vector, so callers must go
// by the return code.
int16_t ParseViewFormat(const void *data, size_t size, std::vector<ViewColumn> &columns, int16_t *count) {
    columns.clear();
    *count = 0;
    auto *p = static_cast<const unsigned char *>(data);
    constexpr size_t kHeader = 10, kRecord = 32;
    if (!p || size < kHeader || p[0] != 1 || (p[1] & 0xF0) != 0) return ZELS_EPLATFORM;
    size_t n = Get16(p + 2);
    // At most 19 columns are accepted. The real number still goes out, held to what 16 signed bits
    // can carry, so that the caller can report it.
    if (n >= 20) {
        *count = int16_t(n > 0x7FFF ? 0x7FFF : n);
        return ZELS_ETOOMANY;
    }
    if (size < kHeader + kRecord * n) return ZELS_EPLATFORM;
    size_t at = kHeader + kRecord * n;
    for (size_t i = 0; i < n; ++i) {
        const unsigned char *rec = p + kHeader + kRecord * i;
        // Each column has four texts. The item name and the title are used, but the other two must
        // be stepped over as well, or the next column would start at the wrong place.
        size_t lens[4] = {Get16(rec + 4), Get16(rec + 6), Get16(rec + 8), Get16(rec + 10)};
        const char *texts[4];
        for (int k = 0; k < 4; ++k) {
            if (lens[k] > size - at) return ZELS_EPLATFORM;
            texts[k] = reinterpret_cast<const char *>(p + at);
            at += lens[k];
        }
        ViewColumn c;
        c.itemName.assign(texts[0], lens[0]);
        if (!ToNative(texts[1], lens[1], c.title, 512)) return ZELS_EPLATFORM;
        // The stored width is divided by eight, so 80 becomes 10; a remainder is dropped.
        c.width = int16_t(Get16(rec + 12) / 8);
        columns.push_back(std::move(c));
    }
    *count = int16_t(n);
    return ZELS_OK;
}

// uint16 total, uint16 count, the lengths, then per item its name and value;
// every length is bounded by the total and the total by size.
bool ParseSummary(const void *data, size_t size, std::vector<SummaryField> &items, size_t *used) {
    // The fields found are views into data and own nothing, so the buffer must outlive them.
    items.clear();
    auto *p = static_cast<const unsigned char *>(data);
    if (!p || size < 4) return false;
    size_t total = Get16(p);
    if (total < 4 || total > size) return false;
    size_t n = Get16(p + 2);
    if (total < 4 + 4 * n) return false;
    size_t at = 4 + 4 * n;
    for (size_t i = 0; i < n; ++i) {
        size_t nameLen = Get16(p + 4 + 4 * i), valueLen = Get16(p + 6 + 4 * i);
        // The second test relies on the first, which ensures that total - at - nameLen cannot go
        // below zero.
        if (nameLen > total - at || valueLen > total - at - nameLen) return false;
        SummaryField f;
        f.name = std::string_view(reinterpret_cast<const char *>(p + at), nameLen);
        at += nameLen;
        // A value begins with two type bytes. A shorter one has no type to read, so the field
        // stays in the list with a null value, which callers must check.
        if (valueLen >= 2) {
            f.value = reinterpret_cast<const char *>(p + at);
            f.valueLen = uint32_t(valueLen);
        }
        at += valueLen;
        items.push_back(f);
    }
    // Tells the caller where the next entry starts when several summaries follow one another.
    if (used) *used = total;
    return true;
}

// 0, or the masked status of a failed time conversion, or LERR_CHARSET.
LDSTATUS ValueText(const char *value, uint32_t len, std::string &out) {
    // Turns a typed value, two type bytes and then the data, into native text. A number or time
    // whose data is not 8 bytes long is not converted but gets the same placeholder as an unknown
    // type.
    out.clear();
    if (!value || len < 2) return LERR_BAD_ARG;
    auto *p = reinterpret_cast<const unsigned char *>(value);
    uint16_t type = Get16(p);
    const char *data = value + 2;
    uint32_t dataLen = len - 2;
    std::string platform;
    if (type == LTYPE_NUMBER && dataLen == 8) {
        double d;
        // The data may lie at an odd address, so it is copied out and not read through a double
        // pointer.
        memcpy(&d, data, 8);
        // "%f" writes large numbers in full: the largest double takes 309 digits, and with sign,
        // point and six decimals 317 characters. 1.5 becomes "1.500000".
        char buf[400];
        snprintf(buf, sizeof buf, "%f", d);
        platform = buf;
    } else if (type == LTYPE_TIME && dataLen == 8) {
        LTIME t;
        memcpy(&t.micros, data, 8);
        char buf[81];
        uint16_t n = 0;
        if (LDSTATUS st = TimeDateToText(&t, buf, sizeof buf, &n)) return LDSTATUS(st & LDSTATUS_MASK);
        platform.assign(buf, strnlen(buf, sizeof buf));
    } else if (type == LTYPE_TEXT) {
        platform.assign(data, dataLen);
    } else if (type == LTYPE_TEXT_LIST && dataLen >= 2) {
        uint16_t n = Get16(reinterpret_cast<const unsigned char *>(data));
        for (int i = 0; i < n; ++i) {
            const char *text = nullptr;
            uint16_t tlen = 0;
            if (LDBListEntryText(data, dataLen, i, &text, &tlen) != LNOERROR) break;
            // Entries are joined without a separator, so "ab" and "c" become "abc".
            platform.append(text, tlen);
        }
    } else {
        platform = "(Data type not handled)";
    }
    if (!ToNative(platform.data(), platform.size(), out)) return LERR_CHARSET;
    return LNOERROR;
}

// Allocations of the lists handed to callers; a test can make them fail.
namespace {
// Negative means no limit. With 2, two allocations succeed and the third and later ones fail,
// until the value is set again.
long g_failAfter = -1;
bool AllocOk() {
    if (g_failAfter < 0) return true;
    if (g_failAfter == 0) return false;
    --g_failAfter;
    return true;
}
void *ListCalloc(size_t n, size_t size) { return AllocOk() ? calloc(n, size) : nullptr; }
void *ListRealloc(void *p, size_t size) { return AllocOk() ? realloc(p, size) : nullptr; }
// The extra zeroed byte from ListCalloc is the terminator. Null means that memory ran out; an
// empty text still gives a string of its own.
char *ListDup(std::string_view s) {
    char *c = static_cast<char *>(ListCalloc(s.size() + 1, 1));
    if (c) memcpy(c, s.data(), s.size());
    return c;
}
}  // namespace
void FailListAllocationsAfter(long n) { g_failAfter = n; }

namespace {

// ---- browsing handles

struct ViewState {
    // The members are destroyed in reverse order, so the collection and the design close while the
    // database is still open.
    DbHold db;
    NoteHold design;
    CollHold coll;
    // Where the next page starts. ZELLISTFDVIEWDOC moves it on after each successful read.
    LCOLLPOS pos{};
};

// Browsing handles are 1..0x7FFF, apart from the blank-form handles.
HandleTable<ViewState> g_views(1, 0x7FFF);

// Runs to the null slot at the end. It also serves half-built lists, since unfilled slots and
// members are still zero and free accepts null.
void FreeColumns(ZELFDCOLUMN **cols) {
    if (!cols) return;
    for (ZELFDCOLUMN **c = cols; *c; ++c) {
        free((*c)->title);
        free((*c)->itemName);
        free(*c);
    }
    free(cols);
}

void FreeEntry(ZELFDENTRY &e) {
    if (!e.items) return;
    for (ZELFDITEM **i = e.items; *i; ++i) {
        free((*i)->value);
        free((*i)->name);
        free(*i);
    }
    free(e.items);
    // Cleared so that a second call on the same entry does nothing.
    e.items = nullptr;
}

void FreeDbEntry(ZELDBENTRY *e) {
    if (!e) return;
    free(e->title);
    free(e->path);
    free(e->type);
    free(e->info);
    free(e);
}

// On failure the old array is untouched and still belongs to c. Grown by 10 at a time, the list
// ends at 32760 slots, because 32770 would pass the limit; one more slot for the terminator still
// fits then.
bool GrowDbList(DbListContext &c, size_t by) {
    if (c.slots + by > 0x7FFF) return false;  // the count is 16 bits
    auto *grown = static_cast<ZELDBENTRY **>(ListRealloc(c.list, (c.slots + by) * sizeof *c.list));
    if (!grown) return false;
    // realloc leaves the added part unset; it is zeroed so that new slots start as null.
    memset(grown + c.slots, 0, by * sizeof *grown);
    c.list = grown;
    c.slots += by;
    return true;
}

}  // namespace

void FreeDbList(DbListContext &c) {
    for (size_t i = 0; i < c.count; ++i) FreeDbEntry(c.list[i]);
    free(c.list);
    // The reset makes a second call harmless. ZELGETDBLIST depends on that, as its error paths
    // free the list and its guard does so again on the way out.
    c = DbListContext{};
}

}  // namespace zelserv

using namespace zelserv;

// Hands out a null-terminated array of strings that the caller gives back to ZELFREESERVERLIST.
// Both outputs are cleared first and set only when the list is complete.
extern "C" int16_t ZELGETSERVERLIST(int16_t *count, char ***servers) {
    static const char kName[] = "ZELGetServerList";
    return Guarded([&]() -> int16_t {
        TraceStart(kName);
        if (!count || !servers) return Fail(kName, 1, ZELS_EARG);
        *count = 0;
        *servers = nullptr;
        MemHold block;
        if (LDSTATUS st = NSGetServerList(nullptr, &block.h)) {
            ShowPlatformError(st, "NSGetServerList");
            return Fail(kName, 2, ZELS_EPLATFORM);
        }
        std::vector<std::string> names;
        // The names are copied into strings here, so the block can be unlocked and released before
        // the result is judged.
        bool ok = ParseServerBlock(OSHandleLock(block.h), OSHandleSize(block.h), names);
        OSHandleUnlock(block.h);
        block.CloseQuietly();
        if (!ok || names.size() > 0x7FFF) {
            ShowPlatformError(LERR_BAD_ARG, "NSGetServerList");
            return Fail(kName, 3, ZELS_EPLATFORM);
        }
        // The zeroed extra slot ends the list. It also lets ZELFREESERVERLIST stop at the right
        // place if a later copy fails.
        auto **list = static_cast<char **>(ListCalloc(names.size() + 1, sizeof(char *)));
        if (!list) return Fail(kName, 4, ZELS_ENOMEM);
        for (size_t i = 0; i < names.size(); ++i) {
            if (!(list[i] = ListDup(names[i]))) {
                ZELFREESERVERLIST(list);
                return Fail(kName, 5, ZELS_ENOMEM);
            }
        }
        *count = int16_t(names.size());
        *servers = list;
        TraceEnd(kName);
        return ZELS_OK;
    });
}

extern "C" void ZELFREESERVERLIST(char **servers) {
    Guarded([&] {
        if (!servers) {
            TraceFail("ZELFreeServerList", 1);
            return;
        }
        for (char **s = servers; *s; ++s) free(*s);
        free(servers);
    });
}

// Called by LDBSearch for each match and adds one entry to the context. The reason for a failure
// goes into failed as a ZELS code or status, which ZELGETDBLIST prefers to the result of the
// search.
extern "C" LDSTATUS FILE_ACTION(void *context, const LSEARCHMATCH *match, const void *summary) {
    auto *c = static_cast<DbListContext *>(context);
    if (!c || !match) return LERR_BAD_ARG;
    if (match->matchFlags != LMATCH_YES) return LNOERROR;
    LDSTATUS result = Guarded([&]() -> LDSTATUS {
        if (c->count == c->slots && !GrowDbList(*c, 10)) {
            c->failed = ZELS_ENOMEM;
            return LERR_MEMORY;
        }
        // Owns the entry until it is in the list, so each early return frees it together with the
        // strings already set.
        std::unique_ptr<ZELDBENTRY, void (*)(ZELDBENTRY *)> e(
            static_cast<ZELDBENTRY *>(ListCalloc(1, sizeof(ZELDBENTRY))), FreeDbEntry);
        if (!e) {
            c->failed = ZELS_ENOMEM;
            return LERR_MEMORY;
        }
        std::vector<SummaryField> items;
        // The search passes no length, so the summary's own total word is used as its size. A null
        // summary counts as size 0 and is refused by ParseSummary.
        size_t size = summary ? Get16(static_cast<const unsigned char *>(summary)) : 0;
        if (!ParseSummary(summary, size, items, nullptr)) {
            c->failed = ZELS_EPLATFORM;
            return LERR_BAD_ARG;
        }
        for (auto &f : items) {
            char **slot = f.name == "$TITLE"        ? &e->title
                          : f.name == "$Path"       ? &e->path
                          : f.name == "$Type"       ? &e->type
                          : f.name == "$Info"       ? &e->info
                          : f.name == "$Properties" ? &e->info
                                                    : nullptr;
            // A field without a value leaves the member null, so readers of the list must allow
            // for null strings.
            if (!slot || !f.value) continue;
            std::string text;
            if (LDSTATUS st = ValueText(f.value, f.valueLen, text)) {
                c->failed = st == LERR_CHARSET ? int16_t(ZELS_EPLATFORM) : int16_t(st);
                return st;
            }
            char *copy = ListDup(text);
            if (!copy) {
                c->failed = ZELS_ENOMEM;
                return LERR_MEMORY;
            }
            // $Info and $Properties share one member, and a name may come twice. The later value
            // wins, and the earlier copy is freed here.
            free(*slot);
            *slot = copy;
        }
        // The slot was secured at the start of the call, so nothing can fail between giving up
        // ownership and counting the entry.
        c->list[c->count++] = e.release();
        return LNOERROR;
    });
    // The returns above that give LERR_MEMORY have set failed already; this also covers such a
    // status coming from Guarded itself.
    if (result == LERR_MEMORY) c->failed = ZELS_ENOMEM;  // the list reports it
    return result;
}

// Runs two searches into one list, folders first and then databases, so the entries come in that
// order. The result ends with a null slot and is given back through ZELFREEDBLIST.
extern "C" int16_t ZELGETDBLIST(const char *server, const char *dir, ZELDBENTRY ***list, int16_t *count) {
    static const char kName[] = "ZELGetDBList";
    return Guarded([&]() -> int16_t {
        TraceStart(kName);
        const void *args[] = {server, dir, list, count};
        for (int i = 0; i < 4; ++i)
            if (!args[i]) return Fail(kName, i + 1, ZELS_EARG);
        Trace("Server [%s], Dir [%s]\n", server, dir);
        *list = nullptr;
        *count = 0;
        DbListContext c;
        struct FreeOnExit {
            DbListContext &c;
            ~FreeOnExit() { FreeDbList(c); }
        } freeOnExit{c};  // the list handed out is taken from c first
        // Allocated before the search so that a directory without matches still gives a valid list
        // holding just the terminator.
        if (!GrowDbList(c, 10)) return Fail(kName, 5, ZELS_ENOMEM);
        char path[300];
        if (LDSTATUS st = OSPathNetConstruct(nullptr, server, dir, path, sizeof path)) {
            ShowPlatformError(st, "OSPathNetConstruct");
            FreeDbList(c);
            return Fail(kName, 6, ZELS_EPLATFORM);
        }
        DbHold db;
        if (LDSTATUS st = LDBDbOpen(path, &db.h)) {
            FreeDbList(c);
            return Fail(kName, 7, DbOpenFailure(st));
        }
        for (uint16_t mask : {uint16_t(LDIR_SEARCH_FOLDERS), uint16_t(LDIR_SEARCH_DATABASES)}) {
            if (LDSTATUS st = LDBSearch(db.h, nullptr, 6, mask, FILE_ACTION, &c)) {
                // What the callback recorded says more than the status of the search, which is
                // shown only when nothing was recorded.
                int16_t rc = c.failed;
                if (!rc) {
                    ShowPlatformError(st, "LDBSearch");
                    rc = ZELS_EPLATFORM;
                }
                FreeDbList(c);
                return Fail(kName, 8, rc);
            }
        }
        if (db.Close()) {
            FreeDbList(c);
            return Fail(kName, 9, ZELS_EPLATFORM);
        }
        // The terminator needs a slot of its own: with 10 entries in 10 slots there is none left.
        if (c.count == c.slots && !GrowDbList(c, 1)) {
            FreeDbList(c);
            return Fail(kName, 10, ZELS_ENOMEM);
        }
        c.list[c.count] = nullptr;
        if (Tracing()) {
            for (size_t i = 0; i < c.count; ++i) {
                ZELDBENTRY *e = c.list[i];
                auto s = [](const char *t) { return t ? t : ""; };
                Trace("=== No. [%d] ===", int(i + 1));
                Trace("   $TITLE [%s]", s(e->title));
                Trace("   $Path [%s]", s(e->path));
                Trace("   $Type [%s]", s(e->type));
                Trace("   $Info [%s]", s(e->info));
            }
        }
        *list = c.list;
        *count = int16_t(c.count);
        // Ownership has passed to the caller. Without this reset the guard would free the list
        // just handed out.
        c = DbListContext{};
        TraceEnd(kName);
        return ZELS_OK;
    });
}

extern "C" void ZELFREEDBLIST(ZELDBENTRY **list) {
    Guarded([&] {
        if (!list) {
            TraceFail("ZELFreeDBList", 1);
            return;
        }
        for (ZELDBENTRY **e = list; *e; ++e) FreeDbEntry(*e);
        free(list);
    });
}

// Opens a view of the definitions database, or "QVDefsView" if the name is null or empty. The
// design document serves ZELGETFDVIEWTITLE and the collection serves ZELLISTFDVIEWDOC; both stay
// open until ZELENDFDVIEWDOC.
extern "C" int16_t ZELSTARTFDVIEWDOC(uint16_t *handle, const char *viewName) {
    static const char kName[] = "ZELStartFDViewDoc";
    return Guarded([&]() -> int16_t {
        TraceStart(kName);
        if (!handle) return Fail(kName, 1, ZELS_EARG);
        *handle = 0;
        const char *name = viewName && *viewName ? viewName : "QVDefsView";
        auto s = std::make_unique<ViewState>();
        if (int16_t rc = OpenDataBase(ZELS_DEFS_PATH, &s->db.h)) return Fail(kName, 2, rc);
        LNOTEID viewId = 0;
        if (LDSTATUS st = LIXFindView(s->db.h, name, LNOTE_CLASS_VIEW, &viewId)) {
            ShowPlatformError(st, "LIXFindView");
            return Fail(kName, 3, ZELS_EPLATFORM);
        }
        if (LDSTATUS st = LDBNoteOpen(s->db.h, viewId, 0, &s->design.h)) {
            ShowPlatformError(st, "LDBNoteOpen");
            return Fail(kName, 4, ZELS_EPLATFORM);
        }
        if (LDSTATUS st = LIXOpenCollection(s->db.h, viewId, 0, &s->coll.h)) {
            ShowPlatformError(st, "LIXOpenCollection");
            return Fail(kName, 5, ZELS_EPLATFORM);
        }
        // From here the table owns the open database, design and collection; before this, a return
        // closes them through s.
        uint16_t h = g_views.Add(std::move(s));
        if (!h) return Fail(kName, 6, ZELS_ENOMEM);
        *handle = h;
        TraceEnd(kName);
        return ZELS_OK;
    });
}

// Builds the column list from the view's $ViewFormat item. With too many columns the call fails
// with no list, but *count tells how many there are.
extern "C" int16_t ZELGETFDVIEWTITLE(uint16_t handle, ZELFDCOLUMN ***columns, int16_t *count) {
    static const char kName[] = "ZELGetFDViewTitle";
    return Guarded([&]() -> int16_t {
        TraceStart(kName);
        ViewState *s = g_views.Get(handle);
        if (!s || !s->design.h || !columns || !count) return Fail(kName, 1, ZELS_EARG);
        *columns = nullptr;
        *count = 0;
        uint16_t type = 0;
        const void *value = nullptr;
        uint32_t len = 0;
        if (LDSTATUS st = LDBItemInfo(s->design.h, "$ViewFormat", nullptr, &type, &value, &len)) {
            ShowPlatformError(st, "LDBItemInfo");
            return Fail(kName, 2, ZELS_EPLATFORM);
        }
        std::vector<ViewColumn> cols;
        int16_t n = 0;
        // The value starts with its two type bytes, which are not part of the format, so the
        // parser gets the data behind them.
        int16_t rc = type == LTYPE_VIEW_FORMAT && len >= 2
                         ? ParseViewFormat(static_cast<const char *>(value) + 2, len - 2, cols, &n)
                         : int16_t(ZELS_EPLATFORM);
        if (rc == ZELS_ETOOMANY) {
            *count = n;
            return Fail(kName, 3, rc);
        }
        if (rc) {
            ShowPlatformError(LERR_VIEW_FORMAT, "LDBItemInfo");
            return Fail(kName, 4, rc);
        }
        auto **list = static_cast<ZELFDCOLUMN **>(ListCalloc(cols.size() + 1, sizeof(ZELFDCOLUMN *)));
        if (!list) return Fail(kName, 5, ZELS_ENOMEM);
        for (size_t i = 0; i < cols.size(); ++i) {
            auto *c = static_cast<ZELFDCOLUMN *>(ListCalloc(1, sizeof(ZELFDCOLUMN)));
            if (c) {
                // Entered in the list before its strings are checked, so that FreeColumns also
                // frees a column that is only half filled.
                list[i] = c;
                c->title = ListDup(cols[i].title);
                c->itemName = ListDup(cols[i].itemName);
                c->width = cols[i].width;
            }
            if (!c || !c->title || !c->itemName) {
                FreeColumns(list);
                return Fail(kName, 6, ZELS_ENOMEM);
            }
        }
        *columns = list;
        *count = n;
        TraceEnd(kName);
        return ZELS_OK;
    });
}

extern "C" void ZELFREEFDVIEWTITLE(ZELFDCOLUMN **columns) {
    Guarded([&] { FreeColumns(columns); });
}

// Lays the titles out in one line, each at the start of its column with a bar after the column's
// width. "ID" with width 4 and "Name" with width 6 give "ID  |Name  |", which needs 13 bytes with
// the terminator. Columns that no longer fit are left out without an error.
extern "C" int16_t ZELGETFDTITLESTRING(uint16_t handle, char *out, int16_t size) {
    static const char kName[] = "ZELGetFDTitleString";
    return Guarded([&]() -> int16_t {
        TraceStart(kName);
        if (!g_views.Get(handle) || !out || size <= 0) return Fail(kName, 1, ZELS_EARG);
        ZELFDCOLUMN **cols = nullptr;
        int16_t n = 0;
        if (int16_t rc = ZELGETFDVIEWTITLE(handle, &cols, &n)) return Fail(kName, 2, rc);
        size_t room = size_t(size), pos = 0;
        // The blanks between a title and its bar come from here; the loop writes titles and bars
        // only.
        memset(out, ' ', room);
        for (ZELFDCOLUMN **c = cols; *c; ++c) {
            size_t tlen = strlen((*c)->title);
            if (pos + tlen + 1 > room) break;
            memcpy(out + pos, (*c)->title, tlen);
            pos += size_t((*c)->width > 0 ? (*c)->width : 0);
            if (pos + 1 > room) break;
            out[pos++] = '|';
        }
        // A wide column can carry pos past the buffer. With size 4, "ID" and width 10, pos is 10
        // and the terminator goes to the last byte, index 3.
        out[pos < room ? pos : room - 1] = '\0';
        FreeColumns(cols);
        TraceEnd(kName);
        return ZELS_OK;
    });
}

// Returns the next page and remembers where to go on, so repeated calls walk the view. A null page
// with count 0 and ZELS_OK means there was nothing to read. The signal pointer may be null; page
// and count may not.
extern "C" int16_t ZELLISTFDVIEWDOC(uint16_t handle, ZELFDENTRY **page, int32_t *count, uint16_t *signal) {
    static const char kName[] = "ZELListFDViewDoc";
    return Guarded([&]() -> int16_t {
        TraceStart(kName);
        if (page) *page = nullptr;
        if (count) *count = 0;
        if (signal) *signal = 0;
        ViewState *s = g_views.Get(handle);
        if (!s || !page || !count) return Fail(kName, 1, ZELS_EARG);
        if (!s->coll.h) return ZELS_OK;
        // Works on a copy, so that a failed read leaves the stored position alone and the same
        // page can be asked for again.
        LCOLLPOS pos = s->pos;
        LMEMHANDLE buf = 0;
        uint32_t n = 0;
        uint16_t sig = 0;
        if (LDSTATUS st = LIXReadEntries(s->coll.h, &pos, LNAV_NEXT, 1, LNAV_NEXT, 0xFFFFFFFFu,
                                         LREAD_SUMMARY | LREAD_NOTEID, &buf, &n, &sig)) {
            ShowPlatformError(st, "LIXReadEntries");
            return Fail(kName, 2, ZELS_EPLATFORM);
        }
        // Moved on as soon as the read succeeds. A failure further down does not take it back, and
        // the next call goes on behind this page.
        s->pos = pos;
        if (signal) *signal = sig;
        if (n == 0 || !buf) {
            // The buffer has not been locked yet, so it is freed directly and not through Release.
            if (buf) OSHandleFree(buf);
            TraceEnd(kName);
            return ZELS_OK;
        }
        struct Release {
            LMEMHANDLE h;
            // Unlocks before freeing, and does so on each way out, since the summary fields point
            // into the locked buffer until the page is built.
            ~Release() {
                OSHandleUnlock(h);
                OSHandleFree(h);
            }
        } release{buf};
        auto *p = static_cast<const char *>(OSHandleLock(buf));
        size_t size = OSHandleSize(buf);
        // Zeroed, so entries not yet filled have null items and FreeEntry passes over them when
        // the page is dropped halfway.
        auto *entries = static_cast<ZELFDENTRY *>(ListCalloc(n, sizeof(ZELFDENTRY)));
        if (!entries) return Fail(kName, 3, ZELS_ENOMEM);
        struct FreeOnExit {
            ZELFDENTRY *entries;
            int32_t n;
            ~FreeOnExit() { ZELFREEFDVIEWDOC(entries, n); }
        } freeOnExit{entries, int32_t(n)};  // until the page is handed out
        // Freeing is left to freeOnExit, which runs when the lambda returns; this just reports the
        // point.
        auto freeAndFail = [&](int point, int16_t rc) { return Fail(kName, point, rc); };
        size_t at = 0;
        std::vector<SummaryField> items;
        for (uint32_t i = 0; i < n; ++i) {
            size_t used = 0;
            // Each entry is a 4-byte ID followed by its summary. The first test keeps size - at -
            // 4 from wrapping before it is used.
            if (size - at < 4 || !ParseSummary(p + at + 4, size - at - 4, items, &used)) {
                ShowPlatformError(LERR_BAD_ARG, "LIXReadEntries");
                return freeAndFail(4, ZELS_EPLATFORM);
            }
            ZELFDENTRY &e = entries[i];
            uint32_t id;
            memcpy(&id, p + at, 4);
            e.noteId = int32_t(id);
            // used is the summary's total, so an entry with a summary of 14 bytes moves at by 18.
            at += 4 + used;
            // At most 19 items per entry, the same limit ParseViewFormat sets for columns.
            if (items.size() >= 20) return freeAndFail(5, ZELS_ETOOMANY);
            e.items = static_cast<ZELFDITEM **>(ListCalloc(items.size() + 1, sizeof(ZELFDITEM *)));
            if (!e.items) return freeAndFail(6, ZELS_ENOMEM);
            for (size_t k = 0; k < items.size(); ++k) {
                auto *it = static_cast<ZELFDITEM *>(ListCalloc(1, sizeof(ZELFDITEM)));
                if (!it) return freeAndFail(6, ZELS_ENOMEM);
                e.items[k] = it;
                const SummaryField &f = items[k];
                // The slot keeps an item with null name and value, and count does not grow. The
                // count can therefore be lower than the number of slots before the terminator.
                if (!f.value) continue;
                std::string text;
                if (LDSTATUS st = ValueText(f.value, f.valueLen, text)) {
                    ShowPlatformError(st == LERR_CHARSET ? LDSTATUS(LERR_CHARSET) : st, "OSCharsetTranslate");
                    return freeAndFail(7, ZELS_EPLATFORM);
                }
                it->name = ListDup(f.name);
                it->value = ListDup(text);
                if (!it->name || !it->value) return freeAndFail(6, ZELS_ENOMEM);
                // The value is always handed out as text; the type tells what it was before the
                // conversion.
                it->type = int16_t(Get16(reinterpret_cast<const unsigned char *>(f.value)));
                ++e.count;
            }
        }
        // Disarms the guard, as ZELFREEFDVIEWDOC does nothing for a null page; from here the
        // caller owns the page.
        freeOnExit.entries = nullptr;
        *page = entries;
        *count = int32_t(n);
        TraceEnd(kName);
        return ZELS_OK;
    });
}

// The page is a plain array without an end mark, so the count must be the one ZELLISTFDVIEWDOC
// gave with it.
extern "C" void ZELFREEFDVIEWDOC(ZELFDENTRY *page, int32_t count) {
    Guarded([&] {
        if (!page || count <= 0) return;
        for (int32_t i = 0; i < count; ++i) FreeEntry(page[i]);
        free(page);
    });
}

extern "C" int16_t ZELENDFDVIEWDOC(uint16_t handle) {
    static const char kName[] = "ZELEndFDViewDoc";
    return Guarded([&]() -> int16_t {
        TraceStart(kName);
        // The handle is gone from the table before closing starts, so it cannot be used again even
        // if a close fails.
        std::unique_ptr<ViewState> s = g_views.Take(handle);
        if (!s) return Fail(kName, 1, ZELS_EARG);
        int16_t rc = ZELS_OK;
        // Each close is tried whatever the one before it gave, the database last because the other
        // two belong to it. A failure is reported once, after all three.
        if (s->coll.CloseQuietly()) rc = ZELS_EPLATFORM;
        if (s->design.CloseQuietly()) rc = ZELS_EPLATFORM;
        if (s->db.Close()) rc = ZELS_EPLATFORM;
        if (rc) return Fail(kName, 2, rc);
        TraceEnd(kName);
        return ZELS_OK;
    });
}
