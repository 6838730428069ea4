// Field records as a caller hands them to the form generator: the field list
// is built and its body written into a buffer of a size taken from the input.
#include "zelgen_int.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    if (size < 2) return 0;
    uint32_t bodySize = 1u + (uint32_t(data[0] | data[1] << 8) % zelgen::kBodySize);
    data += 2, size -= 2;
    size_t n = size / sizeof(FmdFieldDef);
    if (n > 64) n = 64;
    std::vector<FmdFieldDef> recs(n);
    if (n) memcpy(recs.data(), data, n * sizeof(FmdFieldDef));
    zelgen::FieldList list;
    if (zelgen::BuildFieldList(int(n), recs.data(), list) != 0) return 0;
    std::vector<uint8_t> buf(bodySize);
    zelgen::BodyWriter body(buf.data(), bodySize);
    int16_t st = zelgen::WriteBody(list, body);
    if (body.Used() > bodySize || (st != 0 && st != ZELG_EFORM)) abort();
    return 0;
}
