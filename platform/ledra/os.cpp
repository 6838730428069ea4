// Operating services of libledra: memory handles, ini variables, names,
// network paths, character sets, status texts, times and body records.
#include "ledra_int.h"
#include "zelcommon/atomicfile.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <fcntl.h>
#include <iconv.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/time.h>
#include <unistd.h>
#include "zelcommon/regularfile.h"

using namespace ledra;

// ---------------------------------------------------------------- memory

namespace {
struct Block {
    void *data = nullptr;
    uint32_t size = 0;
    uint32_t locks = 0;
};
std::vector<Block> g_blocks(1);  // slot 0 is never used
}  // namespace

uint32_t ledra::g_allocLimit = 0;

// Hands out a zero-filled block in the lowest free slot. Freed slots are used again, so a handle
// kept after OSHandleFree may later name a different block.
extern "C" LDSTATUS OSMemAlloc(uint16_t type, uint32_t size, LMEMHANDLE *handle) {
    return Guarded([&]() -> LDSTATUS {
        LEDRA_LOCK();
        if (!handle) return LERR_BAD_ARG;
        *handle = 0;
        if (g_allocLimit && size > g_allocLimit) return LERR_MEMORY;
        size_t slot = 1;
        while (slot < g_blocks.size() && g_blocks[slot].data) ++slot;
        // Handles are limited to 16 bits, which allows at most 65535 blocks at a time.
        if (slot > 0xFFFF) return LERR_MEMORY;
        if (slot == g_blocks.size()) g_blocks.emplace_back();  // before the block: a failure here leaks nothing
        // A request for 0 bytes still allocates one, since calloc may return null for 0 and the
        // slot would then count as free. The recorded size stays 0.
        void *p = calloc(1, size ? size : 1);
        if (!p) return LERR_MEMORY;
        g_blocks[slot] = Block{p, size, 0};
        *handle = LMEMHANDLE(slot);
        return LNOERROR;
    });
}

// Call it with LEDRA_LOCK held. The result points into g_blocks and is invalid once an allocation
// makes the vector grow.
static Block *FindBlock(LMEMHANDLE h) {
    if (h == 0 || h >= g_blocks.size() || !g_blocks[h].data) return nullptr;
    return &g_blocks[h];
}

// The pointer returned is the block's own memory, which does not move when g_blocks grows. It
// holds until OSHandleFree, whatever the lock count.
extern "C" void *OSHandleLock(LMEMHANDLE handle) {
    return Guarded(static_cast<void *>(nullptr), [&]() -> void * {
        LEDRA_LOCK();
        Block *b = FindBlock(handle);
        if (!b) return nullptr;
        ++b->locks;
        return b->data;
    });
}

extern "C" LDSTATUS OSHandleUnlock(LMEMHANDLE handle) {
    return Guarded([&]() -> LDSTATUS {
        LEDRA_LOCK();
        Block *b = FindBlock(handle);
        if (!b) return LERR_BAD_HANDLE;
        // The count stops at zero, so one unlock too many is accepted and does not wrap around.
        if (b->locks) --b->locks;
        return LNOERROR;
    });
}

// Frees the block whatever its lock count, so pointers from OSHandleLock must no longer be used.
// The emptied slot makes a second free report a bad handle, until the slot is given out again.
extern "C" LDSTATUS OSHandleFree(LMEMHANDLE handle) {
    return Guarded([&]() -> LDSTATUS {
        LEDRA_LOCK();
        Block *b = FindBlock(handle);
        if (!b) return LERR_BAD_HANDLE;
        free(b->data);
        *b = Block{};
        return LNOERROR;
    });
}

// Gives the size that was asked for. 0 stands for both an empty block and an unknown handle.
extern "C" uint32_t OSHandleSize(LMEMHANDLE handle) {
    return Guarded(uint32_t(0), [&]() -> uint32_t {
        LEDRA_LOCK();
        Block *b = FindBlock(handle);
        return b ? b->size : 0;
    });
}

// Copies len bytes into a new block that the caller owns, or returns 0. It reaches into g_blocks
// after OSMemAlloc has returned, so callers hold LEDRA_LOCK around it.
LMEMHANDLE ledra::NewBlock(const void *data, size_t len) {
    // Without this test the cast below would cut the length: 0x100000001 would become 1.
    if (len > 0xFFFFFFFFu) return 0;
    LMEMHANDLE h;
    if (OSMemAlloc(0, uint32_t(len), &h) != LNOERROR) return 0;
    if (len) memcpy(g_blocks[h].data, data, len);
    return h;
}

