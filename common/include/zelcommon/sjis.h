// Shift-JIS byte rules shared by every module.
#ifndef ZELCOMMON_SJIS_H
#define ZELCOMMON_SJIS_H

#include <cstddef>
#include <string>
#include <string_view>

namespace zelcommon {

// True for a Shift-JIS lead byte (the first byte of a double-byte character).
// 0xA1-0xDF (half-width katakana) are single bytes.
constexpr bool isSjisLead(unsigned char c) { return (c >= 0x81 && c <= 0x9F) || (c >= 0xE0 && c <= 0xFC); }

// Length of the longest prefix of text[0, len) of at most width bytes that
// does not end inside a double-byte character.  A lead byte takes the byte
// after it, whatever that is; a lead byte with no byte after it in the text
// is dropped.
std::size_t sjisCutLength(const char *text, std::size_t len, std::size_t width);

// The same, then trailing blanks dropped.  A lead byte before a blank counts
// as one character with it, so dropping the blank can leave the lead byte
// alone: it goes too, and so on, so that a second trim keeps the same length.
std::size_t sjisCutTrimmedLength(const char *text, std::size_t len, std::size_t width);

// The same for a NUL-terminated text: it ends at its NUL.
std::size_t sjisCutLength(const char *text, std::size_t width);
inline std::string sjisCutText(const char *text, std::size_t width) {
    return std::string(text, sjisCutLength(text, width));
}

inline std::string_view sjisCut(std::string_view s, std::size_t width) {
    return s.substr(0, sjisCutLength(s.data(), s.size(), width));
}

// The platform field name of occurrence k (1 to 99) of an array field: the
// field ID of idLen bytes (ending at a NUL or at its trailing blanks) cut to
// 12 bytes, then "_" and k - 1 as two digits.  The generator names its input
// fields so, and a blank form stores the occurrence's initial value under
// the same name.  out holds 16 bytes.
void arrayFieldName(const char *id, std::size_t idLen, int occurrence, char out[16]);

}  // namespace zelcommon

#endif
