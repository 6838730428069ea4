// Registration::Register: a new registration, taken back whole unless it
// ends registered.
#include <filesystem>

#include "registration.h"
#include "registration_int.h"
#include "registform.h"
#include "zelgen.h"

namespace zeldesk {

namespace {

constexpr const char *kServerUserID = "OPOGVLAY";

}  // namespace

using namespace reg;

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

}  // namespace zeldesk
