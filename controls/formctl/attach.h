// Attached documents of the form (adding, deleting) and the lookup of a
// field's access code by name.
#ifndef QUORVANE_FORMCTL_ATTACH_H
#define QUORVANE_FORMCTL_ATTACH_H

#include <cstdint>

#include "formlib.h"

namespace zelcform {

constexpr int16_t kAddDocument = 16;  // TQADocAction value that adds

// TQADocAction: 16 adds the new document, 0..TQADocNumber-1 deletes one.
// Leaves the outcome in d->rc.
void DocumentRequest(FormLibraryState &lib, TQFormData *d, uint16_t owner, int16_t value);
// TQAttAction: the access code of the field named by TQFieldName.
void LookUpAttribute(FormLibraryState &lib, TQFormData *d);

}  // namespace zelcform

#endif
