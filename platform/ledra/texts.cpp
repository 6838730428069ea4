// Text, number and time items, and text lists.
#include "store.h"

#include <algorithm>
#include <cstring>

using namespace ledra;
using namespace ledra::store;

namespace {

// Gives the note exactly one item of this name, compared without case. The first match is
// overwritten where it stands and keeps its stored spelling, later matches are removed, and
// without a match the item goes to the end. With items A, B, a, setting "a" rewrites A and drops
// the last one. Both checks come before any change, so a refused call leaves the note as it was.
LDSTATUS SetItem(Note &n, const char *name, uint16_t type, uint16_t flags, std::string_view data) {
    if (!NameOk(name)) return LERR_BAD_ARG;
    if (data.size() > LITEM_MAX_VALUE) return LERR_ITEM_TOO_LARGE;
    std::string raw = TypedValue(type, data);
    bool placed = false;
    for (size_t i = 0; i < n.items.size();) {
        if (EqualNoCase(n.items[i].name, name)) {
            if (!placed) {
                n.items[i].raw = std::move(raw);
                n.items[i].flags = flags;
                // A rewritten item takes a new uid just as an added one does, so a uid seen
                // earlier no longer matches after a change.
                n.items[i].uid = n.nextUid++;
                placed = true;
                ++i;
            } else {
                // The next item moves into position i, so i must not advance here or that item
                // would be skipped.
                n.items.erase(n.items.begin() + long(i));
            }
        } else {
            ++i;
        }
    }
    if (!placed) n.items.push_back(Item{n.nextUid++, name, flags, std::move(raw)});
    return LNOERROR;
}

// Turns a pointer and length into a view of the caller's bytes without copying. Null stands for
// empty text when the length is 0 or LDB_TEXT_TERMINATED, and is refused with any other length. An
// explicit length is taken as given, so the text may contain NUL bytes.
LDSTATUS TextArg(const char *text, uint32_t len, std::string_view &out) {
    if (!text && len && len != LDB_TEXT_TERMINATED) return LERR_BAD_ARG;
    if (len == LDB_TEXT_TERMINATED) out = text ? std::string_view(text) : std::string_view();
    else out = std::string_view(text ? text : "", text ? len : 0);
    return LNOERROR;
}

// The entries of the text or text-list item name of note (a text is a list of
// one); false for no such note or item, another type, or a list that does not decode.
bool TextEntries(LNOTEHANDLE note, const char *name, std::vector<std::string_view> &out) {
    Note *n = GetNote(note);
    const Item *it = n && name ? n->Find(name) : nullptr;
    if (!it) return false;
    auto d = it->Data();
    if (it->Type() == LTYPE_TEXT) {
        // The views in out point into the item's own storage, so they hold only until the item is
        // changed. Callers use them under the lock they already hold.
        out.assign(1, d);
        return true;
    }
    return it->Type() == LTYPE_TEXT_LIST && DecodeTextList(d.data(), d.size(), out);
}

}  // namespace

// Joins the entries with ";" and returns the number of bytes copied without the terminator. The
// entries "ab" and "c" in a buffer of 4 give "ab;" and 3. A missing item and an empty text both
// return 0.
extern "C" uint32_t LDBItemGetText(LNOTEHANDLE note, const char *name, char *buf, uint32_t size) {
    return Guarded(uint32_t(0), [&]() -> uint32_t {
        LEDRA_LOCK();
        if (!buf || size == 0) return 0;
        // Cleared before the lookup, so a failed call leaves an empty string rather than old
        // buffer contents.
        buf[0] = '\0';
        std::vector<std::string_view> e;
        if (!TextEntries(note, name, e)) return 0;
        std::string text;
        for (size_t i = 0; i < e.size(); ++i) {
            if (i) text += ";";
            text += e[i];
        }
        size_t len = std::min<size_t>(text.size(), size - 1);
        memcpy(buf, text.data(), len);
        buf[len] = '\0';
        return uint32_t(len);
    });
}

