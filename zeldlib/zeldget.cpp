// Definition file reader: loads an FMD file, indexes its records and fills
// caller-owned records from them.
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <new>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <unordered_map>
#include <utility>

#include "fmdtable.h"
#include "zeldint.h"
#include "zeldlib.h"
#include "zelcommon/regularfile.h"

namespace zeld {

// Compacts in place: out stays at or below i, so a write cannot reach a byte that is still to be
// read. The six bytes a, CR, LF, b, 0x1A, c give length 3: a, LF, b. A CR without an LF behind it
// is kept. Bytes from the returned length on are leftovers, so the caller has to set its own
// terminator.
size_t decodeText(char *data, size_t len) {
    size_t out = 0;
    for (size_t i = 0; i < len; ++i) {
        char c = data[i];
        if (c == '\x1A') break;
        if (c == '\r' && i + 1 < len && data[i + 1] == '\n') continue;
        data[out++] = c;
    }
    return out;
}

int16_t buildIndex(const char *data, size_t len, Index &index) {
    index.entries.clear();
    index.fieldPos.clear();
    // Header members that the reader adds up over records.
    long tenkiFld = 0, initial = 0, autoAction = 0, control = 0, mandatory = 0, optional = 0;
    auto skip = [&](size_t p) {
        size_t n = std::strlen(data + p) + 1;
        return p + n < len ? p + n : len;
    };
    size_t pos = 0;
    while (len > 0 && pos < len - 1) {
        Entry e{};
        e.pos = uint32_t(pos);
        e.code = parseShort(data + pos);
        size_t p = skip(pos);
        long count = p < len ? parseLong(data + p) : 0;
        if (count > kMaxCount) return ZELD_ETOOLARGE;
        if (count < 0) count = 0;
        e.count = int16_t(count);
        p = skip(p);
        e.firstField = uint32_t(index.fieldPos.size());
        for (long k = 0; k < count && p < len; ++k) {
            index.fieldPos.push_back(uint32_t(p));
            p = skip(p);
        }
        e.numFields = uint32_t(index.fieldPos.size()) - e.firstField;
        switch (e.code) {
        case fmd::kTenkiField.code: tenkiFld += 1; break;
        case fmd::kField.code: initial += fmd::tailOf(count, fmd::kField); break;
        case fmd::kAction.code: autoAction += 1; break;
        case fmd::kRoute.code: control += 1; break;
        case fmd::kMandatory.code: mandatory += fmd::tailOf(count, fmd::kMandatory); break;
        case fmd::kOptional.code: optional += fmd::tailOf(count, fmd::kOptional); break;
        default: break;
        }
        if (tenkiFld > kMaxCount || initial > kMaxCount || autoAction > kMaxCount || control > kMaxCount ||
            mandatory > kMaxCount || optional > kMaxCount)
            return ZELD_ETOOLARGE;
        index.entries.push_back(e);
        pos = p;
    }
    return ZELD_OK;
}

}  // namespace zeld