// ---------------------------------------------------------------- ini

static bool ReadWhole(const std::string &path, std::string &out) {
    out.clear();
    FILE *f = zelcommon::openRegularStream(path.c_str());
    if (!f) return errno == ENOENT;
    char buf[4096];
    size_t n;
    while ((n = fread(buf, 1, sizeof buf, f)) > 0) out.append(buf, n);
    bool ok = !ferror(f);
    fclose(f);
    return ok;
}

// The ini file's variables, read again only when the file changed (every
// write replaces it by a new file).
namespace {
// An empty path means that nothing valid is cached; the other fields count only together with it.
struct IniCache {
    std::string path;
    dev_t dev = 0;
    ino_t ino = 0;
    struct timespec mtime {};
    off_t size = -1;
    std::map<std::string, std::string> vars;
} g_ini;
}  // namespace

static bool IniVars(const std::map<std::string, std::string> **vars) {
    std::string path = IniPath();
    // The file is examined before it is read. If it is replaced in between, the cache holds new
    // text under the old stamp, and the next call sees the mismatch and reads again.
    struct stat st;
    bool exists = stat(path.c_str(), &st) == 0;
    if (exists && path == g_ini.path && st.st_dev == g_ini.dev && st.st_ino == g_ini.ino && st.st_size == g_ini.size &&
        st.st_mtim.tv_sec == g_ini.mtime.tv_sec && st.st_mtim.tv_nsec == g_ini.mtime.tv_nsec) {
        *vars = &g_ini.vars;
        return true;
    }
    // Cleared before reading, so a failed read does not leave an entry that a later call would
    // accept.
    g_ini.path.clear();
    std::string text;
    if (!ReadWhole(path, text)) return false;
    g_ini.vars = ParseIni(text);
    // For a missing file the variables are empty and path stays cleared, so each call looks again
    // and notices when the file appears.
    if (exists) {
        g_ini.path = path;
        g_ini.dev = st.st_dev;
        g_ini.ino = st.st_ino;
        g_ini.size = st.st_size;
        g_ini.mtime = st.st_mtim;
    }
    *vars = &g_ini.vars;
    return true;
}

// Returns the value's length even when it does not fit, so a caller can ask for the size first. 0
// covers a missing or empty variable, a bad name and an unreadable file.
extern "C" uint16_t OSIniGetString(const char *name, char *buf, uint16_t size) {
    return Guarded(uint16_t(0), [&]() -> uint16_t {
        LEDRA_LOCK();
        if (buf && size) buf[0] = '\0';
        if (!name || !IniNameOk(name)) return 0;
        const std::map<std::string, std::string> *all;
        if (!IniVars(&all)) return 0;
        const auto &vars = *all;
        auto it = vars.find(name);
        if (it == vars.end() || it->second.empty()) return 0;
        size_t len = std::min<size_t>(it->second.size(), 0xFFFF);
        // One byte is needed for the terminator: a value of 10 characters is copied with size 11,
        // while with size 10 the buffer stays empty and 10 is still returned.
        if (buf && size > len) {
            memcpy(buf, it->second.data(), len);
            buf[len] = '\0';
        }
        return uint16_t(len);
    });
}

// A null or empty value removes the variable, which matches OSIniGetString treating empty and
// missing alike.
extern "C" LDSTATUS OSIniSetString(const char *name, const char *value) {
    return Guarded([&]() -> LDSTATUS {
        LEDRA_LOCK();
        if (!name || !IniNameOk(name)) return LERR_INI_BADVALUE;
        std::string v = value ? value : "";
        if (!IniValueOk(v)) return LERR_INI_BADVALUE;
        std::string path = IniPath();
        // A lock file keeps read-modify-write of two processes apart.
        int lfd = open((path + ".lock").c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0644);
        if (lfd < 0) return LERR_INI_WRITE;
        // Waits for other holders. The lock is on a separate file because the ini file itself is
        // replaced by each write, and a lock on it would stay with the old one.
        flock(lfd, LOCK_EX);
        std::string text;
        LDSTATUS st = LNOERROR;
        // Reads the file itself under the lock and not g_ini, so that changes just made by another
        // process are kept when the whole file is written back.
        if (!ReadWhole(path, text)) {
            st = LERR_INI_WRITE;
        } else {
            auto vars = ParseIni(text);
            if (v.empty()) vars.erase(name);
            else vars[name] = v;
            if (!zelcommon::writeFileAtomically(path, FormatIni(vars))) st = LERR_INI_WRITE;
        }
        // Drops the cached variables whether or not the write succeeded, so the next read goes to
        // the file.
        g_ini.path.clear();
        flock(lfd, LOCK_UN);
        close(lfd);
        return st;
    });
}

