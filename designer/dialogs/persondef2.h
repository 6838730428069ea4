// An approver's automatic actions while the approver dialog is open: the
// work list, its line texts, and the list dialog (PersonDef2, caption
// "Detail Setting").
#ifndef ZELDESK_DIALOGS_PERSONDEF2_H
#define ZELDESK_DIALOGS_PERSONDEF2_H

#include <QDialog>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "definition.h"
#include "services.h"

class QListWidget;
class QListWidgetItem;
class QPushButton;

namespace zeldesk {

// Action kinds; 1, 2 and 4 end the approver's step, 3 and 5 are notices.
enum : int16_t { kActApprove = 1, kActReject = 2, kActForward = 3, kActCancel = 4, kActRemind = 5 };
// Target kinds of a notice.
enum : int16_t { kToSupervisor = 1, kToNode = 2, kToTyped = 3 };
// What the time counts from.
enum : int16_t { kAfterProcessed = 1, kAfterReceiving = 2, kBeforeDateField = 3 };

inline bool isFinalAction(int16_t kind) { return kind == kActApprove || kind == kActReject || kind == kActCancel; }
inline bool isNoticeAction(int16_t kind) { return kind == kActForward || kind == kActRemind; }

struct AutoActionWorkState {
    // Entry i (from 1) is AutoActionWork[i - 1].
    std::vector<FmdAutoAction> AutoActionWork;
    int16_t AutoActionWorkIndex = -1;  // entry the action dialog edits, -1 for a new one
    int16_t ShowDaysAndHours = 1;      // 1: days and hours, 0: total hours

    int16_t AutoActionWorkCount() const { return static_cast<int16_t>(AutoActionWork.size()); }
    FmdAutoAction &entry(int i) { return AutoActionWork.at(static_cast<std::size_t>(i - 1)); }
    const FmdAutoAction &entry(int i) const { return AutoActionWork.at(static_cast<std::size_t>(i - 1)); }
};

// Appends to the work list every action of person record person, in order.
void LoadWorkList(const Definition &def, AutoActionWorkState &work, int16_t person);
// Replaces the actions of person record person by the work list, then
// empties it.  Supervisor targets take node's name.
void CommitWorkList(Definition &def, AutoActionWorkState &work, int16_t node, int16_t person);
// Removes entry k; k below 1 or above the count does nothing.
void DeleteWorkAutoAction(AutoActionWorkState &work, int16_t k);
// TargetStr with "%s" (object), "%t" (the time text of hours) and "%a"
// (action) filled in.
std::string FormatItem(int16_t showDaysAndHours, std::string_view targetStr, std::string_view object, int hours,
                       std::string_view action);
// The list line of entry i; an entry that does not resolve shows its message
// and gives "*** Registration Error ***".
std::string DescribeWorkAction(const Definition &def, const AutoActionWorkState &work, int16_t i,
                               MessageBoxService &messages);

class AutoActionDef;

class PersonDef2 : public QDialog {
    Q_OBJECT
public:
    static constexpr const char *kCaption = "Detail Setting";

    PersonDef2(Definition &def, AutoActionWorkState &work, const DesignerServices &services, QWidget *mainWindow);
    ~PersonDef2() override;

    // Returns DialogRC: 1 after Close, 2 when closed through the window menu.
    int16_t showModal();
    void activate();
    // The action dialog, loaded at its first use.
    AutoActionDef *actionDialog();

    QListWidget *RegisteredList;
    QPushButton *C_ADD, *C_OPEN, *C_DELETE, *C_CLOSE;

public slots:
    // Esc.
    void reject() override { on_C_CLOSE_clicked(); }
    void on_RegisteredList_itemSelectionChanged();
    void on_RegisteredList_itemDoubleClicked(QListWidgetItem *);
    void on_C_ADD_clicked();
    void on_C_OPEN_clicked();
    void on_C_DELETE_clicked();
    void on_C_CLOSE_clicked();

protected:
    void closeEvent(QCloseEvent *e) override;

private:
    int16_t runActionDialog();

    Definition &def_;
    AutoActionWorkState &work_;
    DesignerServices services_;
    QWidget *main_;
    bool activated_ = false;
    std::unique_ptr<AutoActionDef> action_;
};

}  // namespace zeldesk

#endif
