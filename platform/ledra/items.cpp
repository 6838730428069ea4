// Items of an open note: finding and naming them, adding, deleting, copying and
// walking them.
#include "store.h"

#include <algorithm>
#include <cstring>

using namespace ledra;
using namespace ledra::store;

namespace {

// Fills only the outputs the caller gave a pointer for. The value is not copied: it points into
// the note's own raw bytes, so it holds only until the note's items change. Its length counts the
// two-byte type word in front, so 5 bytes of text report 7.
void Describe(const Note &n, const Item &it, LNOTEHANDLE h, LITEMBLOCK *item, uint16_t *type, const void **value,
              uint32_t *valueLen) {
    if (item) *item = LITEMBLOCK{h, it.uid};
    if (type) *type = it.Type();
    if (value) *value = it.raw.data();
    if (valueLen) *valueLen = uint32_t(it.raw.size());
}

}  // namespace

extern "C" LDSTATUS LDBItemInfo(LNOTEHANDLE note, const char *name, LITEMBLOCK *item, uint16_t *type,
                                const void **value, uint32_t *valueLen) {
    return Guarded([&]() -> LDSTATUS {
        LEDRA_LOCK();
        Note *n = GetNote(note);
        if (!n) return LERR_BAD_HANDLE;
        // A null name asks for the note's first item; a note without items gives
        // LERR_ITEM_NOT_FOUND either way.
        const Item *it = name ? n->Find(name) : (n->items.empty() ? nullptr : &n->items[0]);
        if (!it) return LERR_ITEM_NOT_FOUND;
        Describe(*n, *it, note, item, type, value, valueLen);
        return LNOERROR;
    });
}

extern "C" LDSTATUS LDBItemInfoNextOf(LNOTEHANDLE note, LITEMBLOCK prev, const char *name, LITEMBLOCK *item,
                                      uint16_t *type, const void **value, uint32_t *valueLen) {
    return Guarded([&]() -> LDSTATUS {
        LEDRA_LOCK();
        Note *n = GetNote(note);
        if (!n || prev.note != note) return LERR_BAD_HANDLE;
        // The previous item is found again by uid, not by a stored position, so items added or
        // deleted between calls do not shift the walk. If it has been deleted itself, the result
        // is LERR_ITEM_NOT_FOUND, distinct from LERR_NO_MORE_ITEMS at the end.
        size_t i = 0;
        while (i < n->items.size() && n->items[i].uid != prev.item) ++i;
        if (i == n->items.size()) return LERR_ITEM_NOT_FOUND;
        // With items A, B, a and the first as prev, the name "a" skips B and gives the third; a
        // null name gives B.
        for (++i; i < n->items.size(); ++i)
            if (!name || EqualNoCase(n->items[i].name, name)) {
                Describe(*n, n->items[i], note, item, type, value, valueLen);
                return LNOERROR;
            }
        return LERR_NO_MORE_ITEMS;
    });
}

extern "C" LDSTATUS LDBItemQueryName(LITEMBLOCK item, char *name, uint16_t size, uint16_t *nameLen, uint16_t *flags) {
    return Guarded([&]() -> LDSTATUS {
        LEDRA_LOCK();
        Note *n = GetNote(item.note);
        const Item *it = n ? n->ByUid(item.item) : nullptr;
        if (!it) return LERR_BAD_HANDLE;
        if (flags) *flags = it->flags;
        if (nameLen) *nameLen = uint16_t(it->name.size());
        if (name) {
            // The terminator needs room too: a 5-character name takes a size of 6. With less, the
            // caller gets an empty string, but flags and length are already set, so it can retry
            // with length + 1.
            if (size <= it->name.size()) {
                if (size) name[0] = '\0';
                return LERR_BUFFER_TOO_SMALL;
            }
            memcpy(name, it->name.c_str(), it->name.size() + 1);
        }
        return LNOERROR;
    });
}

