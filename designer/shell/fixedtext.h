// Fixed-width text fields: Shift-JIS bytes, blank-padded, no terminator.
#ifndef ZELDESK_FIXEDTEXT_H
#define ZELDESK_FIXEDTEXT_H

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "zelcommon/sjis.h"

namespace zeldesk {

// The Shift-JIS lead test and cut every module shares.
using zelcommon::isSjisLead;
using zelcommon::sjisCut;

// Stores s in a field of width bytes: cut to the width, blank-padded.
void setField(char *field, std::size_t width, std::string_view s);
template <std::size_t N>
void setField(char (&field)[N], std::string_view s) {
    setField(field, N, s);
}

// The text of a field: bytes up to the first NUL (or the width), blanks
// trimmed at both ends.
std::string fieldText(const char *field, std::size_t width);
template <std::size_t N>
std::string fieldText(const char (&field)[N]) {
    return fieldText(field, N);
}

// Blanks trimmed at both ends of a text.
std::string trimBlanks(std::string_view s);

// Name comparison of the designer: both sides trimmed, exact, case-sensitive.
template <std::size_t N>
bool sameName(const char (&field)[N], std::string_view name) {
    return fieldText(field) == trimBlanks(name);
}
template <std::size_t N, std::size_t M>
bool sameName(const char (&a)[N], const char (&b)[M]) {
    return fieldText(a) == fieldText(b);
}

// A decimal number as the designer writes it: one leading blank when not negative.
std::string numberText(long n);

}  // namespace zeldesk

#endif
