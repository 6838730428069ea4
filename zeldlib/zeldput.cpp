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
#include <optional>
#include <string>
#include <string_view>
#include <sys/stat.h>
#include <unistd.h>
#include <utility>

#include "fmdtable.h"
#include "zelcommon/atomicfile.h"
#include "zeldint.h"
#include "zeldlib.h"

namespace {

namespace fmd = zeld::fmd;
using zeld::trim;

const char kModule[] = "..\\zeldput.c";

// A zero-filled array of records; absent when the count is 0 or less.
template <class T>
struct Slots {
    // calloc gives raw zeroed memory and runs no constructors, so T has to stay a plain C record.
    // The destructor frees p, and copying is deleted because two owners would free the same block.
    T *p = nullptr;
    int n = 0;
    Slots() = default;
    Slots(const Slots &) = delete;
    Slots &operator=(const Slots &) = delete;
    ~Slots() { std::free(p); }
    // A count of 0 or less counts as success and leaves p null and n at 0, which put() later
    // rejects and section() skips. On failure n also stays 0, so p and n never disagree. Call it
    // once per object, since p is overwritten without a free.
    bool allocate(int16_t count) {
        if (count <= 0) return true;
        p = static_cast<T *>(std::calloc(size_t(count), sizeof(T)));
        if (!p) return false;
        n = count;
        return true;
    }
};

// Holds one definition between ZELDBEGINPUT and ZELDENDPUT. The header arrives first and its
// counts fix the size of every array; the ZELDPUT calls then fill slots by index, and ZELDENDPUT
// turns the whole into bytes. A slot that is never put stays zero-filled and is still written,
// with empty texts and zero numbers.
struct WriteState {
    FmdHeader header;
    Slots<FmdNodeDef> nodes;
    Slots<FmdFieldDef> fields;
    // Initial values are not tied to a field by position but by field name and slot number; see
    // initialValues().
    Slots<FmdFieldInitialValue> initials;
    Slots<FmdControlDef> routes;
    Slots<FmdPersonDef> persons;
    Slots<FmdAutoAction> actions;
    Slots<FmdProgramDef> programs;
    Slots<FmdLayoutDef> layouts;
    Slots<FmdConditionDef> conditions;
    // Mandatory and optional references belong to a route through its name and ID together, so two
    // routes may share a name if their IDs differ.
    Slots<FmdFieldRef> mandatory;
    Slots<FmdFieldRef> optional;
    Slots<FmdTenkiNode> tenkiNodes;
    Slots<FmdTenkiFld> tenkiFields;
};

// There is a single definition in progress for the whole library, without a lock. Null means that
// none is open, and put() and ZELDENDPUT then fail with ZELD_ENULL.
WriteState *state = nullptr;

// Deleting null does nothing, so this may be called when no definition is open. Resetting the
// pointer is what makes later calls see a closed definition.
void release() {
    delete state;
    state = nullptr;
}

// Failure report: a non-zero status sets the error variables and ends the write.
int16_t report(int16_t status, int32_t line, int32_t err) {
    // ZELD_OK passes through without touching the error variables or the open definition. Any
    // other status discards everything put so far, so the caller has to start again at
    // ZELDBEGINPUT; references into *state are dead after this call.
    if (status == ZELD_OK) return status;
    zeld::setError(kModule, line, err);
    release();
    return status;
}

// Common path of the record exports: check, copy, trim. The member pointer picks the array and
// with it the record type. Records may come in any order, and putting the same index twice
// replaces the earlier record.
template <class T>
int16_t put(Slots<T> WriteState::*array, int16_t index, const T *rec, void (*trimRecord)(T &)) {
    // An array whose header count was 0 or less has no memory, so a put into it ends here with
    // ZELD_ENULL and not with ZELD_EINDEX.
    if (!rec || !state || !(state->*array).p) return report(ZELD_ENULL, __LINE__, errno);
    Slots<T> &slots = state->*array;
    // Indexes start at 0: with a header count of 3, the values 0 to 2 are accepted and 3 closes
    // the definition with ZELD_EINDEX.
    if (index < 0 || index >= slots.n) return report(ZELD_EINDEX, __LINE__, 0);
    T &slot = slots.p[index];
    // The record is copied before trimming, so the caller's const record is not changed.
    std::memcpy(&slot, rec, sizeof slot);
    trimRecord(slot);
    return ZELD_OK;
}

// ---- Output -------------------------------------------------------------

// Builds the file's bytes in memory: LF written as CR LF, every field
// followed by the delimiter.
class Output {
public:
    // The delimiter is fixed for the life of the object, so one file cannot mix two delimiters.
    explicit Output(char delim) : delim_(delim) {}

