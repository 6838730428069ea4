// Definition file writer: collects a definition record by record and writes
// it as an FMD file, atomically.
#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <map>
#include <new>
#include <string>
#include <string_view>
#include <sys/stat.h>
#include <unistd.h>
#include <utility>

#include "zelcommon/atomicfile.h"
#include "zeldint.h"
#include "zeldlib.h"

namespace {

using zeld::trim;

const char kModule[] = "..\\zeldput.c";

// A zero-filled array of records; absent when the count is 0 or less.
template <class T>
struct Slots {
    // Owned block from calloc, released with free. T therefore has to be a plain data type that
    // needs no constructor or destructor.
    T *p = nullptr;
    int n = 0;
    Slots() = default;
    // Copying is ruled out because two owners would free the same block.
    Slots(const Slots &) = delete;
    Slots &operator=(const Slots &) = delete;
    ~Slots() { std::free(p); }
    // A count of 0 or less succeeds and leaves p null, which put later answers with ZELD_ENULL.
    // Call it once per array, as an earlier block is not freed here.
    bool allocate(int16_t count) {
        if (count <= 0) return true;
        // Zero filling matters: a slot that the caller does not put is written as empty texts and
        // zeros.
        p = static_cast<T *>(std::calloc(size_t(count), sizeof(T)));
        if (!p) return false;
        n = count;
        return true;
    }
};

// The definition being collected. The arrays take their sizes from the counts in the header, and
// deleting the object frees them together.
struct WriteState {
    FmdHeader header;
    Slots<FmdNodeDef> nodes;
    Slots<FmdFieldDef> fields;
    Slots<FmdFieldInitialValue> initials;
    Slots<FmdControlDef> routes;
    Slots<FmdPersonDef> persons;
    Slots<FmdAutoAction> actions;
    Slots<FmdProgramDef> programs;
    Slots<FmdLayoutDef> layouts;
    Slots<FmdConditionDef> conditions;
    Slots<FmdFieldRef> mandatory;
    Slots<FmdFieldRef> optional;
    Slots<FmdTenkiNode> tenkiNodes;
    Slots<FmdTenkiFld> tenkiFields;
};

// The one write in progress, or null outside of ZELDBEGINPUT and ZELDENDPUT.
WriteState *state = nullptr;

void release() {
    delete state;
    state = nullptr;
}

// Failure report: a non-zero status sets the error variables and ends the write.
int16_t report(int16_t status, int32_t line, int32_t err) {
    if (status == ZELD_OK) return status;
    zeld::setError(kModule, line, err);
    // One bad call gives up the whole collection: further puts return ZELD_ENULL until
    // ZELDBEGINPUT starts again.
    release();
    return status;
}

template <class T>
int16_t put(Slots<T> WriteState::*array, int16_t index, const T *rec, void (*trimRecord)(T &)) {
    // state is tested before the array is reached through it. A null block means that the header
    // announced no records of this kind.
    if (!rec || !state || !(state->*array).p) return report(ZELD_ENULL, __LINE__, errno);
    Slots<T> &slots = state->*array;
    // Indexes run from 0 to n - 1, and a refused one ends the write as well. Putting the same
    // index twice keeps the later record.
    if (index < 0 || index >= slots.n) return report(ZELD_EINDEX, __LINE__, 0);
    T &slot = slots.p[index];
    // The record is copied whole and the copy is trimmed, so the caller's record stays as it was.
    std::memcpy(&slot, rec, sizeof slot);
    trimRecord(slot);
    return ZELD_OK;
}

// ---- Output -------------------------------------------------------------

// Builds the file's bytes in memory: LF written as CR LF, every field
// followed by the delimiter.
class Output {
public:
    explicit Output(char delim) : delim_(delim) {}