extern "C" LDSTATUS LDBItemAdd(LNOTEHANDLE note, uint16_t flags, const char *name, uint16_t type, const void *value,
                               uint32_t valueLen) {
    return Guarded([&]() -> LDSTATUS {
        LEDRA_LOCK();
        Note *n = GetNote(note);
        if (!n) return LERR_BAD_HANDLE;
        // A null value is accepted only with length 0, which makes an item of just its type word.
        if (!NameOk(name) || (!value && valueLen)) return LERR_BAD_ARG;
        if (valueLen > LITEM_MAX_VALUE) return LERR_ITEM_TOO_LARGE;
        // Appends without looking for the name, so a note can hold several items of one name, told
        // apart by uid.
        n->items.push_back(Item{n->nextUid++, name, flags,
                                TypedValue(type, std::string_view(static_cast<const char *>(value), valueLen))});
        return LNOERROR;
    });
}

extern "C" LDSTATUS LDBItemDelete(LNOTEHANDLE note, const char *name) {
    return Guarded([&]() -> LDSTATUS {
        LEDRA_LOCK();
        Note *n = GetNote(note);
        if (!n) return LERR_BAD_HANDLE;
        if (!name) return LERR_BAD_ARG;
        // Every item of that name goes, ASCII case ignored, and the rest keep their order; an
        // unchanged count means none matched.
        size_t before = n->items.size();
        n->items.erase(std::remove_if(n->items.begin(), n->items.end(),
                                      [&](const Item &it) { return EqualNoCase(it.name, name); }),
                       n->items.end());
        return n->items.size() == before ? LERR_ITEM_NOT_FOUND : LNOERROR;
    });
}

extern "C" LDSTATUS LDBItemCopyTo(LITEMBLOCK item, LNOTEHANDLE target, const char *newName) {
    return Guarded([&]() -> LDSTATUS {
        LEDRA_LOCK();
        Note *src = GetNote(item.note);
        Note *dst = GetNote(target);
        const Item *it = src ? src->ByUid(item.item) : nullptr;
        if (!it || !dst) return LERR_BAD_HANDLE;
        // Copied before anything is appended: source and target may be the same note, and growing
        // its items would leave the pointer dangling.
        Item copy = *it;
        copy.uid = dst->nextUid++;
        if (newName) {
            if (!NameOk(newName)) return LERR_BAD_ARG;
            copy.name = newName;
        }
        // An object item holds only an id, so the object's bytes are read from the source database
        // and staged for the target's. Shorter data cannot hold an LFILEOBJECT and is copied as it
        // stands.
        if (copy.Type() == LTYPE_OBJECT && copy.Data().size() >= sizeof(LFILEOBJECT)) {
            Db *sdb, *ddb;
            if (LDSTATUS st = UseDb(src->db, sdb)) return st;
            if (LDSTATUS st = UseDb(dst->db, ddb)) return st;
            LFILEOBJECT fo;
            memcpy(&fo, copy.Data().data(), sizeof fo);
            std::string data;
            if (LDSTATUS st = ReadObjectAll(*sdb, fo.objectId, data)) return st;
            if (LDSTATUS st = StageObject(*ddb, dst->db, std::move(data), fo.objectId)) return st;
            // Puts the descriptor back behind the type word, with the id as StageObject left it.
            memcpy(&copy.raw[2], &fo, sizeof fo);
        }
        // Appended last, so a failure above leaves the target's items as they were.
        dst->items.push_back(std::move(copy));
        return LNOERROR;
    });
}

extern "C" LDSTATUS LDBItemWalk(LNOTEHANDLE note, uint16_t flags, LITEMPROC proc, void *ctx) {
    return Guarded([&]() -> LDSTATUS {
        LEDRA_LOCK();
        Note *n = GetNote(note);
        if (!n) return LERR_BAD_HANDLE;
        if (!proc) return LERR_BAD_ARG;
        std::vector<Item> items = n->items;  // the callback may change the note
        // A nonzero status from the callback ends the walk and becomes the result. The pointers it
        // receives lead into the local copy and expire when the walk returns.
        for (auto &it : items)
            if (LDSTATUS st = proc(it.flags, it.name.data(), uint16_t(it.name.size()), it.raw.data(),
                                   uint32_t(it.raw.size()), ctx))
                return st;
        return LNOERROR;
    });
}
