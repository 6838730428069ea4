#include "postformdialog.h"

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

// Both sides take 30 columns, with an arrow of 6 between them, so the lines align in the list's
// fixed font. A constant of 40 characters has 42 with its quotes; the first 27 and "..." make 30.
// The last fitted call evens out a shorter text or cut.
std::string FormatMappingLine(const FmdTenkiFld &e) {
    std::string source;
    if (fieldText(e.szSourceKind) == "F") {
        source = fitted(fieldText(e.szSource), 16) + fitted(fieldText(e.szSourceComment), 14);
    } else {
        std::string v = fieldText(e.szSource);
        if (fieldText(e.szTargetType) == "DATE") v = slashedDate(v);
        std::string quoted = "\"" + trimBlanks(v) + "\"";
        if (quoted.size() > 30) quoted = std::string(sjisCut(quoted, 27)) + "...";
        source = fitted(quoted, 30);
    }
    return source + " ---> " + fitted(fieldText(e.szTargetField), 16) + fitted(fieldText(e.szTargetComment), 14);
}

PostFormDialog::PostFormDialog(Definition &def, ServerSession &server, ZeldApi &zeld, ErrorReport &errors,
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
    name_ = new QLineEdit(frame);
    name_->setObjectName("FormTenkiName");
    limitBytes(name_, 59);
    destinations_ = new PostDropDownList(frame);
    destinations_->setObjectName("DestinationFormList");
    destinations_->setMinimumWidth(360);
    issuer_ = new QComboBox(frame);
    issuer_->setObjectName("DestinationFormIssuer");
    mappings_ = new QListWidget(frame);
    mappings_->setObjectName("FieldMappingList");
    mappings_->setFont(fixed);
    mappings_->setMinimumSize(QFontMetrics(fixed).horizontalAdvance(QString(68, 'M')) + 24, 140);
    auto *picture = new QLabel(frame);
    picture->setObjectName("Picture1");
    picture->setPixmap(style()->standardIcon(QStyle::SP_FileDialogDetailedView).pixmap(32, 32));

    auto *grid = new QGridLayout(frame);
    grid->addWidget(picture, 0, 0, 3, 1, Qt::AlignTop);
    grid->addWidget(label("Label1", "Post Name"), 0, 1);
    grid->addWidget(name_, 0, 2);
    grid->addWidget(label("Label2", "Desitination Form"), 1, 1);
    grid->addWidget(destinations_, 1, 2);
    grid->addWidget(label("Label5", "Issuer Of Desination Form"), 2, 1);
    grid->addWidget(issuer_, 2, 2);
    auto *heads = new QHBoxLayout;
    heads->addWidget(label("Label3", "Post Source"));
    heads->addStretch();
    heads->addWidget(label("Label4", "Post Destination Fileld ID"));
    heads->addStretch();
    grid->addLayout(heads, 3, 0, 1, 3);
    grid->addWidget(mappings_, 4, 0, 1, 3);

    add_ = button(this, "C_ADD", "Add");
    change_ = button(this, "C_CHANGE", "Change");
    delete_ = button(this, "C_DELETE", "Delete");
    ok_ = button(this, "C_OK", "OK");
    auto *top = new QVBoxLayout(this);
    top->addWidget(frame);
    top->addLayout(
        buttonRow({add_, change_, delete_}, {ok_, button(this, "C_CANCEL", "Cancel"), button(this, "C_HELP", "Help")}));
    QMetaObject::connectSlotsByName(this);
    adjustSize();
    setFixedSize(size());
    centreOver(this, mainWindow);

    // Load.
    changed_ = false;
    fetched_ = 0;
    work_.ReloadDestFields = -1;
    if (isNew()) {
        work_.SelectedDestFormID.clear();
        if (FillDestinationFormList() != 0) return;
        mappings_->clear();
        fillIssuerList(std::string());
        for (QPushButton *b : {change_, add_, delete_, ok_}) b->setEnabled(false);
        return;
    }
    if (const FmdTenkiNode *t = def_.TenkiNodes.get(def_.TIndex)) {
        work_.SelectedDestFormID = fieldText(t->szDestFormID);
        work_.SelectedDestTitle = fieldText(t->szDestTitle);
        name_->setText(shown(t->szComment));
        destinations_->addItem(shown(t->szDestTitle));
        destinations_->setCurrentIndex(0);
        for (const FmdTenkiFld &f : def_.TenkiFields)
            if (sameName(f.szTenkiName, t->szTenkiName)) {
                work_.TenkiFieldWork.push_back(f);
                mappings_->addItem(fromSjis(FormatMappingLine(f)));
            }
        fillIssuerList(fieldText(t->szDestIssuer));
    } else {
        // The node's post-form record is missing: start from its name.
        name_->setText(shown(def_.NodeDefs(def_.NIndex).szComment));
        fillIssuerList(std::string());
    }
    change_->setEnabled(false);
    delete_->setEnabled(false);
    add_->setEnabled(true);
    ok_->setEnabled(true);
}

