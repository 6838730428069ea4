/*
 * Replaces a file by way of a scratch file in the same directory. AtomicFile runs begin, then
 * write, then commit; fd_ tells whether the scratch file is open and tmp_ whether there is one to
 * remove. Each failing step goes through fail, which records it and lets abort undo both, as begin
 * and the destructor also do. The directory scan behind the stale sweep and the leftover queries
 * accepts just the names that randomSuffix can produce.
 */
#include "zelcommon/atomicfile.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/random.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <utility>

namespace zelcommon {

namespace {

// The file a replacement renames over: a link's target, keeping the link.
std::string resolved(const std::string &target) {
    struct stat st;
    if (::lstat(target.c_str(), &st) == 0 && S_ISLNK(st.st_mode)) {
        // With a null buffer realpath allocates the result, so it is freed here after copying.
        if (char *real = ::realpath(target.c_str(), nullptr)) {
            std::string path = real;
            std::free(real);
            return path;
        }
    }
    return target;
}

// Six random letters or digits.
std::string randomSuffix() {
    static const char kChars[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
    unsigned char r[6];
    if (::getrandom(r, sizeof r, 0) != ssize_t(sizeof r)) {
        // No entropy source: time and pid differ enough, and O_EXCL decides.
        unsigned long v = static_cast<unsigned long>(::getpid()) * 2654435761u ^ static_cast<unsigned long>(clock());
        for (unsigned char &c : r) c = static_cast<unsigned char>(v >>= 5);
    }
    std::string s;
    // The - 1 leaves out the literal's NUL, so 62 characters remain: byte 200 gives index 14, an
    // O.
    for (unsigned char c : r) s.push_back(kChars[c % (sizeof kChars - 1)]);
    return s;
}

// Has to match the size of r in randomSuffix, or eachScratch would pass over the files begin
// creates.
constexpr std::size_t kSuffixLength = 6;

bool isSuffixChar(char c) {
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9');
}

long long mtimeNs(const struct stat &st) {
    return static_cast<long long>(st.st_mtim.tv_sec) * 1000000000LL + st.st_mtim.tv_nsec;
}

// Directory and name of a path.
std::pair<std::string, std::string> split(const std::string &path) {
    std::size_t slash = path.rfind('/');
    if (slash == std::string::npos) return {".", path};
    // "/a" gives "/" and "a", "x/a" gives "x" and "a"; a bare name was given "." above.
    return {path.substr(0, slash ? slash : 1), path.substr(slash + 1)};
}

// Every regular file "<name>.tmp-XXXXXX" beside path, with its status.
template <class Visit>
void eachScratch(const std::string &path, Visit visit) {
    auto [dir, name] = split(path);
    const std::string prefix = name + ".tmp-";
    DIR *d = ::opendir(dir.c_str());
    if (!d) return;
    while (const dirent *e = ::readdir(d)) {
        std::string_view n = e->d_name;
        // For a.txt the prefix a.txt.tmp- has 10 bytes, so only names of 16 bytes go on to the
        // character check.
        if (n.size() != prefix.size() + kSuffixLength || !n.starts_with(prefix)) continue;
        bool pattern = true;
        for (char c : n.substr(prefix.size())) pattern = pattern && isSuffixChar(c);
        if (!pattern) continue;
        std::string full = dir + "/" + std::string(n);
        struct stat st;
        // lstat keeps a link of that name out; a file that vanished since readdir is skipped.
        if (::lstat(full.c_str(), &st) == 0 && S_ISREG(st.st_mode)) visit(full, st);
    }
    ::closedir(d);
}

// Removes the caller's own scratch files of path that no live writer owns.
void removeStaleScratch(const std::string &path) {
    struct timespec now;
    ::clock_gettime(CLOCK_REALTIME, &now);
    // At 10000 s the limit is 9400 s, so a file last written at 9399 s goes and one at 9400 s
    // stays.
    const long long limit = (static_cast<long long>(now.tv_sec) - kStaleScratchSeconds) * 1000000000LL;
    eachScratch(path, [&](const std::string &full, const struct stat &st) {
        if (st.st_uid == ::geteuid() && mtimeNs(st) < limit) ::unlink(full.c_str());
    });
}

}  // namespace

std::vector<ScratchFile> scratchFiles(const std::string &target) {
    std::vector<ScratchFile> found;
    eachScratch(resolved(target),
                [&](const std::string &full, const struct stat &st) { found.push_back({full, mtimeNs(st)}); });
    std::sort(found.begin(), found.end(), [](const ScratchFile &a, const ScratchFile &b) {
        return a.mtimeNs != b.mtimeNs ? a.mtimeNs < b.mtimeNs : a.path < b.path;
    });
    return found;
}

std::string newerScratchFile(const std::string &target) {
    struct stat st;
    if (::stat(target.c_str(), &st) != 0) return {};
    std::vector<ScratchFile> found = scratchFiles(target);
    // The list is sorted oldest first, so back() is the newest; an equal time does not count as
    // newer.
    if (found.empty() || found.back().mtimeNs <= mtimeNs(st)) return {};
    return found.back().path;
}

// Callers must have errno set to the cause, since it is read before the cleanup. The result is
// always false, so a step can return it directly.
bool AtomicFile::fail(WriteFailure::Step step) {
    failure_ = {step, errno};
    abort();
    errno = failure_.err;
    return false;
}

int AtomicFile::begin(const std::string &target) {
    // An object can be used again: an unfinished earlier replacement is dropped first.
    abort();
    failure_ = {};
    if (target.empty()) {
        errno = ENOENT;
        fail(WriteFailure::Create);
        return -1;
    }
    path_ = resolved(target);
    // Replacing is writing: a target the caller may not write stays.
    if (::faccessat(AT_FDCWD, path_.c_str(), W_OK, AT_EACCESS) != 0 && errno != ENOENT) {
        fail(WriteFailure::Create);
        return -1;
    }
    // Created with 0666 so that the umask applies as to any new file.
    for (int attempt = 0; attempt < 100; ++attempt) {
        tmp_ = path_ + ".tmp-" + randomSuffix();
        fd_ = ::open(tmp_.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
        if (fd_ >= 0 || errno != EEXIST) break;
    }
    if (fd_ < 0) {
        // After a failed open the name may be another writer's file, so it is forgotten before
        // fail lets abort unlink it.
        tmp_.clear();
        fail(WriteFailure::Create);
        return -1;
    }
    struct stat st;
    // The umask may have taken bits away at creation, so an existing target's mode is set
    // explicitly, before any content is written.
    if (::stat(path_.c_str(), &st) == 0 && S_ISREG(st.st_mode) && ::fchmod(fd_, st.st_mode & 07777) != 0) {
        fail(WriteFailure::Mode);
        return -1;
    }
    return fd_;
}

bool AtomicFile::write(std::string_view bytes) {
    if (fd_ < 0) {
        errno = EBADF;
        return fail(WriteFailure::Write);
    }
    std::size_t done = 0;
    while (done < bytes.size()) {
        ssize_t w = ::write(fd_, bytes.data() + done, bytes.size() - done);
        if (w < 0 && errno == EINTR) continue;
        if (w <= 0) {
            // A write of 0 sets no errno, so EIO stands in to give the failure a cause.
            if (w == 0) errno = EIO;
            return fail(WriteFailure::Write);
        }
        // A short write goes on where it stopped: 4 of 10 bytes written leaves 6 from offset 4.
        done += std::size_t(w);
    }
    return true;
}

bool AtomicFile::commit() {
    if (fd_ < 0) {
        errno = EBADF;
        return fail(WriteFailure::Sync);
    }
    // The data must reach the disk before the rename, or a crash could leave the target's name on
    // incomplete content.
    if (::fsync(fd_) != 0) return fail(WriteFailure::Sync);
    int rc = ::close(fd_);
    // Cleared even if close failed, so that abort does not close a number that may by then belong
    // to another open file.
    fd_ = -1;
    if (rc != 0) return fail(WriteFailure::Close);
    if (::rename(tmp_.c_str(), path_.c_str()) != 0) return fail(WriteFailure::Rename);
    // The scratch name is gone after the rename; clearing it keeps abort from unlinking it.
    tmp_.clear();
    std::string dir = split(path_).first;
    // The target is already replaced here, so a directory that cannot be opened or synced does not
    // turn the result into a failure.
    int dfd = ::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dfd >= 0) {
        ::fsync(dfd);
        ::close(dfd);
    }
    removeStaleScratch(path_);
    return true;
}

void AtomicFile::abort() {
    // close and unlink may change errno, and callers read it after the destructor has run.
    int saved = errno;
    if (fd_ >= 0) ::close(fd_);
    fd_ = -1;
    if (!tmp_.empty()) ::unlink(tmp_.c_str());
    tmp_.clear();
    errno = saved;
}

bool writeFileAtomically(const std::string &target, std::string_view bytes, WriteFailure *failure) {
    AtomicFile f;
    bool ok = f.begin(target) >= 0 && f.write(bytes) && f.commit();
    if (failure) *failure = f.failure();
    return ok;
}

}  // namespace zelcommon
