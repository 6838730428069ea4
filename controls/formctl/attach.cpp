/*
 * Keeps a control's list of attached documents in step with the library's attachment entries. Row
 * n of docName and docFile has a slot in lib.slots, whose index leads to the entry that the result
 * is later built from. Adding appends an entry and a row together; deleting closes the gap in the
 * rows, so docNumber stays the next free row. Refusals are left in d->rc, while success leaves rc
 * as the caller set it.
 */
#include "attach.h"

#include <cstring>

namespace zelcform {

namespace {

void addDocument(FormLibraryState &lib, TQFormData *d, uint16_t owner) {
    if (!lib.mayAdd) {
        d->rc = RC_NO_ADD;
        return;
    }
    if (d->docNumber >= kMaxDocs) {
        d->rc = RC_DOCS_FULL;
        return;
    }
    std::string name = DerefStringHandle(d->addDocName);
    std::string file = DerefStringHandle(d->addDocFile);
    if (name.empty() || file.empty()) {
        d->rc = RC_DOC_EMPTY;
        dropString(&d->addDocName);
        dropString(&d->addDocFile);
        return;
    }
    if (!DocumentTextsFit(name.c_str(), file.c_str())) {
        d->rc = RC_UNFIT_TEXT;
        return;
    }
    if (lib.numEntries >= kMaxEntries) {  // cannot happen while the list holds at most 16
        d->rc = RC_DOCS_FULL;
        return;
    }
    AttachEntry &a = lib.entries[lib.numEntries];
    a = AttachEntry{};
    a.name = name;
    a.file = file;
    a.attribute = d->addDocAttribute == kAttrNoDel    ? kAttrNoDel
                  : d->addDocAttribute == kAttrNoEdit ? kAttrNoEdit
                                                      : kAttrNone;
    a.action = kActAdd;
    int n = d->docNumber;
    // The index is taken before numEntries grows. The false marks a document that did not come
    // from the input, so deleting it later erases its entry instead of reporting a deletion.
    lib.slots[n] = {false, lib.numEntries};
    ++lib.numEntries;
    setString(&d->docName[n], owner, name.c_str());
    setString(&d->docFile[n], owner, file.c_str());
    d->docNumber = (int16_t)(n + 1);
}

void deleteDocument(FormLibraryState &lib, TQFormData *d, int n) {
    DocumentSlot slot = lib.slots[n];
    if (!lib.mayAdd || slot.entry < 0 || slot.entry >= lib.numEntries) {
        d->rc = RC_DOC_NODEL;
        return;
    }
    AttachEntry &a = lib.entries[slot.entry];
    if (slot.fromInput && (a.attribute == kAttrNoDel || a.attribute == kAttrNoEdit)) {
        d->rc = RC_DOC_NODEL;
        return;
    }
    if (slot.fromInput) {
        // Kept, so that the result reports the deletion.
        a.action = kActDel;
        a.attribute = kAttrNone;
    } else {
        for (int i = slot.entry; i + 1 < lib.numEntries; ++i) lib.entries[i] = std::move(lib.entries[i + 1]);
        --lib.numEntries;
        lib.entries[lib.numEntries] = AttachEntry{};
        // Slots behind the erased entry follow it down: when entry 4 goes, a slot holding 5 must
        // hold 4. Input entries come first in the list, so their indexes do not move.
        for (int i = 0; i < d->docNumber; ++i)
            if (i != n && !lib.slots[i].fromInput && lib.slots[i].entry > slot.entry) --lib.slots[i].entry;
    }
    dropString(&d->docName[n]);
    dropString(&d->docFile[n]);
    int last = d->docNumber - 1;
    // Handles move by plain assignment, so the last row is zeroed below and not dropped: its
    // strings now belong to the row before it.
    for (int i = n; i < last; ++i) {
        lib.slots[i] = lib.slots[i + 1];
        d->docName[i] = d->docName[i + 1];
        d->docFile[i] = d->docFile[i + 1];
    }
    lib.slots[last] = DocumentSlot{};
    d->docName[last] = 0;
    d->docFile[last] = 0;
    d->docNumber = (int16_t)last;
}

}  // namespace

void DocumentRequest(FormLibraryState &lib, TQFormData *d, uint16_t owner, int16_t value) {
    if (value == kAddDocument) addDocument(lib, d, owner);
    else if (value >= 0 && value < d->docNumber && value < kMaxDocs) deleteDocument(lib, d, value);
    else d->rc = RC_DOC_ACTION;
}

void LookUpAttribute(FormLibraryState &lib, TQFormData *d) {
    const char *name = DerefStringHandle(d->fieldName);
    if (!*name) {
        d->rc = RC_NO_FIELDNAME;
        return;
    }
    for (int i = 0; i < lib.numFields; ++i)
        if (strcmp(lib.names[i], name) == 0) {
            d->attAttribute = lib.fields[i].access;
            return;
        }
    d->rc = RC_NO_FIELD;
}

}  // namespace zelcform
