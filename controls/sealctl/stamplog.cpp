/*
 * Reads the log section of the exchange file into a table and draws a round stamp in three bands:
 * an action above, a date in the middle and a name below. LoadLogEntries replaces the table in the
 * library state, and PaintInkan looks an entry up there by the control's number, so a numbered
 * stamp shows its texts only after a successful load. Without a number the stamp is a blank
 * approval with today's date. Names are Shift-JIS, so their lengths are counted in bytes but must
 * not end inside a character.
 */
#include "stamplog.h"

#include <cstdio>
#include <cstring>
#include <ctime>

#include "sections.h"
#include "tokenfile.h"
#include "zelcommon/sjis.h"

namespace zelcseal {

using zelexchange::IsTag;
using zelexchange::ParseDecimal;
using zelexchange::TokenFile;

// Unknown codes give an empty text, never a null pointer.
const char *ErrorText(int err) {
    switch (err) {
    case ERR_FORMAT: return "ZEL7005E Format of temporary file invalid.";
    case ERR_OPEN: return "ZEL7007E Cannot open temporary file.";
    default: return "";
    }
}

// Created on first use and never deleted, so it stays valid even while the process shuts down.
StampLibraryState &Lib() {
    static StampLibraryState *s = new StampLibraryState();
    return *s;
}

namespace {

constexpr int32_t kMaxLog = 0x7FFF;  // entry numbers are 16-bit

constexpr int kLogItems = 11;  // items of a "91" record

// Tests from left to right, so a shorter token is not read past its NUL.
bool isHeaderTag(const char *t) { return t[0] == 'A' && t[1] >= 'A' && t[1] <= 'F' && t[2] == 0; }

// The count and items of a record: items 1 to 11 into item[1..11] (missing
// ones empty), the rest skipped. False when the count is not a count.
bool readItems(TokenFile &rd, std::string *item) {
    bool overflow = false;
    int32_t count = ParseDecimal(rd.next(), &overflow);
    if (overflow || count < 0) return false;
    // Stops at the end of the file, so an oversized count cannot keep the loop going.
    for (int32_t i = 1; i <= count && !rd.atEnd(); ++i) {
        const char *t = rd.next();
        // With a count of 13, tokens 12 and 13 are read but dropped, which leaves the reader at
        // the next record. The array needs 12 places, as place 0 is unused.
        if (i <= kLogItems) item[i] = t;
    }
    return !rd.failed();
}

// An unlisted code becomes 0, and PaintInkan then draws no action text.
int16_t actionCode(const char *item) {
    static const struct {
        const char *text;
        int16_t code;
    } kCodes[] = {{"0001", 1}, {"0002", 2}, {"0003", 3}, {"0007", 7}, {"0008", 8}};
    for (auto &c : kCodes)
        if (IsTag(item, c.text)) return c.code;
    return 0;
}

}  // namespace

// Returns 0 or an error code. If the file cannot be opened, the old entries stay; after a format
// error the table is empty. logLoaded is set on success only.
int16_t LoadLogEntries(StampLibraryState &lib) {
    TokenFile rd;
    rd.setTextMode(true);
    if (lib.path.empty() || !rd.openRead(lib.path.c_str())) return ERR_OPEN;
    lib.entries.clear();
    // "AB" among the header records, in whatever order they stand.
    int32_t logOffset = 0;
    // A header record is three tokens: tag, one that is skipped, and offset. The first token that
    // is no header tag ends the search.
    for (;;) {
        const char *tag = rd.next();
        if (!isHeaderTag(tag)) break;
        bool log = IsTag(tag, "AB");
        rd.next();
        int32_t off = ParseDecimal(rd.next());
        if (log) {
            logOffset = off;
            break;
        }
    }
    // No "AB" record, or an offset of 0, means there is no log. That is a success with an empty
    // table.
    if (logOffset <= 0) {
        lib.logLoaded = true;
        return 0;
    }
    rd.seekTo(logOffset);
    if (!IsTag(rd.next(), "90")) return ERR_FORMAT;
    rd.next();
    bool overflow = false;
    int32_t m = ParseDecimal(rd.next(), &overflow);
    // Checked before the table is allocated, so a damaged count cannot ask for a huge or negative
    // size.
    if (overflow || m < 0 || m > kMaxLog) return ERR_FORMAT;
    std::vector<InkanEntry> table((size_t)m);
    // Kept apart because m shrinks in the loop. With five records, two of them marked "R", all
    // five are read while m falls to 3.
    const int32_t records = m;
    int32_t j = 0;
    for (int32_t k = 0; k < records && !rd.atEnd(); ++k) {
        // Every record is read by its own count, so that none throws the
        // next out of step; a record of another kind leaves its entry empty.
        const bool entry = IsTag(rd.next(), "91");
        std::string item[kLogItems + 1];
        if (!readItems(rd, item)) return ERR_FORMAT;
        if (!entry) {
            ++j;
            continue;
        }
        if (item[2] == "R") {
            // The entry is dropped without moving j, so the following ones close up and numbers
            // count the remaining entries.
            --m;
            continue;
        }
        InkanEntry &e = table[(size_t)j++];
        e.date = zelcommon::sjisCutText(item[3].c_str(), 14);
        e.action = actionCode(item[4].c_str());
        const std::string &person = item[5], &preferred = item[7], &deputy = item[8], &deputyPreferred = item[10];
        // A deputy's name takes the place of the person's, and in both cases the preferred form
        // wins if it is not empty.
        if (!deputy.empty()) {
            e.deputy = 1;
            e.name = zelcommon::sjisCutText((deputyPreferred.empty() ? deputy : deputyPreferred).c_str(), 127);
        } else {
            e.name = zelcommon::sjisCutText((preferred.empty() ? person : preferred).c_str(), 127);
        }
    }
    if (rd.failed()) return ERR_FORMAT;
    // Cuts off the places freed by dropped records. If the file ended early, the entries not
    // reached stay empty.
    table.resize((size_t)m);
    lib.entries = std::move(table);
    lib.logLoaded = true;
    return 0;
}

static bool isTrail(unsigned char c) { return c >= 0x40 && c <= 0xFC && c != 0x7F; }

// Kind of the n-th byte, counted from 1: 0 single, 1 lead, 2 trail; also 0 when n is outside the
// text. It has to scan from the start, since a trail byte can look like a lead: 0x81 0x81 0x41
// gives 1, 2, 0.
int SjisByteKind(const char *text, int n) {
    if (n < 1 || (size_t)n > strlen(text)) return 0;
    int kind = 0;
    for (int i = 0; i < n; ++i) {
        unsigned char c = (unsigned char)text[i];
        if (kind == 1 && isTrail(c)) kind = 2;
        else kind = zelcommon::isSjisLead(c) ? 1 : 0;
    }
    return kind;
}

// Bytes of the name up to the first blank, single or double-byte, and at most 8: "Sato Jiro" gives
// 4. If the eighth byte is the first half of a character, the result is 7, so that the character
// is left out whole.
int ShownNameLength(const char *name) {
    // Character by character: a trail byte 0x81 is no start of a blank.
    for (int p = 0; p <= 8;) {
        unsigned char c = (unsigned char)name[p], next = c ? (unsigned char)name[p + 1] : 0;
        if (c == 0 || c == 0x20 || (c == 0x81 && next == 0x40)) return p;
        p += zelcommon::isSjisLead(c) && isTrail(next) ? 2 : 1;
    }
    return SjisByteKind(name, 8) == 1 ? 7 : 8;
}

namespace {

// The pieces of a log date, each two characters: year without century,
// month and day, right-aligned like "%2s".
std::string sealDate(const std::string &date) {
    // "19990615" becomes "99.06.15". A date that ends early yields blanks for what is missing, and
    // the test on the size keeps substr from throwing.
    auto part = [&](size_t from) {
        std::string s = from < date.size() ? date.substr(from, 2) : std::string();
        return std::string(2 - s.size(), ' ') + s;
    };
    return part(2) + "." + part(4) + "." + part(6);
}

std::string today() {
    time_t now = time(nullptr);
    struct tm lt;
    localtime_r(&now, &lt);
    char buf[16];
    snprintf(buf, sizeof buf, "%02d.%02d.%02d", (lt.tm_year + 1900) % 100, lt.tm_mon + 1, lt.tm_mday);
    return buf;
}

// A negative n draws the whole string, otherwise the first n bytes.
void text(CCHDC hdc, int32_t x, int32_t y, const std::string &s, int n = -1) {
    CcTextOut(hdc, x, y, s.c_str(), n < 0 ? (int32_t)s.size() : n);
}

}  // namespace

void PaintInkan(StampLibraryState &lib, const StampData *d, CCHDC hdc, CCHWND hwnd) {
    CCRECT rc{0, 0, 0, 0};
    CcGetClientRect(hwnd, &rc);
    const int32_t left = 0, top = 0, right = rc.right - rc.left, bottom = rc.bottom - rc.top;
    const int32_t W = right, H = bottom, cx = W / 2, cy = H / 2;
    int32_t dia;
    // The circle takes the shorter side as its diameter and is centred along the longer one.
    if (H < W) {
        CcEllipse(hdc, left + (W - H) / 2, top, right - (W - H) / 2, bottom);
        dia = H;
    } else {
        CcEllipse(hdc, left, top + (H - W) / 2, right, bottom - (H - W) / 2);
        dia = W;
    }
    // The lines run a third of the radius above and below the centre, where half the chord is
    // about 0.943 r, so they end close to the outline. For 90 by 60: r = 30, t = 10, g = 28, with
    // lines at y = 20 and 40 from x = 17 to 73.
    const int32_t r = dia / 2, g = (int32_t)(r * 0.954), t = r / 3;
    CcMoveTo(hdc, cx - g, cy + t);
    CcLineTo(hdc, cx + g, cy + t);
    CcMoveTo(hdc, cx - g, cy - t);
    CcLineTo(hdc, cx + g, cy - t);

    std::vector<CCHGDI> made;
    // Selects a font of the given width and returns the object selected before. The first call
    // thus yields the original font. The width also stays in lib.font, where later code reads it.
    auto useFont = [&](int32_t width) {
        lib.font.height = (int16_t)t;
        lib.font.width = (int16_t)width;
        CCHGDI f = CcCreateFontIndirect(&lib.font);
        if (f) made.push_back(f);
        return CcSelectObject(hdc, f);
    };
    CcSetTextAlign(hdc, CC_TA_CENTER | CC_TA_BOTTOM);
    lib.font = CCLOGFONT{};
    lib.font.weight = 400;
    lib.font.charSet = 128;
    CCHGDI before = useFont(t);
    std::string date;
    const InkanEntry *e = nullptr;
    // A number outside the table leaves e null, and then only the circle and lines are drawn.
    if (d->numberSet && d->inkanNumber >= 0 && (size_t)d->inkanNumber < lib.entries.size())
        e = &lib.entries[(size_t)d->inkanNumber];
    if (!d->numberSet) {
        text(hdc, cx, cy - t, "Appr");
        date = today();
    } else if (e) {
        switch (e->action) {
        case 1: text(hdc, cx, cy - t, "Isse"); break;
        case 2: text(hdc, cx, cy - t, "Appr"); break;
        case 3: text(hdc, cx, cy - t, "Rjct"); break;
        case 7:
        case 8:
            // The longer captions need narrower letters: 6 instead of 10 for r = 30.
            useFont(r / 5);
            text(hdc, cx, cy - t, e->action == 7 ? "AutoAppr" : "AutoRjct");
            break;
        default: break;
        }
        CcSelectObject(hdc, before);
        if (e->deputy) {
            CcSetTextAlign(hdc, CC_TA_LEFT | CC_TA_BOTTOM);
            text(hdc, left, bottom, "Dl");
            // Centring is restored because the name and date are placed by their middle.
            CcSetTextAlign(hdc, CC_TA_CENTER | CC_TA_BOTTOM);
        }
        int n = ShownNameLength(e->name.c_str());
        // For r = 30, 7 or 8 bytes get width 5, and 5 or 6 bytes get 6. Shorter names keep the
        // width last used, 10 normally or 6 after one of the longer captions.
        useFont(n > 6 ? r / 6 : n > 4 ? r / 5 : lib.font.width);
        text(hdc, cx, cy + 3 * r / 4, e->name, n);
        date = sealDate(e->date);
    }
    // An entry that no longer exists (the log was read again) gets no texts.
    if (!d->numberSet || e) {
        useFont(r / 6);
        text(hdc, cx, cy + r / 4, date);
    }
    // The original font goes back first, because a font must not be deleted while it is selected.
    CcSelectObject(hdc, before);
    for (CCHGDI f : made) CcDeleteObject(f);
}

}  // namespace zelcseal