PostFormDialog::~PostFormDialog() = default;

bool PostFormDialog::isNew() const { return !def_.NodeDefs.valid(def_.NIndex); }

int PostFormDialog::destinationCount() const { return destinations_->count(); }

bool PostFormDialog::destinationSelected() const { return destinations_->currentIndex() >= 0; }

int16_t PostFormDialog::showModal() {
    def_.DialogRC = 2;
    centreOver(this, parentWidget());
    exec();
    return def_.DialogRC;
}

void PostFormDialog::fillIssuerList(const std::string &issuerNode) {
    issuer_->clear();
    for (const FmdNodeDef &n : def_.NodeDefs)
        if (fieldText(n.szNodeType) == "P") issuer_->addItem(shown(n.szComment));
    const std::string node = issuerNode.empty() ? fieldText(def_.DefinitionHeader.szStartNode) : issuerNode;
    const FmdNodeDef *n = def_.NodeDefs.get(def_.FindNode(node));
    issuer_->setCurrentIndex(n ? issuer_->findText(shown(n->szComment)) : -1);
}

int16_t PostFormDialog::FillDestinationFormList() {
    fetched_ = 0;
    destinations_->clear();
    work_.DestinationFormIDs.clear();
    if (server_.EnsureServerSession() != 1) return 1;

    const std::string caption = trimBlanks(kCaption);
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
        QApplication::setOverrideCursor(Qt::WaitCursor);
    }
    for (int i = 0; i < count; ++i) {
        char id[9], title[60];
        std::memset(id, ' ', sizeof id);
        std::memset(title, ' ', sizeof title);
        rc = server_.ZELIVBListIdTitle(i, id, title);
        if (rc != 0) {
            QApplication::restoreOverrideCursor();
            errors_.ReportApiError(caption, "ZELDListIDTitle", rc, 0, "", 0);
            server_.ZELIVBEndFDView(handle);
            return 1;
        }
        work_.DestinationFormIDs.push_back(fieldText(id));
        destinations_->addItem(fromSjis(std::string_view(title, sizeof title)));
        ++fetched_;
    }
    destinations_->setCurrentIndex(-1);
    rc = server_.ZELIVBEndListIdTitle(handle);
    QApplication::restoreOverrideCursor();
    if (rc != 0) errors_.ReportApiError(caption, "ZELDEndListIdTitle", rc, 0, "", 0);
    return 0;
}

int PostFormDialog::FindDestinationIndex(const std::string &formId) const {
    const std::string want = trimBlanks(formId);
    int found = -1;
    for (std::size_t i = 0; i < work_.DestinationFormIDs.size(); ++i)
        if (trimBlanks(work_.DestinationFormIDs[i]) == want) found = static_cast<int>(i);
    return found;
}

void PostFormDialog::selectDestination(int line) { destinations_->setCurrentIndex(line); }

void PostFormDialog::on_DestinationFormList_DropDown() {
    if (fetched_ != 0) return;
    FillDestinationFormList();
    // Keep showing the destination in force.
    if (work_.SelectedDestFormID.empty()) return;
    const int line = FindDestinationIndex(work_.SelectedDestFormID);
    if (line >= 0) {
        selectDestination(line);
    } else if (destinations_->count() == 0 && !isNew()) {
        destinations_->addItem(fromSjis(work_.SelectedDestTitle));
        selectDestination(0);
    }
}

