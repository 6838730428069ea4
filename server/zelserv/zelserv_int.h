// ZELSERV's internal ground, shared by all of its source files: database
// access, key lookups, item texts with character-set conversion, the error
// box and the trace log.
//
// Conventions of every export built on these helpers:
//  - a helper that fails has already shown the error box where one is due
//    (ShowPlatformError) and written its own failure line; the caller adds
//    its own "Name(n)" line with Fail, and what it opened is released by
//    the holders below;
//  - statuses are the ZELS_... codes of zelserv.h;
//  - Trace() lines appear only when ZELILOGF was set at load, TraceFail()
//    lines whenever ZELILOGF is set.
#ifndef ZELSERV_ZELSERV_INT_H
#define ZELSERV_ZELSERV_INT_H

#include "ledra.h"
#include "zelserv.h"

#include <cstddef>
#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <new>
#include <type_traits>
#include <string>

namespace zelserv {

// ---- state shared by the threads of a process ----
// Held while the handle tables of browsing and blank forms, or the time-stamp
// log, are read or changed; briefly, and never around a platform call.
std::recursive_mutex &StateLock();
struct StateHold {
    StateHold() { StateLock().lock(); }
    ~StateHold() { StateLock().unlock(); }
    StateHold(const StateHold &) = delete;
    StateHold &operator=(const StateHold &) = delete;
};

// ---- trace log ----
bool Tracing();            // ZELILOGF was defined when the library was loaded
void SetTracing(bool on);  // tests only
// One line of the trace log when tracing ("FormID [%s]").
void Trace(const char *format, ...) __attribute__((format(printf, 1, 2)));
void TraceStart(const char *name);  // "==> Starting " + name, when tracing
void TraceEnd(const char *name);    // "==> Ending " + name, when tracing
// The failure line "name(point)", written whenever ZELILOGF is set.
void TraceFail(const char *name, int point);

// ---- error box ----
// Shows the platform's text for status (masked with 0x3fff) under caption,
// the failing platform call's name, through the installed message sink.
void ShowPlatformError(LDSTATUS status, const char *caption);

// ---- databases and lookups ----
// Opens path ("Quorvane\ZELDEFS.LDB", "Quorvane\ZELFNUM.LDB" or another) on
// the form server named by "$QV_FormServer"; ZELDEFS/ZELFNUM replace the two
// fixed paths.  0, 2 (no form server), 7 (server name or path too long),
// 15 (server down, no box) or 1 (box shown).
int16_t OpenDataBase(const char *path, LDBHANDLE *db);
// What a failed LDBDbOpen gives: 15 for a server that cannot be reached
// (no box), else 1 after the box.
int16_t DbOpenFailure(LDSTATUS st);
// Closes a database; a failure shows the box under caption and gives 1.
int16_t CloseDataBase(LDBHANDLE db, const char *caption = "LDBDbClose");
// The first note id under key in an open collection: 0, 4 (not found), 1.
int16_t FindNoteID(LCOLLHANDLE coll, const char *key, LNOTEID *id);
// The same through a view of an open database (opened and closed here).
int16_t SearchNoteID(LDBHANDLE db, const char *view, const char *key, LNOTEID *id);

// ---- items ----
constexpr size_t kConvertBuffer = 2096;  // most converted bytes of one text item
// Writes text (Shift-JIS) as a text item.  0; 7 when the converted text does
// not fit kConvertBuffer or is not Shift-JIS; 1 when the platform fails.
int16_t SetItemText(LNOTEHANDLE note, const char *name, const char *text);
// Writes bytes unconverted as a text item; summary false keeps it out of views.
int16_t SetItemRaw(LNOTEHANDLE note, const char *name, const void *data, uint32_t len, bool summary);
// Reads a text item converted to Shift-JIS into out: at most outSize-1 bytes
// and a NUL, cut before a character that does not fit whole.  Never writes
// more than outSize bytes.  0; 3 when the item is missing; 1 when the stored
// text cannot be converted (box "OSCharsetTranslate").
int16_t GetItemText(LNOTEHANDLE note, const char *name, char *out, size_t outSize);

// ---- numbers ----
// A number item's value: the decimal number at the start of text after
// leading blanks, read up to the first character that does not belong to it;
// text without digits (words such as "nan" and "inf" included) gives 0.
// False for a number too large for a double.  The decimal point is "."
// whatever the process's locale.
bool ReadDecimal(const char *text, double *out);

// ---- character sets ----
// Whole-text conversions; false when the text cannot be converted or the
// result would pass maxBytes.
bool ToPlatform(const char *text, size_t len, std::string &out, size_t maxBytes = kConvertBuffer);
bool ToNative(const char *text, size_t len, std::string &out, size_t maxBytes = 65535);

// ---- holders ----
inline constexpr char kDbCloseCaption[] = "LDBDbClose";
inline constexpr char kNoteCloseCaption[] = "LDBNoteClose";
inline constexpr char kCollCloseCaption[] = "LIXCloseCollection";
inline constexpr char kMemFreeCaption[] = "OSHandleFree";

// An open database, note or collection, closed when the holder goes out of
// scope (a memory block: freed, locked or not).  Only a close on the success path is checked: Close() closes at
// once, shows the box under caption when that fails and gives 1.  The close
// on the way out of a failure is silent; the first failure is the one
// reported.  A holder that was given up or closed holds 0.
template <LDSTATUS (*CloseFn)(uint32_t), const char *DefaultCaption>
class Held {
public:
    uint32_t h = 0;

