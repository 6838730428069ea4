/*
 * Edits the header of a Definition: title, administrator, comment fields, completion memo and
 * routing options. showModal loads the controls from the header through activate, and
 * on_C_OK_clicked checks the texts and writes everything back. Until then the header is untouched,
 * so Cancel merely hides the dialog. The result is def_.DialogRC, 2 from activate unless OK sets
 * it to 1.
 */
#include "forminfo.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

#include "dialogkit.h"

namespace zeldesk {

using namespace dialogkit;

namespace {
const char *const kNone = "-- None --";
const char *const kCaption = "Form Information";

// False for U+FF61 to U+FF9F, the half-width katakana range: U+FF71 is refused, the full-width
// U+30A2 passes. It is used both while typing and again on OK.
bool titleChar(QChar c) { return c.unicode() < 0xFF61 || c.unicode() > 0xFF9F; }
}  // namespace

FormInfo::FormInfo(Definition &def, const DesignerServices &services, QWidget *mainWindow, CanvasElements *canvas)
    : QDialog(mainWindow), def_(def), services_(services), canvas_(canvas) {
    setUpDialog(this, "FormInfo", kCaption);

    FormTitle = lineEdit(this, "FormTitle", 59);
    FormID = new QLabel(this);
    FormID->setObjectName("FormID");
    ServerNodeID = lineEdit(this, "ServerNodeID", 31);
    // Not placed in the layout and not visible, yet loaded, checked and written back like the
    // other boxes, so the stored value survives an OK.
    ServerNodeID->hide();
    OwnerName = lineEdit(this, "OwnerName", 255);
    OwnerAddress = lineEdit(this, "OwnerAddress", 255);
    CannotIssue = checkBox(this, "CannotIssue", "New Form Unavailable");
    CommentField = new QComboBox(this);
    CommentField->setObjectName("CommentField");
    RejectComment = new QComboBox(this);
    RejectComment->setObjectName("RejectComment");
    auto *memo = new QGroupBox("Send Completion Memo", this);
    FMemoNoSend = option(memo, "FMemoNoSend", "Not Send");
    FMemoSendtoIssuer = option(memo, "FMemoSendtoIssuer", "Send To Issuer");
    FMemoSendToApprover = option(memo, "FMemoSendToApprover", "Send To All Approver");
    AddDynamicRoute = checkBox(this, "AddDynamicRoute", "Prohibition of Dynamic Routing");
    GetDynamicRouteLog = checkBox(this, "GetDynamicRouteLog", "Do Not Log Dynamic Routing");
    Delegate = checkBox(this, "Delegate", "Prohibition of Delegation");
    C_OK = button(this, "C_OK", "OK");
    C_OK->setDefault(true);
    C_CANCEL = button(this, "C_CANCEL", "Cancel");
    C_HELP = button(this, "C_HELP", "Help");

    auto *grid = new QGridLayout;
    int row = 0;
    auto add = [&](const char *label, QWidget *w) {
        grid->addWidget(new QLabel(label, this), row, 0);
        grid->addWidget(w, row++, 1);
    };
    add("Form Title", FormTitle);
    add("Form ID", FormID);
    add("Administrator's Name", OwnerName);
    add("Administrator's Address", OwnerAddress);
    grid->addWidget(CannotIssue, row++, 1);
    add("Comment Field", CommentField);
    add("Reject Memo Field", RejectComment);
    auto *memoBox = new QVBoxLayout(memo);
    for (QRadioButton *b : {FMemoNoSend, FMemoSendtoIssuer, FMemoSendToApprover}) memoBox->addWidget(b);
    auto *top = new QVBoxLayout(this);
    top->addLayout(grid);
    top->addWidget(memo);
    for (QCheckBox *b : {AddDynamicRoute, GetDynamicRouteLog, Delegate}) top->addWidget(b);
    top->addLayout(buttonRow({}, {C_OK, C_CANCEL, C_HELP}));

    // maxLength counts characters while the record holds bytes. Thirty kanji are well within 59
    // characters but take 60 bytes in Shift-JIS, hence the second limit with the same number.
    for (QLineEdit *box : {FormTitle, ServerNodeID, OwnerName, OwnerAddress}) limitBytes(box, box->maxLength());
    // Half-width katakana cannot go into a title.
    new EditHooks(FormTitle, [](QChar c) {
        if (titleChar(c)) return true;
        QApplication::beep();
        return false;
    });
    QMetaObject::connectSlotsByName(this);
    adjustSize();
    centreOver(this, mainWindow);
}

// Reloads the controls on each call, so edits cancelled earlier do not show up again.
int FormInfo::showModal() {
    activate();
    centreOver(this, parentWidget());
    exec();
    return def_.DialogRC;
}

std::string FormInfo::fieldRow(const FmdFieldDef &f) {
    return padded(fieldText(f.szFieldName), 16) + fieldText(f.szComment);
}

// Row 0 is "-- None --", which makes each later row number equal to the 1-based index in
// FieldDefs; on_C_OK_clicked relies on this. The first field with the stored name is selected. An
// empty name, or one no longer among the fields, selects row 0, and OK then stores an empty name.
void FormInfo::fillFieldList(QComboBox *list, const char (&selected)[256]) {
    list->clear();
    list->addItem(kNone);
    const std::string want = fieldText(selected);
    int pick = 0;
    for (int i = 1; i <= def_.FieldDefs.count(); ++i) {
        const FmdFieldDef &f = def_.FieldDefs(i);
        list->addItem(fromSjis(fieldRow(f)));
        if (pick == 0 && !want.empty() && fieldText(f.szFieldName) == want) pick = i;
    }
    list->setCurrentIndex(pick);
}

void FormInfo::activate() {
    // Set before anything is shown, so each way out other than OK reports 2.
    def_.DialogRC = 2;
    const FmdHeader &h = def_.DefinitionHeader;
    FormTitle->setText(shown(h.szTitle));
    ServerNodeID->setText(shown(h.szServerNodeID));
    OwnerName->setText(shown(h.szOwnerName));
    OwnerAddress->setText(shown(h.szOwnerAddress));
    FormID->setText(shown(h.szFormID));
    CannotIssue->setChecked(h.sCannotIssue != 0);
    fillFieldList(CommentField, h.szCommentField);
    fillFieldList(RejectComment, h.szRejectComment);
    (h.sRejectOption == 0   ? FMemoNoSend
     : h.sRejectOption == 2 ? FMemoSendToApprover
                            : FMemoSendtoIssuer)
        ->setChecked(true);
    AddDynamicRoute->setChecked(h.sIssueOption1 != 0);
    GetDynamicRouteLog->setChecked(h.sIssueOption2 != 0);
    Delegate->setChecked(h.sIssueOption3 != 0);
    // Called directly because setText sends no signal when the text stays the same. An empty title
    // put into an empty box would otherwise leave OK enabled.
    on_FormTitle_textChanged(FormTitle->text());
}

void FormInfo::on_FormTitle_textChanged(const QString &) { C_OK->setEnabled(!trimmedOf(FormTitle->text()).empty()); }

void FormInfo::on_C_OK_clicked() {
    // All four boxes are checked before the first write, so a refusal leaves the header whole and
    // the dialog open.
    if (refuseBoxText(services_, kCaption, FormTitle, titleChar) || refuseBoxText(services_, kCaption, OwnerName) ||
        refuseBoxText(services_, kCaption, OwnerAddress) || refuseBoxText(services_, kCaption, ServerNodeID))
        return;
    FmdHeader &h = def_.DefinitionHeader;
    putText(h.szTitle, trimmedOf(FormTitle->text()));
    putText(h.szServerNodeID, trimmedOf(ServerNodeID->text()));
    putText(h.szOwnerName, trimmedOf(OwnerName->text()));
    putText(h.szOwnerAddress, trimmedOf(OwnerAddress->text()));
    h.sCannotIssue = CannotIssue->isChecked() ? True : False;
    auto chosenField = [&](const QComboBox *list) {
        // The row number is used as the record index. Row 0 matches no record, which gives the
        // empty name for "no field".
        const FmdFieldDef *f = def_.FieldDefs.get(list->currentIndex());
        return f ? fieldText(f->szFieldName) : std::string();
    };
    putText(h.szCommentField, chosenField(CommentField));
    putText(h.szRejectComment, chosenField(RejectComment));
    // Mirrors the choice in activate: 0 is no memo, 2 all approvers, 1 the issuer. There, any
    // value other than 0 and 2 selects the issuer, so a stored 5 comes back as 1.
    h.sRejectOption = FMemoNoSend->isChecked() ? 0 : FMemoSendToApprover->isChecked() ? 2 : 1;
    h.sIssueOption1 = AddDynamicRoute->isChecked() ? 1 : 0;
    h.sIssueOption2 = GetDynamicRouteLog->isChecked() ? 1 : 0;
    h.sIssueOption3 = Delegate->isChecked() ? 1 : 0;
    // The canvas pointer may be null; the header is then updated without a caption to refresh.
    if (canvas_) canvas_->setCaption(fieldText(h.szTitle));
    // Set on each OK, with no comparison against the old values.
    def_.NeedToSave = def_.NeedToRegist = True;
    def_.DialogRC = 1;
    hide();
}

void FormInfo::on_C_CANCEL_clicked() { hide(); }

// Reached by Esc and, through QDialog's own close handling, by closing the window. Hiding without
// a new DialogRC leaves the 2 from activate.
void FormInfo::reject() { on_C_CANCEL_clicked(); }

void FormInfo::on_C_HELP_clicked() { helpAt(services_, kHelpContext); }

// Other keys go to QDialog, where Enter presses the default button, OK, and Esc calls reject().
void FormInfo::keyPressEvent(QKeyEvent *e) {
    if (!helpKey(e, services_, kHelpContext)) QDialog::keyPressEvent(e);
}

}  // namespace zeldesk