void PostFormDialog::on_DestinationFormList_activated(int line) {
    if (line < 0) {
        for (QPushButton *b : {add_, change_, delete_, ok_}) b->setEnabled(false);
        return;
    }
    add_->setEnabled(true);
    if (fetched_ != 0 && line < static_cast<int>(work_.DestinationFormIDs.size())) {
        const std::string id = trimBlanks(work_.DestinationFormIDs[static_cast<std::size_t>(line)]);
        const std::string title = trimmedOf(destinations_->itemText(line));
        if (id == fieldText(def_.DefinitionHeader.szFormID)) {
            refuse(services_, kCaption,
                   "ZEL6571 The current form definition cannot be selected as post destination form.");
            selectDestination(FindDestinationIndex(work_.SelectedDestFormID));
            return;
        }
        if (id != trimBlanks(work_.SelectedDestFormID) && !work_.SelectedDestFormID.empty() && mappings_->count() > 0) {
            MsgAnswer a = services_.messages->messageBox(
                "Exit",
                "ZEL6562 The destionation form definition was changed.Are you sure you want to clear the mapping "
                "list of post fields?",
                MsgButtons::YesNo, MsgIcon::Question);
            if (a != MsgAnswer::Yes) {
                selectDestination(FindDestinationIndex(work_.SelectedDestFormID));
                return;
            }
            mappings_->clear();
            work_.TenkiFieldWork.clear();
            for (QPushButton *b : {change_, delete_, ok_}) b->setEnabled(false);
        }
        work_.SelectedDestFormID = id;
        work_.SelectedDestTitle = title;
        work_.ReloadDestFields = -1;
    }
    if (!isNew()) {
        const FmdTenkiNode *t = def_.TenkiNodes.get(def_.TIndex);
        if (!t || trimBlanks(work_.SelectedDestFormID) != fieldText(t->szDestFormID)) changed_ = true;
    }
}

void PostFormDialog::on_FieldMappingList_itemSelectionChanged() {
    const bool selected = mappings_->currentRow() >= 0 && !mappings_->selectedItems().isEmpty();
    change_->setEnabled(selected);
    delete_->setEnabled(selected);
}

void PostFormDialog::on_FieldMappingList_itemDoubleClicked(QListWidgetItem *) { on_C_CHANGE_clicked(); }

void PostFormDialog::on_FormTenkiName_textChanged(const QString &) {
    if (trimmedOf(name_->text()).empty()) ok_->setEnabled(false);
    else if (destinationSelected() && mappings_->count() > 0) ok_->setEnabled(true);
}

bool PostFormDialog::loadFieldDialog() {
    if (!field_) field_ = std::make_unique<PostFieldDialog>(def_, work_, server_, zeld_, errors_, services_, main_);
    if (field_->targetLineCount() > 0) return true;
    field_.reset();
    return false;
}

FmdTenkiFld PostFormDialog::entryFromFieldDialog() const {
    FmdTenkiFld e;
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
        setField(e.szTargetType, fieldText(d.szType));
    }
    return e;
}

void PostFormDialog::on_C_ADD_clicked() {
    def_.TFIndex = -1;
    if (!loadFieldDialog()) {
        refuse(services_, kCaption, "ZEL6587 There is no field in the destination form definition.");
        return;
    }
    if (field_->showModal() == 1) {
        work_.TenkiFieldWork.push_back(entryFromFieldDialog());
        mappings_->addItem(fromSjis(FormatMappingLine(work_.TenkiFieldWork.back())));
        mappings_->setCurrentRow(mappings_->count() - 1);
        changed_ = true;
    }
    ok_->setEnabled(mappings_->count() > 0 && !trimmedOf(name_->text()).empty() && destinationSelected());
}

void PostFormDialog::on_C_CHANGE_clicked() {
    const int row = mappings_->currentRow();
    if (row < 0 || row >= static_cast<int>(work_.TenkiFieldWork.size())) return;
    def_.TFIndex = static_cast<int16_t>(row + 1);
    if (!loadFieldDialog()) return;
    if (field_->showModal() == 1) {
        work_.TenkiFieldWork[static_cast<std::size_t>(row)] = entryFromFieldDialog();
        mappings_->item(row)->setText(fromSjis(FormatMappingLine(work_.TenkiFieldWork[static_cast<std::size_t>(row)])));
        changed_ = true;
    }
    mappings_->setCurrentRow(row);
}

void PostFormDialog::on_C_DELETE_clicked() {
    const int row = mappings_->currentRow();
    if (row < 0 || row >= static_cast<int>(work_.TenkiFieldWork.size())) return;
    work_.TenkiFieldWork.erase(work_.TenkiFieldWork.begin() + row);
    delete mappings_->takeItem(row);
    mappings_->setCurrentRow(-1);
    mappings_->clearSelection();
    change_->setEnabled(false);
    delete_->setEnabled(false);
    if (mappings_->count() == 0) ok_->setEnabled(false);
    changed_ = true;
}

