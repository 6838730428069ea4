/*
 * Checks or creates a user's own folder and looks up the home directory, going by the effective
 * user ID throughout.
 */
#include "zelcommon/privatedir.h"

#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <vector>

namespace zelcommon {

bool isPrivateDirectory(const std::string &dir) {
    struct stat st;
    return !dir.empty() && ::lstat(dir.c_str(), &st) == 0 && S_ISDIR(st.st_mode) && st.st_uid == ::geteuid() &&
           (st.st_mode & 0022) == 0;
}

bool makePrivateDirectory(const std::string &dir) {
    if (dir.empty()) return false;
    // A name already taken goes on to the check, which turns down a link or a plain file.
    if (::mkdir(dir.c_str(), 0700) != 0 && errno != EEXIST) return false;
    return isPrivateDirectory(dir);
}

std::string passwordHome() {
    long size = ::sysconf(_SC_GETPW_R_SIZE_MAX);
    std::vector<char> buf(size > 0 ? std::size_t(size) : 16384);
    struct passwd pw, *found = nullptr;
    // ERANGE means the buffer was too small; doubling ends at 1 MiB.
    while (::getpwuid_r(::geteuid(), &pw, buf.data(), buf.size(), &found) == ERANGE && buf.size() < (1u << 20))
        buf.resize(buf.size() * 2);
    if (!found || !found->pw_dir || found->pw_dir[0] != '/') return {};
    return found->pw_dir;
}

}  // namespace zelcommon
