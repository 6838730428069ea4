// SetSvName: the "Set Form Server Name" dialog DesignerSession shows when no
// form server is named.
#ifndef ZELDESK_SERVERDIALOGS_SETSVNAME_H
#define ZELDESK_SERVERDIALOGS_SETSVNAME_H

#include <QDialog>
#include <cstdint>

class QLabel;
class QLineEdit;
class QPushButton;

namespace zeldesk {

class DesignerSession;

// "Set Form Server Name".
class SetSvName : public QDialog {
    Q_OBJECT
public:
    SetSvName(DesignerSession &session, QWidget *mainWindow);
    // Empties the name box, shows the dialog modally; DialogRC afterwards.
    int16_t showModal();

    QLabel *Label1, *Label2;
    QLineEdit *ServerName;
    QPushButton *C_OK, *C_Cancel;

public slots:
    void on_C_OK_clicked();
    void on_C_Cancel_clicked();

protected:
    void reject() override;

private:
    DesignerSession &session_;
    QWidget *mainWindow_;
    bool placed_ = false;
};

}  // namespace zeldesk

#endif
