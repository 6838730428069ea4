// The exchange file's record and section layer over the token layer: the
// header's offset table, the framing every section shares, and the document
// attribute and action words.
#ifndef QUORVANE_EXCHANGE_SECTIONS_H
#define QUORVANE_EXCHANGE_SECTIONS_H

#include <cstdint>

#include "tokenfile.h"

namespace zelexchange {

// Header offsets, by tag "AA".."AF".
enum { kOffFields = 0, kOffLog, kOffResult, kOffDocs, kOffButtons, kOffRoute, kOffCount };

// Byte where the ten-digit offset of a header record stands.
constexpr int32_t HeaderOffsetAt(int which) { return 19 * which + 8; }

bool IsTag(const char *token, const char *tag);

// A count or number item: decimal, within [lo, hi].
bool CountItem(TokenFile &rd, int32_t lo, int32_t hi, int32_t *out);

// The two tokens of a closing record; the section must have been whole.
bool CloseSection(TokenFile &rd);

// Reads the header records from the start of the file: "AA".."AE" in any
// order, then "AF" when it follows. offsets[] gets zero for every absent one.
// False on a bad offset or a failed read.
bool ReadHeaderOffsets(TokenFile &rd, int32_t offsets[kOffCount], bool *hasRoute);

enum DocAttribute : int16_t { kAttrNone = 0, kAttrNoDel = 2, kAttrNoEdit = 3 };
enum DocAction : int16_t { kActNone = 0, kActAdd = 1, kActDel = 2, kActEdit = 4 };

// "NODEL", "NOEDIT", anything else none.
int16_t AttributeFromWord(const char *word);
const char *AttributeWord(int16_t attribute);
const char *ActionWord(int16_t action);

}  // namespace zelexchange

#endif
