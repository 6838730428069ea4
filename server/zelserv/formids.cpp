// Form IDs, layout IDs and the server ID, kept in counter documents of the
// numbering database.  A counter is read, advanced and saved; a save that
// finds the document changed since it was opened is redone from a fresh copy.
#include "numbering_int.h"

#include <chrono>
#include <new>
#include <pthread.h>
#include <cstring>
#include <random>
#include <thread>
#include <unistd.h>

namespace zelserv {

namespace {
// Taken from the steady clock, so a change of the system time cannot distort a measured span. The
// value has meaning as a difference alone.
int64_t NowMicros() {
    using namespace std::chrono;
    return duration_cast<microseconds>(steady_clock::now().time_since_epoch()).count();
}

std::recursive_mutex g_counterTurn, g_state;
// A fork while another thread holds one of them would leave it held in the
// child; the child's are made anew (held under the parent's thread id, they
// could not be released there).
const int g_atfork = pthread_atfork(
    [] {
        // g_counterTurn is taken before g_state. Code that holds both must take them in this
        // order, or a fork at that moment could deadlock.
        g_counterTurn.lock();
        g_state.lock();
    },
    [] {
        g_state.unlock();
        g_counterTurn.unlock();
    },
    [] {
        new (&g_state) std::recursive_mutex;
        new (&g_counterTurn) std::recursive_mutex;
    });
}  // namespace

std::recursive_mutex &StateLock() { return g_state; }

// The lock is already held when it is returned and ends with the returned object. The mutex is
// recursive, so a thread that has the turn may ask for it again.
std::unique_lock<std::recursive_mutex> CounterTurn() { return std::unique_lock<std::recursive_mutex>(g_counterTurn); }

RetryPause::RetryPause() : start_(NowMicros()) {}

// The wait grows with the time the lost try took and doubles per attempt. A try that lost 500
// microseconds gives a window of 2000 at attempt 1 and 8000 at attempt 3, and the sleep is drawn
// from a quarter of the window up to all of it. The attempt must start at 1, since the shift is by
// attempt - 1.
void RetryPause::Lost(int attempt) {
    constexpr int64_t kFloor = 1000, kCap = 200000;  // microseconds
    // Seeded per thread and per process: threads of one process, and workers
    // forked from one parent, must not wait alike.
    thread_local std::mt19937_64 rng;
    thread_local pid_t seeded = 0;
    // A forked child inherits the parent's generator along with its state; the changed process id
    // makes it seed anew.
    if (seeded != getpid()) {
        seeded = getpid();
        std::random_device device;
        std::seed_seq seq{device(), device(), unsigned(seeded), unsigned(NowMicros())};
        rng.seed(seq);
    }
    int64_t lost = NowMicros() - start_;
    int64_t window = std::min(kCap, std::max(kFloor, 4 * lost) << (attempt - 1));
    std::this_thread::sleep_for(
        std::chrono::microseconds(std::uniform_int_distribution<int64_t>(window / 4, window)(rng)));
    // Restarted after the sleep, so that the next loss measures the next try and not this wait.
    start_ = NowMicros();
}

namespace {

// The digits of base 32 in order: A is 0, Z is 25, "0" is 26 and "5" is 31. DecodeChar must stay
// its exact inverse.
constexpr char kAlphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZ012345";

int DecodeChar(char c) {
    if (c >= 'A' && c <= 'Z') return c - 'A';
    if (c >= '0' && c <= '5') return 26 + (c - '0');
    return -1;
}

}  // namespace

// Three digits, highest first: 1055 is 1*1024 + 0*32 + 31 and gives "BA5". Values must lie in
// 0..32767; above that the first digit wraps round.
void EncodeSeq32(int value, char out[4]) {
    out[0] = kAlphabet[(value / 1024) % 32];
    out[1] = kAlphabet[(value % 1024) / 32];
    out[2] = kAlphabet[value % 32];
    out[3] = '\0';
}

int DecodeSeq32(const char *seq) {
    int v = 0;
    for (int i = 0; i < 3; ++i) {
        // A terminator is no digit either, so a short string ends here with -1 and is not read
        // past its end.
        int d = DecodeChar(seq[i]);
        if (d < 0) return -1;
        v = v * 32 + d;
    }
    return v;
}

// Keeps the first five characters and advances the last three as a number: "ABCDEAA5" holds 31 and
// becomes "ABCDEABA". The sequence does not wrap at kSeqMax but fails, and out is written on
// success only.
int16_t GetNewSeqNum(const char *current, char out[9]) {
    static const char kName[] = "GetNewSeqNum";
    if (strnlen(current, 8) < 8) return Fail(kName, 1, ZELS_ESHORTID);
    int v = DecodeSeq32(current + 5);
    if (v < 0) return Fail(kName, 2, ZELS_EBADSEQ);
    if (v + 1 > kSeqMax) return Fail(kName, 3, ZELS_EEXHAUSTED);
    memcpy(out, current, 5);
    EncodeSeq32(v + 1, out + 5);
    return ZELS_OK;
}

// The caller passes its own name and four point numbers, for the view, the collection, the search
// and the close, so that failures are traced as its own. A key that is not found is returned
// without a trace of the search; both callers add that themselves.
int16_t LookupNumbering(LDBHANDLE db, const char *key, LNOTEID *id, const char *name, const int points[4]) {
    LNOTEID viewId;
    if (LDSTATUS st = LIXFindView(db, kNumbersView, LNOTE_CLASS_VIEW, &viewId)) {
        ShowPlatformError(st, "LIXFindView");
        return Fail(name, points[0], ZELS_EPLATFORM);
    }
    CollHold coll;
    if (LDSTATUS st = LIXOpenCollection(db, viewId, 0, &coll.h)) {
        ShowPlatformError(st, "LIXOpenCollection");
        return Fail(name, points[1], ZELS_EPLATFORM);
    }
    int16_t rc = FindNoteID(coll.h, key, id);
    if (rc && rc != ZELS_ENOTFOUND) TraceFail(name, points[2]);
    if (coll.Close()) return Fail(name, points[3], rc ? rc : int16_t(ZELS_EPLATFORM));
    return rc;
}

int16_t AddNoteInSaiban(LDBHANDLE db, const char *formId) {
    static const char kName[] = "AddNoteInSaiban";
    // Every stale document under the new ID goes, so that none of them can
    // be taken for the new one.
    for (;;) {
        LNOTEID stale;
        int16_t rc = SearchNoteID(db, kNumbersView, formId, &stale);
        if (rc == ZELS_ENOTFOUND) break;
        if (rc) return Fail(kName, 1, rc);
        if (LDSTATUS st = LDBNoteDelete(db, stale, 0)) {
            ShowPlatformError(st, "LDBNoteDelete");
            TraceFail(kName, 0);
            // The search would find the same document again for ever, so a failed delete ends the
            // loop. It is traced, and the new document is still made.
            break;
        }
    }
    NoteHold note;
    if (LDSTATUS st = LDBNoteCreate(db, &note.h)) {
        ShowPlatformError(st, "LDBNoteCreate");
        return Fail(kName, 2, ZELS_EPLATFORM);
    }
    if (int16_t rc = SetNumberingItems(note.h, formId, NumberSettings{}, kName, 3)) return rc;
    if (LDSTATUS st = LDBNoteUpdate(note.h, 0)) {
        ShowPlatformError(st, "LDBNoteUpdate");
        return Fail(kName, 10, ZELS_EPLATFORM);
    }
    if (note.Close()) return Fail(kName, 11, ZELS_EPLATFORM);
    return ZELS_OK;
}

// The counter document holds the last ID given out. Each try reads it, advances it and saves it,
// and the save decides who wins: a conflict means another writer was faster, and the next try must
// start from a fresh copy.
int16_t AssignNewID(const char *key, char out[9]) {
    static const char kName[] = "AssignNewID";
    static const int points[4] = {2, 3, 4, 5};
    DbHold db;
    if (int16_t rc = OpenDataBase(ZELS_FNUM_PATH, &db.h)) return Fail(kName, 1, rc);
    LNOTEID id;
    if (int16_t rc = LookupNumbering(db.h, key, &id, kName, points)) {
        if (rc == ZELS_ENOTFOUND) TraceFail(kName, 4);
        return rc;
    }
    char next[9];
    RetryPause pause;
    for (int attempt = 1;; ++attempt) {
        // Keeps the threads of this process from competing for the same document. Declared before
        // note, so the document is closed before the turn passes on.
        auto turn = CounterTurn();
        NoteHold note;
        if (LDSTATUS st = LDBNoteOpen(db.h, id, 0, &note.h)) {
            ShowPlatformError(st, "LDBNoteOpen");
            return Fail(kName, 6, ZELS_EPLATFORM);
        }
        char current[20];
        int16_t rc = GetItemText(note.h, "_QVCurrent", current, sizeof current);
        int point = 7;
        if (!rc) {
            rc = GetNewSeqNum(current, next);
            point = 8;
        }
        if (!rc && SetItemText(note.h, "_QVCurrent", next)) {
            rc = ZELS_EPLATFORM;
            point = 9;
        }
        if (rc) return Fail(kName, point, rc);
        if (LDSTATUS st = LDBNoteUpdate(note.h, 0)) {
            // On the last attempt a conflict is no longer retried and is reported like other
            // failed saves.
            if (st == LERR_NOTE_CONFLICT && attempt < kAttempts) {
                note.CloseQuietly();
                // The turn is given up before the pause, or the other threads would have to wait
                // through it as well.
                turn.unlock();
                pause.Lost(attempt);
                continue;
            }
            ShowPlatformError(st, "LDBNoteUpdate");
            return Fail(kName, 10, ZELS_EPLATFORM);
        }
        if (note.Close()) return Fail(kName, 11, ZELS_EPLATFORM);
        break;
    }
    // The counter is saved: from here on this ID is used up, whatever follows.
    if (!strcmp(key, kFormIdKey)) {
        if (int16_t rc = AddNoteInSaiban(db.h, next)) return Fail(kName, 12, rc);
    }
    if (db.Close()) return Fail(kName, 13, ZELS_EPLATFORM);
    // Written last: if a step after the save fails, the caller gets no ID and the number stays a
    // gap. The buffer must hold 9 bytes.
    memcpy(out, next, sizeof next);
    return ZELS_OK;
}

}  // namespace zelserv