namespace {

namespace fmd = zeld::fmd;
using zeld::Entry;
using zeld::fill;
using zeld::fillPad;
using zeld::parseShort;

// Module name that fail hands to setError along with the line number.
const char kModule[] = "..\\zeldget.c";

// Item kinds and the sections they stand in.
enum Kind { kField, kNode, kProgram, kPerson, kAuto, kTenkiNode, kTenkiFld, kLayout, kControl, kCondition, kKinds };
struct KindCodes {
    int16_t open, item, close;  // open -1: items anywhere in the file
};
constexpr KindCodes in(const fmd::Section &s, const fmd::Record &r) { return {s.open, r.code, s.close}; }
constexpr KindCodes kCodes[kKinds] = {
    in(fmd::kFields, fmd::kField),         in(fmd::kNodes, fmd::kNode),     in(fmd::kPrograms, fmd::kProgram),
    in(fmd::kPersons, fmd::kPerson),       in(fmd::kPersons, fmd::kAction), in(fmd::kTenki, fmd::kTenkiNode),
    in(fmd::kTenki, fmd::kTenkiField),     {-1, fmd::kLayout.code, -1},     in(fmd::kRoutes, fmd::kRoute),
    in(fmd::kConditions, fmd::kCondition),
};

// A route's name and ID, as its field lists and condition name it.
using RouteKey = std::pair<std::string, int16_t>;
// The standard library has no hash for pairs. Equal keys hash alike because both parts are taken
// from the key itself; the cast to 16 bits unsigned keeps a negative ID from being sign-extended.
struct RouteKeyHash {
    size_t operator()(const RouteKey &k) const {
        return std::hash<std::string>()(k.first) * 31u + size_t(uint16_t(k.second));
    }
};

// What the scan of the route section finds for one route key.
struct Companions {
    int16_t mandatoryCount = 0;
    int16_t optionalCount = 0;
    long event = -1;      // entry of the first matching condition, which ends the scan
    long mandatory = -1;  // entry of the first matching mandatory list
    long optional = -1;   // entry of the first matching optional list
};

struct ReadState {
    std::vector<char> data;  // delimiters replaced by NUL, one NUL past the end
    size_t len = 0;
    zeld::Index index;
    long sectionStart[fmd::kIndexedSections] = {-1, -1, -1, -1, -1, -1, -1, -1, -1, -1};  // by code / 10
    std::vector<uint32_t> items[kKinds];                    // entry numbers of each kind's items
    long endNodes = -1;                                     // the first record 01
    std::unordered_map<std::string, uint32_t> fieldByName;  // first record 31 of a name
    std::unordered_map<RouteKey, Companions, RouteKeyHash> routes;
};

// The one open definition, or null when nothing is loaded. The request functions treat null as a
// definition without items.
ReadState *state = nullptr;

void release() {
    delete state;
    state = nullptr;
}

// Text of data field k, counted from 0, or an empty text when the record has fewer fields. The
// entry must come from the current state. The pointer leads into its data and dies with release.
const char *field(const Entry &e, uint32_t k) {
    if (k >= e.numFields) return "";
    return state->data.data() + state->index.fieldPos[e.firstField + k];
}

// An absent or empty field gives 0, as parseShort does for an empty text.
int16_t intField(const Entry &e, uint32_t k) { return parseShort(field(e, k)); }

// Entry number of the section's opening record, or -1 when nothing is loaded, the kind has no
// section or the file lacks it. Code 70 looks in slot 7.
long sectionOf(int16_t openCode) {
    if (!state || openCode < 0) return -1;
    return state->sectionStart[openCode / 10];
}

// Lists each kind's entries in file order, so that item() can answer request n by position without
// scanning again. It needs sectionStart to be filled already.
void collectItems() {
    auto &entries = state->index.entries;
    for (int k = 0; k < kKinds; ++k) {
        const KindCodes &c = kCodes[k];
        auto &list = state->items[k];
        // Layout records have no opening code to start from, so the whole file is searched for
        // them.
        if (c.open < 0) {
            for (size_t i = 0; i < entries.size(); ++i)
                if (entries[i].code == c.item) list.push_back(uint32_t(i));
            continue;
        }
        long start = sectionOf(c.open);
        if (start < 0) continue;
        // Starts behind the opening record and ends at the closing code. A section without its
        // closing record runs on to the end of the file.
        for (size_t i = size_t(start) + 1; i < entries.size(); ++i) {
            if (entries[i].code == c.close) break;
            if (entries[i].code == c.item) list.push_back(uint32_t(i));
        }
    }
}

// Lookups of the keyed requests, equal to scanning the sections in order.
void collectKeys() {
    const auto &entries = state->index.entries;
    for (size_t i = 0; i < entries.size() && state->endNodes < 0; ++i)
        if (entries[i].code == fmd::kEndNodes.code) state->endNodes = long(i);
    for (uint32_t i : state->items[kField]) state->fieldByName.emplace(field(entries[i], 0), i);
    long start = sectionOf(fmd::kRoutes.open);
    if (start < 0) return;
    for (size_t k = size_t(start) + 1; k < entries.size(); ++k) {
        const Entry &e = entries[k];
        if (e.code == fmd::kRoutes.close) break;
        if (e.code != fmd::kMandatory.code && e.code != fmd::kOptional.code && e.code != fmd::kEvent.code) continue;
        Companions &c = state->routes[RouteKey(field(e, 0), intField(e, 1))];
        int16_t listed = int16_t(fmd::tailOf(e.count, fmd::kMandatory));
        if (e.code == fmd::kMandatory.code) {
            if (c.mandatory < 0) c.mandatory = long(k);
            if (c.event < 0) c.mandatoryCount = listed;
        } else if (e.code == fmd::kOptional.code) {
            if (c.optional < 0) c.optional = long(k);
            if (c.event < 0) c.optionalCount = listed;
        } else if (c.event < 0) {
            c.event = long(k);
        }
    }
}

// Null when nothing is loaded or the route has no record 72, 73 or 74. The name must match byte
// for byte. The map is not changed after loading, so the pointer holds until release.
const Companions *companions(const char *name, int16_t id) {
    if (!state) return nullptr;
    auto it = state->routes.find(RouteKey(name, id));
    return it == state->routes.end() ? nullptr : &it->second;
}

// Item n of a kind, counted from 0 in file order, or null when n is negative, too large or nothing
// is loaded. Callers turn null into ZELD_ENOITEM.
const Entry *item(Kind k, int16_t n) {
    if (!state || n < 0) return nullptr;
    const auto &list = state->items[k];
    if (size_t(n) >= list.size()) return nullptr;
    return &state->index.entries[list[size_t(n)]];
}

// Failure report of ZELDBeginGet.
int16_t fail(int16_t status, int32_t line, int32_t err) {
    // Old error values are cleared before the new ones are set, and the half-built state is
    // dropped, so requests after a failed load find no items.
    zeld::clearErrors();
    zeld::setError(kModule, line, err);
    release();
    return status;
}

// Reads the whole file; returns 0 or a status with line and errno set.
int16_t load(const char *name, std::vector<char> &buf, size_t &len, int32_t &line, int32_t &err) {
    int fd = zelcommon::openRegularFile(name);
    if (fd < 0) {
        err = errno;
        line = __LINE__;
        // EINVAL: not a regular file (a FIFO, a device, a folder).
        return (err == ENOENT || err == EACCES || err == EINVAL) ? ZELD_ENOFILE : ZELD_ESYSTEM;
    }
    struct stat st;
    if (::fstat(fd, &st) != 0) {
        err = errno;
        line = __LINE__;
        ::close(fd);
        return ZELD_ESYSTEM;
    }
    if (st.st_size < 0 || uint64_t(st.st_size) > zeld::kMaxFileBytes) {
        err = 0;
        line = __LINE__;
        ::close(fd);
        return ZELD_ETOOLARGE;
    }
    size_t size = size_t(st.st_size);
    try {
        buf.assign(size + 1, '\0');
    } catch (const std::bad_alloc &) {
        err = ENOMEM;
        line = __LINE__;
        ::close(fd);
        return ZELD_ESYSTEM;
    }
    len = 0;
    while (len < size) {
        ssize_t n = ::read(fd, buf.data() + len, size - len);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) {
            err = errno;
            line = __LINE__;
            ::close(fd);
            return ZELD_ESYSTEM;
        }
        if (n == 0) break;
        len += size_t(n);
    }
    if (::close(fd) != 0) {
        err = errno;
        line = __LINE__;
        return ZELD_ESYSTEM;
    }
    return ZELD_OK;
}