void PostFormDialog::on_C_OK_clicked() {
    if (refuseBoxText(services_, kCaption, name_)) return;
    const bool adding = isNew();
    const std::string name = trimmedOf(name_->text());
    if (refuseDuplicateNodeName(def_, services_, kCaption, name, adding ? 0 : def_.NIndex)) return;
    int16_t node = def_.NIndex, tenki = def_.TIndex;
    if (adding || !def_.TenkiNodes.valid(tenki)) {
        def_.AddTenkiNodeRecord();
        tenki = def_.TenkiNodes.count();
        if (adding) {
            def_.AddNodeRecord();
            node = def_.NodeDefs.count();
            setField(def_.NodeDefs(node).szNodeType, "T");
        }
        std::memcpy(def_.NodeDefs(node).szNodeIs, def_.TenkiNodes(tenki).szTenkiName,
                    sizeof def_.NodeDefs(node).szNodeIs);
        changed_ = true;
    }
    FmdNodeDef &n = def_.NodeDefs(node);
    FmdTenkiNode &t = def_.TenkiNodes(tenki);
    for (FmdTenkiFld &e : work_.TenkiFieldWork) std::memcpy(e.szTenkiName, t.szTenkiName, sizeof e.szTenkiName);

    std::vector<int16_t> own;
    for (int i = 1; i <= def_.TenkiFields.count(); ++i)
        if (sameName(def_.TenkiFields(i).szTenkiName, t.szTenkiName)) own.push_back(i);
    if (own.size() == work_.TenkiFieldWork.size()) {
        for (std::size_t i = 0; i < own.size(); ++i) def_.TenkiFields(own[i]) = work_.TenkiFieldWork[i];
    } else {
        std::vector<FmdTenkiFld> kept;
        for (const FmdTenkiFld &f : def_.TenkiFields)
            if (!sameName(f.szTenkiName, t.szTenkiName)) kept.push_back(f);
        kept.insert(kept.end(), work_.TenkiFieldWork.begin(), work_.TenkiFieldWork.end());
        def_.ReplaceRecords(def_.TenkiFields, std::move(kept));
    }
    if (name != fieldText(t.szComment)) changed_ = true;

    setField(n.szComment, name);
    setField(t.szComment, name);
    setField(t.szDestFormID, trimBlanks(work_.SelectedDestFormID));
    setField(t.szDestTitle, trimBlanks(work_.SelectedDestTitle));
    const std::string issuer = trimmedOf(issuer_->currentText());
    const FmdNodeDef *issuerNode = nullptr;
    for (const FmdNodeDef &m : def_.NodeDefs)
        if (fieldText(m.szComment) == issuer) issuerNode = &m;
    if (issuerNode) {
        // An empty issuer stands for the start node.
        std::string before = fieldText(t.szDestIssuer);
        if (before.empty()) before = fieldText(def_.DefinitionHeader.szStartNode);
        if (fieldText(issuerNode->szNodeName) != before) changed_ = true;
        std::memcpy(t.szDestIssuer, issuerNode->szNodeName, sizeof t.szDestIssuer);
    }
    n.sTermNode = True;
    if (changed_) {
        def_.NeedToSave = True;
        def_.NeedToRegist = True;
    }
    def_.DialogRC = 1;
    field_.reset();
    hide();
}

void PostFormDialog::on_C_CANCEL_clicked() {
    def_.DialogRC = 2;
    field_.reset();
    hide();
}

void PostFormDialog::on_C_HELP_clicked() { pressF1(this); }

void PostFormDialog::keyPressEvent(QKeyEvent *e) {
    if (!helpKey(e, services_, kHelpContext)) QDialog::keyPressEvent(e);
}

void PostFormDialog::closeEvent(QCloseEvent *e) {
    on_C_CANCEL_clicked();
    e->accept();
}

int16_t RunPostFormDialog(Definition &def, ServerSession &server, ZeldApi &zeld, ErrorReport &errors,
                          const DesignerServices &services, QWidget *mainWindow) {
    PostFormDialog dialog(def, server, zeld, errors, services, mainWindow);
    if (!def.NodeDefs.valid(def.NIndex) && dialog.destinationCount() == 0) {
        def.DialogRC = 2;
        return 2;
    }
    return dialog.showModal();
}

}  // namespace zeldesk
