// The program node dialog (ProgramDef, caption "Program"): one node of kind
// "R" and its program record.
#ifndef ZELDESK_DIALOGS_PROGRAMDEF_H
#define ZELDESK_DIALOGS_PROGRAMDEF_H

#include <QDialog>
#include <array>

#include "definition.h"
#include "services.h"

class QCheckBox;
class QLineEdit;
class QPushButton;

namespace zeldesk {

class ProgramDef : public QDialog {
    Q_OBJECT
public:
    static constexpr int kHelpContext = 72;

    // Loads the dialog hidden, centred on mainWindow.
    ProgramDef(Definition &def, const DesignerServices &services, QWidget *mainWindow);

    // Edits node NIndex with program PIndex (-1 and -1: a new program node);
    // returns DialogRC (1 after OK, 2 otherwise).
    int16_t showModal();
    // The fill from the definition done each time the dialog is shown.
    void activate();

    QLineEdit *Comment, *Executable, *ExecuteServer, *Stdout, *Stderr, *Parameter, *Result;
    QCheckBox *Terminated;
    QPushButton *C_OK, *C_CANCEL, *C_HELP;

public slots:
    // Esc.
    void reject() override { on_C_CANCEL_clicked(); }
    void on_C_OK_clicked();
    void on_C_CANCEL_clicked();
    void on_C_HELP_clicked();
    void on_Comment_textChanged(const QString &);
    void on_Executable_textChanged(const QString &);

protected:
    void keyPressEvent(QKeyEvent *e) override;
    void closeEvent(QCloseEvent *e) override;

private:
    bool isNew() const;
    void updateOk();
    // Every text box, the hidden ones included.
    std::array<QLineEdit *, 7> boxes() const;

    Definition &def_;
    DesignerServices services_;
};

}  // namespace zeldesk

#endif
