// Feeds arbitrary bytes to the definition reader and asks for everything.
#include <stddef.h>
#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <unistd.h>

#include <string>

#include "zeldlib.h"

namespace {

// A file of this process's own, created exclusively.
std::string scratchFile() {
    const char *dir = getenv("TMPDIR");
    std::string path = std::string(dir && *dir ? dir : "/tmp") + "/fuzz_zeldget.XXXXXX";
    // mkstemp fills in the Xs in place, so path holds the real name afterwards and must be
    // writable.
    int fd = mkstemp(path.data());
    if (fd < 0) abort();
    close(fd);
    return path;
}

}  // namespace

// Rewrites one scratch file with each input, opens it through ZELDBEGINGET and, if that returns 0,
// asks for records 0 to 7 of each kind. Lookups by name use the name from the record just read, so
// they run only when that read returned 0.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    static const std::string path = scratchFile();
    // Registered once per process by the static initializer; atexit takes a plain function, which
    // works because path is static and needs no capture.
    static const bool cleanup = [] { return atexit([] { unlink(path.c_str()); }) == 0; }();
    (void)cleanup;
    FILE *f = fopen(path.c_str(), "wb");
    if (!f) return 0;
    if (size) fwrite(data, 1, size, f);
    fclose(f);

    // The first byte chooses the pad character, as a caller may.
    ZELDSETGLOBALVARIABLE("chZELDPadChar", size && (data[0] & 1) ? " " : "");

    char name[256];
    snprintf(name, sizeof name, "%s", path.c_str());
    if (ZELDBEGINGET(name) == 0) {
        FmdHeader h;
        ZELDGETHEADER(&h);
        for (int n = 0; n < 8; ++n) {
            FmdFieldDef fd;
            if (ZELDGETFIELDDEF(n, &fd) == 0) {
                FmdFieldInitialValue iv;
                // The 17th byte stays zero and ends the name even when all 16 copied bytes are in
                // use.
                char id[17] = {0};
                memcpy(id, fd.szFieldName, 16);
                for (int i = -1; i < 4; ++i) ZELDGETFIELDINITIALVALUE(id, i, &iv);
            }
            FmdNodeDef nd;
            ZELDGETNODEDEF(n, &nd);
            FmdControlDef cd;
            if (ZELDGETCONTROLDEF(n, &cd) == 0) {
                FmdFieldRef r;
                char route[17] = {0};
                memcpy(route, cd.szControlName, 16);
                // Starting at -1 tries an index below the first entry too.
                for (int i = -1; i < 4; ++i) {
                    ZELDGETMANDATORYFIELD(route, cd.sControlID, i, &r);
                    ZELDGETOPTIONALFIELD(route, cd.sControlID, i, &r);
                }
            }
            FmdProgramDef pd;
            ZELDGETPROGRAMDEF(n, &pd);
            FmdPersonDef ps;
            ZELDGETPERSONDEF(n, &ps);
            FmdAutoAction aa;
            ZELDGETAUTOACTION(n, &aa);
            FmdTenkiNode tn;
            ZELDGETTENKINODE(n, &tn);
            FmdTenkiFld tf;
            ZELDGETTENKIFLD(n, &tf);
            FmdConditionDef cn;
            ZELDGETCONDITIONDEF(n, &cn);
            FmdLayoutDef ld;
            ZELDGETLAYOUTDEF(n, &ld);
        }
    }
    // Also reached when ZELDBEGINGET failed, so begin and end calls stay paired across inputs.
    ZELDENDGET();
    return 0;
}
