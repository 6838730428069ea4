// The post-field dialog (TenKiField, caption "Post Field"): one field mapping
// of a post-form node, checked against the destination definition read from
// the form server.  Also the state the post-form and post-field dialogs
// share.
#ifndef ZELDESK_DIALOGS_TENKIFIELD_H
#define ZELDESK_DIALOGS_TENKIFIELD_H

#include <QComboBox>
#include <QDialog>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "definition.h"
#include "errorreport.h"
#include "serversession.h"
#include "services.h"
#include "zeldapi.h"

class QLineEdit;
class QListWidget;
class QPushButton;
class QRadioButton;

namespace zeldesk {

// What the two dialogs share while a post-form dialog is open.
struct PostFormWork {
    std::vector<std::string> DestinationFormIDs;  // line i of the destination list is element i
    std::string SelectedDestFormID;
    std::string SelectedDestTitle;
    std::vector<FmdTenkiFld> TenkiFieldWork;  // entry i is mapping line i - 1
    int16_t ReloadDestFields = 0;             // -1: the destination fields must be read again
    std::vector<FmdFieldDef> DestFieldDefs;   // target line i is element i
};

// A drop-down list that tells when it is opened.
class PostDropDownList : public QComboBox {
    Q_OBJECT
public:
    using QComboBox::QComboBox;
    void showPopup() override;
signals:
    void DropDown();
};

// Type rules between a post source and its destination.
bool IsAlphaText(std::string_view text);
bool IsAlnumText(std::string_view text);
// A whole number with an optional sign.
bool IsNumericText(std::string_view text);
// The date a constant names, as "yyyymmdd": year/month/day with "/", "-" or
// "." between them.
std::optional<std::string> DateDigits(std::string_view text);
// The field type a constant counts as.
std::string ConstantType(std::string_view constant);
// 0 when a value of source type may go into a destination type, 1 when not.
int16_t CheckPostTypes(std::string_view sourceType, std::string_view destType);
// 1 when two ranges share no value; an empty bound is no limit.
int16_t HaveNoCommonRange(std::string_view sourceFrom, std::string_view sourceTo, std::string_view destFrom,
                          std::string_view destTo);
// A list line: the ID padded to 16 bytes, then the label.
std::string FieldLine(std::string_view id, std::string_view label);

class TenKiField : public QDialog {
    Q_OBJECT
public:
    static constexpr const char *kCaption = "Post Field";
    static constexpr const char *kAppTitle = "ZELDESK";

    // Loads the dialog hidden: fills the source list and reads the fields of
    // the destination SelectedDestFormID.
    TenKiField(Definition &def, PostFormWork &work, ServerSession &server, ZeldApi &zeld, ErrorReport &errors,
               const DesignerServices &services, QWidget *mainWindow);

    // Edits mapping TFIndex of the work list (-1: a new one); returns DialogRC.
    int16_t showModal();
    void activate();

    void FillSourceFieldList();
    void ReadDestinationFields();
    // 1-based position of a destination field among the listed lines, 0 when absent.
    int FindDestinationField(std::string_view id) const;
    void UpdatePostFieldOkButton();

    // What the post-form dialog reads after OK.
    bool fieldSource() const;
    int sourceLine() const;  // 0-based, -1 when none
    int targetLine() const;
    int targetLineCount() const;
    QString constantText() const;

    QRadioButton *SourceType_Field, *SourceType_Constant;
    PostDropDownList *SourceFieldList, *TargetFieldList;
    QListWidget *SourceFieldIDList, *TargetFieldIDlist;
    QLineEdit *SourceConstant;
    QPushButton *C_OK, *C_CANCEL;

public slots:
    // Esc.
    void reject() override { on_C_CANCEL_clicked(); }
    void on_SourceType_Field_toggled(bool on);
    void on_SourceType_Constant_toggled(bool on);
    void on_SourceFieldList_activated(int);
    void on_SourceFieldList_DropDown();
    void on_TargetFieldList_activated(int);
    void on_TargetFieldList_DropDown();
    void on_SourceConstant_textChanged(const QString &);
    void on_C_OK_clicked();
    void on_C_CANCEL_clicked();

protected:
    void closeEvent(QCloseEvent *e) override;

private:
    std::string sourceType() const;
    void selectTarget(int line);
    void selectSource(int line);

    Definition &def_;
    PostFormWork &work_;
    ServerSession &server_;
    ZeldApi &zeld_;
    ErrorReport &errors_;
    DesignerServices services_;
};

}  // namespace zeldesk

#endif
