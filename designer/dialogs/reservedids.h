// Words a field ID must not be: names the groupware platform and the server
// give their own mail and document items, and property names of the form
// controls.
#ifndef ZELDESK_RESERVEDIDS_H
#define ZELDESK_RESERVEDIDS_H

#include <cstdint>
#include <string_view>

namespace zeldesk {

// 0 when text may be used as a field ID, else the (non-zero) group of the
// reserved word.  Blanks are trimmed and case is ignored first.
int16_t IsReservedFieldID(std::string_view text);

}  // namespace zeldesk

#endif