    // Returns false (with status_ set) when the text cannot be carried.
    bool text(const char *s, size_t max) {
        // The first failure sticks: later calls add nothing and keep the first status. That is why
        // PartWriter ignores the return values and ZELDENDPUT checks status() once at the end.
        if (status_) return false;
        // Null gives length 0, which writes just the delimiter. strnlen stops at max, so a member
        // filled to its full width without a terminator is read no further than its end.
        size_t len = s ? strnlen(s, max) : 0;
        for (size_t i = 0; i < len; ++i) {
            char c = s[i];
            // The delimiter inside a text would split one field into two and shift all that
            // follow, so it is refused, not replaced. The byte 0x1A is refused with the same
            // status.
            if (c == delim_ || c == '\x1A') return fail(ZELD_EDELIMITER);
            if (c == '\n') bytes_.push_back('\r');
            bytes_.push_back(c);
        }
        bytes_.push_back(delim_);
        // The size is checked after each field, so the buffer passes the limit by at most one
        // field before writing stops.
        if (bytes_.size() > zeld::kMaxFileBytes) return fail(ZELD_ETOOLARGE);
        return true;
    }
    // Takes the width from the array type, so a record member cannot be passed with the wrong
    // size.
    template <size_t W>
    bool text(const char (&member)[W]) {
        return text(member, W);
    }
    // The view's size is only an upper bound: an embedded zero byte ends the text earlier.
    bool text(std::string_view s) { return text(s.data(), s.size()); }
    bool number(long v) {
        char buf[24];
        std::snprintf(buf, sizeof buf, "%ld", v);
        return text(buf, sizeof buf);
    }
    bool empty() { return text(nullptr, 0); }
    // Starts a record with two ordinary fields, the code in at least two digits and the count in
    // at least four. Code 5 with 12 fields gives "05" and "0012", each followed by the delimiter.
    // The caller must then write exactly count fields.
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
    bool fail(int16_t status) {
        status_ = status;
        return false;
    }
    char delim_;
    int16_t status_ = ZELD_OK;
    std::string bytes_;
};

// The view points into the record itself and copies nothing, so it is valid only while the
// WriteState lives and the member is unchanged. The maps below rely on this, as they are built and
// dropped within one ZELDENDPUT call.
std::string_view view(const char *s, size_t max) { return std::string_view(s, strnlen(s, max)); }
template <size_t W>
std::string_view view(const char (&member)[W]) {
    return view(member, W);
}

using RefKey = std::pair<std::string_view, int16_t>;

// Field references of every route, in array order.
std::map<RefKey, std::vector<std::string_view>> refsByRoute(const Slots<FmdFieldRef> &refs) {
    // Repeated references are kept, so a field listed twice for a route appears twice in its list.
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
        // emplace does nothing when the key exists, which is what lets the first entry win;
        // assigning through [] would let the last one win.
        m.emplace(RefKey{view(v.szFieldName), v.sArrayIndex}, &v);
    }
    return m;
}

// The slot values of a field record (31 or 32).
void slotValues(Output &out, const FmdFieldDef &f, const std::map<RefKey, const FmdFieldInitialValue *> &values) {
    // Slots are numbered from 1 here, matching sArrayIndex. With sArraySize 3 and values for slots
    // 1 and 3, the output is value, empty field, value. The empty field keeps slot 3 in its place
    // and the total equal to slotCount().
    int16_t slots = f.sArraySize > 0 ? f.sArraySize : 0;
    for (int j = 1; j <= slots; ++j) {
        auto it = values.find({view(f.szFieldName), j});
        if (it == values.end()) out.empty();
        else out.text(it->second->szValue);
    }
}

// Has to agree with the loop in slotValues(), because this number goes into the record's field
// count before the values are written. A size of -1 yields no slots, though the size field itself
// still shows -1.
long slotCount(const FmdFieldDef &f) { return f.sArraySize > 0 ? f.sArraySize : 0; }

