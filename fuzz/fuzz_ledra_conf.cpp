// The configuration file, the ini file and server names.
#include "ledra_int.h"

#include <cstddef>
#include <cstdint>

// Gives the same bytes to the configuration, ini, server name and relative path parsers in turn.
// Whatever a parser accepts must survive its own formatter or conversion, otherwise the target
// traps; rejected input is simply passed over.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    std::string_view text(reinterpret_cast<const char *>(data), size);
    ledra::Config cfg;
    std::string error;
    if (ledra::ParseConfig(text, cfg, &error)) {
        ledra::Config back;
        if (!ledra::ParseConfig(ledra::FormatConfig(cfg), back, &error) || back.servers.size() != cfg.servers.size())
            __builtin_trap();
    }
    auto vars = ledra::ParseIni(text);
    if (ledra::ParseIni(ledra::FormatIni(vars)) != vars) __builtin_trap();
    std::string a, c, rel;
    if (ledra::ToCanonical(text, c) && (!ledra::ToAbbreviated(c, a) || !ledra::SameName(a, c))) __builtin_trap();
    if (ledra::SafeRelPath(text, rel)) {
        // No way out of the server's folder: not absolute, no ".." segment.
        if (!rel.empty() && rel[0] == '/') __builtin_trap();
        // The four tests cover ".." as the whole path, at its start, in the middle and at its end;
        // a name such as "a..b" passes.
        if (rel == ".." || rel.rfind("../", 0) == 0 || rel.find("/../") != std::string::npos ||
            (rel.size() >= 3 && rel.compare(rel.size() - 3, 3, "/..") == 0))
            __builtin_trap();
    }
    return 0;
}
