// Field objects, the type factory and the owning list.
#include "zelgen_int.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>

#include "zelcommon/sjis.h"

namespace zelgen {

// Turns designer records into field objects and keeps them in a doubly linked list. BuildFieldList
// drives the work: CreateField picks a class from the type keyword, that object's Setup copies and
// checks the record, and Append hands it to the list, which then owns it. An array record yields
// one object per occurrence. Setup passes on the first nonzero status, and a field whose Setup
// failed is not appended. Index access goes through a cached position in the list.
void CopyPadded(char *dst, size_t dstSize, const char *src, size_t n) {
    // Zeroing first and capping n at dstSize - 1 leaves a terminator even when src has none, so a
    // full 16-byte field needs a 17-byte dst to keep its last character.
    memset(dst, 0, dstSize);
    if (n >= dstSize) n = dstSize - 1;
    memcpy(dst, src, n);
    // Trims from the end only: "A B  " becomes "A B".
    for (size_t i = n; i > 0 && (dst[i - 1] == ' ' || dst[i - 1] == '\0'); --i) dst[i - 1] = '\0';
}

// ---------------------------------------------------------------- setup

int16_t FormField::Setup(const FmdFieldDef &record, int occurrence) {
    CopyPadded(label_, sizeof label_, record.szComment, sizeof record.szComment);
    CopyPadded(name_, sizeof name_, record.szFieldName, sizeof record.szFieldName);
    if (occurrence < 1) return ZELG_OK;
    // Cut on a character boundary before the suffix is added, so a long label cannot crowd the
    // suffix out.
    label_[zelcommon::sjisCutLength(label_, 56)] = '\0';
    char name[16];
    zelcommon::arrayFieldName(name_, sizeof name_, occurrence, name);
    snprintf(name_, sizeof name_, "%s", name);
    size_t n = strlen(label_);
    // Counts from zero without padding: occurrence 11 of "Amount" gives "Amount_10".
    snprintf(label_ + n, sizeof label_ - n, "_%d", occurrence - 1);
    return ZELG_OK;
}

namespace {
// Text types: width 0..limit, 0 meaning the limit.
int16_t TakeWidth(int16_t width, int16_t limit, int16_t &maxLen) {
    // A refused width leaves maxLen as it was; width 0 with limit 9 stores 9.
    if (width < 0 || width > limit) return ZELG_EARG;
    maxLen = width ? width : limit;
    return ZELG_OK;
}

// An INTEGER bound as the designer writes it: at most a sign and nine digits.
// Read as atol reads it; empty reads as 0.
int16_t TakeBound(const char (&field)[16], int32_t &value) {
    char text[17];
    CopyPadded(text, sizeof text, field, sizeof field);
    // Ten characters at most keep strtoll from overflowing. "1234567890" passes this test and is
    // refused by the range test below.
    if (strlen(text) > 10) return ZELG_EARG;
    long long v = strtoll(text, nullptr, 10);
    if (v < -kIntegerLimit || v > kIntegerLimit) return ZELG_EARG;
    value = int32_t(v);
    return ZELG_OK;
}

// Only the length is checked, 15 bytes at most; the text is not parsed as a date.
int16_t TakeDate(const char (&field)[16], char (&out)[17]) {
    CopyPadded(out, sizeof out, field, sizeof field);
    return strlen(out) > 15 ? ZELG_EARG : ZELG_OK;
}
}  // namespace

int16_t StringField::Setup(const FmdFieldDef &record, int occurrence) {
    if (int16_t st = FormField::Setup(record, occurrence)) return st;
    return TakeWidth(record.sWidth, 1023, maxLen_);
}

int16_t IntegerField::Setup(const FmdFieldDef &record, int occurrence) {
    if (int16_t st = FormField::Setup(record, occurrence)) return st;
    if (int16_t st = TakeWidth(record.sWidth, 9, maxLen_)) return st;
    if (int16_t st = TakeBound(record.szFromValue, lowBound_)) return st;
    return TakeBound(record.szToValue, highBound_);
}

// sWidth plays no part for dates.
int16_t DateField::Setup(const FmdFieldDef &record, int occurrence) {
    if (int16_t st = FormField::Setup(record, occurrence)) return st;
    if (int16_t st = TakeDate(record.szFromValue, fromDate_)) return st;
    return TakeDate(record.szToValue, toDate_);
}

// ---------------------------------------------------------------- factory

std::unique_ptr<FormField> CreateField(const FmdFieldDef &record) {
    char type[17];
    CopyPadded(type, sizeof type, record.szType, sizeof record.szType);
    FormField *f;
    if (!strcmp(type, "STRING")) f = new (std::nothrow) StringField;
    else if (!strcmp(type, "INTEGER")) f = new (std::nothrow) IntegerField;
    else if (!strcmp(type, "ALPHA")) f = new (std::nothrow) AlphaField;
    else if (!strcmp(type, "ALNUM")) f = new (std::nothrow) AlnumField;
    else if (!strcmp(type, "DIGIT")) f = new (std::nothrow) DigitField;
    else if (!strcmp(type, "DATE")) f = new (std::nothrow) DateField;
    else f = new (std::nothrow) UnsupportedField;
    // Null means the allocation failed. An unknown keyword gives an UnsupportedField instead, so
    // the caller can tell the two apart.
    return std::unique_ptr<FormField>(f);
}

// ---------------------------------------------------------------- list

void FieldList::Append(std::unique_ptr<FormField> field) {
    // The list owns the object from here until Clear deletes it; field must not be null. The
    // cached place stays valid because existing indexes do not shift.
    FormField *f = field.release();
    f->prev_ = tail_;
    f->next_ = nullptr;
    if (tail_) tail_->next_ = f;
    else head_ = f;
    tail_ = f;
    ++size_;
}

void FieldList::Clear() {
    for (FormField *f = head_; f;) {
        FormField *next = f->next_;
        delete f;
        f = next;
    }
    // cur_ must be reset as well, or At would start from a deleted object.
    head_ = tail_ = cur_ = nullptr;
    size_ = curIndex_ = 0;
}

// Moves cur_ and curIndex_ although it is const, so threads must not call it on one list at the
// same time.
const FormField *FieldList::At(size_t i) const {
    if (i >= size_) return nullptr;
    if (!cur_) {
        cur_ = head_;
        curIndex_ = 0;
    }
    // Start from whichever of head, tail and the cached place is nearest.
    size_t fromCur = i > curIndex_ ? i - curIndex_ : curIndex_ - i;
    // With seven fields and the cache at 2, index 5 is three steps from the cache but one from the
    // tail, so the walk starts at 6. A tie keeps the cache.
    if (i < fromCur) {
        cur_ = head_;
        curIndex_ = 0;
    } else if (size_ - 1 - i < fromCur) {
        cur_ = tail_;
        curIndex_ = size_ - 1;
    }
    while (curIndex_ < i) cur_ = cur_->next_, ++curIndex_;
    while (curIndex_ > i) cur_ = cur_->prev_, --curIndex_;
    return cur_;
}

// Stops at the first bad record. Fields appended before it stay in the list, so callers must go by
// the status.
int16_t BuildFieldList(int n, const FmdFieldDef *records, FieldList &list) {
    for (int r = 0; r < n; ++r) {
        const FmdFieldDef &rec = records[r];
        std::unique_ptr<FormField> f = CreateField(rec);
        if (!f) return ZELG_ENOMEM;
        if (!f->IsSupported()) return ZELG_EARG;
        if (rec.sArraySize < 1 || rec.sArraySize > 99) return ZELG_EARG;
        if (rec.sArraySize == 1) {
            if (int16_t st = f->Setup(rec, 0)) return st;
            list.Append(std::move(f));
            continue;
        }
        for (int k = 1; k <= rec.sArraySize; ++k) {
            // The object made above serves occurrence 1. Append has taken it by the next round, so
            // each later occurrence needs a new one.
            if (k > 1 && !(f = CreateField(rec))) return ZELG_ENOMEM;
            if (int16_t st = f->Setup(rec, k)) return st;
            list.Append(std::move(f));
        }
    }
    return ZELG_OK;
}

}  // namespace zelgen
