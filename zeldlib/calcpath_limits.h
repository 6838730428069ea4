// Bounds of the route layout, shared with its tests.
#ifndef ZELDLIB_CALCPATH_LIMITS_H
#define ZELDLIB_CALCPATH_LIMITS_H

// The forward column pass revisits an earlier node of the level only while
// the column it has just given that node stays within this bound. Two nodes
// of one level that route to each other raise each other's column on every
// revisit; a layout that settles never needs columns this high.
inline int zeldCalcPathRevisitColumnLimit(int nodes) { return 2 * nodes + 16; }

#endif
