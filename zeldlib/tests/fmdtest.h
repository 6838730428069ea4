// Helpers shared by the library's tests: scratch files, FMD bytes written
// with '|' for the delimiter, and records filled the way the designer does.
#ifndef ZELDLIB_TESTS_FMDTEST_H
#define ZELDLIB_TESTS_FMDTEST_H

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "fmdrec.h"

namespace fmdtest {

// '|' stands for the 0x11 delimiter.
inline std::string fmd(std::string s) {
    for (char &c : s)
        if (c == '|') c = '\x11';
    return s;
}

inline std::string readFile(const std::filesystem::path &p) {
    std::ifstream in(p, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

inline void writeFile(const std::filesystem::path &p, const std::string &bytes) {
    std::ofstream out(p, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), std::streamsize(bytes.size()));
}

// A member set from text: blank-padded to its width, as the designer keeps it.
template <size_t W>
void set(char (&member)[W], const std::string &text) {
    std::memset(member, ' ', W);
    std::memcpy(member, text.data(), text.size() < W ? text.size() : W);
}

// The text of a member up to its terminator or width, trailing blanks cut.
template <size_t W>
std::string text(const char (&member)[W]) {
    std::string s(member, strnlen(member, W));
    while (!s.empty() && s.back() == ' ') s.pop_back();
    return s;
}

// A scratch directory per test, removed afterwards.
class TempDir {
public:
    TempDir() {
        std::string tmpl = (std::filesystem::temp_directory_path() / "zeldtest.XXXXXX").string();
        path_ = mkdtemp(tmpl.data());
    }
    ~TempDir() {
        std::error_code ec;
        std::filesystem::remove_all(path_, ec);
    }
    std::filesystem::path operator/(const std::string &name) const { return path_ / name; }
    const std::filesystem::path &path() const { return path_; }

private:
    std::filesystem::path path_;
};

}  // namespace fmdtest

#endif
