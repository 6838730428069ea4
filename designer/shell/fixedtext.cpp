/*
 * Converts between ordinary strings and fixed-width, blank-padded fields.
 */
#include "fixedtext.h"

#include <cstring>

namespace zeldesk {

void setField(char *field, std::size_t width, std::string_view s) {
    std::string_view cut = sjisCut(s, width);
    // Relies on sjisCut returning at most width bytes; a longer result would overrun the field and
    // wrap the padding length below.
    std::memcpy(field, cut.data(), cut.size());
    std::memset(field + cut.size(), ' ', width - cut.size());
}

std::string fieldText(const char *field, std::size_t width) {
    const void *nul = std::memchr(field, '\0', width);
    std::size_t n = nul ? static_cast<const char *>(nul) - field : width;
    return trimBlanks(std::string_view(field, n));
}

std::string trimBlanks(std::string_view s) {
    std::size_t b = 0, e = s.size();
    while (b < e && s[b] == ' ') ++b;
    while (e > b && s[e - 1] == ' ') --e;
    return std::string(s.substr(b, e - b));
}

// 12 gives " 12" and -3 gives "-3".
std::string numberText(long n) {
    std::string t = std::to_string(n);
    return n < 0 ? t : " " + t;
}

}  // namespace zeldesk
