// Route layout: levels, columns and rows of the nodes, rows, overlap groups
// and lanes of the routes, computed in place on the caller's arrays.
#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <new>
#include <set>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "calcpath_limits.h"
#include "zelcommon/sjis.h"
#include "zeldint.h"
#include "zeldlib.h"

namespace {

constexpr int kWidth = 16;
constexpr int16_t kUnreached = 32767;
constexpr int kMax = 32767;

int16_t plus1(int v) { return static_cast<int16_t>(v < kMax ? v + 1 : kMax); }

// Cuts the field to width 16 without splitting a double-byte character, ends
// the name at its first NUL and clears its trailing blanks.
void trimName(char *p) {
    size_t len = zelcommon::sjisCutTrimmedLength(p, strnlen(p, kWidth - 1), kWidth - 1);
    std::memset(p + len, 0, kWidth - len);
}

void padName(char *p, char pad) {
    size_t len = strnlen(p, kWidth);
    for (size_t i = len; i < static_cast<size_t>(kWidth); ++i) p[i] = pad;
}

std::string_view nameOf(const char *p) { return {p, strnlen(p, kWidth)}; }

class Layout {
public:
    Layout(FmdHeader *h, FmdNodeDef *nd, int n, FmdControlDef *rt, int m) : h_(h), nd_(nd), rt_(rt), n_(n), m_(m) {}

    // The steps in order; each function below is marked with its number.
    // Running out of memory part-way leaves the caller's records as they were.
    void run() {
        const FmdHeader header = *h_;
        const std::vector<FmdNodeDef> nodes(nd_, nd_ + n_);
        const std::vector<FmdControlDef> routes(rt_, rt_ + m_);
        try {
            prepare();
            forward();
            bothWays();
            columnsFollowLevels();
            rowsWithinLevels();
            separateRows();
            placeUnreached();
            routeRows();
            groups();
            lanes();
            finish();
        } catch (const std::bad_alloc &) {
            *h_ = header;
            std::copy(nodes.begin(), nodes.end(), nd_);
            std::copy(routes.begin(), routes.end(), rt_);
            throw;
        }
    }

private:
    FmdHeader *h_;
    FmdNodeDef *nd_;
    FmdControlDef *rt_;
    int n_, m_;
    int s_ = -1;  // start node
    int L_ = 0;   // level limit, then column limit
    int groups_ = 0;

    std::vector<int16_t> lev_, col_, sib_;
    std::vector<int> from_, to_;          // per route; -1 when a name is missing
    std::vector<int> outBeg_, outRoute_;  // routes leaving a node, array order, no self routes
    std::vector<int> inBeg_, inRoute_;    // routes entering a node, likewise

    // Reachability scratch.
    std::vector<unsigned> seen_;
    unsigned epoch_ = 0;
    std::vector<int> stack_;
    int lastE_ = -1, lastK_ = -1;
    int16_t lastColE_ = 0;

    bool valid(int r) const { return from_[r] >= 0 && to_[r] >= 0; }

    // Step 0: trim the names, find each route's ends, and start every node
    // unreached in column 0 without a row; the start node has level 0, row 0.
    void prepare() {
        trimName(h_->szStartNode);
        for (int r = 0; r < m_; ++r) {
            trimName(rt_[r].szFromNode);
            trimName(rt_[r].szToNode);
        }
        for (int i = 0; i < n_; ++i) trimName(nd_[i].szNodeName);

        std::unordered_map<std::string_view, int> index;
        index.reserve(static_cast<size_t>(n_) * 2);
        for (int i = 0; i < n_; ++i) index.emplace(nameOf(nd_[i].szNodeName), i);
        auto find = [&](const char *name) {
            auto it = index.find(nameOf(name));
            return it == index.end() ? -1 : it->second;
        };
        s_ = find(h_->szStartNode);
        from_.resize(m_);
        to_.resize(m_);
        for (int r = 0; r < m_; ++r) {
            from_[r] = find(rt_[r].szFromNode);
            to_[r] = find(rt_[r].szToNode);
            if (from_[r] < 0 || to_[r] < 0) from_[r] = to_[r] = -1;
        }
        buildAdjacency(from_, outBeg_, outRoute_);
        buildAdjacency(to_, inBeg_, inRoute_);

        lev_.assign(n_, kUnreached);
        col_.assign(n_, 0);
        sib_.assign(n_, -1);
        if (s_ >= 0) {
            lev_[s_] = 0;
            sib_[s_] = 0;
        }
        seen_.assign(n_, 0);
    }

