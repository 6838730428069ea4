// What the registration files share: the stored forms of layouts and
// number patterns, and the fixed-width text the bridge takes.
#ifndef ZELDESK_SERVERDIALOGS_REGISTRATION_INT_H
#define ZELDESK_SERVERDIALOGS_REGISTRATION_INT_H

#include <algorithm>
#include <cstddef>
#include <string>
#include <string_view>

#include "fixedtext.h"
#include "servercontext.h"

namespace zeldesk::reg {

constexpr int kNumberWidth = 14;  // prefix and digits together, in bytes

// A layout that is to be stored: placed as a copy (C) or as stored again (R).
inline bool mustStore(const std::string &place) { return !place.empty() && (place[0] == 'C' || place[0] == 'R'); }

// The prefix as it is stored: without leading blanks.
inline std::string storedPrefix(std::string typed) {
    typed.erase(0, std::min(typed.size(), typed.find_first_not_of(' ')));
    return typed;
}

// The stored number pattern: prefix, "%0", the digit count, "ld".
inline std::string numberFormat(const std::string &prefix, const std::string &digits) {
    return prefix + "%0" + digits + "ld";
}

inline void markStored(FmdLayoutDef &l) {
    setField(l.szCabinet, "QVLAYOUT:" + fieldText(l.szLayoutName));
    setField(l.szLayoutKind, "WIN");
}

template <std::size_t N>
struct Buffer {
    char text[N];
    explicit Buffer(std::string_view s = {}) { setRecordField(text, s); }
};

}  // namespace zeldesk::reg

#endif
