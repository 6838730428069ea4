// The rich-text body: style records, paragraphs, label runs and field records.
#include "zelgen_int.h"

#include <cstring>

namespace zelgen {

// The whole size is checked before writing, and cursor_ moves only on success, so a refused record
// adds nothing to Used(). The sum is 64-bit because a large tailLen could wrap a 32-bit one.
int16_t BodyWriter::Record(uint16_t type, const void *record, const void *tail, uint32_t tailLen) {
    uint16_t fixed = OSStructLength(type);
    if (!fixed || uint64_t(fixed) + tailLen > Room()) return ZELG_EFORM;
    void *at = cursor_;
    if (OSStructWrite(type, record, &at) != LNOERROR) return ZELG_EFORM;
    cursor_ = static_cast<uint8_t *>(at);
    if (tailLen) {
        memcpy(cursor_, tail, tailLen);
        cursor_ += tailLen;
    }
    return ZELG_OK;
}

int16_t BodyWriter::AlignEven() {
    if (Used() % 2 == 0) return ZELG_OK;
    if (Room() < 1) return ZELG_EFORM;
    *cursor_++ = 0;
    return ZELG_OK;
}

int16_t FormField::WriteLabel(BodyWriter &body) const {
    if (!label_[0]) return ZELG_OK;
    char text[kTextBuffer + 1];
    uint32_t n = Translate(label_, text);
    // An empty label has already returned, so 0 here means untranslatable text. The colon and
    // blank must fit too; no NUL is needed after them, since the length is passed along.
    if (n == 0 || n + 2 > kTextBuffer) return ZELG_EFORM;
    memcpy(text + n, ": ", 2);
    n += 2;
    LRECTEXTRUN run{};
    run.signature = 0xFF85;
    // Leaves out the pad byte that AlignEven may add: "Age: " gives 8 + 5 = 13, though the run
    // takes up 14 bytes.
    run.length = uint16_t(OSStructLength(LREC_TEXTRUN) + n);
    run.font = LFONT{1, 0, 0, 10};
    if (int16_t st = body.Record(LREC_TEXTRUN, &run, text, n)) return st;
    return body.AlignEven();
}

int16_t FormField::WriteField(BodyWriter &body, uint16_t dataType) const {
    uint16_t nameLen = uint16_t(strlen(name_));
    LRECFIELD f{};
    f.signature = 0xFF8A;
    // Counts the pad byte, unlike a text run: the name AGE gives 36 + 3 = 39, rounded up to 40,
    // while nameLength keeps the bare 3.
    f.length = uint16_t((OSStructLength(LREC_FIELD) + nameLen + 1u) & ~1u);
    f.flags = 2;
    f.dataType = dataType;
    f.font = LFONT{0, 0, 0, 10};
    f.nameLength = nameLen;
    if (int16_t st = body.Record(LREC_FIELD, &f, name_, nameLen)) return st;
    return body.AlignEven();
}

// UnsupportedField inherits this, so a field of an unsupported type shows its label but gets no
// input field.
int16_t FormField::Write(BodyWriter &body) const { return WriteLabel(body); }

int16_t StringField::Write(BodyWriter &body) const {
    if (int16_t st = WriteLabel(body)) return st;
    return WriteField(body, LTYPE_TEXT);
}

int16_t IntegerField::Write(BodyWriter &body) const {
    if (int16_t st = WriteLabel(body)) return st;
    return WriteField(body, LTYPE_NUMBER);
}

int16_t DateField::Write(BodyWriter &body) const {
    if (int16_t st = WriteLabel(body)) return st;
    return WriteField(body, LTYPE_TIME);
}

// The stand-in's seeded bodies open with the same two records
// (platform/ledra/seed.cpp, BuildBody, which says why it is a copy).
int16_t WriteBody(const FieldList &list, BodyWriter &body) {
    LRECSTYLEDEF def{};
    def.signature = 0xFF82;
    def.length = OSStructLength(LREC_STYLEDEF);
    def.styleId = 1;
    def.leftMargin = 1440;
    def.firstLineLeftMargin = 1440;
    def.tabs[0] = 720;
    if (int16_t st = body.Record(LREC_STYLEDEF, &def)) return st;
    // The final 1 refers to the styleId defined above, so the two must change together.
    LRECSTYLEREF ref{0x83, uint8_t(OSStructLength(LREC_STYLEREF)), 1};
    if (int16_t st = body.Record(LREC_STYLEREF, &ref)) return st;
    for (size_t i = 0; i < list.Size(); ++i) {
        LRECPARAGRAPH para{0x81, uint8_t(OSStructLength(LREC_PARAGRAPH))};
        if (int16_t st = body.Record(LREC_PARAGRAPH, &para)) return st;
        if (int16_t st = list.At(i)->Write(body)) return st;
        // Keeps the next paragraph record at an even offset even if a Write ends on an odd one.
        if (int16_t st = body.AlignEven()) return st;
    }
    return ZELG_OK;
}

}  // namespace zelgen
