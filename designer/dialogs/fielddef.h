// The field list (FieldDefList, caption "Field List") and the field dialog
// (FieldDef, caption "Field Definition").
#ifndef ZELDESK_FIELDDEF_H
#define ZELDESK_FIELDDEF_H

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

    // Number of array slots while open.
    int slotCount() const { return slotCount_; }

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
    // False when the width was refused (and emptied).
    bool columnWidthLeft();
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
    bool boxesAccepted();
    // Whether the focus is moving to Cancel, which discards without checks.
    bool leavingForCancel() const;
    bool valueKey(QLineEdit *box, QChar c);
    // OK's checks and changes, in the order store() runs them.
    struct DateRange {
        std::optional<QDate> from, to;
    };
    bool store();
    bool idAvailable(const std::string &id);
    bool rangeAccepted(const std::string &type, DateRange &dates);
    bool datesAccepted(DateRange &dates);
    bool numbersAccepted();
    bool namesUnique(const std::string &id, const std::string &name);
    int16_t takeFieldRecord(const std::string &id);
    void writeField(FmdFieldDef &f, const std::string &id, const std::string &name, const std::string &type,
                    const DateRange &dates);
    int16_t writeInitialValues(const std::string &id, const std::string &type);
    void showRefusedSlot(int s);
    // The constructor's steps.
    void createBoxes();
    void layOut();
    void installKeyRules();
    void refuse(const std::string &title, const std::string &text, QWidget *focus);

    Definition &def_;
    DesignerServices services_;
    bool open_ = false;  // between activation and OK or Cancel
    // Working state while open.
    int slotCount_ = 1;
    std::vector<QString> slotValues_;  // [0] is slot 1
    int maxWidth_ = 1023;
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
