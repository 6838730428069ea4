/*
 * Works out from the definition alone which nodes and routes may be deleted and which commands are
 * available, changing nothing. Records are numbered from 1, so 0 stands for none. The delete
 * command combines the selection flags with the deletion rule for each record.
 */
#include "rules.h"

#include "fixedtext.h"

namespace zeldesk {

namespace {

// Column of the node a route end names; -1 when there is no such node.
int columnOf(const Definition &def, const char (&name)[16]) {
    // Column 0 is a usable value, so a missing node needs -1 to be told apart.
    int16_t n = def.FindNode(fieldText(name));
    return n == 0 ? -1 : def.NodeDefs(n).sColumn;
}

// The source must be in a strictly lower column; routes within a column, or with a missing end,
// are not forward.
bool goesForward(const Definition &def, const FmdControlDef &r) {
    int f = columnOf(def, r.szFromNode), t = columnOf(def, r.szToNode);
    return f >= 0 && t >= 0 && f < t;
}

}  // namespace

// An index without a node gives false, which the delete rule below relies on.
bool IsUnconnected(const Definition &def, int16_t k) {
    const FmdNodeDef *n = def.NodeDefs.get(k);
    if (!n) return false;
    for (const FmdControlDef &r : def.ControlDefs)
        if (sameName(r.szFromNode, n->szNodeName) || sameName(r.szToNode, n->szNodeName)) return false;
    return true;
}

bool IsNodeDeletable(const Definition &def, int16_t k) {
    // Comes first because it also proves that k is valid for the unchecked lookup that follows.
    if (!IsUnconnected(def, k)) return false;
    const FmdNodeDef &n = def.NodeDefs(k);
    // A node without a name does not count as the start node, even when the start name is blank
    // too.
    const bool start = !fieldText(n.szNodeName).empty() && sameName(n.szNodeName, def.DefinitionHeader.szStartNode);
    return !start || def.NodeDefs.count() == 1;
}

// Refuses only a forward route that is the sole forward way into a node with routes leaving it.
// With A, B and C in columns 0, 1 and 2 and routes A-B and B-C, A-B is refused and B-C is allowed.
bool IsRouteDeletable(const Definition &def, int16_t i) {
    const FmdControlDef *r = def.ControlDefs.get(i);
    if (!r) return false;
    int from = columnOf(def, r->szFromNode), to = columnOf(def, r->szToNode);
    if (from < 0 || to < 0) return true;
    // Backward and same-column routes are never needed to reach a node.
    if (from >= to) return true;

    const std::string target = fieldText(r->szToNode);
    bool leaves = false, otherForwardIn = false;
    for (int k = 1; k <= def.ControlDefs.count(); ++k) {
        const FmdControlDef &o = def.ControlDefs(k);
        if (fieldText(o.szFromNode) == target) leaves = true;
        if (k != i && fieldText(o.szToNode) == target && goesForward(def, o)) otherForwardIn = true;
    }
    if (!leaves || otherForwardIn) return true;

    for (int k = 1; k <= def.ControlDefs.count(); ++k) {
        const FmdControlDef &o = def.ControlDefs(k);
        if (k != i && sameName(o.szFromNode, r->szFromNode) && sameName(o.szToNode, r->szToNode)) return true;
    }
    return false;
}

int16_t SelectedNodeCount(const Definition &def) {
    int16_t n = 0;
    for (const FmdNodeDef &r : def.NodeDefs) n += r.sSelected != 0;
    return n;
}

int16_t SelectedRouteCount(const Definition &def) {
    int16_t n = 0;
    for (const FmdControlDef &r : def.ControlDefs) n += r.sSelected != 0;
    return n;
}

int16_t FirstSelectedNode(const Definition &def) {
    for (int k = 1; k <= def.NodeDefs.count(); ++k)
        if (def.NodeDefs(k).sSelected) return k;
    return 0;
}

int16_t FirstSelectedRoute(const Definition &def) {
    for (int k = 1; k <= def.ControlDefs.count(); ++k)
        if (def.ControlDefs(k).sSelected) return k;
    return 0;
}

bool CanSave(const Definition &def) { return def.NeedToSave != False && !trimBlanks(def.CurrentFN).empty(); }

bool CanCreateBlankForm(const Definition &def) {
    return !fieldText(def.DefinitionHeader.szFormID).empty() && def.NeedToRegist == False;
}

bool CanAddProgram(const Definition &def) { return def.DefinitionHeader.sNumNode != 0; }

// Needs two nodes, and at least one not counted in sNumTenkiNode: 3 nodes with a count of 3
// refuse.
bool CanAddRoute(const Definition &def) {
    const FmdHeader &h = def.DefinitionHeader;
    return h.sNumNode > 1 && h.sNumNode != h.sNumTenkiNode;
}

bool CanEditNode(const Definition &def) { return SelectedNodeCount(def) == 1; }
bool CanEditRoute(const Definition &def) { return SelectedRouteCount(def) == 1; }

// One deletable record in the selection is enough; the rest of it may be undeletable.
bool CanDelete(const Definition &def) {
    for (int k = 1; k <= def.ControlDefs.count(); ++k)
        if (def.ControlDefs(k).sSelected && IsRouteDeletable(def, k)) return true;
    for (int k = 1; k <= def.NodeDefs.count(); ++k)
        if (def.NodeDefs(k).sSelected && IsNodeDeletable(def, k)) return true;
    return false;
}

}  // namespace zeldesk
