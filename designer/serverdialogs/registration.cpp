#include "registration.h"

#include <QApplication>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>
#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <filesystem>

#include "fixedtext.h"
#include "reservedids.h"
#include "sjis.h"
#include "zelgen.h"

namespace zeldesk {

namespace {

constexpr const char *kServerUserID = "OPOGVLAY";
constexpr int kNumberWidth = 14;           // prefix and digits together, in bytes
constexpr std::size_t kPatternWidth = 19;  // the server's pattern with the server ID
constexpr unsigned char kHalfKanaFirst = 161, kHalfKanaLast = 223;

bool mustStore(const std::string &place) { return !place.empty() && (place[0] == 'C' || place[0] == 'R'); }

// Leading digits of a range text as a number (an empty text is 0).
unsigned long long rangeValue(const std::string &s) {
    unsigned long long v = 0;
    for (char c : s) {
        if (c < '0' || c > '9') break;
        v = v * 10 + static_cast<unsigned>(c - '0');
    }
    return v;
}

void removeFile(const std::string &path) {
    std::error_code ec;
    std::filesystem::remove(path, ec);
}

// The prefix as it is stored: without leading blanks.
std::string storedPrefix(std::string typed) {
    typed.erase(0, std::min(typed.size(), typed.find_first_not_of(' ')));
    return typed;
}

// The stored number pattern: prefix, "%0", the digit count, "ld".
std::string numberFormat(const std::string &prefix, const std::string &digits) { return prefix + "%0" + digits + "ld"; }

// Whether two field lists give the same platform form: the generator's inputs agree.
bool sameFormFields(const std::vector<FmdFieldDef> &registered, const RecordArray<FmdFieldDef> &edited) {
    if (static_cast<int>(registered.size()) != edited.count()) return false;
    auto same = [](const FmdFieldDef &a, const FmdFieldDef &b) {
        auto text = [](const auto &x, const auto &y) { return fieldText(x) == fieldText(y); };
        return a.sArraySize == b.sArraySize && a.sWidth == b.sWidth && text(a.szFieldName, b.szFieldName) &&
               text(a.szType, b.szType) && text(a.szComment, b.szComment) && text(a.szFromValue, b.szFromValue) &&
               text(a.szToValue, b.szToValue);
    };
    return std::equal(registered.begin(), registered.end(), edited.begin(), same);
}

void markStored(FmdLayoutDef &l) {
    setField(l.szCabinet, "QVLAYOUT:" + fieldText(l.szLayoutName));
    setField(l.szLayoutKind, "WIN");
}

template <std::size_t N>
struct Buffer {
    char text[N];
    explicit Buffer(std::string_view s = {}) { setRecordField(text, s); }
};

}  // namespace

// ---------------------------------------------------------------- checks

int16_t Registration::CheckDefinitionForRegistration() {
    Definition &d = ctx_.def;
    const FmdHeader &h = d.DefinitionHeader;
    std::string title = fieldText(h.szTitle);
    auto refuse = [&](const std::string &caption, const std::string &text) {
        ctx_.ask(caption, text, MsgButtons::Ok, MsgIcon::Exclamation);
        return int16_t{1};
    };
    if (title.empty()) return refuse("Form Definition", "ZEL6531 No title is specified.");

    std::string start = fieldText(h.szStartNode);
    bool issuing = false;
    for (const FmdControlDef &c : d.ControlDefs)
        if (fieldText(c.szFromNode) == start && c.sSynchro == 1) issuing = true;
    if (!issuing) return refuse(title, "ZEL6534 The issuing route defined does not start from a begin node.");

    bool ends = false;
    for (const FmdNodeDef &n : d.NodeDefs)
        if (n.sTermNode != 0 && (n.sLevel > 0 || fieldText(n.szNodeName) == start)) ends = true;
    if (!ends) return refuse(title, "ZEL6519 No end node is defined on the route.");

    if (h.sNumLayout == 0 || d.LayoutDefs.empty())
        return refuse(title, "ZEL6532 A form definition without a layout cannot be registered.");

    for (const FmdFieldDef &f : d.FieldDefs) {
        std::string id = fieldText(f.szFieldName);
        if (IsReservedFieldID(id) != 0)
            return refuse(title, "ZEL6551 The field ID " + id +
                                     " is unavailable because it is a reserved word.  Use another character string.");
    }
    return 0;
}

void Registration::ReportFormGenError(const std::string &title, int16_t status) {
    std::string text;
    switch (status) {
    case 1: text = "ZEL6572 The creation of Ledra Form failed. Because the open of Ledra database failed,"; break;
    case 2: text = "ZEL6573 The creation of Ledra Form failed."; break;
    case 3: text = "ZEL6574 The creation of Ledra Form failed. Because memory is insufficient."; break;
    default: text = "ZEL6575 This is Ledra Form creation error. RC=" + std::to_string(status); break;
    }
    ctx_.ask(title, text, MsgButtons::Ok, MsgIcon::Stop);
}

// ---------------------------------------------------------------- helpers

std::vector<Registration::SavedLayout> Registration::saveLayouts() const {
    std::vector<SavedLayout> saved;
    for (const FmdLayoutDef &l : ctx_.def.LayoutDefs)
        saved.push_back({fieldText(l.szLayoutName), fieldText(l.szPlace)});
    return saved;
}

bool Registration::writeTemporary(const std::string &path) {
    Definition &d = ctx_.def;
    std::string oldFN = d.CurrentFN;
    d.CurrentFN = path;
    d.NeedToSave = True;
    ctx_.files.WriteDefinitionFile();
    d.CurrentFN = oldFN;
    return d.NeedToSave == False;
}

int16_t Registration::generateForm(const std::string &caption, bool &created, bool *deferred, int16_t overwrite) {
    Definition &d = ctx_.def;
    // The generator always reads a first record, even for a definition without fields.
    FmdFieldDef empty;
    std::memset(&empty, 0, sizeof empty);
    const FmdFieldDef *fields = d.FieldDefs.empty() ? &empty : d.FieldDefs.data();
    int16_t count = d.FieldDefs.count();
    std::string server = trimBlanks(ctx_.session.FormServerName);
    std::string title = fieldText(d.DefinitionHeader.szTitle);

    for (;;) {
        int16_t st;
        try {
            WaitCursor wait;
            st = formGen_.ZELCreateLedraForm(count, fields, server.c_str(), title.c_str(), overwrite);
        } catch (const BindError &e) {
            ctx_.ask(caption, e.what(), MsgButtons::Ok, MsgIcon::Stop);
            return 1;
        }
        if (st == 0) {
            if (overwrite == 0) created = true;
            return 0;
        }
        if (st == ZELG_EEXISTS && overwrite == 0) {
            MsgAnswer a = ctx_.ask(caption,
                                   "ZEL6576 The same name Ledra Form already exists. Do you wish to overwite it? If "
                                   "The 'Cancel' is selected, the registration of the form definition is canceled.",
                                   MsgButtons::YesNoCancel, MsgIcon::Question);
            if (a == MsgAnswer::Yes) {
                // A form this attempt did not make cannot be brought back:
                // it is replaced once nothing else can fail.
                if (deferred && !created) {
                    *deferred = true;
                    return 0;
                }
                overwrite = 1;
                continue;
            }
            if (a == MsgAnswer::No) return 0;
            return 1;
        }
        ReportFormGenError(caption, st);
        return 1;
    }
}

int16_t Registration::generateForms(const std::string &caption, bool &created, bool *deferred, int16_t overwrite) {
    for (const FmdLayoutDef &l : ctx_.def.LayoutDefs) {
        if (!IsPlatformFormLayout(l)) continue;
        if (generateForm(caption, created, deferred, overwrite) != 0) {
            ctx_.ask(caption, "ZEL6577 The registration of form definition failed.", MsgButtons::Ok,
                     MsgIcon::Exclamation);
            return 1;
        }
    }
    return 0;
}

int16_t Registration::sendLayout(const std::string &layoutId, const std::string &file) {
    ZELLAYOUTREC lr;
    setRecordField(lr.FormID, ctx_.def.ServerFormID);
    setRecordField(lr.LayoutID, layoutId);
    setRecordField(lr.Path, file);
    WaitCursor wait;
    return file.size() < sizeof lr.Path ? ctx_.bridge().ZELIVBRegistLayout(&lr) : int16_t{ZELB_EFILE};
}

int16_t Registration::storeLayout(const std::string &caption, const FmdLayoutDef &l) {
    std::string file = fieldText(l.szLayoutFile);
    int16_t st = sendLayout(fieldText(l.szLayoutName), file);
    if (st != 0) ctx_.report(caption, "ZELDRegistLayout:" + file, st);
    return st;
}

int16_t Registration::storeDefinition(const std::string &caption, TemporaryFile &temp, bool start) {
    Definition &d = ctx_.def;
    const FmdHeader &h = d.DefinitionHeader;
    ZELIVBFORMDEF &rec = ctx_.session.FormDef;
    setRecordField(rec.FormID, d.ServerFormID);
    setRecordField(rec.FormTitle, fieldText(h.szTitle));
    setRecordField(rec.AdmiName, fieldText(h.szOwnerName));
    setRecordField(rec.AdmiContact, fieldText(h.szOwnerAddress));
    ZELIVBFORMDEF sent = rec;  // the bridge trims the record it is given
    Buffer<ZELB_PATH_WIDTH> path(temp.path());
    WaitCursor wait;
    int16_t st = temp.path().size() >= ZELB_PATH_WIDTH ? int16_t{ZELB_EFILE}
                 : start ? ctx_.bridge().ZELIVBStartFormdef(&sent, path.text)
                         : ctx_.bridge().ZELIVBRegistFormdef(&sent, path.text);
    if (!start) temp.remove();
    wait.restore();
    if (st != 0) ctx_.report(caption, "ZELDRegistFormDef:", st);
    return st;
}

// ---------------------------------------------------------------- number scheme

int Registration::PrefixRoom(const std::string &serverId) {
    // The server builds its pattern from prefix, server ID and the
    // conversion ("%0", one digit, "ld").
    const int conversion = static_cast<int>(numberFormat("", "9").size());
    return std::min(kNumberWidth - 1, static_cast<int>(kPatternWidth) - conversion - static_cast<int>(serverId.size()));
}

bool Registration::PrefixFits(const std::string &serverId, const std::string &prefix) {
    return static_cast<int>(prefix.size()) <= PrefixRoom(serverId);
}

Registration::SchemeFault Registration::CheckNumberScheme(const Scheme &s) const {
    const std::string digits = trimBlanks(s.digits);
    if (digits.size() != 1 || digits[0] < '1' || digits[0] > '9') return SchemeFault::Digits;
    const std::size_t width = static_cast<std::size_t>(digits[0] - '0');

    const std::string prefix = storedPrefix(s.prefix);
    for (std::size_t i = 0; i < prefix.size(); ++i) {
        auto c = static_cast<unsigned char>(prefix[i]);
        if (isSjisLead(c)) {
            if (++i == prefix.size()) return SchemeFault::Prefix;
            continue;
        }
        if (c < 0x20 || c == 0x7F || c == '%' || (c >= kHalfKanaFirst && c <= kHalfKanaLast))
            return SchemeFault::Prefix;
    }
    if (!PrefixFits(fieldText(ctx_.session.CurrentServerID), prefix)) return SchemeFault::Length;
    if (static_cast<int>(prefix.size() + width) > kNumberWidth) return SchemeFault::Room;

    const std::string from = trimBlanks(s.from), to = trimBlanks(s.to);
    auto number = [width](const std::string &t) {
        return !t.empty() && t.size() <= width && t.find_first_not_of("0123456789") == std::string::npos;
    };
    if (!number(from) || !number(to) || rangeValue(from) > rangeValue(to)) return SchemeFault::Range;
    return SchemeFault::None;
}

// ---------------------------------------------------------------- registration

bool Registration::Register(const Scheme &scheme, bool &declined) {
    declined = false;
    Definition &d = ctx_.def;
    DesignerSession &session = ctx_.session;
    // Whatever the attempt changes comes back unless it ends registered.
    const Definition modelBefore = d;
    const ZELIVBFORMDEF recordBefore = session.FormDef;
    Attempt attempt;
    if (registerSteps(scheme, declined, attempt)) {
        session.FormFields.assign(d.FieldDefs.begin(), d.FieldDefs.end());
        return true;
    }
    if (attempt.createdForm) {
        std::string server = trimBlanks(session.FormServerName), title = fieldText(d.DefinitionHeader.szTitle);
        try {
            formGen_.ZELDeleteLedraForm(server.c_str(), title.c_str());
        } catch (const BindError &) {}
    }
    // The new definition goes with its layouts and its numbering document;
    // one left behind is still pending, which nothing lists.
    if (!attempt.formId.empty()) {
        Buffer<ZELB_NEWID_WIDTH> id(attempt.formId);
        ctx_.bridge().ZELIVBDeleteFormdef(id.text);
    }
    d = modelBefore;
    session.FormDef = recordBefore;
    return false;
}

bool Registration::schemeAccepted(const Scheme &scheme) {
    const std::string caption = RegistForm::kCaption;
    schemeFault_ = CheckNumberScheme(scheme);
    switch (schemeFault_) {
    case SchemeFault::None: break;
    case SchemeFault::Range:
        ctx_.ask(caption, "ZEL6513 Incorrect values are specified in the allowable range field.", MsgButtons::Ok,
                 MsgIcon::Exclamation);
        return false;
    case SchemeFault::Digits:
        ctx_.ask(caption, "ZEL6525 A value from 1 to 9 can be specified as the size of a numeric field.",
                 MsgButtons::Ok, MsgIcon::Exclamation);
        return false;
    case SchemeFault::Length: {
        const std::string server = fieldText(ctx_.session.CurrentServerID);
        ctx_.ask(caption,
                 "ZEL6590 The characters to be used can take at most " + std::to_string(PrefixRoom(server)) +
                     " bytes with the server ID " + server + ".",
                 MsgButtons::Ok, MsgIcon::Exclamation);
        return false;
    }
    case SchemeFault::Prefix:
    case SchemeFault::Room:
        // Refused as the keys that would have typed it are.
        QApplication::beep();
        return false;
    }
    return true;
}

bool Registration::layoutFilesPresent() {
    for (const FmdLayoutDef &l : ctx_.def.LayoutDefs) {
        if (IsPlatformFormLayout(l) || !mustStore(fieldText(l.szPlace))) continue;
        std::error_code ec;
        std::string file = fieldText(l.szLayoutFile);
        if (file.empty() || !std::filesystem::is_regular_file(file, ec)) {
            ctx_.ask(RegistForm::kCaption, "ZEL6516 The layout is not found.", MsgButtons::Ok, MsgIcon::Exclamation);
            return false;
        }
    }
    return true;
}

bool Registration::newLayoutID(const std::string &caption, FmdLayoutDef &l) {
    Buffer<ZELB_NEWID_WIDTH> id;
    WaitCursor wait;
    int16_t st = ctx_.bridge().ZELIVBGetNewLayoutID(id.text);
    wait.restore();
    if (st != 0) {
        ctx_.report(caption, "ZELDGetNewLayoutID", st);
        return false;
    }
    setField(l.szLayoutName, fieldText(id.text));
    return true;
}

bool Registration::newFormID(const std::string &caption, Attempt &attempt) {
    Buffer<ZELB_NEWID_WIDTH> id;
    WaitCursor wait;
    int16_t st = ctx_.bridge().ZELIVBGetNewFormID(id.text);
    wait.restore();
    if (st != 0) {
        ctx_.report(caption, "ZELDGetNewFormID", st);
        return false;
    }
    attempt.formId = fieldText(id.text);
    ctx_.def.ServerFormID = attempt.formId;
    return true;
}

bool Registration::storeNewLayouts(const std::string &caption, const std::vector<SavedLayout> &saved,
                                   const std::string &oldFormID) {
    Definition &d = ctx_.def;
    for (int i = 1; i <= d.LayoutDefs.count(); ++i) {
        const FmdLayoutDef &l = d.LayoutDefs(i);
        const SavedLayout &old = saved[i - 1];
        if (IsPlatformFormLayout(l)) continue;
        if (mustStore(old.place)) {
            if (storeLayout(caption, l) != 0) return false;
            continue;
        }
        Buffer<ZELB_NEWID_WIDTH> srcForm(oldFormID), srcLayout(old.name), dstForm(d.ServerFormID),
            dstLayout(fieldText(l.szLayoutName));
        WaitCursor wait;
        int16_t st = ctx_.bridge().ZELIVBCopyLayout(srcForm.text, srcLayout.text, dstForm.text, dstLayout.text);
        wait.restore();
        if (st != 0) {
            ctx_.report(caption, "ZELDCopyLayout", st);
            return false;
        }
    }
    return true;
}

bool Registration::registerSteps(const Scheme &scheme, bool &declined, Attempt &attempt) {
    Definition &d = ctx_.def;
    FmdHeader &h = d.DefinitionHeader;
    const std::string caption = RegistForm::kCaption;

    if (!schemeAccepted(scheme)) return false;
    setField(h.szServerUserID, kServerUserID);
    if (!layoutFilesPresent()) return false;

    const std::string oldFormID = fieldText(h.szFormID);
    if (!oldFormID.empty()) {
        MsgAnswer a = ctx_.ask(caption,
                               "ZEL6515 This form ID is already registered.  Do you wish to register the form as a "
                               "new one?",
                               MsgButtons::YesNo, MsgIcon::Question);
        if (a != MsgAnswer::Yes) {
            declined = true;
            return false;
        }
    }
    TemporaryFile temp;
    if (!temp.create(ctx_, DefinitionFile::kWriteTitle)) return false;

    // New layout IDs, fetched before the form ID: a form ID brings a
    // numbering document that only a stored definition takes away again.
    // The old IDs are kept for the copies.
    const std::vector<SavedLayout> saved = saveLayouts();
    for (int i = 1; i <= d.LayoutDefs.count(); ++i) {
        FmdLayoutDef &l = d.LayoutDefs(i);
        if (!IsPlatformFormLayout(l) && !newLayoutID(caption, l)) return false;
    }
    for (FmdLayoutDef &l : d.LayoutDefs) {
        setField(l.szPlace, "");
        markStored(l);
    }
    // A definition the library refuses to write is refused before the form ID too.
    if (!writeTemporary(temp.path())) return false;
    if (!newFormID(caption, attempt)) return false;
    setField(h.szFormID, d.ServerFormID);
    if (!writeTemporary(temp.path())) return false;

    ZELIVBFORMDEF &rec = ctx_.session.FormDef;
    setRecordField(rec.NumberFormat, numberFormat(storedPrefix(scheme.prefix), trimBlanks(scheme.digits)));
    setRecordField(rec.NumberFrom, trimBlanks(scheme.from));
    setRecordField(rec.NumberTo, trimBlanks(scheme.to));
    setRecordField(rec.InsertPos, std::to_string(scheme.insertPos));
    // The definition stays pending, listed by nothing, until its last step
    // registers it: a registration that ends at any step leaves no listed
    // definition whose parts are missing.
    if (storeDefinition(caption, temp, true) != 0) return false;

    // The file layouts, then the platform forms: a form that replaced one of
    // the same name cannot be brought back, so the generator comes last.
    if (!storeNewLayouts(caption, saved, oldFormID)) return false;
    bool overwrite = false;
    if (generateForms(caption, attempt.createdForm, &overwrite) != 0) return false;
    if (storeDefinition(caption, temp) != 0) return false;
    if (overwrite) {
        bool created = false;
        if (generateForms(caption, created, nullptr, 1) != 0) return false;
    }
    d.NeedToRegist = False;
    return true;
}

// ---------------------------------------------------------------- update

int16_t Registration::UpdateServerDefinition(const std::string &title) {
    ErrorReport::Command command(ctx_.errors);
    Definition &d = ctx_.def;
    if (CheckDefinitionForRegistration() != 0) return 1;
    d.SessionState = ctx_.session.EnsureServerSession();
    if (d.SessionState != 1) return 1;
    DesignerSession &session = ctx_.session;
    const Definition modelBefore = d;
    const ZELIVBFORMDEF recordBefore = session.FormDef;
    const std::vector<FmdFieldDef> fieldsBefore = session.FormFields;
    UpdateUndo undo;
    const int16_t rc = updateSteps(title, undo);
    if (rc != 0 && !undo.committed && !takeBack(undo))
        ctx_.ask(title, "ZEL6592 The server could not be restored to its state before the failure.", MsgButtons::Ok,
                 MsgIcon::Exclamation);
    if (!undo.definition.empty()) removeFile(undo.definition);
    if (rc == 0) return 0;
    if (undo.committed) {
        // The server holds the edited definition; only released layouts
        // are left to drop, and the model keeps what was stored.
        d.NeedToSave = True;
        return 1;
    }
    // Released layouts already removed from the server stay dropped.
    std::vector<std::string> released = std::move(d.ReleasedLayoutID);
    const int16_t releasedCount = d.ReleasedLayoutCount;
    d = modelBefore;
    d.ReleasedLayoutID = std::move(released);
    d.ReleasedLayoutCount = releasedCount;
    session.FormDef = recordBefore;
    session.FormFields = fieldsBefore;
    return 1;
}

bool Registration::takeBack(UpdateUndo &undo) {
    Definition &d = ctx_.def;
    WaitCursor wait;
    bool whole = true;
    if (undo.createdForm) {
        std::string server = trimBlanks(ctx_.session.FormServerName), title = fieldText(d.DefinitionHeader.szTitle);
        try {
            int16_t st = formGen_.ZELDeleteLedraForm(server.c_str(), title.c_str());
            whole = whole && (st == 0 || st == ZELG_ENOFORM);
        } catch (const BindError &) {
            whole = false;
        }
    }
    // Each layout stored again gets back its file, name and stamps included.
    for (const std::string &id : undo.kept) {
        Buffer<ZELB_NEWID_WIDTH> form(d.ServerFormID), layout(id);
        whole = ctx_.bridge().ZELIVBRestoreLayout(form.text, layout.text) == 0 && whole;
    }
    for (const std::string &id : undo.added) {
        Buffer<ZELB_NEWID_WIDTH> form(d.ServerFormID), layout(id);
        int16_t st = ctx_.bridge().ZELIVBDeleteLayout(form.text, layout.text);
        whole = (st == 0 || st == ZELS_ENOLAYOUT) && whole;
    }
    return whole;
}

bool Registration::heldRecord(const std::string &title, bool &fieldsKnown, UpdateUndo &undo) {
    Definition &d = ctx_.def;
    DesignerSession &session = ctx_.session;
    ZELIVBFORMDEF &rec = session.FormDef;
    fieldsKnown = true;
    Buffer<ZELB_NEWID_WIDTH> id(d.ServerFormID);
    Buffer<ZELB_PATH_WIDTH> path;
    WaitCursor wait;
    int16_t st = session.ZELIVBGetFormdefByID(id.text, &undo.record, path.text);
    wait.restore();
    if (st != 0) {
        ctx_.report(title, "ZELDGetFormdef", st);
        return false;
    }
    undo.definition = fieldText(path.text);
    if (fieldText(rec.FormID) == d.ServerFormID) return true;
    Definition registered;
    fieldsKnown = ReadDefinitionAside(ctx_, undo.definition, registered);
    rec = undo.record;
    session.FormFields.assign(registered.FieldDefs.begin(), registered.FieldDefs.end());
    return true;
}

bool Registration::storeLayoutAgain(const std::string &title, const FmdLayoutDef &l, UpdateUndo &undo) {
    const std::string id = fieldText(l.szLayoutName);
    Buffer<ZELB_NEWID_WIDTH> form(ctx_.def.ServerFormID), layout(id);
    WaitCursor wait;
    int16_t st = ctx_.bridge().ZELIVBKeepLayout(form.text, layout.text);
    wait.restore();
    if (st != 0 && st != ZELS_ENOLAYOUT) {
        ctx_.report(title, "ZELDKeepLayout:" + id, st);
        return false;
    }
    // One the server did not have goes again on a failure.
    if (st == ZELS_ENOLAYOUT) undo.added.push_back(id);
    else undo.kept.push_back(id);
    return storeLayout(title, l) == 0;
}

bool Registration::dropReleasedLayouts(const std::string &title) {
    Definition &d = ctx_.def;
    while (d.ReleasedLayoutCount > 0 && !d.ReleasedLayoutID.empty()) {
        std::string id = trimBlanks(d.ReleasedLayoutID.front());
        Buffer<ZELB_NEWID_WIDTH> form(d.ServerFormID), layout(id);
        WaitCursor wait;
        int16_t st = ctx_.bridge().ZELIVBDeleteLayout(form.text, layout.text);
        wait.restore();
        if (st != 0 && st != ZELS_ENOLAYOUT) {
            ctx_.report(title, "ZELDDeleteLayout:" + id, st);
            return false;
        }
        d.ReleasedLayoutID.erase(d.ReleasedLayoutID.begin());
        --d.ReleasedLayoutCount;
    }
    return true;
}

int16_t Registration::updateSteps(const std::string &title, UpdateUndo &undo) {
    Definition &d = ctx_.def;
    FmdHeader &h = d.DefinitionHeader;
    DesignerSession &session = ctx_.session;
    d.ServerFormID = fieldText(h.szFormID);

    const std::vector<SavedLayout> saved = saveLayouts();
    bool formAdded = false, hasForm = false;
    for (int i = 1; i <= d.LayoutDefs.count(); ++i) {
        FmdLayoutDef &l = d.LayoutDefs(i);
        std::string place = fieldText(l.szPlace);
        if (IsPlatformFormLayout(l)) {
            hasForm = true;
            formAdded = formAdded || mustStore(place);
        } else if (!place.empty() && place[0] == 'C') {
            if (!newLayoutID(title, l)) return 1;
        }
        if (mustStore(place)) {
            setField(l.szPlace, "");
            markStored(l);
        }
    }

    TemporaryFile temp;
    if (!temp.create(ctx_, DefinitionFile::kWriteTitle)) return 1;
    if (!writeTemporary(temp.path())) return 1;

    // The number settings are those held for this form ID; when the held
    // record belongs to another definition they are read back from the
    // server, with the registered fields.
    bool fieldsKnown = true;
    if (!heldRecord(title, fieldsKnown, undo)) return 1;
    const ZELIVBFORMDEF &rec = session.FormDef;
    // The platform form follows the fields and the title, as a new registration makes it.
    const bool regenerate = hasForm && (formAdded || !fieldsKnown || fieldText(rec.FormTitle) != fieldText(h.szTitle) ||
                                        !sameFormFields(session.FormFields, d.FieldDefs));
    // Layouts and platform forms first, the definition last: an update
    // that ends at any step leaves the server's definition naming only
    // layouts it holds, and fields that differ from the platform form's
    // make the next update generate it again.
    for (int i = 1; i <= d.LayoutDefs.count(); ++i) {
        const FmdLayoutDef &l = d.LayoutDefs(i);
        const std::string &place = saved[i - 1].place;
        if (IsPlatformFormLayout(l) || !mustStore(place)) continue;
        if (place[0] == 'R') {
            if (!storeLayoutAgain(title, l, undo)) return 1;
            continue;
        }
        undo.added.push_back(fieldText(l.szLayoutName));
        if (storeLayout(title, l) != 0) return 1;
    }
    if (regenerate && generateForms(title, undo.createdForm) != 0) return 1;
    if (storeDefinition(title, temp) != 0) return 1;
    // Each released layout is dropped once it is gone from the server; from
    // here on the update is not taken back.
    undo.committed = true;
    if (!dropReleasedLayouts(title)) return 1;
    d.ReleasedLayoutCount = 0;
    d.ReleasedLayoutID.clear();
    d.NeedToRegist = False;
    session.FormFields.assign(d.FieldDefs.begin(), d.FieldDefs.end());
    return 0;
}

// ---------------------------------------------------------------- dialog

RegistForm::RegistForm(Registration &registration, QWidget *mainWindow)
    : QDialog(mainWindow), reg_(registration), mainWindow_(mainWindow) {
    setObjectName("RegistForm");
    setWindowTitle(kCaption);
    setModal(true);
    auto label = [this](const char *name, const char *text) {
        auto *l = new QLabel(text, this);
        l->setObjectName(name);
        return l;
    };
    auto edit = [this](const char *name) {
        auto *e = new QLineEdit(this);
        e->setObjectName(name);
        e->installEventFilter(this);
        return e;
    };
    TitleLabel = label("TitleLabel", "Form Title");
    FormTitle = label("FormTitle", "");
    auto *frame = new QGroupBox("Form Number", this);
    frame->setObjectName("InvoiceNumberFrame");
    PrefixTextLabel = label("PrefixTextLabel", "Characters to Be Used");
    PrefixText = edit("PrefixText");
    DigitWidthLabel = label("DigitWidthLabel", "No. of Digits");
    DigitWidth = edit("DigitWidth");
    DigitWidth->setMaxLength(1);
    RangeLabel = label("RangeLabel", "Range");
    RangeFrom = edit("RangeFrom");
    RangeTo = edit("RangeTo");
    ServerStringLabel = label("ServerStringLabel", "Where to Insert Server ID");
    RadioPosTop = new QRadioButton("At theBeginning", frame);
    RadioPosTop->setObjectName("RadioPosTop");
    RadioPosMid = new QRadioButton("Immediately before the Serial Number", frame);
    RadioPosMid->setObjectName("RadioPosMid");
    RadioPosBottom = new QRadioButton("At the End", frame);
    RadioPosBottom->setObjectName("RadioPosBottom");
    SampleLabel = label("SampleLabel", "Sample");
    Sample = label("Sample", "");
    C_OK = new QPushButton("OK", this);
    C_OK->setObjectName("C_OK");
    C_OK->setDefault(true);
    C_CANCEL = new QPushButton("Cancel", this);
    C_CANCEL->setObjectName("C_CANCEL");
    C_HELP = new QPushButton("Help", this);
    C_HELP->setObjectName("C_HELP");

    auto *g = new QGridLayout(frame);
    g->addWidget(PrefixTextLabel, 0, 0);
    g->addWidget(PrefixText, 0, 1, 1, 3);
    g->addWidget(DigitWidthLabel, 1, 0);
    g->addWidget(DigitWidth, 1, 1);
    g->addWidget(RangeLabel, 2, 0);
    g->addWidget(RangeFrom, 2, 1);
    g->addWidget(new QLabel("-", frame), 2, 2);
    g->addWidget(RangeTo, 2, 3);
    g->addWidget(ServerStringLabel, 3, 0);
    g->addWidget(RadioPosTop, 4, 0, 1, 4);
    g->addWidget(RadioPosMid, 5, 0, 1, 4);
    g->addWidget(RadioPosBottom, 6, 0, 1, 4);
    g->addWidget(SampleLabel, 7, 0);
    g->addWidget(Sample, 7, 1, 1, 3);
    auto *v = new QVBoxLayout(this);
    auto *t = new QHBoxLayout;
    t->addWidget(TitleLabel);
    t->addWidget(FormTitle, 1);
    v->addLayout(t);
    v->addWidget(frame);
    auto *b = new QHBoxLayout;
    b->addStretch();
    b->addWidget(C_OK);
    b->addWidget(C_CANCEL);
    b->addWidget(C_HELP);
    v->addLayout(b);
    QMetaObject::connectSlotsByName(this);
}

int16_t RegistForm::showModal() {
    Definition &d = reg_.context().def;
    if (!placed_) {
        adjustSize();
        centreOver(this, mainWindow_);
        placed_ = true;
    }
    FormTitle->setText(fromSjis(fieldText(d.DefinitionHeader.szTitle)));
    PrefixText->clear();
    DigitWidth->setText("9");
    RangeFrom->setText("000000001");
    RangeTo->setText("999999999");
    RadioPosMid->setChecked(true);
    activate();
    exec();
    return d.DialogRC;
}

void RegistForm::activate() {
    reg_.context().def.DialogRC = 2;
    UpdateNumberSample();
    updateOk();
}

int RegistForm::digitCount() const { return DigitWidth->text().trimmed().toInt(); }

int RegistForm::prefixLength() const { return static_cast<int>(toSjis(PrefixText->text()).size()); }

void RegistForm::UpdateNumberSample() {
    std::string s = fieldText(reg_.context().session.CurrentServerID);
    std::string p = trimBlanks(toSjis(PrefixText->text()));
    int d = digitCount();
    std::string n = d > 0 ? std::string(static_cast<std::size_t>(d - 1), '0') + "1" : "";
    std::string sample;
    // A prefix the server cannot take with this server ID makes no number.
    if (!Registration::PrefixFits(s, storedPrefix(toSjis(PrefixText->text())))) sample.clear();
    else if (RadioPosTop->isChecked()) sample = s + p + n;
    else if (RadioPosBottom->isChecked()) sample = p + n + s;
    else sample = p + s + n;
    Sample->setText(fromSjis(sample));
}

void RegistForm::updateOk() {
    C_OK->setEnabled(!RangeFrom->text().trimmed().isEmpty() && !RangeTo->text().trimmed().isEmpty() &&
                     !DigitWidth->text().trimmed().isEmpty());
}

bool RegistForm::eventFilter(QObject *watched, QEvent *event) {
    if (event->type() == QEvent::FocusOut && watched == PrefixText) {
        int room = kNumberWidth - prefixLength();
        if (digitCount() > room) DigitWidth->setText(QString::number(room < 0 ? 0 : room));
        return false;
    }
    if (event->type() != QEvent::KeyPress) return false;
    auto *key = static_cast<QKeyEvent *>(event);
    QString text = key->text();
    if (key->key() == Qt::Key_Backspace || text.isEmpty() || !text[0].isPrint()) return false;
    QChar c = text[0];
    if (watched == DigitWidth) {
        if (c < '1' || c > '9') return true;
        int room = kNumberWidth - static_cast<int>(trimBlanks(toSjis(PrefixText->text())).size());
        if (c.digitValue() > room) {
            QApplication::beep();
            return true;
        }
        return false;
    }
    if (watched == RangeFrom || watched == RangeTo) return c < '0' || c > '9';
    if (watched == PrefixText) {
        bool full = digitCount() + prefixLength() >= kNumberWidth ||
                    prefixLength() >= Registration::PrefixRoom(fieldText(reg_.context().session.CurrentServerID));
        bool halfKana = c.unicode() >= 0xFF61 && c.unicode() <= 0xFF9F;
        if (full || halfKana || c == '%') {
            QApplication::beep();
            return true;
        }
    }
    return false;
}

void RegistForm::on_PrefixText_textChanged(const QString &) { UpdateNumberSample(); }

void RegistForm::on_DigitWidth_textChanged(const QString &) {
    updateOk();
    int n = digitCount();
    if (n <= 0) return;
    auto fit = [n](QLineEdit *e, QChar fill) {
        QString t = e->text();
        if (t.size() > n) t = t.right(n);
        else t = QString(n - t.size(), fill) + t;
        e->setMaxLength(32767);
        e->setText(t);
        e->setMaxLength(n);
    };
    fit(RangeFrom, '0');
    fit(RangeTo, '9');
    UpdateNumberSample();
}

void RegistForm::on_RangeFrom_textChanged(const QString &) { updateOk(); }
void RegistForm::on_RangeTo_textChanged(const QString &) { updateOk(); }
void RegistForm::on_RadioPosTop_clicked() { UpdateNumberSample(); }
void RegistForm::on_RadioPosMid_clicked() { UpdateNumberSample(); }
void RegistForm::on_RadioPosBottom_clicked() { UpdateNumberSample(); }

void RegistForm::on_C_OK_clicked() {
    ErrorReport::Command command(reg_.context().errors);
    Registration::Scheme s;
    s.prefix = toSjis(PrefixText->text());
    s.digits = toSjis(DigitWidth->text());
    s.from = toSjis(RangeFrom->text());
    s.to = toSjis(RangeTo->text());
    s.insertPos = RadioPosTop->isChecked() ? 0 : RadioPosBottom->isChecked() ? 2 : 1;
    bool declined = false;
    if (reg_.Register(s, declined)) {
        reg_.context().def.DialogRC = 1;
        hide();
        return;
    }
    if (declined) {
        reg_.context().def.DialogRC = 2;
        hide();
        return;
    }
    QLineEdit *wrong = nullptr;
    switch (reg_.schemeFault()) {
    case Registration::SchemeFault::None: break;
    case Registration::SchemeFault::Prefix:
    case Registration::SchemeFault::Length: wrong = PrefixText; break;
    case Registration::SchemeFault::Digits:
    case Registration::SchemeFault::Room: wrong = DigitWidth; break;
    case Registration::SchemeFault::Range: wrong = RangeFrom; break;
    }
    if (wrong) {
        wrong->setFocus();
        wrong->selectAll();
    }
}

void RegistForm::on_C_CANCEL_clicked() {
    reg_.context().def.DialogRC = 2;
    hide();
}

void RegistForm::reject() { on_C_CANCEL_clicked(); }

void RegistForm::on_C_HELP_clicked() {
    HelpService *help = reg_.context().services.help;
    if (!help) return;
    // The dialog has no help context of its own: the contents open.
    HelpRequest r;
    r.command = HelpRequest::Contents;
    help->showHelp(r);
}

// ---------------------------------------------------------------- command

void RegisterInServerCommand(Registration &registration, RegistForm &dialog) {
    ServerContext &ctx = registration.context();
    ErrorReport::Command command(ctx.errors);
    Definition &d = ctx.def;
    d.DialogRC = 2;
    if (registration.CheckDefinitionForRegistration() != 0) return;
    d.SessionState = ctx.session.EnsureServerSession();
    if (d.SessionState != 1) return;
    char id[ZELB_SERVERID_WIDTH];
    std::memset(id, ' ', sizeof id);
    WaitCursor wait;
    int16_t st = ctx.bridge().ZELIVBGetServerID(id);
    wait.restore();
    if (st != 0) {
        if (st == kServerDownStatus || st == kShownStatus) ctx.report(RegistForm::kCaption, "ZELDGetServerID", st);
        else
            ctx.ask("ZELDESK", "ZEL6538 Server-specific character strings could not be acquired. RC=" + numberText(st),
                    MsgButtons::Ok, MsgIcon::Stop);
        d.DialogRC = 2;
        return;
    }
    std::memcpy(ctx.session.CurrentServerID, id, sizeof id);
    if (dialog.showModal() == 1)
        ctx.ask(RegistForm::kCaption, "ZEL6509 A form definition was registered in the server.", MsgButtons::Ok,
                MsgIcon::Information);
}

}  // namespace zeldesk
