// The window of the example layout program: one row per field element,
// the seals of the approval log, and a Finish button.
#ifndef LAYOUT_PROGRAM_LAYOUTWINDOW_H
#define LAYOUT_PROGRAM_LAYOUTWINDOW_H

#include <QString>
#include <QWidget>
#include <vector>

#include "cchost.h"

class QGridLayout;
class QLabel;
class QLineEdit;

class LayoutWindow : public QWidget {
    Q_OBJECT
public:
    explicit LayoutWindow(QWidget *parent = nullptr);
    ~LayoutWindow() override;
    // Loads the two controls and the form from the exchange file beside the
    // program; false with the reason in *why.
    bool open(QString *why);

signals:
    void finished();

private:
    struct Row {
        int16_t property;  // the field's property index on TQForm
        int32_t element;   // element of an array field, 0 otherwise
        QLineEdit *edit;
        QLabel *message;  // what the control said about the last value
    };
    void addFieldRows(QGridLayout *grid);
    void addSeals(QWidget *box);
    void assign(Row &row);
    void finish();
    int rc();
    QString text(int16_t property, int32_t element);

    CCHINST formLib_ = 0, sealLib_ = 0;
    CCHWND form_ = 0;  // the host's form that owns the controls
    HCTL tqform_ = 0;
    std::vector<Row> rows_;
    QLabel *status_ = nullptr;
};

// The meaning of a TQRC result code, for the user.
QString rcText(int rc);

#endif
