#include "registform.h"

#include <QApplication>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

#include "registration_int.h"
#include "sjis.h"

namespace zeldesk {

using namespace reg;

RegistForm::RegistForm(Registration &registration, QWidget *mainWindow)
    : QDialog(mainWindow), reg_(registration), mainWindow_(mainWindow) {
    setObjectName("RegistForm");
    setWindowTitle(kCaption);
    setModal(true);
    auto label = [this](const char *name, const char *text) {
        auto *l = new QLabel(text, this);
        l->setObjectName(name);
        return l;
    };
    auto edit = [this](const char *name) {
        auto *e = new QLineEdit(this);
        e->setObjectName(name);
        e->installEventFilter(this);
        return e;
    };
    TitleLabel = label("TitleLabel", "Form Title");
    FormTitle = label("FormTitle", "");
    auto *frame = new QGroupBox("Form Number", this);
    frame->setObjectName("InvoiceNumberFrame");
    PrefixTextLabel = label("PrefixTextLabel", "Characters to Be Used");
    PrefixText = edit("PrefixText");
    DigitWidthLabel = label("DigitWidthLabel", "No. of Digits");
    DigitWidth = edit("DigitWidth");
    DigitWidth->setMaxLength(1);
    RangeLabel = label("RangeLabel", "Range");
    RangeFrom = edit("RangeFrom");
    RangeTo = edit("RangeTo");
    ServerStringLabel = label("ServerStringLabel", "Where to Insert Server ID");
    RadioPosTop = new QRadioButton("At theBeginning", frame);
    RadioPosTop->setObjectName("RadioPosTop");
    RadioPosMid = new QRadioButton("Immediately before the Serial Number", frame);
    RadioPosMid->setObjectName("RadioPosMid");
    RadioPosBottom = new QRadioButton("At the End", frame);
    RadioPosBottom->setObjectName("RadioPosBottom");
    SampleLabel = label("SampleLabel", "Sample");
    Sample = label("Sample", "");
    C_OK = new QPushButton("OK", this);
    C_OK->setObjectName("C_OK");
    C_OK->setDefault(true);
    C_CANCEL = new QPushButton("Cancel", this);
    C_CANCEL->setObjectName("C_CANCEL");
    C_HELP = new QPushButton("Help", this);
    C_HELP->setObjectName("C_HELP");

    auto *g = new QGridLayout(frame);
    g->addWidget(PrefixTextLabel, 0, 0);
    g->addWidget(PrefixText, 0, 1, 1, 3);
    g->addWidget(DigitWidthLabel, 1, 0);
    g->addWidget(DigitWidth, 1, 1);
    g->addWidget(RangeLabel, 2, 0);
    g->addWidget(RangeFrom, 2, 1);
    g->addWidget(new QLabel("-", frame), 2, 2);
    g->addWidget(RangeTo, 2, 3);
    g->addWidget(ServerStringLabel, 3, 0);
    g->addWidget(RadioPosTop, 4, 0, 1, 4);
    g->addWidget(RadioPosMid, 5, 0, 1, 4);
    g->addWidget(RadioPosBottom, 6, 0, 1, 4);
    g->addWidget(SampleLabel, 7, 0);
    g->addWidget(Sample, 7, 1, 1, 3);
    auto *v = new QVBoxLayout(this);
    auto *t = new QHBoxLayout;
    t->addWidget(TitleLabel);
    t->addWidget(FormTitle, 1);
    v->addLayout(t);
    v->addWidget(frame);
    auto *b = new QHBoxLayout;
    b->addStretch();
    b->addWidget(C_OK);
    b->addWidget(C_CANCEL);
    b->addWidget(C_HELP);
    v->addLayout(b);
    QMetaObject::connectSlotsByName(this);
}

int16_t RegistForm::showModal() {
    Definition &d = reg_.context().def;
    if (!placed_) {
        adjustSize();
        centreOver(this, mainWindow_);
        placed_ = true;
    }
    FormTitle->setText(fromSjis(fieldText(d.DefinitionHeader.szTitle)));
    PrefixText->clear();
    DigitWidth->setText("9");
    RangeFrom->setText("000000001");
    RangeTo->setText("999999999");
    RadioPosMid->setChecked(true);
    activate();
    exec();
    return d.DialogRC;
}

void RegistForm::activate() {
    reg_.context().def.DialogRC = 2;
    UpdateNumberSample();
    updateOk();
}

int RegistForm::digitCount() const { return DigitWidth->text().trimmed().toInt(); }

int RegistForm::prefixLength() const { return static_cast<int>(toSjis(PrefixText->text()).size()); }

void RegistForm::UpdateNumberSample() {
    std::string s = fieldText(reg_.context().session.CurrentServerID);
    std::string p = trimBlanks(toSjis(PrefixText->text()));
    int d = digitCount();
    std::string n = d > 0 ? std::string(static_cast<std::size_t>(d - 1), '0') + "1" : "";
    std::string sample;
    // A prefix that cannot be registered makes no number.
    const std::string stored = storedPrefix(toSjis(PrefixText->text()));
    if (!Registration::PrefixFits(s, stored) || !Registration::PrefixCharactersOk(stored) ||
        static_cast<int>(stored.size()) + d > kNumberWidth)
        sample.clear();
    else if (RadioPosTop->isChecked()) sample = s + p + n;
    else if (RadioPosBottom->isChecked()) sample = p + n + s;
    else sample = p + s + n;
    Sample->setText(fromSjis(sample));
}

void RegistForm::updateOk() {
    C_OK->setEnabled(!RangeFrom->text().trimmed().isEmpty() && !RangeTo->text().trimmed().isEmpty() &&
                     !DigitWidth->text().trimmed().isEmpty());
}

bool RegistForm::eventFilter(QObject *watched, QEvent *event) {
    if (event->type() == QEvent::FocusOut && watched == PrefixText) {
        int room = kNumberWidth - prefixLength();
        if (digitCount() > room) DigitWidth->setText(QString::number(room < 0 ? 0 : room));
        return false;
    }
    if (event->type() != QEvent::KeyPress) return false;
    auto *key = static_cast<QKeyEvent *>(event);
    QString text = key->text();
    if (key->key() == Qt::Key_Backspace || text.isEmpty() || !text[0].isPrint()) return false;
    QChar c = text[0];
    if (watched == DigitWidth) {
        if (c < '1' || c > '9') return true;
        int room = kNumberWidth - static_cast<int>(trimBlanks(toSjis(PrefixText->text())).size());
        if (c.digitValue() > room) {
            QApplication::beep();
            return true;
        }
        return false;
    }
    if (watched == RangeFrom || watched == RangeTo) return c < '0' || c > '9';
    if (watched == PrefixText) {
        bool full = digitCount() + prefixLength() >= kNumberWidth ||
                    prefixLength() >= Registration::PrefixRoom(fieldText(reg_.context().session.CurrentServerID));
        bool halfKana = c.unicode() >= 0xFF61 && c.unicode() <= 0xFF9F;
        if (full || halfKana || c == '%') {
            QApplication::beep();
            return true;
        }
    }
    return false;
}

void RegistForm::on_PrefixText_textChanged(const QString &) { UpdateNumberSample(); }

void RegistForm::on_DigitWidth_textChanged(const QString &) {
    updateOk();
    int n = digitCount();
    if (n <= 0) return;
    auto fit = [n](QLineEdit *e, QChar fill) {
        QString t = e->text();
        if (t.size() > n) t = t.right(n);
        else t = QString(n - t.size(), fill) + t;
        e->setMaxLength(32767);
        e->setText(t);
        e->setMaxLength(n);
    };
    fit(RangeFrom, '0');
    fit(RangeTo, '9');
    UpdateNumberSample();
}

void RegistForm::on_RangeFrom_textChanged(const QString &) { updateOk(); }
void RegistForm::on_RangeTo_textChanged(const QString &) { updateOk(); }
void RegistForm::on_RadioPosTop_clicked() { UpdateNumberSample(); }
void RegistForm::on_RadioPosMid_clicked() { UpdateNumberSample(); }
void RegistForm::on_RadioPosBottom_clicked() { UpdateNumberSample(); }

void RegistForm::on_C_OK_clicked() {
    ErrorReport::Command command(reg_.context().errors);
    Registration::Scheme s;
    s.prefix = toSjis(PrefixText->text());
    s.digits = toSjis(DigitWidth->text());
    s.from = toSjis(RangeFrom->text());
    s.to = toSjis(RangeTo->text());
    s.insertPos = RadioPosTop->isChecked() ? 0 : RadioPosBottom->isChecked() ? 2 : 1;
    bool declined = false;
    if (reg_.Register(s, declined)) {
        reg_.context().def.DialogRC = 1;
        hide();
        return;
    }
    if (declined) {
        reg_.context().def.DialogRC = 2;
        hide();
        return;
    }
    QLineEdit *wrong = nullptr;
    switch (reg_.schemeFault()) {
    case Registration::SchemeFault::None: break;
    case Registration::SchemeFault::Prefix:
    case Registration::SchemeFault::Length: wrong = PrefixText; break;
    case Registration::SchemeFault::Digits:
    case Registration::SchemeFault::Room: wrong = DigitWidth; break;
    case Registration::SchemeFault::Range: wrong = RangeFrom; break;
    }
    if (wrong) {
        wrong->setFocus();
        wrong->selectAll();
    }
}

void RegistForm::on_C_CANCEL_clicked() {
    reg_.context().def.DialogRC = 2;
    hide();
}

void RegistForm::reject() { on_C_CANCEL_clicked(); }

void RegistForm::on_C_HELP_clicked() {
    HelpService *help = reg_.context().services.help;
    if (!help) return;
    // The dialog has no help context of its own: the contents open.
    HelpRequest r;
    r.command = HelpRequest::Contents;
    help->showHelp(r);
}

}  // namespace zeldesk
