// Stored bytes that libledra decodes: view designs, text lists, selections
// and the text converter.
#include "ledra_int.h"

#include <cstddef>
#include <cstdint>
#include <vector>

// Runs four independent decoders over the same raw bytes, so one input can exercise several of
// them. A view design must survive re-encoding with its column count, and the other checks are
// about staying within the buffers.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    ledra::ViewFormat vf;
    if (ledra::DecodeViewFormat(data, size, vf)) {
        std::string enc = ledra::EncodeViewFormat(vf);
        ledra::ViewFormat back;
        if (!ledra::DecodeViewFormat(enc.data(), enc.size(), back) || back.columns.size() != vf.columns.size())
            __builtin_trap();
    }
    std::vector<std::string_view> entries;
    // Entries are views into the input, not copies, so each must begin and end inside data.
    if (ledra::DecodeTextList(data, size, entries))
        for (auto &e : entries)
            if (e.data() < reinterpret_cast<const char *>(data) ||
                e.data() + e.size() > reinterpret_cast<const char *>(data) + size)
                __builtin_trap();
    ledra::Selection sel;
    ledra::ParseSelection(std::string_view(reinterpret_cast<const char *>(data), size), sel);
    char out[64];
    // Both modes write to the same 64-byte buffer, and the returned length may not exceed it.
    for (uint16_t mode : {0, 1}) {
        uint32_t n = OSCharsetTranslate(mode, reinterpret_cast<const char *>(data), uint32_t(size), out, sizeof out);
        if (n > sizeof out) __builtin_trap();
    }
    return 0;
}
