// The program node dialog ProgramDef: one node of kind "R" and its program
// record.  Also the small helpers the node dialogs share.
#ifndef ZELDESK_DIALOGS_PROGRAMDIALOG_H
#define ZELDESK_DIALOGS_PROGRAMDIALOG_H

#include <QDialog>
#include <QString>
#include <cstddef>
#include <string>

#include "definition.h"
#include "fixedtext.h"
#include "services.h"
#include "sjis.h"

class QCheckBox;
class QLineEdit;
class QPushButton;

namespace zeldesk {

namespace dialogkit {

// Moves dialog so that its frame is centred on mainWindow's frame.
void centreOver(QWidget *dialog, QWidget *mainWindow);
// Limits a text box to maxBytes bytes of Shift-JIS; digitsOnly also refuses
// anything but 0-9.
void limitBytes(QLineEdit *edit, int maxBytes, bool digitsOnly = false);
// The text of a box as Shift-JIS bytes, and trimmed of blanks.
std::string bytesOf(const QString &text);
std::string trimmedOf(const QString &text);
template <std::size_t N> QString shown(const char (&field)[N]) { return fromSjis(fieldText(field)); }
// The VB-style numeric value of a text: its leading number, 0 when none.
long valueOf(const std::string &text);
// A refusal: OK button, exclamation icon.
void refuse(const DesignerServices &services, const std::string &caption, const std::string &text);
// Help at a context number of the designer's help file.
void helpAt(const DesignerServices &services, int32_t context);

}  // namespace dialogkit

class ProgramDialog : public QDialog {
    Q_OBJECT
public:
    static constexpr int kHelpContext = 72;

    // Loads the dialog hidden, centred on mainWindow.
    ProgramDialog(Definition &def, const DesignerServices &services, QWidget *mainWindow);

    // Edits node NIndex with program PIndex (-1 and -1: a new program node);
    // returns DialogRC (1 after OK, 2 otherwise).
    int16_t showModal();
    // The fill from the definition done each time the dialog is shown.
    void activate();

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

    Definition &def_;
    DesignerServices services_;
    QLineEdit *comment_, *executable_, *server_, *stdout_, *stderr_, *parameter_, *result_;
    QCheckBox *terminated_;
    QPushButton *ok_;
};

}  // namespace zeldesk

#endif