using namespace zelserv;

namespace {

int16_t NewID(const char *name, const char *key, char *out) {
    TraceStart(name);
    if (!out) return Fail(name, 1, ZELS_EARG);
    int16_t rc = AssignNewID(key, out);
    if (rc) return rc;
    Trace("ID [%s]", out);
    TraceEnd(name);
    return ZELS_OK;
}

}  // namespace

extern "C" int16_t ZELGETNEWFORMID(char *formId) {
    return Guarded([&] { return NewID("ZELGetNewFormID", kFormIdKey, formId); });
}

extern "C" int16_t ZELGETNEWLAYOUTID(char *layoutId) {
    return Guarded([&] { return NewID("ZELGetNewLayoutID", kLayoutIdKey, layoutId); });
}

// Reads the value without advancing it, so it needs neither the turn nor a retry.
extern "C" int16_t ZELGETSERVERID(char *serverId) {
    static const char kName[] = "ZELGetServerID";
    static const int points[4] = {2, 3, 5, 6};
    return Guarded([&]() -> int16_t {
        TraceStart(kName);
        if (!serverId) return Fail(kName, 0, ZELS_EARG);
        DbHold db;
        if (int16_t rc = OpenDataBase(ZELS_FNUM_PATH, &db.h)) return Fail(kName, 1, rc);
        LNOTEID id;
        if (int16_t rc = LookupNumbering(db.h, kServerIdKey, &id, kName, points)) {
            if (rc == ZELS_ENOTFOUND) TraceFail(kName, 4);
            return rc;
        }
        NoteHold note;
        if (LDSTATUS st = LDBNoteOpen(db.h, id, 0, &note.h)) {
            ShowPlatformError(st, "LDBNoteOpen");
            return Fail(kName, 7, ZELS_EPLATFORM);
        }
        char value[6];
        if (int16_t rc = GetItemText(note.h, "_QVCurrent", value, sizeof value)) return Fail(kName, 8, rc);
        if (note.Close()) return Fail(kName, 9, ZELS_EPLATFORM);
        if (db.Close()) return Fail(kName, 10, ZELS_EPLATFORM);
        // Six bytes are copied whatever the length of the ID, so the caller's buffer must have
        // room for them.
        memcpy(serverId, value, sizeof value);
        Trace("ServerID [%s]", serverId);
        TraceEnd(kName);
        return ZELS_OK;
    });
}
