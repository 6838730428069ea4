// The in-memory definition: one header, one 1-based record array per kind,
// and the state the main window and every dialog share.  Plain C++.
#ifndef ZELDESK_DEFINITION_H
#define ZELDESK_DEFINITION_H

#include <cstdint>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "fmdrec.h"

namespace zeldesk {

constexpr int16_t True = -1;
constexpr int16_t False = 0;

// Records numbered 1..count.  The count lives in the header; the arrays are
// grown and shrunk only by the Definition procedures (and the file reader),
// which keep both in step.
template <class T>
class RecordArray {
public:
    int16_t count() const { return static_cast<int16_t>(items_.size()); }
    bool empty() const { return items_.empty(); }
    bool valid(int i) const { return i >= 1 && i <= static_cast<int>(items_.size()); }
    // Element i (1-based); std::out_of_range outside 1..count.
    T &operator()(int i) { return items_.at(check(i)); }
    const T &operator()(int i) const { return items_.at(check(i)); }
    // Element i, or nullptr outside 1..count.
    T *get(int i) { return valid(i) ? &items_[i - 1] : nullptr; }
    const T *get(int i) const { return valid(i) ? &items_[i - 1] : nullptr; }
    // Element 1 onwards, contiguous (the layout computation takes it so).
    T *data() { return items_.data(); }
    const T *data() const { return items_.data(); }
    auto begin() { return items_.begin(); }
    auto end() { return items_.end(); }
    auto begin() const { return items_.begin(); }
    auto end() const { return items_.end(); }

private:
    friend class Definition;
    friend class DefinitionFile;
    static std::size_t check(int i) {
        if (i < 1) throw std::out_of_range("record index below 1");
        return static_cast<std::size_t>(i - 1);
    }
    std::vector<T> items_;
};

class Definition {
public:
    Definition();

    // The definition.
    FmdHeader DefinitionHeader;
    RecordArray<FmdFieldDef> FieldDefs;
    RecordArray<FmdFieldInitialValue> FieldInitialValues;
    RecordArray<FmdNodeDef> NodeDefs;
    RecordArray<FmdControlDef> ControlDefs;
    RecordArray<FmdPersonDef> PersonDefs;
    RecordArray<FmdAutoAction> AutoActions;
    RecordArray<FmdProgramDef> ProgramDefs;
    RecordArray<FmdConditionDef> ConditionDefs;
    RecordArray<FmdFieldRef> MandatoryFields;
    RecordArray<FmdFieldRef> OptionalFields;
    RecordArray<FmdLayoutDef> LayoutDefs;
    RecordArray<FmdTenkiNode> TenkiNodes;
    RecordArray<FmdTenkiFld> TenkiFields;

    // Shared state.  Texts are Shift-JIS bytes.
    std::string DefaultFMD;
    std::string CurrentFN;
    std::string StartDir;
    char szFileName[256];
    int16_t DialogRC = 0;
    int16_t NeedToSave = False;
    int16_t NeedToRegist = False;
    int16_t NIndex = 0;
    int16_t PIndex = 0;
    int16_t CIndex = 0;
    int16_t TIndex = 0;
    int16_t TFIndex = 0;
    int16_t FIndex = 0;  // -1 opens the field dialog on a new field; 0 when the field list is closed

    // Naming counters.
    int16_t NodeCount = 0, ControlCount = 0, PersonCount = 0, ProgramCount = 0;
    int16_t ConditionCount = 0, LayoutCount = 0, TenkiCount = 0, FieldCount = 0;

    // Server-side state kept beside the definition.
    std::string ServerFormID;
    int16_t ReleasedLayoutCount = 0;
    std::vector<std::string> ReleasedLayoutID;
    int16_t SessionState = 0;

    // Empties the header (counts, options and texts; sEvent is kept).
    void ClearDefinition();

    // Append one blank record; the new record is element count.
    void AddFieldRecord();
    void AddNodeRecord();
    void AddControlRecord();
    void AddPersonRecord();
    void AddProgramRecord();
    void AddConditionRecord();
    void AddLayoutRecord();
    void AddTenkiNodeRecord();

    // Remove element i; an index outside 1..count does nothing.
    void DeleteFieldRecord(int16_t i);
    void DeleteProgramRecord(int16_t i);
    void DeleteTenkiNodeRecord(int16_t i);
    void DeleteAutoActionRecord(int16_t i);
    void DeleteConditionRecord(int16_t i);
    void DeleteLayoutRecord(int16_t i);
    void DeleteControlRecord(int16_t i);
    // Approver i and all its automatic actions.
    void DeletePersonRecord(int16_t i);
    // Entry i, lowering the count of the route it belongs to.
    void DeleteMandatoryFieldRecord(int16_t i);
    void DeleteOptionalFieldRecord(int16_t i);
    // Every initial value named after field i; its sNumValue becomes 0.
    void DeleteInitialValueRecords(int16_t i);
    // Every post field of post-form node i.
    void DeleteTenkiFieldRecords(int16_t i);
    // Every selected node with its detail record.
    void DeleteNodeRecord();

    // A field's ID changes from oldId to newId in every record that names
    // the field: route field entries, conditions, automatic actions counted
    // from a date field, post fields taken from a field of this form, initial
    // values, and the header's comment and reject-memo fields.
    void RenameFieldReferences(std::string_view oldId, std::string_view newId);
    // The header's comment and reject-memo fields forget the field id.
    void ClearHeaderFieldReferences(std::string_view id);

    // Index of the first record whose key equals name (both trimmed), 0 when none.
    int16_t FindProgram(std::string_view name) const;
    int16_t FindPerson(std::string_view name) const;
    int16_t FindNode(std::string_view name) const;
    int16_t FindNodeByTitle(std::string_view title) const;
    int16_t FindField(std::string_view name) const;
    int16_t FindCondition(std::string_view name) const;
    int16_t FindTenkiNode(std::string_view name) const;

    // For records without an add procedure of their own (initial values,
    // automatic actions, route field entries, post fields), and for dialogs
    // that rebuild a list: these keep the header count in step.
    template <class T>
    T &AppendRecord(RecordArray<T> &a, const T &rec);
    template <class T>
    void ReplaceRecords(RecordArray<T> &a, std::vector<T> items);

    // Sets every header count from its array (the file writer needs them equal).
    void syncCounts();

private:
    int16_t &countOf(const void *array);
    template <class T>
    void removeAt(RecordArray<T> &a, int16_t &count, int16_t i);
    template <class T, class Pred>
    void removeIf(RecordArray<T> &a, int16_t &count, Pred keep);
};

template <class T>
T &Definition::AppendRecord(RecordArray<T> &a, const T &rec) {
    a.items_.push_back(rec);
    countOf(&a) = a.count();
    return a.items_.back();
}

template <class T>
void Definition::ReplaceRecords(RecordArray<T> &a, std::vector<T> items) {
    a.items_ = std::move(items);
    countOf(&a) = a.count();
}

template <class T>
void Definition::removeAt(RecordArray<T> &a, int16_t &count, int16_t i) {
    if (!a.valid(i)) return;
    a.items_.erase(a.items_.begin() + (i - 1));
    count = a.count();
}

}  // namespace zeldesk

#endif
