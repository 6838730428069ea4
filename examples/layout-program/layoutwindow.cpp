// An example layout program.  The workflow client has written the exchange
// file beside this program; the form control TQForm reads it, checks every
// value the user types, and writes the result back when the form is
// finished.  The seal control TQStamp draws the approval log's seals.
#include "layoutwindow.h"

#include <QFrame>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include "cchost_qt.h"

namespace {

const int kSealSize = 80;  // pixels
const int kEditWidth = 240;
const int kMaxElements = 50;  // elements of an array field at most

QString loadError(const char *library) { return QString("%1: %2").arg(library, CcLoadError()); }

QString createError() {
    char text[256];
    int32_t code = CcCreateError(text, sizeof text);
    return QString("%1 (%2)").arg(cchost::fromSjis(text)).arg(code);
}

}  // namespace

LayoutWindow::LayoutWindow(QWidget *parent) : QWidget(parent) {}

bool LayoutWindow::open(QString *why) {
    // 1. Load the libraries as a compiled program: run-time flag 1, host mode
    //    2 (running).  TQForm reads the field definitions while it loads.
    CcSetHostMode(2);
    formLib_ = CcLoadControlLibrary("libzelcform.so", 1);
    if (!formLib_) {
        *why = loadError("libzelcform.so");
        return false;
    }
    sealLib_ = CcLoadControlLibrary("libzelcseal.so", 1);
    if (!sealLib_) {
        *why = loadError("libzelcseal.so");
        return false;
    }

    // 2. Create the form control: it reads the values, the documents, the
    //    buttons and the route.  It is invisible while the program runs.
    form_ = CcCreateForm(nullptr);
    tqform_ = CcCreateControl("TQFORM", form_, 0, 0, 0, 0);
    if (!tqform_) {
        *why = "TQForm: " + createError();
        return false;
    }

    static const char *const kStatus[] = {"no status", "BLANK", "ACTIVE", "SAVED"};
    intptr_t status = 0;
    CcGetProperty(tqform_, CcFindProperty(tqform_, "TQFormStatus"), 0, &status);
    QString number = text(CcFindProperty(tqform_, "TQFormNumber"), 0);
    setWindowTitle("Form " + number);

    auto *top = new QVBoxLayout(this);
    top->addWidget(new QLabel(QString("Form %1 (%2), route %3")
                                  .arg(number, kStatus[status >= 0 && status <= 3 ? status : 0],
                                       text(CcFindProperty(tqform_, "TQRoute"), 0))));
    auto *grid = new QGridLayout;
    grid->setColumnStretch(2, 1);
    top->addLayout(grid);
    addFieldRows(grid);

    auto *seals = new QFrame;
    seals->setObjectName("seals");
    top->addWidget(seals);
    addSeals(seals);

    auto *finishRow = new QHBoxLayout;
    auto *finishButton = new QPushButton("Finish...");
    finishButton->setObjectName("finish");
    connect(finishButton, &QPushButton::clicked, this, &LayoutWindow::finish);
    status_ = new QLabel;
    status_->setObjectName("status");
    finishRow->addWidget(finishButton);
    finishRow->addWidget(status_, 1);
    top->addLayout(finishRow);
    return true;
}

// 3. Every field is a string property of TQForm, named after the field, from
//    the property after TQADocFile up to TQNumOfLog; the slots after the last
//    field have no name.  An array field gives one row per element: reading
//    beyond its size leaves TQRC 15.
void LayoutWindow::addFieldRows(QGridLayout *grid) {
    const CCMODEL *model = CcControlModel(tqform_);
    int first = CcFindProperty(tqform_, "TQADocFile") + 1;
    int end = CcFindProperty(tqform_, "TQNumOfLog");
    for (int p = first; p < end; ++p) {
        const char *name = CcPropertyName(tqform_, p);
        if (!name || !*name) break;
        bool array = (model->npproplist[p]->fl & CC_PF_ARRAY) != 0;
        for (int32_t e = 0; e < (array ? kMaxElements : 1); ++e) {
            QString value = text(p, e);
            if (rc() == 15) break;
            QString label = cchost::fromSjis(name);
            QString key = label;
            if (array) {
                label += QString(" (%1)").arg(e + 1);
                key += QString("[%1]").arg(e);
            }
            auto *edit = new QLineEdit(value);
            edit->setObjectName(key);
            edit->setMinimumWidth(kEditWidth);
            auto *message = new QLabel;
            message->setObjectName(key + ".rc");
            message->setStyleSheet("color: #b00000");
            int r = (int)rows_.size();
            grid->addWidget(new QLabel(label), r, 0);
            grid->addWidget(edit, r, 1);
            grid->addWidget(message, r, 2);
            rows_.push_back({static_cast<int16_t>(p), e, edit, message});
            connect(edit, &QLineEdit::editingFinished, this, [this, r] { assign(rows_[r]); });
        }
    }
}

