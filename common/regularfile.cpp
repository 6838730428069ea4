/*
 * Opens a path without waiting, checks the type on the open descriptor, and gives it out bare or
 * wrapped in a stdio stream.
 */
#include "zelcommon/regularfile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

namespace zelcommon {

int openRegularFile(const char *path) {
    if (!path) {
        errno = EINVAL;
        return -1;
    }
    // O_NONBLOCK: opening a FIFO without a writer returns at once.
    int fd = ::open(path, O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0) return -1;
    struct stat st;
    // fstat asks about the file already open, so a path replaced meanwhile cannot change the
    // answer.
    int err = ::fstat(fd, &st) != 0 ? errno : S_ISREG(st.st_mode) ? 0 : S_ISDIR(st.st_mode) ? EISDIR : EINVAL;
    if (err) {
        ::close(fd);
        errno = err;
        return -1;
    }
    ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);
    return fd;
}

std::FILE *openRegularStream(const char *path) {
    int fd = openRegularFile(path);
    if (fd < 0) return nullptr;
    std::FILE *f = ::fdopen(fd, "rb");
    if (!f) {
        int err = errno;
        ::close(fd);
        // close may change errno, so fdopen's error is put back.
        errno = err;
    }
    return f;
}

}  // namespace zelcommon
