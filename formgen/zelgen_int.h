// ZELGEN internals: field objects, their owning list, the body writer and the
// definitions-database helpers.
#ifndef ZELGEN_INT_H
#define ZELGEN_INT_H

#include "fmdrec.h"
#include "ledra.h"
#include "zelgen.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <new>

namespace zelgen {

constexpr uint32_t kBodySize = 64000;         // body buffer of one generation
constexpr uint32_t kTextBuffer = 1024;        // translated names and labels
constexpr size_t kMaxServer = 256;            // translated server name
constexpr size_t kMaxPath = 255;              // database path (or ZELDEFS)
constexpr int32_t kIntegerLimit = 999999999;  // largest INTEGER bound the designer produces

// Zeroes dst[0..dstSize), copies n bytes of src (n < dstSize) and turns the
// trailing blanks into NUL.
void CopyPadded(char *dst, size_t dstSize, const char *src, size_t n);

// The body being built: a fixed buffer and a write cursor.
class BodyWriter {
public:
    BodyWriter(void *start, uint32_t size) : start_(static_cast<uint8_t *>(start)), cursor_(start_), size_(size) {}
    uint32_t Used() const { return uint32_t(cursor_ - start_); }
    uint32_t Room() const { return size_ - Used(); }
    const uint8_t *Data() const { return start_; }
    // Writes a record of the type and tailLen bytes after it; 2 when the
    // whole of it does not fit.
    int16_t Record(uint16_t type, const void *record, const void *tail = nullptr, uint32_t tailLen = 0);
    // Skips one (zero) byte when the used length is odd.
    int16_t AlignEven();

private:
    uint8_t *start_;
    uint8_t *cursor_;
    uint32_t size_;
};

// One input field of the form, or the label of an unsupported type.
class FormField {
public:
    // Takes label and name from the record; occurrence k >= 1 adds the suffix
    // of slot k of an array.  0 or a status.
    virtual int16_t Setup(const FmdFieldDef &record, int occurrence);
    // Appends the field to the body: 0 or 2.
    virtual int16_t Write(BodyWriter &body) const;
    virtual int IsSupported() const { return 1; }
    virtual ~FormField() = default;

    const char *Label() const { return label_; }
    const char *Name() const { return name_; }
    int16_t MaxLen() const { return maxLen_; }

protected:
    // The label as a text run (nothing when it is empty).
    int16_t WriteLabel(BodyWriter &body) const;
    // The input field record of dataType, followed by the name.
    int16_t WriteField(BodyWriter &body, uint16_t dataType) const;

    char label_[61] = {};
    char name_[17] = {};
    int16_t maxLen_ = 0;

private:
    FormField *prev_ = nullptr;
    FormField *next_ = nullptr;
    friend class FieldList;
};

class StringField : public FormField {
public:
    int16_t Setup(const FmdFieldDef &record, int occurrence) override;
    int16_t Write(BodyWriter &body) const override;
};
class AlphaField : public StringField {};
class AlnumField : public StringField {};
class DigitField : public StringField {};

class IntegerField : public FormField {
public:
    int16_t Setup(const FmdFieldDef &record, int occurrence) override;
    int16_t Write(BodyWriter &body) const override;
    int32_t LowBound() const { return lowBound_; }
    int32_t HighBound() const { return highBound_; }

private:
    int32_t lowBound_ = 0, highBound_ = 0;
};

class DateField : public FormField {
public:
    int16_t Setup(const FmdFieldDef &record, int occurrence) override;
    int16_t Write(BodyWriter &body) const override;
    const char *FromDate() const { return fromDate_; }
    const char *ToDate() const { return toDate_; }

private:
    char fromDate_[17] = {}, toDate_[17] = {};
};

class UnsupportedField : public FormField {
public:
    int IsSupported() const override { return 0; }
};

// The object for the record's type keyword; nullptr when out of memory.
std::unique_ptr<FormField> CreateField(const FmdFieldDef &record);

// Owning doubly linked list of field objects, walked by index through a
// cached position.
class FieldList {
public:
    FieldList() = default;
    ~FieldList() { Clear(); }
    FieldList(const FieldList &) = delete;
    FieldList &operator=(const FieldList &) = delete;

    void Append(std::unique_ptr<FormField> field);
    void Clear();
    size_t Size() const { return size_; }
    // Object i (from 0), nullptr past the end.
    const FormField *At(size_t i) const;

private:
    FormField *head_ = nullptr, *tail_ = nullptr;
    size_t size_ = 0;
    mutable FormField *cur_ = nullptr;
    mutable size_t curIndex_ = 0;
};

// One object per occurrence of each of the n records, in order.  0, 3 or 6.
int16_t BuildFieldList(int n, const FmdFieldDef *records, FieldList &list);

// Style definition and reference, then per object a paragraph and the
// object's Write.  0 or 2.
int16_t WriteBody(const FieldList &list, BodyWriter &body);

// ---- definitions database ----
// Translates a NUL-terminated native text into out (kTextBuffer + 1 bytes,
// NUL-terminated); 0 for empty or untranslatable text.
uint32_t Translate(const char *text, char *out);
// Opens the definitions database of server: 0, 6 (unusable server name) or 1.
int16_t OpenDefinitions(const char *server, LDBHANDLE *db);

// The body size of a generation that first fails to get kBodySize bytes.
constexpr uint32_t FallbackBodySize() { return kBodySize / 2; }

// Builds and saves the form from a built list; with overwrite an existing
// form of the name is deleted once the new one is saved.  A ZELG_ status or a
// platform status.
int16_t GenerateLedraForm(const char *server, const char *formName, const FieldList &list, bool overwrite);

// Runs an export's body; running out of memory anywhere in it gives
// ZELG_ENOMEM.
template <class F>
int16_t Guarded(F body) {
    try {
        return body();
    } catch (const std::bad_alloc &) {
        return ZELG_ENOMEM;
    }
}

}  // namespace zelgen

#endif
