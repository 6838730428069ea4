// Platform bytes that ZELSERV's lists read: server list blocks, view formats,
// summary buffers and their values, and the directory search callback.
#include "lists_int.h"

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    if (size == 0) return 0;
    const uint8_t kind = data[0] % 4;
    ++data;
    --size;
    if (kind == 0) {
        std::vector<std::string> names;
        if (zelserv::ParseServerBlock(data, size, names)) {
            size_t total = 0;
            for (auto &n : names) total += n.size();
            if (total > size) __builtin_trap();
        }
    } else if (kind == 1) {
        std::vector<zelserv::ViewColumn> cols;
        int16_t n = 0;
        int16_t rc = zelserv::ParseViewFormat(data, size, cols, &n);
        if (rc == 0 && size_t(n) != cols.size()) __builtin_trap();
    } else if (kind == 2) {
        // A page of entries as a view read returns it: note id, then a summary.
        size_t at = 0;
        std::vector<zelserv::SummaryField> items;
        while (size - at >= 4) {
            size_t used = 0;
            if (!zelserv::ParseSummary(data + at + 4, size - at - 4, items, &used)) break;
            for (auto &f : items) {
                if (!f.value) continue;
                const char *end = reinterpret_cast<const char *>(data) + size;
                if (f.value + f.valueLen > end) __builtin_trap();
                std::string text;
                zelserv::ValueText(f.value, f.valueLen, text);
            }
            at += 4 + used;
        }
    } else {
        // The search callback reads as far as the summary's own total says.
        std::vector<uint8_t> summary(65536 + 4, 0);
        memcpy(summary.data(), data, size < summary.size() ? size : summary.size());
        LSEARCHMATCH m{0, 0, LMATCH_YES, 0};
        zelserv::DbListContext ctx;
        FILE_ACTION(&ctx, &m, summary.data());
        if (ctx.count > ctx.slots) __builtin_trap();
        zelserv::FreeDbList(ctx);
    }
    return 0;
}
