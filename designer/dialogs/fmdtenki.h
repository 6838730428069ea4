// The post-form dialog (FMDTenki, caption "Post Form Definition"): one node
// of kind "T", its post-form record and its field mappings, posted into a
// definition registered on the server.
#ifndef ZELDESK_DIALOGS_FMDTENKI_H
#define ZELDESK_DIALOGS_FMDTENKI_H

#include <QDialog>
#include <memory>
#include <string>

#include "definition.h"
#include "errorreport.h"
#include "serversession.h"
#include "services.h"
#include "tenkifield.h"
#include "zeldapi.h"

class QComboBox;
class QLineEdit;
class QListWidget;
class QListWidgetItem;
class QPushButton;

namespace zeldesk {

// The mapping list line of a post field, for the fixed-pitch list.
std::string FormatMappingLine(const FmdTenkiFld &entry);

class FMDTenki : public QDialog {
    Q_OBJECT
public:
    static constexpr const char *kCaption = "Post Form Definition";
    static constexpr const char *kAppTitle = "ZELDESK";
    static constexpr int kHelpContext = 76;

    // Loads the dialog for node NIndex with post-form record TIndex (-1 and
    // -1: a new post-form node); for a new node it fetches the registered
    // definitions from the server.
    FMDTenki(Definition &def, ServerSession &server, ZeldApi &zeld, ErrorReport &errors,
             const DesignerServices &services, QWidget *mainWindow);
    ~FMDTenki() override;

    // Returns DialogRC: 1 after OK, 2 otherwise.  The caller then destroys
    // the dialog (it is loaded for one use).
    int16_t showModal();
    // Number of lines of the destination list.
    int destinationCount() const;

    int16_t FillDestinationFormList();
    int FindDestinationIndex(const std::string &formId) const;

    PostFormWork &work() { return work_; }
    // The post-field dialog, loaded by the first Add or Change (nullptr before).
    TenKiField *fieldDialog() const { return field_.get(); }

    QLineEdit *FormTenkiName;
    PostDropDownList *DestinationFormList;
    QComboBox *DestinationFormIssuer;
    QListWidget *FieldMappingList;
    QPushButton *C_ADD, *C_CHANGE, *C_DELETE, *C_OK, *C_CANCEL, *C_HELP;

public slots:
    // Esc.
    void reject() override { on_C_CANCEL_clicked(); }
    void on_DestinationFormList_DropDown();
    void on_DestinationFormList_activated(int);
    void on_FieldMappingList_itemSelectionChanged();
    void on_FieldMappingList_itemDoubleClicked(QListWidgetItem *);
    void on_FormTenkiName_textChanged(const QString &);
    void on_C_ADD_clicked();
    void on_C_CHANGE_clicked();
    void on_C_DELETE_clicked();
    void on_C_OK_clicked();
    void on_C_CANCEL_clicked();
    void on_C_HELP_clicked();

protected:
    void keyPressEvent(QKeyEvent *e) override;
    void closeEvent(QCloseEvent *e) override;

private:
    bool isNew() const;
    void fillIssuerList(const std::string &issuerNode);
    // Loads the post-field dialog when needed; false (and unloaded) when it
    // lists no destination field.
    bool loadFieldDialog();
    FmdTenkiFld entryFromFieldDialog() const;
    void selectDestination(int line);
    bool destinationSelected() const;

    Definition &def_;
    ServerSession &server_;
    ZeldApi &zeld_;
    ErrorReport &errors_;
    DesignerServices services_;
    QWidget *main_;
    PostFormWork work_;
    bool changed_ = false;
    int16_t fetched_ = 0;
    std::unique_ptr<TenKiField> field_;
};

// What M_ADD_FMDTENKI and M_NODE do with the dialog once the server session
// is ready (adding) or the node is chosen: loads it, gives up when a new node
// finds no destination, else shows it.  Returns DialogRC.
int16_t RunPostFormDialog(Definition &def, ServerSession &server, ZeldApi &zeld, ErrorReport &errors,
                          const DesignerServices &services, QWidget *mainWindow);

}  // namespace zeldesk

#endif
