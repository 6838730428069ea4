// Form numbers: single numbers and reserved blocks per form ID, kept in the
// numbering document of the form ID.  A stored number format is never handed
// to printf: it is parsed into prefix, one decimal field and suffix, and the
// number is put together from those parts.
#include "numbering_int.h"

#include <cstring>
#include <limits>

namespace zelserv {

namespace {

// An empty string passes, so callers that need a value must test for emptiness themselves.
bool AllDigits(const char *s) {
    for (; *s; ++s)
        if (*s < '0' || *s > '9') return false;
    return true;
}

// From/To: 1-10 decimal digits within the signed 32-bit range.
bool ReadBound(const char *text, int64_t *value) {
    size_t len = strlen(text);
    // Ten digits give at most 9999999999, far inside int64_t, so the loop below can't overflow and
    // one range test after it is enough. "2147483647" is accepted and "2147483648" is not. A sign
    // or blank counts as a non-digit, so no bound is negative.
    if (len == 0 || len > 10 || !AllDigits(text)) return false;
    int64_t v = 0;
    for (const char *p = text; *p; ++p) v = v * 10 + (*p - '0');
    if (v > std::numeric_limits<int32_t>::max()) return false;
    *value = v;
    return true;
}

// Counts by repeated division, starting at 1 so that 0 has one digit; 99999 gives 5. Meant for
// values of 0 or more: a negative one would come out as 1.
int DecimalDigits(int64_t v) {
    int n = 1;
    while (v >= 10) {
        v /= 10;
        ++n;
    }
    return n;
}

// The checks shared by the single issue and the block: the pattern, the
// range, and the value that follows last.  name is the step's trace name.
int16_t NextValue(const char *name, const NumberSettings &s, const char *serverId, const char *last,
                  NumberPattern *pattern, int64_t *from, int64_t *to, int64_t *next) {
    // The pattern has to be built first: its width limits To below, and its head length tells
    // ParseCurrentNumber where the field of last begins.
    if (BuildNumberFormat(s.format, s.insertPos, serverId, pattern)) return ZELS_ENUMBERING;
    // An empty From or To gets through this test. Empty From is then traced as point 1, while
    // empty To is turned down by ReadBound.
    if (!AllDigits(s.from) || !AllDigits(s.to)) return ZELS_ENUMBERING;
    if (!s.from[0]) return Fail(name, 1, ZELS_ENUMBERING);
    if (!ReadBound(s.from, from) || !ReadBound(s.to, to)) return ZELS_ENUMBERING;
    // An empty range would hand out From for ever; a To wider than the field
    // could not be read back from the number.
    if (*from > *to) return Fail(name, 3, ZELS_ENUMBERING);
    // With "%05ld" a To of 99999 fits and 100000 is refused. This keeps issued values within the
    // field, so the field has exactly width characters whenever the next request reads it by
    // position.
    if (DecimalDigits(*to) > pattern->width) return Fail(name, 4, ZELS_ENUMBERING);
    // No number has been issued yet, so the series opens with From itself, not From + 1.
    if (!last[0]) {
        *next = *from;
        return ZELS_OK;
    }
    int64_t v;
    // v is at most 2147483647 here, so v + 1 still fits int64_t. The result may lie outside
    // From..To; each caller decides what that means.
    if (ParseCurrentNumber(last, *pattern, &v)) return Fail(name, 2, ZELS_ENUMBERING);
    *next = v + 1;
    return ZELS_OK;
}

}  // namespace

// Splits format at its '%' and puts the server ID into one of the fixed parts. "A-%05ld" with
// position "1" and server ID "SRV01" gives head "A-SRV01", width 5, pad '0' and an empty tail.
// *out is assigned only on success, so a refused format leaves it as it was.
int16_t BuildNumberFormat(const char *format, const char *insertPos, const char *serverId, NumberPattern *out) {
    const char *pct = strchr(format, '%');
    if (!pct) return ZELS_ENUMBERING;
    const char *p = pct + 1;
    const char *digits = p;
    while (*p >= '0' && *p <= '9') ++p;
    size_t ndigits = size_t(p - digits);
    // The width is required, so "%ld" is refused. Three digits at most keep the int sum below
    // 1000. The tests run left to right, so p[1] is read only when p[0] is 'l' and the terminating
    // NUL is not passed.
    if (ndigits == 0 || ndigits > 3 || p[0] != 'l' || p[1] != 'd') return ZELS_ENUMBERING;
    int width = 0;
    for (const char *d = digits; d < p; ++d) width = width * 10 + (*d - '0');
    // A lone "0", as in "%0ld", ends up as width 0 and is refused here.
    if (width < 1 || size_t(width) > kNumberMax) return ZELS_ENUMBERING;
    const char *tail = p + 2;
    // text() goes out to callers as a pattern with a single conversion; another '%' in the suffix
    // or server ID would add a second one.
    if (strchr(tail, '%') || strchr(serverId, '%')) return ZELS_ENUMBERING;

    NumberPattern r;
    r.conversion.assign(pct, tail);
    r.width = width;
    // The first digit chooses the padding: "%05ld" fills with zeros and "%5ld" with blanks, both
    // five wide.
    r.pad = digits[0] == '0' ? '0' : ' ';
    std::string prefix(format, pct), suffix(tail);
    // For "A-%05ld-X" and "SRV01", '0' gives "SRV01A-%05ld-X", '1' gives "A-SRV01%05ld-X" and '2'
    // gives "A-%05ld-XSRV01". An empty position falls to the default and is refused.
    switch (insertPos[0]) {
    case '0':
        r.head = serverId + prefix;
        r.tail = suffix;
        break;
    case '1':
        r.head = prefix + serverId;
        r.tail = suffix;
        break;
    case '2':
        r.head = prefix;
        r.tail = suffix + serverId;
        break;
    default: return ZELS_ENUMBERING;
    }
    // This limits the pattern, not the number, which can be longer: "%010ld" takes six characters,
    // its field ten. FormatNumber therefore checks the finished number again.
    if (r.text().size() > kNumberMax) return ZELS_ENUMBERING;
    *out = std::move(r);
    return ZELS_OK;
}

// Skips as many characters as head has and reads exactly width more. With head "A-SRV01" and width
// 5, "A-SRV0100042" yields 42. Neither the head's characters nor the tail is compared, so only
// their positions matter.
int16_t ParseCurrentNumber(const char *last, const NumberPattern &pattern, int64_t *value) {
    size_t at = pattern.head.size();
    size_t width = size_t(pattern.width);
    // Must come before the field is touched: it ensures that all width characters exist in last.
    if (strlen(last) < at + width) return ZELS_ENUMBERING;
    const char *field = last + at;
    size_t i = 0;
    while (i < width && field[i] == ' ') ++i;  // a blank-padded field
    // A field of blanks alone holds no value and is refused instead of being read as 0.
    if (i == width) return ZELS_ENUMBERING;
    // Numbers are signed 32-bit values: a stored one past that range was
    // never issued, and reading it on could overflow.
    int64_t v = 0;
    for (; i < width; ++i) {
        if (field[i] < '0' || field[i] > '9') return ZELS_ENUMBERING;
        v = v * 10 + (field[i] - '0');
        // Tested after every digit, so v is at most 2147483647 before each multiplication, even
        // for a field of 19 digits.
        if (v > std::numeric_limits<int32_t>::max()) return ZELS_ENUMBERING;
    }
    *value = v;
    return ZELS_OK;
}

// Pads on the left up to width: 42 becomes "00042" for "%05ld" and "   42" for "%5ld". Longer
// digits are not cut, so callers keep value at or below To, which NextValue has checked against
// the width. On false, out is untouched.
bool FormatNumber(const NumberPattern &pattern, int64_t value, char out[20]) {
    std::string digits = std::to_string(value);
    if (digits.size() < size_t(pattern.width)) digits.insert(0, size_t(pattern.width) - digits.size(), pattern.pad);
    std::string number = pattern.head + digits + pattern.tail;
    if (number.size() > kNumberMax) return false;
    // The extra byte is the NUL; with kNumberMax at 19 this fills at most the 20 bytes of out.
    memcpy(out, number.c_str(), number.size() + 1);
    return true;
}

int16_t CreateNewFormNumber(const NumberSettings &s, const char *serverId, const char *last, char out[20]) {
    NumberPattern pattern;
    int64_t from, to, n;
    if (int16_t rc = NextValue("CreateNewFormNumber", s, serverId, last, &pattern, &from, &to, &n)) return rc;
    // With From 1 and To 999, a last value of 999 gives 1000 and so 1 again. The lower test
    // matters when From was raised after numbers had been issued: last 5 with From 100 continues
    // at 100.
    if (n < from || n > to) n = from;  // past To the counter starts again at From
    return FormatNumber(pattern, n, out) ? int16_t(ZELS_OK) : int16_t(ZELS_ENUMBERING);
}

int16_t CreateNewFormNumberExt(const NumberSettings &s, const char *serverId, const char *last, int32_t count,
                               char pattern[20], int32_t *first, int32_t *lastValue, char current[20]) {
    if (count <= 0) return ZELS_EARG;
    NumberPattern p;
    int64_t from, to, n;
    if (int16_t rc = NextValue("CreateNewFormNumberExt", s, serverId, last, &p, &from, &to, &n)) return rc;
    // Only the lower side is corrected. A next value beyond To stays there and ends in
    // ZELS_EEXHAUSTED below, where the single issue would start over.
    if (n < from) n = from;
    int64_t end = n + int64_t(count) - 1;  // wide: never wraps past 32 bits
    // With From 1, To 999 and last value 10, a count of 5 reserves 11 to 15. After 997 the same
    // count would end at 1002 and is refused whole; no shorter block is offered. Since end is at
    // most To, the int32_t casts below lose nothing.
    if (end > to) return ZELS_EEXHAUSTED;  // a block never wraps
    // current carries the last value of the block, so the next request, single or block, continues
    // after the whole block.
    if (!FormatNumber(p, end, current)) return ZELS_ENUMBERING;
    std::string text = p.text();
    memcpy(pattern, text.c_str(), text.size() + 1);
    *first = int32_t(n);
    *lastValue = int32_t(end);
    return ZELS_OK;
}

int16_t SetNumberingItems(LNOTEHANDLE note, const char *formId, const NumberSettings &s, const char *name,
                          int firstPoint) {
    // The order fixes the trace points: each item's point is firstPoint plus its index, so
    // inserting or moving an entry renumbers the failures. The server ID starts empty and is
    // filled in by Issue with the first number.
    const char *items[][2] = {{"_QVFormID", formId},     {"_QVCurrent", ""},    {"_QVNumberFormat", s.format},
                              {"_QVNumberFrom", s.from}, {"_QVNumberTo", s.to}, {"_QVInsertPos", s.insertPos},
                              {"_QVServerID", ""}};
    int point = firstPoint;
    for (auto &item : items) {
        if (int16_t rc = SetItemText(note, item[0], item[1])) return Fail(name, point, rc);
        ++point;
    }
    return ZELS_OK;
}

int16_t AddNoteInSaiban2(LDBHANDLE db, const char *formId, const NumberSettings &s, LNOTEID *id) {
    static const char kName[] = "AddNoteInSaiban2";
    NoteHold note;
    if (LDSTATUS st = LDBNoteCreate(db, &note.h)) {
        ShowPlatformError(st, "LDBNoteCreate");
        return Fail(kName, 1, ZELS_EPLATFORM);
    }
    // Seven items from point 2 take points 2 to 8, which is why the save below is 9.
    if (int16_t rc = SetNumberingItems(note.h, formId, s, kName, 2)) return rc;
    if (LDSTATUS st = LDBNoteUpdate(note.h, 0)) {
        ShowPlatformError(st, "LDBNoteUpdate");
        return Fail(kName, 9, ZELS_EPLATFORM);
    }
    if (LDSTATUS st = LDBNoteQuery(note.h, LNOTE_ID, id)) {
        ShowPlatformError(st, "LDBNoteQuery");
        return Fail(kName, 10, ZELS_EPLATFORM);
    }
    if (note.Close()) return Fail(kName, 11, ZELS_EPLATFORM);
    return ZELS_OK;
}

}  // namespace zelserv