// Writes a definition part by part, each record by its entry in fmdtable.h.
class PartWriter {
public:
    // first: the route that leaves the start node (blank form only).
    PartWriter(Output &out, WriteState &s, const FmdControlDef *first = nullptr)
        : out_(out), s_(s), h_(s.header), first_(first) {}

    // Callers pass the parts in the order of a table in fmdtable.h, so that table, not this
    // switch, decides the file's layout. A new part needs a case here as well, otherwise it is
    // passed over without an error.
    void write(fmd::Part part) {
        using fmd::Part;
        switch (part) {
        case Part::Header: header(); break;
        case Part::EndNodes: endNodes(); break;
        case Part::Server: server(); break;
        case Part::Owner: owner(); break;
        case Part::Issue: issue(); break;
        case Part::Reject: reject(); break;
        case Part::Comment: comment(); break;
        case Part::Layouts: layouts(); break;
        case Part::Icon: icon(); break;
        case Part::Fields: fields(); break;
        case Part::Nodes: nodes(); break;
        case Part::Programs: programs(); break;
        case Part::Persons: persons(); break;
        case Part::Routes: routes(); break;
        case Part::Conditions: conditions(); break;
        case Part::Tenki: tenki(); break;
        case Part::BlankHeader: blankHeader(); break;
        case Part::BlankSpare: blankSpare(); break;
        case Part::BlankFields: blankFields(); break;
        }
    }

private:
    // r.fields is the fixed number of fields and tail the variable rest, such as slot values or
    // field names. Whoever adds a field to a record's writer must change its table entry too, or
    // the count no longer matches.
    void record(const fmd::Record &r, long tail = 0) { out_.record(r.code, r.fields + tail); }
    void open(const fmd::Section &section, long items) {
        out_.record(section.open, fmd::kOpenFields);
        out_.number(items);
    }
    // The closing record has to follow the last item, so each open() needs its close() on the same
    // path.
    void close(const fmd::Section &section) { out_.record(section.close, fmd::kCloseFields); }

    void header() {
        record(fmd::kHeader);
        out_.text(h_.szTitle);
        out_.text(h_.szFormID);
        out_.text(h_.szFormNumber);
        out_.text(h_.szStatus);
        out_.empty();
    }
    // The end nodes are the nodes marked so; the header's count follows them.
    void endNodes() {
        // Counted here from the records, because the caller's own sNumTermNode is not used. With
        // five nodes of which two are marked, the tail is 2 and two names follow the start node.
        // Both loops must use the same test for that to hold.
        int16_t term = 0;
        for (int i = 0; i < s_.nodes.n; ++i)
            if (s_.nodes.p[i].sTermNode) ++term;
        // Written through s_, since h_ is a const reference to this same header.
        s_.header.sNumTermNode = term;
        record(fmd::kEndNodes, term);
        out_.text(h_.szStartNode);
        for (int i = 0; i < s_.nodes.n; ++i)
            if (s_.nodes.p[i].sTermNode) out_.text(s_.nodes.p[i].szNodeName);
    }
    void server() {
        record(fmd::kServer);
        out_.text(h_.szServerUserID);
        out_.text(h_.szServerNodeID);
        out_.text(h_.szCurrentNodeID);
    }
    void owner() {
        record(fmd::kOwner);
        out_.text(h_.szOwnerName);
        out_.text(h_.szOwnerAddress);
    }
    void issue() {
        record(fmd::kIssue);
        out_.number(h_.sCannotIssue);
        out_.number(h_.sIssueOption1);
        out_.number(h_.sIssueOption2);
        out_.number(h_.sIssueOption3);
    }
    void reject() {
        record(fmd::kReject);
        out_.text(h_.szRejectComment);
        out_.number(h_.sRejectOption);
    }
    void comment() {
        record(fmd::kComment);
        out_.text(h_.szCommentField);
    }
    void layouts() { section(fmd::kLayouts, h_.sNumLayout, s_.layouts); }
    void icon() {
        record(fmd::kIcon);
        out_.text(h_.szIconPlace);
        out_.text(h_.szIconCabinet);
        out_.text(h_.szIconDrawer);
        out_.text(h_.szIconFielName);
    }
    void fields() { section(fmd::kFields, h_.sNumField, s_.fields); }
    void nodes() { section(fmd::kNodes, h_.sNumNode, s_.nodes); }
    void programs() { section(fmd::kPrograms, h_.sNumProgram, s_.programs); }
    // Automatic actions without approvers are not written.
    void persons() { section(fmd::kPersons, h_.sNumPerson, s_.persons, s_.actions); }
    void routes() { section(fmd::kRoutes, h_.sNumControl, s_.routes); }
    void conditions() { section(fmd::kConditions, h_.sNumCondition, s_.conditions); }
    // Field mappings without post-form nodes are not written.
    void tenki() { section(fmd::kTenki, h_.sNumTenkiNode, s_.tenkiNodes, s_.tenkiFields); }

