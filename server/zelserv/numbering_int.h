// Form IDs, layout IDs and form numbers: the steps behind the exports,
// visible to white-box tests.
#ifndef ZELSERV_NUMBERING_INT_H
#define ZELSERV_NUMBERING_INT_H

#include "zelserv_int.h"

#include <cstdint>
#include <mutex>
#include <string>

namespace zelserv {

constexpr char kNumbersView[] = "$QVFormNumbers";
constexpr char kServerIdKey[] = "99999999S";
constexpr char kFormIdKey[] = "99999999F";
constexpr char kLayoutIdKey[] = "99999999L";

// Save attempts of one request before a conflict is final.
constexpr int kAttempts = 3;

// Between the attempts of one request: after a lost attempt, a random wait
// that grows with the attempts and with the time the lost attempt took (the
// busier the counter, the longer), so that requests that collided spread out
// instead of colliding again.
class RetryPause {
public:
    RetryPause();
    void Lost(int attempt);  // attempt (from 1) lost; waits, then times the next
private:
    int64_t start_;
};

// One attempt at a counter document, from opening it to its save: the
// threads of one process take turns, so that they never lose a save to each
// other (they share the library's one connection and lock, which stretch an
// attempt that overlaps others); other processes still meet the save
// conflict.  Released before a pause; a request made inside the attempt (by
// an update hook of the tests) takes its turn inside it.
std::unique_lock<std::recursive_mutex> CounterTurn();

// ---- IDs: 5-character prefix + 3 base-32 digits ----
constexpr int kSeqMax = 0x7FFF;
// value 0..kSeqMax -> 3 characters and a NUL.
void EncodeSeq32(int value, char out[4]);
// 3 characters -> 0..kSeqMax, or -1 when any character is not a digit.
int DecodeSeq32(const char *seq);
// The ID after current: 0, 9 (shorter than 8), 10 (not base 32), 8 (exhausted).
int16_t GetNewSeqNum(const char *current, char out[9]);
// Advances the counter document key and copies the new ID to out.
int16_t AssignNewID(const char *key, char out[9]);
// Replaces any numbering document of formId by an empty one.
int16_t AddNoteInSaiban(LDBHANDLE db, const char *formId);

// Looks key up in "$QVFormNumbers": find view, open collection, lookup,
// close collection.  points[] are the caller's trace numbers of those four
// steps; "not found" (4) is left for the caller to trace.
int16_t LookupNumbering(LDBHANDLE db, const char *key, LNOTEID *id, const char *name, const int points[4]);

// ---- form numbers ----
struct NumberSettings {
    char format[20] = "";
    char from[11] = "";
    char to[11] = "";
    char insertPos[3] = "";
};

// A built pattern: head (prefix, server ID), one zero- or blank-padded
// decimal field, tail.  text() is the pattern as callers receive it
// ("A-SRV01%05ld"): exactly one '%'.
struct NumberPattern {
    std::string head;
    std::string conversion;  // as written in the format: "%05ld"
    int width = 0;
    char pad = '0';
    std::string tail;
    std::string text() const { return head + conversion + tail; }
};

constexpr size_t kNumberMax = 19;  // longest pattern or number

// 0, or 5 when the format is not prefix + "%[0]WIDTHld" + suffix, when a '%'
// appears anywhere else (server ID included), when the position is not
// "0", "1" or "2", or when the pattern passes kNumberMax.
int16_t BuildNumberFormat(const char *format, const char *insertPos, const char *serverId, NumberPattern *out);
// Value of the number field of last, found by position: 0 or 5.
int16_t ParseCurrentNumber(const char *last, const NumberPattern &pattern, int64_t *value);
// The number for value into out[20]; false when it would pass kNumberMax.
bool FormatNumber(const NumberPattern &pattern, int64_t value, char out[20]);
// Next single number after last ("" before the first): 0 or 5.
int16_t CreateNewFormNumber(const NumberSettings &s, const char *serverId, const char *last, char out[20]);
// Next block of count values: the pattern, first and last value, and the
// formatted last value for "_QVCurrent".  0, 5, or 8 past To.
int16_t CreateNewFormNumberExt(const NumberSettings &s, const char *serverId, const char *last, int32_t count,
                               char pattern[20], int32_t *first, int32_t *lastValue, char current[20]);
// Creates the numbering document of formId with the given settings.
int16_t AddNoteInSaiban2(LDBHANDLE db, const char *formId, const NumberSettings &s, LNOTEID *id);
// Writes the seven items of a new numbering document (form ID, empty current
// number, the settings, empty server ID).  A failure traces name(point), the
// point counting up from firstPoint item by item, and leaves the note open.
int16_t SetNumberingItems(LNOTEHANDLE note, const char *formId, const NumberSettings &s, const char *name,
                          int firstPoint);

}  // namespace zelserv

#endif
