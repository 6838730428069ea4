/*
 * Supplies what the dialogs have in common: named widgets, fixed fonts, text checks, messages and
 * help. Text limits are counted in Shift-JIS bytes, not in characters. Input can be checked at two
 * points: EditHooks offers single keys to a callback, and valueKeyAccepted holds the type rules
 * for a key, while valueTextAccepted and refuseText judge a whole text, however it got into the
 * box. The refuse functions that return a bool give true once they have shown a message.
 */
#include "dialogkit.h"

#include <QApplication>
#include <QCheckBox>
#include <QDialog>
#include <QFocusEvent>
#include <QFontDatabase>
#include <QFontInfo>
#include <QFontMetricsF>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QRegularExpression>
#include <QValidator>
#include <algorithm>
#include <cstdlib>

namespace zeldesk::dialogkit {

namespace {

// Refuses a text longer than its box's MaxLength in Shift-JIS bytes, and a
// text that cannot be stored.
class ByteLengthValidator : public QValidator {
public:
    ByteLengthValidator(QLineEdit *edit, bool digitsOnly) : QValidator(edit), edit_(edit), digits_(digitsOnly) {}
    // Answers Invalid, not Intermediate, so the box drops the change at once, pasted text
    // included.
    State validate(QString &input, int &) const override {
        if (digits_)
            for (QChar c : input)
                if (c < '0' || c > '9') return Invalid;
        if (!storable(input)) return Invalid;
        // maxLength counts characters to Qt but is read here as bytes: in a box of 8, four kanji
        // fit, and a fifth makes 10 bytes and is refused.
        return static_cast<int>(toSjis(input).size()) > edit_->maxLength() ? Invalid : Acceptable;
    }

private:
    QLineEdit *edit_;
    bool digits_;
};

// Families whose double-byte characters are two columns of their single-byte ones.
const char *const kDualWidthFamilies[] = {"IPAGothic", "Noto Sans Mono CJK JP", "VL Gothic", "TakaoGothic",
                                          "MS Gothic"};

bool dualWidth(const QFont &f) {
    QFontMetricsF m(f);
    const qreal one = m.horizontalAdvance(QChar('M'));
    return one > 0 && m.horizontalAdvance(QChar(0x6F22)) == 2 * one &&  // a kanji
           m.horizontalAdvance(QChar(0x3042)) == 2 * one &&             // a hiragana
           m.horizontalAdvance(QChar(0xFF71)) == one;                   // a half-width katakana
}

QFont preferDualWidth(QFont base) {
    if (dualWidth(base)) return base;
    // An even pixel size keeps half an em a whole pixel.
    int px = QFontInfo(base).pixelSize();
    px += px % 2;
    for (const char *family : kDualWidthFamilies) {
        QFont f(family);
        f.setPixelSize(px);
        f.setStyleHint(QFont::TypeWriter);
        f.setFixedPitch(true);
        // Qt substitutes another font for a family that is not installed, so the resolved name is
        // compared as well as the widths.
        if (QFontInfo(f).family() == QLatin1String(family) && dualWidth(f)) return f;
    }
    return base;
}

bool isAsciiLetter(QChar c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }

long long nines(int width) {
    // Width 3 gives 999; a width of 0 or less, or above 9, gives nine nines.
    if (width <= 0 || width > 9) return 999999999;
    long long v = 0;
    for (int i = 0; i < width; ++i) v = v * 10 + 9;
    return v;
}

// The key rules of the value boxes for every type but INTEGER.
bool typeCharAccepted(const std::string &type, QChar c) {
    if (type == "ALPHA") return isAsciiLetter(c);
    if (type == "ALNUM") return isAsciiLetter(c) || isAsciiDigit(c);
    if (type == "DIGIT") return isAsciiDigit(c);
    if (type == "DATE") return isAsciiDigit(c) || c == '/' || c == '-';
    return true;
}

bool integerKey(const QLineEdit *edit, QChar c, int width) {
    if (c == '\b') return true;
    const QString t = edit->text();
    int minus = static_cast<int>(t.indexOf('-'));
    if (isAsciiDigit(c)) {
        int caret = edit->hasSelectedText() ? edit->selectionStart() : edit->cursorPosition();
        // A digit at or before the minus is refused, as it would turn "-5" into "3-5".
        if (minus >= 0 && minus >= caret) return false;
        long long v = leadingNumber(textAfterKey(edit, c));
        long long max = nines(width);
        return v <= max && v >= -max;
    }
    // Only a second minus is refused here; its place is checked by valueTextAccepted, which turns
    // down "12-".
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

void keepPlaceWhenHidden(QWidget *w) {
    QSizePolicy p = w->sizePolicy();
    // The space stays reserved, so hiding a control does not move its neighbours.
    p.setRetainSizeWhenHidden(true);
    w->setSizePolicy(p);
}

QPushButton *button(QWidget *parent, const char *name, const char *text) {
    auto *b = new QPushButton(text, parent);
    b->setObjectName(name);
    // In a QDialog push buttons are auto-default from the start, and Enter in a box would then
    // press one of them.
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
    // The validator reads its limit back from here. A character takes at least one byte, so this
    // limit cuts no text that the byte limit allows.
    edit->setMaxLength(maxBytes);
    edit->setValidator(new ByteLengthValidator(edit, digitsOnly));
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
    // Asking for a fixed pitch is only a wish, so the font Qt really found is tested.
    if (!QFontInfo(fixed).fixedPitch()) fixed = QFontDatabase::systemFont(QFontDatabase::FixedFont);
    return preferDualWidth(fixed);
}

QFont systemFixedFont() {
    QFont f = QFontDatabase::systemFont(QFontDatabase::FixedFont);
    f.setFixedPitch(true);
    return preferDualWidth(f);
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
    // The test keeps substr from throwing on short input: "20240315" gives "2024/03/15" and "2024"
    // gives "2024//".
    auto part = [&](std::size_t at, std::size_t n) { return at < v.size() ? v.substr(at, n) : std::string(); };
    return part(0, 4) + "/" + part(4, 2) + "/" + part(6, 2);
}

// One byte of the field is left free for the closing null. width must be at least 1, since 0 - 1
// wraps to a huge size.
void putText(char *field, std::size_t width, std::string_view s) { setField(field, width, sjisCut(s, width - 1)); }

long valueOf(const std::string &text) {
    std::string t = trimBlanks(text);
    return std::strtol(t.c_str(), nullptr, 10);
}

bool isPrintable(QChar c) {
    const char16_t u = c.unicode();
    return u >= 0x20 && u != 0x7F && !(u >= 0x80 && u <= 0x9F);
}

bool storable(const QString &text) {
    // A character without a Shift-JIS form comes out as "?"; no trail byte
    // is ever "?", so each "?" byte beyond the text's own is a loss.
    qsizetype own = 0;
    for (QChar c : text) {
        if (!isPrintable(c)) return false;
        if (c == '?') ++own;
    }
    const std::string bytes = toSjis(text);
    return std::count(bytes.begin(), bytes.end(), '?') == own;
}

// --- Messages and help ----------------------------------------------------

bool refuseText(const DesignerServices &services, const std::string &caption, const QString &text, int maxBytes,
                const std::function<bool(QChar)> &allowed) {
    // The first reason found decides the message, so the user sees one at most; bad characters
    // come before length. A negative maxBytes or an empty allowed switches that test off.
    const char *msg = nullptr;
    if (!storable(text)) msg = kBadCharacters;
    for (int i = 0; !msg && allowed && i < text.size(); ++i)
        if (!allowed(text[i])) msg = kBadCharacters;
    if (!msg && maxBytes >= 0 && static_cast<int>(toSjis(text).size()) > maxBytes) msg = kTooLong;
    if (!msg) return false;
    refuse(services, caption, msg);
    return true;
}

bool refuseBoxText(const DesignerServices &services, const std::string &caption, QLineEdit *box,
                   const std::function<bool(QChar)> &allowed) {
    if (!refuseText(services, caption, box->text(), box->maxLength(), allowed)) return false;
    box->setFocus();
    box->selectAll();
    return true;
}

void refuse(const DesignerServices &services, const std::string &caption, const std::string &text) {
    // messages is used without a test and must be set, whereas a null help service just makes
    // helpAt do nothing.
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
        // self is left out so that a node may keep its own name; a number outside 1 to the count,
        // such as 0, compares with every node.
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
    // Text that already has a separator passes unchanged, so a second call does no harm.
    if (text.contains('/') || text.contains('-')) return text;
    return text.left(4) + "/" + text.mid(4, 2) + "/" + text.mid(6, 2);
}

std::optional<QDate> parseDate(const QString &text) {
    // "2024/3/5" and "2024-03/05" are taken, "24/3/5" is not, and "2024/02/30" fails at the
    // calendar test below.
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

std::string storedDate(const QDate &d, const char *suffix) { return d.toString("yyyyMMdd").toStdString() + suffix; }

// Skips leading blanks, takes one sign and stops at the first other character: "  -12x" gives -12,
// and empty text gives 0. A very long number is cut off once it passes 10^14, which is still above
// every limit from nines.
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
    // The edit is also the parent, so the hook lives as long as the box and callers need not keep
    // it.
    edit->installEventFilter(this);
}

bool EditHooks::eventFilter(QObject *, QEvent *e) {
    if (e->type() == QEvent::KeyPress && onKey_) {
        auto *k = static_cast<QKeyEvent *>(e);
        QChar c;
        // Backspace and Enter reach the callback as '\b' and '\r'. Keys without printable text,
        // such as the arrows, go to the box unasked, and a paste by mouse makes no key press at
        // all, so the whole text needs its own check.
        if (k->key() == Qt::Key_Backspace) c = '\b';
        else if (k->key() == Qt::Key_Return || k->key() == Qt::Key_Enter) c = '\r';
        else if (!k->text().isEmpty() && isPrintable(k->text()[0])) c = k->text()[0];
        else return false;
        // The callback answers true to accept, while an event filter answers true to swallow the
        // key, hence the negation.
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
    // "1234" with "23" selected and key 9 gives "194"; without a selection the character goes in
    // at the caret.
    return t.left(start) + c + t.mid(end);
}

bool valueKeyAccepted(const std::string &type, int width, const QLineEdit *edit, QChar c) {
    if (c == '\b' || c == '\r') return true;
    if (type == "INTEGER") return integerKey(edit, c, width);
    return typeCharAccepted(type, c);
}

bool valueTextAccepted(const std::string &type, int width, const QString &text) {
    if (type != "INTEGER") {
        for (QChar c : text)
            if (!typeCharAccepted(type, c)) return false;
        return true;
    }
    if (text.isEmpty()) return true;
    const int start = text.startsWith('-') ? 1 : 0;
    // A minus alone can be typed on the way to a number but is no number itself.
    if (start == text.size()) return false;
    for (int i = start; i < text.size(); ++i)
        if (!isAsciiDigit(text[i])) return false;
    // The value counts, not the digits: with width 2, "-99" and "007" pass and "100" does not.
    const long long v = leadingNumber(text), max = nines(width);
    return v <= max && v >= -max;
}

}  // namespace zeldesk::dialogkit
