/*
 * Lays out a route graph directly in the caller's records, giving each node a level, column and
 * row and each route a row, overlap group and lane. Every stage reads what earlier ones wrote, so
 * their order matters: names are trimmed before any lookup, levels and columns settle before rows,
 * and rows and columns decide groups and lanes. Ref supplies the name lookups and a path search
 * that uses the nodes' sMark as scratch space. Names are padded again last, because lookups
 * compare them as NUL-terminated strings.
 */
#include "calcpath_ref.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "calcpath_limits.h"

namespace {

constexpr int kW = 16;
// The largest 16-bit value, so taking the minimum with any real level replaces it.
constexpr int16_t kUnreached = 32767;

// Saturates at 32767 instead of wrapping to a negative number.
int16_t plus1(int v) { return static_cast<int16_t>(v < 32767 ? v + 1 : 32767); }

// The name is the text before the first NUL, within 15 bytes, without its
// trailing blanks.
void trim(char *p) {
    // Guarantees a terminator within the field, which also cuts a full 16-byte name to 15.
    p[kW - 1] = 0;
    size_t len = std::strlen(p);
    while (len > 0 && p[len - 1] == ' ') --len;
    for (size_t i = len; i < static_cast<size_t>(kW); ++i) p[i] = 0;
}

void pad(char *p, char c) {
    size_t len = strnlen(p, kW);
    for (size_t i = len; i < static_cast<size_t>(kW); ++i) p[i] = c;
}

// A view of the caller's arrays that owns nothing. Its comparisons need names that trim has
// already terminated.
struct Ref {
    FmdHeader *h;
    FmdNodeDef *nd;
    FmdControlDef *rt;
    int n, m;

    bool eq(const char *a, const char *b) const { return std::strcmp(a, b) == 0; }
    // Returns the lowest index, so of several nodes with one name the first stands for all as the
    // end of a route.
    int find(const char *name) const {
        for (int i = 0; i < n; ++i)
            if (eq(nd[i].szNodeName, name)) return i;
        return -1;
    }
    // Must hold before the result of find for either end is used as an index.
    bool ok(int r) const { return find(rt[r].szFromNode) >= 0 && find(rt[r].szToNode) >= 0; }
    bool self(int r) const { return eq(rt[r].szFromNode, rt[r].szToNode); }
    bool leaves(int r, int i) const { return eq(rt[r].szFromNode, nd[i].szNodeName); }
    bool enters(int r, int i) const { return eq(rt[r].szToNode, nd[i].szNodeName); }
    int16_t &lev(int i) { return nd[i].sLevel; }
    int16_t &col(int i) { return nd[i].sColumn; }
    int16_t &sib(int i) { return nd[i].sSibling; }

    // Tells whether e leads to k along routes that each go to a higher column. Marks number the
    // waves: e has 1, its successors 2, and so on. Columns rise at every step, so the search ends
    // even in a cyclic graph. The start node is not expanded.
    bool reach(int e, int k) {
        for (int i = 0; i < n; ++i) nd[i].sMark = 0;
        nd[e].sMark = 1;
        int16_t r = 1;
        for (;;) {
            bool grew = false;
            for (int x = 0; x < n; ++x) {
                if (nd[x].sMark != r || eq(nd[x].szNodeName, h->szStartNode)) continue;
                for (int q = 0; q < m; ++q) {
                    if (!ok(q) || self(q) || !leaves(q, x)) continue;
                    int f = find(rt[q].szFromNode), t = find(rt[q].szToNode);
                    if (col(f) < col(t)) {
                        nd[t].sMark = static_cast<int16_t>(r + 1);
                        grew = true;
                    }
                }
            }
            r = static_cast<int16_t>(r + 1);
            if (nd[k].sMark == r) return true;
            if (!grew) return false;
        }
    }
};

}  // namespace

