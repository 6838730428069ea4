// The route dialog (ControlDef, caption "Route"): start and end node, route
// type or return code, synchronisation, mandatory and optional fields, branch
// condition.
#ifndef ZELDESK_CONTROLDEF_H
#define ZELDESK_CONTROLDEF_H

#include <QDate>
#include <QDialog>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "definition.h"
#include "services.h"

class QCheckBox;
class QComboBox;
class QGroupBox;
class QKeyEvent;
class QLabel;
class QLineEdit;
class QListWidget;
class QListWidgetItem;
class QPushButton;

namespace zeldesk {

class ControlDef : public QDialog {
    Q_OBJECT
public:
    static constexpr int kHelpContext = 73;
    // routeTypeName(n), n = 1..3: the names of the route types (the
    // settings' ReadRouteTypeNames); read once, here.
    ControlDef(Definition &def, const DesignerServices &services, QWidget *mainWindow,
               std::function<std::string(int16_t)> routeTypeName = {});

    // Fills the dialog from CIndex, shows it modally; returns DialogRC.
    int showModal();
    void activate();

    // Field marks while open: 0 none, 1 mandatory, 2 optional ([0] is field 1).
    const std::vector<int> &marks() const { return marks_; }

    QListWidget *FromNode, *ToNode, *FieldList;
    QComboBox *EventList, *TargetField, *OperatorList;
    QLabel *EventLabel;
    QLineEdit *RCValue, *ConditionValue;
    QCheckBox *SynchroControl;
    QGroupBox *ConditionFrame;
    QPushButton *C_MANDATORY, *C_OPTIONAL, *C_FREE, *C_OK, *C_CANCEL, *C_HELP;

    // Row text of field i (from 1) with its mark (Shift-JIS).
    std::string fieldRow(int i) const;

public slots:
    void on_FromNode_currentRowChanged(int row);
    void on_ToNode_currentRowChanged(int row);
    void on_TargetField_activated(int index);
    void on_ConditionValue_textChanged(const QString &);
    void on_FieldList_itemSelectionChanged();
    void on_FieldList_itemDoubleClicked(QListWidgetItem *item);
    void on_C_MANDATORY_clicked();
    void on_C_OPTIONAL_clicked();
    void on_C_FREE_clicked();
    void on_C_OK_clicked();
    void on_C_CANCEL_clicked();
    void on_C_HELP_clicked();
    void conditionValueLeft();

protected:
    void keyPressEvent(QKeyEvent *) override;
    void reject() override;

private:
    char kindOf(int row) const;  // first letter of the node's type, 0 when none
    void setRouteTypeInput(int row, int value);
    bool startChosen(int row);
    // Makes row current and the only one selected again after a refusal.
    static void restoreRow(QListWidget *list, int row);
    bool endChosen(int row);
    bool reachableFrom(int newStart) const;
    void showCondition(const std::string &event);
    void fillOperators(bool ordered, const std::string &selected);
    // Type of the condition target: "INTEGER" for the approver level, the
    // field's type, or "" for none.
    std::string targetType() const;
    int targetField() const;  // field index, 0 for none or the approver level
    bool approverLevel() const;
    void markSelected(int mark);
    void writeRows();
    void updateOk();
    int routeCount(const std::function<bool(int16_t, const FmdControlDef &)> &pred) const;
    std::string freeRouteName(int16_t self) const;
    int nodeRow(const char (&name)[16]) const;

    // The steps of OK.
    struct ConditionEntry {
        bool present = false;       // a target field or the approver level is chosen
        int field = 0;              // targetField()
        std::string type;           // targetType()
        std::optional<QDate> date;  // a condition date as typed
    };
    bool entriesAccepted(ConditionEntry &entry);
    int16_t takeRouteRecord(bool hasCondition, int16_t &cond);
    void nameRoute(int16_t k);
    void writeCondition(FmdConditionDef &cd, const ConditionEntry &entry);
    void writeFieldLists(FmdControlDef &c);

    Definition &def_;
    DesignerServices services_;
    bool open_ = false;
    bool isNew_ = true;
    int16_t route_ = 0;
    int prevStart_ = -1, prevEnd_ = -1;
    std::vector<int> marks_;
};

}  // namespace zeldesk

#endif
