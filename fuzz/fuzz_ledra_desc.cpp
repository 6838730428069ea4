// Server descriptions read by the admin tool.
#include "ledra_int.h"

#include <cstddef>
#include <cstdint>

// Parses the input as a server description and, when it is accepted, walks servers, databases and
// notes. Each note's view format must decode again after encoding, and composite items are also
// built into bodies.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    std::string_view text(reinterpret_cast<const char *>(data), size);
    ledra::SeedDescription desc;
    std::string error;
    if (ledra::ParseDescription(text, desc, &error)) {
        for (auto &s : desc.servers)
            for (auto &d : s.databases)
                for (auto &n : d.notes) {
                    ledra::ViewFormat back;
                    std::string enc = ledra::EncodeViewFormat(n.format);
                    if (!ledra::DecodeViewFormat(enc.data(), enc.size(), back)) __builtin_trap();
                    // The body is discarded; building it is the test.
                    for (auto &it : n.items)
                        if (it.type == LTYPE_COMPOSITE) (void)ledra::BuildBody(it.texts);
                }
    }
    return 0;
}