    // Routes grouped by one end's node, each group in array order.
    void buildAdjacency(const std::vector<int> &end, std::vector<int> &beg, std::vector<int> &list) {
        beg.assign(n_ + 1, 0);
        for (int r = 0; r < m_; ++r)
            if (valid(r) && from_[r] != to_[r]) ++beg[end[r] + 1];
        for (int i = 0; i < n_; ++i) beg[i + 1] += beg[i];
        list.assign(beg[n_], 0);
        std::vector<int> fill(beg.begin(), beg.end() - 1);
        for (int r = 0; r < m_; ++r)
            if (valid(r) && from_[r] != to_[r]) list[fill[end[r]]++] = r;
    }

    // Can k be reached from e along routes to higher columns, never passing
    // through the start node?
    bool reach(int e, int k) {
        lastE_ = e;
        lastK_ = k;
        lastColE_ = col_[e];
        const int ck = col_[k];
        if (col_[e] >= ck) return false;
        if (++epoch_ == 0) {
            std::fill(seen_.begin(), seen_.end(), 0);
            epoch_ = 1;
        }
        stack_.clear();
        stack_.push_back(e);
        seen_[e] = epoch_;
        while (!stack_.empty()) {
            int x = stack_.back();
            stack_.pop_back();
            if (x == s_) continue;
            for (int p = outBeg_[x]; p < outBeg_[x + 1]; ++p) {
                int t = to_[outRoute_[p]];
                if (col_[t] <= col_[x]) continue;
                if (t == k) return true;
                if (col_[t] < ck && seen_[t] != epoch_) {
                    seen_[t] = epoch_;
                    stack_.push_back(t);
                }
            }
        }
        return false;
    }

    // Step 1: forward levels and columns, level by level in array order.
    void forward() {
        std::vector<int> cur, next;
        std::vector<int> pos(n_, -1);
        if (s_ >= 0) cur.push_back(s_);
        const int limit = zeldCalcPathRevisitColumnLimit(n_);
        for (int j = 0; !cur.empty() && j < kUnreached; ++j) {
            for (size_t p = 0; p < cur.size(); ++p) pos[cur[p]] = static_cast<int>(p);
            next.clear();
            const int16_t nl = plus1(j);
            for (size_t p = 0; p < cur.size(); ++p) {
                const int k = cur[p];
                for (int q = outBeg_[k]; q < outBeg_[k + 1]; ++q) {
                    const int e = to_[outRoute_[q]];
                    if (lev_[e] > nl) {
                        lev_[e] = nl;
                        next.push_back(e);
                    }
                    if (e == k || e == s_ || col_[e] > col_[k]) continue;
                    const bool a = reach(e, k);
                    if (a && lev_[e] < lev_[k]) continue;
                    col_[e] = plus1(col_[k]);
                    if (e < k && lev_[e] == j && !a && col_[e] <= limit) {
                        p = static_cast<size_t>(pos[e]) - 1;  // revisit e
                        break;
                    }
                }
            }
            std::sort(next.begin(), next.end());
            cur.swap(next);
        }
        // Only the last test's own column write follows it.
        if (lastE_ >= 0) {
            markCol_ = col_;
            markCol_[lastE_] = lastColE_;
        }
    }

    // Step 2: levels over both directions; sets the level limit.
    void bothWays() {
        std::vector<std::vector<int>> bucket;
        for (int i = 0; i < n_; ++i)
            if (lev_[i] != kUnreached) {
                if (bucket.size() <= static_cast<size_t>(lev_[i])) bucket.resize(lev_[i] + 1);
                bucket[lev_[i]].push_back(i);
            }
        int j = 0;
        for (;; ++j) {
            bool any = false;
            if (j < kUnreached && static_cast<size_t>(j) < bucket.size()) {
                const int16_t nl = plus1(j);
                auto relax = [&](int x) {
                    if (lev_[x] > nl) {
                        lev_[x] = nl;
                        if (bucket.size() <= static_cast<size_t>(nl)) bucket.resize(nl + 1);
                        bucket[nl].push_back(x);
                    }
                };
                for (size_t b = 0; b < bucket[j].size(); ++b) {
                    const int k = bucket[j][b];
                    if (lev_[k] != j) continue;
                    any = true;
                    for (int p = inBeg_[k]; p < inBeg_[k + 1]; ++p) relax(from_[inRoute_[p]]);
                    for (int p = outBeg_[k]; p < outBeg_[k + 1]; ++p) relax(to_[outRoute_[p]]);
                }
            }
            if (!any) break;
        }
        L_ = j + 1;
    }

    // Step 3: a route to a higher level ends in a higher column. Routes only
    // climb levels, so one sweep in level order settles every column.
    void columnsFollowLevels() {
        std::vector<int> order;
        order.reserve(n_);
        for (int i = 0; i < n_; ++i)
            if (lev_[i] != kUnreached) order.push_back(i);
        std::stable_sort(order.begin(), order.end(), [&](int a, int b) { return lev_[a] < lev_[b]; });
        for (int f : order)
            for (int p = outBeg_[f]; p < outBeg_[f + 1]; ++p) {
                const int t = to_[outRoute_[p]];
                if (lev_[t] > lev_[f] && col_[t] <= col_[f] && col_[f] < kMax) col_[t] = plus1(col_[f]);
            }
    }

