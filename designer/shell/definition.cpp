/*
 * Adds, removes, renames and finds records of the in-memory definition and keeps the counts in
 * DefinitionHeader equal to the array lengths. Records refer to one another by name, not by index,
 * so dependants are removed while the record that gives their name still exists. The searches give
 * a 1-based index or 0, and the deletes ignore 0, so the two are chained without a test between
 * them. An index kept across a delete may afterwards point to another record, because later
 * elements move down.
 */
#include "definition.h"

#include <cstring>

#include "fixedtext.h"

namespace zeldesk {

Definition::Definition() {
    std::memset(&DefinitionHeader, 0, sizeof DefinitionHeader);
    // Blanks fill the whole buffer with no terminating zero, so szFileName cannot be read as a C
    // string in this state.
    std::memset(szFileName, ' ', sizeof szFileName);
}

void Definition::ClearDefinition() {
    // sEvent is carried over the memset by hand. The naming counters, the dialog indexes,
    // CurrentFN and the save flags lie outside the header and keep their values too, so a caller
    // that wants them reset must do it separately.
    int16_t event = DefinitionHeader.sEvent;
    std::memset(&DefinitionHeader, 0, sizeof DefinitionHeader);
    DefinitionHeader.sEvent = event;
    MandatoryFields.items_.clear();
    OptionalFields.items_.clear();
    FieldDefs.items_.clear();
    FieldInitialValues.items_.clear();
    NodeDefs.items_.clear();
    ControlDefs.items_.clear();
    PersonDefs.items_.clear();
    AutoActions.items_.clear();
    ProgramDefs.items_.clear();
    ConditionDefs.items_.clear();
    LayoutDefs.items_.clear();
    TenkiNodes.items_.clear();
    TenkiFields.items_.clear();
    ReleasedLayoutCount = 0;
}

// Finds the header count by the address of the array, so the record templates need not be told it.
// The array must be a member of this very object; one from another Definition ends in
// std::invalid_argument. A new kind of array needs a line here, in syncCounts and in
// ClearDefinition.
int16_t &Definition::countOf(const void *a) {
    FmdHeader &h = DefinitionHeader;
    if (a == &FieldDefs) return h.sNumField;
    if (a == &FieldInitialValues) return h.sNumInitialFieldValue;
    if (a == &NodeDefs) return h.sNumNode;
    if (a == &ControlDefs) return h.sNumControl;
    if (a == &PersonDefs) return h.sNumPerson;
    if (a == &AutoActions) return h.sNumAutoAction;
    if (a == &ProgramDefs) return h.sNumProgram;
    if (a == &ConditionDefs) return h.sNumCondition;
    if (a == &MandatoryFields) return h.sNumMandatory;
    if (a == &OptionalFields) return h.sNumOptional;
    if (a == &LayoutDefs) return h.sNumLayout;
    if (a == &TenkiNodes) return h.sNumTenkiNode;
    if (a == &TenkiFields) return h.sNumTenkiField;
    throw std::invalid_argument("not an array of this definition");
}

void Definition::syncCounts() {
    FmdHeader &h = DefinitionHeader;
    h.sNumField = FieldDefs.count();
    h.sNumInitialFieldValue = FieldInitialValues.count();
    h.sNumNode = NodeDefs.count();
    h.sNumControl = ControlDefs.count();
    h.sNumPerson = PersonDefs.count();
    h.sNumAutoAction = AutoActions.count();
    h.sNumProgram = ProgramDefs.count();
    h.sNumCondition = ConditionDefs.count();
    h.sNumMandatory = MandatoryFields.count();
    h.sNumOptional = OptionalFields.count();
    h.sNumLayout = LayoutDefs.count();
    h.sNumTenkiNode = TenkiNodes.count();
    h.sNumTenkiField = TenkiFields.count();
}

namespace {

// Appends a zero record named prefix+n with the first n (after counter) that
// no element of the array carries.
template <class T, std::size_t N>
T &addNamed(std::vector<T> &items, char (T::*name)[N], const char *prefix, int16_t &counter) {
    T rec;
    std::memset(&rec, 0, sizeof rec);
    std::string candidate;
    bool taken;
    // The counter is raised before use, so 0 first tries number 1. With NODE1 and NODE2 in the
    // array and the counter at 0, two rounds find their names taken and the third settles on
    // NODE3, leaving the counter at 3. Deleting a record does not lower it, so names are not
    // reused while it stands.
    do {
        ++counter;
        candidate = prefix + std::to_string(counter);
        taken = false;
        for (const T &e : items)
            if (fieldText(e.*name) == candidate) {
                taken = true;
                break;
            }
    } while (taken);
    setField(rec.*name, candidate);
    items.push_back(rec);
    // The reference is good until the array next changes size.
    return items.back();
}

}  // namespace

// Unlike the other add procedures this one gives no name, so the record has no ID until the caller
// sets one.
void Definition::AddFieldRecord() {
    FmdFieldDef rec;
    std::memset(&rec, 0, sizeof rec);
    FieldDefs.items_.push_back(rec);
    DefinitionHeader.sNumField = FieldDefs.count();
}

void Definition::AddNodeRecord() {
    // Read before the append, after which the array is no longer empty. The first node becomes the
    // start node; later ones leave szStartNode alone.
    bool first = NodeDefs.empty();
    FmdNodeDef &n = addNamed(NodeDefs.items_, &FmdNodeDef::szNodeName, "NODE", NodeCount);
    if (first) std::memcpy(DefinitionHeader.szStartNode, n.szNodeName, sizeof n.szNodeName);
    DefinitionHeader.sNumNode = NodeDefs.count();
}

void Definition::AddControlRecord() {
    addNamed(ControlDefs.items_, &FmdControlDef::szControlName, "CONTROL", ControlCount);
    DefinitionHeader.sNumControl = ControlDefs.count();
}

void Definition::AddPersonRecord() {
    addNamed(PersonDefs.items_, &FmdPersonDef::szPersonName, "PERSON", PersonCount);
    DefinitionHeader.sNumPerson = PersonDefs.count();
}

void Definition::AddProgramRecord() {
    addNamed(ProgramDefs.items_, &FmdProgramDef::szProgramName, "PROGRAM", ProgramCount);
    DefinitionHeader.sNumProgram = ProgramDefs.count();
}

void Definition::AddConditionRecord() {
    addNamed(ConditionDefs.items_, &FmdConditionDef::szConditionName, "CONDITION", ConditionCount);
    DefinitionHeader.sNumCondition = ConditionDefs.count();
}

void Definition::AddLayoutRecord() {
    addNamed(LayoutDefs.items_, &FmdLayoutDef::szLayoutName, "LAYOUT", LayoutCount);
    DefinitionHeader.sNumLayout = LayoutDefs.count();
}

void Definition::AddTenkiNodeRecord() {
    addNamed(TenkiNodes.items_, &FmdTenkiNode::szTenkiName, "TENKI", TenkiCount);
    DefinitionHeader.sNumTenkiNode = TenkiNodes.count();
}

template <class T, class Pred>
void Definition::removeIf(RecordArray<T> &a, int16_t &count, Pred drop) {
    std::erase_if(a.items_, drop);
    count = a.count();
}

void Definition::DeleteFieldRecord(int16_t i) { removeAt(FieldDefs, DefinitionHeader.sNumField, i); }
void Definition::DeleteProgramRecord(int16_t i) { removeAt(ProgramDefs, DefinitionHeader.sNumProgram, i); }
void Definition::DeleteTenkiNodeRecord(int16_t i) { removeAt(TenkiNodes, DefinitionHeader.sNumTenkiNode, i); }
void Definition::DeleteAutoActionRecord(int16_t i) { removeAt(AutoActions, DefinitionHeader.sNumAutoAction, i); }
void Definition::DeleteConditionRecord(int16_t i) { removeAt(ConditionDefs, DefinitionHeader.sNumCondition, i); }
void Definition::DeleteLayoutRecord(int16_t i) { removeAt(LayoutDefs, DefinitionHeader.sNumLayout, i); }
void Definition::DeleteControlRecord(int16_t i) { removeAt(ControlDefs, DefinitionHeader.sNumControl, i); }

void Definition::DeletePersonRecord(int16_t i) {
    const FmdPersonDef *p = PersonDefs.get(i);
    if (!p) return;
    std::string name = fieldText(p->szPersonName);
    removeIf(AutoActions, DefinitionHeader.sNumAutoAction,
             [&](const FmdAutoAction &a) { return fieldText(a.szPersonName) == name; });
    removeAt(PersonDefs, DefinitionHeader.sNumPerson, i);
}

namespace {
template <class Routes>
FmdControlDef *routeOf(Routes &routes, const FmdFieldRef &ref) {
    // A route is known by its name and sControlID together, so routes with the same name and
    // different sControlID are kept apart.
    for (FmdControlDef &r : routes)
        if (sameName(r.szControlName, ref.szControlName) && r.sControlID == ref.sControlID) return &r;
    return nullptr;
}
}  // namespace

void Definition::DeleteMandatoryFieldRecord(int16_t i) {
    const FmdFieldRef *ref = MandatoryFields.get(i);
    if (!ref) return;
    // The route's count is lowered first because ref points into the array that removeAt is about
    // to close up. An entry whose route is not found is removed all the same.
    if (FmdControlDef *r = routeOf(ControlDefs, *ref)) --r->sMandatoryCount;
    removeAt(MandatoryFields, DefinitionHeader.sNumMandatory, i);
}

void Definition::DeleteOptionalFieldRecord(int16_t i) {
    const FmdFieldRef *ref = OptionalFields.get(i);
    if (!ref) return;
    if (FmdControlDef *r = routeOf(ControlDefs, *ref)) --r->sOptionalCount;
    removeAt(OptionalFields, DefinitionHeader.sNumOptional, i);
}

// Works from the name in field i, so it must run before DeleteFieldRecord(i). The field itself
// stays, and f remains valid because only the initial value array shrinks.
void Definition::DeleteInitialValueRecords(int16_t i) {
    FmdFieldDef *f = FieldDefs.get(i);
    if (!f) return;
    std::string name = fieldText(f->szFieldName);
    removeIf(FieldInitialValues, DefinitionHeader.sNumInitialFieldValue,
             [&](const FmdFieldInitialValue &v) { return fieldText(v.szFieldName) == name; });
    f->sNumValue = 0;
}

void Definition::DeleteTenkiFieldRecords(int16_t i) {
    const FmdTenkiNode *t = TenkiNodes.get(i);
    if (!t) return;
    std::string name = fieldText(t->szTenkiName);
    removeIf(TenkiFields, DefinitionHeader.sNumTenkiField,
             [&](const FmdTenkiFld &f) { return fieldText(f.szTenkiName) == name; });
}

void Definition::DeleteNodeRecord() {
    if (NodeDefs.empty()) return;
    std::vector<FmdNodeDef> kept;
    // The detail deletes below never touch NodeDefs, so walking a copy is safe.
    std::vector<FmdNodeDef> nodes = NodeDefs.items_;
    for (const FmdNodeDef &n : nodes) {
        if (n.sSelected == 0) {
            kept.push_back(n);
            continue;
        }
        std::string is = fieldText(n.szNodeIs);
        std::string type = fieldText(n.szNodeType);
        // Only the first letter decides, and an empty type is handled like a program. If no detail
        // record carries the name, the find gives 0, the delete does nothing and the node is still
        // dropped.
        switch (type.empty() ? '\0' : type[0]) {
        case 'P': DeletePersonRecord(FindPerson(is)); break;
        case 'T':
            // The post fields go first: once the post-form record is gone, its name can no longer
            // be looked up.
            DeleteTenkiFieldRecords(FindTenkiNode(is));
            DeleteTenkiNodeRecord(FindTenkiNode(is));
            break;
        default: DeleteProgramRecord(FindProgram(is)); break;
        }
    }
    NodeDefs.items_ = std::move(kept);
    DefinitionHeader.sNumNode = NodeDefs.count();
}

void Definition::RenameFieldReferences(std::string_view oldId, std::string_view newId) {
    const std::string from = trimBlanks(oldId), to = trimBlanks(newId);
    // A blank old ID would match every member that names no field and fill it with the new ID.
    if (from.empty() || from == to) return;
    auto rename = [&](auto &member) {
        // member is a reference to the array itself, so sizeof gives its full length; the ID is
        // cut to one byte less than that.
        if (fieldText(member) == from) setField(member, std::string(sjisCut(to, sizeof member - 1)));
    };
    for (FmdFieldRef &r : MandatoryFields) rename(r.szFieldName);
    for (FmdFieldRef &r : OptionalFields) rename(r.szFieldName);
    for (FmdConditionDef &c : ConditionDefs) rename(c.szTargetField);
    for (FmdAutoAction &a : AutoActions)
        if (a.sTimeUnit == 3) rename(a.szFieldName);  // 1 names a node there
    for (FmdTenkiFld &t : TenkiFields)
        if (fieldText(t.szSourceKind) == "F") rename(t.szSource);
    for (FmdFieldInitialValue &v : FieldInitialValues) rename(v.szFieldName);
    rename(DefinitionHeader.szCommentField);
    rename(DefinitionHeader.szRejectComment);
}

void Definition::ClearHeaderFieldReferences(std::string_view id) {
    const std::string name = trimBlanks(id);
    for (auto *member : {&DefinitionHeader.szCommentField, &DefinitionHeader.szRejectComment})
        if (fieldText(*member) == name) setField(*member, "");
}

namespace {
template <class T, std::size_t N>
int16_t findBy(const RecordArray<T> &a, const char (T::*key)[N], std::string_view name) {
    // A blank name is not refused: it finds the first record with a blank key. Of records with
    // equal keys the first wins, which matters for FindNodeByTitle, since titles are not kept
    // unique here.
    std::string want = trimBlanks(name);
    int16_t i = 0;
    for (const T &e : a) {
        ++i;
        if (fieldText(e.*key) == want) return i;
    }
    return 0;
}
}  // namespace

int16_t Definition::FindProgram(std::string_view n) const {
    return findBy(ProgramDefs, &FmdProgramDef::szProgramName, n);
}
int16_t Definition::FindPerson(std::string_view n) const { return findBy(PersonDefs, &FmdPersonDef::szPersonName, n); }
int16_t Definition::FindNode(std::string_view n) const { return findBy(NodeDefs, &FmdNodeDef::szNodeName, n); }
int16_t Definition::FindNodeByTitle(std::string_view n) const { return findBy(NodeDefs, &FmdNodeDef::szComment, n); }
int16_t Definition::FindField(std::string_view n) const { return findBy(FieldDefs, &FmdFieldDef::szFieldName, n); }
int16_t Definition::FindCondition(std::string_view n) const {
    return findBy(ConditionDefs, &FmdConditionDef::szConditionName, n);
}
int16_t Definition::FindTenkiNode(std::string_view n) const {
    return findBy(TenkiNodes, &FmdTenkiNode::szTenkiName, n);
}

}  // namespace zeldesk