// 4. What the user typed is assigned to the field's property; the control
//    refuses a value that does not fit the field and says why in TQRC.  The
//    row then shows again what the control holds, so that what is on the
//    screen is what the result will carry.
void LayoutWindow::assign(Row &row) {
    QByteArray value = cchost::toSjis(row.edit->text());
    CcSetProperty(tqform_, row.property, row.element, (intptr_t)value.constData());
    int code = rc();
    row.message->setText(code ? QString("TQRC %1: %2").arg(code).arg(rcText(code)) : QString());
    if (code) row.edit->setText(text(row.property, row.element));
}

// 5. One seal control per entry of the approval log: assigning an entry's
//    number selects it; an entry the log left out is not drawn.
void LayoutWindow::addSeals(QWidget *box) {
    auto *row = new QHBoxLayout(box);
    intptr_t count = 0;
    CcGetProperty(tqform_, CcFindProperty(tqform_, "TQNumOfLog"), 0, &count);
    for (int i = 0; i < count; ++i) {
        auto *seal = cchost::ControlWidget::create("TQSTAMP", form_, box, 0, 0, kSealSize, kSealSize);
        if (!seal) {
            row->addWidget(new QLabel("TQStamp: " + createError()));
            break;
        }
        HCTL h = seal->control();
        CcSetProperty(h, CcFindProperty(h, "TQInkanNumber"), 0, i);
        intptr_t drawn = 0;
        CcGetProperty(h, CcFindProperty(h, "TQDrawInkan"), 0, &drawn);
        if (!drawn) {
            delete seal;
            break;
        }
        seal->setFixedSize(kSealSize, kSealSize);
        seal->setObjectName(QString("seal%1").arg(i));
        row->addWidget(seal);
        seal->update();
    }
    row->addStretch(1);
}

// 6. TQFinished = 6 shows the end dialog (SELECTCMDDLG): the user picks one
//    of the workflow client's buttons.  The control checks the fields the
//    button's action requires or protects, rewrites the exchange file with
//    the result and notifies the workflow client.
void LayoutWindow::finish() {
    CcSetProperty(tqform_, CcFindProperty(tqform_, "TQFinished"), 0, 6);
    int code = rc();
    if (code == 0) {
        status_->setText("Finished.");
        emit finished();
        close();
        return;
    }
    QString why = rcText(code);
    if (code == 16 || code == 17) why = text(CcFindProperty(tqform_, "TQFieldName"), 0) + ": " + why;
    status_->setText(QString("Not finished (TQRC %1): %2").arg(code).arg(why));
}

LayoutWindow::~LayoutWindow() {
    // The seals go before their library.  Destroying TQForm before the form
    // was finished writes the close result.
    if (QWidget *seals = findChild<QWidget *>("seals")) delete seals;
    if (tqform_) CcDestroyControl(tqform_);
    if (form_) CcDestroyWindow(form_);
    if (sealLib_) CcFreeControlLibrary(sealLib_);
    if (formLib_) CcFreeControlLibrary(formLib_);
}

int LayoutWindow::rc() {
    intptr_t v = 0;
    CcGetProperty(tqform_, CcFindProperty(tqform_, "TQRC"), 0, &v);
    return (int)v;
}

QString LayoutWindow::text(int16_t property, int32_t element) {
    char buf[1024];  // values are at most 1023 bytes
    CcGetPropertyText(tqform_, property, element, buf, sizeof buf);
    return cchost::fromSjis(buf);
}

QString rcText(int rc) {
    switch (rc) {
    case 0: return "accepted";
    case 1: return "only letters and blanks are allowed";
    case 2: return "only letters, digits and blanks are allowed";
    case 3: return "a character outside the field's set";
    case 4: return "above the maximum";
    case 5: return "below the minimum";
    case 6: return "longer than the field allows";
    case 7: return "the date is after the latest allowed";
    case 8: return "the date is before the earliest allowed";
    case 9: return "a date has 14 digits, YYYYMMDDhhmmss";
    case 10: return "no such document";
    case 11: return "the document's name or file is empty";
    case 12: return "the document may not be deleted";
    case 13: return "the property is read-only";
    case 14: return "no field name given";
    case 15: return "no such element";
    case 16: return "the field is protected";
    case 17: return "a value is required";
    case 18: return "no field of that name";
    case 19: return "documents may not be added";
    case 21: return "16 documents are listed already";
    case 22: return "the value must have the field's exact length";
    case 23: return "the exchange file cannot be written";
    case 24: return "not a finishing button of this form";
    case -1: return "cancelled";
    default: return QString("code %1").arg(rc);
    }
}
