/*
 * Takes the write bits off a file while somebody holds it and puts the earlier mode back at the
 * end. When a record can be opened, protecting and releasing both lock it, parse it, change its
 * holder list and then store or unlink it, and the document's chmod happens under the same lock.
 * When none can be opened, g_local counts per device and inode, and ReleaseDocument looks there
 * first. The Protection returned by ProtectDocument carries the identity and mode that the release
 * works from.
 */
#include "protect.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <sstream>
#include <utility>
#include <vector>

#include "formlib.h"
#include "zelcommon/privatedir.h"

namespace zelcform {

namespace {

// Protections of this process by file, when no record can be kept.
std::map<std::pair<dev_t, ino_t>, int> g_local;

// The same pid may stand in holders several times, once for each protection that process took.
// known stays false for a new, still empty record.
struct Record {
    bool known = false;  // a mode was recorded
    mode_t mode = 0;
    long long ctimeSec = 0, ctimeNsec = 0;  // the file's change time after the protection
    std::vector<long> holders;              // one pid per protection
};

// Signal 0 delivers nothing and only asks whether the process exists. A refusal such as EPERM
// still means it does, so ESRCH alone counts as dead. Zero and negative pids are kept out because
// kill would take them for process groups.
bool alive(long pid) { return pid > 0 && (kill((pid_t)pid, 0) == 0 || errno != ESRCH); }

Record parse(int fd) {
    Record r;
    std::string text;
    char buf[512];
    ssize_t n;
    off_t at = 0;
    while ((n = pread(fd, buf, sizeof buf, at)) > 0 && text.size() < 65536) {
        text.append(buf, (size_t)n);
        at += n;
    }
    std::istringstream in(text);
    unsigned mode;
    if (in >> std::oct >> mode >> std::dec >> r.ctimeSec >> r.ctimeNsec) {
        r.known = true;
        r.mode = (mode_t)(mode & 07777);
        long pid;
        while (in >> pid)
            if (pid != getpid() ? alive(pid) : true) r.holders.push_back(pid);
    }
    return r;
}

// The mode is written in octal, as parse reads it: 0640 becomes "640" on the first line, followed
// by the change time, then one pid per line.
void store(int fd, const Record &r) {
    std::string text;
    char line[80];
    snprintf(line, sizeof line, "%o %lld %lld\n", (unsigned)r.mode, r.ctimeSec, r.ctimeNsec);
    text = line;
    for (long pid : r.holders) text += std::to_string(pid) + "\n";
    if (ftruncate(fd, 0) == 0) (void)!pwrite(fd, text.data(), text.size(), 0);
}

// The record of a file, open and locked; -1 when none can be kept (or,
// with create false, none exists).
int openRecord(dev_t dev, ino_t ino, bool create) {
    std::string dir = ProtectionFolder();
    if (dir.empty()) return -1;
    char name[64];
    snprintf(name, sizeof name, "/noedit-%llx-%llx", (unsigned long long)dev, (unsigned long long)ino);
    std::string path = dir + name;
    for (int attempt = 0; attempt < 8; ++attempt) {
        int fd = open(path.c_str(), O_RDWR | O_NOFOLLOW | O_CLOEXEC | (create ? O_CREAT : 0), 0600);
        if (fd < 0) return -1;
        struct stat held, now;
        if (flock(fd, LOCK_EX) == 0 && fstat(fd, &held) == 0 && S_ISREG(held.st_mode) &&
            lstat(path.c_str(), &now) == 0 && now.st_ino == held.st_ino && now.st_dev == held.st_dev)
            return fd;
        close(fd);  // removed by its last holder while we waited: open it anew
    }
    return -1;
}

// The name goes away before close drops the lock. A process waiting in openRecord then gets a lock
// on an unlinked inode, sees that the path no longer leads to it and tries again.
void removeRecord(int fd, dev_t dev, ino_t ino) {
    char name[64];
    snprintf(name, sizeof name, "/noedit-%llx-%llx", (unsigned long long)dev, (unsigned long long)ino);
    unlink((ProtectionFolder() + name).c_str());
    close(fd);
}

bool sameFile(const struct stat &st, const Protection &p) { return st.st_dev == p.dev && st.st_ino == p.ino; }

}  // namespace

std::string ProtectionFolder() {
    std::string dir = RuntimeFolderPath();
    return zelcommon::makePrivateDirectory(dir) ? dir : std::string();
}

Protection ProtectDocument(const std::string &path) {
    Protection p;
    struct stat st;
    if (stat(path.c_str(), &st) != 0) return p;
    p.dev = st.st_dev;
    p.ino = st.st_ino;
    int fd = openRecord(p.dev, p.ino, true);
    if (fd < 0) {
        // This process's own count only.
        int &n = g_local[{p.dev, p.ino}];
        if (n == 0 && chmod(path.c_str(), st.st_mode & ~(mode_t)0222) != 0) {
            g_local.erase({p.dev, p.ino});
            return p;
        }
        ++n;
        p.held = true;
        p.mode = st.st_mode & 07777;
        return p;
    }
    Record r = parse(fd);
    // Without a live holder the recorded mode is the file's own only while
    // nobody changed the file since it was protected.
    if (r.holders.empty() && !(r.known && st.st_ctim.tv_sec == r.ctimeSec && st.st_ctim.tv_nsec == r.ctimeNsec))
        r.mode = st.st_mode & 07777;
    // A file that is already read-only needs no chmod, so a second holder does not touch it.
    if ((st.st_mode & 0222) && chmod(path.c_str(), st.st_mode & ~(mode_t)0222) != 0) {
        if (r.holders.empty()) removeRecord(fd, p.dev, p.ino);
        else close(fd);
        return p;
    }
    // The chmod itself moved the change time, so it is read again; the old one would make the next
    // program take 0440 for the file's own mode.
    if (stat(path.c_str(), &st) == 0) {
        r.ctimeSec = st.st_ctim.tv_sec;
        r.ctimeNsec = st.st_ctim.tv_nsec;
    }
    r.holders.push_back(getpid());
    store(fd, r);
    close(fd);
    p.held = true;
    p.mode = r.mode;
    return p;
}

void ReleaseDocument(const std::string &path, Protection &p) {
    if (!p.held) return;
    p.held = false;
    struct stat st;
    bool same = stat(path.c_str(), &st) == 0 && sameFile(st, p);
    auto local = g_local.find({p.dev, p.ino});
    if (local != g_local.end()) {
        if (--local->second == 0) {
            g_local.erase(local);
            if (same) chmod(path.c_str(), p.mode);
        }
        return;
    }
    int fd = openRecord(p.dev, p.ino, false);
    if (fd < 0) {
        if (same) chmod(path.c_str(), p.mode);  // the record is gone: restore what we knew
        return;
    }
    Record r = parse(fd);
    // Only one entry is removed, so a process that protected the file twice must release it twice.
    for (auto it = r.holders.begin(); it != r.holders.end(); ++it)
        if (*it == getpid()) {
            r.holders.erase(it);
            break;
        }
    if (!r.holders.empty()) {
        store(fd, r);
        close(fd);
        return;
    }
    if (same) chmod(path.c_str(), r.known ? r.mode : p.mode);
    removeRecord(fd, p.dev, p.ino);
}

}  // namespace zelcform
