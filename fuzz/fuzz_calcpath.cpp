// Route layout over arbitrary arrays. Input: two count bytes (nodes, routes,
// each up to 63), a pad byte, a 16-byte start name, then bytes that fill
// the node and route records in turn; short input leaves the rest zero. A
// byte of 0xFF in a count byte's high bits asks for a negative count while
// the arrays stay as long as the low bits say.
#include <cstdint>
#include <cstring>
#include <vector>

#include "zeldint.h"
#include "zeldlib.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    if (size < 3) return 0;
    const int n = data[0] & 63, m = data[1] & 63;
    const bool negN = data[0] & 64, negM = data[1] & 64;
    chZELDPadChar = static_cast<char>(data[2]);
    data += 3;
    size -= 3;

    FmdHeader header{};
    std::vector<FmdNodeDef> nodes(n);
    std::vector<FmdControlDef> routes(m);
    auto take = [&](void *dst, size_t len) {
        size_t k = len < size ? len : size;
        if (k) std::memcpy(dst, data, k);
        data += k;
        size -= k;
    };
    take(header.szStartNode, 16);
    // Names come from a small set so that routes often name real nodes.
    for (auto &nd : nodes) {
        take(&nd, 12);
        take(nd.szNodeName, 3);
    }
    for (auto &rt : routes) {
        take(&rt, 16);
        take(rt.szFromNode, 3);
        take(rt.szToNode, 3);
    }
    header.sNumNode = static_cast<int16_t>(negN ? -n - 1 : n);
    header.sNumControl = static_cast<int16_t>(negM ? -m - 1 : m);
    ZELDCALCPATH(&header, n ? nodes.data() : nullptr, m ? routes.data() : nullptr);
    // With a blank or NUL pad a second call must give the same numbers.
    if (chZELDPadChar != ' ' && chZELDPadChar != 0) return 0;
    std::vector<FmdNodeDef> nodes2 = nodes;
    std::vector<FmdControlDef> routes2 = routes;
    FmdHeader header2 = header;
    ZELDCALCPATH(&header2, n ? nodes2.data() : nullptr, m ? routes2.data() : nullptr);
    if ((n && std::memcmp(nodes.data(), nodes2.data(), n * sizeof(FmdNodeDef))) ||
        (m && std::memcmp(routes.data(), routes2.data(), m * sizeof(FmdControlDef))))
        __builtin_trap();
    return 0;
}
