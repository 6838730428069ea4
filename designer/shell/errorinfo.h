// The Error Information dialog (ErrorInfo, caption "Error Information"): five
// detail lines and an OK button.
#ifndef ZELDESK_ERRORINFO_H
#define ZELDESK_ERRORINFO_H

#include <QDialog>

#include "errorreport.h"

class QLabel;
class QPushButton;

namespace zeldesk {

class ErrorInfo : public QDialog, public ErrorInfoView {
    Q_OBJECT
public:
    // mainWindow: the window the dialog centres over when first shown.
    ErrorInfo(ErrorReport &report, QWidget *mainWindow);

    // Shows the dialog modally with the report's current detail texts.
    void showErrorInfo() override;
    // Fills the five lines from the report.
    void activate();

    // Element i (0..4) of the ErrorText label array.
    QLabel *ErrorText(int i) const { return lines_[i]; }
    QPushButton *C_OK;

public slots:
    void on_C_OK_clicked();

private:
    void centreOverMainWindow();

    ErrorReport &report_;
    QWidget *mainWindow_;
    QLabel *lines_[5];
    bool loaded_ = false;
};

}  // namespace zeldesk

#endif
