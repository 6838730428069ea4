// The approver dialog (PersonDef, caption "Approver"): one node of kind "P",
// its person record and, through Detail, its automatic actions.
#ifndef ZELDESK_DIALOGS_PERSONDEF_H
#define ZELDESK_DIALOGS_PERSONDEF_H

#include <QDialog>
#include <memory>

#include "definition.h"
#include "persondef2.h"
#include "services.h"

class QCheckBox;
class QComboBox;
class QLineEdit;
class QPushButton;

namespace zeldesk {

class PersonDef : public QDialog {
    Q_OBJECT
public:
    static constexpr const char *kCaption = "Approver";
    static constexpr int kHelpContext = 71;

    // Loads the dialog hidden, centred on mainWindow.  work is the designer's
    // automatic-action work list (its ShowDaysAndHours lasts the whole run).
    PersonDef(Definition &def, AutoActionWorkState &work, const DesignerServices &services, QWidget *mainWindow);
    ~PersonDef() override;

    // Edits node NIndex with person PIndex (-1 and -1: a new approver);
    // returns DialogRC (1 after OK, 2 otherwise).
    int16_t showModal();
    // The first activation of a use fills the dialog; later ones do nothing.
    void activate();
    // The list dialog of Detail, loaded at its first use (nullptr before).
    PersonDef2 *detailDialog() const { return detail_.get(); }

    void FillSupervisorList(int16_t person);
    void UpdateApproverOkButton();

    QLineEdit *Comment, *UserID, *Level, *NodeID;
    QComboBox *PersonList;
    QCheckBox *Terminated;
    QPushButton *C_DETAIL, *C_OK, *C_CANCEL, *C_HELP;

public slots:
    // Esc.
    void reject() override { on_C_CANCEL_clicked(); }
    void on_Comment_textChanged(const QString &);
    void on_UserID_textChanged(const QString &);
    void on_Level_textChanged(const QString &);
    void on_PersonList_editTextChanged(const QString &);
    void on_PersonList_activated(int);
    void on_C_DETAIL_clicked();
    void on_C_OK_clicked();
    void on_C_CANCEL_clicked();
    void on_C_HELP_clicked();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void keyPressEvent(QKeyEvent *e) override;
    void closeEvent(QCloseEvent *e) override;

private:
    bool isNew() const;
    // Whether the supervisor box gives the approver a supervisor.
    bool hasSupervisor() const;

    Definition &def_;
    AutoActionWorkState &work_;
    DesignerServices services_;
    QWidget *main_;
    bool activated_ = false;
    bool actionsChanged_ = false;
    bool actionsLoaded_ = false;
    std::unique_ptr<PersonDef2> detail_;
};

}  // namespace zeldesk

#endif
