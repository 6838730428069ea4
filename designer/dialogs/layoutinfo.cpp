/*
 * Shows which XLS, EXE and QLF layouts the definition holds, and adds, replaces, removes or
 * exports them. Edits go straight into def_, so nothing can be cancelled as a whole: Close merely
 * hides the dialog. activate() derives the check boxes, status labels and Replace and Export
 * buttons from the layout records; the click handlers then change a record and its widgets
 * together. The XLS and EXE handlers share their code through kinds_, which pairs an extension
 * with its texts and widgets. Layout indexes start at 1, and 0 means no layout.
 */
#include "layoutinfo.h"

#include <QApplication>
#include <QCheckBox>
#include <QGridLayout>
#include <QLabel>
#include <QPushButton>

#include "dialogkit.h"

namespace zeldesk {

using namespace dialogkit;

namespace {
const char *const kCaption = "Layout List";

// Appends a layout of kind ext, not yet registered ("C").
void addLayoutRecord(Definition &def, const std::string &file, const char *ext) {
    // The new record becomes the last one, so count() must be read after this call to give its
    // index.
    def.AddLayoutRecord();
    FmdLayoutDef &l = def.LayoutDefs(def.LayoutDefs.count());
    putText(l.szLayoutFile, file);
    putText(l.szExt, ext);
    putText(l.szLayoutKind, "WIN");
    putText(l.szPlace, "C");
    putText(l.szCabinet, "");
    putText(l.szDrawer, "");
}

// Changes ASCII letters only. A trail byte of a Shift-JIS character can fall in the same range, so
// use the result for comparing and keep the original string for storing.
std::string upper(std::string s) {
    for (char &c : s)
        if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    return s;
}
}  // namespace

LayoutInfo::LayoutInfo(Definition &def, const DesignerServices &services, QWidget *mainWindow, LayoutServer *server,
                       ErrorReport *errors)
    : QDialog(mainWindow), def_(def), services_(services), server_(server), errors_(errors) {
    setUpDialog(this, "LayoutInfo", kCaption);

    CB_Excel = checkBox(this, "CB_Excel", "Excel File");
    Label_Excel = new QLabel(this);
    Label_Excel->setObjectName("Label_Excel");
    // Both status labels are still empty when adjustSize() runs; this width reserves room for the
    // text they get later.
    Label_Excel->setMinimumWidth(260);
    C_Replace_Excel = button(this, "C_Replace_Excel", "Replace");
    C_Export_Excel = button(this, "C_Export_Excel", "Export");
    CB_VBEXE = checkBox(this, "CB_VBEXE", "EXE File by Visual Basic");
    Label_VB = new QLabel(this);
    Label_VB->setObjectName("Label_VB");
    C_Replace_VB = button(this, "C_Replace_VB", "Replace");
    C_Export_VB = button(this, "C_Export_VB", "Export");
    CB_LedraForm = checkBox(this, "CB_LedraForm", "Ledra Form");
    C_Close = button(this, "C_Close", "Close");

    auto *grid = new QGridLayout(this);
    grid->addWidget(CB_Excel, 0, 0);
    grid->addWidget(C_Replace_Excel, 0, 1);
    grid->addWidget(C_Export_Excel, 0, 2);
    grid->addWidget(Label_Excel, 1, 0, 1, 3);
    grid->addWidget(CB_VBEXE, 2, 0);
    grid->addWidget(C_Replace_VB, 2, 1);
    grid->addWidget(C_Export_VB, 2, 2);
    grid->addWidget(Label_VB, 3, 0, 1, 3);
    grid->addWidget(CB_LedraForm, 4, 0);
    grid->addWidget(C_Close, 5, 2);

    // Holds pointers to the widgets, so it can be filled only after they exist. The positions must
    // agree with kind(): 0 is Excel, 1 is the EXE.
    kinds_[0] = {"XLS",           "Excel Files (*.XLS)|*.XLS| ",
                 "*.XLS",         "ZEL6565 Are you sure you want to delete the layout file(Excel file)?",
                 CB_Excel,        Label_Excel,
                 C_Replace_Excel, C_Export_Excel};
    kinds_[1] = {"EXE",        "Executable Files (*.EXE)|*.EXE| ",
                 "*.EXE",      "ZEL6566 Are you sure you want to delete the layout file(EXE file)?",
                 CB_VBEXE,     Label_VB,
                 C_Replace_VB, C_Export_VB};
    // Connects on_<object name>_<signal> slots, so the names given to the widgets above have to
    // match the slot names exactly.
    QMetaObject::connectSlotsByName(this);
    adjustSize();
    centreOver(this, mainWindow);
}

// The result is the 2 that activate() stores, since no handler of this class sets DialogRC.
int LayoutInfo::showModal() {
    activate();
    centreOver(this, parentWidget());
    exec();
    return def_.DialogRC;
}

int16_t LayoutInfo::findLayout(std::string_view ext) const {
    for (int i = 1; i <= def_.LayoutDefs.count(); ++i)
        if (fieldText(def_.LayoutDefs(i).szExt) == ext) return i;
    return 0;
}

// Place "C" (never registered) and "R" (registered, replacement pending) both show the local file;
// otherwise the layout ID is shown. With szExt "XLS" and szLayoutName "L01" the text is
// "Registered (XLS) L01".
std::string LayoutInfo::ShowLayoutStatus(int16_t i) const {
    const FmdLayoutDef &l = def_.LayoutDefs(i);
    const std::string place = fieldText(l.szPlace);
    if (place.starts_with("C") || place.starts_with("R"))
        return "Unregistered " + trimBlanks(stripDirectories(fieldText(l.szLayoutFile)));
    return "Registered (" + fieldText(l.szExt) + ") " + fieldText(l.szLayoutName);
}

void LayoutInfo::activate() {
    def_.DialogRC = 2;
    for (QPushButton *b : {C_Replace_Excel, C_Export_Excel, C_Replace_VB, C_Export_VB}) b->setEnabled(false);
    Label_Excel->clear();
    Label_VB->clear();
    bool has[3] = {false, false, false};
    for (int i = 1; i <= def_.LayoutDefs.count(); ++i) {
        const FmdLayoutDef &l = def_.LayoutDefs(i);
        const std::string ext = fieldText(l.szExt);
        if (ext == "QLF") {
            has[2] = true;
            continue;
        }
        // Records of other kinds stay in the definition but have no widgets here.
        if (ext != "XLS" && ext != "EXE") continue;
        const Kind &k = kind(ext == "XLS");
        has[ext == "XLS" ? 0 : 1] = true;
        k.status->setText(fromSjis(ShowLayoutStatus(i)));
        k.replace->setEnabled(true);
        k.exportButton->setEnabled(exportable(i));
    }
    CB_Excel->setChecked(has[0]);
    CB_VBEXE->setChecked(has[1]);
    CB_LedraForm->setChecked(has[2]);
}

bool LayoutInfo::exportable(int16_t i) const {
    // Only a registered copy can be fetched, and only under the form's ID.
    return fieldText(def_.LayoutDefs(i).szPlace).empty() && !fieldText(def_.DefinitionHeader.szFormID).empty();
}

// Both flags go up together: an edited layout must be saved with the definition and registered
// again.
void LayoutInfo::changed() { def_.NeedToSave = def_.NeedToRegist = True; }

// Runs the file dialog and then the checks, in order: length, control characters, extension,
// duplicate kind. Returns nullopt both for a cancelled choice and for a refused file; the user has
// already been told of a refusal, so callers just stop.
std::optional<std::string> LayoutInfo::chooseLayoutFile(const Kind &k, int16_t skip) {
    FileDialogRequest r;
    r.mode = FileDialogRequest::Open;
    r.title = "Select Files";
    r.filter = k.filter;
    r.fileName = k.initialName;
    r.hideReadOnly = true;
    r.fileMustExist = true;
    std::optional<std::string> path = services_.files->chooseFile(r);
    if (!path || path->empty()) return std::nullopt;

    auto refuse = [&](const char *text) {
        // The qualified name is needed, because plain refuse would here name the lambda being
        // defined.
        dialogkit::refuse(services_, kCaption, text);
        return std::nullopt;
    };
    // A cut path would name another file, or none.
    if (path->size() > sizeof(FmdLayoutDef::szLayoutFile) - 1) return refuse(kTooLong);
    // Reading the bytes as unsigned keeps Shift-JIS bytes from 0x80 up from looking negative and
    // being refused as control characters.
    for (unsigned char c : *path)
        if (c < 0x20 || c == 0x7F) return refuse(kBadCharacters);
    // Only the last four bytes are examined. "BOOK.xls" gives ".XLS" with the dot at 0, so the
    // extension is "XLS". "BOOK.XL" gives "K.XL" and fails the comparison with k.ext. "BOOK.xlsx"
    // gives "XLSX", which has no dot, and "BOOK." has its dot at 3; both count as having no
    // extension.
    const std::string tail = upper(path->size() > 4 ? path->substr(path->size() - 4) : *path);
    const auto dot = tail.find('.');
    if (dot == std::string::npos || dot > 2)
        return refuse("ZEL6523 A layout without an extension cannot be registered.");
    if (tail.substr(dot + 1) != k.ext)
        return refuse("ZEL6564 A layout with the different extension cannot be registered.");
    for (int i = 1; i <= def_.LayoutDefs.count(); ++i)
        if (i != skip && fieldText(def_.LayoutDefs(i).szExt) == k.ext)
            return refuse("ZEL6522 A layout with the same extension as another one cannot be registered.");
    return path;
}

// Runs after Qt has already toggled the box, so a cancelled action must set it back. setChecked()
// does not emit clicked, so that does not call this method again.
void LayoutInfo::fileBoxTicked(const Kind &k, bool checked) {
    int16_t i = findLayout(k.ext);
    if (checked) {
        if (i) return;
        std::optional<std::string> path = chooseLayoutFile(k, 0);
        if (!path) {
            k.box->setChecked(false);
            return;
        }
        addLayoutRecord(def_, *path, k.ext);
        changed();
        // Export stays disabled, because a record with place "C" has no copy on the server.
        k.status->setText(fromSjis(ShowLayoutStatus(def_.LayoutDefs.count())));
        k.replace->setEnabled(true);
        return;
    }
    if (!i) return;
    if (services_.messages->messageBox("Exit", k.removeQuestion, MsgButtons::YesNo, MsgIcon::Question) !=
        MsgAnswer::Yes) {
        k.box->setChecked(true);
        return;
    }
    const FmdLayoutDef &l = def_.LayoutDefs(i);
    // Place "R" or empty means the server has a copy, so its ID is noted as released. This must
    // come before DeleteLayoutRecord, since l refers to the record being deleted.
    if (!fieldText(l.szPlace).starts_with("C")) {
        def_.ReleasedLayoutID.push_back(fieldText(l.szLayoutName));
        ++def_.ReleasedLayoutCount;
    }
    def_.DeleteLayoutRecord(i);
    k.status->clear();
    k.replace->setEnabled(false);
    k.exportButton->setEnabled(false);
    changed();
}

void LayoutInfo::on_CB_Excel_clicked(bool checked) { fileBoxTicked(kind(true), checked); }
void LayoutInfo::on_CB_VBEXE_clicked(bool checked) { fileBoxTicked(kind(false), checked); }

void LayoutInfo::on_CB_LedraForm_clicked(bool checked) {
    int16_t i = findLayout("QLF");
    if (checked) {
        if (i) return;
        // This kind has no file of its own, so its record carries an empty path and no file dialog
        // appears.
        addLayoutRecord(def_, "", "QLF");
        changed();
    } else if (i) {
        def_.DeleteLayoutRecord(i);
        changed();
    }
}

void LayoutInfo::replace(const Kind &k) {
    int16_t i = findLayout(k.ext);
    // Passing i leaves the record being replaced out of the duplicate check; otherwise it would
    // block its own replacement.
    std::optional<std::string> path = chooseLayoutFile(k, i);
    if (!path || !i) return;
    FmdLayoutDef &l = def_.LayoutDefs(i);
    // A layout the server never had stays one to register.
    putText(l.szPlace, fieldText(l.szPlace).starts_with("C") ? "C" : "R");
    // szLayoutName is left alone, so a registered layout keeps its ID when its file is replaced.
    putText(l.szLayoutFile, *path);
    putText(l.szExt, k.ext);
    changed();
    k.status->setText(fromSjis(ShowLayoutStatus(i)));
    // The place is now "C" or "R", and exportable() accepts only an empty one.
    k.exportButton->setEnabled(false);
}

void LayoutInfo::on_C_Replace_Excel_clicked() { replace(kind(true)); }
void LayoutInfo::on_C_Replace_VB_clicked() { replace(kind(false)); }

void LayoutInfo::exportLayout(const Kind &k) {
    int16_t i = findLayout(k.ext);
    if (!i || !exportable(i)) return;
    FileDialogRequest r;
    r.mode = FileDialogRequest::Save;
    r.title = "Export Layout";
    r.filter = k.filter;
    r.fileName = fieldText(def_.LayoutDefs(i).szLayoutFile);
    r.overwritePrompt = true;
    r.hideReadOnly = true;
    std::optional<std::string> path = services_.files->chooseFile(r);
    // The dialog can work without a server object; the export then ends here.
    if (!path || path->empty() || !server_) return;

    // Qt stacks override cursors, so each way out from here on must restore the cursor once. It is
    // restored before the error report, which therefore does not appear under a wait cursor.
    QApplication::setOverrideCursor(Qt::WaitCursor);
    if (server_->EnsureServerSession() != 1) {
        QApplication::restoreOverrideCursor();
        return;
    }
    int16_t rc = server_->ZELIVBExtractLayout(fieldText(def_.DefinitionHeader.szFormID),
                                              fieldText(def_.LayoutDefs(i).szLayoutName), *path);
    QApplication::restoreOverrideCursor();
    if (rc != 0 && errors_) errors_->ReportApiError(kCaption, "ZELDEXtractLayout", rc, 0, "", 0);
}

void LayoutInfo::on_C_Export_Excel_clicked() { exportLayout(kind(true)); }
void LayoutInfo::on_C_Export_VB_clicked() { exportLayout(kind(false)); }

// Hiding the dialog ends exec() in showModal().
void LayoutInfo::on_C_Close_clicked() { hide(); }

// Esc takes the same way out as the Close button.
void LayoutInfo::reject() { on_C_Close_clicked(); }

}  // namespace zeldesk
