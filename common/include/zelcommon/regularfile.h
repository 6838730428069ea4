// Opening a file of outside bytes for reading: only a regular file is taken.
// A FIFO or a device is refused at once (errno EINVAL) instead of being
// waited on or read, a directory with EISDIR; symbolic links are followed
// as by open(2).
#ifndef ZELCOMMON_REGULARFILE_H
#define ZELCOMMON_REGULARFILE_H

#include <cstdio>

namespace zelcommon {

// A read-only, close-on-exec descriptor of a regular file, or -1 with errno.
int openRegularFile(const char *path);

// The same as a binary stdio stream, or nullptr with errno.
std::FILE *openRegularStream(const char *path);

}  // namespace zelcommon

#endif
