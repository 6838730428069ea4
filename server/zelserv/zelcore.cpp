// Opening the server databases, key lookups and item texts.
#include "zelserv_int.h"
#include "zelcommon/sjis.h"

#include <cstdlib>
#include <cstring>
#include <vector>

namespace zelserv {

namespace {
constexpr size_t kServerBuffer = 100;  // "$QV_FormServer" and the network path
// Longest database path accepted, terminator not counted. A path within this limit can still be
// too long for the network path buffer and then fails at point 2.
constexpr size_t kPathMax = 255;
}  // namespace

// The server name is read from the settings on each call, so a change applies to the next open. On
// success the caller owns the handle and closes it with CloseDataBase. Trace points: 1 no server,
// 2 network path, 3 open failed, 4 server name too long, 5 path null or too long.
int16_t OpenDataBase(const char *path, LDBHANDLE *db) {
    static const char kName[] = "OpenDataBase";
    *db = 0;
    char server[kServerBuffer];
    uint16_t len = OSIniGetString("$QV_FormServer", server, sizeof server);
    if (len == 0) return Fail(kName, 1, ZELS_ENOSERVER);
    if (len >= sizeof server) {  // never cut into another server's name
        return Fail(kName, 4, ZELS_EARG);
    }
    if (!path) return Fail(kName, 5, ZELS_EARG);
    const char *use = path;
    // The match is exact and case-sensitive on the caller's path, so another spelling of the same
    // database is not redirected.
    if (!strcmp(path, ZELS_DEFS_PATH)) {
        if (const char *o = getenv("ZELDEFS")) use = o;
    } else if (!strcmp(path, ZELS_FNUM_PATH)) {
        if (const char *o = getenv("ZELFNUM")) use = o;
    }
    // Checked after the override is chosen, so that a value from the environment is bound by the
    // same limit.
    if (strlen(use) > kPathMax) return Fail(kName, 5, ZELS_EARG);
    char net[kServerBuffer];
    if (LDSTATUS st = OSPathNetConstruct(nullptr, server, use, net, sizeof net)) {
        ShowPlatformError(st, "OSPathNetConstruct");
        return Fail(kName, 2, ZELS_EPLATFORM);
    }
    LDSTATUS st = LDBDbOpen(net, db);
    if (st == LNOERROR) return ZELS_OK;
    int16_t rc = DbOpenFailure(st);
    // A server that is down is returned without a trace or a box, leaving the caller to react to
    // ZELS_EDOWN; other failures have already shown a box in DbOpenFailure.
    return rc == ZELS_EDOWN ? rc : Fail(kName, 3, rc);
}

int16_t DbOpenFailure(LDSTATUS st) {
    // The status is masked before comparing, because bits outside LDSTATUS_MASK would make a plain
    // comparison miss the code.
    if ((st & LDSTATUS_MASK) == LERR_SERVER_DOWN) return ZELS_EDOWN;
    ShowPlatformError(st, "LDBDbOpen");
    return ZELS_EPLATFORM;
}

int16_t CloseDataBase(LDBHANDLE db, const char *caption) { return DbHold(db).Close(caption); }

namespace {

// The lookup shared by FindNoteID and SearchNoteID; points[] are the trace
// numbers of: not found, find failed, read failed, no buffer.
int16_t Lookup(LCOLLHANDLE coll, const char *key, LNOTEID *id, const char *name, const int points[4]) {
    LCOLLPOS pos{};
    uint32_t matches = 0;
    LDSTATUS st = LIXFindByName(coll, key, 0, &pos, &matches);
    // An unknown key is an ordinary answer: it is traced but shows no box, unlike the platform
    // errors below.
    if ((st & LDSTATUS_MASK) == LERR_KEY_NOT_FOUND) return Fail(name, points[0], ZELS_ENOTFOUND);
    if (st) {
        ShowPlatformError(st, "LIXFindByName");
        return Fail(name, points[1], ZELS_EPLATFORM);
    }
    LMEMHANDLE buf = 0;
    uint32_t n = 0;
    uint16_t signal = 0;
    // Reading starts at the found position with a skip of 0, so the first entry returned is the
    // match itself. With several matches all their IDs are read, but only the first is used.
    st = LIXReadEntries(coll, &pos, LNAV_NEXT, 0, LNAV_NEXT, matches, LREAD_NOTEID, &buf, &n, &signal);
    if (st) {
        ShowPlatformError(st, "LIXReadEntries");
        return Fail(name, points[2], ZELS_EPLATFORM);
    }
    if (!buf || n == 0) {
        // A buffer can come back with no entries in it, and it still has to be freed.
        if (buf) OSHandleFree(buf);
        return Fail(name, points[3], ZELS_EPLATFORM);
    }
    // Only LREAD_NOTEID was requested, so the buffer begins directly with the first note ID. It
    // must be copied out before the handle is unlocked and freed.
    memcpy(id, OSHandleLock(buf), sizeof *id);
    OSHandleUnlock(buf);
    OSHandleFree(buf);
    return ZELS_OK;
}

}  // namespace

int16_t FindNoteID(LCOLLHANDLE coll, const char *key, LNOTEID *id) {
    static const int points[4] = {1, 2, 3, 4};
    *id = 0;
    if (!key) return ZELS_EARG;
    return Lookup(coll, key, id, "FindNoteID", points);
}

int16_t SearchNoteID(LDBHANDLE db, const char *view, const char *key, LNOTEID *id) {
    static const char kName[] = "SearchNoteID";
    // Points 1 and 2 belong to opening the view and the collection below, and 7 to closing it, so
    // the shared lookup gets 3 to 6.
    static const int points[4] = {3, 4, 5, 6};
    *id = 0;
    if (!view || !key) return ZELS_EARG;
    LNOTEID viewId;
    if (LDSTATUS st = LIXFindView(db, view, LNOTE_CLASS_VIEW, &viewId)) {
        ShowPlatformError(st, "LIXFindView");
        return Fail(kName, 1, ZELS_EPLATFORM);
    }
    CollHold coll;
    if (LDSTATUS st = LIXOpenCollection(db, viewId, 0, &coll.h)) {
        ShowPlatformError(st, "LIXOpenCollection");
        return Fail(kName, 2, ZELS_EPLATFORM);
    }
    int16_t rc = Lookup(coll.h, key, id, kName, points);
    // Closed explicitly so that a failure can be reported. An earlier lookup error keeps priority:
    // after "not found" the caller still gets ZELS_ENOTFOUND, with points 3 and 7 both traced.
    if (coll.Close()) return Fail(kName, 7, rc ? rc : int16_t(ZELS_EPLATFORM));
    return rc;
}

// Returns false with an empty result when the text cannot be converted or would exceed maxBytes;
// it never cuts. Empty input succeeds without calling the platform.
bool ToPlatform(const char *text, size_t len, std::string &out, size_t maxBytes) {
    out.clear();
    if (len == 0) return true;
    // Shift-JIS grows at most threefold in UTF-8.
    size_t room = std::min(maxBytes, len * 3) + 1;
    out.resize(room);
    uint32_t n = OSCharsetTranslate(LCHARSET_TO_PLATFORM, text, uint32_t(len), out.data(), uint32_t(room));
    // The input is not empty here, so a count of 0 can only mean a failed conversion.
    if (n == 0 || n > maxBytes) {
        out.clear();
        return false;
    }
    out.resize(n);
    return true;
}

bool ToNative(const char *text, size_t len, std::string &out, size_t maxBytes) {
    out.clear();
    if (len == 0) return true;
    size_t room = std::min(maxBytes, len) + 1;  // UTF-8 never shrinks into more Shift-JIS bytes
    out.resize(room);
    uint32_t n = OSCharsetTranslate(LCHARSET_TO_NATIVE, text, uint32_t(len), out.data(), uint32_t(room));
    if (n == 0 || n > maxBytes) {
        out.clear();
        return false;
    }
    out.resize(n);
    return true;
}

// Conversion comes first, so a text that is refused leaves the note as it was.
int16_t SetItemText(LNOTEHANDLE note, const char *name, const char *text) {
    if (!name || !text) return ZELS_EARG;
    std::string platform;
    if (!ToPlatform(text, strlen(text), platform)) {
        TraceFail("SetItemText", 1);
        return ZELS_EARG;
    }
    if (LDSTATUS st = LDBItemSetText(note, name, platform.data(), uint32_t(platform.size()))) {
        ShowPlatformError(st, "LDBItemSetText");
        return ZELS_EPLATFORM;
    }
    return ZELS_OK;
}

// Stores the bytes without charset conversion, so zero bytes and arbitrary data survive. Null data
// is accepted only together with a length of 0.
int16_t SetItemRaw(LNOTEHANDLE note, const char *name, const void *data, uint32_t len, bool summary) {
    if (!name || (!data && len)) return ZELS_EARG;
    LDSTATUS st = LDBItemSetTextFlagged(note, name, static_cast<const char *>(data), len, summary ? LITEM_SUMMARY : 0);
    if (st) {
        ShowPlatformError(st, "LDBItemSetText");
        return ZELS_EPLATFORM;
    }
    return ZELS_OK;
}

int16_t GetItemText(LNOTEHANDLE note, const char *name, char *out, size_t outSize) {
    if (!name || !out || outSize == 0) return ZELS_EARG;
    out[0] = '\0';
    uint32_t valueLen = 0;
    if (LDBItemInfo(note, name, nullptr, nullptr, nullptr, &valueLen) != LNOERROR) return ZELS_ENOITEM;
    // The whole stored text, however long, so that no character is split here.
    std::vector<char> buf(valueLen + 1);
    uint32_t len = LDBItemGetText(note, name, buf.data(), uint32_t(buf.size()));
    std::string native;
    if (!ToNative(buf.data(), len, native)) {
        ShowPlatformError(LERR_CHARSET, "OSCharsetTranslate");
        return ZELS_EPLATFORM;
    }
    // One byte is reserved for the terminator, and the cut falls back to a character boundary. For
    // "a" plus a double-byte character and outSize 3, two bytes are available but only one is
    // kept.
    size_t keep = zelcommon::sjisCutLength(native.data(), native.size(), outSize - 1);
    memcpy(out, native.data(), keep);
    out[keep] = '\0';
    return ZELS_OK;
}

}  // namespace zelserv
