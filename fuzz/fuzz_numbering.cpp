// Numbering settings and last numbers as read from a numbering document: the
// fields, separated by newlines, in the buffers the reader uses; and the whole
// input as the text of a number item.
#include "numbering_int.h"

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

using namespace zelserv;

// Checks the decimal reader on the whole input, then issues a single number and a block of numbers
// from the split fields and verifies that each result parses back within the configured range.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    std::string text(reinterpret_cast<const char *>(data), size);
    // Cuts the text at its first NUL, so the digit search below sees the same characters as
    // ReadDecimal.
    text.resize(strlen(text.c_str()));
    double number = -1;
    if (ReadDecimal(text.c_str(), &number)) {
        bool digits = text.find_first_of("0123456789") != std::string::npos;
        // Accepted text without a digit must give 0.
        if (!std::isfinite(number) || (!digits && number != 0)) __builtin_trap();
    }

    std::vector<std::string> f;
    std::string cur;
    // NUL bytes are dropped rather than ending a field, so the later c_str() calls see each field
    // whole.
    for (size_t i = 0; i < size; ++i) {
        if (data[i] == '\n') {
            f.push_back(cur);
            cur.clear();
        } else if (data[i]) {
            cur += char(data[i]);
        }
    }
    f.push_back(cur);
    // Missing fields become empty strings and extra ones are dropped, so f[0] to f[6] always
    // exist.
    f.resize(7);
    NumberSettings s;
    snprintf(s.format, sizeof s.format, "%s", f[0].c_str());
    snprintf(s.from, sizeof s.from, "%s", f[1].c_str());
    snprintf(s.to, sizeof s.to, "%s", f[2].c_str());
    snprintf(s.insertPos, sizeof s.insertPos, "%s", f[3].c_str());
    char serverId[6], last[20];
    snprintf(serverId, sizeof serverId, "%s", f[4].c_str());
    snprintf(last, sizeof last, "%s", f[5].c_str());
    int32_t count = int32_t(strtol(f[6].c_str(), nullptr, 10));

    NumberPattern p;
    bool built = BuildNumberFormat(s.format, s.insertPos, serverId, &p) == 0;
    // The first '%' must come directly after the head: with head "AB" it is at index 2. A pattern
    // without one also traps.
    if (built && (p.text().size() > kNumberMax || p.text().find('%') != p.head.size())) __builtin_trap();

    // A number issued reads back as a value of the range.
    char out[20];
    if (CreateNewFormNumber(s, serverId, last, out) == 0) {
        int64_t v;
        if (!built || strlen(out) > kNumberMax || ParseCurrentNumber(out, p, &v) != 0) __builtin_trap();
        if (v < atoll(s.from) || v > atoll(s.to)) __builtin_trap();
    }
    char pattern[20], current[20];
    int32_t first, lastValue;
    if (CreateNewFormNumberExt(s, serverId, last, count, pattern, &first, &lastValue, current) == 0) {
        int64_t v;
        // Widened to 64 bits so that the subtraction cannot overflow. A block from 5 to 7 must
        // have been asked for with count 3.
        if (!built || count <= 0 || first > lastValue || int64_t(lastValue) - first + 1 != count) __builtin_trap();
        if (first < atoll(s.from) || lastValue > atoll(s.to)) __builtin_trap();
        // The current number after issuing a block is its last one, not its first.
        if (ParseCurrentNumber(current, p, &v) != 0 || v != lastValue || p.text() != pattern) __builtin_trap();
    }
    return 0;
}
