// The FMD file's records in one table: each record's code and the number of
// data fields it carries, the sections that hold the items, and the order a
// full definition and a blank form are written in.  The writer, the blank-form
// writer and the reader take every code and count from here; FORMAT.md says
// the same in prose.
#ifndef ZELDLIB_FMDTABLE_H
#define ZELDLIB_FMDTABLE_H

#include <stdint.h>

namespace zeld::fmd {

// One kind of record: its code and its fixed data fields.  A record marked
// "+ tail" carries more fields after the fixed ones; its count field says
// how many in all.
struct Record {
    int16_t code;
    int16_t fields;
};
// The tail of a record whose count field is `count` (0 when it has none).
constexpr long tailOf(long count, const Record &r) { return count > r.fields ? count - r.fields : 0; }

// The header, one record of each.
inline constexpr Record kHeader{0, 5};      // title, form ID, form number, status, event (empty)
inline constexpr Record kEndNodes{1, 1};    // start node + tail: the name of every end node
inline constexpr Record kServer{2, 3};      // server user ID, server node ID, current node ID
inline constexpr Record kOwner{3, 2};       // owner name, owner address
inline constexpr Record kBlankSpare{4, 3};  // three empty fields, blank form only
inline constexpr Record kIssue{5, 4};       // cannot-issue flag, issue options 1 to 3
inline constexpr Record kReject{6, 2};      // reject-memo field, completion-memo option
inline constexpr Record kComment{7, 1};     // comment field
inline constexpr Record kIcon{13, 4};       // icon place, cabinet, drawer, file name

// The item records, each in its section below.
inline constexpr Record kLayout{11, 7};      // name, state letter, kind, cabinet, drawer, file, platform
inline constexpr Record kTenkiNode{21, 5};   // post-form node: name, caption, destination form ID, title, issuer
inline constexpr Record kTenkiField{22, 7};  // its field mapping: node, source kind, source, label, target, label, type
inline constexpr Record kField{31, 9};       // ID, array size A, type, width, label, from, to, 2 spares + tail: A slots
inline constexpr Record kBlankField{32, 3};  // ID, array size A, access letter R/O/P + tail: A slots
inline constexpr Record kNode{41, 4};        // name, kind letter, caption, detail record
inline constexpr Record kProgram{51, 8};     // name, caption, executable, parameter, stdout, stderr, result, server
inline constexpr Record kPerson{61, 6};      // approver: name, caption, user, node ID, level, supervisor
inline constexpr Record kAction{62, 7};      // action: approver, action kind, target kind, target, unit, hours, node
inline constexpr Record kRoute{71, 6};       // name, ID, caption, from, to, route type
inline constexpr Record kMandatory{72, 2};   // route name, route ID + tail: the mandatory fields
inline constexpr Record kOptional{73, 2};    // route name, route ID + tail: the optional fields
inline constexpr Record kEvent{74, 3};       // route name, route ID, condition
inline constexpr Record kCondition{81, 6};   // name, caption, field, slot, operator, value

// A section: an opening record whose one data field is the number of items,
// the item records, and a closing record without data.  A section without
// items is not written.
struct Section {
    int16_t open;
    int16_t close;
};
inline constexpr int16_t kOpenFields = 1;
inline constexpr int16_t kCloseFields = 0;

inline constexpr Section kLayouts{10, 12};     // kLayout; the reader finds layouts anywhere
inline constexpr Section kTenki{20, 29};       // kTenkiNode, then kTenkiField
inline constexpr Section kFields{30, 39};      // kField (kBlankField in a blank form)
inline constexpr Section kNodes{40, 49};       // kNode
inline constexpr Section kPrograms{50, 59};    // kProgram
inline constexpr Section kPersons{60, 69};     // kPerson, then kAction
inline constexpr Section kRoutes{70, 79};      // kRoute, each followed by its kMandatory, kOptional, kEvent
inline constexpr Section kConditions{80, 89};  // kCondition

// The reader indexes the opening records from 20 to 80 by code / 10.
inline constexpr int kIndexedSections = 10;

// What a file holds, part by part.
enum class Part {
    Header,
    EndNodes,
    Server,
    Owner,
    Issue,
    Reject,
    Comment,
    Layouts,
    Icon,
    Fields,
    Nodes,
    Programs,
    Persons,  // approvers and their automatic actions
    Routes,   // routes and their field lists and conditions
    Conditions,
    Tenki,  // post-form nodes and their field mappings
    BlankHeader,
    BlankSpare,
    BlankFields,
};

inline constexpr Part kFullOrder[] = {
    Part::Header,  Part::EndNodes, Part::Server,     Part::Owner,  Part::Issue, Part::Reject,
    Part::Comment, Part::Layouts,  Part::Icon,       Part::Fields, Part::Nodes, Part::Programs,
    Part::Persons, Part::Routes,   Part::Conditions, Part::Tenki,
};

inline constexpr Part kBlankOrder[] = {Part::BlankHeader, Part::Server, Part::BlankSpare, Part::BlankFields};

}  // namespace zeld::fmd

#endif
