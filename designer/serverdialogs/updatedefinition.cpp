// Registration::UpdateServerDefinition: storing a registered definition
// again, taken back until its definition is stored.
#include <algorithm>
#include <filesystem>

#include "registration.h"
#include "registration_int.h"
#include "zelgen.h"

namespace zeldesk {

namespace {

void removeFile(const std::string &path) {
    std::error_code ec;
    std::filesystem::remove(path, ec);
}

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

}  // namespace

using namespace reg;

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

}  // namespace zeldesk