using namespace zelserv;

namespace {

constexpr char kIssueName[] = "ZELGetInvoiceNumber";

// The numbering document of formId, created from the definition's settings
// when there is none.  Two first requests may each create one: the lowest
// note id is the form's, and the other request removes its own.
int16_t FindOrCreateNumbering(LDBHANDLE db, const char *formId, LNOTEID *id) {
    // Trace points of the four steps in LookupNumbering. The gaps 6 and 7 belong to reading the
    // definition and creating the document below.
    static const int points[4] = {4, 5, 8, 9};
    int16_t rc = LookupNumbering(db, formId, id, kIssueName, points);
    // Success leaves here too; only "not found" goes on to create a document.
    if (rc != ZELS_ENOTFOUND) return rc;
    NumberSettings s;
    if ((rc = ZELGETNUMBERFORMAT(formId, s.format, s.from, s.to, s.insertPos))) return Fail(kIssueName, 6, rc);
    LNOTEID mine;
    if ((rc = AddNoteInSaiban2(db, formId, s, &mine))) return Fail(kIssueName, 7, rc);
    // Looked up again only after this request's own document is saved, so *id may name another
    // request's. If two requests saved ids 10 and 14, both continue with 10 and the second deletes
    // 14.
    if ((rc = SearchNoteID(db, kNumbersView, formId, id))) return Fail(kIssueName, 24, rc);
    if (*id != mine) {
        if (LDSTATUS st = LDBNoteDelete(db, mine, 0)) {
            ShowPlatformError(st, "LDBNoteDelete");
            TraceFail(kIssueName, 25);  // harmless: lookups take the lowest id
        }
    }
    return ZELS_OK;
}

// Result of one Issue call. The exports copy from it only after Issue has returned ZELS_OK, so a
// failed request does not write to the caller's buffers, even if a block was already computed.
struct Issued {
    char number[20] = "";   // single issue
    char pattern[20] = "";  // block
    int32_t first = 0, last = 0;
};

// One single number (count 0) or a block of count values.
int16_t Issue(const char *formId, int32_t count, Issued *out) {
    const char *name = kIssueName;
    if (strlen(formId) < 8) return Fail(name, 2, ZELS_EARG);
    DbHold db;
    if (int16_t rc = OpenDataBase(ZELS_FNUM_PATH, &db.h)) return Fail(name, 3, rc);
    LNOTEID id;
    if (int16_t rc = FindOrCreateNumbering(db.h, formId, &id)) return rc;
    RetryPause pause;
    // Each round reopens the document and reads counter and settings afresh, so a retry counts on
    // from what the other request saved. The note id stays the same. The loop is left by break
    // after a save or by return on failure.
    for (int attempt = 1;; ++attempt) {
        // Taken before the document is opened and declared before note: on the return paths note
        // is destroyed first, and the turn is given up only after that.
        auto turn = CounterTurn();
        NoteHold note;
        if (LDSTATUS st = LDBNoteOpen(db.h, id, 0, &note.h)) {
            ShowPlatformError(st, "LDBNoteOpen");
            return Fail(name, 10, ZELS_EPLATFORM);
        }
        char serverId[6];
        if (int16_t rc = GetItemText(note.h, "_QVServerID", serverId, sizeof serverId)) return Fail(name, 11, rc);
        // First issue from this document: the server ID is stored along with the counter by the
        // single update below. Later requests use the stored ID, and if the save is lost, the next
        // round reads whatever the other request stored.
        if (!serverId[0]) {
            if (int16_t rc = ZELGETSERVERID(serverId)) return Fail(name, 12, rc);
            if (int16_t rc = SetItemText(note.h, "_QVServerID", serverId)) return Fail(name, 13, rc);
        }
        char current[20];
        NumberSettings s;
        struct {
            const char *item;
            char *buf;
            size_t size;
        } reads[] = {
            {"_QVCurrent", current, sizeof current},           {"_QVNumberFormat", s.format, sizeof s.format},
            {"_QVNumberFrom", s.from, sizeof s.from},          {"_QVNumberTo", s.to, sizeof s.to},
            {"_QVInsertPos", s.insertPos, sizeof s.insertPos},
        };
        // Five reads take points 14 to 18, in the order of the table; 19 is the calculation.
        int point = 14;
        for (auto &r : reads) {
            if (int16_t rc = GetItemText(note.h, r.item, r.buf, r.size)) return Fail(name, point, rc);
            ++point;
        }
        char next[20];
        // Either way next is the text to store in "_QVCurrent". A block also fills pattern, first
        // and last in *out, which a retry simply overwrites.
        int16_t rc = count == 0 ? CreateNewFormNumber(s, serverId, current, next)
                                : CreateNewFormNumberExt(s, serverId, current, count, out->pattern, &out->first,
                                                         &out->last, next);
        if (rc) return Fail(name, 19, rc);
        if ((rc = SetItemText(note.h, "_QVCurrent", next))) return Fail(name, 20, rc);
        if (LDSTATUS st = LDBNoteUpdate(note.h, 0)) {
            // Closed by hand because on the retry path the turn is released before note goes out
            // of scope.
            note.CloseQuietly();
            // With kAttempts at 3, conflicts on attempts 1 and 2 are retried; one on attempt 3 is
            // reported like other update errors.
            if (st == LERR_NOTE_CONFLICT && attempt < kAttempts) {
                // Released before the pause, so that other threads can use the counter while this
                // request waits.
                turn.unlock();
                pause.Lost(attempt);
                continue;
            }
            ShowPlatformError(st, "LDBNoteUpdate");
            return Fail(name, 21, ZELS_EPLATFORM);
        }
        // Saved: the number is taken, so it is handed out even if a close fails.
        if (note.Close()) TraceFail(name, 22);
        if (count == 0) memcpy(out->number, next, sizeof next);
        break;
    }
    if (db.Close()) TraceFail(name, 23);
    return ZELS_OK;
}

}  // namespace

