// Library-internal declarations shared by the reader, writer and route layout.
#ifndef ZELDLIB_ZELDINT_H
#define ZELDLIB_ZELDINT_H

#include <stddef.h>
#include <stdint.h>

extern "C" {
// Named variables, read and set by name through the variable exports.
extern int32_t lZELDErrno;
extern int32_t lZELDLine;
extern char szZELDFile[256];
extern char szZELDAPIName[256];
extern char chZELDPadChar;
extern char chZELDDelimiter;
}

#ifdef __cplusplus
#include <cerrno>
#include <cstring>
#include <new>
#include <vector>

#include "zeldlib.h"

namespace zeld {

// Largest definition file the reader loads and the writer produces.  It only
// protects memory: real definitions are a few hundred kilobytes at most.
constexpr size_t kMaxFileBytes = size_t(64) << 20;

// Largest value of a 16-bit count member.
constexpr long kMaxCount = 32767;

// Integer field of a file: blanks and tabs skipped, one sign, digits up to the
// first non-digit; empty or non-numeric gives 0.  Saturates instead of
// overflowing.
long parseLong(const char *text);
// The same, clamped to the int16 range.
int16_t parseShort(const char *text);

// Text comparison of ZELDSTRCMP (0 when equal).
int32_t compareText(const char *a, const char *b);

// ZELDTRIM on a fixed-width member: the text is cut to w-1 bytes without
// leaving half a double-byte character (a lead byte with nothing after it is
// dropped), byte w-1 becomes NUL, then trailing blanks and NULs before it
// become NUL.
void trimField(char *text, int width);
template <size_t W>
inline void trim(char (&member)[W]) {
    trimField(member, int(W));
}

// Trims a caller's NUL-terminated buffer of up to `width` bytes without
// touching anything past its terminator.
void trimName(char *text, int width);

// Fills a zeroed member of width w from a file text by the reader's rule: the
// text up to the width, then the pad character from its end on.  With a NUL
// pad character the member always keeps a terminator.
void fillField(char *member, int width, const char *text);
template <size_t W>
inline void fill(char (&member)[W], const char *text) {
    fillField(member, int(W), text);
}
// A member that the record lacks: all pad characters.
template <size_t W>
inline void fillPad(char (&member)[W]) {
    for (size_t i = 0; i < W; ++i) member[i] = chZELDPadChar;
}

// Error variables.
inline void clearErrors() {
    lZELDErrno = 0;
    lZELDLine = 0;
    std::memset(szZELDFile, 0, sizeof szZELDFile);
}
inline void setError(const char *module, int32_t line, int32_t err) {
    std::memset(szZELDFile, 0, sizeof szZELDFile);
    std::strncpy(szZELDFile, module, sizeof szZELDFile - 1);
    lZELDLine = line;
    lZELDErrno = err;
}

// Runs an export's body.  Running out of memory anywhere in it gives status
// 1, reported as errno ENOMEM by module at the export's line.
template <class F>
int16_t guarded(const char *module, F body, int32_t line = __builtin_LINE()) {
    try {
        return body();
    } catch (const std::bad_alloc &) {
        clearErrors();
        setError(module, line, ENOMEM);
        return ZELD_ESYSTEM;
    }
}

// One record of a loaded file.
struct Entry {
    int16_t code;
    int16_t count;        // the count field, never negative
    uint32_t pos;         // first byte of the record
    uint32_t firstField;  // index of its first data field in Index::fieldPos
    uint32_t numFields;   // data fields actually present (at most count)
};

struct Index {
    std::vector<Entry> entries;
    std::vector<uint32_t> fieldPos;  // start of every data field
};

// Builds the index of data whose delimiters are already NUL; data[len] must
// be NUL as well.  Returns 0, or 3 when a record's count or a counted header
// member would not fit 16 bits.
int16_t buildIndex(const char *data, size_t len, Index &index);

// Decodes file bytes as text mode does: CR LF becomes LF, 0x1A ends the
// data.  Works in place and returns the new length.
size_t decodeText(char *data, size_t len);

}  // namespace zeld
#endif

#endif
