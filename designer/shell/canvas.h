// The canvas elements that follow the in-memory definition by index: node
// box i for node i, and per route i a route label, four line segments and a
// circle.  The main window implements it; the definition file exchange
// creates and removes elements through it.
#ifndef ZELDESK_CANVAS_H
#define ZELDESK_CANVAS_H

#include <cstdint>
#include <stdexcept>
#include <string>

namespace zeldesk {

enum class CanvasFamily { NodeLabel, ControlLabel, Line1, Line2, Line3, Line4, Circle1 };

// Thrown by an implementation that cannot create or remove an element.
class CanvasError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

class CanvasElements {
public:
    virtual ~CanvasElements() = default;
    // Creates element index (from 1), invisible; an element that exists is left alone.
    virtual void createElement(CanvasFamily family, int16_t index) = 0;
    // Removes element index; one that does not exist is left alone.
    virtual void removeElement(CanvasFamily family, int16_t index) = 0;
    // Caption of the main window (Shift-JIS).
    virtual void setCaption(const std::string &caption) = 0;
};

// Creates or removes all the elements of route index.
void createRouteElements(CanvasElements &canvas, int16_t index);
void removeRouteElements(CanvasElements &canvas, int16_t index);

}  // namespace zeldesk

#endif
