// Field definitions and the checks every assigned value passes.
#ifndef QUORVANE_FORMCTL_FIELDCHECK_H
#define QUORVANE_FORMCTL_FIELDCHECK_H

#include <cstdint>
#include <string>

namespace zelcform {

constexpr int kMaxFields = 100;
constexpr int kMaxElements = 50;

enum FieldType : int16_t { kString = 1, kInteger = 2, kDate = 3, kAlpha = 4, kAlnum = 5, kDigit = 6 };
enum FormStatus : int16_t { kStatusNone = 0, kStatusBlank = 1, kStatusActive = 2, kStatusSaved = 3 };

// Result codes left in TQRC.
enum : int16_t {
    RC_OK = 0,
    RC_ALPHA = 1,
    RC_ALNUM = 2,
    RC_CHARS = 3,
    RC_INT_ABOVE = 4,
    RC_INT_BELOW = 5,
    RC_TOO_LONG = 6,
    RC_DATE_AFTER = 7,
    RC_DATE_BEFORE = 8,
    RC_DATE_LENGTH = 9,
    RC_DOC_ACTION = 10,
    RC_DOC_EMPTY = 11,
    RC_DOC_NODEL = 12,
    RC_READONLY = 13,
    RC_NO_FIELDNAME = 14,
    RC_INDEX = 15,
    RC_PROTECTED = 16,
    RC_REQUIRED = 17,
    RC_NO_FIELD = 18,
    RC_NO_ADD = 19,
    RC_DOCS_FULL = 21,
    RC_FIXED_LENGTH = 22,
    RC_WRITE = 23,
    RC_FINISH_VALUE = 24,
    RC_CANCELLED = -1,
    RC_UNFIT_TEXT = 22003  // a document or route text the exchange file cannot carry
};

struct FieldLimit {
    int32_t value;  // INTEGER limit, or the DATE year
    int16_t month, day, hour, minute, second;
};
struct FieldEntry {
    int16_t arraySize;
    int16_t type;
    int16_t length;
    FieldLimit min;
    FieldLimit max;
    int16_t access;
    uint8_t changed[kMaxElements];
};

// Type word to code, 0 when not a type word.
int16_t TypeCode(const char *word);
// Form status word to 1..3, 0 for anything else.
int16_t StatusCode(const char *word);
// The type's default length: 10 for INTEGER, 1023 otherwise.
int16_t DefaultLength(int16_t type);
// The length item of a field record; DATE is always 14. -1 for an item
// outside 0..1023, which makes the record invalid.
int16_t LengthFromItem(int16_t type, const char *item);
// The access item; a SAVED form makes every field 9.
int16_t AccessFromItem(const char *item, int16_t status);
void ParseFieldRange(const char *minText, const char *maxText, FieldEntry *field);

int16_t CheckFieldEditable(int16_t status, const FieldEntry &field);
int16_t CheckDateRange(const char *value, const FieldEntry &field);
// Type, range and length checks of a new value (protection is checked apart).
int16_t CheckFieldValue(const char *value, const FieldEntry &field);

}  // namespace zelcform

#endif