// The field section's first field record named `name`.
const Entry *fieldRecord(const char *name) {
    // Matches the stored name exactly, so callers trim their key first.
    if (!state) return nullptr;
    auto it = state->fieldByName.find(name);
    return it == state->fieldByName.end() ? nullptr : &state->index.entries[it->second];
}

// Keyed request of the mandatory or optional fields (list) of a route.
int16_t getFieldRef(const fmd::Record &list, const char *routeName, int16_t routeId, int16_t i, FmdFieldRef *rec) {
    zeld::clearErrors();
    if (!rec) return ZELD_ENULL;
    std::memset(rec, 0, sizeof *rec);
    char key[32] = {0};
    if (routeName) std::memcpy(key, routeName, strnlen(routeName, 31));
    zeld::trimName(key, 32);
    const Companions *c = companions(key, routeId);
    long at = !c ? -1 : list.code == fmd::kMandatory.code ? c->mandatory : c->optional;
    if (at < 0) return ZELD_ENOITEM;
    const Entry &e = state->index.entries[size_t(at)];
    if (i < 0 || i >= e.count - list.fields) return ZELD_ENOITEM;
    rec->sControlID = routeId;
    fill(rec->szControlName, key);
    fill(rec->szFieldName, field(e, uint32_t(list.fields + i)));
    return ZELD_OK;
}

}  // namespace