// ---------------------------------------------------------------- names, paths

static LDSTATUS CopyOut(const std::string &s, char *out, uint16_t size, uint16_t *outLen) {
    if (outLen) *outLen = 0;
    if (!out || size == 0) return LERR_BAD_ARG;
    out[0] = '\0';
    // The result is copied whole or not at all. Nine characters need a size of 10; with 9, out is
    // an empty string and the length is 0.
    if (s.size() >= size) return LERR_BUFFER_TOO_SMALL;
    memcpy(out, s.data(), s.size());
    out[s.size()] = '\0';
    if (outLen) *outLen = uint16_t(s.size());
    return LNOERROR;
}

extern "C" LDSTATUS NameToCanonical(const char *name, char *out, uint16_t size, uint16_t *outLen) {
    return Guarded([&]() -> LDSTATUS {
        if (!name) return LERR_BAD_ARG;
        std::string s;
        // An empty name skips the conversion and gives an empty result without an error.
        if (*name && !ToCanonical(name, s)) return LERR_NAME_FORMAT;
        return CopyOut(s, out, size, outLen);
    });
}

extern "C" LDSTATUS NameToAbbreviated(const char *name, char *out, uint16_t size, uint16_t *outLen) {
    return Guarded([&]() -> LDSTATUS {
        if (!name) return LERR_BAD_ARG;
        std::string s;
        if (*name && !ToAbbreviated(name, s)) return LERR_NAME_FORMAT;
        return CopyOut(s, out, size, outLen);
    });
}

// Builds one block: a 16-bit count, a 16-bit length for each server, then the names end to end
// without terminators. For names of 4 and 6 bytes that is 2, 4, 6 and then 10 bytes of text. The
// caller frees the handle.
extern "C" LDSTATUS NSGetServerList(const char *port, LMEMHANDLE *list) {
    return Guarded([&]() -> LDSTATUS {
        LEDRA_LOCK();
        if (!list) return LERR_BAD_ARG;
        *list = 0;
        Config cfg;
        if (LDSTATUS st = LoadConfig(cfg)) return st;
        // The count field has 16 bits, so a longer list could not be expressed.
        if (cfg.servers.size() > 0xFFFF) return LERR_CONFIG;
        std::string block;
        Put16(block, uint16_t(cfg.servers.size()));
        for (auto &e : cfg.servers) Put16(block, uint16_t(e.canonical.size()));
        for (auto &e : cfg.servers) block += e.canonical;
        *list = NewBlock(block.data(), block.size());
        return *list ? LNOERROR : LERR_MEMORY;
    });
}

extern "C" LDSTATUS OSPathNetConstruct(const char *port, const char *server, const char *file, char *out,
                                       uint16_t size) {
    return Guarded([&]() -> LDSTATUS {
        if (!file || !out || size == 0) return LERR_BAD_ARG;
        out[0] = '\0';
        std::string s;
        // With a null or empty server the path is just file. Otherwise "srv" and "a.db" give
        // "srv::a.db".
        if (server && *server) {
            // A separator inside the server name would make it unclear where the server ends and
            // the file begins.
            if (strstr(server, "::")) return LERR_NAME_FORMAT;
            s = std::string(server) + "::";
        }
        s += file;
        return CopyOut(s, out, size, nullptr);
    });
}

// ---------------------------------------------------------------- character sets

namespace {
// Holds one iconv descriptor for each direction. One that could not be opened stays (iconv_t)-1,
// which is tested before use and before closing.
struct Converter {
    iconv_t toPlatform = (iconv_t)-1, toNative = (iconv_t)-1;
    Converter() {
        toPlatform = iconv_open("UTF-8", "CP932");
        toNative = iconv_open("CP932", "UTF-8");
    }
    ~Converter() {
        if (toPlatform != (iconv_t)-1) iconv_close(toPlatform);
        if (toNative != (iconv_t)-1) iconv_close(toNative);
    }
};
}  // namespace

