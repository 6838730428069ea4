// Route fixtures for the layout tests: named graphs turned into the
// designer's blank-padded record arrays, and generated route families.
#ifndef CALCPATH_GEN_H
#define CALCPATH_GEN_H

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <random>
#include <string>
#include <utility>
#include <vector>

#include "fmdrec.h"

// Routes are from and to names, not indexes, so they survive a shuffle of the nodes and may name a
// node that does not exist.
struct Graph {
    std::string start;
    std::vector<std::string> nodes;
    std::vector<std::pair<std::string, std::string>> routes;
};

// The vectors own the records. The counts in the header are separate values that a test may set to
// disagree with the vector sizes.
struct Arrays {
    FmdHeader header{};
    std::vector<FmdNodeDef> nodes;
    std::vector<FmdControlDef> routes;
};

// An empty vector may give a null data pointer, which memcmp must not receive even for zero bytes.
inline bool sameBytes(const void *a, const void *b, size_t n) { return n == 0 || std::memcmp(a, b, n) == 0; }

// Header, node and route arrays byte for byte.
inline bool sameArrays(const Arrays &a, const Arrays &b) {
    // The sizes are compared before the contents, so the byte compares never run past the shorter
    // vector.
    return sameBytes(&a.header, &b.header, sizeof a.header) && a.nodes.size() == b.nodes.size() &&
           a.routes.size() == b.routes.size() &&
           sameBytes(a.nodes.data(), b.nodes.data(), a.nodes.size() * sizeof(FmdNodeDef)) &&
           sameBytes(a.routes.data(), b.routes.data(), a.routes.size() * sizeof(FmdControlDef));
}

// A name of 16 or more bytes fills the field and leaves no terminator, so the field must be read
// with its width.
inline void putName(char *field, const std::string &name, char pad) {
    std::memset(field, pad, 16);
    std::memcpy(field, name.data(), std::min<size_t>(name.size(), 16));
}

// Route rows start at 0, as in a route the designer has just made.
inline Arrays makeArrays(const Graph &g, char pad = ' ') {
    Arrays a;
    // The counts are 16-bit, so a graph must stay within 32767 nodes and 32767 routes.
    a.header.sNumNode = static_cast<int16_t>(g.nodes.size());
    a.header.sNumControl = static_cast<int16_t>(g.routes.size());
    putName(a.header.szStartNode, g.start, pad);
    a.nodes.resize(g.nodes.size());
    for (size_t i = 0; i < g.nodes.size(); ++i) {
        // Every byte is zeroed first, since records are later compared whole; only the name fields
        // then receive the pad character.
        std::memset(&a.nodes[i], 0, sizeof(FmdNodeDef));
        putName(a.nodes[i].szNodeName, g.nodes[i], pad);
        putName(a.nodes[i].szNodeType, "P", pad);
    }
    a.routes.resize(g.routes.size());
    for (size_t r = 0; r < g.routes.size(); ++r) {
        std::memset(&a.routes[r], 0, sizeof(FmdControlDef));
        putName(a.routes[r].szControlName, "CONTROL" + std::to_string(r + 1), pad);
        putName(a.routes[r].szFromNode, g.routes[r].first, pad);
        putName(a.routes[r].szToNode, g.routes[r].second, pad);
    }
    return a;
}

// familyName indexes its table by these values, so a new family needs a name at the same position.
enum class Family { Chain, Diamonds, Cycle, FanOut, FanIn, Dag, Random, Mixed };

inline const char *familyName(Family f) {
    static const char *names[] = {"chain", "diamonds", "cycle", "fanout", "fanin", "dag", "random", "mixed"};
    return names[static_cast<int>(f)];
}

inline std::string nodeName(int i) { return "N" + std::to_string(i); }