extern "C" {

int16_t ZELDBEGINGET(char *fileName) {
    return zeld::guarded(kModule, [&]() -> int16_t {
        release();
        if (!fileName) return fail(ZELD_ENULL, __LINE__, 0);
        zeld::trimName(fileName, 256);

        auto *s = new (std::nothrow) ReadState;
        if (!s) return fail(ZELD_ESYSTEM, __LINE__, ENOMEM);
        state = s;
        int32_t line = 0, err = 0;
        int16_t rc = load(fileName, s->data, s->len, line, err);
        if (rc != ZELD_OK) return fail(rc, line, err);

        s->len = zeld::decodeText(s->data.data(), s->len);
        s->data[s->len] = '\0';
        const char delim = chZELDDelimiter;
        for (size_t i = 0; i < s->len; ++i)
            if (s->data[i] == delim) s->data[i] = '\0';
        try {
            rc = zeld::buildIndex(s->data.data(), s->len, s->index);
            if (rc != ZELD_OK) return fail(rc, __LINE__, 0);
            const auto &entries = s->index.entries;
            for (size_t i = 0; i < entries.size(); ++i) {
                int16_t c = entries[i].code;
                // Every opening record from post-form nodes to conditions.
                if (c >= fmd::kTenki.open && c <= fmd::kConditions.open && c % 10 == 0)
                    s->sectionStart[c / 10] = long(i);
            }
            collectItems();
            collectKeys();
        } catch (const std::bad_alloc &) {
            return fail(ZELD_ESYSTEM, __LINE__, ENOMEM);
        }
        return ZELD_OK;
    });
}

int16_t ZELDENDGET(void) {
    return zeld::guarded(kModule, [&]() -> int16_t {
        release();
        return ZELD_OK;
    });
}

int16_t ZELDGETHEADER(FmdHeader *h) {
    return zeld::guarded(kModule, [&]() -> int16_t {
        if (!h) return ZELD_ENULL;
        std::memset(h, 0, sizeof *h);
        if (!state) return ZELD_OK;
        auto rest = [](int16_t count, const fmd::Record &r) { return int16_t(fmd::tailOf(count, r)); };
        for (const Entry &e : state->index.entries) {
            switch (e.code) {
            case fmd::kHeader.code:
                fill(h->szTitle, field(e, 0));
                fill(h->szFormID, field(e, 1));
                fill(h->szFormNumber, field(e, 2));
                fill(h->szStatus, field(e, 3));
                h->sEvent = intField(e, 4);
                break;
            case fmd::kEndNodes.code:
                fill(h->szStartNode, field(e, 0));
                h->sNumTermNode = rest(e.count, fmd::kEndNodes);
                break;
            case fmd::kServer.code:
                fill(h->szServerUserID, field(e, 0));
                fill(h->szServerNodeID, field(e, 1));
                fill(h->szCurrentNodeID, field(e, 2));
                break;
            case fmd::kOwner.code:
                fill(h->szOwnerName, field(e, 0));
                fill(h->szOwnerAddress, field(e, 1));
                break;
            case fmd::kIssue.code:
                h->sCannotIssue = intField(e, 0);
                h->sIssueOption1 = e.count > 1 ? intField(e, 1) : 0;
                h->sIssueOption2 = e.count > 2 ? intField(e, 2) : 0;
                h->sIssueOption3 = e.count > 3 ? intField(e, 3) : 0;
                break;
            case fmd::kReject.code:
                fill(h->szRejectComment, field(e, 0));
                h->sRejectOption = e.count > 1 ? intField(e, 1) : 0;
                break;
            case fmd::kComment.code:
                fill(h->szCommentField, field(e, 0));
                h->sNumCommentField = rest(e.count, fmd::kComment);
                break;
            case fmd::kLayouts.open: h->sNumLayout = intField(e, 0); break;
            case fmd::kIcon.code:
                fill(h->szIconPlace, field(e, 0));
                fill(h->szIconCabinet, field(e, 1));
                fill(h->szIconDrawer, field(e, 2));
                fill(h->szIconFielName, field(e, 3));
                break;
            case fmd::kTenki.open: h->sNumTenkiNode = intField(e, 0); break;
            case fmd::kTenkiField.code: h->sNumTenkiField++; break;
            case fmd::kFields.open: h->sNumField = intField(e, 0); break;
            case fmd::kField.code: h->sNumInitialFieldValue += rest(e.count, fmd::kField); break;
            case fmd::kNodes.open: h->sNumNode = intField(e, 0); break;
            case fmd::kPrograms.open: h->sNumProgram = intField(e, 0); break;
            case fmd::kPersons.open: h->sNumPerson = intField(e, 0); break;
            case fmd::kAction.code: h->sNumAutoAction++; break;
            case fmd::kRoute.code: h->sNumControl++; break;
            case fmd::kMandatory.code: h->sNumMandatory += rest(e.count, fmd::kMandatory); break;
            case fmd::kOptional.code: h->sNumOptional += rest(e.count, fmd::kOptional); break;
            case fmd::kConditions.open: h->sNumCondition = intField(e, 0); break;
            default: break;
            }
        }
        return ZELD_OK;
    });
}

int16_t ZELDGETFIELDDEF(int16_t n, FmdFieldDef *rec) {
    return zeld::guarded(kModule, [&]() -> int16_t {
        zeld::clearErrors();
        if (!rec) return ZELD_ENULL;
        std::memset(rec, 0, sizeof *rec);
        const Entry *e = item(kField, n);
        if (!e) return ZELD_ENOITEM;
        fill(rec->szFieldName, field(*e, 0));
        rec->sArraySize = intField(*e, 1);
        fill(rec->szType, field(*e, 2));
        rec->sWidth = intField(*e, 3);
        fill(rec->szComment, field(*e, 4));
        fill(rec->szFromValue, field(*e, 5));
        fill(rec->szToValue, field(*e, 6));
        fill(rec->szFieldItem7, field(*e, 7));
        fill(rec->szFieldItem8, field(*e, 8));
        int16_t values = 0;
        for (uint32_t k = uint32_t(fmd::kField.fields); k < e->numFields; ++k)
            if (*field(*e, k)) ++values;
        rec->sNumValue = values;
        return ZELD_OK;
    });
}

int16_t ZELDGETFIELDINITIALVALUE(const char *fieldId, int16_t i, FmdFieldInitialValue *rec) {
    return zeld::guarded(kModule, [&]() -> int16_t {
        zeld::clearErrors();
        if (!rec) return ZELD_ENULL;
        std::memset(rec, 0, sizeof *rec);
        if (fieldId) std::memcpy(rec->szFieldName, fieldId, strnlen(fieldId, sizeof rec->szFieldName));
        zeld::trim(rec->szFieldName);
        const Entry *e = fieldRecord(rec->szFieldName);
        if (!e) return ZELD_ENOITEM;
        if (i < 0 || i >= e->count - fmd::kField.fields) return ZELD_ENOITEM;
        rec->sArrayIndex = int16_t(i + 1);
        std::memset(rec->szFieldName, 0, sizeof rec->szFieldName);
        fill(rec->szFieldName, field(*e, 0));
        fill(rec->szValue, field(*e, uint32_t(fmd::kField.fields + i)));
        return ZELD_OK;
    });
}

int16_t ZELDGETNODEDEF(int16_t n, FmdNodeDef *rec) {
    return zeld::guarded(kModule, [&]() -> int16_t {
        zeld::clearErrors();
        if (!rec) return ZELD_ENULL;
        std::memset(rec, 0, sizeof *rec);
        const Entry *e = item(kNode, n);
        if (!e) return ZELD_ENOITEM;
        const char *name = field(*e, 0);
        fill(rec->szNodeName, name);
        fill(rec->szNodeType, field(*e, 1));
        fill(rec->szComment, field(*e, 2));
        fill(rec->szNodeIs, field(*e, 3));
        if (state->endNodes >= 0) {
            const Entry &t = state->index.entries[size_t(state->endNodes)];
            for (uint32_t k = 1; k < t.numFields; ++k)
                if (zeld::compareText(field(t, k), name) == 0) rec->sTermNode = -1;
        }
        return ZELD_OK;
    });
}

int16_t ZELDGETCONTROLDEF(int16_t n, FmdControlDef *rec) {
    return zeld::guarded(kModule, [&]() -> int16_t {
        zeld::clearErrors();
        if (!rec) return ZELD_ENULL;
        std::memset(rec, 0, sizeof *rec);
        const Entry *e = item(kControl, n);
        if (!e) return ZELD_ENOITEM;
        const char *name = field(*e, 0);
        fill(rec->szControlName, name);
        rec->sControlID = intField(*e, 1);
        fill(rec->szComment, field(*e, 2));
        fill(rec->szFromNode, field(*e, 3));
        fill(rec->szToNode, field(*e, 4));
        rec->sSynchro = intField(*e, 5);

        const Companions *c = companions(name, rec->sControlID);
        if (c) {
            rec->sMandatoryCount = c->mandatoryCount;
            rec->sOptionalCount = c->optionalCount;
        }
        if (c && c->event >= 0) fill(rec->szEvent, field(state->index.entries[size_t(c->event)], 2));
        else fillPad(rec->szEvent);
        return ZELD_OK;
    });
}

int16_t ZELDGETPROGRAMDEF(int16_t n, FmdProgramDef *rec) {
    return zeld::guarded(kModule, [&]() -> int16_t {
        zeld::clearErrors();
        if (!rec) return ZELD_ENULL;
        std::memset(rec, 0, sizeof *rec);
        const Entry *e = item(kProgram, n);
        if (!e) return ZELD_ENOITEM;
        fill(rec->szProgramName, field(*e, 0));
        fill(rec->szComment, field(*e, 1));
        fill(rec->szExecutable, field(*e, 2));
        fill(rec->szParameter, field(*e, 3));
        fill(rec->szStdout, field(*e, 4));
        fill(rec->szStderr, field(*e, 5));
        fill(rec->szResult, field(*e, 6));
        if (e->count < fmd::kProgram.fields) fillPad(rec->szExecuteServer);  // older files lack it
        else fill(rec->szExecuteServer, field(*e, 7));
        return ZELD_OK;
    });
}

int16_t ZELDGETPERSONDEF(int16_t n, FmdPersonDef *rec) {
    return zeld::guarded(kModule, [&]() -> int16_t {
        zeld::clearErrors();
        if (!rec) return ZELD_ENULL;
        std::memset(rec, 0, sizeof *rec);
        const Entry *e = item(kPerson, n);
        if (!e) return ZELD_ENOITEM;
        fill(rec->szPersonName, field(*e, 0));
        fill(rec->szComment, field(*e, 1));
        fill(rec->szUserID, field(*e, 2));
        fill(rec->szNodeID, field(*e, 3));
        rec->sLevel = intField(*e, 4);
        fill(rec->szManageOf, field(*e, 5));
        return ZELD_OK;
    });
}

int16_t ZELDGETAUTOACTION(int16_t n, FmdAutoAction *rec) {
    return zeld::guarded(kModule, [&]() -> int16_t {
        zeld::clearErrors();
        if (!rec) return ZELD_ENULL;
        std::memset(rec, 0, sizeof *rec);
        const Entry *e = item(kAuto, n);
        if (!e) return ZELD_ENOITEM;
        fill(rec->szPersonName, field(*e, 0));
        rec->sActionKind = intField(*e, 1);
        rec->sTimeKind = intField(*e, 2);
        fill(rec->szTarget, field(*e, 3));
        rec->sTimeUnit = intField(*e, 4);
        rec->sTimeValue = intField(*e, 5);
        fill(rec->szFieldName, field(*e, 6));
        return ZELD_OK;
    });
}

int16_t ZELDGETTENKINODE(int16_t n, FmdTenkiNode *rec) {
    return zeld::guarded(kModule, [&]() -> int16_t {
        zeld::clearErrors();
        if (!rec) return ZELD_ENULL;
        std::memset(rec, 0, sizeof *rec);
        const Entry *e = item(kTenkiNode, n);
        if (!e) return ZELD_ENOITEM;
        fill(rec->szTenkiName, field(*e, 0));
        fill(rec->szComment, field(*e, 1));
        fill(rec->szDestFormID, field(*e, 2));
        fill(rec->szDestTitle, field(*e, 3));
        if (e->count < fmd::kTenkiNode.fields) fillPad(rec->szDestIssuer);  // older files lack it
        else fill(rec->szDestIssuer, field(*e, 4));
        return ZELD_OK;
    });
}

int16_t ZELDGETTENKIFLD(int16_t n, FmdTenkiFld *rec) {
    return zeld::guarded(kModule, [&]() -> int16_t {
        zeld::clearErrors();
        if (!rec) return ZELD_ENULL;
        std::memset(rec, 0, sizeof *rec);
        const Entry *e = item(kTenkiFld, n);
        if (!e) return ZELD_ENOITEM;
        fill(rec->szTenkiName, field(*e, 0));
        fill(rec->szSourceKind, field(*e, 1));
        fill(rec->szSource, field(*e, 2));
        fill(rec->szSourceComment, field(*e, 3));
        fill(rec->szTargetField, field(*e, 4));
        fill(rec->szTargetComment, field(*e, 5));
        fill(rec->szTargetType, field(*e, 6));
        return ZELD_OK;
    });
}

int16_t ZELDGETMANDATORYFIELD(const char *routeName, int16_t routeId, int16_t i, FmdFieldRef *rec) {
    return zeld::guarded(kModule,
                         [&]() -> int16_t { return getFieldRef(fmd::kMandatory, routeName, routeId, i, rec); });
}

int16_t ZELDGETOPTIONALFIELD(const char *routeName, int16_t routeId, int16_t i, FmdFieldRef *rec) {
    return zeld::guarded(kModule, [&]() -> int16_t { return getFieldRef(fmd::kOptional, routeName, routeId, i, rec); });
}

int16_t ZELDGETCONDITIONDEF(int16_t n, FmdConditionDef *rec) {
    return zeld::guarded(kModule, [&]() -> int16_t {
        zeld::clearErrors();
        if (!rec) return ZELD_ENULL;
        std::memset(rec, 0, sizeof *rec);
        const Entry *e = item(kCondition, n);
        if (!e) return ZELD_ENOITEM;
        fill(rec->szConditionName, field(*e, 0));
        fill(rec->szComment, field(*e, 1));
        fill(rec->szTargetField, field(*e, 2));
        rec->sIndex = intField(*e, 3);
        fill(rec->szOperator, field(*e, 4));
        fill(rec->szValue, field(*e, 5));
        return ZELD_OK;
    });
}

int16_t ZELDGETLAYOUTDEF(int16_t n, FmdLayoutDef *rec) {
    return zeld::guarded(kModule, [&]() -> int16_t {
        zeld::clearErrors();
        if (!rec) return ZELD_ENULL;
        std::memset(rec, 0, sizeof *rec);
        const Entry *e = item(kLayout, n);
        if (!e) return ZELD_ENOITEM;
        fill(rec->szLayoutName, field(*e, 0));
        fill(rec->szPlace, field(*e, 1));
        fill(rec->szExt, field(*e, 2));
        fill(rec->szCabinet, field(*e, 3));
        fill(rec->szDrawer, field(*e, 4));
        fill(rec->szLayoutFile, field(*e, 5));
        fill(rec->szLayoutKind, field(*e, 6));
        return ZELD_OK;
    });
}

}  // extern "C"
