// The field list (FieldDefList) and the field dialog (FieldDef), and the
// entry rules of field values that the route dialog shares.
#ifndef ZELDESK_FIELDDIALOGS_H
#define ZELDESK_FIELDDIALOGS_H

#include <QDate>
#include <QDialog>
#include <QString>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "definition.h"
#include "services.h"

class QComboBox;
class QKeyEvent;
class QLabel;
class QLineEdit;
class QListWidget;
class QListWidgetItem;
class QPushButton;

namespace zeldesk {

// --- Value entry shared by the field and route dialogs -------------------

// "yyyymmdd" -> "yyyy/mm/dd"; a text holding "/" or "-" is returned as it is.
QString ToSlashedDate(const QString &text);
// A date written year first: "yyyy/m/d" or "yyyy-m-d"; nothing when invalid.
std::optional<QDate> parseDate(const QString &text);
// "yyyymmdd" followed by suffix ("000000", "235959").
std::string storedDate(const QDate &d, const char *suffix);
// The number at the start of a text (blanks, sign, digits); 0 when none.
long long leadingNumber(const QString &text);

// Calls its handlers for the keys and focus loss of one line edit.
// onKey gets the typed character (or '\b', '\r'); returning false drops it.
// Keys without a character (arrows, Delete, Tab) are not filtered.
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

// One help request for a dialog's context number.
void showHelpContext(const DesignerServices &services, int32_t context);

// Small pieces the definition dialogs build themselves from.
namespace dialogparts {
void centreOver(QWidget *dialog, QWidget *mainWindow);
// A push button that Enter does not press unless it is made the default.
QPushButton *button(QWidget *parent, const char *name, const char *text);
QLineEdit *lineEdit(QWidget *parent, const char *name, int maxLength);
// s blank-padded to width bytes (never cut).
std::string padded(std::string s, std::size_t width);
// The text of a line edit as Shift-JIS, blanks trimmed.
std::string sjisOf(const QLineEdit *edit);
// Stores s in a field: cut to its width less one, never inside a
// double-byte character, blank-padded.
void putText(char *field, std::size_t width, std::string_view s);
template <std::size_t N> void putText(char (&field)[N], std::string_view s) { putText(field, N, s); }
}  // namespace dialogparts

// --- Field dialog ---------------------------------------------------------

class FieldDef : public QDialog {
    Q_OBJECT
public:
    static constexpr int kHelpContext = 70;
    FieldDef(Definition &def, const DesignerServices &services, QWidget *mainWindow);

    // Fills the dialog from FIndex, shows it modally; returns DialogRC.
    int showModal();
    // What the dialog does each time it becomes active.
    void activate();

    // Working state while open.
    int SlotCount = 1;
    std::vector<QString> SlotValues;  // [0] is slot 1
    int MaxWidth = 1023;

    QLineEdit *FieldName, *ArraySize, *Comment, *ColumnWidth, *RangeFrom, *RangeTo, *InitialValue;
    QComboBox *FieldType, *ArrayIndex;
    QLabel *WidthLabel, *RangeLabel1;
    QPushButton *C_OK, *C_CANCEL, *C_HELP;

public slots:
    void on_C_OK_clicked();
    void on_C_CANCEL_clicked();
    void on_C_HELP_clicked();
    void on_FieldType_currentIndexChanged(int);
    void on_ArrayIndex_currentIndexChanged(int);
    void on_FieldName_textChanged(const QString &);
    void on_Comment_textChanged(const QString &);
    void on_ArraySize_textChanged(const QString &);

    // Focus-loss handlers.
    void arraySizeLeft();
    void columnWidthLeft();
    void rangeLeft(QLineEdit *box);
    void StoreSlotValue();

protected:
    void keyPressEvent(QKeyEvent *) override;
    void reject() override;

private:
    std::string currentType() const;
    void applyType();
    void ApplyWidthLimits();
    void rebuildSlotList();
    int selectedSlot() const;
    void showSlot(int slot);
    void updateOk();
    void commitPendingEdits(bool &ok);
    bool valueKey(QLineEdit *box, QChar c);
    bool store();
    void refuse(const std::string &title, const std::string &text, QWidget *focus);

    Definition &def_;
    DesignerServices services_;
    bool open_ = false;  // between activation and OK or Cancel
};

// --- Field list -----------------------------------------------------------

class FieldDefList : public QDialog {
    Q_OBJECT
public:
    // drawRoutes redraws the label of route i after its condition is removed.
    FieldDefList(Definition &def, const DesignerServices &services, QWidget *mainWindow,
                 std::function<void(int16_t)> drawRoutes = {});

    // The Field command: shows the list modally until Close.
    int showModal();
    void activate();
    void RefreshFieldList();

    FieldDef *fieldDialog() const { return field_; }
    QListWidget *FieldList;
    QPushButton *C_UPDATE, *C_ADD, *C_DELETE, *C_CLOSE;

    // Row text of field i as the list shows it (Shift-JIS).
    static std::string rowText(const FmdFieldDef &f);

public slots:
    void on_C_ADD_clicked();
    void on_C_UPDATE_clicked();
    void on_C_DELETE_clicked();
    void on_C_CLOSE_clicked();
    void on_FieldList_itemSelectionChanged();
    void on_FieldList_itemDoubleClicked(QListWidgetItem *);

protected:
    void reject() override;

private:
    void setButtons(bool enabled);

    Definition &def_;
    DesignerServices services_;
    std::function<void(int16_t)> drawRoutes_;
    FieldDef *field_;
};

}  // namespace zeldesk

#endif
