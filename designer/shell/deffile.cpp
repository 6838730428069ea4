#include "deffile.h"

#include <cerrno>
#include <cstring>
#include <optional>

#include "fixedtext.h"
#include "zelcommon/atomicfile.h"
#include "zeldlib.h"

namespace zeldesk {

namespace {

// Clears the whole record, padding included, so whatever the library leaves unfilled reads as zero
// or empty text. T must be a plain C struct for memset to be valid.
template <class T>
T zeroRecord() {
    T r;
    std::memset(&r, 0, sizeof r);
    return r;
}

// A name as the library wants it: trimmed and terminated.
template <std::size_t N>
std::string key(const char (&field)[N]) {
    // The result is a temporary string: keep it in a variable for as long as its c_str() is in
    // use, as fieldValues and routeParts do.
    return fieldText(field);
}

// Both reading and writing refuse names of 256 characters or more. The longest accepted is 255,
// leaving one place for a terminator.
constexpr std::size_t kNameWidth = 256;

}  // namespace

DefinitionFile::DefinitionFile(Definition &def, ZeldApi &zeld, CanvasElements &canvas, ErrorReport &errors,
                               MessageBoxService &messages)
    : def_(def), zeld_(zeld), canvas_(canvas), errors_(errors), messages_(messages) {}

// A name holding either kind of slash is taken as it stands, even a relative one. Only a bare name
// gets StartDir in front: "a.fmd" with StartDir "/defs" gives "/defs/a.fmd", and with a blank
// StartDir stays "a.fmd".
std::string DefinitionFile::resolvePath(std::string_view path) const {
    std::string name = trimBlanks(path);
    if (name.find_first_of("/\\") != std::string::npos) return name;
    std::string dir = trimBlanks(def_.StartDir);
    if (dir.empty()) return name;
    if (dir.back() != '/' && dir.back() != '\\') dir += '/';
    return dir + name;
}

void DefinitionFile::report(const char *title, const char *api, int16_t rc) {
    errors_.ReportApiError(title, api, rc, 0, "", 0);
}

void DefinitionFile::tellOfUnsavedCopy(const std::string &name) {
    std::string copy = zelcommon::newerScratchFile(name);
    if (copy.empty()) return;
    messages_.messageBox(kReadTitle,
                         "A save of this form definition did not finish.  Its newer, unsaved copy is " + copy +
                             "; it was not read.",
                         MsgButtons::Ok, MsgIcon::Exclamation);
}

// Shows the message first, since terminate ends the program.
void DefinitionFile::fatal(const char *title, const std::string &what) {
    messages_.messageBox(title, what, MsgButtons::Ok, MsgIcon::Stop);
    terminate(1);
}

ReadOutcome DefinitionFile::ReadDefinitionFile(std::string_view path) {
    def_.NeedToSave = False;
    def_.NeedToRegist = False;
    try {
        for (int i = 1; i <= def_.DefinitionHeader.sNumNode; ++i) canvas_.removeElement(CanvasFamily::NodeLabel, i);
        for (int i = 1; i <= def_.DefinitionHeader.sNumControl; ++i) removeRouteElements(canvas_, i);
        def_.ClearDefinition();
        if (trimBlanks(path).empty()) return ReadOutcome::NoPath;

        std::string name = resolvePath(path);
        if (name.size() >= kNameWidth) {
            errors_.ReportApiError(kReadTitle, "szFileName", -1, ENAMETOOLONG, __FILE__, __LINE__);
            def_.CurrentFN.clear();
            return ReadOutcome::Failed;
        }
        setField(def_.szFileName, name);
        ReadOutcome r = readBody();
        // A file that could not be read is never saved over: Save asks for a name.
        if (r == ReadOutcome::Failed || r == ReadOutcome::NotFound) def_.CurrentFN.clear();
        if (r == ReadOutcome::Read) tellOfUnsavedCopy(name);
        return r;
    } catch (const BindError &e) {
        fatal(kReadTitle, e.what());
    } catch (const CanvasError &e) {
        zeld_.ZELDEndGet();
        fatal(kReadTitle, e.what());
    }
    def_.ClearDefinition();
    def_.CurrentFN.clear();
    return ReadOutcome::Failed;
}

// Three steps.  beginRead opens the get and reads the header; from then
// on every failure ends the get.  readRecords fills the model's arrays;
// after a failure it has reported, emptied the model and ended the get.
// endRead ends the get and works out the paths.
ReadOutcome DefinitionFile::readBody() {
    if (std::optional<ReadOutcome> r = beginRead()) return *r;
    if (!readRecords()) return ReadOutcome::Failed;
    return endRead();
}

std::optional<ReadOutcome> DefinitionFile::beginRead() {
    if (int16_t st = zeld_.ZELDSetGlobalVariable("chZELDPadChar", " "); st != 0) {
        report(kReadTitle, "ZELDSetGlobalVariable(chZELDchar)", st);
        return ReadOutcome::Failed;
    }
    int16_t rc = zeld_.ZELDBeginGet(def_.szFileName);
    if (rc == ZELD_ENOFILE) {
        messages_.messageBox(kReadTitle, "ZEL6503 The initial file is not found.", MsgButtons::Ok,
                             MsgIcon::Exclamation);
        canvas_.setCaption(kNoTitleCaption);
        return ReadOutcome::NotFound;
    }
    if (rc != 0) {
        report(kReadTitle, "ZELDBeginGet", rc);
        return ReadOutcome::Failed;
    }
    FmdHeader &h = def_.DefinitionHeader;
    if ((rc = zeld_.ZELDGetHeader(&h)) != 0) {
        report(kReadTitle, "ZELDGetHeader", rc);
        def_.ClearDefinition();
        zeld_.ZELDEndGet();
        return ReadOutcome::Failed;
    }
    std::string title = fieldText(h.szTitle);
    canvas_.setCaption(title.empty() ? kNoTitleCaption : title);
    return std::nullopt;
}

// Each kind is read up to its header count; a kind that holds fewer
// records than its count (a damaged or hand-made file) ends early, and
// the counts are set from what was read.
template <class Array, class Get, class After>
DefinitionFile::Failure DefinitionFile::readKind(Array &arr, int16_t count, Get get, const char *api, After after) {
    using T = std::remove_reference_t<decltype(*arr.data())>;
    for (int n = 0; n < count; ++n) {
        T rec = zeroRecord<T>();
        int16_t st = get(n, &rec);
        if (st == ZELD_ENOITEM) break;
        if (st != 0) return {st, api};
        arr.items_.push_back(rec);
        if (Failure f = after(arr.count(), arr.items_.back())) return f;
    }
    return {};
}

DefinitionFile::Failure DefinitionFile::readFieldValues(FmdFieldDef &f) {
    std::string id = key(f.szFieldName);
    int16_t kept = 0;
    for (int j = 0; j < f.sArraySize; ++j) {
        FmdFieldInitialValue v = zeroRecord<FmdFieldInitialValue>();
        int16_t st = zeld_.ZELDGetFieldInitialValue(id.c_str(), j, &v);
        if (st == ZELD_ENOITEM) break;
        if (st != 0) return {st, "ZELDGetFieldInitialValue"};
        if (fieldText(v.szValue).empty()) continue;
        def_.FieldInitialValues.items_.push_back(v);
        ++kept;
    }
    f.sNumValue = kept;
    return {};
}

DefinitionFile::Failure DefinitionFile::readRouteParts(int16_t i, FmdControlDef &r) {
    createRouteElements(canvas_, i);
    std::string name = key(r.szControlName);
    struct {
        RecordArray<FmdFieldRef> &arr;
        int16_t &count;
        int16_t (ZeldApi::*get)(const char *, int16_t, int16_t, FmdFieldRef *);
        const char *api;
    } lists[] = {{def_.MandatoryFields, r.sMandatoryCount, &ZeldApi::ZELDGetMandatoryField, "ZELDGetMandatoryField"},
                 {def_.OptionalFields, r.sOptionalCount, &ZeldApi::ZELDGetOptionalField, "ZELDGetOptionalField"}};
    for (auto &l : lists) {
        int16_t got = 0;
        for (int j = 0; j < l.count; ++j) {
            FmdFieldRef ref = zeroRecord<FmdFieldRef>();
            int16_t st = (zeld_.*l.get)(name.c_str(), r.sControlID, j, &ref);
            if (st == ZELD_ENOITEM) break;
            if (st != 0) return {st, l.api};
            l.arr.items_.push_back(ref);
            ++got;
        }
        l.count = got;
    }
    return {};
}

bool DefinitionFile::readRecords() {
    const FmdHeader &h = def_.DefinitionHeader;
    auto none = [](int16_t, auto &) { return Failure{}; };

    auto fieldValues = [this](int16_t, FmdFieldDef &f) { return readFieldValues(f); };
    auto nodeBox = [&](int16_t i, FmdNodeDef &) {
        canvas_.createElement(CanvasFamily::NodeLabel, i);
        return Failure{};
    };
    auto routeParts = [this](int16_t i, FmdControlDef &r) { return readRouteParts(i, r); };
    auto by = [&](auto method) { return [this, method](int16_t n, auto *rec) { return (zeld_.*method)(n, rec); }; };

    Failure f;
    if (!f) f = readKind(def_.FieldDefs, h.sNumField, by(&ZeldApi::ZELDGetFieldDef), "ZELDGetFieldDef", fieldValues);
    if (!f) f = readKind(def_.NodeDefs, h.sNumNode, by(&ZeldApi::ZELDGetNodeDef), "ZELDGetNodeDef", nodeBox);
    if (!f)
        f = readKind(def_.ControlDefs, h.sNumControl, by(&ZeldApi::ZELDGetControlDef), "ZELDGetControlDef", routeParts);
    if (!f) f = readKind(def_.ProgramDefs, h.sNumProgram, by(&ZeldApi::ZELDGetProgramDef), "ZELDProgramDef", none);
    if (!f) f = readKind(def_.PersonDefs, h.sNumPerson, by(&ZeldApi::ZELDGetPersonDef), "ZELDGetPersonDef", none);
    if (!f)
        f = readKind(def_.AutoActions, h.sNumAutoAction, by(&ZeldApi::ZELDGetAutoAction), "ZELDGetAutoAction", none);
    if (!f) f = readKind(def_.TenkiNodes, h.sNumTenkiNode, by(&ZeldApi::ZELDGetTenkiNode), "ZELDGetTenkiNode", none);
    if (!f) f = readKind(def_.TenkiFields, h.sNumTenkiField, by(&ZeldApi::ZELDGetTenkiFLD), "ZELDGetTenkiFLD", none);
    if (!f) f = readKind(def_.LayoutDefs, h.sNumLayout, by(&ZeldApi::ZELDGetLayoutDef), "ZELDGetLayoutDef", none);
    if (!f)
        f = readKind(def_.ConditionDefs, h.sNumCondition, by(&ZeldApi::ZELDGetConditionDef), "ZELDGetConditionDef",
                     none);
    if (f) {
        report(kReadTitle, f.api, f.rc);
        def_.ClearDefinition();
        zeld_.ZELDEndGet();
        return false;
    }
    def_.syncCounts();
    return true;
}

ReadOutcome DefinitionFile::endRead() {
    FmdHeader &h = def_.DefinitionHeader;
    int16_t rc;
    if ((rc = zeld_.ZELDEndGet()) != 0) {
        report(kReadTitle, "ZELDEndGet", rc);
        return ReadOutcome::Failed;
    }
    if (h.sNumNode > 0 && h.sNumControl > 0) {
        if ((rc = zeld_.ZELDCalcPath(&h, def_.NodeDefs.data(), def_.ControlDefs.data())) != 0) {
            report(kReadTitle, "ZELDCalcPath", rc);
            def_.ClearDefinition();
            return ReadOutcome::Failed;
        }
    }
    def_.NodeCount = def_.FieldCount = def_.PersonCount = def_.LayoutCount = 0;
    def_.ProgramCount = def_.ControlCount = def_.ConditionCount = def_.TenkiCount = 0;
    return ReadOutcome::Read;
}

WriteOutcome DefinitionFile::WriteDefinitionFile() {
    if (def_.NeedToSave == False) return WriteOutcome::NothingToSave;
    try {
        return writeBody();
    } catch (const BindError &e) {
        // Unlike a read, a save must not end the program: the changes would be lost.
        messages_.messageBox(kWriteTitle, e.what(), MsgButtons::Ok, MsgIcon::Stop);
    }
    // NeedToSave is still set here, so the save can be tried again.
    return WriteOutcome::Failed;
}

WriteOutcome DefinitionFile::writeBody() {
    FmdHeader &h = def_.DefinitionHeader;
    // Without a start node, the first node becomes it; NodeDefs(1) is the first record, hence the
    // test for an empty array. The whole fixed-width field is copied, and the change stays in the
    // header even if the save fails later.
    if (fieldText(h.szStartNode).empty() && !def_.NodeDefs.empty())
        std::memcpy(h.szStartNode, def_.NodeDefs(1).szNodeName, sizeof h.szStartNode);

    // CurrentFN is used without resolvePath, so StartDir plays no part here. The length is checked
    // before ZELDBeginPut, so a refused name starts no put.
    std::string name = trimBlanks(def_.CurrentFN);
    if (name.size() >= kNameWidth) {
        errors_.ReportApiError(kWriteTitle, "szFileName", -1, ENAMETOOLONG, __FILE__, __LINE__);
        return WriteOutcome::Failed;
    }
    // The header goes out with ZELDBeginPut, ahead of the records, so its counts must already
    // match the arrays.
    def_.syncCounts();
    int16_t rc = zeld_.ZELDBeginPut(&h);
    if (rc != 0) {
        report(kWriteTitle, "ZELDBeginPut", rc);
        return WriteOutcome::Failed;
    }
    // Puts one kind's records with indexes from 0 and returns the first nonzero status. An empty
    // array makes no call and succeeds.
    auto putAll = [&](const auto &arr, auto method) -> int16_t {
        int i = 0;
        for (const auto &rec : arr) {
            if (int16_t st = (zeld_.*method)(i, &rec)) return st;
            ++i;
        }
        return 0;
    };
    Failure f;
    // The putAll argument runs before step can look at f, so the "if (!f)" in front of each later
    // call is what stops further puts after a failure.
    auto step = [&](int16_t st, const char *api) {
        if (!f && st) f = {st, api};
    };
    step(putAll(def_.FieldDefs, &ZeldApi::ZELDPutFieldDef), "ZELDPutFieldDef");
    if (!f) step(putAll(def_.FieldInitialValues, &ZeldApi::ZELDPutFieldInitialValue), "ZELDFieldValue");
    if (!f) step(putAll(def_.NodeDefs, &ZeldApi::ZELDPutNodeDef), "ZELDPutNodeDef");
    if (!f) step(putAll(def_.PersonDefs, &ZeldApi::ZELDPutPersonDef), "ZELDPutPersonDef");
    if (!f) step(putAll(def_.AutoActions, &ZeldApi::ZELDPutAutoAction), "ZELDPutAutoAction");
    if (!f) step(putAll(def_.ProgramDefs, &ZeldApi::ZELDPutProgramDef), "ZELDPutProgramDef");
    if (!f) step(putAll(def_.ControlDefs, &ZeldApi::ZELDPutControlDef), "ZELDPutControlDef");
    if (!f) step(putAll(def_.TenkiNodes, &ZeldApi::ZELDPutTenkiNode), "ZELDPutTenkiNode");
    if (!f) step(putAll(def_.TenkiFields, &ZeldApi::ZELDPutTenkiFLD), "ZELDPutTenkiFLD");
    // Field references go out as one flat list over all routes, though they were read route by
    // route. The initial values above are handled the same way.
    if (!f) step(putAll(def_.MandatoryFields, &ZeldApi::ZELDPutMandatoryField), "ZELDPutMandatoryField");
    if (!f) step(putAll(def_.OptionalFields, &ZeldApi::ZELDPutOptionalField), "ZELDPutOptionalField");
    if (!f) step(putAll(def_.ConditionDefs, &ZeldApi::ZELDPutConditionDef), "ZELDPutConditionDef");
    if (!f) step(putAll(def_.LayoutDefs, &ZeldApi::ZELDPutLayoutDef), "ZELDPutLayoutDef");
    if (f) {
        report(kWriteTitle, f.api, f.rc);
        return WriteOutcome::Failed;
    }
    // Set only once every record has been put, so a failure before this leaves szFileName as it
    // was.
    setField(def_.szFileName, name);
    if ((rc = zeld_.ZELDEndPut(def_.szFileName, ZELD_FULL_DEFINITION)) != 0) {
        report(kWriteTitle, "ZELDEndPut", rc);
        return WriteOutcome::Failed;
    }
    // Cleared only after ZELDEndPut succeeds; every earlier return leaves the definition marked as
    // unsaved.
    def_.NeedToSave = False;
    return WriteOutcome::Written;
}

}  // namespace zeldesk