// number needs room for 20 bytes: up to kNumberMax characters and the NUL. Only the string and its
// NUL are written.
extern "C" int16_t ZELGETINVOICENUMBER(const char *formId, char *number) {
    static const char kName[] = "ZELGetInvoiceNumber";
    return Guarded([&]() -> int16_t {
        TraceStart(kName);
        if (!formId || !number) return Fail(kName, 1, ZELS_EARG);
        Trace("FormID [%s]", formId);
        Issued r;
        if (int16_t rc = Issue(formId, 0, &r)) return rc;
        memcpy(number, r.number, strlen(r.number) + 1);
        Trace("Number [%s]", number);
        TraceEnd(kName);
        return ZELS_OK;
    });
}

// Reserves count consecutive values with a single save. The caller makes the numbers itself:
// pattern "A-SRV01%05ld" with first 11 and last 15 stands for "A-SRV0100011" to "A-SRV0100015".
// pattern needs up to 20 bytes.
extern "C" int16_t ZELGETINVOICENUMBEREXT(const char *formId, int32_t count, char *pattern, int32_t *first,
                                          int32_t *last) {
    static const char kName[] = "ZELGetInvoiceNumberExt";
    return Guarded([&]() -> int16_t {
        TraceStart(kName);
        // A count of 0 must not reach Issue, where it means a single number.
        if (!formId || !pattern || !first || !last || count <= 0) return Fail(kIssueName, 1, ZELS_EARG);
        Trace("FormID [%s]", formId);
        Issued r;
        if (int16_t rc = Issue(formId, count, &r)) return rc;
        memcpy(pattern, r.pattern, strlen(r.pattern) + 1);
        *first = r.first;
        *last = r.last;
        Trace("Pattern [%s], First [%ld], Last [%ld]", pattern, long(*first), long(*last));
        TraceEnd(kName);
        return ZELS_OK;
    });
}

