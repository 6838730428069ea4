// Hosted NodeDraw and EventDraw labels: loading their libraries once, and
// the property calls the canvas and the Setting dialog make on them.
#ifndef ZELDESK_LABELS_H
#define ZELDESK_LABELS_H

#include <cstdint>
#include <string>

#include "cchost.h"
#include "services.h"

namespace zeldesk {

inline constexpr const char *kNodeDrawLibrary = "libzelpoint.so";
inline constexpr const char *kEventDrawLibrary = "libzellink.so";
inline constexpr const char *kNodeDrawClass = "NodeDraw";
inline constexpr const char *kEventDrawClass = "EventDraw";

// Loads both control libraries (once per process).  Empty on success, else
// what failed.
std::string loadDiagramControls();

namespace label {
void setCaption(HCTL c, const std::string &text);  // Shift-JIS
std::string caption(HCTL c);
void setColours(HCTL c, uint32_t back, uint32_t fore);
uint32_t backColour(HCTL c);
uint32_t foreColour(HCTL c);
void setFont(HCTL c, const FontChoice &f);
FontChoice font(HCTL c);
void setVisible(HCTL c, bool visible);
bool visible(HCTL c);
// A property of the control's own ("NodeType", "Direction", ...).
void setProperty(HCTL c, const char *name, int16_t value);
int16_t property(HCTL c, const char *name);
}  // namespace label

}  // namespace zeldesk

#endif
