// The one rule for a folder that holds a user's own files (settings, locks,
// sockets): a real directory, not a link, owned by the user, and writable by
// nobody else.  A folder that breaks the rule is never used.
#ifndef ZELCOMMON_PRIVATEDIR_H
#define ZELCOMMON_PRIVATEDIR_H

#include <string>

namespace zelcommon {

// True when dir keeps the rule for the effective user.
bool isPrivateDirectory(const std::string &dir);

// Creates dir with mode 0700 when it is missing; true when it then keeps the
// rule.  An existing folder is never changed.
bool makePrivateDirectory(const std::string &dir);

// The effective user's home directory from the password database, or an
// empty text when it has none.
std::string passwordHome();

}  // namespace zelcommon

#endif
