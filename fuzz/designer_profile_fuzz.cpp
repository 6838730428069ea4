// Reads arbitrary bytes as the settings file, then writes a key into it and
// checks that the key reads back and the other keys are unchanged.
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "profile.h"
#include "scratch_dir.h"
#include "settings.h"

using namespace zeldesk;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    static const std::string &dir = ScratchDir("zeldesk-fuzz");
    const std::string path = dir + "/ZELDESK.INI";
    if (FILE *f = std::fopen(path.c_str(), "wb")) {
        if (size > 0) std::fwrite(data, 1, size, f);
        std::fclose(f);
    }
    Settings s(path);
    s.ReadLayoutSizes();
    s.ReadAppearance(Appearance{});
    for (int n = 0; n <= 4; ++n) s.ReadRouteTypeNames(n);
    ProfileFile &p = s.file();
    std::string before = p.GetPrivateProfileString("ZELDESK", "DefaultFMD", "none");
    (void)p.GetPrivateProfileInt("ZELDESK", "Top", 1);
    if (p.WritePrivateProfileString("ZELDESK", "Left", " 1500") != 0) {
        if (p.lookup("ZELDESK", "Left") != std::optional<std::string>("1500")) std::abort();
        if (p.GetPrivateProfileString("ZELDESK", "DefaultFMD", "none") != before) std::abort();
    }
    std::remove(path.c_str());
    return 0;
}
