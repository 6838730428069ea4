// Hand-made FMD files for the designer's tests: records of fields ended by 0x11.
#ifndef ZELDESK_TESTS_FMDFIXTURE_H
#define ZELDESK_TESTS_FMDFIXTURE_H

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <initializer_list>
#include <string>
#include <unistd.h>

namespace fixture {

struct Fmd {
    std::string bytes;
    // Appends one record: two-digit code, four-digit field count, then the fields, every part
    // ended by 0x11. rec(40, {"2"}) adds 40, 0001 and 2. The count comes from the list itself, and
    // the returned reference lets records be chained in file order.
    Fmd &rec(int code, std::initializer_list<std::string> fields) {
        char head[16];
        std::snprintf(head, sizeof head, "%02d\x11%04d\x11", code, static_cast<int>(fields.size()));
        bytes += head;
        for (const std::string &f : fields) bytes += f + '\x11';
        return *this;
    }
    // The records every definition file opens with.
    Fmd &header(const std::string &title, const std::string &startNode) {
        return rec(0, {title, "", "", "", ""})
            .rec(1, {startNode})
            .rec(2, {"", "", ""})
            .rec(3, {"", ""})
            .rec(5, {"0", "0", "0", "0"})
            .rec(6, {"", "0"})
            .rec(7, {""})
            .rec(13, {"", "", "", ""});
    }
    // The stream is a temporary, so the file is closed when save returns and can be read at once.
    void save(const std::filesystem::path &p) const { std::ofstream(p, std::ios::binary) << bytes; }
};

// A fresh directory under the system's temporary directory, removed afterwards.
struct TempDir {
    std::filesystem::path path;
    TempDir() {
        std::string tmpl = (std::filesystem::temp_directory_path() / "zeldesk-XXXXXX").string();
        // mkdtemp replaces the six X in tmpl itself, which then holds the real path.
        if (!mkdtemp(tmpl.data())) throw std::filesystem::filesystem_error("mkdtemp", tmpl, {errno, std::generic_category()});
        path = tmpl;
    }
    ~TempDir() {
        std::error_code ignored;
        // The error_code form keeps file system errors from throwing out of the destructor.
        std::filesystem::remove_all(path, ignored);
    }
    std::string file(const std::string &name) const { return (path / name).string(); }
};

// A file that cannot be opened gives an empty string.
inline std::string slurp(const std::string &p) {
    std::ifstream in(p, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

}  // namespace fixture

#endif
