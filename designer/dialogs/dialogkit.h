// The small pieces the definition dialogs are built from: widgets, text
// conversion between boxes and records, messages, help, and the entry rules
// of field values that the field and route dialogs share.
//
// Every dialog class of the designer is named as its dialog is (FieldDef,
// ProgramDef, PersonDef, ...) and has one shape: public kHelpContext (where
// the dialog has help), the constructor, showModal()/activate() and the other
// calls the program makes, then the controls in one block as public pointers
// named as the controls are (Comment, C_OK, ...); public slots the
// on_<Control>_<signal> handlers; protected the event overrides; private the
// helpers and all state, with trailing-underscore names.
#ifndef ZELDESK_DIALOGS_DIALOGKIT_H
#define ZELDESK_DIALOGS_DIALOGKIT_H

#include <QDate>
#include <QFont>
#include <QObject>
#include <QString>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <functional>
#include <initializer_list>
#include <optional>
#include <string>
#include <string_view>

#include "definition.h"
#include "fixedtext.h"
#include "placement.h"
#include "services.h"
#include "sjis.h"

class QCheckBox;
class QDialog;
class QHBoxLayout;
class QKeyEvent;
class QLineEdit;
class QPushButton;
class QRadioButton;
class QWidget;

namespace zeldesk::dialogkit {

// --- Widgets ----------------------------------------------------------------

// Names a dialog, gives it its caption and makes it modal.
void setUpDialog(QDialog *dialog, const char *name, const char *caption);
// Keeps w's place in its layout while it is hidden, so that the dialog does
// not re-flow when a type or mode hides it.
void keepPlaceWhenHidden(QWidget *w);
// A push button that Enter does not press unless it is made the default.
QPushButton *button(QWidget *parent, const char *name, const char *text);
QCheckBox *checkBox(QWidget *parent, const char *name, const char *text);
QRadioButton *option(QWidget *parent, const char *name, const char *text);
// A text box of at most maxLength characters.
QLineEdit *lineEdit(QWidget *parent, const char *name, int maxLength);
// Limits a text box to maxBytes bytes of Shift-JIS (its MaxLength, counted
// in bytes from then on, also when it is changed later) and refuses text
// that cannot be stored (see storable); digitsOnly also refuses anything but
// 0-9.
void limitBytes(QLineEdit *edit, int maxBytes, bool digitsOnly = false);
// A row of buttons: left ones, a stretch, then right ones.
QHBoxLayout *buttonRow(std::initializer_list<QWidget *> left, std::initializer_list<QWidget *> right);
// The fixed-pitch font of the field lists ("Terminal", else the system's).
// Either way one whose double-byte characters are exactly two columns wide
// when there is such a font, so that columns padded in Shift-JIS bytes line
// up with Japanese text.
QFont terminalFont();
// The system's fixed-pitch font, with the same preference.
QFont systemFixedFont();

// --- Texts --------------------------------------------------------------------

// The text of a box as Shift-JIS bytes, and trimmed of blanks.
std::string bytesOf(const QString &text);
std::string trimmedOf(const QString &text);
// A record's text field as the screen shows it.
template <std::size_t N>
QString shown(const char (&field)[N]) {
    return fromSjis(fieldText(field));
}
// s blank-padded to width bytes (never cut).
std::string padded(std::string s, std::size_t width);
// s cut at width bytes (never inside a double-byte character) and
// blank-padded to it.
std::string fitted(std::string_view s, std::size_t width);
// Stored date digits "yyyymmdd" as "yyyy/mm/dd"; missing parts stay empty.
std::string slashedDate(const std::string &digits);
// Stores s in a field: cut to its width less one, never inside a
// double-byte character, blank-padded.
void putText(char *field, std::size_t width, std::string_view s);
template <std::size_t N>
void putText(char (&field)[N], std::string_view s) {
    putText(field, N, s);
}
// The VB-style numeric value of a text: its leading number, 0 when none.
long valueOf(const std::string &text);

// Whether a text can go into a definition: every character has a Shift-JIS
// form, and none is a control character (the file's delimiters among them).
bool storable(const QString &text);
// A character a key filter looks at: not a control character.
bool isPrintable(QChar c);

// --- Messages and help ----------------------------------------------------

// Refusals of a box's text at OK.
inline constexpr const char *kBadCharacters = "ZEL6505 Characters that cannot be used are specified.";
inline constexpr const char *kTooLong = "ZEL6506 The specified character string is too long.";
inline constexpr const char *kOutOfRange = "ZEL6517 A value outside the allowable range is specified.";

// A refusal: OK button, exclamation icon.
void refuse(const DesignerServices &services, const std::string &caption, const std::string &text);
// Help at a context number of the designer's help file.
void helpAt(const DesignerServices &services, int32_t context);
// Sends F1 to dialog, as the Help buttons of the node dialogs do.
void pressF1(QWidget *dialog);
// F1 shows help at context; true when e was F1.
bool helpKey(QKeyEvent *e, const DesignerServices &services, int32_t context);

// Checks box at OK: its text must be storable, pass allowed character by
// character (when given) and fit the box's MaxLength in Shift-JIS bytes.  A
// failure shows kBadCharacters or kTooLong under caption, puts the focus on
// the box with its text selected, and returns true.
bool refuseBoxText(const DesignerServices &services, const std::string &caption, QLineEdit *box,
                   const std::function<bool(QChar)> &allowed = {});
// The same refusal for a text that is not a box's: a message and true.
bool refuseText(const DesignerServices &services, const std::string &caption, const QString &text, int maxBytes,
                const std::function<bool(QChar)> &allowed = {});

// --- Nodes ------------------------------------------------------------------

// Refuses a node name another node already has ("ZEL6504"); self is the
// node being edited (0 for a new one).  True when refused.
bool refuseDuplicateNodeName(const Definition &def, const DesignerServices &services, const std::string &caption,
                             const std::string &name, int16_t self);

// Where OK stores a node dialog's entries: node and its record of records
// (made by addRecord, named by name).  When adding, both are new and the node
// is of kind type; an existing node without its record gets a new one.
template <class Rec, std::size_t N>
void attachNodeRecord(Definition &def, bool adding, const char *type, RecordArray<Rec> &records,
                      void (Definition::*addRecord)(), char (Rec::*name)[N], int16_t &node, int16_t &record) {
    static_assert(N == sizeof(FmdNodeDef::szNodeIs));
    if (adding) {
        (def.*addRecord)();
        def.AddNodeRecord();
        node = def.NodeDefs.count();
        record = records.count();
        FmdNodeDef &n = def.NodeDefs(node);
        std::memcpy(n.szNodeIs, records(record).*name, N);
        setField(n.szNodeType, type);
    } else if (!records.valid(record)) {
        (def.*addRecord)();
        record = records.count();
        std::memcpy(def.NodeDefs(node).szNodeIs, records(record).*name, N);
    }
}

// --- Value entry --------------------------------------------------------------

// "yyyymmdd" -> "yyyy/mm/dd"; a text holding "/" or "-" is returned as it is.
QString ToSlashedDate(const QString &text);
// A date written year first: "yyyy/m/d" or "yyyy-m-d"; nothing when invalid.
std::optional<QDate> parseDate(const QString &text);
// "yyyymmdd" followed by suffix ("000000", "235959").
std::string storedDate(const QDate &d, const char *suffix);
// The number at the start of a text (blanks, sign, digits); 0 when none.
long long leadingNumber(const QString &text);
bool isAsciiDigit(QChar c);

// Calls its handlers for the keys and focus loss of one line edit.
// onKey gets the typed character (or '\b', '\r'); returning false drops it.
// Keys without a printable character (arrows, Delete, Tab, Ctrl+A, Ctrl+C,
// Ctrl+V) are not filtered; what a paste brings is checked at OK.
class EditHooks : public QObject {
public:
    EditHooks(QLineEdit *edit, std::function<bool(QChar)> onKey, std::function<void()> onLeave = {});
    bool eventFilter(QObject *, QEvent *e) override;

private:
    QLineEdit *edit_;
    std::function<bool(QChar)> onKey_;
    std::function<void()> onLeave_;
};

// The text edit would hold if c replaced its selection at the caret.
QString textAfterKey(const QLineEdit *edit, QChar c);
// Key rules of a value box by field type ("STRING", ..., "DATE").  INTEGER
// bounds: width nines either way (nine nines when width is 0).
bool valueKeyAccepted(const std::string &type, int width, const QLineEdit *edit, QChar c);
// The whole text by the same rules, for a text that was pasted or set:
// INTEGER is an optional minus sign and digits within the width's bounds.
bool valueTextAccepted(const std::string &type, int width, const QString &text);

}  // namespace zeldesk::dialogkit

#endif