    // A section: its opening record, the items of each array in turn and its
    // closing record; nothing when the first array is empty.
    template <class T, class... More>
    void section(const fmd::Section &sec, long count, const Slots<T> &first, const More &...more) {
        // An empty first array drops the later ones too, even when they hold records, because they
        // have no section of their own. The arrays are sized from the header, so a non-empty first
        // array has exactly count slots.
        if (!first.n) return;
        // The count covers the first array only: two persons with three actions open the section
        // with 2, although five item records follow.
        open(sec, count);
        items(first);
        (items(more), ...);
        close(sec);
    }
    template <class T>
    void items(const Slots<T> &a) {
        // The overload of item() is chosen by the record type, so a new kind of array needs only
        // its own item() to go through section().
        for (int i = 0; i < a.n; ++i) item(a.p[i]);
    }

    // The item records of a full definition.
    void item(const FmdLayoutDef &l) {
        record(fmd::kLayout);
        out_.text(l.szLayoutName);
        out_.text(l.szPlace);
        out_.text(l.szExt);
        out_.text(l.szCabinet);
        out_.text(l.szDrawer);
        out_.text(l.szLayoutFile);
        out_.text(l.szLayoutKind);
    }
    void item(const FmdFieldDef &f) {
        // The slot count goes in up front because the values come at the end of this same record,
        // not in records of their own.
        record(fmd::kField, slotCount(f));
        out_.text(f.szFieldName);
        out_.number(f.sArraySize);
        out_.text(f.szType);
        out_.number(f.sWidth);
        out_.text(f.szComment);
        out_.text(f.szFromValue);
        out_.text(f.szToValue);
        out_.text(f.szFieldItem7);
        out_.text(f.szFieldItem8);
        slotValues(out_, f, values());
    }
    void item(const FmdNodeDef &n) {
        record(fmd::kNode);
        out_.text(n.szNodeName);
        out_.text(n.szNodeType);
        out_.text(n.szComment);
        out_.text(n.szNodeIs);
    }
    void item(const FmdProgramDef &p) {
        record(fmd::kProgram);
        out_.text(p.szProgramName);
        out_.text(p.szComment);
        out_.text(p.szExecutable);
        out_.text(p.szParameter);
        out_.text(p.szStdout);
        out_.text(p.szStderr);
        out_.text(p.szResult);
        out_.text(p.szExecuteServer);
    }
    void item(const FmdPersonDef &p) {
        record(fmd::kPerson);
        out_.text(p.szPersonName);
        out_.text(p.szComment);
        out_.text(p.szUserID);
        out_.text(p.szNodeID);
        // A level below 1 is written as an empty field rather than as a number, so 0 and -1 look
        // the same in the file.
        if (p.sLevel < 1) out_.empty();
        else out_.number(p.sLevel);
        out_.text(p.szManageOf);
    }
    void item(const FmdAutoAction &a) {
        record(fmd::kAction);
        out_.text(a.szPersonName);
        out_.number(a.sActionKind);
        out_.number(a.sTimeKind);
        out_.text(a.szTarget);
        out_.number(a.sTimeUnit);
        out_.number(a.sTimeValue);
        out_.text(a.szFieldName);
    }
    // A route, then its mandatory and optional fields and its condition.
    void item(const FmdControlDef &r) {
        record(fmd::kRoute);
        out_.text(r.szControlName);
        // ID 0 is left empty in the route record only; the field list and event records below
        // write it as "0".
        if (r.sControlID == 0) out_.empty();
        else out_.number(r.sControlID);
        out_.text(r.szComment);
        out_.text(r.szFromNode);
        out_.text(r.szToNode);
        out_.number(r.sSynchro);
        // Both maps are built at the first route and reused for the rest, which avoids scanning
        // all references once per route. This holds because no record changes while a PartWriter
        // is at work.
        if (!refs_) refs_.emplace(RouteRefs{refsByRoute(s_.mandatory), refsByRoute(s_.optional)});
        routeRefs(fmd::kMandatory, r, refs_->mandatory);
        routeRefs(fmd::kOptional, r, refs_->optional);
        // An empty event text means there is no event record at all.
        if (r.szEvent[0]) {
            record(fmd::kEvent);
            out_.text(r.szControlName);
            out_.number(r.sControlID);
            out_.text(r.szEvent);
        }
    }
    using FieldLists = std::map<RefKey, std::vector<std::string_view>>;
    // A route's field list (mandatory or optional), when it has one.
    void routeRefs(const fmd::Record &kind, const FmdControlDef &r, const FieldLists &m) {
        // Name and ID must both match. A reference whose pair fits no route is never looked up, so
        // it is left out of a full definition without an error.
        auto it = m.find({view(r.szControlName), r.sControlID});
        if (it == m.end() || it->second.empty()) return;
        // The tail is the number of names, so it must come from the same list that the loop below
        // writes.
        record(kind, long(it->second.size()));
        out_.text(r.szControlName);
        out_.number(r.sControlID);
        for (const auto &name : it->second) out_.text(name);
    }
    void item(const FmdConditionDef &c) {
        record(fmd::kCondition);
        out_.text(c.szConditionName);
        out_.text(c.szComment);
        out_.text(c.szTargetField);
        out_.number(c.sIndex);
        out_.text(c.szOperator);
        out_.text(c.szValue);
    }
    void item(const FmdTenkiNode &t) {
        record(fmd::kTenkiNode);
        out_.text(t.szTenkiName);
        out_.text(t.szComment);
        out_.text(t.szDestFormID);
        out_.text(t.szDestTitle);
        out_.text(t.szDestIssuer);
    }
    void item(const FmdTenkiFld &t) {
        record(fmd::kTenkiField);
        out_.text(t.szTenkiName);
        out_.text(t.szSourceKind);
        out_.text(t.szSource);
        out_.text(t.szSourceComment);
        out_.text(t.szTargetField);
        out_.text(t.szTargetComment);
        out_.text(t.szTargetType);
    }