    // Returns false (with status_ set) when the text cannot be carried.
    bool text(const char *s, size_t max) {
        // The first failure sticks: later calls add nothing. That lets writeFull and writeBlank
        // ignore the results and leave one look at status() to ZELDENDPUT.
        if (status_) return false;
        // Stops at a NUL or at max, so a member filled to its full width needs no terminator. A
        // null pointer makes an empty field.
        size_t len = s ? strnlen(s, max) : 0;
        for (size_t i = 0; i < len; ++i) {
            char c = s[i];
            // A delimiter inside a text would split the field and shift those behind it, and 0x1A
            // would end the data for the reader.
            if (c == delim_ || c == '\x1A') return fail(ZELD_EDELIMITER);
            // decodeText undoes this. A text that already holds CR LF becomes CR CR LF and is read
            // back as CR LF, because a CR is dropped only directly before an LF.
            if (c == '\n') bytes_.push_back('\r');
            bytes_.push_back(c);
        }
        // An empty field still writes its delimiter and so keeps its place in the record.
        bytes_.push_back(delim_);
        if (bytes_.size() > zeld::kMaxFileBytes) return fail(ZELD_ETOOLARGE);
        return true;
    }
    template <size_t W>
    bool text(const char (&member)[W]) {
        return text(member, W);
    }
    bool text(std::string_view s) { return text(s.data(), s.size()); }
    // 24 bytes hold the longest 64-bit number, 20 characters with its sign, and the NUL.
    bool number(long v) {
        char buf[24];
        std::snprintf(buf, sizeof buf, "%ld", v);
        return text(buf, sizeof buf);
    }
    bool empty() { return text(nullptr, 0); }
    // Starts a record: record(1, 3) writes 01 and 0003. The caller must follow with exactly count
    // fields, or the reader takes a left-over field for the next record's code. Counts above 9999
    // simply take more digits.
    bool record(int code, long count) {
        char buf[24];
        std::snprintf(buf, sizeof buf, "%02d", code);
        if (!text(buf, sizeof buf)) return false;
        std::snprintf(buf, sizeof buf, "%04ld", count);
        return text(buf, sizeof buf);
    }

