// Time of one route layout, by route shape and size. The arrays are reset
// before each call, as the designer holds them between changes.
#include <benchmark/benchmark.h>

#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "zeldlib.h"

namespace {

// The counts in header must match the sizes of the two vectors, since the layout call gets bare
// pointers and has no other length.
struct Route {
    FmdHeader header{};
    std::vector<FmdNodeDef> nodes;
    std::vector<FmdControlDef> routes;
};

// Fields are 16 characters, padded with blanks and without a terminator. s must not exceed 16; the
// longest name here, NODE1999, has 8.
void name(char *field, const std::string &s) {
    std::memset(field, ' ', 16);
    std::memcpy(field, s.data(), s.size());
}

std::string node(int i) { return "NODE" + std::to_string(i); }

enum Shape { Chain, FanOut, Dag };

// Seeding the generator with n gives a size the same graph on each call, so repeated runs lay out
// the same routes.
Route make(Shape shape, int n) {
    std::mt19937 rng(n);
    std::vector<std::pair<int, int>> edges;
    auto pick = [&](int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(rng); };
    switch (shape) {
    case Chain:
        for (int i = 0; i + 1 < n; ++i) edges.emplace_back(i, i + 1);
        break;
    case FanOut:
        for (int i = 1; i < n; ++i) edges.emplace_back(0, i);
        for (int i = 1; i < n; ++i) edges.emplace_back(i, 0);
        break;
    case Dag:
        // Each node entered from an earlier one, some shortcuts forward and
        // some routes back.
        for (int i = 1; i < n; ++i) edges.emplace_back(pick(std::max(0, i - 8), i - 1), i);
        // a stops at n - 2 so that a later node exists to jump to. For n = 10 the three loops give
        // 9 + 5 + 1 = 15 routes.
        for (int k = 0; k < n / 2; ++k) {
            int a = pick(0, n - 2);
            edges.emplace_back(a, pick(a + 1, std::min(n - 1, a + 20)));
        }
        for (int k = 0; k < n / 10; ++k) {
            int a = pick(1, n - 1);
            edges.emplace_back(a, pick(std::max(0, a - 20), a - 1));
        }
        break;
    }
    Route r;
    // Both counts must fit 16 bits. The largest case, FanOut with 2000 nodes, has 3998 routes.
    r.header.sNumNode = static_cast<int16_t>(n);
    r.header.sNumControl = static_cast<int16_t>(edges.size());
    name(r.header.szStartNode, node(0));
    r.nodes.resize(n);
    for (int i = 0; i < n; ++i) name(r.nodes[i].szNodeName, node(i));
    r.routes.resize(edges.size());
    for (size_t e = 0; e < edges.size(); ++e) {
        name(r.routes[e].szFromNode, node(edges[e].first));
        name(r.routes[e].szToNode, node(edges[e].second));
    }
    return r;
}

void layout(benchmark::State &state, Shape shape) {
    const Route base = make(shape, static_cast<int>(state.range(0)));
    Route work = base;
    for (auto _ : state) {
        state.PauseTiming();
        // The copy runs with the clock stopped. The sizes are equal, so the vectors keep their
        // storage.
        work = base;
        state.ResumeTiming();
        ZELDCALCPATH(&work.header, work.nodes.data(), work.routes.data());
        benchmark::ClobberMemory();
    }
    state.SetComplexityN(state.range(0));
}

void BM_Chain(benchmark::State &s) { layout(s, Chain); }
void BM_FanOut(benchmark::State &s) { layout(s, FanOut); }
void BM_DagWithBackRoutes(benchmark::State &s) { layout(s, Dag); }

}  // namespace

// The sizes are 10, the powers of two from 16 to 1024, and 2000. Complexity is fitted to the node
// count, not the route count.
BENCHMARK(BM_Chain)->RangeMultiplier(2)->Range(10, 2000)->Complexity();
BENCHMARK(BM_FanOut)->RangeMultiplier(2)->Range(10, 2000)->Complexity();
BENCHMARK(BM_DagWithBackRoutes)->RangeMultiplier(2)->Range(10, 2000)->Complexity();

BENCHMARK_MAIN();
