#include "dialogkit.h"

#include <QApplication>
#include <QCheckBox>
#include <QDialog>
#include <QFocusEvent>
#include <QFontDatabase>
#include <QFontInfo>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QRegularExpression>
#include <QValidator>
#include <cstdlib>

namespace zeldesk::dialogkit {

namespace {

// Refuses a text whose Shift-JIS form is longer than a byte count.
class ByteLengthValidator : public QValidator {
public:
    ByteLengthValidator(int maxBytes, bool digitsOnly, QObject *parent)
        : QValidator(parent), max_(maxBytes), digits_(digitsOnly) {}
    State validate(QString &input, int &) const override {
        if (digits_)
            for (QChar c : input)
                if (c < '0' || c > '9') return Invalid;
        return static_cast<int>(toSjis(input).size()) > max_ ? Invalid : Acceptable;
    }

private:
    int max_;
    bool digits_;
};

bool isAsciiLetter(QChar c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }

long long nines(int width) {
    if (width <= 0 || width > 9) return 999999999;
    long long v = 0;
    for (int i = 0; i < width; ++i) v = v * 10 + 9;
    return v;
}

bool integerKey(const QLineEdit *edit, QChar c, int width) {
    if (c == '\b') return true;
    const QString t = edit->text();
    int minus = static_cast<int>(t.indexOf('-'));
    if (isAsciiDigit(c)) {
        int caret = edit->hasSelectedText() ? edit->selectionStart() : edit->cursorPosition();
        if (minus >= 0 && minus >= caret) return false;
        long long v = leadingNumber(textAfterKey(edit, c));
        long long max = nines(width);
        return v <= max && v >= -max;
    }
    if (c == '-') return minus < 0;
    return false;
}

}  // namespace

// --- Widgets ----------------------------------------------------------------

void setUpDialog(QDialog *dialog, const char *name, const char *caption) {
    dialog->setObjectName(name);
    dialog->setWindowTitle(caption);
    dialog->setModal(true);
}

void centreOver(QWidget *dialog, QWidget *mainWindow) {
    if (!mainWindow) return;
    QRect m = mainWindow->frameGeometry();
    QRect d = dialog->frameGeometry();
    dialog->move(m.left() + (m.width() - d.width()) / 2, m.top() + (m.height() - d.height()) / 2);
}

QPushButton *button(QWidget *parent, const char *name, const char *text) {
    auto *b = new QPushButton(text, parent);
    b->setObjectName(name);
    b->setAutoDefault(false);
    return b;
}

QCheckBox *checkBox(QWidget *parent, const char *name, const char *text) {
    auto *b = new QCheckBox(text, parent);
    b->setObjectName(name);
    return b;
}

QRadioButton *option(QWidget *parent, const char *name, const char *text) {
    auto *b = new QRadioButton(text, parent);
    b->setObjectName(name);
    return b;
}

QLineEdit *lineEdit(QWidget *parent, const char *name, int maxLength) {
    auto *e = new QLineEdit(parent);
    e->setObjectName(name);
    e->setMaxLength(maxLength);
    return e;
}

void limitBytes(QLineEdit *edit, int maxBytes, bool digitsOnly) {
    edit->setMaxLength(maxBytes);
    edit->setValidator(new ByteLengthValidator(maxBytes, digitsOnly, edit));
}

QHBoxLayout *buttonRow(std::initializer_list<QWidget *> left, std::initializer_list<QWidget *> right) {
    auto *row = new QHBoxLayout;
    for (QWidget *w : left) row->addWidget(w);
    row->addStretch();
    for (QWidget *w : right) row->addWidget(w);
    return row;
}

QFont terminalFont() {
    QFont fixed("Terminal");
    fixed.setStyleHint(QFont::TypeWriter);
    fixed.setFixedPitch(true);
    if (!QFontInfo(fixed).fixedPitch()) fixed = QFontDatabase::systemFont(QFontDatabase::FixedFont);
    return fixed;
}

QFont systemFixedFont() {
    QFont f = QFontDatabase::systemFont(QFontDatabase::FixedFont);
    f.setFixedPitch(true);
    return f;
}

// --- Texts --------------------------------------------------------------------

std::string bytesOf(const QString &text) { return toSjis(text); }

std::string trimmedOf(const QString &text) { return trimBlanks(toSjis(text)); }

std::string padded(std::string s, std::size_t width) {
    if (s.size() < width) s.append(width - s.size(), ' ');
    return s;
}

std::string fitted(std::string_view s, std::size_t width) { return padded(std::string(sjisCut(s, width)), width); }

std::string slashedDate(const std::string &v) {
    auto part = [&](std::size_t at, std::size_t n) { return at < v.size() ? v.substr(at, n) : std::string(); };
    return part(0, 4) + "/" + part(4, 2) + "/" + part(6, 2);
}

void putText(char *field, std::size_t width, std::string_view s) { setField(field, width, sjisCut(s, width - 1)); }

long valueOf(const std::string &text) {
    std::string t = trimBlanks(text);
    return std::strtol(t.c_str(), nullptr, 10);
}

// --- Messages and help ----------------------------------------------------

void refuse(const DesignerServices &services, const std::string &caption, const std::string &text) {
    services.messages->messageBox(caption, text, MsgButtons::Ok, MsgIcon::Exclamation);
}

void helpAt(const DesignerServices &services, int32_t context) {
    if (!services.help) return;
    HelpRequest r;
    r.command = HelpRequest::Context;
    r.context = context;
    services.help->showHelp(r);
}

void pressF1(QWidget *dialog) {
    QKeyEvent f1(QEvent::KeyPress, Qt::Key_F1, Qt::NoModifier);
    QApplication::sendEvent(dialog, &f1);
}

bool helpKey(QKeyEvent *e, const DesignerServices &services, int32_t context) {
    if (e->key() != Qt::Key_F1) return false;
    helpAt(services, context);
    return true;
}

// --- Nodes ------------------------------------------------------------------

bool refuseDuplicateNodeName(const Definition &def, const DesignerServices &services, const std::string &caption,
                             const std::string &name, int16_t self) {
    for (int j = 1; j <= def.NodeDefs.count(); ++j) {
        if (j == self) continue;
        if (fieldText(def.NodeDefs(j).szComment) == name) {
            refuse(services, caption, "ZEL6504 A duplicate name is specified.");
            return true;
        }
    }
    return false;
}

// --- Value entry --------------------------------------------------------------

QString ToSlashedDate(const QString &text) {
    if (text.contains('/') || text.contains('-')) return text;
    return text.left(4) + "/" + text.mid(4, 2) + "/" + text.mid(6, 2);
}

std::optional<QDate> parseDate(const QString &text) {
    QStringList parts = text.trimmed().split(QRegularExpression("[/-]"));
    if (parts.size() != 3 || parts[0].size() != 4) return std::nullopt;
    int v[3];
    for (int i = 0; i < 3; ++i) {
        const QString &p = parts[i];
        if (p.isEmpty() || p.size() > 4) return std::nullopt;
        for (QChar c : p)
            if (!c.isDigit() || c.unicode() > '9') return std::nullopt;
        v[i] = p.toInt();
    }
    if (parts[1].size() > 2 || parts[2].size() > 2) return std::nullopt;
    QDate d(v[0], v[1], v[2]);
    if (!d.isValid()) return std::nullopt;
    return d;
}

std::string storedDate(const QDate &d, const char *suffix) {
    return d.toString("yyyyMMdd").toStdString() + suffix;
}

long long leadingNumber(const QString &text) {
    int i = 0, n = static_cast<int>(text.size());
    while (i < n && text[i] == ' ') ++i;
    bool negative = false;
    if (i < n && (text[i] == '-' || text[i] == '+')) negative = text[i++] == '-';
    long long v = 0;
    for (; i < n && text[i] >= '0' && text[i] <= '9'; ++i) {
        if (v > 100000000000000LL) break;  // far beyond any width the boxes allow
        v = v * 10 + (text[i].unicode() - '0');
    }
    return negative ? -v : v;
}

bool isAsciiDigit(QChar c) { return c >= '0' && c <= '9'; }

EditHooks::EditHooks(QLineEdit *edit, std::function<bool(QChar)> onKey, std::function<void()> onLeave)
    : QObject(edit), edit_(edit), onKey_(std::move(onKey)), onLeave_(std::move(onLeave)) {
    edit->installEventFilter(this);
}

bool EditHooks::eventFilter(QObject *, QEvent *e) {
    if (e->type() == QEvent::KeyPress && onKey_) {
        auto *k = static_cast<QKeyEvent *>(e);
        QChar c;
        if (k->key() == Qt::Key_Backspace)
            c = '\b';
        else if (k->key() == Qt::Key_Return || k->key() == Qt::Key_Enter)
            c = '\r';
        else if (!k->text().isEmpty())
            c = k->text()[0];
        else
            return false;
        return !onKey_(c);
    }
    if (e->type() == QEvent::FocusOut && onLeave_) {
        // A message box or menu taking the focus is not leaving the box.
        auto reason = static_cast<QFocusEvent *>(e)->reason();
        if (reason != Qt::ActiveWindowFocusReason && reason != Qt::PopupFocusReason) onLeave_();
    }
    return false;
}

QString textAfterKey(const QLineEdit *edit, QChar c) {
    const QString t = edit->text();
    int start = edit->hasSelectedText() ? edit->selectionStart() : edit->cursorPosition();
    int end = edit->hasSelectedText() ? start + static_cast<int>(edit->selectedText().size()) : start;
    return t.left(start) + c + t.mid(end);
}

bool valueKeyAccepted(const std::string &type, int width, const QLineEdit *edit, QChar c) {
    if (c == '\b' || c == '\r') return true;
    if (type == "ALPHA") return isAsciiLetter(c);
    if (type == "ALNUM") return isAsciiLetter(c) || isAsciiDigit(c);
    if (type == "DIGIT") return isAsciiDigit(c);
    if (type == "DATE") return isAsciiDigit(c) || c == '/' || c == '-';
    if (type == "INTEGER") return integerKey(edit, c, width);
    return true;
}

}  // namespace zeldesk::dialogkit
