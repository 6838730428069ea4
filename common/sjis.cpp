/*
 * Cuts Shift-JIS text by walking from its start, because a byte alone does not show whether it is
 * a trail byte; trimming and field names build on that walk.
 */
#include "zelcommon/sjis.h"

#include <cstring>

namespace zelcommon {

std::size_t sjisCutLength(const char *text, std::size_t len, std::size_t width) {
    std::size_t i = 0;
    while (i < len) {
        std::size_t step = isSjisLead(static_cast<unsigned char>(text[i])) ? 2 : 1;
        // For 0x41 0x82 0xA0 and width 2, the pair would end at 3, so the cut is 1.
        if (i + step > width || i + step > len) break;
        i += step;
    }
    return i;
}

std::size_t sjisCutTrimmedLength(const char *text, std::size_t len, std::size_t width) {
    len = sjisCutLength(text, len, width);
    for (;;) {
        std::size_t n = len;
        while (n > 0 && text[n - 1] == ' ') --n;
        // Trimming 0x82 0x20 leaves a lone lead byte, which this cut drops.
        n = sjisCutLength(text, n, n);
        if (n == len) return len;
        len = n;
    }
}

std::size_t sjisCutLength(const char *text, std::size_t width) {
    // A byte past the width never decides the cut.
    return sjisCutLength(text, strnlen(text, width), width);
}

void arrayFieldName(const char *id, std::size_t idLen, int occurrence, char out[16]) {
    std::size_t n = strnlen(id, idLen);
    while (n > 0 && id[n - 1] == ' ') --n;
    std::size_t cut = sjisCutLength(id, n, 12);
    std::memcpy(out, id, cut);
    int k = occurrence - 1;
    if (k < 0) k = 0;
    if (k > 99) k = 99;
    // At most 12 + 3 bytes and the NUL: exactly 16.
    out[cut] = '_';
    out[cut + 1] = static_cast<char>('0' + k / 10);
    out[cut + 2] = static_cast<char>('0' + k % 10);
    out[cut + 3] = '\0';
}

}  // namespace zelcommon
