/*
 * Lists the form definitions registered on the server and opens or deletes the selected one.
 * noteIds_ runs parallel to the rows of FmdList and supplies the note ID for each fetch. Opening
 * first settles unsaved changes, then fetches the definition into a file, reads it aside as a
 * trial and only then replaces the edited one. Deleting removes the server's copy and, if it was
 * the definition being edited, turns that one back into an unregistered one. The list is kept
 * between commands once it has rows.
 */
#include "opnsvfmd.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QVBoxLayout>
#include <cstring>
#include <filesystem>

#include "fixedtext.h"
#include "sjis.h"

namespace zeldesk {

namespace {
// The error code overload does not throw, so a file that is already gone or cannot be removed does
// not disturb the caller.
void removeFile(const std::string &path) {
    std::error_code ec;
    std::filesystem::remove(path, ec);
}
}  // namespace

OpnSvFmd::OpnSvFmd(ServerContext &ctx, std::function<int16_t(const std::string &)> updateServerDefinition)
    : QDialog(ctx.mainWindow), ctx_(ctx), update_(std::move(updateServerDefinition)) {
    setObjectName("OpnSvFmd");
    setWindowTitle(kCaption);
    setModal(true);
    FmdListTitle = new QLabel("Title", this);
    FmdListTitle->setObjectName("FmdListTitle");
    FmdList = new QListWidget(this);
    FmdList->setObjectName("FmdList");
    // Title and rows are blank-padded text columns, which line up only in a font of fixed width.
    QFont fixed("Monospace");
    fixed.setStyleHint(QFont::TypeWriter);
    FmdList->setFont(fixed);
    FmdListTitle->setFont(fixed);
    auto button = [this](const char *name, const char *text) {
        auto *b = new QPushButton(text, this);
        b->setObjectName(name);
        return b;
    };
    C_Open = button("C_Open", "Open");
    C_Delete = button("C_Delete", "Delete");
    C_Refresh = button("C_Refresh", "Update List");
    C_Close = button("C_Close", "Close");
    auto *v = new QVBoxLayout(this);
    v->addWidget(FmdListTitle);
    v->addWidget(FmdList, 1);
    auto *h = new QHBoxLayout;
    h->addStretch();
    for (QPushButton *b : {C_Open, C_Delete, C_Refresh, C_Close}) h->addWidget(b);
    v->addLayout(h);
    resize(720, 360);
    QMetaObject::connectSlotsByName(this);
}

// Gives -1 when nothing is selected, which the callers test for.
int OpnSvFmd::selectedRow() const {
    QList<QListWidgetItem *> s = FmdList->selectedItems();
    return s.isEmpty() ? -1 : FmdList->row(s.first());
}

void OpnSvFmd::selectionButtons() {
    bool any = selectedRow() >= 0;
    C_Open->setEnabled(any);
    C_Delete->setEnabled(any);
}

// Appends to FmdList and noteIds_, so the caller clears both first. A null header marks a refresh:
// the column title stays as it is and an empty server list brings no message.
void OpnSvFmd::list(std::string *header, int16_t *countOut) {
    ErrorReport::Command command(ctx_.errors);
    BridgeApi &bridge = ctx_.bridge();
    std::string caption = kCaption;
    int32_t handle = 0;
    int16_t count = 0;
    char head[ZELB_ROW_WIDTH];
    std::memset(head, ' ', sizeof head);
    WaitCursor wait;
    int16_t st = bridge.ZELIVBStartFDView(&handle, &count, head);
    if (st != 0) {
        wait.restore();
        ctx_.report(caption, "ZELDStartFDView", st);
        return;
    }
    if (countOut) *countOut = count;
    if (header) *header = std::string(head, sizeof head);
    if (count == 0 && header) {
        wait.restore();
        ctx_.ask(caption, "ZEL6558 No form definition is registered.", MsgButtons::Ok, MsgIcon::Exclamation);
    }
    if (header) FmdListTitle->setText(fromSjis(*header));
    for (int i = 0; i < count; ++i) {
        int32_t noteId = 0;
        char row[ZELB_ROW_WIDTH];
        std::memset(row, ' ', sizeof row);
        // The row number i goes in; the note ID that later identifies the definition comes out.
        st = bridge.ZELIVBListFDView(i, &noteId, row);
        if (st != 0) {
            wait.restore();
            ctx_.report(caption, "ZELDListFDView", st);
            // The view was started, so it is ended on this path too. The rows read before the
            // failure stay.
            bridge.ZELIVBEndFDView(handle);
            return;
        }
        // Pushed together with the item, so that a row number fits both lists.
        noteIds_.push_back(noteId);
        FmdList->addItem(fromSjis(std::string_view(row, sizeof row)));
    }
    st = bridge.ZELIVBEndFDView(handle);
    wait.restore();
    if (st != 0) ctx_.report(caption, "ZELDEndFDView", st);
}

// Counts as loaded when at least one row arrived. An empty or failed list is therefore fetched
// again by the next command, while a loaded one is shown as it is until Update List.
bool OpnSvFmd::load() {
    adjustSize();
    centreOver(this, ctx_.mainWindow);
    FmdList->clear();
    noteIds_.clear();
    selectionButtons();
    std::string header;
    list(&header, nullptr);
    loaded_ = !noteIds_.empty();
    return loaded_;
}

void OpnSvFmd::showModal() { exec(); }

void OpnSvFmd::on_C_Refresh_clicked() {
    FmdList->clear();
    noteIds_.clear();
    list(nullptr, nullptr);
    C_Open->setEnabled(false);
    C_Delete->setEnabled(false);
}

void OpnSvFmd::on_FmdList_itemSelectionChanged() { selectionButtons(); }

void OpnSvFmd::on_FmdList_itemDoubleClicked(QListWidgetItem *) {
    if (selectedRow() >= 0) on_C_Open_clicked();
}

// The question about unsaved changes; false abandons the Open.
bool OpnSvFmd::saveChanges() {
    Definition &d = ctx_.def;
    if (d.NeedToSave == False) return true;
    d.ServerFormID = fieldText(d.DefinitionHeader.szFormID);
    if (d.ServerFormID.empty()) {
        MsgAnswer a = ctx_.ask("Open",
                               "ZEL6510 The form definition has been modified.  Do you wish to save the modified "
                               "version?",
                               MsgButtons::YesNoCancel, MsgIcon::Question);
        if (a == MsgAnswer::Cancel) return false;
        if (a != MsgAnswer::Yes) return true;
        // A definition that has no file name yet needs one first, and giving up the file dialog
        // abandons the Open as well.
        if (trimBlanks(d.CurrentFN).empty()) {
            FileDialogRequest r;
            r.mode = FileDialogRequest::Save;
            r.filter = "Form Definition (*.FMD)|*.FMD|All Files (*.*)|*.*||";
            r.overwritePrompt = true;
            r.pathMustExist = true;
            r.hideReadOnly = true;
            std::optional<std::string> path = ctx_.services.files->chooseFile(r);
            if (!path || trimBlanks(*path).empty()) return false;
            d.CurrentFN = *path;
            d.NeedToSave = True;
        }
        // A save that failed keeps the changes on screen: the Open stops.
        return ctx_.files.WriteDefinitionFile() != WriteOutcome::Failed;
    }
    MsgAnswer a = ctx_.ask("Open",
                           "ZEL6555 The form definition has been modified.  Do you wish to update the form definition "
                           "registered in the server?",
                           MsgButtons::YesNoCancel, MsgIcon::Question);
    if (a == MsgAnswer::Cancel) return false;
    if (a != MsgAnswer::Yes) return true;
    // The update reports success with 0. Without an update function the changes cannot be stored,
    // so the Open stops.
    return update_ && update_(kCaption) == 0;
}

void OpnSvFmd::on_C_Open_clicked() {
    ErrorReport::Command command(ctx_.errors);
    int row = selectedRow();
    if (row < 0 || row >= static_cast<int>(noteIds_.size())) return;
    // Asked before the fetch, so a Cancel costs no server call and leaves no file behind.
    if (!saveChanges()) return;
    Definition &d = ctx_.def;

    ZELIVBFORMDEF fetched;
    char path[ZELB_PATH_WIDTH];
    std::memset(path, ' ', sizeof path);
    WaitCursor wait;
    int16_t st = ctx_.bridge().ZELIVBGetFormdef(noteIds_[row], &fetched, path);
    if (st != 0) {
        wait.restore();
        ctx_.report(kCaption, "ZELDGetFormdef", st);
        return;
    }
    // The edited definition is replaced only by one that reads back whole.
    const std::string file = fieldText(path);
    Definition trial;
    // On failure the edited definition is untouched, and the fetched file is removed here because
    // nothing else will use it.
    if (!ReadDefinitionAside(ctx_, file, trial)) {
        wait.restore();
        removeFile(file);
        return;
    }
    d.CurrentFN = file;
    ReadOutcome read = ctx_.files.ReadDefinitionFile(d.CurrentFN);
    if (ctx_.redraw) ctx_.redraw();
    wait.restore();
    // Removed after both reads are done, whatever the second one gave.
    removeFile(file);
    if (read != ReadOutcome::Read) return;
    // An empty file name marks a layout whose file is held by the server; Delete relies on this
    // mark.
    for (FmdLayoutDef &l : d.LayoutDefs) setField(l.szLayoutFile, "");
    // The registration record and the field records must belong to the same definition, so both
    // are taken after the read has succeeded.
    ctx_.session.FormDef = fetched;
    ctx_.session.FormFields.assign(d.FieldDefs.begin(), d.FieldDefs.end());
    d.NeedToRegist = False;
    hide();
}

void OpnSvFmd::on_C_Delete_clicked() {
    ErrorReport::Command command(ctx_.errors);
    int row = selectedRow();
    if (row < 0 || row >= static_cast<int>(noteIds_.size())) return;
    Definition &d = ctx_.def;
    BridgeApi &bridge = ctx_.bridge();
    const char *caption = "Delete";

    ZELIVBFORMDEF own;
    char path[ZELB_PATH_WIDTH];
    std::memset(path, ' ', sizeof path);
    WaitCursor wait;
    // The row holds no more than a note ID, so the record is fetched for its title and form ID.
    // The definition file that comes with it is not used and is removed at once.
    int16_t st = bridge.ZELIVBGetFormdef(noteIds_[row], &own, path);
    if (st != 0) {
        wait.restore();
        ctx_.report(kCaption, "ZELDGetFormdef", st);
        return;
    }
    removeFile(fieldText(path));
    // The normal pointer is back before the question; a second wait cursor covers the delete call.
    wait.restore();
    if (ctx_.ask(caption,
                 "ZEL6539 Are you sure you want to delete the form definition " + fieldText(own.FormTitle) + "?",
                 MsgButtons::YesNo, MsgIcon::Exclamation) != MsgAnswer::Yes)
        return;

    std::string formId = fieldText(own.FormID);
    char id[ZELB_NEWID_WIDTH];
    setRecordField(id, formId);
    WaitCursor again;
    st = bridge.ZELIVBDeleteFormdef(id);
    if (st != 0) {
        again.restore();
        ctx_.report(kCaption, "ZELDDeleteFormdef", st);
        return;
    }
    // The edited definition has just lost its registration, so it loses its form ID and needs
    // saving and registering again. For another definition nothing in memory changes.
    if (formId == fieldText(d.DefinitionHeader.szFormID)) {
        d.NeedToSave = True;
        d.NeedToRegist = True;
        setField(d.DefinitionHeader.szFormID, "");
        // A layout whose file is only on the server goes; a platform form,
        // which has no file, is made again with the next registration.
        for (int i = d.LayoutDefs.count(); i >= 1; --i) {
            FmdLayoutDef &l = d.LayoutDefs(i);
            setField(l.szLayoutName, "");
            if (fieldText(l.szLayoutFile).empty() && !IsPlatformFormLayout(l)) d.DeleteLayoutRecord(i);
            else setField(l.szPlace, "C");
        }
        d.CurrentFN.clear();
    }
    C_Open->setEnabled(false);
    C_Delete->setEnabled(false);
    // takeItem hands the item over to the caller, which has to delete it. The same row leaves
    // noteIds_ next, or later rows would point at the wrong definition.
    delete FmdList->takeItem(row);
    noteIds_.erase(noteIds_.begin() + row);
    FmdList->clearSelection();
    // Taking the row out can move the selection to a neighbour and switch the buttons on through
    // the selection slot, so they are switched off again at the end.
    C_Open->setEnabled(false);
    C_Delete->setEnabled(false);
}

void OpnSvFmd::on_C_Close_clicked() { hide(); }

// Escape and the window's close button end the dialog in the same way as Close.
void OpnSvFmd::reject() { on_C_Close_clicked(); }

void OpenServerDefinitionCommand(ServerContext &ctx, OpnSvFmd &dialog) {
    ctx.def.SessionState = ctx.session.EnsureServerSession();
    if (ctx.def.SessionState != 1) return;
    // A list that was loaded earlier is shown without a new fetch. When the fetch brings no rows
    // the dialog does not appear.
    if (!dialog.loaded() && !dialog.load()) return;
    dialog.showModal();
}

}  // namespace zeldesk