// A route of n nodes of the given family. Node order is shuffled unless
// keepOrder, so the start node is not always first.
inline Graph generate(Family fam, int n, std::mt19937 &rng, bool keepOrder = false) {
    Graph g;
    // A count below 1 becomes 1, so the start node exists in every generated graph.
    n = std::max(n, 1);
    for (int i = 0; i < n; ++i) g.nodes.push_back(nodeName(i));
    g.start = nodeName(0);
    auto add = [&](int a, int b) { g.routes.emplace_back(nodeName(a), nodeName(b)); };
    auto pick = [&](int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(rng); };
    switch (fam) {
    case Family::Chain:
        for (int i = 0; i + 1 < n; ++i) add(i, i + 1);
        break;
    case Family::Diamonds:
        // Each diamond starts at the last node of the one before. With n = 7 they are 0-1-2-3 and
        // 3-4-5-6; with n = 6 only the first fits, and nodes 4 and 5 have no routes.
        for (int i = 0; i + 3 < n; i += 3) {
            add(i, i + 1);
            add(i, i + 2);
            add(i + 1, i + 3);
            add(i + 2, i + 3);
        }
        break;
    case Family::Cycle:
        // For n = 1 this is a self route. From four nodes on, a second route into node 1 closes a
        // shorter cycle inside the large one.
        for (int i = 0; i < n; ++i) add(i, (i + 1) % n);
        if (n > 3) add(n / 2, 1);
        break;
    case Family::FanOut:
        for (int i = 1; i < n; ++i) add(0, i);
        // Links some neighbours that already share a level, such as 1 to 2 and 5 to 6, so their
        // columns must differ although their levels do not.
        for (int i = 1; i + 1 < n; i += 4) add(i, i + 1);
        break;
    case Family::FanIn:
        // Needs at least three nodes; one or two give no routes.
        for (int i = 1; i + 1 < n; ++i) {
            add(0, i);
            add(i, n - 1);
        }
        break;
    case Family::Dag:
        // Forward routes to later nodes, with some routes back.
        for (int i = 1; i < n; ++i) add(pick(0, i - 1), i);
        for (int k = 0; k < n / 2; ++k) {
            int a = pick(0, n - 1), b = pick(0, n - 1);
            // Ordering the ends keeps these routes forward, and equal picks are dropped.
            if (a != b) add(std::min(a, b), std::max(a, b));
        }
        // At least one route is added here, and equal picks make it a self route.
        for (int k = 0; k < n / 8 + 1; ++k) {
            int a = pick(0, n - 1), b = pick(0, n - 1);
            add(std::max(a, b), std::min(a, b));
        }
        break;
    case Family::Random: {
        // Self routes, duplicates and graphs without routes can all occur.
        int m = pick(0, 2 * n);
        for (int k = 0; k < m; ++k) add(pick(0, n - 1), pick(0, n - 1));
        break;
    }
    case Family::Mixed: {
        // Reached part, an unconnected part, self routes, duplicates,
        // and routes naming nodes that do not exist.
        int reached = std::max(1, n * 2 / 3);
        // For n = 9 nodes 0 to 5 hang together from the start, and 6 to 8 route only among
        // themselves until an extra route happens to join the parts.
        for (int i = 1; i < reached; ++i) add(pick(0, i - 1), i);
        for (int i = reached; i + 1 < n; ++i) add(i, pick(reached, n - 1));
        int extra = pick(0, n);
        for (int k = 0; k < extra; ++k) {
            int a = pick(0, n - 1);
            switch (pick(0, 4)) {
            case 0: add(a, a); break;
            case 1:
                // Nothing can be duplicated while the list is empty, so that round adds no route.
                if (!g.routes.empty()) g.routes.push_back(g.routes[pick(0, int(g.routes.size()) - 1)]);
                break;
            case 2: g.routes.emplace_back(nodeName(a), "GHOST"); break;
            case 3: g.routes.emplace_back("NOWHERE", nodeName(a)); break;
            default: add(a, pick(0, n - 1)); break;
            }
        }
        break;
    }
    }
    // Only the node array moves. Routes and start go by name, so the graph is the same, but the
    // scan order over the nodes changes.
    if (!keepOrder) std::shuffle(g.nodes.begin(), g.nodes.end(), rng);
    return g;
}

#endif
