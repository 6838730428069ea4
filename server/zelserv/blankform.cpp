// Blank form documents: started, filled with the caller's items and an
// optional platform form design, then saved.
#include "zelserv_int.h"

#include <cctype>
#include <clocale>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <memory>
#include <new>
#include <string>

namespace zelserv {

// The number is cut out by hand and that piece alone goes to strtod_l, so spellings strtod itself
// would accept are not taken: "inf" and "nan" have no digits here, and "0x10" is read as its
// leading "0". Text after the number is ignored, so " -1.5e3kg" gives -1500. Text without digits
// is no error and gives 0; false means the value is too large for a double.
bool ReadDecimal(const char *text, double *out) {
    const char *p = text;
    while (isspace(static_cast<unsigned char>(*p))) ++p;
    const char *start = p;
    auto digits = [&p] {
        const char *from = p;
        while (*p >= '0' && *p <= '9') ++p;
        return p != from;
    };
    if (*p == '+' || *p == '-') ++p;
    bool any = digits();
    if (*p == '.') {
        ++p;
        // digits() stands before || so that it runs, and moves p, even if digits were seen before
        // the point. Both "5." and ".5" count as numbers.
        any = digits() || any;
    }
    *out = 0;
    if (!any) return true;
    if (*p == 'e' || *p == 'E') {
        const char *mark = p++;
        if (*p == '+' || *p == '-') ++p;
        // An "e" without digits behind it is no exponent: p goes back to it, and "12em" is read as
        // 12.
        if (!digits()) p = mark;
    }
    // A fixed "C" locale keeps the point as the decimal sign whatever locale the process has set.
    // It is made on the first call that gets here and kept for the life of the process.
    static locale_t c = newlocale(LC_ALL_MASK, "C", locale_t(0));
    std::string number(start, p);
    double v = strtod_l(number.c_str(), nullptr, c);
    // Overflow, such as "1e999", comes back as infinity. The caller gets false, with *out already
    // set to 0.
    if (!std::isfinite(v)) return false;
    *out = v;
    return true;
}

namespace {

// An open blank form: its database and the new document.
struct BlankState {
    // Declared before the note so that it is destroyed after it: the document has to be closed
    // while its database is still open.
    DbHold db;
    NoteHold note;
};

// Blank-form handles are 0x8001..0xFFFF, apart from the browsing handles.
HandleTable<BlankState> g_blanks(0x8001, 0xFFFF);

bool SameNoCase(const char *a, const char *b) { return strcasecmp(a, b) == 0; }

// The document's own items, which a caller's item must not replace.
bool Reserved(const char *name) {
    static const char *const kOwn[] = {"Form", "REMOTE_USER", "SERVER_NAME", "SERVER_PORT", "$$QuerySaveAgent"};
    for (const char *own : kOwn)
        if (SameNoCase(name, own)) return true;
    // Covers the items ZELSTARTPUTBLANKFORM writes under this prefix, and further names that begin
    // with it, in either case: "_qvstatus" is refused too.
    return strncasecmp(name, "_QV", 3) == 0;
}

// Reports the first check that fails as its point number. ZELSTARTPUTBLANKFORM turns a failure
// into its own point 4, so the finer number is found in the trace of this function.
int16_t CheckBlankformRec(const ZELBLANKFORM *r) {
    static const char kName[] = "CheckBlankformRec";
    int point = 0;
    // The order matters: the null test comes before the record is touched, and both terminators
    // are found before strlen runs, which could otherwise read past the fixed arrays.
    if (!r) point = 1;
    else if (!memchr(r->FormID, '\0', sizeof r->FormID) || !memchr(r->FormTitle, '\0', sizeof r->FormTitle)) point = 4;
    else if (strlen(r->FormID) < 8) point = 2;
    else if (!r->FormTitle[0]) point = 3;
    else if (!r->contents) point = 12;
    else if (r->length == 0) point = 13;
    if (!point) return ZELS_OK;
    return Fail(kName, point, ZELS_EARG);
}

// The month must be 1..12, since it indexes the table unchecked. 2000 is a leap year through the
// 400 rule and gives 29 for February; 1900 gives 28.
int DaysIn(int year, int month) {
    static const int kDays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    bool leap = (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
    return month == 2 && leap ? 29 : kDays[month - 1];
}

// "YYYYMMDDhhmmss" as local time; false for anything else, and for fields
// out of range (never moved into another date).
bool ParseLocalTime(const char *text, LTIMEPARTS &p) {
    // The output is left untouched until each check has passed.
    if (strlen(text) != 14) return false;
    for (int i = 0; i < 14; ++i)
        if (!isdigit(static_cast<unsigned char>(text[i]))) return false;
    auto num = [&](int at, int len) {
        int v = 0;
        for (int i = 0; i < len; ++i) v = v * 10 + (text[at + i] - '0');
        return v;
    };
    int y = num(0, 4), mo = num(4, 2), d = num(6, 2), h = num(8, 2), mi = num(10, 2), s = num(12, 2);
    // The month is tested before DaysIn is called with it, as || stops at the first true test.
    // "20230229120000" fails because the day 29 is above 28. The lower bounds of the time fields
    // need no test: digits alone cannot give a negative number.
    if (y < 1 || mo < 1 || mo > 12 || d < 1 || d > DaysIn(y, mo) || h > 23 || mi > 59 || s > 59) return false;
    // Clears the zone and dst members as well; ZELSETUSERITEM fills them afterwards.
    p = LTIMEPARTS{};
    p.year = int16_t(y);
    p.month = int16_t(mo);
    p.day = int16_t(d);
    p.hour = int16_t(h);
    p.minute = int16_t(mi);
    p.second = int16_t(s);
    return true;
}

// The walk context of a subform's script items.
struct ScanContext {
    LNOTEHANDLE document;
    LNOTEHANDLE subform;
    int index;
    // The first status of a failed add. The callback reports errors here and not through its
    // return value, so this must be looked at after the walk.
    LDSTATUS failed;
};

// Copies the script items of one subform into the document under numbered names. The walk hands
// each item to ZELSCANFIELDS, which picks and renames them; index is the subform's place in the
// form's list and decides the number.
int16_t CopySubformScripts(LNOTEHANDLE document, const std::string &subform, LDBHANDLE db, int index) {
    static const char kName[] = "CopySubformScripts";
    LNOTEID id = 0;
    if (LDSTATUS st = LIXFindView(db, subform.c_str(), LNOTE_CLASS_FORM, &id)) {
        ShowPlatformError(st, "LIXFindView");
        return Fail(kName, 1, ZELS_EPLATFORM);
    }
    NoteHold design;
    if (LDSTATUS st = LDBNoteOpen(db, id, 0, &design.h)) {
        ShowPlatformError(st, "LDBNoteOpen");
        return Fail(kName, 2, ZELS_EPLATFORM);
    }
    ScanContext ctx{document, design.h, index, 0};
    LDSTATUS st = LDBItemWalk(design.h, 0, ZELSCANFIELDS, &ctx);
    design.CloseQuietly();
    // Either the walk itself failed or an add inside it did. The status of the walk is shown first
    // if both are set.
    if (st || ctx.failed) {
        ShowPlatformError(st ? st : ctx.failed, st ? "LDBItemWalk" : "LDBItemAdd");
        return Fail(kName, 3, ZELS_EPLATFORM);
    }
    return ZELS_OK;
}

}  // namespace
}  // namespace zelserv

using namespace zelserv;

// Builds the document completely before a handle exists. Until then s owns database and document,
// so each early return closes both, and *handle stays 0 once the arguments have passed.
// ZELSETUSERITEM and ZELSETLEDRAFORM then work on the handle, and ZELENDPUTBLANKFORM saves and
// ends it.
extern "C" int16_t ZELSTARTPUTBLANKFORM(uint16_t *handle, const char *server, const char *dbPath, ZELBLANKFORM *form) {
    static const char kName[] = "ZELStartPutBlankform";
    return Guarded([&]() -> int16_t {
        TraceStart(kName);
        const void *args[] = {handle, server, dbPath};
        for (int i = 0; i < 3; ++i)
            if (!args[i]) return Fail(kName, i + 1, ZELS_EARG);
        if (CheckBlankformRec(form)) return Fail(kName, 4, ZELS_EARG);
        Trace("lpszServerName [%s]", server);
        Trace("lpszDBName [%s]", dbPath);
        Trace("FormID [%s]", form->FormID);
        Trace("Title [%s]", form->FormTitle);
        *handle = 0;
        auto s = std::make_unique<BlankState>();
        char net[300];
        if (LDSTATUS st = OSPathNetConstruct(nullptr, server, dbPath, net, sizeof net)) {
            ShowPlatformError(st, "OSPathNetConstruct");
            return Fail(kName, 5, ZELS_EPLATFORM);
        }
        std::string platform;
        if (!ToPlatform(net, strlen(net), platform, 300)) {
            ShowPlatformError(LERR_CHARSET, "OSCharsetTranslate");
            return Fail(kName, 6, ZELS_EPLATFORM);
        }
        if (LDSTATUS st = LDBDbOpen(platform.c_str(), &s->db.h)) return Fail(kName, 7, DbOpenFailure(st));
        if (LDSTATUS st = LDBNoteCreate(s->db.h, &s->note.h)) {
            ShowPlatformError(st, "LDBNoteCreate");
            return Fail(kName, 8, ZELS_EPLATFORM);
        }
        const std::pair<const char *, const char *> head[] = {
            {"Form", form->FormTitle}, {"_QVFormID", form->FormID}, {"_QVFormTitle", form->FormTitle},
            {"_QVFormNumber", ""},     {"_QVStatus", "BLANK"},      {"_QVAttribute", "FRM"}};
        for (auto &[name, value] : head)
            if (int16_t rc = SetItemText(s->note.h, name, value)) return Fail(kName, 9, rc);
        // Added directly and not through SetItemText because this item needs its own flags, which
        // SetItemText has no parameter for.
        if (LDSTATUS st = LDBItemAdd(s->note.h, 0x0464, "_QVAuthor", LTYPE_TEXT, "", 0)) {
            ShowPlatformError(st, "LDBItemAdd");
            return Fail(kName, 10, ZELS_EPLATFORM);
        }
        const std::pair<const char *, const char *> tail[] = {{"_QVLocation", "_BLANK"},
                                                              {"$$QuerySaveAgent", "web operate"},
                                                              {"REMOTE_USER", ""},
                                                              {"SERVER_NAME", ""},
                                                              {"SERVER_PORT", ""}};
        for (auto &[name, value] : tail)
            if (int16_t rc = SetItemText(s->note.h, name, value)) return Fail(kName, 11, rc);
        // The contents go in with an explicit length, so they may hold zero bytes;
        // CheckBlankformRec has ruled out a null pointer and a length of 0.
        if (int16_t rc = SetItemRaw(s->note.h, "_QVContents", form->contents, form->length, false)) {
            return Fail(kName, 12, rc);
        }
        uint16_t h = g_blanks.Add(std::move(s));
        // 0 is never a valid handle, so the table uses it to say that it could not add the entry.
        if (!h) return Fail(kName, 13, ZELS_ENOMEM);
        *handle = h;
        TraceEnd(kName);
        return ZELS_OK;
    });
}

// Stores one caller item: type 1 is text, 2 a number, 3 a local time. The text branch reports its
// own failure at point 4, while the other two leave a platform status in st for the common check
// at the end.
extern "C" int16_t ZELSETUSERITEM(uint16_t handle, const char *name, const char *value, int16_t type) {
    static const char kName[] = "ZELSetUserItem";
    return Guarded([&]() -> int16_t {
        TraceStart(kName);
        BlankState *s = g_blanks.Get(handle);
        if (!s || !name || !value || !*name) return Fail(kName, 1, ZELS_EARG);
        Trace("ItemName [%s]", name);
        Trace("ItemValue [%s]", value);
        Trace("DataType [%d]", int(type));
        if (type < 1 || type > 3) return Fail(kName, 2, ZELS_EARG);
        if (Reserved(name)) return Fail(kName, 3, ZELS_EARG);
        LDSTATUS st = LNOERROR;
        if (type == 1) {
            if (int16_t rc = SetItemText(s->note.h, name, value)) return Fail(kName, 4, rc);
        } else if (type == 2) {
            double number = 0;
            // A value without digits, even an empty one, is stored as 0; one that overflows is
            // refused. An empty time, in contrast, fails in ParseLocalTime.
            if (!ReadDecimal(value, &number)) return Fail(kName, 7, ZELS_EARG);
            st = LDBItemSetNumberValue(s->note.h, name, number);
        } else {
            LTIMEPARTS p;
            if (!ParseLocalTime(value, p)) return Fail(kName, 5, ZELS_EARG);
            // Zone and dst have to be in the parts before the conversion, because
            // TimeLocalToUniversal gets them through p.
            if ((st = OSZoneInfo(&p.zone, &p.dst)) == LNOERROR) {
                LTIME t{};
                st = TimeLocalToUniversal(&p, &t);
                if (st == LNOERROR) st = LDBItemSetTimeValue(s->note.h, name, &t);
            }
        }
        if (st) {
            ShowPlatformError(st, "LDBItemSetText");
            return Fail(kName, 6, ZELS_EPLATFORM);
        }
        TraceEnd(kName);
        return ZELS_OK;
    });
}

extern "C" LDSTATUS ZELSCANFIELDS(uint16_t flags, const char *name, uint16_t nameLen, const void *value,
                                  uint32_t valueLen, void *context) {
    return Guarded([&]() -> LDSTATUS {
        auto *ctx = static_cast<ScanContext *>(context);
        // A value starts with its two type bytes, so a shorter one would make valueLen - 2 wrap
        // around. After a failed add the remaining items are passed over.
        if (!ctx || !name || !value || valueLen < 2 || ctx->failed) return LNOERROR;
        char item[256];  // item names are at most 255 bytes
        if (nameLen >= sizeof item) return LNOERROR;
        // The name comes with a length, so it is copied to get the terminator that the comparisons
        // need.
        memcpy(item, name, nameLen);
        item[nameLen] = '\0';
        // Numbers start at 2 because the form's own items keep their plain names: the first
        // subform, index 0, gives "$$ScriptName2" and the second "$$ScriptName3".
        int n = ctx->index + 2;
        char numbered[64];
        if (SameNoCase(item, "$$ScriptName")) snprintf(numbered, sizeof numbered, "$$ScriptName%d", n);
        else if (SameNoCase(item, "$$FormScript")) snprintf(numbered, sizeof numbered, "$$FormScript%d", n);
        else if (SameNoCase(item, "$$$FormScript_O")) snprintf(numbered, sizeof numbered, "$$$FormScript%d_O", n);
        else if (SameNoCase(item, "$$Script_O")) snprintf(numbered, sizeof numbered, "$$Script%d_O", n);
        else return LNOERROR;
        uint16_t type = 0;
        if (LDBItemInfo(ctx->subform, item, nullptr, &type, nullptr, nullptr) != LNOERROR) {
            // Without an answer from the subform the type is taken from the value's first two
            // bytes, low byte first.
            type = uint16_t(static_cast<const unsigned char *>(value)[0] |
                            (static_cast<const unsigned char *>(value)[1] << 8));
        }
        if (LDSTATUS st =
                LDBItemAdd(ctx->document, flags, numbered, type, static_cast<const char *>(value) + 2, valueLen - 2))
            ctx->failed = st;  // the walk goes on; the copy reports it
        return LNOERROR;
    });
}

extern "C" int16_t ZELSETLEDRAFORM(uint16_t handle, const char *formName) {
    static const char kName[] = "ZELSetLedraForm";
    return Guarded([&]() -> int16_t {
        TraceStart(kName);
        BlankState *s = g_blanks.Get(handle);
        if (!s || !formName || !*formName) return Fail(kName, 1, ZELS_EARG);
        DbHold db;
        if (int16_t rc = OpenDataBase(ZELS_DEFS_PATH, &db.h)) return Fail(kName, 2, rc);
        std::string name;
        // The limit leaves room for text that grows in translation: a name of 10 bytes may become
        // up to 31.
        if (!ToPlatform(formName, strlen(formName), name, 3 * strlen(formName) + 1)) return Fail(kName, 3, ZELS_EARG);
        LNOTEID id = 0;
        // On this path the document keeps its Form item and gets no $Anonymous.
        if (LIXFindView(db.h, name.c_str(), LNOTE_CLASS_FORM, &id) != LNOERROR) {
            TraceEnd(kName);
            return ZELS_OK;  // no such form: nothing to copy
        }
        NoteHold design;
        if (LDSTATUS st = LDBNoteOpen(db.h, id, 0, &design.h)) {
            ShowPlatformError(st, "LDBNoteOpen");
            return Fail(kName, 4, ZELS_EPLATFORM);
        }
        // Compared without regard to case. The script names here are the ones ZELSCANFIELDS
        // numbers when they come from a subform.
        static const char *const kCopied[] = {"$TITLE",       "$Info",           "$Fonts",    "$Body",
                                              "$WindowTitle", "$Background",     "$ACTIONS",  "$$ScriptName",
                                              "$$FormScript", "$$$FormScript_O", "$$Script_O"};
        LITEMBLOCK item;
        LDSTATUS st = LDBItemInfo(design.h, nullptr, &item, nullptr, nullptr, nullptr);
        while (st == LNOERROR) {
            char itemName[256];
            uint16_t len = 0;
            if (LDSTATUS q = LDBItemQueryName(item, itemName, sizeof itemName, &len, nullptr)) {
                ShowPlatformError(q, "LDBItemQueryName");
                return Fail(kName, 5, ZELS_EPLATFORM);
            }
            bool copy = false;
            for (const char *c : kCopied) copy = copy || SameNoCase(itemName, c);
            if (copy) {
                if (LDSTATUS c = LDBItemCopyTo(item, s->note.h, nullptr)) {
                    ShowPlatformError(c, "LDBItemCopyTo");
                    return Fail(kName, 6, ZELS_EPLATFORM);
                }
            } else if (!strcmp(itemName, "$SubForms")) {
                uint16_t n = LDBItemTextListCount(design.h, "$SubForms");
                // i counts list places, not copied subforms. With the entries "A", "" and "B" the
                // empty one is skipped, A's scripts get the number 2 and B's the number 4.
                for (int i = 0; i < n; ++i) {
                    char sub[256];
                    if (LDBItemTextListGet(design.h, "$SubForms", i, sub, sizeof sub) == 0) continue;
                    if (int16_t rc = CopySubformScripts(s->note.h, sub, db.h, i)) return Fail(kName, 7, rc);
                }
            }
            st = LDBItemInfoNextOf(design.h, item, nullptr, &item, nullptr, nullptr, nullptr);
        }
        // The walk ends normally with one of these two; the second also covers a design on which
        // the first LDBItemInfo finds nothing.
        if (st != LERR_NO_MORE_ITEMS && st != LERR_ITEM_NOT_FOUND) {
            ShowPlatformError(st, "LDBItemInfoNextOf");
            return Fail(kName, 8, ZELS_EPLATFORM);
        }
        if (int16_t rc = SetItemText(s->note.h, "$Anonymous", "1")) return Fail(kName, 9, rc);
        // Form goes last, after the design items are in, so a failed copy leaves it in place. The
        // result is not looked at: a document without the item passes too.
        LDBItemDelete(s->note.h, "Form");
        if (design.Close()) return Fail(kName, 10, ZELS_EPLATFORM);
        if (int16_t rc = db.Close()) return Fail(kName, 11, rc);
        TraceEnd(kName);
        return ZELS_OK;
    });
}

extern "C" int16_t ZELENDPUTBLANKFORM(uint16_t handle) {
    static const char kName[] = "ZELEndPutBlankform";
    return Guarded([&]() -> int16_t {
        TraceStart(kName);
        // Take removes the handle before the save is tried. It is therefore used up whatever the
        // result, and a second call with it gets ZELS_EARG.
        std::unique_ptr<BlankState> s = g_blanks.Take(handle);
        if (!s) return Fail(kName, 1, ZELS_EARG);
        if (LDSTATUS st = LDBNoteUpdate(s->note.h, 0)) {
            ShowPlatformError(st, "LDBNoteUpdate");
            return Fail(kName, 2, ZELS_EPLATFORM);  // s closes document and database
        }
        if (s->note.Close()) return Fail(kName, 3, ZELS_EPLATFORM);
        if (int16_t rc = s->db.Close()) return Fail(kName, 4, rc);
        TraceEnd(kName);
        return ZELS_OK;
    });
}
