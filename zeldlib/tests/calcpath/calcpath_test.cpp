/*
 * Runs ZELDCALCPATH on small hand-made records and compares the numbers it writes with fixed
 * expectations, then checks what has to hold around them: a repeated call, the members outside the
 * layout, and bad counts or pointers. Most records come from makeArrays; the empty case fills its
 * own. The pad character is global state: the fixture sets it to a blank before each test, and a
 * test that wants NUL padding sets it before its call.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "calcpath_gen.h"
#include "zeldint.h"
#include "zeldlib.h"

namespace {

using V = std::vector<int>;

// The vectors follow the array order of the graph's nodes and routes, one entry for each.
struct Expect {
    const char *name;
    Graph graph;
    V level, column, row;     // per node
    V routeRow, group, lane;  // per route
};

// Lists are compared as text so that a failure prints the whole row of numbers, not just the first
// that differs.
std::string str(const V &v) {
    std::string s;
    for (int x : v) s += std::to_string(x) + " ";
    return s;
}

class CalcPath : public ::testing::Test {
protected:
    void SetUp() override { chZELDPadChar = ' '; }
};

TEST_F(CalcPath, NumbersOfKnownRoutes) {
    // In the diamond, B and C share level 1 and column 1 and take rows 0 and 1 in array order. A
    // route gets the larger row of its ends, which gives 0 1 0 1. Groups are numbered row by row,
    // so A to B is 0 and B to D is 1 before A to C is 2 and C to D is 3.
    const std::vector<Expect> cases = {
        {"straight",
         {"A", {"A", "B", "C"}, {{"A", "B"}, {"B", "C"}}},
         {0, 1, 2},
         {0, 1, 2},
         {0, 0, 0},
         {0, 0},
         {0, 1},
         {0, 0}},
        {"diamond",
         {"A", {"A", "B", "C", "D"}, {{"A", "B"}, {"A", "C"}, {"B", "D"}, {"C", "D"}}},
         {0, 1, 1, 2},
         {0, 1, 1, 2},
         {0, 0, 1, 0},
         {0, 1, 0, 1},
         {0, 2, 1, 3},
         {0, 0, 0, 0}},
        {"cycle",
         {"A", {"A", "B", "C"}, {{"A", "B"}, {"B", "C"}, {"C", "A"}}},
         {0, 1, 1},
         {0, 1, 2},
         {0, 1, 0},
         {1, 1, 0},
         {1, 2, 0},
         {0, 0, 0}},
        {"unconnected pair",
         {"A", {"A", "B", "C", "X", "Y"}, {{"A", "B"}, {"B", "C"}, {"X", "Y"}}},
         {0, 1, 2, 0, 0},
         {0, 1, 2, 0, 0},
         {0, 0, 0, 1, 2},
         {0, 0, 0},
         {0, 1, 2},
         {0, 0, 0}},
        // Z only routes into the start node: level 1 over both directions,
        // column 0, and numbered twice as a column-0 node of its level.
        {"only into start",
         {"A", {"A", "B", "Z"}, {{"A", "B"}, {"Z", "A"}}},
         {0, 1, 1},
         {0, 1, 0},
         {0, 0, 2},
         {0, 0},
         {0, 1},
         {0, 0}},
        // A reached node at index 0 still gets its row.
        {"start not first", {"A", {"B", "A"}, {{"A", "B"}}}, {1, 0}, {1, 0}, {0, 0}, {0}, {0}, {0}},
        // No route has row 1; the route of row 2 is still grouped.
        {"gap in route rows",
         {"A", {"A", "B", "X", "C"}, {{"A", "B"}, {"X", "A"}, {"X", "B"}, {"B", "C"}}},
         {0, 1, 1, 2},
         {0, 1, 0, 2},
         {0, 0, 2, 0},
         {0, 0, 2, 0},
         {0, 1, 3, 2},
         {0, 0, 0, 0}},
        {"route to a missing node",
         {"A", {"A", "B"}, {{"A", "GHOST"}, {"A", "B"}, {"NOWHERE", "B"}}},
         {0, 1},
         {0, 1},
         {0, 0},
         {-1, 0, -1},
         {-1, 0, -1},
         {-1, 0, -1}},
        {"start names no node",
         {"Q", {"A", "B", "C"}, {{"A", "B"}, {"B", "C"}}},
         {0, 0, 0},
         {0, 0, 0},
         {1, 2, 3},
         {0, 0},
         {0, 1},
         {0, 0}},
        // Routes there and back overlap in one group and take two lanes.
        {"there and back", {"A", {"A", "B"}, {{"A", "B"}, {"B", "A"}}}, {0, 1}, {0, 1}, {0, 0}, {0, 0}, {0, 0}, {0, 1}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        // Nodes are not shuffled here, so the expected lists can be read against the graph as
        // written.
        Arrays a = makeArrays(c.graph);
        // The loops below read results only after a successful call; a failure here ends the whole
        // test, not just this case.
        ASSERT_EQ(ZELDCALCPATH(&a.header, a.nodes.data(), a.routes.data()), 0);
        V lev, col, row, rrow, grp, lane;
        for (auto &n : a.nodes) {
            lev.push_back(n.sLevel);
            col.push_back(n.sColumn);
            row.push_back(n.sSibling);
        }
        for (auto &r : a.routes) {
            rrow.push_back(r.sRow);
            grp.push_back(r.sAreaNo);
            lane.push_back(r.sLane);
        }
        EXPECT_EQ(str(lev), str(c.level)) << "levels";
        EXPECT_EQ(str(col), str(c.column)) << "columns";
        EXPECT_EQ(str(row), str(c.row)) << "node rows";
        EXPECT_EQ(str(rrow), str(c.routeRow)) << "route rows";
        EXPECT_EQ(str(grp), str(c.group)) << "groups";
        EXPECT_EQ(str(lane), str(c.lane)) << "lanes";
    }
}

// The second call starts from the first one's output, with its padded names, old marks and old
// route rows, and must change none of it.
TEST_F(CalcPath, SecondCallGivesTheSameNumbers) {
    // One generator runs through all loops, so the seed counter merely repeats and each round
    // draws further along the same sequence.
    std::mt19937 rng(42);
    for (Family fam : {Family::Chain, Family::Diamonds, Family::Cycle, Family::FanOut, Family::FanIn, Family::Dag,
                       Family::Random, Family::Mixed})
        for (int n : {1, 2, 5, 9, 17, 40})
            for (int seed = 0; seed < 6; ++seed) {
                SCOPED_TRACE(std::string(familyName(fam)) + " n=" + std::to_string(n));
                Arrays a = makeArrays(generate(fam, n, rng));
                ZELDCALCPATH(&a.header, a.nodes.data(), a.routes.data());
                Arrays b = a;
                ZELDCALCPATH(&b.header, b.nodes.data(), b.routes.data());
                // The compare takes in the scratch marks and the names as well as the layout
                // numbers.
                EXPECT_TRUE(sameArrays(a, b));
            }
}

// Only the layout words change; names come back padded with the pad
// character, and a full 16-byte name is cut to 15 like every text.
TEST_F(CalcPath, NamesAndOtherMembers) {
    // Both name literals are compared over 16 bytes, so expectName must spell out its last byte,
    // blank or NUL.
    struct Case {
        char pad;
        const char *longName;
        const char *expectName;
    };
    const Case cases[] = {
        {' ', "ABCDEFGHIJKLMNOP", "ABCDEFGHIJKLMNO "},
        {'\0', "ABCDEFGHIJKLMNOP", "ABCDEFGHIJKLMNO\0"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(int(c.pad));
        chZELDPadChar = c.pad;
        // The long name fills its field with no terminator, in the node and in the route alike.
        // Both are cut to the same 15 bytes, so the route still finds its node.
        Arrays a = makeArrays({"A", {"A", "ABCDEFGHIJKLMNOP"}, {{"A", "ABCDEFGHIJKLMNOP"}}});
        // These members get values that differ from their zeroed state, so that clearing them
        // would show as well as overwriting them.
        std::memset(a.nodes[0].szComment, 'x', sizeof a.nodes[0].szComment);
        a.nodes[1].sSelected = -1;
        a.routes[0].sSynchro = 3;
        a.routes[0].sControlID = 2;
        const Arrays before = a;
        ASSERT_EQ(ZELDCALCPATH(&a.header, a.nodes.data(), a.routes.data()), 0);

        // Level 1 proves that the route was resolved despite the cut name.
        EXPECT_EQ(a.nodes[1].sLevel, 1);
        EXPECT_EQ(0, std::memcmp(a.nodes[1].szNodeName, c.expectName, 16));
        EXPECT_EQ(0, std::memcmp(a.routes[0].szToNode, c.expectName, 16));
        // Holds 16 bytes without a sure terminator, so it is used with memcmp and not as a string.
        char shortName[16];
        putName(shortName, "A", c.pad);
        EXPECT_EQ(0, std::memcmp(a.nodes[0].szNodeName, shortName, 16));
        EXPECT_EQ(0, std::memcmp(a.header.szStartNode, shortName, 16));

        // Everything outside the layout words and names is as it was.
        Arrays masked = a;
        // The members the layout may write are set back to their old values in a copy. Whatever
        // still differs in the full record compare was touched without permission, including
        // members not listed here.
        for (size_t i = 0; i < masked.nodes.size(); ++i) {
            auto &m = masked.nodes[i];
            const auto &b = before.nodes[i];
            m.sLevel = b.sLevel;
            m.sColumn = b.sColumn;
            m.sSibling = b.sSibling;
            m.sMark = b.sMark;
            std::memcpy(m.szNodeName, b.szNodeName, 16);
        }
        for (size_t r = 0; r < masked.routes.size(); ++r) {
            auto &m = masked.routes[r];
            const auto &b = before.routes[r];
            m.sRow = b.sRow;
            m.sAreaNo = b.sAreaNo;
            m.sLane = b.sLane;
            std::memcpy(m.szFromNode, b.szFromNode, 16);
            std::memcpy(m.szToNode, b.szToNode, 16);
        }
        // The start name is the one header field that may change, through its padding.
        std::memcpy(masked.header.szStartNode, before.header.szStartNode, 16);
        EXPECT_EQ(0, std::memcmp(&masked.header, &before.header, sizeof before.header));
        EXPECT_EQ(0, std::memcmp(masked.nodes.data(), before.nodes.data(), 2 * sizeof(FmdNodeDef)));
        EXPECT_EQ(0, std::memcmp(masked.routes.data(), before.routes.data(), sizeof(FmdControlDef)));
    }
}

TEST_F(CalcPath, EmptyArraysOnlyRepadTheStartName) {
    FmdHeader h{};
    // Exactly 16 bytes. The text after the first NUL is no part of the name and must come back as
    // blanks.
    std::memcpy(h.szStartNode, "START\0garbage\0\0\0", 16);
    h.sNumNode = 0;
    h.sNumControl = 0;
    FmdNodeDef node{};
    FmdControlDef route{};
    // The records exist although the counts are zero, so a layout that ignored the counts would
    // overwrite the 99s.
    node.sLevel = 99;
    route.sRow = 99;
    EXPECT_EQ(ZELDCALCPATH(&h, &node, &route), 0);
    EXPECT_EQ(0, std::memcmp(h.szStartNode, "START           ", 16));
    EXPECT_EQ(node.sLevel, 99);
    EXPECT_EQ(route.sRow, 99);
}

// Bad counts and missing arrays touch nothing outside what was given. The
// arrays are heap blocks of exactly the given size, so the sanitizer sees
// any stray access.
TEST_F(CalcPath, BadCountsAndArrays) {
    // The counts replace those of a two-node, one-route graph, and false passes a null pointer for
    // that array.
    struct Case {
        const char *name;
        int16_t n, m;
        bool nodes, routes;
    };
    const Case cases[] = {
        {"negative node count", -3, 1, true, true},    {"negative route count", 2, -1, true, true},
        {"both negative", -32768, -32768, true, true}, {"null node array", 2, 1, false, true},
        {"null route array", 2, 1, true, false},       {"both null", 5, 5, false, false},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        Arrays a = makeArrays({"A", {"A", "B"}, {{"A", "B"}}});
        // Set after makeArrays, which would otherwise write the true sizes.
        a.header.sNumNode = c.n;
        a.header.sNumControl = c.m;
        // The counts never exceed an array that is really passed, so each access outside the block
        // would be the library's own.
        EXPECT_EQ(ZELDCALCPATH(&a.header, c.nodes ? a.nodes.data() : nullptr, c.routes ? a.routes.data() : nullptr), 0);
    }
    // A null header is accepted too and reported as success.
    EXPECT_EQ(ZELDCALCPATH(nullptr, nullptr, nullptr), 0);

    // Names with no terminator and no blank anywhere in their fields.
    Arrays a = makeArrays({"A", {"A", "B"}, {{"A", "B"}}});
    // All five names become equal, which also makes the nodes duplicates and the route a self
    // route. Only the return value is checked; a read beyond a field would run into the
    // neighbouring members.
    for (auto *f : {a.header.szStartNode, a.nodes[0].szNodeName, a.nodes[1].szNodeName, a.routes[0].szFromNode,
                    a.routes[0].szToNode})
        std::memset(f, 'Z', 16);
    EXPECT_EQ(ZELDCALCPATH(&a.header, a.nodes.data(), a.routes.data()), 0);

    // A name ends at its first NUL whatever follows it, so a second call
    // reads the names the first one wrote back.
    Arrays b = makeArrays({"A", {"A", "B"}, {{"A", "B"}}});
    // The name is A: the text stops at the NUL and the blank before it is dropped. The junk behind
    // it contains blanks, so trimming from the end of the field would give another name.
    std::memcpy(b.header.szStartNode, "A \0junk   junk\0", 16);
    std::memcpy(b.routes[0].szToNode, "B\0 x            ", 16);
    ASSERT_EQ(ZELDCALCPATH(&b.header, b.nodes.data(), b.routes.data()), 0);
    // Level 1 needs both altered names to resolve, the start to node A and the route's end to node
    // B.
    EXPECT_EQ(b.nodes[1].sLevel, 1);
    EXPECT_EQ(0, std::memcmp(b.header.szStartNode, "A               ", 16));
    // With the junk replaced by padding, the repeated call has to read the same names and
    // reproduce every byte.
    Arrays again = b;
    ZELDCALCPATH(&again.header, again.nodes.data(), again.routes.data());
    EXPECT_TRUE(sameArrays(b, again));
}

}  // namespace