// The handle is checked before the text, so a bad handle is reported even when the text argument
// is bad too. An empty text is stored as an item with no data rather than removing the item.
extern "C" LDSTATUS LDBItemSetTextFlagged(LNOTEHANDLE note, const char *name, const char *text, uint32_t len,
                                          uint16_t flags) {
    return Guarded([&]() -> LDSTATUS {
        LEDRA_LOCK();
        Note *n = GetNote(note);
        if (!n) return LERR_BAD_HANDLE;
        std::string_view t;
        if (LDSTATUS st = TextArg(text, len, t)) return st;
        return SetItem(*n, name, LTYPE_TEXT, flags, t);
    });
}

extern "C" LDSTATUS LDBItemSetText(LNOTEHANDLE note, const char *name, const char *text, uint32_t len) {
    return Guarded([&]() -> LDSTATUS { return LDBItemSetTextFlagged(note, name, text, len, LITEM_SUMMARY); });
}

extern "C" LDSTATUS LDBItemSetTimeValue(LNOTEHANDLE note, const char *name, const LTIME *t) {
    return Guarded([&]() -> LDSTATUS {
        LEDRA_LOCK();
        Note *n = GetNote(note);
        if (!n) return LERR_BAD_HANDLE;
        if (!t) return LERR_BAD_ARG;
        std::string d;
        // The cast keeps the bit pattern, so negative times are stored unchanged in the eight
        // bytes.
        Put64(d, uint64_t(t->micros));
        return SetItem(*n, name, LTYPE_TIME, LITEM_SUMMARY, d);
    });
}

extern "C" LDSTATUS LDBItemSetNumberValue(LNOTEHANDLE note, const char *name, double value) {
    return Guarded([&]() -> LDSTATUS {
        LEDRA_LOCK();
        Note *n = GetNote(note);
        if (!n) return LERR_BAD_HANDLE;
        uint64_t bits;
        // Copying the bytes stores the exact bit pattern of the double, with no rounding, and
        // avoids reading it through a pointer of another type.
        memcpy(&bits, &value, 8);
        std::string d;
        Put64(d, bits);
        return SetItem(*n, name, LTYPE_NUMBER, LITEM_SUMMARY, d);
    });
}

// Replaces whatever item had this name, of any type, by a list of one entry. Empty text gives a
// list holding one empty entry, not a list without entries.
extern "C" LDSTATUS LDBItemCreateTextList(LNOTEHANDLE note, const char *name, const char *text, uint32_t len) {
    return Guarded([&]() -> LDSTATUS {
        LEDRA_LOCK();
        Note *n = GetNote(note);
        if (!n) return LERR_BAD_HANDLE;
        std::string_view t;
        if (LDSTATUS st = TextArg(text, len, t)) return st;
        // Each entry's length is stored in 16 bits, so a longer text would be recorded with a
        // wrong length.
        if (t.size() > 0xFFFF) return LERR_ITEM_TOO_LARGE;
        return SetItem(*n, name, LTYPE_TEXT_LIST, LITEM_SUMMARY, EncodeTextList({std::string(t)}));
    });
}

