/*
 * Browses a form server for a database and stores the edited definition there as a blank form. OK
 * with no row selected lists the server's top level, on a directory row it moves down or up, and
 * on a database row it hands the row to create(). That writes the definition to a temporary file,
 * starts the put with it, sends the initial values and ends the put. The ID and type vectors run
 * parallel to the list widgets, so both sides are filled and cleared together. DialogRC stays 2
 * until a put has ended well, then becomes 1.
 */
#include "createblankform.h"

#include <QComboBox>
#include <QEvent>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QVBoxLayout>
#include <cstring>

#include "fixedtext.h"
#include "sjis.h"
#include "zeldlib.h"
#include "zelcommon/sjis.h"
#include "zelgen.h"

namespace zeldesk {

namespace {

constexpr const char *kLocal = "Local";
constexpr const char *kDirType = "$DIR";
constexpr const char *kParentEntry = "[..]";

bool isDirectoryType(const std::string &type) { return type == kDirType; }

}  // namespace

// Puts the records through the ZELD library in one run from ZELDBeginPut to ZELDEndPut. The first
// nonzero status stops the run, and api then still names the call that gave it, for the error
// report. A function that cannot be bound arrives as BindError and is reported with -1.
int16_t WriteBlankFormFile(Definition &def, ZeldApi &zeld, ErrorReport &errors, const std::string &path) {
    const char *title = "Save File";
    // The counts are synchronised before the header is copied, otherwise the copy would carry old
    // ones.
    def.syncCounts();
    // A copy, so that clearing the action count leaves the edited definition's own header as it
    // is.
    FmdHeader h = def.DefinitionHeader;
    h.sNumAutoAction = 0;  // a blank form carries no automatic actions
    int16_t rc = 0;
    const char *api = "ZELDBeginPut";
    try {
        rc = zeld.ZELDBeginPut(&h);
        // Sends one array in order with zero-based indexes. Once rc is nonzero, later putAll calls
        // return before they touch api.
        auto putAll = [&](const auto &arr, auto method, const char *name) {
            if (rc != 0) return;
            api = name;
            int i = 0;
            for (const auto &r : arr) {
                if ((rc = (zeld.*method)(i++, &r)) != 0) return;
            }
        };
        putAll(def.FieldDefs, &ZeldApi::ZELDPutFieldDef, "ZELDPutFieldDef");
        putAll(def.FieldInitialValues, &ZeldApi::ZELDPutFieldInitialValue, "ZELDFieldValue");
        putAll(def.NodeDefs, &ZeldApi::ZELDPutNodeDef, "ZELDPutNodeDef");
        putAll(def.PersonDefs, &ZeldApi::ZELDPutPersonDef, "ZELDPutPersonDef");
        putAll(def.ProgramDefs, &ZeldApi::ZELDPutProgramDef, "ZELDPutProgramDef");
        putAll(def.ControlDefs, &ZeldApi::ZELDPutControlDef, "ZELDPutControlDef");
        putAll(def.TenkiNodes, &ZeldApi::ZELDPutTenkiNode, "ZELDPutTenkiNode");
        putAll(def.TenkiFields, &ZeldApi::ZELDPutTenkiFLD, "ZELDPutTenkiFLD");
        putAll(def.MandatoryFields, &ZeldApi::ZELDPutMandatoryField, "ZELDPutMandatoryField");
        putAll(def.OptionalFields, &ZeldApi::ZELDPutOptionalField, "ZELDPutOptionalField");
        putAll(def.ConditionDefs, &ZeldApi::ZELDPutConditionDef, "ZELDPutConditionDef");
        putAll(def.LayoutDefs, &ZeldApi::ZELDPutLayoutDef, "ZELDPutLayoutDef");
        if (rc == 0) {
            char name[256];
            // A path of 256 bytes or more is refused rather than cut to another file's name; 255
            // is the longest taken.
            if (path.size() >= sizeof name) {
                errors.ReportApiError(title, "szFileName", -1, 0, "", 0);
                return 1;
            }
            setField(name, path);
            api = "ZELDEndPut";
            rc = zeld.ZELDEndPut(name, ZELD_BLANK_FORM);
        }
    } catch (const BindError &) {
        errors.ReportApiError(title, api, -1, 0, "", 0);
        return 1;
    }
    if (rc != 0) {
        errors.ReportApiError(title, api, rc, 0, "", 0);
        return 1;
    }
    return 0;
}

// Builds the widgets and wires them by name: connectSlotsByName matches on_<object name>_<signal>,
// so the object names must agree with the slot names and must be set before that call.
CreateBlankForm::CreateBlankForm(ServerContext &ctx, ZeldApi &zeld) : QDialog(ctx.mainWindow), ctx_(ctx), zeld_(zeld) {
    setObjectName("CreateBlankForm");
    setWindowTitle(kCaption);
    setModal(true);
    CabinetFrame = new QGroupBox("Server", this);
    CabinetFrame->setObjectName("CabinetFrame");
    CabinetList = new QComboBox(CabinetFrame);
    CabinetList->setObjectName("CabinetList");
    CabinetList->setEditable(true);
    // Enter in the edit field must not add a line of its own, or the combo box would run out of
    // step with resourceIDList_.
    CabinetList->setInsertPolicy(QComboBox::NoInsert);
    // The combo box has no double-click signal, so its line edit is watched through eventFilter.
    CabinetList->lineEdit()->installEventFilter(this);
    DrawerFrame = new QGroupBox("Database", this);
    DrawerFrame->setObjectName("DrawerFrame");
    DrawerList = new QListWidget(DrawerFrame);
    DrawerList->setObjectName("DrawerList");
    PathName = new QLabel(this);
    PathName->setObjectName("PathName");
    C_OK = new QPushButton("OK", this);
    C_OK->setObjectName("C_OK");
    C_OK->setDefault(true);
    C_CANCEL = new QPushButton("Cancel", this);
    C_CANCEL->setObjectName("C_CANCEL");

    (new QVBoxLayout(CabinetFrame))->addWidget(CabinetList);
    (new QVBoxLayout(DrawerFrame))->addWidget(DrawerList);
    auto *v = new QVBoxLayout(this);
    v->addWidget(CabinetFrame);
    v->addWidget(DrawerFrame, 1);
    v->addWidget(PathName);
    auto *h = new QHBoxLayout;
    h->addStretch();
    h->addWidget(C_OK);
    h->addWidget(C_CANCEL);
    v->addLayout(h);
    resize(420, 380);
    QMetaObject::connectSlotsByName(this);
}

int16_t CreateBlankForm::showModal() {
    // Centred at the first showing; later ones keep the place where the dialog was left.
    if (!placed_) {
        centreOver(this, ctx_.mainWindow);
        placed_ = true;
    }
    activate();
    exec();
    return ctx_.def.DialogRC;
}

// Takes browsing back to its start: no rows, depth 1 and an empty directory name, which stands for
// the top level.
void CreateBlankForm::resetDrawers() {
    DrawerList->clear();
    drawerIDList_.clear();
    drawerTypeList_.clear();
    PathName->clear();
    depth_ = 1;
    directory_.clear();
}

// Rebuilds the server list with "Local" in front. filling_ is set while the combo box changes,
// because those changes can fire the slots that reset the browsing and switch OK.
void CreateBlankForm::activate() {
    Definition &d = ctx_.def;
    BridgeApi &bridge = ctx_.bridge();
    // Cancel and the failure paths leave this value alone; create() replaces it on success.
    d.DialogRC = 2;
    d.ServerFormID = fieldText(d.DefinitionHeader.szFormID);
    filling_ = true;
    CabinetList->clear();
    resourceIDList_.clear();
    WaitCursor wait;
    int16_t count = 0;
    int16_t st = bridge.ZELIVBBeginGetServerList(&count);
    if (st != 0) {
        wait.restore();
        filling_ = false;
        ctx_.report(kCaption, "ZELDBeginGetServerList", st);
        return;
    }
    CabinetList->addItem(kLocal);
    // Local has an empty resource ID. It keeps the two lists in step: server i of the bridge sits
    // at i + 1 in both.
    resourceIDList_.emplace_back();
    for (int i = 0; i < count; ++i) {
        char name[ZELB_SERVERNAME_WIDTH];
        std::memset(name, ' ', sizeof name);
        st = bridge.ZELIVBGetServerList(i, name);
        // ZELB_ERANGE ends the list without a message. Any other nonzero status is reported, and
        // the servers read so far stay in the list.
        if (st == ZELB_ERANGE) break;
        if (st != 0) {
            wait.restore();
            ctx_.report(kCaption, "ZELDGetServerList", st);
            break;
        }
        CabinetList->addItem(fromSjis(fieldText(name)));
        resourceIDList_.emplace_back(name, sizeof name);
    }
    bridge.ZELIVBEndGetServerList();
    wait.restore();
    CabinetList->setCurrentIndex(-1);
    CabinetList->setEditText("");
    filling_ = false;
    C_OK->setEnabled(false);
    resetDrawers();
}

// Reads the edit text, so a typed server works as well as a picked one. "Local" becomes the empty
// name, which is how the bridge calls receive it.
std::string CreateBlankForm::serverName() const {
    std::string s = trimBlanks(toSjis(CabinetList->currentText()));
    return s == kLocal ? std::string() : s;
}

// The rows listed so far belong to the previous choice, so they go. The next OK finds no row and
// lists the new server's top level.
void CreateBlankForm::on_CabinetList_activated(int) {
    if (filling_) return;
    C_OK->setEnabled(true);
    resetDrawers();
}

void CreateBlankForm::on_CabinetList_editTextChanged(const QString &text) {
    if (filling_) return;
    // Blanks alone name no server, so OK stays off for them.
    C_OK->setEnabled(!text.trimmed().isEmpty());
    resetDrawers();
}

// A double click in the server's edit field lists the top level at once, without OK. The event is
// still passed on, so the field keeps its own double-click behaviour.
bool CreateBlankForm::eventFilter(QObject *watched, QEvent *event) {
    if (watched == CabinetList->lineEdit() && event->type() == QEvent::MouseButtonDblClick) {
        resetDrawers();
        listDirectory("");
    }
    return QDialog::eventFilter(watched, event);
}

// An empty dir is the top level. depth_ and directory_ are left to the caller, which must first
// copy what it needs from the old rows, because they are cleared before anything is fetched.
void CreateBlankForm::listDirectory(const std::string &dir) {
    BridgeApi &bridge = ctx_.bridge();
    DrawerList->clear();
    drawerIDList_.clear();
    drawerTypeList_.clear();
    PathName->clear();
    std::string server = serverName();
    // The bridge name is empty for the local server, so the text shown in the combo box stands in
    // for it in the error context.
    ErrorReport::Command command(ctx_.errors, server.empty() ? trimBlanks(toSjis(CabinetList->currentText())) : server);
    WaitCursor wait;
    int16_t count = 0;
    int16_t st = bridge.ZELIVBBeginGetDBList(server.c_str(), dir.c_str(), &count);
    if (st != 0) {
        wait.restore();
        ctx_.report(kCaption, "ZELDBeginGetDBList", st);
        return;
    }
    for (int i = 0; i < count; ++i) {
        ZELIVBDBINFO info;
        std::memset(&info, ' ', sizeof info);
        st = bridge.ZELIVBGetDBList(i, &info);
        if (st == ZELB_ERANGE) break;
        if (st != 0) {
            wait.restore();
            ctx_.report(kCaption, "ZELDGetDBList", st);
            break;
        }
        // A directory shows its title in brackets, so "Sales" reads "[Sales]". A database shows
        // its Info text or, when that is blank, its title.
        std::string type = fieldText(info.Type), shown;
        if (isDirectoryType(type)) shown = "[" + fieldText(info.Title) + "]";
        else if (!fieldText(info.Info).empty()) shown = fieldText(info.Info);
        else shown = fieldText(info.Title);
        DrawerList->addItem(fromSjis(shown));
        // The path is stored at its full field width with the padding; the code that uses it trims
        // it.
        drawerIDList_.emplace_back(info.Path, sizeof info.Path);
        drawerTypeList_.push_back(isDirectoryType(type) ? kDirType : type);
    }
    bridge.ZELIVBEndGetDBList();
}

void CreateBlankForm::on_DrawerList_itemClicked(QListWidgetItem *item) {
    int row = DrawerList->row(item);
    if (row < 0 || row >= static_cast<int>(drawerIDList_.size())) return;
    C_OK->setEnabled(true);
    // The parent row's stored ID is the directory it leads to, so its label is made from the
    // current directory instead: inside "A\B" it reads "A\B\..".
    if (toSjis(item->text()) == kParentEntry) PathName->setText(fromSjis(directory_ + "\\.."));
    else PathName->setText(fromSjis(trimBlanks(drawerIDList_[row])));
}

void CreateBlankForm::on_DrawerList_itemDoubleClicked(QListWidgetItem *item) {
    // on_C_OK_clicked works on the current item, so the clicked row has to become current first.
    DrawerList->setCurrentItem(item);
    on_C_OK_clicked();
}

void CreateBlankForm::on_C_OK_clicked() {
    QListWidgetItem *item = DrawerList->currentItem();
    // A current item that is not selected counts as no choice.
    int row = item && item->isSelected() ? DrawerList->row(item) : -1;
    if (row < 0 || row >= static_cast<int>(drawerIDList_.size())) {
        resetDrawers();
        listDirectory("");
        return;
    }
    if (drawerTypeList_[row] != kDirType) {
        create(row);
        return;
    }
    // The target, the parent mark and the old directory are copied before listDirectory runs,
    // because it clears the vectors and deletes the item.
    std::string target = trimBlanks(drawerIDList_[row]);
    bool leaving = toSjis(item->text()) == kParentEntry;
    std::string previous = directory_;
    listDirectory(target);
    std::string parent;
    if (!leaving) {
        // Going down from "A" at depth 2 into "A\B" gives depth 3 and a parent row that stores
        // "A".
        ++depth_;
        parent = previous;
    } else {
        --depth_;
        // The top level has nothing above it, so it gets no "[..]" row.
        if (depth_ <= 1) {
            depth_ = 1;
            directory_.clear();
            return;
        }
        // Going up, the next parent is the target without its last part: arriving in "A\B" gives
        // "A", and arriving in "A", which has no backslash, gives the empty top level.
        std::size_t cut = target.rfind('\\');
        parent = cut == std::string::npos ? std::string() : target.substr(0, cut);
    }
    directory_ = target;
    // The parent row goes into all three lists, or row numbers would stop matching. It is added
    // even when the listing failed, which leaves a way back.
    DrawerList->addItem(kParentEntry);
    drawerIDList_.push_back(parent);
    drawerTypeList_.push_back(kDirType);
}

// Needs the row of a database, which on_C_OK_clicked has checked. A failure returns with the
// dialog still open, so another database can be tried.
void CreateBlankForm::create(int row) {
    Definition &d = ctx_.def;
    BridgeApi &bridge = ctx_.bridge();
    const std::string server = serverName();
    ErrorReport::Command command(ctx_.errors, server.empty() ? trimBlanks(toSjis(CabinetList->currentText())) : server);
    const FmdHeader &h = d.DefinitionHeader;
    WaitCursor wait;
    TemporaryFile temp;
    if (!temp.create(ctx_, "Save File")) return;
    if (WriteBlankFormFile(d, zeld_, ctx_.errors, temp.path()) != 0) return;

    ZELIVBBLANKFORM form;
    setRecordField(form.FormID, d.ServerFormID);
    setRecordField(form.FormTitle, fieldText(h.szTitle));
    setRecordField(form.ServerName, serverName());
    setRecordField(form.DBName, trimBlanks(drawerIDList_[row]));
    char path[ZELB_PATH_WIDTH];
    setRecordField(path, temp.path());
    int32_t handle = 0;
    // A path that leaves no blank in the field would lose its end, so the call is skipped and
    // ZELB_EFILE is reported in its place.
    int16_t st =
        temp.path().size() < sizeof path ? bridge.ZELIVBStartPutBlankform(&handle, &form, path) : int16_t{ZELB_EFILE};
    // The file goes whether or not the put started, so this comes before the status is looked at.
    temp.remove();
    if (st != 0) {
        wait.restore();
        ctx_.report(kCaption, "ZELDStartPutBlankform", st);
        return;
    }

    // Initial values, then the platform form of every platform-form layout.
    // A document that lacks any of them is not ended: only the end saves
    // it, so nothing half-made reaches the database.
    for (const FmdFieldDef &f : d.FieldDefs) {
        std::string id = fieldText(f.szFieldName), type = fieldText(f.szType);
        // The type number passed with each value: 3 for DATE, 2 for INTEGER and 1 for all other
        // types.
        int16_t valueType = type == "DATE" ? 3 : type == "INTEGER" ? 2 : 1;
        // Occurrences count from 1. An occurrence with no matching initial value sends nothing,
        // and a field of size 0 is passed over.
        for (int j = 1; j <= f.sArraySize; ++j) {
            for (const FmdFieldInitialValue &v : d.FieldInitialValues) {
                if (fieldText(v.szFieldName) != id || v.sArrayIndex != j) continue;
                char name[ZELB_ITEMNAME_WIDTH + 1];
                // A field of any size but 1 needs a name for each occurrence; a field of size 1
                // goes under its plain name.
                if (f.sArraySize != 1) {
                    char occurrence[16];
                    zelcommon::arrayFieldName(f.szFieldName, sizeof f.szFieldName, j, occurrence);
                    setRecordField(name, occurrence);
                } else {
                    setRecordField(name, id);
                }
                std::string value = fieldText(v.szValue);
                int16_t rc = bridge.ZELIVBSetUserItem(handle, name, value.c_str(), valueType);
                if (rc != 0) {
                    wait.restore();
                    ctx_.report(kCaption, "ZELDSetUserItem", rc);
                    return;
                }
            }
        }
    }
    for (const FmdLayoutDef &l : d.LayoutDefs) {
        if (!IsPlatformFormLayout(l)) continue;
        char name[ZELB_FORMNAME_WIDTH];
        // The platform form is set under the form's title, not under the layout's own name.
        setRecordField(name, fieldText(h.szTitle));
        int16_t rc = bridge.ZELIVBSetLedraForm(handle, name);
        if (rc != 0) {
            wait.restore();
            ctx_.report(kCaption, "ZELDSetLedraForm", rc);
            return;
        }
    }
    st = bridge.ZELIVBEndPutBlankform(handle);
    wait.restore();
    if (st != 0) {
        ctx_.report(kCaption, "ZELDEndPutBlankform", st);
        return;
    }
    ctx_.ask(kCaption,
             "ZEL6536 A blank form was registered in the database " +
                 trimBlanks(toSjis(DrawerList->item(row)->text())) + ".",
             MsgButtons::Ok, MsgIcon::None);
    // Set before hide(), which ends exec() and lets showModal() return the value.
    d.DialogRC = 1;
    hide();
}

void CreateBlankForm::on_C_CANCEL_clicked() { hide(); }

// Escape and the window's close button arrive here and leave the same way as Cancel.
void CreateBlankForm::reject() { on_C_CANCEL_clicked(); }

// The dialog needs a ready session, state 1. With 0 or 2 the command ends without showing it.
void CreateBlankFormCommand(ServerContext &ctx, CreateBlankForm &dialog) {
    ctx.def.SessionState = ctx.session.EnsureServerSession();
    if (ctx.def.SessionState != 1) return;
    dialog.showModal();
}

}  // namespace zeldesk
