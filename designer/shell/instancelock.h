// One running designer per user: an exclusive flock on a lock file in a
// directory only the user can write.
#ifndef ZELDESK_INSTANCELOCK_H
#define ZELDESK_INSTANCELOCK_H

#include <string>

namespace zeldesk {

class InstanceLock {
public:
    explicit InstanceLock(std::string path) : path_(std::move(path)) {}
    ~InstanceLock();
    InstanceLock(const InstanceLock &) = delete;
    InstanceLock &operator=(const InstanceLock &) = delete;

    // True when this is the only holder; false when another process (or
    // another InstanceLock) holds it, or the file cannot be opened.  A lock
    // without a path (no private folder for it) is always acquired.
    bool acquire();
    const std::string &path() const { return path_; }

    // $XDG_RUNTIME_DIR/quorvane-zeldesk.lock when that directory is the
    // user's own and closed to others, else zeldesk.lock in the user's
    // configuration directory; empty when neither is a private folder.
    static std::string defaultPath();

private:
    std::string path_;
    int fd_ = -1;
};

}  // namespace zeldesk

#endif
