// The automatic action dialog (AutoActionDef, caption "Automatic Action"):
// one entry of the approver's automatic-action work list.
#ifndef ZELDESK_DIALOGS_AUTOACTIONDEF_H
#define ZELDESK_DIALOGS_AUTOACTIONDEF_H

#include <QDialog>
#include <QWidget>

#include "definition.h"
#include "persondef2.h"
#include "services.h"

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;

namespace zeldesk {

// A pair of arrow buttons stepping the amount box beside it.
class ActionSpinButton : public QWidget {
    Q_OBJECT
public:
    explicit ActionSpinButton(QWidget *parent);
signals:
    void SpinUp();
    void SpinDown();
};

class AutoActionDef : public QDialog {
    Q_OBJECT
public:
    static constexpr const char *kCaption = "Automatic Action";
    static constexpr const char *kSupervisorItem = "[Supervisor]";

    AutoActionDef(Definition &def, AutoActionWorkState &work, const DesignerServices &services, QWidget *mainWindow);

    // Edits entry AutoActionWorkIndex (-1: a new one); returns DialogRC.
    int16_t showModal();
    // The fill done each time the dialog is shown.
    void activate();
    // True when the last use ended through the window menu; the owner then
    // unloads the dialog.
    bool closedByWindowMenu() const { return closedByWindowMenu_; }

    // The controls.  Amount box of row r (1..3), column c (1..2): Time11 ...
    // Time32; its spin button SpinTime11 ... SpinTime32.
    QLineEdit *Time(int r, int c) const { return time_[r - 1][c - 1]; }
    ActionSpinButton *SpinTime(int r, int c) const { return spin_[r - 1][c - 1]; }
    QRadioButton *O_APPROVE, *O_REJECT, *O_FORWARD, *O_CANCEL, *O_SEND;
    QComboBox *ForwardToList, *SendToList;
    QRadioButton *O_TIME_PROCESS, *O_TIME_RECEIVE, *O_TIME_FIELD;
    QComboBox *ProcessedUser, *FieldName;
    QCheckBox *O_ByTotalHours;
    QPushButton *C_OK, *C_CANCEL;

public slots:
    // Esc.
    void reject() override { on_C_CANCEL_clicked(); }
    void on_O_APPROVE_toggled(bool on);
    void on_O_REJECT_toggled(bool on);
    void on_O_FORWARD_toggled(bool on);
    void on_O_CANCEL_toggled(bool on);
    void on_O_SEND_toggled(bool on);
    void on_O_TIME_PROCESS_toggled(bool on);
    void on_O_TIME_RECEIVE_toggled(bool on);
    void on_O_TIME_FIELD_toggled(bool on);
    void on_O_ByTotalHours_clicked(bool checked);
    void on_ForwardToList_editTextChanged(const QString &);
    void on_SendToList_editTextChanged(const QString &);
    void on_ForwardToList_activated(int);
    void on_SendToList_activated(int);
    void on_ProcessedUser_currentIndexChanged(int);
    void on_FieldName_currentIndexChanged(int);
    void on_Time11_textChanged(const QString &);
    void on_Time12_textChanged(const QString &);
    void on_Time21_textChanged(const QString &);
    void on_Time22_textChanged(const QString &);
    void on_Time31_textChanged(const QString &);
    void on_Time32_textChanged(const QString &);
    void on_SpinTime11_SpinUp();
    void on_SpinTime11_SpinDown();
    void on_SpinTime12_SpinUp();
    void on_SpinTime12_SpinDown();
    void on_SpinTime21_SpinUp();
    void on_SpinTime21_SpinDown();
    void on_SpinTime22_SpinUp();
    void on_SpinTime22_SpinDown();
    void on_SpinTime31_SpinUp();
    void on_SpinTime31_SpinDown();
    void on_SpinTime32_SpinUp();
    void on_SpinTime32_SpinDown();
    void on_C_OK_clicked();
    void on_C_CANCEL_clicked();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void closeEvent(QCloseEvent *e) override;

private:
    void kindClicked();
    void timeClicked();
    void UpdateActionOkButton();
    void applyRowMode(bool totalHours);
    void spin(int r, int c, bool up);
    int selectedRow() const;  // 1..3 by the time option
    int16_t selectedKind() const;
    // Largest value an amount box takes from the keyboard and the up button.
    int amountLimit(int c) const;
    // The amounts of row r (0-based) and the typed target, checked at OK by
    // the rules the keys follow.
    bool amountsAccepted(int r);
    bool targetAccepted(int16_t kind);

    Definition &def_;
    AutoActionWorkState &work_;
    DesignerServices services_;
    bool closedByWindowMenu_ = false;
    QLineEdit *time_[3][2];
    ActionSpinButton *spin_[3][2];
    QLabel *timeLabel_[3][2];
};

}  // namespace zeldesk

#endif
