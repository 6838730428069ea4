// Enabling rules and the route deletion rule over small definitions.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "fixedtext.h"
#include "rules.h"

using namespace zeldesk;

namespace {

struct Route {
    const char *from, *to;
};

// Nodes "A", "B", ... in the given columns, and the routes between them.
Definition graph(std::vector<int> columns, std::vector<Route> routes) {
    Definition d;
    for (std::size_t i = 0; i < columns.size(); ++i) {
        d.AddNodeRecord();
        // Records are numbered from 1, so count() is the index of the record just added.
        FmdNodeDef &n = d.NodeDefs(d.NodeDefs.count());
        setField(n.szNodeName, std::string(1, static_cast<char>('A' + i)));
        n.sColumn = static_cast<int16_t>(columns[i]);
        // The level copies the column, so a node has a non-zero level only when its column is
        // non-zero.
        n.sLevel = static_cast<int16_t>(columns[i]);
    }
    for (const Route &r : routes) {
        d.AddControlRecord();
        FmdControlDef &c = d.ControlDefs(d.ControlDefs.count());
        setField(c.szFromNode, r.from);
        setField(c.szToNode, r.to);
    }
    return d;
}

// The cases show when a route must stay: it leads forward to a higher column, it is the only
// forward way into its target, and that target has a route going on. If one of these fails, the
// route may go. Names are compared without surrounding blanks, so " A" to "B " doubles route 1.
TEST(CommandRules, IsRouteDeletable) {
    struct Case {
        const char *name;
        // The i-th entry is the column of the i-th letter, so {0, 1, 2} puts A in 0, B in 1 and C
        // in 2.
        std::vector<int> columns;
        std::vector<Route> routes;
        // Counts from 1 in the order of the routes above; 0 and numbers past the end must give
        // false.
        int16_t route;
        bool deletable;
    } cases[] = {
        {"back from column 2 to 1", {0, 1, 2}, {{"A", "B"}, {"B", "C"}, {"C", "B"}}, 3, true},
        {"stays in its column", {0, 1, 1}, {{"A", "B"}, {"B", "C"}}, 2, true},
        {"only way into a node that goes on", {0, 1, 2}, {{"A", "B"}, {"B", "C"}}, 1, false},
        {"a second route joins the same nodes", {0, 1, 2}, {{"A", "B"}, {"B", "C"}, {" A", "B "}}, 1, true},
        {"another forward route comes in", {0, 0, 1, 2}, {{"A", "C"}, {"B", "C"}, {"C", "D"}}, 1, true},
        {"a backward route in does not count", {0, 1, 2}, {{"A", "B"}, {"B", "C"}, {"C", "B"}}, 1, false},
        {"the target has no way out", {0, 1, 2}, {{"A", "B"}, {"B", "C"}}, 2, true},
        {"names a missing node", {0, 1}, {{"A", "GONE"}}, 1, true},
        {"missing from-node", {0, 1}, {{"GONE", "B"}, {"B", "A"}}, 1, true},
        {"no such route", {0, 1}, {{"A", "B"}}, 2, false},
        {"route 0", {0, 1}, {{"A", "B"}}, 0, false},
    };
    // Traced for the backward case: route 1 runs from A in column 0 to B in column 1, and B goes
    // on to C. The other route into B starts at C in column 2, so it does not count and route 1
    // must stay.
    for (const Case &c : cases) {
        Definition d = graph(c.columns, c.routes);
        EXPECT_EQ(IsRouteDeletable(d, c.route), c.deletable) << c.name;
    }
}

TEST(CommandRules, AddSubmenu) {
    struct Case {
        int nodes, postForms;
        bool program, route;
    } cases[] = {{0, 0, false, false}, {1, 0, true, false}, {2, 0, true, true},
                 {2, 2, true, false},  {3, 3, true, false}, {3, 2, true, true}};
    for (const Case &c : cases) {
        Definition d;
        // Only the header counts are set and no records are added, so these answers must come from
        // the header. In the cases a program needs one node; a route needs two nodes, not all of
        // them post forms: 3 with 2 passes, 3 with 3 does not.
        d.DefinitionHeader.sNumNode = static_cast<int16_t>(c.nodes);
        d.DefinitionHeader.sNumTenkiNode = static_cast<int16_t>(c.postForms);
        EXPECT_EQ(CanAddProgram(d), c.program) << c.nodes << "/" << c.postForms;
        EXPECT_EQ(CanAddRoute(d), c.route) << c.nodes << "/" << c.postForms;
    }
}

TEST(CommandRules, FileMenu) {
    Definition d;
    EXPECT_FALSE(CanSave(d));
    // The change flag alone is not enough; saving also needs a usable file name.
    d.NeedToSave = True;
    d.CurrentFN = "  ";
    EXPECT_FALSE(CanSave(d)) << "a blank file name counts as none";
    d.CurrentFN = "a.fmd";
    EXPECT_TRUE(CanSave(d));

    EXPECT_FALSE(CanCreateBlankForm(d));
    setField(d.DefinitionHeader.szFormID, "ABCDEAAA");
    EXPECT_TRUE(CanCreateBlankForm(d));
    d.NeedToRegist = True;
    EXPECT_FALSE(CanCreateBlankForm(d)) << "changed since registration";
}

TEST(CommandRules, EditMenu) {
    Definition d = graph({0, 1, 2}, {{"A", "B"}, {"B", "C"}, {"C", "B"}});
    EXPECT_FALSE(CanEditNode(d));
    EXPECT_FALSE(CanDelete(d));
    d.NodeDefs(2).sSelected = True;
    EXPECT_TRUE(CanEditNode(d));
    EXPECT_EQ(FirstSelectedNode(d), 2);
    // B is selected, but routes 1, 2 and 3 all name it.
    EXPECT_FALSE(CanDelete(d)) << "a node on a route";
    d.NodeDefs(3).sSelected = True;
    EXPECT_FALSE(CanEditNode(d)) << "two nodes";

    d.ControlDefs(1).sSelected = True;
    EXPECT_TRUE(CanEditRoute(d));
    EXPECT_FALSE(CanDelete(d)) << "route 1 is the only way into B";
    d.ControlDefs(3).sSelected = True;
    EXPECT_FALSE(CanEditRoute(d));
    EXPECT_EQ(FirstSelectedRoute(d), 1);
    // One deletable item in the selection is enough: route 1 and nodes B and C are still selected
    // and none of them could go alone.
    EXPECT_TRUE(CanDelete(d)) << "route 3 goes back";

    // A node that no route names can go, even with no layout numbers.
    for (FmdControlDef &r : d.ControlDefs) r.sSelected = False;
    // Clears the earlier selection so that the new node alone decides the next answers.
    d.NodeDefs(2).sSelected = d.NodeDefs(3).sSelected = False;
    d.AddNodeRecord();
    setField(d.NodeDefs(4).szNodeName, "D");
    d.NodeDefs(4).sSelected = True;
    EXPECT_TRUE(IsUnconnected(d, 4));
    EXPECT_TRUE(CanDelete(d));
    // C gets layout numbers like those of a fresh node, but routes 2 and 3 name it, and the routes
    // decide.
    d.NodeDefs(3).sLevel = 0;
    d.NodeDefs(3).sSibling = 1;
    EXPECT_FALSE(IsUnconnected(d, 3)) << "layout numbers of a new node, yet on a route";
}

TEST(CommandRules, WhichNodesDeleteMayRemove) {
    struct Case {
        const char *name;
        int nodes;
        std::vector<Route> routes;
        const char *start;
        int16_t node;
        bool unconnected, deletable;
    } cases[] = {
        {"no routes at all", 3, {}, "A", 2, true, true},
        {"named as a route's end", 3, {{"A", "B"}}, "A", 2, false, false},
        {"named as a route's start, blanks around", 3, {{" B ", "C"}}, "A", 2, false, false},
        {"the start node among others", 3, {}, "A ", 1, true, false},
        {"the start node alone", 1, {}, "A", 1, true, true},
        {"a start that names no node", 2, {}, "GONE", 1, true, true},
        {"no such node", 2, {}, "A", 3, false, false},
    };
    for (const Case &c : cases) {
        // The parentheses select the vector constructor that takes a count and a value, so every
        // node lands in column 0.
        Definition d = graph(std::vector<int>(static_cast<std::size_t>(c.nodes), 0), c.routes);
        // The start node is protected only while other nodes exist, and its name matches despite
        // trailing blanks.
        setField(d.DefinitionHeader.szStartNode, c.start);
        EXPECT_EQ(IsUnconnected(d, c.node), c.unconnected) << c.name;
        EXPECT_EQ(IsNodeDeletable(d, c.node), c.deletable) << c.name;
        // The last case asks for node 3 of 2; nothing is selected then, and CanDelete must be
        // false for the empty selection.
        if (d.NodeDefs.valid(c.node)) d.NodeDefs(c.node).sSelected = True;
        EXPECT_EQ(CanDelete(d), c.deletable) << c.name;
    }
}

}  // namespace