// Returns the number of bytes written, or 0 for empty input and for failures. Output can be longer
// than input: a half-width katakana takes one byte in CP932 and three in UTF-8.
extern "C" uint32_t OSCharsetTranslate(uint16_t mode, const char *in, uint32_t inLen, char *out, uint32_t outSize) {
    return Guarded(uint32_t(0), [&]() -> uint32_t {
        if (!in || !out || outSize == 0 || inLen == 0) {
            if (out && outSize) out[0] = '\0';
            return 0;
        }
        if (mode != LCHARSET_TO_PLATFORM && mode != LCHARSET_TO_NATIVE) {
            out[0] = '\0';
            return 0;
        }
        // An iconv descriptor carries conversion state and must not be used by two threads at
        // once, so each thread opens its own pair on first use and closes it when it ends.
        thread_local Converter conv;
        iconv_t cd = mode == LCHARSET_TO_PLATFORM ? conv.toPlatform : conv.toNative;
        if (cd == (iconv_t)-1) {
            out[0] = '\0';
            return 0;
        }
        // Puts the descriptor back into its initial state, so an earlier conversion that failed
        // halfway has no influence on this one.
        iconv(cd, nullptr, nullptr, nullptr, nullptr);
        char *src = const_cast<char *>(in);
        size_t srcLeft = inLen;
        char *dst = out;
        size_t dstLeft = outSize;
        size_t r = iconv(cd, &src, &srcLeft, &dst, &dstLeft);
        // Covers input that cannot be converted, a character cut off at the end of the input and
        // an output buffer that is too small.
        if (r == (size_t)-1 || srcLeft != 0) {
            out[0] = '\0';  // no partial result
            return 0;
        }
        uint32_t len = uint32_t(outSize - dstLeft);
        // A result that fills the buffer exactly has no terminator, so callers must go by the
        // returned length.
        if (len < outSize) out[len] = '\0';
        return len;
    });
}

// ---------------------------------------------------------------- status texts

extern "C" uint16_t OSStatusText(LDSTATUS status, char *buf, uint16_t size) {
    return Guarded(uint16_t(0), [&]() -> uint16_t {
        const char *t;
        switch (status & LDSTATUS_MASK) {
        case LNOERROR: t = "No error"; break;
        case LERR_MEMORY: t = "Insufficient memory"; break;
        case LERR_BAD_HANDLE: t = "Invalid handle"; break;
        case LERR_BAD_ARG: t = "Invalid argument"; break;
        case LERR_BUFFER_TOO_SMALL: t = "The result does not fit the buffer"; break;
        case LERR_CONFIG: t = "The server configuration file is missing or malformed"; break;
        case LERR_INI_BADVALUE: t = "Invalid ini variable name or value"; break;
        case LERR_INI_WRITE: t = "The ini file could not be written"; break;
        case LERR_CHARSET: t = "The text cannot be converted between character sets"; break;
        case LERR_FILE_IO: t = "A file could not be read or written"; break;
        case LERR_FILE_TOO_LARGE: t = "The file is too large"; break;
        case LERR_NOTE_CONFLICT: t = "The document has been changed by another user since it was opened"; break;
        case LERR_NOTE_DELETED: t = "The document has been deleted since it was opened"; break;
        case LERR_NOTE_NOT_FOUND: t = "The document does not exist"; break;
        case LERR_ITEM_NOT_FOUND: t = "The item does not exist"; break;
        case LERR_NO_MORE_ITEMS: t = "No more items"; break;
        case LERR_ITEM_TYPE: t = "The item has the wrong data type"; break;
        case LERR_ITEM_TOO_LARGE: t = "The item is too large"; break;
        case LERR_DB_NOT_FOUND: t = "The database or folder does not exist"; break;
        case LERR_DB_BUSY: t = "The database is busy; the wait for it timed out"; break;
        case LERR_DB_CORRUPT: t = "The file is not a database or is damaged"; break;
        case LERR_DB_IO: t = "The database reported an error"; break;
        case LERR_BAD_PATH: t = "The database path is not allowed"; break;
        case LERR_NOT_A_DATABASE: t = "The path names a folder, not a database"; break;
        case LERR_OBJECT_NOT_FOUND: t = "The object does not exist"; break;
        case LERR_OBJECT_RANGE: t = "The object range is out of bounds"; break;
        case LERR_DB_FORKED: t = "The database was in use by the call that started this process"; break;
        case LERR_DISK_FULL: t = "The disk is full"; break;
        case LERR_DB_READONLY: t = "The database cannot be written: it, a file beside it or its folder is read-only"; break;
        case LERR_DB_FILE_IO: t = "The database file could not be opened, read or written"; break;
        case LERR_KEY_NOT_FOUND: t = "Entry not found in index"; break;
        case LERR_VIEW_NOT_FOUND: t = "The view or form does not exist"; break;
        case LERR_VIEW_FORMAT: t = "The view design is malformed"; break;
        case LERR_SERVER_DOWN: t = "The server is not responding"; break;
        case LERR_SERVER_UNKNOWN: t = "The server name is unknown"; break;
        case LERR_NAME_FORMAT: t = "The name is malformed"; break;
        default: t = "Unknown error"; break;
        }
        if (!buf || size == 0) return 0;
        size_t len = std::min<size_t>(strlen(t), size - 1u);
        memcpy(buf, t, len);
        buf[len] = '\0';
        return uint16_t(len);
    });
}

