/*
 * Holds an exclusive flock on an open descriptor for as long as the InstanceLock lives. The lock,
 * not the file's existence, marks a running designer, so a file left on disk does not block the
 * next start.
 */
#include "instancelock.h"

#include <cstdlib>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include "profile.h"
#include "zelcommon/privatedir.h"

namespace zeldesk {

InstanceLock::~InstanceLock() {
    if (fd_ >= 0) ::close(fd_);
}

bool InstanceLock::acquire() {
    if (fd_ >= 0) return true;
    if (path_.empty()) return true;  // no private folder: nothing to lock in
    // O_CLOEXEC matters for the lock too: a program started from here would otherwise inherit the
    // descriptor and keep the lock after this process ends.
    int fd = ::open(path_.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (fd < 0) return false;
    // LOCK_NB makes a second instance fail at once instead of waiting for the first to end.
    if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
        ::close(fd);
        return false;
    }
    fd_ = fd;
    return true;
}

std::string InstanceLock::defaultPath() {
    // A relative or empty value is passed over, and the configuration directory is tried instead.
    if (const char *rt = std::getenv("XDG_RUNTIME_DIR"); rt && *rt == '/') {
        if (zelcommon::isPrivateDirectory(rt)) return std::string(rt) + "/quorvane-zeldesk.lock";
    }
    std::string dir = userConfigDirectory();
    return dir.empty() ? std::string() : dir + "zeldesk.lock";
}

}  // namespace zeldesk
