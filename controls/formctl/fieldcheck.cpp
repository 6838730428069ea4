#include "fieldcheck.h"

#include <cstring>

#include "tokenfile.h"
#include "zelcommon/sjis.h"

namespace zelcform {

using zelexchange::kMaxToken;
using zelexchange::ParseDecimal;

int16_t TypeCode(const char *w) {
    // The order must follow FieldType, because the code is the index plus one: "DATE" at index 2
    // gives kDate, 3.
    static const char *const kWords[] = {"STRING", "INTEGER", "DATE", "ALPHA", "ALNUM", "DIGIT"};
    for (int i = 0; i < 6; ++i)
        if (strcmp(w, kWords[i]) == 0) return (int16_t)(i + 1);
    return 0;
}

int16_t StatusCode(const char *w) {
    if (strcmp(w, "BLANK") == 0) return kStatusBlank;
    if (strcmp(w, "ACTIVE") == 0) return kStatusActive;
    if (strcmp(w, "SAVED") == 0) return kStatusSaved;
    return kStatusNone;
}

int16_t DefaultLength(int16_t type) { return type == kInteger ? 10 : 1023; }

int16_t LengthFromItem(int16_t type, const char *item) {
    bool overflow = false;
    int32_t l = ParseDecimal(item, &overflow);
    // No value can be longer than a token.
    if (overflow || l < 0 || l > kMaxToken) return -1;
    // Comes after the range test, so a DATE record with a length item of 2000 is still invalid.
    if (type == kDate) return 14;
    if (l == 0) return DefaultLength(type);
    return (int16_t)l;
}

int16_t AccessFromItem(const char *item, int16_t status) {
    if (status == kStatusSaved) return 9;
    auto letter = [](char c) { return c == 'R' ? 0 : c == 'O' ? 1 : c == 'P' ? 2 : -1; };
    size_t n = strlen(item);
    if (n < 1 || n > 2) return 9;
    int x = letter(item[0]);
    int y = n == 2 ? letter(item[1]) : 0;
    if (x < 0 || y < 0) return 9;
    // Packs two letters into 1..9, the first varying fastest; a missing second letter counts as R.
    // "P" gives 3, "OO" gives 1 + 1 + 3 = 5 and "PP" gives 9, the same code as an unreadable item.
    return (int16_t)(1 + x + 3 * y);
}

namespace {

// Piece [from, from+len) of a date text, 0 beyond its end.
int32_t piece(const char *t, size_t n, size_t from, size_t len) {
    if (from >= n) return 0;
    char b[8] = {};
    size_t k = n - from < len ? n - from : len;
    // dateOf asks for at most 4 bytes, so b keeps its closing NUL.
    memcpy(b, t + from, k);
    return ParseDecimal(b);
}

// Splits YYYYMMDDhhmmss; parts beyond the end are 0, so "20240131" is midnight on that day.
// Anything past 14 bytes is ignored.
FieldLimit dateOf(const char *t) {
    size_t n = strnlen(t, 14);
    return {piece(t, n, 0, 4),          (int16_t)piece(t, n, 4, 2),  (int16_t)piece(t, n, 6, 2),
            (int16_t)piece(t, n, 8, 2), (int16_t)piece(t, n, 10, 2), (int16_t)piece(t, n, 12, 2)};
}

int compareDate(const FieldLimit &a, const FieldLimit &b) {
    const int64_t x[6] = {a.value, a.month, a.day, a.hour, a.minute, a.second};
    const int64_t y[6] = {b.value, b.month, b.day, b.hour, b.minute, b.second};
    for (int i = 0; i < 6; ++i)
        if (x[i] != y[i]) return x[i] < y[i] ? -1 : 1;
    return 0;
}

bool allIn(const char *v, const char *set) {
    for (const char *p = v; *p; ++p)
        if (!strchr(set, *p)) return false;
    return true;
}

const char kDigits[] = "0123456789 ";
const char kLetters[] = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ ";
const char kLettersDigits[] = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789 ";

}  // namespace

// Empty texts give the widest default range for INTEGER and 1970 to the end of 2035 for DATE. The
// other types have no range, and their limits are left untouched.
void ParseFieldRange(const char *minText, const char *maxText, FieldEntry *f) {
    std::string lo = zelcommon::sjisCutText(minText, 15), hi = zelcommon::sjisCutText(maxText, 15);
    if (f->type == kInteger) {
        f->min = {lo.empty() ? -2147483647 : ParseDecimal(lo.c_str()), 0, 0, 0, 0, 0};
        f->max = {hi.empty() ? 2147483647 : ParseDecimal(hi.c_str()), 0, 0, 0, 0, 0};
    } else if (f->type == kDate) {
        f->min = lo.empty() ? FieldLimit{1970, 1, 1, 0, 0, 0} : dateOf(lo.c_str());
        f->max = hi.empty() ? FieldLimit{2035, 12, 31, 23, 59, 59} : dateOf(hi.c_str());
    }
}

int16_t CheckFieldEditable(int16_t status, const FieldEntry &f) {
    if (status == kStatusBlank) return f.access == 3 ? RC_PROTECTED : RC_OK;
    return f.access == 9 ? RC_PROTECTED : RC_OK;
}

int16_t CheckDateRange(const char *value, const FieldEntry &f) {
    FieldLimit d = dateOf(value);
    if (compareDate(d, f.max) > 0) return RC_DATE_AFTER;
    if (compareDate(d, f.min) < 0) return RC_DATE_BEFORE;
    return RC_OK;
}

int16_t CheckFieldValue(const char *v, const FieldEntry &f) {
    switch (f.type) {
    case kAlpha:
        if (!allIn(v, kLetters)) return RC_ALPHA;
        break;
    case kAlnum:
        if (!allIn(v, kLettersDigits)) return RC_ALNUM;
        break;
    case kDigit:
        if (!allIn(v, kDigits)) return RC_CHARS;
        break;
    case kInteger: {
        if (!allIn(v, "0123456789 +-")) return RC_CHARS;
        bool overflow = false;
        int32_t n = ParseDecimal(v, &overflow);
        if (overflow) return n > 0 ? RC_INT_ABOVE : RC_INT_BELOW;
        if (n > f.max.value) return RC_INT_ABOVE;
        if (n < f.min.value) return RC_INT_BELOW;
        break;
    }
    case kDate: {
        if (!allIn(v, kDigits)) return RC_CHARS;
        int16_t r = CheckDateRange(v, f);
        if (r) return r;
        if (strlen(v) != 14) return RC_DATE_LENGTH;
        break;
    }
    default:
        // A STRING value takes any byte, but the one-byte value that the
        // result writes for an unchanged element would read as no change.
        if (strcmp(v, zelexchange::kUnchangedToken) == 0) return RC_CHARS;
        break;
    }
    size_t len = strlen(v);
    if (f.length == DefaultLength(f.type)) {
        if (len > (size_t)f.length) return RC_TOO_LONG;
    } else if (len != (size_t)f.length) {
        return RC_FIXED_LENGTH;
    }
    return RC_OK;
}

}  // namespace zelcform
