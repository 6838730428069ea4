/*
 * Converts between blank-padded fields and C strings. The trimming functions edit the caller's
 * buffer in place and look no further than the given width, so a full field needs no NUL. The
 * writing functions first ask sjisCutLength how many bytes fit, so a two-byte character is not
 * split.
 */
#include "fixed.h"

#include <cstring>

#include "zelcommon/sjis.h"

namespace zelbridg {

using zelcommon::sjisCutLength;

size_t TrimField(char *field, size_t w) {
    if (!field) return 0;
    size_t len = strnlen(field, w);
    while (len > 0 && field[len - 1] == ' ') field[--len] = '\0';
    return len;
}

std::string EndId(char *id, size_t max) {
    if (!id) return {};
    size_t n = 0;
    while (n < max && id[n] != '\0' && id[n] != ' ') ++n;
    // The bound is tested first because a full ID may have no byte at id[max].
    if (n < max && id[n] == ' ') id[n] = '\0';
    return std::string(id, n);
}

bool TrimInto(char *field, size_t w, char *out, size_t outSize) {
    size_t len = TrimField(field, w);
    // Eight bytes of text need outSize 9; on false, field is already trimmed.
    if (len + 1 > outSize) return false;
    if (len) memcpy(out, field, len);
    out[len] = '\0';
    return true;
}

void PadField(char *out, size_t w, const char *text, size_t len) {
    size_t n = text ? sjisCutLength(text, len, w) : 0;
    if (n) memcpy(out, text, n);
    memset(out + n, ' ', w - n);
}

void PadField(char *out, size_t w, const char *text) { PadField(out, w, text, text ? strlen(text) : 0); }

void CopyText(char *out, size_t size, const char *text, bool firstLine) {
    if (!text) text = "";
    size_t len = strlen(text);
    if (firstLine) {
        const char *lf = strchr(text, '\n');
        if (lf) len = size_t(lf - text);
    }
    size_t n = sjisCutLength(text, len, size - 1);
    memcpy(out, text, n);
    out[n] = '\0';
}

bool PlaceColumn(char *line, size_t lineWidth, size_t pos, int width, const char *text) {
    size_t w = width > 0 ? size_t(width) : 0;
    // At pos 85, width 40 ends at 125 and is refused on a 120-byte line.
    if (pos + w > lineWidth) return false;
    if (text) {
        size_t n = sjisCutLength(text, strlen(text), w);
        memcpy(line + pos, text, n);
    }
    return true;
}

}  // namespace zelbridg
