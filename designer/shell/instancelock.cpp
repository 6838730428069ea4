/*
 * Holds a non-blocking flock for as long as the object lives.
 */
#include "instancelock.h"

#include <cstdlib>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include "profile.h"

namespace zeldesk {

InstanceLock::~InstanceLock() {
    // Closing the descriptor releases the lock.
    if (fd_ >= 0) ::close(fd_);
}

bool InstanceLock::acquire() {
    if (fd_ >= 0) return true;
    // O_CLOEXEC keeps programs started later from inheriting the descriptor and with it the lock;
    // O_NOFOLLOW makes the open fail when the lock file is a symbolic link.
    int fd = ::open(path_.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (fd < 0) return false;
    if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
        ::close(fd);
        return false;
    }
    fd_ = fd;
    return true;
}

std::string InstanceLock::defaultPath() {
    if (const char *rt = std::getenv("XDG_RUNTIME_DIR"); rt && *rt == '/') {
        struct stat st;
        if (::stat(rt, &st) == 0 && S_ISDIR(st.st_mode) && st.st_uid == ::getuid() && (st.st_mode & 077) == 0)
            return std::string(rt) + "/quorvane-zeldesk.lock";
    }
    return userConfigDirectory() + "zeldesk.lock";
}

}  // namespace zeldesk
