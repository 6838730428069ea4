/*
 * Edits one post node: its name, destination form, issuer and field mappings. The constructor
 * copies the node's mappings into work_, the Add, Change and Delete slots edit that copy through
 * TenKiField, and on_C_OK_clicked writes it back into the definition's records. Rows of
 * FieldMappingList and entries of work_.TenkiFieldWork share an index, as do rows of a fetched
 * DestinationFormList and work_.DestinationFormIDs, so both sides must change together.
 * Destinations come from the server, at construction for a new node and on drop-down for an
 * existing one. The outcome travels in def_.DialogRC.
 */
#include "fmdtenki.h"

#include <QApplication>
#include <QCloseEvent>
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QStyle>
#include <QVBoxLayout>
#include <cstring>

#include "dialogkit.h"

namespace zeldesk {

using namespace dialogkit;

// Builds fixed columns so that lines align under a fixed-pitch font: 30 for the source, 6 for the
// arrow, 30 for the target. A source of kind "F" shows field name and comment as 16 + 14; other
// kinds show a quoted constant in the same 30.
std::string FormatMappingLine(const FmdTenkiFld &e) {
    std::string source;
    if (fieldText(e.szSourceKind) == "F") {
        source = fitted(fieldText(e.szSource), 16) + fitted(fieldText(e.szSourceComment), 14);
    } else {
        std::string v = fieldText(e.szSource);
        // The target's type decides this, not the source: a constant going into a DATE field is
        // shown with slashes, while the entry keeps its stored form.
        if (fieldText(e.szTargetType) == "DATE") v = slashedDate(v);
        std::string quoted = "\"" + trimBlanks(v) + "\"";
        // The quotes count towards the width. A constant of 40 bytes is 42 with quotes, so it is
        // cut to 27 and the three dots bring it back to 30; one of 28 bytes just fits uncut.
        if (quoted.size() > 30) quoted = std::string(sjisCut(quoted, 27)) + "...";
        source = fitted(quoted, 30);
    }
    return source + " ---> " + fitted(fieldText(e.szTargetField), 16) + fitted(fieldText(e.szTargetComment), 14);
}

// Builds the widgets, connects the slots, then loads the node that def.NIndex and def.TIndex point
// to. The slots are already live while loading, so setText below runs
// on_FormTenkiName_textChanged; the button states are therefore set last.
FMDTenki::FMDTenki(Definition &def, ServerSession &server, ZeldApi &zeld, ErrorReport &errors,
                   const DesignerServices &services, QWidget *mainWindow)
    : QDialog(mainWindow),
      def_(def),
      server_(server),
      zeld_(zeld),
      errors_(errors),
      services_(services),
      main_(mainWindow) {
    setUpDialog(this, "FMDTenki", kCaption);
    const QFont fixed = systemFixedFont();

    auto *frame = new QGroupBox(this);
    frame->setObjectName("Frame1");
    auto label = [&](const char *name, const char *text) {
        auto *l = new QLabel(text, frame);
        l->setObjectName(name);
        return l;
    };
    FormTenkiName = new QLineEdit(frame);
    FormTenkiName->setObjectName("FormTenkiName");
    limitBytes(FormTenkiName, 59);
    DestinationFormList = new PostDropDownList(frame);
    DestinationFormList->setObjectName("DestinationFormList");
    DestinationFormList->setMinimumWidth(360);
    DestinationFormIssuer = new QComboBox(frame);
    DestinationFormIssuer->setObjectName("DestinationFormIssuer");
    FieldMappingList = new QListWidget(frame);
    FieldMappingList->setObjectName("FieldMappingList");
    FieldMappingList->setFont(fixed);
    // A mapping line takes 30 + 6 + 30 = 66 columns, so a width of 68 leaves two to spare.
    FieldMappingList->setMinimumSize(QFontMetrics(fixed).horizontalAdvance(QString(68, 'M')) + 24, 140);
    auto *picture = new QLabel(frame);
    picture->setObjectName("Picture1");
    picture->setPixmap(style()->standardIcon(QStyle::SP_FileDialogDetailedView).pixmap(32, 32));

    auto *grid = new QGridLayout(frame);
    grid->addWidget(picture, 0, 0, 3, 1, Qt::AlignTop);
    grid->addWidget(label("Label1", "Post Name"), 0, 1);
    grid->addWidget(FormTenkiName, 0, 2);
    grid->addWidget(label("Label2", "Desitination Form"), 1, 1);
    grid->addWidget(DestinationFormList, 1, 2);
    grid->addWidget(label("Label5", "Issuer Of Desination Form"), 2, 1);
    grid->addWidget(DestinationFormIssuer, 2, 2);
    auto *heads = new QHBoxLayout;
    heads->addWidget(label("Label3", "Post Source"));
    heads->addStretch();
    heads->addWidget(label("Label4", "Post Destination Fileld ID"));
    heads->addStretch();
    grid->addLayout(heads, 3, 0, 1, 3);
    grid->addWidget(FieldMappingList, 4, 0, 1, 3);

    C_ADD = button(this, "C_ADD", "Add");
    C_CHANGE = button(this, "C_CHANGE", "Change");
    C_DELETE = button(this, "C_DELETE", "Delete");
    C_OK = button(this, "C_OK", "OK");
    C_CANCEL = button(this, "C_CANCEL", "Cancel");
    C_HELP = button(this, "C_HELP", "Help");
    auto *top = new QVBoxLayout(this);
    top->addWidget(frame);
    top->addLayout(buttonRow({C_ADD, C_CHANGE, C_DELETE}, {C_OK, C_CANCEL, C_HELP}));
    // Connects by name: a slot on_X_signal is tied to the child whose objectName is X. Children
    // must exist and be named before this call, and renaming one silently cuts its slot off.
    QMetaObject::connectSlotsByName(this);
    adjustSize();
    setFixedSize(size());
    centreOver(this, mainWindow);

    // Load.
    changed_ = false;
    fetched_ = 0;
    work_.ReloadDestFields = -1;
    // A new node needs the server's list at once, since it has no destination to show. If the
    // fetch fails, loading stops here.
    if (isNew()) {
        work_.SelectedDestFormID.clear();
        if (FillDestinationFormList() != 0) return;
        FieldMappingList->clear();
        fillIssuerList(std::string());
        // Nothing can be added or confirmed until a destination is picked;
        // on_DestinationFormList_activated then enables Add.
        for (QPushButton *b : {C_CHANGE, C_ADD, C_DELETE, C_OK}) b->setEnabled(false);
        return;
    }
    if (const FmdTenkiNode *t = def_.TenkiNodes.get(def_.TIndex)) {
        work_.SelectedDestFormID = fieldText(t->szDestFormID);
        work_.SelectedDestTitle = fieldText(t->szDestTitle);
        FormTenkiName->setText(shown(t->szComment));
        // The stored title alone fills the list, so opening an existing node needs no server call.
        // fetched_ stays 0, which makes the first drop-down fetch the real list.
        DestinationFormList->addItem(shown(t->szDestTitle));
        DestinationFormList->setCurrentIndex(0);
        for (const FmdTenkiFld &f : def_.TenkiFields)
            if (sameName(f.szTenkiName, t->szTenkiName)) {
                // Copy and list line are appended together, which gives them the same index from
                // the start.
                work_.TenkiFieldWork.push_back(f);
                FieldMappingList->addItem(fromSjis(FormatMappingLine(f)));
            }
        fillIssuerList(fieldText(t->szDestIssuer));
    } else {
        // The node's post-form record is missing: start from its name.
        FormTenkiName->setText(shown(def_.NodeDefs(def_.NIndex).szComment));
        fillIssuerList(std::string());
    }
    C_CHANGE->setEnabled(false);
    C_DELETE->setEnabled(false);
    C_ADD->setEnabled(true);
    C_OK->setEnabled(true);
}

FMDTenki::~FMDTenki() = default;

// Newness is read from def_ at each call: a node index that names no record means the node is
// still to be created.
bool FMDTenki::isNew() const { return !def_.NodeDefs.valid(def_.NIndex); }

int FMDTenki::destinationCount() const { return DestinationFormList->count(); }

bool FMDTenki::destinationSelected() const { return DestinationFormList->currentIndex() >= 0; }

// Runs the dialog until a slot hides it, which ends exec(). DialogRC starts as 2, so a way out
// that does not pass through OK counts as cancelled.
int16_t FMDTenki::showModal() {
    def_.DialogRC = 2;
    centreOver(this, parentWidget());
    exec();
    return def_.DialogRC;
}

// Offers the nodes of type "P" by their comment and selects the one named issuerNode. An empty
// name falls back to the definition's start node. When the node is not found, or is not among the
// offered ones, the box shows no selection.
void FMDTenki::fillIssuerList(const std::string &issuerNode) {
    DestinationFormIssuer->clear();
    for (const FmdNodeDef &n : def_.NodeDefs)
        if (fieldText(n.szNodeType) == "P") DestinationFormIssuer->addItem(shown(n.szComment));
    const std::string node = issuerNode.empty() ? fieldText(def_.DefinitionHeader.szStartNode) : issuerNode;
    const FmdNodeDef *n = def_.NodeDefs.get(def_.FindNode(node));
    DestinationFormIssuer->setCurrentIndex(n ? DestinationFormIssuer->findText(shown(n->szComment)) : -1);
}

// Replaces the destination list with the forms registered on the server and returns 0, or 1 when
// the session or a listing call fails. An empty listing is reported to the user but still returns
// 0, with fetched_ at 0.
int16_t FMDTenki::FillDestinationFormList() {
    fetched_ = 0;
    DestinationFormList->clear();
    work_.DestinationFormIDs.clear();
    if (server_.EnsureServerSession() != 1) return 1;

    const std::string caption = trimBlanks(kCaption);
    // Override cursors form a stack, so each path out of this function has to restore exactly
    // once.
    QApplication::setOverrideCursor(Qt::WaitCursor);
    int32_t handle = 0;
    int16_t count = 0;
    int16_t rc = server_.ZELIVBStartListIdTitle(&handle, &count);
    if (rc != 0) {
        QApplication::restoreOverrideCursor();
        errors_.ReportApiError(caption, "ZELDStartListIDTitle", rc, 0, "", 0);
        return 1;
    }
    if (count == 0) {
        QApplication::restoreOverrideCursor();
        services_.messages->messageBox(kAppTitle, "ZEL6558 No form definition is registered.", MsgButtons::Ok,
                                       MsgIcon::Exclamation);
        // Pushed again after the message, because the common exit below pops one cursor.
        QApplication::setOverrideCursor(Qt::WaitCursor);
    }
    for (int i = 0; i < count; ++i) {
        char id[9], title[60];
        // Both buffers are blanked on each round so that nothing of the previous form stays behind
        // a shorter id or title.
        std::memset(id, ' ', sizeof id);
        std::memset(title, ' ', sizeof title);
        rc = server_.ZELIVBListIdTitle(i, id, title);
        if (rc != 0) {
            QApplication::restoreOverrideCursor();
            errors_.ReportApiError(caption, "ZELDListIDTitle", rc, 0, "", 0);
            server_.ZELIVBEndFDView(handle);
            return 1;
        }
        // Id and title go in as a pair: the list shows titles only, and the id is later looked up
        // by row number.
        work_.DestinationFormIDs.push_back(fieldText(id));
        DestinationFormList->addItem(fromSjis(std::string_view(title, sizeof title)));
        ++fetched_;
    }
    // A combo box selects its first item by itself when items are added to an empty one. Without
    // this reset the first form would look chosen though work_ holds no such choice.
    DestinationFormList->setCurrentIndex(-1);
    rc = server_.ZELIVBEndListIdTitle(handle);
    QApplication::restoreOverrideCursor();
    // A failure to close the listing is reported but does not fail the fetch, as the rows are
    // already in place.
    if (rc != 0) errors_.ReportApiError(caption, "ZELDEndListIdTitle", rc, 0, "", 0);
    return 0;
}

// Returns the 0-based row of a form id, or -1. Blanks are trimmed on both sides before comparing.
// The loop runs to the end, so with a repeated id the last row wins: looking for A in A, B, A
// gives 2.
int FMDTenki::FindDestinationIndex(const std::string &formId) const {
    const std::string want = trimBlanks(formId);
    int found = -1;
    for (std::size_t i = 0; i < work_.DestinationFormIDs.size(); ++i)
        if (trimBlanks(work_.DestinationFormIDs[i]) == want) found = static_cast<int>(i);
    return found;
}

void FMDTenki::selectDestination(int line) { DestinationFormList->setCurrentIndex(line); }

// Fetches the list on demand. Once rows have arrived, later drop-downs return at once; after an
// empty listing fetched_ is still 0 and the next drop-down asks the server again.
void FMDTenki::on_DestinationFormList_DropDown() {
    if (fetched_ != 0) return;
    FillDestinationFormList();
    // Keep showing the destination in force.
    if (work_.SelectedDestFormID.empty()) return;
    const int line = FindDestinationIndex(work_.SelectedDestFormID);
    if (line >= 0) {
        // Filling the list cleared the selection, so the destination held in work_ has to be
        // selected again.
        selectDestination(line);
    } else if (DestinationFormList->count() == 0 && !isNew()) {
        // With no rows to show, an existing node gets its stored title back, as the constructor
        // had set it. If rows did arrive but the stored form is not among them, nothing is
        // selected.
        DestinationFormList->addItem(fromSjis(work_.SelectedDestTitle));
        selectDestination(0);
    }
}

// Takes over the user's choice of destination. Two cases put the previous row back and leave work_
// as it was: choosing the form being edited, and declining to clear the mappings.
void FMDTenki::on_DestinationFormList_activated(int line) {
    if (line < 0) {
        for (QPushButton *b : {C_ADD, C_CHANGE, C_DELETE, C_OK}) b->setEnabled(false);
        return;
    }
    C_ADD->setEnabled(true);
    // Before a fetch the list holds the stored title and DestinationFormIDs is empty, so there is
    // no id to look up and the destination stays the same.
    if (fetched_ != 0 && line < static_cast<int>(work_.DestinationFormIDs.size())) {
        const std::string id = trimBlanks(work_.DestinationFormIDs[static_cast<std::size_t>(line)]);
        const std::string title = trimmedOf(DestinationFormList->itemText(line));
        if (id == fieldText(def_.DefinitionHeader.szFormID)) {
            refuse(services_, kCaption,
                   "ZEL6571 The current form definition cannot be selected as post destination form.");
            selectDestination(FindDestinationIndex(work_.SelectedDestFormID));
            return;
        }
        // Asks only when there is something to lose: a different form, an earlier destination and
        // at least one mapping. The mappings name fields of the old form and would mean nothing in
        // the new one.
        if (id != trimBlanks(work_.SelectedDestFormID) && !work_.SelectedDestFormID.empty() &&
            FieldMappingList->count() > 0) {
            MsgAnswer a = services_.messages->messageBox(
                "Exit",
                "ZEL6562 The destionation form definition was changed.Are you sure you want to clear the mapping "
                "list of post fields?",
                MsgButtons::YesNo, MsgIcon::Question);
            if (a != MsgAnswer::Yes) {
                selectDestination(FindDestinationIndex(work_.SelectedDestFormID));
                return;
            }
            FieldMappingList->clear();
            work_.TenkiFieldWork.clear();
            // OK stays off until a new mapping is added for the new destination.
            for (QPushButton *b : {C_CHANGE, C_DELETE, C_OK}) b->setEnabled(false);
        }
        work_.SelectedDestFormID = id;
        work_.SelectedDestTitle = title;
        // Raised even when the same form is picked again, not just on a real change.
        work_.ReloadDestFields = -1;
    }
    if (!isNew()) {
        const FmdTenkiNode *t = def_.TenkiNodes.get(def_.TIndex);
        // Compares with the stored record, not with the previous choice. Going back to the stored
        // form does not reset changed_.
        if (!t || trimBlanks(work_.SelectedDestFormID) != fieldText(t->szDestFormID)) changed_ = true;
    }
}

void FMDTenki::on_FieldMappingList_itemSelectionChanged() {
    // Both tests are needed: a list widget can have a current row while no item is selected.
    const bool selected = FieldMappingList->currentRow() >= 0 && !FieldMappingList->selectedItems().isEmpty();
    C_CHANGE->setEnabled(selected);
    C_DELETE->setEnabled(selected);
}

void FMDTenki::on_FieldMappingList_itemDoubleClicked(QListWidgetItem *) { on_C_CHANGE_clicked(); }

// An empty or blank name turns OK off. A filled one turns it on only together with a destination
// and at least one mapping, the same three conditions that on_C_ADD_clicked checks.
void FMDTenki::on_FormTenkiName_textChanged(const QString &) {
    if (trimmedOf(FormTenkiName->text()).empty()) C_OK->setEnabled(false);
    else if (destinationSelected() && FieldMappingList->count() > 0) C_OK->setEnabled(true);
}

// Creates the field dialog at first use and keeps it for later calls. One without target lines is
// dropped again, so the next attempt builds a fresh one. Callers set def_.TFIndex first, as it
// carries the row to be edited.
bool FMDTenki::loadFieldDialog() {
    if (!field_) field_ = std::make_unique<TenKiField>(def_, work_, server_, zeld_, errors_, services_, main_);
    if (field_->targetLineCount() > 0) return true;
    field_.reset();
    return false;
}

// Turns the field dialog's current choices into a mapping record; field_ must be loaded. The
// post's name stays blank here, because a new post has none until OK creates its record.
FmdTenkiFld FMDTenki::entryFromFieldDialog() const {
    FmdTenkiFld e;
    // Blanks rather than zeros, so parts not set below, such as the comment of a constant, read as
    // blank text.
    std::memset(&e, ' ', sizeof e);
    if (field_->fieldSource()) {
        setField(e.szSourceKind, "F");
        if (const FmdFieldDef *f = def_.FieldDefs.get(field_->sourceLine() + 1)) {
            setField(e.szSource, fieldText(f->szFieldName));
            setField(e.szSourceComment, fieldText(f->szComment));
        }
    } else {
        setField(e.szSourceKind, "C");
        setField(e.szSource, bytesOf(field_->constantText()));
    }
    const int line = field_->targetLine();
    if (line >= 0 && line < static_cast<int>(work_.DestFieldDefs.size())) {
        const FmdFieldDef &d = work_.DestFieldDefs[static_cast<std::size_t>(line)];
        setField(e.szTargetField, fieldText(d.szFieldName));
        setField(e.szTargetComment, fieldText(d.szComment));
        // FormatMappingLine needs the type later to recognise a DATE target.
        setField(e.szTargetType, fieldText(d.szType));
    }
    return e;
}

void FMDTenki::on_C_ADD_clicked() {
    // -1 marks a mapping that has no row yet; on_C_CHANGE_clicked passes the row + 1 instead.
    def_.TFIndex = -1;
    if (!loadFieldDialog()) {
        refuse(services_, kCaption, "ZEL6587 There is no field in the destination form definition.");
        return;
    }
    if (field_->showModal() == 1) {
        work_.TenkiFieldWork.push_back(entryFromFieldDialog());
        FieldMappingList->addItem(fromSjis(FormatMappingLine(work_.TenkiFieldWork.back())));
        FieldMappingList->setCurrentRow(FieldMappingList->count() - 1);
        changed_ = true;
    }
    // Worked out afresh after either answer, so a cancelled field dialog leaves OK in line with
    // the current contents.
    C_OK->setEnabled(FieldMappingList->count() > 0 && !trimmedOf(FormTenkiName->text()).empty() &&
                     destinationSelected());
}

void FMDTenki::on_C_CHANGE_clicked() {
    const int row = FieldMappingList->currentRow();
    // Needed because a double click also lands here, without passing through the state of the
    // Change button.
    if (row < 0 || row >= static_cast<int>(work_.TenkiFieldWork.size())) return;
    def_.TFIndex = static_cast<int16_t>(row + 1);
    if (!loadFieldDialog()) return;
    if (field_->showModal() == 1) {
        work_.TenkiFieldWork[static_cast<std::size_t>(row)] = entryFromFieldDialog();
        FieldMappingList->item(row)->setText(
            fromSjis(FormatMappingLine(work_.TenkiFieldWork[static_cast<std::size_t>(row)])));
        changed_ = true;
    }
    FieldMappingList->setCurrentRow(row);
}

void FMDTenki::on_C_DELETE_clicked() {
    const int row = FieldMappingList->currentRow();
    if (row < 0 || row >= static_cast<int>(work_.TenkiFieldWork.size())) return;
    work_.TenkiFieldWork.erase(work_.TenkiFieldWork.begin() + row);
    // takeItem hands the item over to the caller, so it has to be deleted here.
    delete FieldMappingList->takeItem(row);
    // Removing an item can move the current row to a neighbour. Clearing it makes the user pick a
    // row again before the next Change or Delete.
    FieldMappingList->setCurrentRow(-1);
    FieldMappingList->clearSelection();
    C_CHANGE->setEnabled(false);
    C_DELETE->setEnabled(false);
    if (FieldMappingList->count() == 0) C_OK->setEnabled(false);
    changed_ = true;
}

// Checks the name, creates missing records, replaces the post's mappings, then writes name,
// destination and issuer. Both refusals come before the first write, so a refused OK leaves the
// definition as it was.
void FMDTenki::on_C_OK_clicked() {
    if (refuseBoxText(services_, kCaption, FormTenkiName)) return;
    const bool adding = isNew();
    const std::string name = trimmedOf(FormTenkiName->text());
    // The node's own index is passed along so that keeping its present name is no duplicate; a new
    // node passes 0.
    if (refuseDuplicateNodeName(def_, services_, kCaption, name, adding ? 0 : def_.NIndex)) return;
    int16_t node = def_.NIndex, tenki = def_.TIndex;
    // Also reached by an existing node whose post record is missing: it gets a post record but no
    // second node.
    if (adding || !def_.TenkiNodes.valid(tenki)) {
        def_.AddTenkiNodeRecord();
        tenki = def_.TenkiNodes.count();
        if (adding) {
            def_.AddNodeRecord();
            node = def_.NodeDefs.count();
            setField(def_.NodeDefs(node).szNodeType, "T");
        }
        // This copy links the node to its post record; the mappings are tied to the same record by
        // szTenkiName.
        std::memcpy(def_.NodeDefs(node).szNodeIs, def_.TenkiNodes(tenki).szTenkiName,
                    sizeof def_.NodeDefs(node).szNodeIs);
        changed_ = true;
    }
    // Bound only now that both records exist; up to here node and tenki are plain indexes.
    FmdNodeDef &n = def_.NodeDefs(node);
    FmdTenkiNode &t = def_.TenkiNodes(tenki);
    for (FmdTenkiFld &e : work_.TenkiFieldWork) std::memcpy(e.szTenkiName, t.szTenkiName, sizeof e.szTenkiName);

    std::vector<int16_t> own;
    for (int i = 1; i <= def_.TenkiFields.count(); ++i)
        if (sameName(def_.TenkiFields(i).szTenkiName, t.szTenkiName)) own.push_back(i);
    // With an equal count the records are overwritten where they stand, which keeps the order
    // among other posts. Otherwise the post's records are taken out and the new ones go to the
    // end. For records A, B, A, two mappings of A reuse places 1 and 3, while three give B, A, A,
    // A.
    if (own.size() == work_.TenkiFieldWork.size()) {
        for (std::size_t i = 0; i < own.size(); ++i) def_.TenkiFields(own[i]) = work_.TenkiFieldWork[i];
    } else {
        std::vector<FmdTenkiFld> kept;
        for (const FmdTenkiFld &f : def_.TenkiFields)
            if (!sameName(f.szTenkiName, t.szTenkiName)) kept.push_back(f);
        kept.insert(kept.end(), work_.TenkiFieldWork.begin(), work_.TenkiFieldWork.end());
        def_.ReplaceRecords(def_.TenkiFields, std::move(kept));
    }
    // Has to come before the name is written below, or the difference would be gone.
    if (name != fieldText(t.szComment)) changed_ = true;

    setField(n.szComment, name);
    setField(t.szComment, name);
    setField(t.szDestFormID, trimBlanks(work_.SelectedDestFormID));
    setField(t.szDestTitle, trimBlanks(work_.SelectedDestTitle));
    // The box gives just a comment, so the node is looked up by it; the last match counts. Without
    // a match the stored issuer stays.
    const std::string issuer = trimmedOf(DestinationFormIssuer->currentText());
    const FmdNodeDef *issuerNode = nullptr;
    for (const FmdNodeDef &m : def_.NodeDefs)
        if (fieldText(m.szComment) == issuer) issuerNode = &m;
    if (issuerNode) {
        // An empty issuer stands for the start node.
        std::string before = fieldText(t.szDestIssuer);
        if (before.empty()) before = fieldText(def_.DefinitionHeader.szStartNode);
        // Leaving the start node selected for an empty issuer is thus no change, although its name
        // is now written out.
        if (fieldText(issuerNode->szNodeName) != before) changed_ = true;
        std::memcpy(t.szDestIssuer, issuerNode->szNodeName, sizeof t.szDestIssuer);
    }
    n.sTermNode = True;
    // Untouched data raises neither flag, so pressing OK on an unchanged post does not ask for
    // saving.
    if (changed_) {
        def_.NeedToSave = True;
        def_.NeedToRegist = True;
    }
    def_.DialogRC = 1;
    field_.reset();
    hide();
}

// Mappings, name and destination have so far lived in work_ and the widgets, so dropping the field
// dialog and hiding is enough.
void FMDTenki::on_C_CANCEL_clicked() {
    def_.DialogRC = 2;
    field_.reset();
    hide();
}

void FMDTenki::on_C_HELP_clicked() { pressF1(this); }

// Keys that are not the help key go on to QDialog, where Esc calls reject() and so ends in Cancel.
void FMDTenki::keyPressEvent(QKeyEvent *e) {
    if (!helpKey(e, services_, kHelpContext)) QDialog::keyPressEvent(e);
}

// Closing the window takes the Cancel path, so DialogRC is 2 and the field dialog is released.
void FMDTenki::closeEvent(QCloseEvent *e) {
    on_C_CANCEL_clicked();
    e->accept();
}

int16_t RunPostFormDialog(Definition &def, ServerSession &server, ZeldApi &zeld, ErrorReport &errors,
                          const DesignerServices &services, QWidget *mainWindow) {
    FMDTenki dialog(def, server, zeld, errors, services, mainWindow);
    // The constructor has already tried to fetch the list, so an empty one means a new post would
    // have nothing to post into. An existing node is shown regardless, as its list is filled on
    // demand.
    if (!def.NodeDefs.valid(def.NIndex) && dialog.destinationCount() == 0) {
        def.DialogRC = 2;
        return 2;
    }
    return dialog.showModal();
}

}  // namespace zeldesk
