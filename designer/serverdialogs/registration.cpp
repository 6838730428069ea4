// Registration: the definition checks and the steps that registering and
// updating share (the temporary file, the generator, sending layouts and
// the definition, new layout IDs).
#include "registration.h"

#include <cstring>

#include "registration_int.h"
#include "reservedids.h"
#include "zelgen.h"

namespace zeldesk {

using namespace reg;

// ---------------------------------------------------------------- checks

int16_t Registration::CheckDefinitionForRegistration() {
    Definition &d = ctx_.def;
    const FmdHeader &h = d.DefinitionHeader;
    std::string title = fieldText(h.szTitle);
    auto refuse = [&](const std::string &caption, const std::string &text) {
        ctx_.ask(caption, text, MsgButtons::Ok, MsgIcon::Exclamation);
        return int16_t{1};
    };
    // The title comes first because the later messages use it as their caption.
    if (title.empty()) return refuse("Form Definition", "ZEL6531 No title is specified.");

    std::string start = fieldText(h.szStartNode);
    // The begin node needs at least one control leaving it with sSynchro 1.
    bool issuing = false;
    for (const FmdControlDef &c : d.ControlDefs)
        if (fieldText(c.szFromNode) == start && c.sSynchro == 1) issuing = true;
    if (!issuing) return refuse(title, "ZEL6534 The issuing route defined does not start from a begin node.");

    // An end node counts when its level is above 0; the begin node may also be the end node,
    // whatever its level.
    bool ends = false;
    for (const FmdNodeDef &n : d.NodeDefs)
        if (n.sTermNode != 0 && (n.sLevel > 0 || fieldText(n.szNodeName) == start)) ends = true;
    if (!ends) return refuse(title, "ZEL6519 No end node is defined on the route.");

    if (h.sNumLayout == 0 || d.LayoutDefs.empty())
        return refuse(title, "ZEL6532 A form definition without a layout cannot be registered.");

    // One reserved field ID is enough to refuse the definition, and the message names the first
    // one found.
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
    // Taken before new IDs and blank places overwrite the records. Entry i - 1 belongs to layout
    // i, so no layout may be added or removed while the list is in use.
    std::vector<SavedLayout> saved;
    for (const FmdLayoutDef &l : ctx_.def.LayoutDefs)
        saved.push_back({fieldText(l.szLayoutName), fieldText(l.szPlace)});
    return saved;
}

bool Registration::writeTemporary(const std::string &path) {
    Definition &d = ctx_.def;
    // The writer works on CurrentFN, so the temporary path is lent to it and the user's file name
    // put back whatever happens.
    std::string oldFN = d.CurrentFN;
    d.CurrentFN = path;
    // Set so that the flag can serve as the answer: it is False afterwards only if the write went
    // through.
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
    // Reports nothing itself, so takeBack can send old layouts back quietly; storeLayout adds the
    // message for the normal way.
    ZELLAYOUTREC lr;
    setRecordField(lr.FormID, ctx_.def.ServerFormID);
    setRecordField(lr.LayoutID, layoutId);
    setRecordField(lr.Path, file);
    WaitCursor wait;
    // A path that does not fit with its closing blank is answered with a file error instead of
    // being sent cut.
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

bool Registration::newLayoutID(const std::string &caption, FmdLayoutDef &l) {
    Buffer<ZELB_NEWID_WIDTH> id;
    WaitCursor wait;
    int16_t st = ctx_.bridge().ZELIVBGetNewLayoutID(id.text);
    wait.restore();
    if (st != 0) {
        ctx_.report(caption, "ZELDGetNewLayoutID", st);
        return false;
    }
    // Overwrites the old ID, so saveLayouts must have run before if that ID is still needed as the
    // source of a copy.
    setField(l.szLayoutName, fieldText(id.text));
    return true;
}

}  // namespace zeldesk
