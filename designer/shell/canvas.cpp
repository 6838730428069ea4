/*
 * Creates and removes the six elements of a route from one shared list of families, so both
 * directions cover the same set; node boxes are not part of it.
 */
#include "canvas.h"

namespace zeldesk {

namespace {
constexpr CanvasFamily kRouteFamilies[] = {CanvasFamily::ControlLabel, CanvasFamily::Line1, CanvasFamily::Line2,
                                           CanvasFamily::Line3,        CanvasFamily::Line4, CanvasFamily::Circle1};
}

void createRouteElements(CanvasElements &canvas, int16_t index) {
    for (CanvasFamily f : kRouteFamilies) canvas.createElement(f, index);
}

void removeRouteElements(CanvasElements &canvas, int16_t index) {
    for (CanvasFamily f : kRouteFamilies) canvas.removeElement(f, index);
}

}  // namespace zeldesk