    int16_t status() const { return status_; }
    std::string &bytes() { return bytes_; }

private:
    // Returns false so that text can record the status and leave in one statement.
    bool fail(int16_t status) {
        status_ = status;
        return false;
    }
    char delim_;
    int16_t status_ = ZELD_OK;
    std::string bytes_;
};

// Views the text without copying, up to its NUL or the full width. It points into the record, so
// keys made from it are valid as long as the WriteState is.
std::string_view view(const char *s, size_t max) { return std::string_view(s, strnlen(s, max)); }
template <size_t W>
std::string_view view(const char (&member)[W]) {
    return view(member, W);
}

using RefKey = std::pair<std::string_view, int16_t>;

// Field references of every route, in array order.
std::map<RefKey, std::vector<std::string_view>> refsByRoute(const Slots<FmdFieldRef> &refs) {
    // Grouping once spares a scan of the whole array for each route. The names keep the order in
    // which they were put by index.
    std::map<RefKey, std::vector<std::string_view>> m;
    for (int i = 0; i < refs.n; ++i)
        m[{view(refs.p[i].szControlName), refs.p[i].sControlID}].push_back(view(refs.p[i].szFieldName));
    return m;
}

// Initial value of each (field ID, slot): the first in array order.
std::map<RefKey, const FmdFieldInitialValue *> initialValues(const WriteState &s) {
    std::map<RefKey, const FmdFieldInitialValue *> m;
    for (int i = 0; i < s.initials.n; ++i) {
        const FmdFieldInitialValue &v = s.initials.p[i];
        // emplace ignores a second value for the same field and slot.
        m.emplace(RefKey{view(v.szFieldName), v.sArrayIndex}, &v);
    }
    return m;
}

// The slot values of a field record (31 or 32).
void slotValues(Output &out, const FmdFieldDef &f, const std::map<RefKey, const FmdFieldInitialValue *> &values) {
    int16_t slots = f.sArraySize > 0 ? f.sArraySize : 0;
    // Slots count from 1. A missing one is written as an empty field, so that the number of fields
    // matches slotCount: size 3 with values for 1 and 3 writes value, empty, value. j is an int
    // and can pass 32767 without wrapping.
    for (int j = 1; j <= slots; ++j) {
        auto it = values.find({view(f.szFieldName), j});
        if (it == values.end()) out.empty();
        else out.text(it->second->szValue);
    }
}

// Has to agree with the number of fields slotValues writes. As a long, it can be added to the
// fixed fields without a 16-bit overflow.
long slotCount(const FmdFieldDef &f) { return f.sArraySize > 0 ? f.sArraySize : 0; }

// Writes the records in file order from the collected arrays. Sections whose array is empty are
// left out. Results of out are not tested here, since a failure stays in its status. s is not
// const because the count of marked nodes is stored in the header.
void writeFull(Output &out, WriteState &s) {
    const FmdHeader &h = s.header;
    out.record(0, 5);
    out.text(h.szTitle);
    out.text(h.szFormID);
    out.text(h.szFormNumber);
    out.text(h.szStatus);
    // The reader takes this fifth field as sEvent, and empty reads as 0.
    out.empty();

    // The count stands ahead of the names in the record, so the marked nodes are counted in a
    // first pass and named in a second. Two marked nodes give record 01 a count of 3, the start
    // node included.
    int16_t term = 0;
    for (int i = 0; i < s.nodes.n; ++i)
        if (s.nodes.p[i].sTermNode) ++term;
    s.header.sNumTermNode = term;
    out.record(1, 1 + long(term));
    out.text(h.szStartNode);
    for (int i = 0; i < s.nodes.n; ++i)
        if (s.nodes.p[i].sTermNode) out.text(s.nodes.p[i].szNodeName);

    out.record(2, 3);
    out.text(h.szServerUserID);
    out.text(h.szServerNodeID);
    out.text(h.szCurrentNodeID);
    out.record(3, 2);
    out.text(h.szOwnerName);
    out.text(h.szOwnerAddress);
    out.record(5, 4);
    out.number(h.sCannotIssue);
    out.number(h.sIssueOption1);
    out.number(h.sIssueOption2);
    out.number(h.sIssueOption3);
    out.record(6, 2);
    out.text(h.szRejectComment);
    out.number(h.sRejectOption);
    out.record(7, 1);
    out.text(h.szCommentField);

    if (s.layouts.n) {
        out.record(10, 1);
        // The array exists, so this header count is positive and equals the number of records that
        // follow.
        out.number(h.sNumLayout);
        for (int i = 0; i < s.layouts.n; ++i) {
            const FmdLayoutDef &l = s.layouts.p[i];
            out.record(11, 7);
            out.text(l.szLayoutName);
            out.text(l.szPlace);
            out.text(l.szExt);
            out.text(l.szCabinet);
            out.text(l.szDrawer);
            out.text(l.szLayoutFile);
            out.text(l.szLayoutKind);
        }
        out.record(12, 0);
    }

    out.record(13, 4);
    out.text(h.szIconPlace);
    out.text(h.szIconCabinet);
    out.text(h.szIconDrawer);
    out.text(h.szIconFielName);

    if (s.fields.n) {
        auto values = initialValues(s);
        out.record(30, 1);
        out.number(h.sNumField);
        for (int i = 0; i < s.fields.n; ++i) {
            const FmdFieldDef &f = s.fields.p[i];
            // Nine fixed fields and then the slots: an array size of 3 gives 12. The reader relies
            // on the same nine when it looks for initial values.
            out.record(31, 9 + slotCount(f));
            out.text(f.szFieldName);
            out.number(f.sArraySize);
            out.text(f.szType);
            out.number(f.sWidth);
            out.text(f.szComment);
            out.text(f.szFromValue);
            out.text(f.szToValue);
            out.text(f.szFieldItem7);
            out.text(f.szFieldItem8);
            slotValues(out, f, values);
        }
        out.record(39, 0);
    }

    if (s.nodes.n) {
        out.record(40, 1);
        out.number(h.sNumNode);
        for (int i = 0; i < s.nodes.n; ++i) {
            const FmdNodeDef &n = s.nodes.p[i];
            out.record(41, 4);
            out.text(n.szNodeName);
            out.text(n.szNodeType);
            out.text(n.szComment);
            out.text(n.szNodeIs);
        }
        out.record(49, 0);
    }

    if (s.programs.n) {
        out.record(50, 1);
        out.number(h.sNumProgram);
        for (int i = 0; i < s.programs.n; ++i) {
            const FmdProgramDef &p = s.programs.p[i];
            out.record(51, 8);
            out.text(p.szProgramName);
            out.text(p.szComment);
            out.text(p.szExecutable);
            out.text(p.szParameter);
            out.text(p.szStdout);
            out.text(p.szStderr);
            out.text(p.szResult);
            out.text(p.szExecuteServer);
        }
        out.record(59, 0);
    }

    if (s.persons.n) {
        out.record(60, 1);
        out.number(h.sNumPerson);
        for (int i = 0; i < s.persons.n; ++i) {
            const FmdPersonDef &p = s.persons.p[i];
            out.record(61, 6);
            out.text(p.szPersonName);
            out.text(p.szComment);
            out.text(p.szUserID);
            out.text(p.szNodeID);
            // A level below 1 is left empty, which the reader returns as 0.
            if (p.sLevel < 1) out.empty();
            else out.number(p.sLevel);
            out.text(p.szManageOf);
        }
        // Actions stand inside the person section, so they are written only when the definition
        // has persons.
        for (int i = 0; i < s.actions.n; ++i) {
            const FmdAutoAction &a = s.actions.p[i];
            out.record(62, 7);
            out.text(a.szPersonName);
            out.number(a.sActionKind);
            out.number(a.sTimeKind);
            out.text(a.szTarget);
            out.number(a.sTimeUnit);
            out.number(a.sTimeValue);
            out.text(a.szFieldName);
        }
        out.record(69, 0);
    }

    if (s.routes.n) {
        auto mandatory = refsByRoute(s.mandatory);
        auto optional = refsByRoute(s.optional);
        // Writes the record of one route's field names, or nothing when the route has none. The
        // count covers the name, the ID and the names: 3 fields give 5.
        auto refs = [&](int code, const FmdControlDef &r, const std::map<RefKey, std::vector<std::string_view>> &m) {
            auto it = m.find({view(r.szControlName), r.sControlID});
            if (it == m.end() || it->second.empty()) return;
            out.record(code, 2 + long(it->second.size()));
            out.text(r.szControlName);
            out.number(r.sControlID);
            for (const auto &name : it->second) out.text(name);
        };
        out.record(70, 1);
        out.number(h.sNumControl);
        for (int i = 0; i < s.routes.n; ++i) {
            const FmdControlDef &r = s.routes.p[i];
            out.record(71, 6);
            out.text(r.szControlName);
            // An ID of 0 is empty here but written as 0 in records 72 to 74. The reader parses
            // both to 0 and so still matches them to the route.
            if (r.sControlID == 0) out.empty();
            else out.number(r.sControlID);
            out.text(r.szComment);
            out.text(r.szFromNode);
            out.text(r.szToNode);
            out.number(r.sSynchro);
            // Both lists must come before record 74, because the reader stops taking over their
            // counts at the route's first 74.
            refs(72, r, mandatory);
            refs(73, r, optional);
            if (r.szEvent[0]) {
                out.record(74, 3);
                out.text(r.szControlName);
                out.number(r.sControlID);
                out.text(r.szEvent);
            }
        }
        out.record(79, 0);
    }

    if (s.conditions.n) {
        out.record(80, 1);
        out.number(h.sNumCondition);
        for (int i = 0; i < s.conditions.n; ++i) {
            const FmdConditionDef &c = s.conditions.p[i];
            out.record(81, 6);
            out.text(c.szConditionName);
            out.text(c.szComment);
            out.text(c.szTargetField);
            out.number(c.sIndex);
            out.text(c.szOperator);
            out.text(c.szValue);
        }
        out.record(89, 0);
    }

    // This section comes last although its code is lower than the others. The reader finds
    // sections by their code, so the position does not matter to it.
    if (s.tenkiNodes.n) {
        out.record(20, 1);
        out.number(h.sNumTenkiNode);
        for (int i = 0; i < s.tenkiNodes.n; ++i) {
            const FmdTenkiNode &t = s.tenkiNodes.p[i];
            out.record(21, 5);
            out.text(t.szTenkiName);
            out.text(t.szComment);
            out.text(t.szDestFormID);
            out.text(t.szDestTitle);
            out.text(t.szDestIssuer);
        }
        // Like the actions, these records depend on their section and are written only when there
        // is a tenki node.
        for (int i = 0; i < s.tenkiFields.n; ++i) {
            const FmdTenkiFld &t = s.tenkiFields.p[i];
            out.record(22, 7);
            out.text(t.szTenkiName);
            out.text(t.szSourceKind);
            out.text(t.szSource);
            out.text(t.szSourceComment);
            out.text(t.szTargetField);
            out.text(t.szTargetComment);
            out.text(t.szTargetType);
        }
        out.record(29, 0);
    }
}

// Returns false when no route leaves the start node.
bool writeBlank(Output &out, const WriteState &s) {
    // Writes the reduced form for the first step: the heading, and each field with its standing on
    // the first route, in array order, that leaves the start node. The other routes have no
    // influence.
    const FmdHeader &h = s.header;
    const FmdControlDef *first = nullptr;
    for (int i = 0; i < s.routes.n && !first; ++i)
        if (view(s.routes.p[i].szFromNode) == view(h.szStartNode)) first = &s.routes.p[i];
    // Decided before a byte is written, so a refusal leaves the output empty.
    if (!first) return false;

    out.record(0, 5);
    out.text(h.szTitle);
    out.text(h.szFormID);
    out.empty();
    // The 6 covers the five letters and the NUL, where the text stops.
    out.text("BLANK", 6);
    out.empty();
    out.record(2, 3);
    out.text(h.szServerUserID);
    out.text(h.szServerNodeID);
    out.text(h.szCurrentNodeID);
    out.record(4, 3);
    out.empty();
    out.empty();
    out.empty();

    if (s.fields.n) {
        // Collects the field names that belong to the chosen route, by both ID and name. The map
        // serves as a set; its values are not read.
        auto names = [&](const Slots<FmdFieldRef> &refs) {
            std::map<std::string_view, bool> m;
            for (int i = 0; i < refs.n; ++i)
                if (refs.p[i].sControlID == first->sControlID &&
                    view(refs.p[i].szControlName) == view(first->szControlName))
                    m[view(refs.p[i].szFieldName)] = true;
            return m;
        };
        auto mandatory = names(s.mandatory);
        auto optional = names(s.optional);
        auto values = initialValues(s);
        out.record(30, 1);
        out.number(h.sNumField);
        for (int i = 0; i < s.fields.n; ++i) {
            const FmdFieldDef &f = s.fields.p[i];
            std::string_view id = view(f.szFieldName);
            // Three fixed fields and then the slots, so an array size of 2 gives 5. The code is
            // 32, not 31, and the reader's list of fields takes 31 alone.
            out.record(32, 3 + slotCount(f));
            out.text(f.szFieldName);
            out.number(f.sArraySize);
            // A field listed as mandatory and optional is written as R, because that test comes
            // first. One in neither list becomes P.
            out.text(mandatory.count(id) ? "R" : optional.count(id) ? "O" : "P", 2);
            slotValues(out, f, values);
        }
        out.record(39, 0);
    }
    return true;
}

// Checks that the reader takes the bytes back: counts that fit 16 bits.
int16_t readable(const std::string &bytes, char delim) {
    // Works on a copy, since decoding and splitting change the bytes that are to be written. The
    // steps are those of ZELDBEGINGET, in the same order. A field with array size 32767 shows the
    // need: its record count is 32776, which buildIndex refuses.
    std::string data = bytes;
    size_t len = zeld::decodeText(data.data(), data.size());
    data.resize(len);
    for (char &c : data)
        if (c == delim) c = '\0';
    zeld::Index index;
    // c_str() supplies the NUL at data[len] that buildIndex requires.
    return zeld::buildIndex(data.c_str(), len, index);
}

// ---- Trimming of the texts of each kind -----------------------------------

void trimHeader(FmdHeader &h) {
    // Lists the text members; a new one has to be added here, or its trailing blanks reach the
    // file. Trimming also ends each text with a NUL inside its member, so one byte less than the
    // width is usable.
    trim(h.szFormID);
    trim(h.szTitle);
    trim(h.szFormNumber);
    trim(h.szStatus);
    trim(h.szStartNode);
    trim(h.szServerUserID);
    trim(h.szServerNodeID);
    trim(h.szCurrentNodeID);
    trim(h.szOwnerName);
    trim(h.szOwnerAddress);
    trim(h.szRejectComment);
    trim(h.szCommentField);
    trim(h.szIconPlace);
    trim(h.szIconCabinet);
    trim(h.szIconDrawer);
    trim(h.szIconFielName);
}
// putRec picks the overload by record type. The field name is also a key: initial values and
// references are matched to it as exact text, so their overloads have to trim it the same way.
void trimRec(FmdFieldDef &r) {
    trim(r.szFieldName);
    trim(r.szType);
    trim(r.szComment);
    trim(r.szFromValue);
    trim(r.szToValue);
    trim(r.szFieldItem7);
    trim(r.szFieldItem8);
}
void trimRec(FmdFieldInitialValue &r) {
    trim(r.szFieldName);
    trim(r.szValue);
}
// Trimmed node names are what record 01 and the node section write, so the reader can match one
// against the other.
void trimRec(FmdNodeDef &r) {
    trim(r.szNodeName);
    trim(r.szNodeType);
    trim(r.szComment);
    trim(r.szNodeIs);
}
void trimRec(FmdProgramDef &r) {
    trim(r.szProgramName);
    trim(r.szComment);
    trim(r.szExecutable);
    trim(r.szParameter);
    trim(r.szStdout);
    trim(r.szStderr);
    trim(r.szResult);
    trim(r.szExecuteServer);
}
void trimRec(FmdPersonDef &r) {
    trim(r.szPersonName);
    trim(r.szComment);
    trim(r.szUserID);
    trim(r.szNodeID);
    trim(r.szManageOf);
}
void trimRec(FmdAutoAction &r) {
    trim(r.szPersonName);
    trim(r.szTarget);
    trim(r.szFieldName);
}
void trimRec(FmdTenkiNode &r) {
    trim(r.szTenkiName);
    trim(r.szComment);
    trim(r.szDestFormID);
    trim(r.szDestTitle);
    trim(r.szDestIssuer);
}
void trimRec(FmdTenkiFld &r) {
    trim(r.szTenkiName);
    trim(r.szSourceKind);
    trim(r.szSource);
    trim(r.szSourceComment);
    trim(r.szTargetField);
    trim(r.szTargetComment);
    trim(r.szTargetType);
}
void trimRec(FmdLayoutDef &r) {
    trim(r.szLayoutName);
    trim(r.szPlace);
    trim(r.szExt);
    trim(r.szCabinet);
    trim(r.szDrawer);
    trim(r.szLayoutFile);
    trim(r.szLayoutKind);
}
// writeBlank compares szFromNode with the header's start node, and both are trimmed beforehand, so
// differing trailing blanks do not matter.
void trimRec(FmdControlDef &r) {
    trim(r.szControlName);
    trim(r.szComment);
    trim(r.szFromNode);
    trim(r.szToNode);
    trim(r.szEvent);
}
// The control name has to come out just as in the route record, or refs finds no entry for the
// route.
void trimRec(FmdFieldRef &r) {
    trim(r.szControlName);
    trim(r.szFieldName);
}
void trimRec(FmdConditionDef &r) {
    trim(r.szConditionName);
    trim(r.szComment);
    trim(r.szTargetField);
    trim(r.szOperator);
    trim(r.szValue);
}

template <class T>
int16_t putRec(Slots<T> WriteState::*array, int16_t index, const T *rec) {
    // trimRec is overloaded, so the lambda selects the version for T. T is given explicitly
    // because a lambda converts to the function pointer but cannot be used to deduce it.
    return put<T>(array, index, rec, [](T &r) { trimRec(r); });
}

}  // namespace

