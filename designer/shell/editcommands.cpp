/*
 * Carries out the commands that add, edit and delete nodes and routes. The add and edit commands
 * leave record numbers, or -1 for a new record, in the shared Definition, run a dialog, and touch
 * the canvas only when it returns 1. Canvas elements are numbered like the records, without gaps,
 * so they are created or removed at the high end before a redraw. Delete handles routes before
 * nodes, because a node held by a route may become free once that route is gone.
 */
#include "editcommands.h"

#include <algorithm>
#include <vector>

#include "binder.h"
#include "canvas.h"
#include "fixedtext.h"
#include "rules.h"

namespace zeldesk {

namespace {
constexpr const char *kDeleteTitle = "Delete";
}

void EditCommands::placeNewNode() {
    const int16_t last = def_.DefinitionHeader.sNumNode;
    if (!def_.NodeDefs.valid(last)) return;
    int16_t m = 0;
    // The new node is left out of the scan, so its own values cannot count. Siblings 1, 2 and 4 at
    // level 0, column 0 give the new node 5; with no other node there it gets 1.
    for (int i = 1; i < last; ++i) {
        const FmdNodeDef &n = def_.NodeDefs(i);
        if (n.sLevel == 0 && n.sColumn == 0) m = std::max(m, n.sSibling);
    }
    FmdNodeDef &n = def_.NodeDefs(last);
    n.sLevel = 0;
    n.sColumn = 0;
    n.sSibling = static_cast<int16_t>(m + 1);
    canvas_.createElement(CanvasFamily::NodeLabel, last);
    canvas_.PlaceNodes(last);
}

void EditCommands::AddApprover() {
    def_.NIndex = -1;
    def_.PIndex = -1;
    if (dialogs_.approver() == 1) placeNewNode();
}

void EditCommands::AddProgram() {
    def_.NIndex = -1;
    def_.PIndex = -1;
    if (dialogs_.program() == 1) placeNewNode();
}

void EditCommands::AddPostForm() {
    def_.SessionState = dialogs_.ensureSession();
    if (def_.SessionState != 1) return;
    def_.NIndex = -1;
    def_.TIndex = -1;
    if (dialogs_.postForm() == 1) placeNewNode();
}

void EditCommands::calcPath(const char *title) {
    int16_t rc;
    try {
        // The library gets bare pointers to element 1 and no lengths, so the header counts must
        // match the arrays at this point.
        rc = zeld_.ZELDCalcPath(&def_.DefinitionHeader, def_.NodeDefs.data(), def_.ControlDefs.data());
    } catch (const BindError &e) {
        messages_.messageBox(title, e.what(), MsgButtons::Ok, MsgIcon::Stop);
        return;
    }
    if (rc != 0) errors_.ReportApiError(title, "ZELDCalcPath", rc, 0, "", 0);
}

void EditCommands::AddRoute() {
    def_.CIndex = -1;
    if (dialogs_.route() != 1) return;
    calcPath("Add Route");
    createRouteElements(canvas_, def_.DefinitionHeader.sNumControl);
    canvas_.PlaceNodes(-1);
    canvas_.DrawRoutes(-1);
}

void EditCommands::EditNode() {
    def_.NIndex = FirstSelectedNode(def_);
    const FmdNodeDef *n = def_.NodeDefs.get(def_.NIndex);
    if (!n) return;
    const std::string type = fieldText(n->szNodeType), is = fieldText(n->szNodeIs);
    int16_t rc = 2;
    if (type == "P") {
        def_.PIndex = def_.FindPerson(is);
        rc = dialogs_.approver();
    } else if (type == "R") {
        def_.PIndex = def_.FindProgram(is);
        rc = dialogs_.program();
    } else if (type == "T") {
        def_.TIndex = def_.FindTenkiNode(is);
        rc = dialogs_.postForm();
    } else {
        return;
    }
    if (rc == 1) canvas_.PlaceNodes(def_.NIndex);
}

void EditCommands::EditRoute() {
    def_.CIndex = FirstSelectedRoute(def_);
    if (!def_.ControlDefs.valid(def_.CIndex)) return;
    if (dialogs_.route() != 1) return;
    calcPath("Change Route");
    canvas_.PlaceNodes(-1);
    canvas_.DrawRoutes(-1);
}

// Deletes at most one route and tells whether it did. Delete calls it until it returns false, so
// each round judges IsRouteDeletable afresh on the routes that remain.
bool EditCommands::deleteOneRoute() {
    for (int i = 1; i <= def_.ControlDefs.count(); ++i) {
        const FmdControlDef r = def_.ControlDefs(i);
        if (r.sSelected == 0 || !IsRouteDeletable(def_, i)) continue;
        // The elements of the highest number go, whichever route is deleted. With five routes and
        // route 2 deleted, the elements of 5 go, records 3 to 5 become 2 to 4, and the later
        // redraw fits the remaining elements to them. This must come before DeleteControlRecord
        // lowers the count.
        removeRouteElements(canvas_, def_.DefinitionHeader.sNumControl);
        auto ofRoute = [&](const FmdFieldRef &f) {
            return f.sControlID == r.sControlID && sameName(f.szControlName, r.szControlName);
        };
        // Each delete moves the later entries down, so the scan starts over after one. The route
        // record must still exist here, since the delete looks it up to lower its sMandatoryCount.
        for (bool again = true; again;) {
            again = false;
            for (int j = 1; j <= def_.MandatoryFields.count(); ++j)
                if (ofRoute(def_.MandatoryFields(j))) {
                    def_.DeleteMandatoryFieldRecord(j);
                    again = true;
                    break;
                }
        }
        for (bool again = true; again;) {
            again = false;
            for (int j = 1; j <= def_.OptionalFields.count(); ++j)
                if (ofRoute(def_.OptionalFields(j))) {
                    def_.DeleteOptionalFieldRecord(j);
                    again = true;
                    break;
                }
        }
        const std::string event = fieldText(r.szEvent);
        if (!event.empty())
            if (int16_t c = def_.FindCondition(event)) def_.DeleteConditionRecord(c);
        def_.DeleteControlRecord(i);
        return true;
    }
    return false;
}

std::string EditCommands::nodeRefusal(const FmdNodeDef &node) const {
    const std::string name = fieldText(node.szNodeName);
    if (name.empty()) return {};
    for (const FmdTenkiNode &t : def_.TenkiNodes)
        if (fieldText(t.szDestIssuer) == name) {
            return "ZEL6580 Cannot delete the selected node. Because it is issuer of the form post " +
                   fieldText(t.szComment) + ".";
        }
    // Another approver's automatic action or supervisor link naming the node.
    const bool approver = fieldText(node.szNodeType).substr(0, 1) == "P";
    const std::string self = approver ? fieldText(node.szNodeIs) : std::string();
    auto refusedBy = [&](const std::string &owner) {
        std::string shown;
        if (const FmdPersonDef *p = def_.PersonDefs.get(def_.FindPerson(owner))) shown = fieldText(p->szComment);
        return "ZEL6583 Cannot delete the selected node. Because it is the object of automatic action at the other "
               "node " +
               shown + ".";
    };
    for (const FmdAutoAction &a : def_.AutoActions) {
        const std::string owner = fieldText(a.szPersonName);
        // An approver's own actions are deleted along with the approver, so they do not hold the
        // node back.
        if (approver && owner == self) continue;
        const bool byField = a.sTimeUnit == 1 && fieldText(a.szFieldName) == name;
        // szTarget counts as a node name only with sActionKind 3 or 5 and sTimeKind 2. An action
        // with sActionKind 3, sTimeKind 2 and szTarget NODE2 blocks NODE2; with sTimeKind 1 the
        // same text is ignored.
        const bool byTarget =
            (a.sActionKind == 3 || a.sActionKind == 5) && a.sTimeKind == 2 && fieldText(a.szTarget) == name;
        if (byField || byTarget) return refusedBy(owner);
    }
    // An empty self would equal the blank szManageOf of an approver without a link and refuse the
    // node for no reason.
    if (approver && !self.empty())
        for (const FmdPersonDef &p : def_.PersonDefs)
            if (fieldText(p.szPersonName) != self && fieldText(p.szManageOf) == self)
                return refusedBy(fieldText(p.szPersonName));
    return {};
}

void EditCommands::Delete() {
    if (messages_.messageBox(kDeleteTitle, kDeleteQuestion, MsgButtons::YesNo, MsgIcon::Question) != MsgAnswer::Yes)
        return;
    bool routeRemoved = false, refused = false;
    while (deleteOneRoute()) routeRemoved = true;
    for (const FmdControlDef &r : def_.ControlDefs)
        if (r.sSelected != 0) refused = true;  // selected, yet not deletable
    if (routeRemoved) calcPath(kDeleteTitle);

    // Nodes: a refusal by a post form, an automatic action or a supervisor
    // link stops the phase; a node on a route, and the start node while
    // others remain, are only unselected.
    std::vector<int16_t> doomed;
    // A stop means that no node is removed, not even those already in doomed; routes deleted above
    // stay deleted.
    bool stopped = false;
    for (int i = 1; i <= def_.NodeDefs.count() && !stopped; ++i) {
        FmdNodeDef &n = def_.NodeDefs(i);
        if (n.sSelected == 0) continue;
        if (std::string why = nodeRefusal(n); !why.empty()) {
            messages_.messageBox(kDeleteTitle, why, MsgButtons::Ok, MsgIcon::Information);
            stopped = true;
        } else if (IsNodeDeletable(def_, static_cast<int16_t>(i))) {
            doomed.push_back(static_cast<int16_t>(i));
        } else {
            // DeleteNodeRecord removes by sSelected, not by doomed, so a node that is to stay has
            // to be unselected here.
            n.sSelected = 0;
            refused = true;
        }
    }
    const bool nodeRemoved = !stopped && !doomed.empty();
    if (nodeRemoved) {
        // Labels go from the highest number down while count() still includes the doomed nodes.
        // With five nodes and nodes 1 and 2 doomed, labels 5 and 4 are removed, and labels 1 to 3
        // serve the remaining nodes.
        for (std::size_t k = 0; k < doomed.size(); ++k)
            canvas_.removeElement(CanvasFamily::NodeLabel, static_cast<int16_t>(def_.NodeDefs.count() - k));
        def_.DeleteNodeRecord();
    }
    if (!stopped && refused) messages_.messageBox(kDeleteTitle, kOnRoute, MsgButtons::Ok, MsgIcon::Information);

    // Nodes that were only unselected do not raise the save flags.
    if (nodeRemoved || routeRemoved) {
        canvas_.PlaceNodes(-1);
        if (routeRemoved) canvas_.DrawRoutes(-1);
        def_.NeedToSave = True;
        def_.NeedToRegist = True;
    }
}

}  // namespace zeldesk
