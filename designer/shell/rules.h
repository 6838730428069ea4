// Rules over the in-memory definition that decide which commands may run:
// the menus' enabling rules and whether a route may be deleted.  Plain C++.
#ifndef ZELDESK_RULES_H
#define ZELDESK_RULES_H

#include <cstdint>

#include "definition.h"

namespace zeldesk {

// Node k is unconnected when no route starts or ends at it.
bool IsUnconnected(const Definition &def, int16_t k);
// Node k may be removed by Delete: it is unconnected, and it is not the
// start node while other nodes remain.
bool IsNodeDeletable(const Definition &def, int16_t k);

// Whether route i may be removed.  A route that names a missing node may;
// an index outside the routes may not.
bool IsRouteDeletable(const Definition &def, int16_t i);

int16_t SelectedNodeCount(const Definition &def);
int16_t SelectedRouteCount(const Definition &def);
// Index of the first selected node (route), 0 when none.
int16_t FirstSelectedNode(const Definition &def);
int16_t FirstSelectedRoute(const Definition &def);

// File menu.
bool CanSave(const Definition &def);
bool CanCreateBlankForm(const Definition &def);
// Add submenu.
bool CanAddProgram(const Definition &def);  // also Post Form
bool CanAddRoute(const Definition &def);
// Edit menu.
bool CanEditNode(const Definition &def);
bool CanEditRoute(const Definition &def);
bool CanDelete(const Definition &def);

}  // namespace zeldesk

#endif