extern "C" {

int16_t ZELDBEGINPUT(const FmdHeader *header) {
    // Gives up an unfinished write, even when the new header is then refused.
    release();
    if (!header) return report(ZELD_ENULL, __LINE__, errno);
    auto *s = new (std::nothrow) WriteState;
    if (!s) return report(ZELD_ESYSTEM, __LINE__, ENOMEM);
    // Set before the arrays are allocated, so that report can free a partly built object.
    state = s;
    std::memcpy(&s->header, header, sizeof s->header);
    trimHeader(s->header);
    const FmdHeader &h = s->header;
    // The counts in the header fix how many records of each kind can be put. The chain stops at
    // the first allocation that fails, and the release in report frees those already made.
    bool ok = s->nodes.allocate(h.sNumNode) && s->fields.allocate(h.sNumField) &&
              s->initials.allocate(h.sNumInitialFieldValue) && s->routes.allocate(h.sNumControl) &&
              s->persons.allocate(h.sNumPerson) && s->actions.allocate(h.sNumAutoAction) &&
              s->programs.allocate(h.sNumProgram) && s->layouts.allocate(h.sNumLayout) &&
              s->conditions.allocate(h.sNumCondition) && s->mandatory.allocate(h.sNumMandatory) &&
              s->optional.allocate(h.sNumOptional) && s->tenkiNodes.allocate(h.sNumTenkiNode) &&
              s->tenkiFields.allocate(h.sNumTenkiField);
    if (!ok) return report(ZELD_ESYSTEM, __LINE__, ENOMEM);
    return ZELD_OK;
}

// The put functions differ only in the array they name. They may be called in any order between
// ZELDBEGINPUT and ZELDENDPUT, since the file order is decided when writing.
int16_t ZELDPUTFIELDDEF(int16_t i, const FmdFieldDef *r) { return putRec(&WriteState::fields, i, r); }
int16_t ZELDPUTFIELDINITIALVALUE(int16_t i, const FmdFieldInitialValue *r) {
    return putRec(&WriteState::initials, i, r);
}
int16_t ZELDPUTNODEDEF(int16_t i, const FmdNodeDef *r) { return putRec(&WriteState::nodes, i, r); }
int16_t ZELDPUTCONTROLDEF(int16_t i, const FmdControlDef *r) { return putRec(&WriteState::routes, i, r); }
int16_t ZELDPUTPROGRAMDEF(int16_t i, const FmdProgramDef *r) { return putRec(&WriteState::programs, i, r); }
int16_t ZELDPUTPERSONDEF(int16_t i, const FmdPersonDef *r) { return putRec(&WriteState::persons, i, r); }
int16_t ZELDPUTAUTOACTION(int16_t i, const FmdAutoAction *r) { return putRec(&WriteState::actions, i, r); }
int16_t ZELDPUTTENKINODE(int16_t i, const FmdTenkiNode *r) { return putRec(&WriteState::tenkiNodes, i, r); }
int16_t ZELDPUTTENKIFLD(int16_t i, const FmdTenkiFld *r) { return putRec(&WriteState::tenkiFields, i, r); }
int16_t ZELDPUTMANDATORYFIELD(int16_t i, const FmdFieldRef *r) { return putRec(&WriteState::mandatory, i, r); }
int16_t ZELDPUTOPTIONALFIELD(int16_t i, const FmdFieldRef *r) { return putRec(&WriteState::optional, i, r); }
int16_t ZELDPUTCONDITIONDEF(int16_t i, const FmdConditionDef *r) { return putRec(&WriteState::conditions, i, r); }
int16_t ZELDPUTLAYOUTDEF(int16_t i, const FmdLayoutDef *r) { return putRec(&WriteState::layouts, i, r); }

int16_t ZELDENDPUT(char *fileName, int16_t type) {
    // Failures here end the write like those of a put: the records are gone and have to be
    // collected again.
    if (!fileName) return report(ZELD_ENULL, __LINE__, 0);
    if (!state) return report(ZELD_ENULL, __LINE__, errno);
    // Trims in the caller's buffer, so the name must be writable.
    zeld::trimName(fileName, 256);
    if (type != ZELD_FULL_DEFINITION && type != ZELD_BLANK_FORM) return report(ZELD_ETYPE, __LINE__, 0);

    int16_t status = ZELD_OK;
    int32_t err = 0;
    try {
        // The delimiter is taken at this moment, and the same variable is used for the check
        // below.
        Output out(chZELDDelimiter);
        if (type == ZELD_FULL_DEFINITION) {
            writeFull(out, *state);
        } else if (!writeBlank(out, *state)) {
            return report(ZELD_EBLANKFORM, __LINE__, 0);
        }
        // The place where the failures kept by Output come to light, before the bytes are used.
        if ((status = out.status()) != ZELD_OK) return report(status, __LINE__, 0);
        // Done before the file is touched, so a definition that could not be loaded again does not
        // replace an existing one.
        if ((status = readable(out.bytes(), chZELDDelimiter)) != ZELD_OK) return report(status, __LINE__, 0);
        // On any failure the target is left as it was.
        zelcommon::WriteFailure fe;
        if (!zelcommon::writeFileAtomically(fileName, out.bytes(), &fe)) status = ZELD_ESYSTEM;
        err = fe.err;
    } catch (const std::bad_alloc &) {
        // The maps, the output and the copy in readable may all run out of memory. Catching it
        // here keeps the exception from leaving a C function.
        status = ZELD_ESYSTEM;
        err = ENOMEM;
    }
    // Every failure of opening, writing or closing the file is reported here.
    if (status != ZELD_OK) return report(status, __LINE__, err);
    // Success ends the write too, so another file needs a new ZELDBEGINPUT.
    release();
    return ZELD_OK;
}

}  // extern "C"
