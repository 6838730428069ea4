// RegistForm: the "Register in Server" dialog, where the number scheme is
// typed; its OK runs Registration::Register.
#ifndef ZELDESK_SERVERDIALOGS_REGISTFORM_H
#define ZELDESK_SERVERDIALOGS_REGISTFORM_H

#include <QDialog>
#include <cstdint>

#include "registration.h"

class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;

namespace zeldesk {

// "Register in Server".
class RegistForm : public QDialog {
    Q_OBJECT
public:
    static constexpr const char *kCaption = "Register in Server";

    RegistForm(Registration &registration, QWidget *mainWindow);
    // Resets the boxes, shows the dialog modally; DialogRC afterwards.
    int16_t showModal();
    void activate();
    // Rebuilds the Sample label.
    void UpdateNumberSample();
    // The digit count, 0 when the box is empty.
    int digitCount() const;

    QLabel *TitleLabel, *FormTitle, *PrefixTextLabel, *DigitWidthLabel, *RangeLabel, *ServerStringLabel, *SampleLabel,
        *Sample;
    QLineEdit *PrefixText, *DigitWidth, *RangeFrom, *RangeTo;
    QRadioButton *RadioPosTop, *RadioPosMid, *RadioPosBottom;
    QPushButton *C_OK, *C_CANCEL, *C_HELP;

public slots:
    void on_C_OK_clicked();
    void on_C_CANCEL_clicked();
    void on_C_HELP_clicked();
    void on_PrefixText_textChanged(const QString &);
    void on_DigitWidth_textChanged(const QString &);
    void on_RangeFrom_textChanged(const QString &);
    void on_RangeTo_textChanged(const QString &);
    void on_RadioPosTop_clicked();
    void on_RadioPosMid_clicked();
    void on_RadioPosBottom_clicked();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void reject() override;

private:
    void updateOk();
    int prefixLength() const;
    Registration &reg_;
    QWidget *mainWindow_;
    bool placed_ = false;
};

}  // namespace zeldesk

#endif