// ---------------------------------------------------------------- times

extern "C" LDSTATUS OSCurrentTime(LTIME *now) {
    return Guarded([&]() -> LDSTATUS {
        if (!now) return LERR_BAD_ARG;
        struct timespec ts;
        clock_gettime(CLOCK_REALTIME, &ts);
        // LTIME counts microseconds since 1970 in UTC, so the nanoseconds are divided by 1000.
        now->micros = int64_t(ts.tv_sec) * 1000000 + ts.tv_nsec / 1000;
        return LNOERROR;
    });
}

// zone is the standard offset in minutes east of UTC, with daylight saving time reported
// separately. At UTC+1 in summer tm_gmtoff is 7200, which gives 120 - 60 = 60 and dst 1.
extern "C" LDSTATUS OSZoneInfo(int16_t *zone, int16_t *dst) {
    return Guarded([&]() -> LDSTATUS {
        if (!zone || !dst) return LERR_BAD_ARG;
        time_t t = time(nullptr);
        struct tm lt;
        localtime_r(&t, &lt);
        *dst = lt.tm_isdst > 0 ? 1 : 0;
        *zone = int16_t(lt.tm_gmtoff / 60 - (*dst ? 60 : 0));
        return LNOERROR;
    });
}

// Days from 1970-01-01 to a Gregorian date, negative before it. 1970-01-01 itself is counted as
// year 1969, era 4, year 369 of the era and day 306, so 584388 + 135080 - 719468 = 0.
static int64_t DaysFromCivil(int64_t y, unsigned m, unsigned d) {
    // Years run from March here, so January and February belong to the year before and a leap day
    // falls at the very end.
    y -= m <= 2;
    // Division truncates toward zero, so 399 is subtracted from negative years to round down; yoe
    // then stays within 0 to 399.
    const int64_t era = (y >= 0 ? y : y - 399) / 400;
    const unsigned yoe = unsigned(y - era * 400);
    // March is month 0. The formula gives the days before each month: 0 for March, 31 for April,
    // 61 for May.
    const unsigned doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
    const unsigned doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    return era * 146097 + int64_t(doe) - 719468;
}

// Uses the zone and dst given in the parts, not the time zone of the process, so the result is the
// same on each machine.
extern "C" LDSTATUS TimeLocalToUniversal(const LTIMEPARTS *p, LTIME *out) {
    return Guarded([&]() -> LDSTATUS {
        if (!p || !out) return LERR_BAD_ARG;
        // Second 60 is let through for leap seconds and carries into the next minute. The day is
        // checked against 31 only, and the arithmetic carries 31 April over to 1 May.
        if (p->month < 1 || p->month > 12 || p->day < 1 || p->day > 31 || p->hour < 0 || p->hour > 23 ||
            p->minute < 0 || p->minute > 59 || p->second < 0 || p->second > 60 || p->millisecond < 0 ||
            p->millisecond > 999)
            return LERR_BAD_ARG;
        int64_t days = DaysFromCivil(p->year, unsigned(p->month), unsigned(p->day));
        int64_t secs = days * 86400 + p->hour * 3600 + p->minute * 60 + p->second;
        // The offset is east of UTC and therefore subtracted: 09:00 with zone 540 becomes 00:00
        // UTC, and with dst set another hour comes off.
        secs -= (int64_t(p->zone) + (p->dst ? 60 : 0)) * 60;
        out->micros = secs * 1000000 + int64_t(p->millisecond) * 1000;
        return LNOERROR;
    });
}