// The header must exist; a null array or a negative count is treated as an empty array. Levels,
// columns and rows are computed afresh, but the incoming row of a route can survive.
long refCalcPath(FmdHeader *h, FmdNodeDef *nd, FmdControlDef *rt, char padc, int columnLimit) {
    Ref R{h, nd, rt, nd ? std::max<int>(0, h->sNumNode) : 0, rt ? std::max<int>(0, h->sNumControl) : 0};
    const int n = R.n, m = R.m;
    if (columnLimit < 0) columnLimit = zeldCalcPathRevisitColumnLimit(n);
    long mostJumps = 0;

    // Names, starting numbers
    trim(h->szStartNode);
    for (int r = 0; r < m; ++r) {
        trim(rt[r].szFromNode);
        trim(rt[r].szToNode);
    }
    for (int i = 0; i < n; ++i) trim(nd[i].szNodeName);
    for (int i = 0; i < n; ++i) {
        R.col(i) = 0;
        R.lev(i) = kUnreached;
        R.sib(i) = -1;
    }
    const int s = R.find(h->szStartNode);
    if (s >= 0) {
        R.lev(s) = 0;
        R.sib(s) = 0;
    }

    // Forward levels and columns
    for (int j = 0; j < kUnreached; ++j) {
        bool any = false;
        long jumps = 0;
        for (int k = 0; k < n; ++k) {
            if (R.lev(k) != j) continue;
            any = true;
            for (int r = 0; r < m; ++r) {
                if (!R.ok(r) || R.self(r) || !R.leaves(r, k)) continue;
                int e = R.find(rt[r].szToNode);
                R.lev(e) = std::min<int16_t>(R.lev(e), plus1(R.lev(k)));
                if (e == k || e == s || R.col(e) > R.col(k)) continue;
                bool a = R.reach(e, k);
                // A route back to a lower level must not push its target. With A to B, B to C and
                // C to B, node B in column 1 already leads to C in column 2, so it stays.
                if (a && R.lev(e) < R.lev(k)) continue;
                R.col(e) = plus1(R.col(k));
                // The scan has already passed e with its old column, so it goes back to let e push
                // its own targets. Setting k to e - 1 lets the loop increment land on e. For four
                // nodes the limit is 24, so a column of 25 is kept but causes no revisit.
                if (e < k && R.lev(e) == j && !a && R.col(e) <= columnLimit) {
                    ++jumps;
                    k = e - 1;
                    break;
                }
            }
        }
        mostJumps = std::max(mostJumps, jumps);
        if (!any) break;
    }

    // Levels over both directions
    int L = 0;
    // Following routes against their direction as well gives a level to nodes that merely lead
    // into the reached part.
    for (int j = 0;; ++j) {
        bool any = false;
        if (j < kUnreached) {
            for (int k = 0; k < n; ++k) {
                if (R.lev(k) != j) continue;
                any = true;
                for (int r = 0; r < m; ++r) {
                    if (!R.ok(r) || R.self(r)) continue;
                    if (R.enters(r, k)) {
                        int f = R.find(rt[r].szFromNode);
                        R.lev(f) = std::min<int16_t>(R.lev(f), plus1(R.lev(k)));
                    }
                    if (R.leaves(r, k)) {
                        int t = R.find(rt[r].szToNode);
                        R.lev(t) = std::min<int16_t>(R.lev(t), plus1(R.lev(k)));
                    }
                }
            }
        }
        if (!any) {
            L = j + 1;
            break;
        }
    }

    // Columns follow levels
    for (bool again = true; again;) {
        again = false;
        for (int r = 0; r < m; ++r) {
            if (!R.ok(r)) continue;
            int f = R.find(rt[r].szFromNode), t = R.find(rt[r].szToNode);
            // Only routes to a higher level push, so pushes cannot run round a cycle and the
            // restarts come to an end.
            if (R.col(t) <= R.col(f) && R.lev(t) > R.lev(f) && R.col(f) < 32767) {
                R.col(t) = plus1(R.col(f));
                again = true;
                break;
            }
        }
    }

    // Rows within a level
    for (int v = 1; v < L && v < kUnreached; ++v) {
        int next = 0;
        for (;;) {
            int M = 0, c = 0;
            // Each round takes the highest column that still has unnumbered nodes, so rows are
            // handed out from right to left.
            for (int i = 0; i < n; ++i) {
                if (R.lev(i) != v || R.sib(i) != -1) continue;
                if (R.col(i) == M) ++c;
                else if (R.col(i) > M) {
                    M = R.col(i);
                    c = 1;
                }
            }
            for (int i = 0; i < n; ++i)
                if (R.lev(i) == v && R.col(i) == M) {
                    R.sib(i) = static_cast<int16_t>(std::min(next, 32767));
                    ++next;
                }
            // The test follows the numbering, so the closing round, with M = 0, numbers column-0
            // nodes of the level once more. After B in column 1 takes row 0, Z in column 0 gets 1
            // and then 2.
            if (c == 0) break;
        }
    }
    for (int i = 0; i < n; ++i) L = std::max(L, R.col(i) + 1);

    // Separate equal rows in a column
    for (int C = 1; C < L; ++C)
        for (int p = 0; p < n; ++p) {
            if (R.col(p) != C) continue;
            for (int q = 0; q < n; ++q) {
                if (q == p || R.col(q) != C || R.sib(q) != R.sib(p)) continue;
                // The node of the lower level keeps its row and the other moves one below it; on
                // equal levels q moves.
                if (R.lev(q) < R.lev(p)) R.sib(p) = plus1(R.sib(q));
                else R.sib(q) = plus1(R.sib(p));
            }
        }

    // Unreached nodes
    int c = 0;
    for (int i = 0; i < n; ++i)
        if (R.lev(i) == kUnreached && R.sib(i) == -1) {
            // Counting starts at 1, leaving row 0 to the start node.
            ++c;
            R.lev(i) = 0;
            R.sib(i) = static_cast<int16_t>(std::min(c, 32767));
        }

    // Route rows
    for (int r = 0; r < m; ++r) {
        if (!R.ok(r)) {
            rt[r].sRow = rt[r].sAreaNo = rt[r].sLane = -1;
            continue;
        }
        int f = R.find(rt[r].szFromNode), t = R.find(rt[r].szToNode);
        rt[r].sLane = -1;
        // A route within one column keeps its incoming row, so earlier contents matter here.
        if (R.col(f) != R.col(t)) rt[r].sRow = std::max(R.sib(f), R.sib(t));
        rt[r].sAreaNo = -1;
    }

    // Overlap groups
    int maxRow = -1;
    // The highest row bounds the loop because rows in between may be empty. Routes with a negative
    // row get no group and no lane.
    for (int r = 0; r < m; ++r)
        if (R.ok(r)) maxRow = std::max<int>(maxRow, rt[r].sRow);
    int g = 0;
    for (int row = 0; row <= maxRow; ++row)
        for (int r = 0; r < m; ++r) {
            if (!R.ok(r) || rt[r].sRow != row || rt[r].sAreaNo != -1) continue;
            rt[r].sAreaNo = static_cast<int16_t>(g);
            int f = R.find(rt[r].szFromNode), t = R.find(rt[r].szToNode);
            if (R.col(f) != R.col(t)) {
                int lo = std::min(R.col(f), R.col(t)), hi = std::max(R.col(f), R.col(t));
                for (int q = 0; q < m; ++q) {
                    if (q == r || !R.ok(q) || rt[q].sRow != row) continue;
                    int qf = R.find(rt[q].szFromNode), qt = R.find(rt[q].szToNode);
                    if (R.col(qf) == R.col(qt)) continue;
                    int qlo = std::min(R.col(qf), R.col(qt)), qhi = std::max(R.col(qf), R.col(qt));
                    // Touching ends do not overlap: columns 0-1 and 1-2 stay apart. A route that
                    // an earlier group holds moves to this one.
                    if ((lo <= qlo && qlo < hi) || (lo < qhi && qhi <= hi)) rt[q].sAreaNo = static_cast<int16_t>(g);
                }
            }
            ++g;
        }

    // Lanes
    for (int o = 0; o < g; ++o) {
        int lane = 0;
        for (;;) {
            int pick = -1, F = -1, S = 0;
            for (int r = 0; r < m; ++r) {
                if (!R.ok(r) || rt[r].sAreaNo != o || rt[r].sLane != -1) continue;
                int f = R.find(rt[r].szFromNode), t = R.find(rt[r].szToNode);
                if (pick < 0) {
                    pick = r;
                    F = R.col(t) > R.col(f) ? t : f;
                    S = std::abs(R.col(f) - R.col(t));
                } else if (R.col(f) != R.col(t)) {
                    int far = R.col(t) > R.col(f) ? t : f;
                    // F and S stay those of the first candidate, so among several shorter routes
                    // the last in array order is picked.
                    if (R.sib(far) <= R.sib(F) && std::abs(R.col(f) - R.col(t)) < S) pick = r;
                }
            }
            if (pick < 0) break;
            rt[pick].sLane = static_cast<int16_t>(lane++);
        }
    }

    // Padding back
    pad(h->szStartNode, padc);
    for (int r = 0; r < m; ++r) {
        pad(rt[r].szFromNode, padc);
        pad(rt[r].szToNode, padc);
    }
    for (int i = 0; i < n; ++i) pad(nd[i].szNodeName, padc);
    return mostJumps;
}
