// A directory of the fuzz run's own under $TMPDIR (else /tmp), created on
// first use and removed when the process exits.
#ifndef FUZZ_SCRATCH_DIR_H
#define FUZZ_SCRATCH_DIR_H

#include <cstdlib>
#include <filesystem>
#include <string>

inline const std::string &ScratchDir(const char *prefix) {
    static const std::string *dir = [prefix] {
        const char *tmp = std::getenv("TMPDIR");
        std::string t = std::string(tmp && *tmp ? tmp : "/tmp") + "/" + prefix + "-XXXXXX";
        if (!mkdtemp(t.data())) std::abort();
        auto *d = new std::string(t);
        std::atexit([] {
            std::error_code ec;
            std::filesystem::remove_all(*dir, ec);
        });
        return d;
    }();
    return *dir;
}

#endif