    // Step 4: within each level, rows by column from the highest down; the
    // nodes of column 0 are numbered twice and keep the second number.
    void rowsWithinLevels() {
        std::vector<std::vector<int>> byLevel(std::max(L_, 1));
        for (int i = 0; i < n_; ++i)
            if (lev_[i] >= 1 && lev_[i] < L_ && lev_[i] < kUnreached) byLevel[lev_[i]].push_back(i);
        for (auto &nodes : byLevel) {
            if (nodes.empty()) continue;
            std::stable_sort(nodes.begin(), nodes.end(), [&](int a, int b) { return col_[a] > col_[b]; });
            int next = 0;
            for (int i : nodes) sib_[i] = static_cast<int16_t>(std::min(next++, kMax));
            for (int i : nodes)
                if (col_[i] == 0) sib_[i] = static_cast<int16_t>(std::min(next++, kMax));
        }
        for (int i = 0; i < n_; ++i) L_ = std::max(L_, col_[i] + 1);
    }

    // Step 5: one pass over each column that moves nodes sharing a row
    // apart. Each node meets, in array order, the nodes whose row equals its
    // own at that moment; the nodes of a column are kept in sets by row to
    // find them.
    void separateRows() {
        std::vector<std::vector<int>> byCol(std::max(L_, 1));
        for (int i = 0; i < n_; ++i)
            if (col_[i] >= 1 && col_[i] < L_) byCol[col_[i]].push_back(i);
        std::unordered_map<int, std::set<int>> byRow;
        for (const auto &nodes : byCol) {
            if (nodes.size() < 2) continue;
            byRow.clear();
            for (int i : nodes) byRow[sib_[i]].insert(i);
            auto move = [&](int i, int16_t to) {
                byRow[sib_[i]].erase(i);
                sib_[i] = to;
                byRow[to].insert(i);
            };
            for (int p : nodes) {
                int after = -1;
                for (;;) {
                    const auto &same = byRow[sib_[p]];
                    auto it = same.upper_bound(after);
                    if (it != same.end() && *it == p) ++it;
                    if (it == same.end()) break;
                    const int q = *it;
                    if (lev_[q] < lev_[p]) move(p, plus1(sib_[q]));
                    else move(q, plus1(sib_[p]));
                    after = q;
                }
            }
        }
    }

    // Step 6: unreached nodes stand in column 0 below the start node.
    void placeUnreached() {
        int c = 0;
        for (int i = 0; i < n_; ++i)
            if (lev_[i] == kUnreached && sib_[i] == -1) {
                ++c;
                lev_[i] = 0;
                sib_[i] = static_cast<int16_t>(std::min(c, kMax));
            }
    }

    // Step 7: a route's row is its lower end's row; routes within one column
    // keep the row they had.
    void routeRows() {
        for (int r = 0; r < m_; ++r) {
            FmdControlDef &c = rt_[r];
            if (!valid(r)) {
                c.sRow = c.sAreaNo = c.sLane = -1;
                continue;
            }
            const int f = from_[r], t = to_[r];
            c.sLane = -1;
            if (col_[f] != col_[t]) c.sRow = std::max(sib_[f], sib_[t]);
            c.sAreaNo = -1;
        }
    }

    // Step 8: within one row, a route without a group starts one and pulls in
    // the routes whose column span starts or ends inside its own.
    void groups() {
        std::vector<int> rows;
        for (int r = 0; r < m_; ++r)
            if (valid(r) && rt_[r].sRow >= 0) rows.push_back(r);
        std::stable_sort(rows.begin(), rows.end(), [&](int a, int b) { return rt_[a].sRow < rt_[b].sRow; });

        struct Span {
            int lo, hi, r;
        };
        std::vector<Span> byLo, byHi;
        int g = 0;
        for (size_t b = 0; b < rows.size();) {
            size_t e = b;
            const int row = rt_[rows[b]].sRow;
            while (e < rows.size() && rt_[rows[e]].sRow == row) ++e;
            byLo.clear();
            for (size_t i = b; i < e; ++i) {
                const int r = rows[i], cf = col_[from_[r]], ct = col_[to_[r]];
                if (cf != ct) byLo.push_back({std::min(cf, ct), std::max(cf, ct), r});
            }
            byHi = byLo;
            std::sort(byLo.begin(), byLo.end(), [](const Span &x, const Span &y) { return x.lo < y.lo; });
            std::sort(byHi.begin(), byHi.end(), [](const Span &x, const Span &y) { return x.hi < y.hi; });
            for (size_t i = b; i < e; ++i) {
                const int r = rows[i];
                if (rt_[r].sAreaNo != -1) continue;
                const int16_t area = static_cast<int16_t>(std::min(g, kMax));
                rt_[r].sAreaNo = area;
                const int cf = col_[from_[r]], ct = col_[to_[r]];
                if (cf != ct) {
                    const int lo = std::min(cf, ct), hi = std::max(cf, ct);
                    // lo <= qlo < hi
                    auto it =
                        std::lower_bound(byLo.begin(), byLo.end(), lo, [](const Span &x, int v) { return x.lo < v; });
                    for (; it != byLo.end() && it->lo < hi; ++it) rt_[it->r].sAreaNo = area;
                    // lo < qhi <= hi
                    auto jt =
                        std::upper_bound(byHi.begin(), byHi.end(), lo, [](int v, const Span &x) { return v < x.hi; });
                    for (; jt != byHi.end() && jt->hi <= hi; ++jt) rt_[jt->r].sAreaNo = area;
                }
                ++g;
            }
            b = e;
        }
        groups_ = g;
    }

