// The form information dialog (FormInfo, caption "Form Information"): title,
// administrator, comment and reject-memo fields, completion memo and issue
// options of the header.
#ifndef ZELDESK_FORMINFO_H
#define ZELDESK_FORMINFO_H

#include <QDialog>

#include "canvas.h"
#include "definition.h"
#include "services.h"

class QCheckBox;
class QComboBox;
class QKeyEvent;
class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;

namespace zeldesk {

class FormInfo : public QDialog {
    Q_OBJECT
public:
    static constexpr int kHelpContext = 74;
    // canvas: where OK sets the main window's caption (may be null).
    FormInfo(Definition &def, const DesignerServices &services, QWidget *mainWindow, CanvasElements *canvas);

    // Fills the dialog from the header, shows it modally; returns DialogRC.
    int showModal();
    void activate();

    // Row of a field in the two field lists (Shift-JIS).
    static std::string fieldRow(const FmdFieldDef &f);

    QLineEdit *FormTitle, *ServerNodeID, *OwnerName, *OwnerAddress;
    QLabel *FormID;
    QCheckBox *CannotIssue, *AddDynamicRoute, *GetDynamicRouteLog, *Delegate;
    QComboBox *CommentField, *RejectComment;
    QRadioButton *FMemoNoSend, *FMemoSendtoIssuer, *FMemoSendToApprover;
    QPushButton *C_OK, *C_CANCEL, *C_HELP;

public slots:
    void on_C_OK_clicked();
    void on_C_CANCEL_clicked();
    void on_C_HELP_clicked();
    void on_FormTitle_textChanged(const QString &);

protected:
    void keyPressEvent(QKeyEvent *) override;
    void reject() override;

private:
    void fillFieldList(QComboBox *list, const char (&selected)[256]);

    Definition &def_;
    DesignerServices services_;
    CanvasElements *canvas_;
};

}  // namespace zeldesk

#endif
