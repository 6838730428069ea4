// Replacing a file atomically: readers see the old bytes or the new ones,
// never a part, and a failure leaves the target as it was.
//
// The new bytes go to a scratch file beside the target, created exclusively
// as "<target name>.tmp-XXXXXX" (six random letters or digits), which is
// synced, renamed over the target, and the directory synced.  A scratch file
// of that pattern left behind was a writer killed before its rename; a later
// replacement of the same target removes the caller's own such files that are
// older than kStaleScratchSeconds, which no live writer still owns.  The
// target keeps its mode; a new file gets 0666 & ~umask.  An existing target
// that the caller may not write is refused with the errno that opening it for
// writing would give (EACCES), as a write in place would be.  A target that
// is a symbolic link keeps the link: the file it names is replaced.
#ifndef ZELCOMMON_ATOMICFILE_H
#define ZELCOMMON_ATOMICFILE_H

#include <string>
#include <string_view>
#include <vector>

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

// A scratch file of this age (by its modification time) has no live writer.
constexpr int kStaleScratchSeconds = 600;

// The scratch files left beside target (or beside the file its link names),
// oldest first.
struct ScratchFile {
    std::string path;
    long long mtimeNs = 0;
};
std::vector<ScratchFile> scratchFiles(const std::string &target);

// The newest scratch file of target that is newer than target itself: a
// replacement that never finished.  Empty when there is none.
std::string newerScratchFile(const std::string &target);

// The whole of bytes as the new content of target.  On failure errno is set
// and, when given, failure says where.
bool writeFileAtomically(const std::string &target, std::string_view bytes, WriteFailure *failure = nullptr);

}  // namespace zelcommon

#endif