extern "C" int16_t ZELGETNUMBERFORMAT(const char *formId, char *format, char *from, char *to, char *insertPos) {
    static const char kName[] = "ZELGetNumberFormat";
    return Guarded([&]() -> int16_t {
        TraceStart(kName);
        if (!formId || !format || !from || !to || !insertPos) return Fail(kName, 1, ZELS_EARG);
        Trace("FormID [%s]", formId);
        if (strlen(formId) < 8) return Fail(kName, 2, ZELS_EARG);
        DbHold db;
        if (int16_t rc = OpenDataBase(ZELS_DEFS_PATH, &db.h)) return Fail(kName, 3, rc);
        LNOTEID viewId;
        if (LDSTATUS st = LIXFindView(db.h, "$QVDefsByFormID", LNOTE_CLASS_VIEW, &viewId)) {
            ShowPlatformError(st, "LIXFindView");
            return Fail(kName, 4, ZELS_EPLATFORM);
        }
        CollHold coll;
        if (LDSTATUS st = LIXOpenCollection(db.h, viewId, 0, &coll.h)) {
            ShowPlatformError(st, "LIXOpenCollection");
            return Fail(kName, 5, ZELS_EPLATFORM);
        }
        LCOLLPOS pos{};
        uint32_t matches = 0;
        LDSTATUS st = LIXFindByName(coll.h, formId, 0, &pos, &matches);
        // From here to the closing of the collection, failures are noted in point and rc instead
        // of returned, so that all paths close the collection before the one Fail below.
        int point = 0;
        int16_t rc = ZELS_OK;
        LNOTEID id = 0;
        if ((st & LDSTATUS_MASK) == LERR_KEY_NOT_FOUND) {
            point = 6;
            rc = ZELS_ENOTFOUND;
        } else if (st) {
            ShowPlatformError(st, "LIXFindByName");
            point = 7;
            rc = ZELS_EPLATFORM;
        } else {
            LMEMHANDLE buf = 0;
            uint32_t n = 0;
            uint16_t signal = 0;
            // Reads one entry at the position the lookup found, with the note id as the only data
            // asked for, so the buffer begins with that id.
            st = LIXReadEntries(coll.h, &pos, LNAV_NEXT, 0, LNAV_NEXT, 1, LREAD_NOTEID, &buf, &n, &signal);
            if (st) {
                ShowPlatformError(st, "LIXReadEntries");
                point = 8;
                rc = ZELS_EPLATFORM;
            } else if (!buf || n == 0) {
                point = 9;
                rc = ZELS_EPLATFORM;
            } else {
                memcpy(&id, OSHandleLock(buf), sizeof id);
                OSHandleUnlock(buf);
            }
            // Outside the branches, so a buffer is freed also when the read failed or returned no
            // entries.
            if (buf) OSHandleFree(buf);
        }
        // A failed close counts only if nothing failed earlier; otherwise the first failure keeps
        // its point and code.
        if (coll.Close() && !rc) {
            point = 10;
            rc = ZELS_EPLATFORM;
        }
        if (rc) return Fail(kName, point, rc);

        NoteHold note;
        if ((st = LDBNoteOpen(db.h, id, 0, &note.h))) {
            ShowPlatformError(st, "LDBNoteOpen");
            return Fail(kName, 11, ZELS_EPLATFORM);
        }
        NumberSettings s;
        struct {
            const char *item;
            char *buf;
            size_t size;
        } reads[] = {
            {"_QVNumberFormat", s.format, sizeof s.format},
            {"_QVNumberFrom", s.from, sizeof s.from},
            {"_QVNumberTo", s.to, sizeof s.to},
            {"_QVInsertPos", s.insertPos, sizeof s.insertPos},
        };
        // Four reads take points 12 to 15; the closes that follow are 16 and 17.
        point = 12;
        for (auto &r : reads) {
            if ((rc = GetItemText(note.h, r.item, r.buf, r.size))) return Fail(kName, point, rc);
            ++point;
        }
        // Both closes come before the results are copied out, so a failed close leaves the
        // caller's buffers unchanged. Issue differs: there the number is already saved, and a
        // failed close is only traced.
        if (note.Close()) return Fail(kName, 16, ZELS_EPLATFORM);
        if (db.Close("LDBDbOpen")) return Fail(kName, 17, ZELS_EPLATFORM);
        // Whole arrays are copied, not just the strings, so the caller must supply the full sizes
        // of NumberSettings: 20 bytes for format, 11 each for from and to, and 3 for insertPos.
        memcpy(format, s.format, sizeof s.format);
        memcpy(from, s.from, sizeof s.from);
        memcpy(to, s.to, sizeof s.to);
        memcpy(insertPos, s.insertPos, sizeof s.insertPos);
        Trace("RETURN: Format [%s], Form [%s], To [%s], Pos [%s]", format, from, to, insertPos);
        TraceEnd(kName);
        return ZELS_OK;
    });
}

extern "C" int16_t ZELSETNUMBERFORMAT(const char *formId, const char *format, const char *from, const char *to,
                                      const char *insertPos) {
    static const char kName[] = "ZELSetNumberFormat";
    return Guarded([&]() -> int16_t {
        TraceStart(kName);
        TraceEnd(kName);
        return ZELS_OK;
    });
}