    Held() = default;
    explicit Held(uint32_t handle) : h(handle) {}
    Held(const Held &) = delete;
    Held &operator=(const Held &) = delete;
    ~Held() { CloseQuietly(); }
    // Closes at once and gives the platform's status; shows nothing.
    LDSTATUS CloseQuietly() {
        uint32_t x = h;
        h = 0;
        return x ? CloseFn(x) : LDSTATUS(LNOERROR);
    }
    int16_t Close(const char *caption = DefaultCaption) {
        if (LDSTATUS st = CloseQuietly()) {
            ShowPlatformError(st, caption);
            return ZELS_EPLATFORM;
        }
        return ZELS_OK;
    }
};
using DbHold = Held<LDBDbClose, kDbCloseCaption>;
using NoteHold = Held<LDBNoteClose, kNoteCloseCaption>;
using CollHold = Held<LIXCloseCollection, kCollCloseCaption>;
using MemHold = Held<OSHandleFree, kMemFreeCaption>;

// ---- handle tables ----
// The 16-bit handles of the open states of one kind (browsing, blank forms),
// numbered first..last.  A handle that was ended is not handed out again
// until the numbers wrap.  The table is shared by the threads of the process;
// a handle itself is used by one thread at a time.
template <class State>
class HandleTable {
public:
    HandleTable(uint16_t first, uint16_t last) : first_(first), last_(last), next_(first) {}

    // The state's new handle; 0 when every handle is in use.
    uint16_t Add(std::unique_ptr<State> s) {
        StateHold hold;
        for (int tries = 0; tries < 0x7FFF; ++tries) {
            uint16_t h = next_;
            next_ = next_ >= last_ ? first_ : uint16_t(next_ + 1);
            if (!states_.count(h)) {
                states_.emplace(h, std::move(s));
                return h;
            }
        }
        return 0;
    }
    State *Get(uint16_t h) const {
        StateHold hold;
        auto it = states_.find(h);
        return it == states_.end() ? nullptr : it->second.get();
    }
    // Ends a handle and gives its state (nullptr for no such handle).
    std::unique_ptr<State> Take(uint16_t h) {
        StateHold hold;
        auto it = states_.find(h);
        if (it == states_.end()) return nullptr;
        std::unique_ptr<State> s = std::move(it->second);
        states_.erase(it);
        return s;
    }

private:
    uint16_t first_, last_, next_;
    std::map<uint16_t, std::unique_ptr<State>> states_;
};

// ---- failures ----
// Writes the failure line "name(point)" and gives rc: return Fail(kName, 3, rc).
inline int16_t Fail(const char *name, int point, int16_t rc) {
    TraceFail(name, point);
    return rc;
}

// ---- exports ----
// Runs an export's body.  Running out of memory anywhere in it gives 13 from
// an export that returns a status, LERR_MEMORY from a callback that returns a
// platform status (FILE_ACTION, ZELSCANFIELDS), and ends one that returns
// nothing.
template <class F>
auto Guarded(F body) -> decltype(body()) {
    using R = decltype(body());
    static_assert(std::is_void_v<R> || std::is_same_v<R, int16_t> || std::is_same_v<R, LDSTATUS>);
    try {
        return body();
    } catch (const std::bad_alloc &) {
        if constexpr (std::is_same_v<R, LDSTATUS>) return LERR_MEMORY;
        else if constexpr (std::is_same_v<R, int16_t>) return ZELS_ENOMEM;
    }
}

}  // namespace zelserv

#endif
