/*
 * Reads the framing of the exchange file through a TokenFile and maps document attributes and
 * actions to their words. After a failure or at the end next() gives an empty token, which
 * ParseDecimal() turns into 0, so failed() and, at a section's close, atEnd() are asked as well.
 * Tags and words are compared exactly, case included.
 */
#include "sections.h"

#include <climits>
#include <cstring>

namespace zelexchange {

bool IsTag(const char *token, const char *tag) { return strcmp(token, tag) == 0; }

bool CountItem(TokenFile &rd, int32_t lo, int32_t hi, int32_t *out) {
    bool overflow = false;
    int32_t v = ParseDecimal(rd.next(), &overflow);
    if (overflow || v < lo || v > hi || rd.failed()) return false;
    *out = v;
    return true;
}

bool CloseSection(TokenFile &rd) {
    rd.next();
    rd.next();
    return !rd.failed() && !rd.atEnd();
}

bool ReadHeaderOffsets(TokenFile &rd, int32_t offsets[kOffCount], bool *hasRoute) {
    // Same order as the offset enum, so a tag's index is also its slot in offsets[]; a repeated
    // tag overwrites the earlier value.
    static const char *const kTags[] = {"AA", "AB", "AC", "AD", "AE"};
    for (int i = 0; i < kOffCount; ++i) offsets[i] = 0;
    *hasRoute = false;
    rd.seekTo(0);
    for (;;) {
        const char *tag = rd.next();
        int which = -1;
        for (int i = 0; i < 5; ++i)
            if (IsTag(tag, kTags[i])) which = i;
        if (which < 0) {
            if (IsTag(tag, "AF")) {
                rd.next();
                if (!CountItem(rd, 0, INT32_MAX, &offsets[kOffRoute])) return false;
                *hasRoute = true;
            }
            break;
        }
        rd.next();
        if (!CountItem(rd, 0, INT32_MAX, &offsets[which])) return false;
    }
    return !rd.failed();
}

int16_t AttributeFromWord(const char *word) {
    return IsTag(word, "NODEL") ? kAttrNoDel : IsTag(word, "NOEDIT") ? kAttrNoEdit : kAttrNone;
}

// No attribute gives "", which still goes out as an item, so the record keeps its count.
const char *AttributeWord(int16_t attribute) {
    return attribute == kAttrNoDel ? "NODEL" : attribute == kAttrNoEdit ? "NOEDIT" : "";
}

const char *ActionWord(int16_t action) {
    return action == kActAdd ? "ADD" : action == kActDel ? "DEL" : action == kActEdit ? "EDIT" : "";
}

}  // namespace zelexchange
