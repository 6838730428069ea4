// Replacing a file atomically: readers see the old bytes or the new ones,
// never a part, and a failure leaves the target as it was.
//
// The new bytes go to a scratch file beside the target, created exclusively
// as "<target name>.tmp-XXXXXX" (six random letters or digits), which is
// synced, renamed over the target, and the directory synced.  A scratch file
// of that pattern left behind was a writer killed before its rename.  The
// target keeps its mode; a new file gets 0666 & ~umask.  A target that is a
// symbolic link keeps the link: the file it names is replaced.
#ifndef ZELCOMMON_ATOMICFILE_H
#define ZELCOMMON_ATOMICFILE_H

#include <string>
#include <string_view>

namespace zelcommon {

// The step that failed and its errno.
struct WriteFailure {
    enum Step { None, Create, Mode, Write, Sync, Close, Rename } step = None;
    int err = 0;
};

// A replacement in progress: begin() hands out the scratch file's descriptor,
// commit() puts it in place, and one not committed is removed.
class AtomicFile {
public:
    AtomicFile() = default;
    ~AtomicFile() { abort(); }
    AtomicFile(const AtomicFile &) = delete;
    AtomicFile &operator=(const AtomicFile &) = delete;

    // The scratch file's descriptor (open for writing, at offset 0), or -1.
    int begin(const std::string &target);
    int fd() const { return fd_; }
    // Writes all of bytes at the current offset.
    bool write(std::string_view bytes);
    // Sync, close, rename over the target, sync the directory.
    bool commit();
    // Closes and removes the scratch file; the target is untouched.
    void abort();

    const WriteFailure &failure() const { return failure_; }
    const std::string &scratchPath() const { return tmp_; }
    // The file renamed over: the target, or the file its link names.
    const std::string &path() const { return path_; }

private:
    bool fail(WriteFailure::Step step);

    std::string path_, tmp_;
    int fd_ = -1;
    WriteFailure failure_;
};

// The whole of bytes as the new content of target.  On failure errno is set
// and, when given, failure says where.
bool writeFileAtomically(const std::string &target, std::string_view bytes, WriteFailure *failure = nullptr);

}  // namespace zelcommon

#endif
