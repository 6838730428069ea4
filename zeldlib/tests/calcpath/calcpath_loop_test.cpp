// Routes on which the forward column pass once never ended: two nodes of one
// level routing to each other, revisited through a route back to an earlier
// node of that level.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <random>
#include <string>

#include "calcpath_gen.h"
#include "calcpath_limits.h"
#include "calcpath_ref.h"
#include "zeldint.h"
#include "zeldlib.h"

namespace {

TEST(CalcPathLoop, EndsInEveryRouteAndNodeOrder) {
    chZELDPadChar = ' ';
    std::vector<std::pair<std::string, std::string>> routes = {{"A", "B"}, {"A", "C"}, {"A", "D"},
                                                               {"C", "D"}, {"D", "C"}, {"D", "B"}};
    std::sort(routes.begin(), routes.end());
    int orders = 0;
    do {
        std::vector<std::string> nodes = {"A", "B", "C", "D"};
        do {
            Arrays a = makeArrays({"A", nodes, routes});
            Arrays want = a;
            ASSERT_EQ(ZELDCALCPATH(&a.header, a.nodes.data(), a.routes.data()), 0);
            refCalcPath(&want.header, want.nodes.data(), want.routes.data(), ' ');
            ASSERT_TRUE(sameArrays(want, a)) << "order " << orders;
            for (const auto &n : a.nodes) {
                ASSERT_GE(n.sColumn, 0);
                ASSERT_LE(n.sColumn, zeldCalcPathRevisitColumnLimit(4) + 4);
            }
            ++orders;
        } while (std::next_permutation(nodes.begin() + 1, nodes.end()));
    } while (std::next_permutation(routes.begin(), routes.end()));
    EXPECT_EQ(orders, 720 * 6);
}

// The bound on revisits leaves every layout that settles without it as it
// was: here nodes of one level pass columns down a chain of routes back to
// earlier nodes, which needs many revisits.
TEST(CalcPathLoop, SettlingLayoutsKeepTheirNumbers) {
    chZELDPadChar = ' ';
    for (int k : {5, 20, 40}) {
        Graph g{"S", {"S"}, {}};
        for (int i = 0; i < k; ++i) {
            g.nodes.push_back(nodeName(i));
            g.routes.emplace_back("S", nodeName(i));
        }
        for (int i = 0; i + 1 < k; ++i) g.routes.emplace_back(nodeName(i + 1), nodeName(i));
        Arrays a = makeArrays(g), unbounded = a;
        ZELDCALCPATH(&a.header, a.nodes.data(), a.routes.data());
        const long revisits =
            refCalcPath(&unbounded.header, unbounded.nodes.data(), unbounded.routes.data(), ' ', 32767);
        EXPECT_EQ(revisits, long(k) * (k - 1) / 2);
        EXPECT_TRUE(sameArrays(unbounded, a)) << k;
    }
    // Generated routes: wherever the unbounded pass settles with sane
    // columns, the bounded one gives the same numbers.
    std::mt19937 rng(77);
    int settled = 0;
    for (int i = 0; i < 3000; ++i) {
        Graph g = generate(i % 2 ? Family::Random : Family::Dag, 2 + i % 16, rng);
        Arrays a = makeArrays(g), unbounded = a;
        ZELDCALCPATH(&a.header, a.nodes.data(), a.routes.data());
        refCalcPath(&unbounded.header, unbounded.nodes.data(), unbounded.routes.data(), ' ', 30000);
        bool loops = std::any_of(unbounded.nodes.begin(), unbounded.nodes.end(),
                                 [](const FmdNodeDef &n) { return n.sColumn > 29000; });
        if (loops) continue;
        ++settled;
        ASSERT_TRUE(sameArrays(unbounded, a)) << "graph " << i;
    }
    EXPECT_GT(settled, 2900);
}

}  // namespace