// Creates the list when the item is absent and otherwise rewrites it with one more entry. A plain
// text item is refused here, although the reading functions treat it as a list of one.
extern "C" LDSTATUS LDBItemAppendTextList(LNOTEHANDLE note, const char *name, const char *text, uint32_t len,
                                          int allowDuplicate) {
    return Guarded([&]() -> LDSTATUS {
        LEDRA_LOCK();
        Note *n = GetNote(note);
        if (!n) return LERR_BAD_HANDLE;
        std::string_view t;
        if (LDSTATUS st = TextArg(text, len, t)) return st;
        if (t.size() > 0xFFFF) return LERR_ITEM_TOO_LARGE;
        if (!NameOk(name)) return LERR_BAD_ARG;
        Item *it = n->Find(name);
        if (!it) return SetItem(*n, name, LTYPE_TEXT_LIST, LITEM_SUMMARY, EncodeTextList({std::string(t)}));
        std::vector<std::string_view> e;
        auto d = it->Data();
        if (it->Type() != LTYPE_TEXT_LIST || !DecodeTextList(d.data(), d.size(), e)) return LERR_ITEM_TYPE;
        // The entry count is also 16 bits wide, so a list that already holds 65535 entries cannot
        // grow.
        if (e.size() >= 0xFFFF) return LERR_ITEM_TOO_LARGE;
        // Entries are compared byte by byte, unlike item names, so "a" and "A" may both be
        // present. A duplicate counts as success and leaves the item and its uid untouched.
        if (!allowDuplicate && std::find(e.begin(), e.end(), t) != e.end()) return LNOERROR;
        // The entries are copied into strings before the item is rewritten, because the views
        // point into the bytes being replaced.
        std::vector<std::string> all(e.begin(), e.end());
        all.emplace_back(t);
        // Only the value and the uid change, so the item keeps its flags and its place in the
        // note.
        it->raw = TypedValue(LTYPE_TEXT_LIST, EncodeTextList(all));
        it->uid = n->nextUid++;
        return LNOERROR;
    });
}

// A text item counts as 1 even when it is empty. The decoder's 16-bit count keeps the cast from
// losing anything.
extern "C" uint16_t LDBItemTextListCount(LNOTEHANDLE note, const char *name) {
    return Guarded(uint16_t(0), [&]() -> uint16_t {
        LEDRA_LOCK();
        std::vector<std::string_view> e;
        if (!TextEntries(note, name, e)) return 0;
        return uint16_t(e.size());
    });
}

// The index starts at 0. A return of 0 can mean an empty entry as well as no entry, so
// LDBItemTextListCount is what tells the two apart.
extern "C" uint16_t LDBItemTextListGet(LNOTEHANDLE note, const char *name, uint16_t index, char *buf, uint16_t size) {
    return Guarded(uint16_t(0), [&]() -> uint16_t {
        LEDRA_LOCK();
        if (!buf || size == 0) return 0;
        buf[0] = '\0';
        std::vector<std::string_view> e;
        if (!TextEntries(note, name, e) || index >= e.size()) return 0;
        std::string_view entry = e[index];
        size_t len = std::min<size_t>(entry.size(), size - 1u);
        memcpy(buf, entry.data(), len);
        buf[len] = '\0';
        return uint16_t(len);
    });
}

// Works only on the bytes passed in and touches no note, so it takes no lock. The returned text
// points into listData and is not terminated, so textLen must be used. Both outputs are written
// only on success.
extern "C" LDSTATUS LDBListEntryText(const void *listData, uint32_t dataLen, uint16_t index, const char **text,
                                     uint16_t *textLen) {
    return Guarded([&]() -> LDSTATUS {
        if (!listData || !text || !textLen) return LERR_BAD_ARG;
        // Walks the lengths up to the entry only, so that reading every entry
        // of a list in turn stays cheap; what lies past it is not looked at.
        const char *p = static_cast<const char *>(listData);
        if (dataLen < 2) return LERR_ITEM_TYPE;
        uint16_t n = Get16(p);
        size_t off = 2 + size_t(n) * 2;
        if (off > dataLen) return LERR_ITEM_TYPE;
        if (index >= n) return LERR_BAD_ARG;
        // No end condition is needed because index is below n. For lengths 2, 0, 3 and index 2,
        // the offset starts at 8, moves to 10, stays at 10 for the empty entry, and the three
        // bytes there are returned.
        for (uint32_t i = 0;; ++i) {
            uint16_t l = Get16(p + 2 + 2 * size_t(i));
            if (off + l > dataLen) return LERR_ITEM_TYPE;
            if (i == index) {
                *text = p + off;
                *textLen = l;
                return LNOERROR;
            }
            off += l;
        }
    });
}
