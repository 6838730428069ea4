// Writing the result of a form back into the exchange file: a new file beside
// the input, renamed over it only when every byte reached the disk.
#ifndef QUORVANE_EXCHANGE_RESULTWRITER_H
#define QUORVANE_EXCHANGE_RESULTWRITER_H

#include <cstdint>
#include <string>
#include <vector>

#include "sections.h"

namespace zelexchange {

struct ResultField {
    const char *name = "";
    // One per element; nullptr for an element that did not change.
    std::vector<const char *> values;
};

struct ResultDocument {
    int inputIndex = -1;  // -1: added now
    std::string name, file;
    int16_t attribute = kAttrNone;
    int16_t action = kActNone;
};

struct ExchangeResult {
    int finishValue = 0;
    bool resultOnly = false;  // header, "C0" and "C9" alone
    std::vector<ResultField> fields;
    std::vector<ResultDocument> documents;  // in the order they are written
    bool hasRoute = false;                  // the input had "AF"
    const char *route = "";
};

// Where the sections of a written result start (0: not written).
struct ResultOffsets {
    int32_t c0 = 0, a0 = 0, e0 = 0;
};

// Writes result as the new contents of path; true on success, the input
// untouched otherwise.
bool WriteExchangeResult(const std::string &path, const ExchangeResult &result, ResultOffsets *out);

}  // namespace zelexchange

#endif