    // Step 9: lanes within each group, one pick per sweep.
    void lanes() {
        std::vector<std::vector<int>> members(groups_);
        for (int r = 0; r < m_; ++r)
            if (valid(r) && rt_[r].sAreaNo >= 0 && rt_[r].sAreaNo < groups_) members[rt_[r].sAreaNo].push_back(r);
        std::vector<int> left;
        for (auto &group : members) {
            left = group;
            int lane = 0;
            while (!left.empty()) {
                size_t pick = 0;
                const int r0 = left[0], f0 = from_[r0], t0 = to_[r0];
                const int F = col_[t0] > col_[f0] ? t0 : f0;
                const int S = std::abs(col_[f0] - col_[t0]);
                for (size_t i = 1; i < left.size(); ++i) {
                    const int r = left[i], f = from_[r], t = to_[r];
                    if (col_[f] == col_[t]) continue;
                    const int far = col_[t] > col_[f] ? t : f;
                    if (sib_[far] <= sib_[F] && std::abs(col_[f] - col_[t]) < S) pick = i;
                }
                rt_[left[pick]].sLane = static_cast<int16_t>(std::min(lane++, kMax));
                left.erase(left.begin() + static_cast<long>(pick));
            }
        }
    }

    // Step 10: write the numbers back and restore the names' padding.
    void finish() {
        for (int i = 0; i < n_; ++i) {
            nd_[i].sLevel = lev_[i];
            nd_[i].sColumn = col_[i];
            nd_[i].sSibling = sib_[i];
        }
        if (lastE_ >= 0) replayMarks();
        const char pad = chZELDPadChar;
        padName(h_->szStartNode, pad);
        for (int r = 0; r < m_; ++r) {
            padName(rt_[r].szFromNode, pad);
            padName(rt_[r].szToNode, pad);
        }
        for (int i = 0; i < n_; ++i) padName(nd_[i].szNodeName, pad);
    }

    // The mark words are left as the last reachability test leaves them (the
    // pass that last marked each node), so that test is replayed pass by pass
    // over the columns it saw.
    void replayMarks() {
        for (int i = 0; i < n_; ++i) nd_[i].sMark = 0;
        const int e = lastE_, k = lastK_;
        std::vector<int16_t> &mark = markScratch_;
        mark.assign(n_, 0);
        mark[e] = 1;
        std::vector<int> cur{e}, next;
        int16_t r = 1;
        for (;;) {
            bool grew = false;
            next.clear();
            for (int x : cur) {
                if (mark[x] != r || x == s_) continue;
                for (int p = outBeg_[x]; p < outBeg_[x + 1]; ++p) {
                    const int t = to_[outRoute_[p]];
                    if (markCol_[x] < markCol_[t]) {
                        mark[t] = static_cast<int16_t>(r + 1);
                        next.push_back(t);
                        grew = true;
                    }
                }
            }
            r = static_cast<int16_t>(r + 1);
            if (mark[k] == r || !grew) break;
            std::sort(next.begin(), next.end());
            next.erase(std::unique(next.begin(), next.end()), next.end());
            cur.swap(next);
        }
        for (int i = 0; i < n_; ++i) nd_[i].sMark = mark[i];
    }

    std::vector<int16_t> markScratch_, markCol_;
};

}  // namespace

extern "C" int16_t ZELDCALCPATH(FmdHeader *header, FmdNodeDef *nodes, FmdControlDef *routes) {
    return zeld::guarded("..\\calcpath.c", [&] {
        if (!header) return ZELD_OK;
        const int n = nodes ? std::max<int>(0, header->sNumNode) : 0;
        const int m = routes ? std::max<int>(0, header->sNumControl) : 0;
        Layout(header, nodes, n, routes, m).run();
        return ZELD_OK;
    });
}
