// The library against the plain layout in calcpath_ref.cpp:
// every byte of the header, node and route arrays must agree.
#include <gtest/gtest.h>

#include <cstring>
#include <random>
#include <string>

#include "calcpath_gen.h"
#include "calcpath_ref.h"
#include "zeldint.h"
#include "zeldlib.h"

namespace {

// Disturbs a generated route the way stale or hand-made data can: route rows
// left from earlier layouts, duplicate node names, names filling the field.
void disturb(Arrays &a, std::mt19937 &rng) {
    // Both bounds are inclusive, so pick(0, 3) == 0 holds for about one route in four.
    auto pick = [&](int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(rng); };
    // A route whose two nodes end in the same column keeps the row it came in with, so these
    // leftovers, negative ones included, reach the grouping and both layouts must treat them
    // alike.
    for (auto &r : a.routes)
        if (pick(0, 3) == 0) r.sRow = static_cast<int16_t>(pick(-3, 40));
    if (!a.nodes.empty() && pick(0, 4) == 0)
        std::memcpy(a.nodes[pick(0, int(a.nodes.size()) - 1)].szNodeName,
                    a.nodes[pick(0, int(a.nodes.size()) - 1)].szNodeName, 16);
    // Only blanks are replaced, so a NUL-padded name stays as it is. With blank padding N3 becomes
    // N3 followed by fourteen q, and routes that still say N3 may find no node.
    if (!a.nodes.empty() && pick(0, 6) == 0) {
        char *name = a.nodes[pick(0, int(a.nodes.size()) - 1)].szNodeName;
        for (int i = 0; i < 16; ++i)
            if (name[i] == ' ') name[i] = 'q';
    }
    // Marks are scratch words, but where the layout never searches for a path the incoming ones
    // stay, and they are compared too.
    for (auto &n : a.nodes) n.sMark = static_cast<int16_t>(pick(-2, 2));
}

// Both sides must hold the same number of records. The byte compare decides; the listed numbers
// are only for the message, and the first difference ends the check.
void expectSame(const Arrays &want, const Arrays &got) {
    EXPECT_EQ(0, std::memcmp(&want.header, &got.header, sizeof want.header)) << "header";
    for (size_t i = 0; i < want.nodes.size(); ++i) {
        const auto &w = want.nodes[i], &g = got.nodes[i];
        if (std::memcmp(&w, &g, sizeof w) != 0) {
            ADD_FAILURE() << "node " << i << ": level " << w.sLevel << "/" << g.sLevel << " column " << w.sColumn << "/"
                          << g.sColumn << " row " << w.sSibling << "/" << g.sSibling << " mark " << w.sMark << "/"
                          << g.sMark;
            return;
        }
    }
    for (size_t r = 0; r < want.routes.size(); ++r) {
        const auto &w = want.routes[r], &g = got.routes[r];
        if (std::memcmp(&w, &g, sizeof w) != 0) {
            ADD_FAILURE() << "route " << r << ": row " << w.sRow << "/" << g.sRow << " group " << w.sAreaNo << "/"
                          << g.sAreaNo << " lane " << w.sLane << "/" << g.sLane;
            return;
        }
    }
}

// Node counts are drawn from minNodes to maxNodes, both included.
struct Batch {
    Family family;
    int minNodes, maxNodes, graphs;
};

class CalcPathDiff : public ::testing::TestWithParam<Batch> {};

TEST_P(CalcPathDiff, MatchesThePlainLayout) {
    const Batch run = GetParam();
    // The fixed seed makes a failing graph number repeatable.
    std::mt19937 rng(1000 + static_cast<int>(run.family));
    for (int i = 0; i < run.graphs; ++i) {
        const int n = std::uniform_int_distribution<int>(run.minNodes, run.maxNodes)(rng);
        Graph g = generate(run.family, n, rng, i % 5 == 0);
        // With no such node nothing is reached from the start, so the layout falls back to the
        // rows for unconnected nodes.
        if (i % 17 == 0) g.start = "ABSENT";
        const char pad = i % 7 == 0 ? '\0' : ' ';
        Arrays want = makeArrays(g, pad);
        disturb(want, rng);
        // Copied after the disturbance, so both layouts start from the same bytes.
        Arrays got = want;
        refCalcPath(&want.header, want.nodes.data(), want.routes.data(), pad);
        // The library takes its pad character from this global, the plain layout from its
        // argument; they must match or every name differs.
        chZELDPadChar = pad;
        ASSERT_EQ(ZELDCALCPATH(&got.header, got.nodes.data(), got.routes.data()), 0);
        SCOPED_TRACE("graph " + std::to_string(i) + " of " + std::to_string(n) + " nodes");
        expectSame(want, got);
        if (HasFailure()) return;
    }
}

INSTANTIATE_TEST_SUITE_P(Families, CalcPathDiff,
                         ::testing::Values(Batch{Family::Chain, 1, 60, 60}, Batch{Family::Diamonds, 1, 60, 60},
                                           Batch{Family::Cycle, 1, 40, 60}, Batch{Family::FanOut, 1, 60, 60},
                                           Batch{Family::FanIn, 1, 40, 60}, Batch{Family::Dag, 2, 40, 400},
                                           Batch{Family::Random, 1, 12, 3000}, Batch{Family::Random, 10, 30, 300},
                                           Batch{Family::Mixed, 1, 30, 600}),
                         [](const auto &info) {
                             // The node limit keeps the two Random batches apart, as random_12 and
                             // random_30; test names within a suite must be unique.
                             return std::string(familyName(info.param.family)) + "_" +
                                    std::to_string(info.param.maxNodes);
                         });

}  // namespace
