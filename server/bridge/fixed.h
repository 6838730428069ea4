// Conversions between the designer's blank-padded fixed fields and C strings.
#ifndef ZELBRIDG_FIXED_H
#define ZELBRIDG_FIXED_H

#include <cstddef>
#include <string>

namespace zelbridg {

// Trims a fixed field of width w in place: its text ends at the first NUL
// or after w bytes, and its trailing blanks become NULs.  Returns the length
// of the text left.
size_t TrimField(char *field, size_t w);

// Ends an ID at its first blank (written over with a NUL in place) or after
// max bytes, and returns it.
std::string EndId(char *id, size_t max);

// TrimField, then the text into out (outSize bytes including its NUL).
// False when the text does not fit.
bool TrimInto(char *field, size_t w, char *out, size_t outSize);

// Writes text into a fixed field of width w: the text (cut to w bytes at a
// character boundary), then blanks up to w.  No NUL.
void PadField(char *out, size_t w, const char *text, size_t len);
void PadField(char *out, size_t w, const char *text);  // NUL-terminated; NULL = ""

// Copies a C text (NULL = "") into a buffer of size bytes, NUL-terminated,
// cut at a character boundary; firstLine ends it at its first line feed.
void CopyText(char *out, size_t size, const char *text, bool firstLine = false);

// Lays out text at pos of a 120-character line when a column of width w
// still fits; false when it does not (nothing written).
bool PlaceColumn(char *line, size_t lineWidth, size_t pos, int width, const char *text);

}  // namespace zelbridg

#endif