    // Initial values by field and slot, gathered at their first use.
    const std::map<RefKey, const FmdFieldInitialValue *> &values() {
        // Stays within this PartWriter, so the pointers in the map end with it, before the
        // definition is released.
        if (!values_) values_ = initialValues(s_);
        return *values_;
    }

    // A blank form has no form number and the status "BLANK".
    void blankHeader() {
        record(fmd::kHeader);
        out_.text(h_.szTitle);
        out_.text(h_.szFormID);
        out_.empty();
        // The 6 includes the terminator; strnlen cuts the text back to its five letters.
        out_.text("BLANK", 6);
        out_.empty();
    }
    void blankSpare() {
        record(fmd::kBlankSpare);
        // Writes as many empty fields as the record announced, taking the number from the same
        // table entry.
        for (int k = 0; k < fmd::kBlankSpare.fields; ++k) out_.empty();
    }
    // Fields of a blank form: access letter R when the first route lists the
    // field as mandatory, else O when optional, else P.
    void blankFields() {
        // The section is written here and not through section(), because item() would write the
        // full field record instead of the shorter blank one.
        if (!s_.fields.n) return;
        auto names = [&](const Slots<FmdFieldRef> &refs) {
            std::map<std::string_view, bool> m;
            for (int i = 0; i < refs.n; ++i)
                if (refs.p[i].sControlID == first_->sControlID &&
                    view(refs.p[i].szControlName) == view(first_->szControlName))
                    m[view(refs.p[i].szFieldName)] = true;
            return m;
        };
        auto mandatory = names(s_.mandatory);
        auto optional = names(s_.optional);
        open(fmd::kFields, h_.sNumField);
        for (int i = 0; i < s_.fields.n; ++i) {
            const FmdFieldDef &f = s_.fields.p[i];
            std::string_view id = view(f.szFieldName);
            record(fmd::kBlankField, slotCount(f));
            out_.text(f.szFieldName);
            out_.number(f.sArraySize);
            // Mandatory is tested first, so a field listed as both gets R. References of other
            // routes do not count: a field that only a second route requires gets P.
            out_.text(mandatory.count(id) ? "R" : optional.count(id) ? "O" : "P", 2);
            slotValues(out_, f, values());
        }
        close(fmd::kFields);
    }

