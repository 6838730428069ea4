// Readers of the platform's list bytes (server lists, view formats,
// summaries), visible to white-box tests and fuzz targets.
#ifndef ZELSERV_LISTS_INT_H
#define ZELSERV_LISTS_INT_H

#include "zelserv_int.h"

#include <string>
#include <string_view>
#include <vector>

namespace zelserv {

struct ViewColumn {
    std::string title;  // Shift-JIS
    std::string itemName;
    int16_t width = 0;  // characters
};

struct SummaryField {
    std::string_view name;
    const char *value = nullptr;  // type word first; nullptr when the item has no value
    uint32_t valueLen = 0;        // >= 2 when value is set
};

// A server list block: uint16 count, count x uint16 lengths, the names.
bool ParseServerBlock(const void *data, size_t size, std::vector<std::string> &names);
// A "$ViewFormat" value after its type word: 0; 14 with *count set for 20
// columns or more; 1 for bytes that are not a view format.
int16_t ParseViewFormat(const void *data, size_t size, std::vector<ViewColumn> &columns, int16_t *count);
// A summary buffer of at most size bytes; *used receives its total length.
bool ParseSummary(const void *data, size_t size, std::vector<SummaryField> &items, size_t *used);
// A summary value (type word first, len >= 2) as native text by its type.
LDSTATUS ValueText(const char *value, uint32_t len, std::string &out);

// The context FILE_ACTION receives: the list being built and the first failure.
struct DbListContext {
    ZELDBENTRY **list = nullptr;
    size_t slots = 0;
    size_t count = 0;
    int16_t failed = 0;
};
void FreeDbList(DbListContext &c);

// Tests: the list allocations after the next n fail (-1: none fail).
void FailListAllocationsAfter(long n);

}  // namespace zelserv

#endif