// Converts in the time zone of the process and also fills in zone and dst, so TimeLocalToUniversal
// can turn the parts back into the same instant, down to the millisecond, where the offset is a
// whole number of minutes.
extern "C" LDSTATUS TimeUniversalToLocal(const LTIME *t, LTIMEPARTS *p) {
    return Guarded([&]() -> LDSTATUS {
        if (!t || !p) return LERR_BAD_ARG;
        int64_t micros = t->micros;
        int64_t secs = micros / 1000000;
        int64_t rem = micros % 1000000;
        // Times before 1970 leave a negative remainder. For -1 microsecond, secs becomes -1 and
        // rem 999999, so the fraction counts forward from the earlier second.
        if (rem < 0) {
            rem += 1000000;
            --secs;
        }
        time_t tt = time_t(secs);
        struct tm lt;
        if (!localtime_r(&tt, &lt)) return LERR_BAD_ARG;
        p->year = int16_t(lt.tm_year + 1900);
        p->month = int16_t(lt.tm_mon + 1);
        p->day = int16_t(lt.tm_mday);
        p->hour = int16_t(lt.tm_hour);
        p->minute = int16_t(lt.tm_min);
        p->second = int16_t(lt.tm_sec);
        p->millisecond = int16_t(rem / 1000);
        p->dst = lt.tm_isdst > 0 ? 1 : 0;
        p->zone = int16_t(lt.tm_gmtoff / 60 - (p->dst ? 60 : 0));
        return LNOERROR;
    });
}

// Writes local time, as in "2024/03/05 09:07:00". That is 19 characters, so buf needs 20 bytes for
// a four-digit year.
extern "C" LDSTATUS TimeDateToText(const LTIME *t, char *buf, uint16_t size, uint16_t *len) {
    return Guarded([&]() -> LDSTATUS {
        if (len) *len = 0;
        if (!t || !buf || size == 0) return LERR_BAD_ARG;
        LTIMEPARTS p;
        if (LDSTATUS st = TimeUniversalToLocal(t, &p)) return st;
        char tmp[64];
        int n = snprintf(tmp, sizeof tmp, "%04d/%02d/%02d %02d:%02d:%02d", p.year, p.month, p.day, p.hour, p.minute,
                         p.second);
        return CopyOut(std::string(tmp, size_t(n)), buf, size, len);
    });
}

// ---------------------------------------------------------------- body records

extern "C" uint16_t OSStructLength(uint16_t type) {
    // Returns 0 for an unknown type, which OSStructWrite relies on to refuse it.
    return Guarded(uint16_t(0), [&]() -> uint16_t {
        switch (type) {
        case LREC_PARAGRAPH: return sizeof(LRECPARAGRAPH);
        case LREC_STYLEDEF: return sizeof(LRECSTYLEDEF);
        case LREC_STYLEREF: return sizeof(LRECSTYLEREF);
        case LREC_TEXTRUN: return sizeof(LRECTEXTRUN);
        case LREC_FIELD: return sizeof(LRECFIELD);
        default: return 0;
        }
    });
}

// OSStructWrite copies the structs byte for byte, so their size is the record format. A new field
// or changed padding stops the build here instead of altering what is written.
static_assert(sizeof(LRECPARAGRAPH) == 2 && sizeof(LRECSTYLEDEF) == 70 && sizeof(LRECSTYLEREF) == 4 &&
              sizeof(LRECTEXTRUN) == 8 && sizeof(LRECFIELD) == 36);
static_assert(__BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__, "records are written in host order");

// Appends one record and moves the cursor behind it: a paragraph and then a text run advance it by
// 2 + 8 = 10 bytes. No buffer size is passed in, so the caller must have made room. On an error
// the cursor stays where it was.
extern "C" LDSTATUS OSStructWrite(uint16_t type, const void *record, void **cursor) {
    return Guarded([&]() -> LDSTATUS {
        uint16_t len = OSStructLength(type);
        if (!len) return LERR_BAD_ARG;
        if (!record || !cursor || !*cursor) return LERR_BAD_ARG;
        // memcpy also works at odd positions, such as a text run that starts right after a
        // two-byte paragraph record.
        memcpy(*cursor, record, len);
        *cursor = static_cast<char *>(*cursor) + len;
        return LNOERROR;
    });
}
