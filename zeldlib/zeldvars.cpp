// Named variables, their access by name, and the string and memory services.
#include <cstdio>
#include <cstring>

#include "zelcommon/sjis.h"
#include "zeldint.h"
#include "zeldlib.h"

extern "C" {
int32_t lZELDErrno = 0;
int32_t lZELDLine = 0;
char szZELDFile[256] = {0};
char szZELDAPIName[256] = {0};
// Zero means no padding: fillField() then ends a short text with a terminator instead of filling
// the member.
char chZELDPadChar = '\0';
// Used by ZELDENDPUT both to build and to check a file, so a change takes effect with the next
// file written.
char chZELDDelimiter = '\x11';
}

namespace zeld {

// Skips blanks and tabs, takes one optional sign and stops at the first non-digit: " -12x" gives
// -12. Null or a text without digits gives 0.
long parseLong(const char *text) {
    if (!text) return 0;
    const unsigned char *p = reinterpret_cast<const unsigned char *>(text);
    while (*p == ' ' || *p == '\t') ++p;
    bool neg = false;
    if (*p == '+' || *p == '-') neg = (*p++ == '-');
    long v = 0;
    constexpr long cap = 1000000000L;
    // Digits are still consumed once the cap is reached, but no longer added. For "12345678901"
    // the value stops at 1234567890 after ten digits and is then cut to 1000000000.
    for (; *p >= '0' && *p <= '9'; ++p)
        if (v < cap) v = v * 10 + (*p - '0');
    if (v > cap) v = cap;
    return neg ? -v : v;
}

// Out-of-range values are clamped, not wrapped: "40000" gives 32767.
int16_t parseShort(const char *text) {
    long v = parseLong(text);
    if (v > 32767) return 32767;
    if (v < -32768) return -32768;
    return int16_t(v);
}

int32_t compareText(const char *a, const char *b) {
    if (!a) a = "";
    if (!b) b = "";
    size_t la = std::strlen(a), lb = std::strlen(b);
    // Texts of different length return the shorter length plus 1, positive in either order: "ab"
    // and "abcd" give 3 both ways. The sign therefore tells an order only for equal lengths.
    if (la != lb) return int32_t((la < lb ? la : lb) + 1);
    for (size_t i = 0; i < la; ++i) {
        // Compared as signed bytes, so values from 0x80 up sort before ASCII.
        signed char ca = static_cast<signed char>(a[i]);
        signed char cb = static_cast<signed char>(b[i]);
        if (ca != cb) {
            // A difference at index 0 cannot return 0, which means equal, so it returns 32767.
            int32_t mag = i == 0 ? 32767 : int32_t(i);
            return ca > cb ? mag : -mag;
        }
    }
    return 0;
}

// width is the whole buffer including the terminator, so width 8 keeps at most 7 bytes and width 1
// leaves an empty text.
void trimField(char *text, int width) {
    if (!text || width <= 0) return;
    // The text keeps at most width - 1 bytes, ending at a character's end.
    size_t len = strnlen(text, size_t(width - 1));
    size_t keep = zelcommon::sjisCutTrimmedLength(text, len, size_t(width - 1));
    std::memset(text + keep, 0, len - keep);
    text[width - 1] = '\0';
    for (int i = width - 2; i >= 0 && (text[i] == ' ' || text[i] == '\0'); --i) text[i] = '\0';
}

void trimName(char *text, int width) {
    if (!text || width <= 0) return;
    size_t len = strnlen(text, size_t(width));
    // With no terminator within width, the last byte is given up for one.
    if (len == size_t(width)) text[--len] = '\0';
    while (len > 0 && text[len - 1] == ' ') text[--len] = '\0';
}

void fillField(char *member, int width, const char *text) {
    if (!text) text = "";
    const char pad = chZELDPadChar;
    // With a pad character the member may be filled completely and carries no terminator: width 5
    // and '*' turn "AB" into "AB***". Without one, a byte is kept for the terminator. width must
    // be at least 1.
    size_t room = pad ? size_t(width) : size_t(width) - 1;
    size_t len = strnlen(text, room);
    std::memcpy(member, text, len);
    if (len < size_t(width)) {
        if (pad) std::memset(member + len, pad, size_t(width) - len);
        else member[len] = '\0';
    }
}

}  // namespace zeld

