// The read-only mark of "NOEDIT" documents, shared by every layout program
// of the user.  The mode a document had before any program protected it is
// kept in a record in the user's runtime folder, named after the file's
// device and inode, beside the processes that hold the protection; the last
// holder to let go gives the document that mode back.  A holder that died
// is dropped when the record is next read, and its record still knows the
// mode, so a later program restores it.  Without a usable runtime folder
// only this process's own protections are counted.
#ifndef ZELCFORM_PROTECT_H
#define ZELCFORM_PROTECT_H

#include <sys/types.h>

#include <string>

namespace zelcform {

struct Protection {
    bool held = false;
    dev_t dev = 0;
    ino_t ino = 0;
    mode_t mode = 0;  // the document's own mode, to restore
};

// Makes the file read-only for this process; held stays false when the
// file cannot be marked (missing, not ours).
Protection ProtectDocument(const std::string &path);
// Lets go of one protection; the last holder restores the file's own mode.
void ReleaseDocument(const std::string &path, Protection &p);

// The folder of the records: $XDG_RUNTIME_DIR/quorvane, else
// /tmp/quorvane-<uid>; created when missing, empty when it is not the
// user's own private folder.
std::string ProtectionFolder();

}  // namespace zelcform

#endif