    struct RouteRefs {
        FieldLists mandatory, optional;
    };

    Output &out_;
    WriteState &s_;
    // Refers to the header inside s_, not to a copy, so the count set by endNodes() is visible
    // through it.
    const FmdHeader &h_;
    const FmdControlDef *first_;
    std::optional<std::map<RefKey, const FmdFieldInitialValue *>> values_;
    std::optional<RouteRefs> refs_;
};

// Returns nothing, because any failure is held in out.status(), which the caller must check before
// using the bytes.
void writeFull(Output &out, WriteState &s) {
    PartWriter w(out, s);
    for (fmd::Part part : fmd::kFullOrder) w.write(part);
}

// Returns false when no route leaves the start node.
bool writeBlank(Output &out, WriteState &s) {
    const FmdHeader &h = s.header;
    const FmdControlDef *first = nullptr;
    // The loop stops at the first match in array order, so when several routes leave the start
    // node, the order of the puts decides which one sets the access letters.
    for (int i = 0; i < s.routes.n && !first; ++i)
        if (view(s.routes.p[i].szFromNode) == view(h.szStartNode)) first = &s.routes.p[i];
    // Decided before any output, so a refused blank form leaves out empty.
    if (!first) return false;
    PartWriter w(out, s, first);
    for (fmd::Part part : fmd::kBlankOrder) w.write(part);
    return true;
}

// Checks that the reader takes the bytes back: counts that fit 16 bits.
int16_t readable(const std::string &bytes, char delim) {
    // Works on a copy, as decoding and replacing the delimiters change the bytes, while the
    // original goes to the file as it is.
    std::string data = bytes;
    size_t len = zeld::decodeText(data.data(), data.size());
    data.resize(len);
    // Turns each field into a zero-terminated string, the form in which buildIndex() gets the
    // data. Its status is passed on unchanged.
    for (char &c : data)
        if (c == delim) c = '\0';
    zeld::Index index;
    return zeld::buildIndex(data.c_str(), len, index);
}

// ---- Trimming of the texts of each kind -----------------------------------

void trimHeader(FmdHeader &h) {
    // Names in the header are trimmed like those in the records because they are compared byte for
    // byte: writeBlank() matches szStartNode with szFromNode, and a leftover blank would make them
    // differ.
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
// One overload per record type, chosen by putRec(). A text member added to a record has to be
// added here too, or it reaches the file untrimmed.
void trimRec(FmdFieldDef &r) {
    trim(r.szFieldName);
    trim(r.szType);
    trim(r.szComment);
    trim(r.szFromValue);
    trim(r.szToValue);
    trim(r.szFieldItem7);
    trim(r.szFieldItem8);
}
// szFieldName must end up trimmed as in FmdFieldDef, since the two are matched as map keys.
void trimRec(FmdFieldInitialValue &r) {
    trim(r.szFieldName);
    trim(r.szValue);
}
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
void trimRec(FmdControlDef &r) {
    trim(r.szControlName);
    trim(r.szComment);
    trim(r.szFromNode);
    trim(r.szToNode);
    trim(r.szEvent);
}
// Serves mandatory and optional references alike, as both use this record type. Both names act as
// lookup keys, one for the route and one for the field.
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

// The body of every record put export.
template <class T>
int16_t putRec(Slots<T> WriteState::*array, int16_t index, const T *rec) {
    // The lambda takes no captures, so it converts to the plain function pointer that put()
    // expects, and T selects the trimRec() overload.
    return zeld::guarded(kModule, [&] { return put<T>(array, index, rec, [](T &r) { trimRec(r); }); });
}

}  // namespace

