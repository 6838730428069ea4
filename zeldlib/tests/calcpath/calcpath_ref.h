// The route layout written the plain way: linear name lookups, passes
// restarted from the top. The tests hold the library to its numbers.
#ifndef CALCPATH_REF_H
#define CALCPATH_REF_H

#include "fmdrec.h"

// columnLimit < 0 takes the library's revisit bound. Returns the most
// revisits taken in one level pass.
long refCalcPath(FmdHeader *header, FmdNodeDef *nodes, FmdControlDef *routes, char pad, int columnLimit = -1);

#endif