namespace {

enum class Var { None, Errno, Line, File, ApiName, PadChar, Delimiter };

// Names must match exactly, including case.
Var lookup(const char *name) {
    if (!name) return Var::None;
    static const struct {
        const char *name;
        Var var;
    } table[] = {
        {"lZELDErrno", Var::Errno},      {"lZELDLine", Var::Line},        {"szZELDFile", Var::File},
        {"szZELDAPIName", Var::ApiName}, {"chZELDPadChar", Var::PadChar}, {"chZELDDelimiter", Var::Delimiter},
    };
    for (const auto &e : table)
        if (std::strcmp(e.name, name) == 0) return e.var;
    return Var::None;
}

char valueBuffer[256];

// Writes the variable's value as text into a 256-byte buffer.
void formatValue(Var v, char *out) {
    // Clearing first supplies the terminator for the cases below, which copy 255 bytes or set one
    // character. An unknown name yields an empty text.
    std::memset(out, 0, 256);
    switch (v) {
    case Var::Errno: std::snprintf(out, 256, "%ld", long(lZELDErrno)); break;
    case Var::Line: std::snprintf(out, 256, "%ld", long(lZELDLine)); break;
    case Var::File: std::memcpy(out, szZELDFile, 255); break;
    case Var::ApiName: std::memcpy(out, szZELDAPIName, 255); break;
    case Var::PadChar: out[0] = chZELDPadChar; break;
    case Var::Delimiter: out[0] = chZELDDelimiter; break;
    case Var::None: break;
    }
}

void setText(char *var, const char *value) {
    std::memset(var, 0, 256);
    std::strncpy(var, value, 255);
}

int32_t toLong(long v) {
    if (v > INT32_MAX) return INT32_MAX;
    if (v < -INT32_MAX) return -INT32_MAX;
    return int32_t(v);
}

}  // namespace

// These exports allocate nothing, so they need no guard (zeld::guarded).
extern "C" {

int16_t ZELDSETGLOBALVARIABLE(const char *name, const char *value) {
    Var v = lookup(name);
    if (v == Var::None) return -1;
    // Null acts like an empty text: it sets numbers to 0 and characters to zero.
    if (!value) value = "";
    switch (v) {
    case Var::Errno: lZELDErrno = toLong(zeld::parseLong(value)); break;
    case Var::Line: lZELDLine = toLong(zeld::parseLong(value)); break;
    case Var::File: setText(szZELDFile, value); break;
    case Var::ApiName: setText(szZELDAPIName, value); break;
    case Var::PadChar: chZELDPadChar = value[0]; break;
    case Var::Delimiter: chZELDDelimiter = value[0]; break;
    case Var::None: break;
    }
    return 0;
}

int16_t ZELDGETGLOBALVARIABLE(const char *name, char *buffer) {
    if (!buffer) return 0;
    // A local buffer is used so that a text returned earlier by ZELDGETVALUE stays intact. The
    // caller's buffer needs room for up to 256 bytes.
    char text[256];
    formatValue(lookup(name), text);
    std::memcpy(buffer, text, std::strlen(text) + 1);
    return 0;
}

// The result lies in one static buffer, which the next call overwrites.
char *ZELDGETVALUE(const char *name) {
    formatValue(lookup(name), valueBuffer);
    return valueBuffer;
}

char *ZELDPADCHAR(char *text, int16_t width, char pad) {
    if (!text || width <= 0) return text;
    size_t len = strnlen(text, size_t(width));
    // Padding overwrites the terminator, so with a non-zero pad the text has none within width.
    if (len < size_t(width)) std::memset(text + len, pad, size_t(width) - len);
    return text;
}

char *ZELDPAD(char *text, int16_t width) { return ZELDPADCHAR(text, width, chZELDPadChar); }

char *ZELDTRIM(char *text, int16_t width) {
    zeld::trimField(text, width);
    return text;
}

int32_t ZELDSTRLEN(const char *text) { return text ? int32_t(std::strlen(text)) : 0; }

int32_t ZELDSTRCMP(const char *a, const char *b) { return zeld::compareText(a, b); }

char *ZELDSTRCPY(char *dest, const char *src) {
    // memmove allows the two texts to overlap.
    if (dest && src) std::memmove(dest, src, std::strlen(src) + 1);
    return dest;
}

char *ZELDSTRNCPY(char *dest, const char *src, int16_t n) {
    if (!dest || !src || n <= 0) return dest;
    size_t len = strnlen(src, size_t(n));
    // n includes the terminator: n of 4 cuts "ABCDE" to "ABC". A shorter text is copied with its
    // terminator, and the rest of dest is not filled, unlike strncpy.
    if (len < size_t(n)) {
        std::memmove(dest, src, len + 1);
    } else {
        std::memmove(dest, src, size_t(n));
        dest[n - 1] = '\0';
    }
    return dest;
}

int16_t ZELDMEMSET(void *dest, int16_t value, int16_t count) {
    if (dest && count > 0) std::memset(dest, value & 0xFF, size_t(count));
    // Returns count even when nothing was set.
    return count;
}

int16_t ZELDMEMCPY(void *dest, const void *src, int16_t count) {
    if (dest && src && count > 0) std::memmove(dest, src, size_t(count));
    return count;
}

int32_t ZELDTRANSLATE(int32_t length, char *buffer, char from, char to) {
    if (!buffer || length <= 0) return 0;
    const unsigned char f = static_cast<unsigned char>(from);
    int32_t replaced = 0;
    // Runs over length bytes and does not stop at a zero byte, so zero can itself be replaced.
    for (int32_t i = 0; i < length; ++i) {
        if (static_cast<unsigned char>(buffer[i]) == f) {
            buffer[i] = to;
            ++replaced;
        }
    }
    return replaced;
}

}  // extern "C"