extern "C" {

int16_t ZELDBEGINPUT(const FmdHeader *header) {
    return zeld::guarded(kModule, [&]() -> int16_t {
        // A definition still open from an earlier call is discarded first, even if this call then
        // fails.
        release();
        if (!header) return report(ZELD_ENULL, __LINE__, errno);
        auto *s = new (std::nothrow) WriteState;
        if (!s) return report(ZELD_ESYSTEM, __LINE__, ENOMEM);
        // Published before the arrays are allocated, so that report() can free the ones already
        // obtained if a later one fails.
        state = s;
        std::memcpy(&s->header, header, sizeof s->header);
        // Trimming touches only the texts; the counts used for the allocations below are those the
        // caller passed.
        trimHeader(s->header);
        const FmdHeader &h = s->header;
        // The chain stops at the first failed allocation. The counts cannot grow afterwards, so
        // the header must carry the final numbers from the start.
        bool ok = s->nodes.allocate(h.sNumNode) && s->fields.allocate(h.sNumField) &&
                  s->initials.allocate(h.sNumInitialFieldValue) && s->routes.allocate(h.sNumControl) &&
                  s->persons.allocate(h.sNumPerson) && s->actions.allocate(h.sNumAutoAction) &&
                  s->programs.allocate(h.sNumProgram) && s->layouts.allocate(h.sNumLayout) &&
                  s->conditions.allocate(h.sNumCondition) && s->mandatory.allocate(h.sNumMandatory) &&
                  s->optional.allocate(h.sNumOptional) && s->tenkiNodes.allocate(h.sNumTenkiNode) &&
                  s->tenkiFields.allocate(h.sNumTenkiField);
        if (!ok) return report(ZELD_ESYSTEM, __LINE__, ENOMEM);
        return ZELD_OK;
    });
}

int16_t ZELDPUTFIELDDEF(int16_t i, const FmdFieldDef *r) { return putRec(&WriteState::fields, i, r); }
// i is the position in the array and starts at 0, while the record's own sArrayIndex names the
// field's slot and starts at 1.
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
// This and the next export take the same record type; only the member pointer keeps the two lists
// apart.
int16_t ZELDPUTMANDATORYFIELD(int16_t i, const FmdFieldRef *r) { return putRec(&WriteState::mandatory, i, r); }
int16_t ZELDPUTOPTIONALFIELD(int16_t i, const FmdFieldRef *r) { return putRec(&WriteState::optional, i, r); }
int16_t ZELDPUTCONDITIONDEF(int16_t i, const FmdConditionDef *r) { return putRec(&WriteState::conditions, i, r); }
int16_t ZELDPUTLAYOUTDEF(int16_t i, const FmdLayoutDef *r) { return putRec(&WriteState::layouts, i, r); }

int16_t ZELDENDPUT(char *fileName, int16_t type) {
    return zeld::guarded(kModule, [&]() -> int16_t {
        // Every failure from here on also closes the definition, including a bad name or type, so
        // ZELDENDPUT cannot simply be called again with corrected arguments.
        if (!fileName) return report(ZELD_ENULL, __LINE__, 0);
        if (!state) return report(ZELD_ENULL, __LINE__, errno);
        // Changes the caller's buffer in place: trailing blanks go, and at most 255 characters
        // remain.
        zeld::trimName(fileName, 256);
        if (type != ZELD_FULL_DEFINITION && type != ZELD_BLANK_FORM) return report(ZELD_ETYPE, __LINE__, 0);

        int16_t status = ZELD_OK;
        int32_t err = 0;
        try {
            Output out(chZELDDelimiter);
            if (type == ZELD_FULL_DEFINITION) {
                writeFull(out, *state);
            } else if (!writeBlank(out, *state)) {
                return report(ZELD_EBLANKFORM, __LINE__, 0);
            }
            // Checked before the file is touched, because after a failure the buffer holds only
            // the part up to the refused field.
            if ((status = out.status()) != ZELD_OK) return report(status, __LINE__, 0);
            // The bytes are tested against the reader's index before writing, so a definition that
            // it refuses never replaces an existing file.
            if ((status = readable(out.bytes(), chZELDDelimiter)) != ZELD_OK) return report(status, __LINE__, 0);
            // On any failure the target is left as it was.
            zelcommon::WriteFailure fe;
            if (!zelcommon::writeFileAtomically(fileName, out.bytes(), &fe)) status = ZELD_ESYSTEM;
            err = fe.err;
        } catch (const std::bad_alloc &) {
            // Building the maps, the buffer or the copy in readable() can run out of memory. It is
            // turned into a status here, so that report() below still frees the definition.
            status = ZELD_ESYSTEM;
            err = ENOMEM;
        }
        // Every failure of opening, writing or closing the file is reported here.
        if (status != ZELD_OK) return report(status, __LINE__, err);
        // Success closes the definition as well, so a second file needs a new ZELDBEGINPUT and all
        // its puts.
        release();
        return ZELD_OK;
    });
}

}  // extern "C"
