/*
 * Handles the automatic actions of one approver in a work list kept apart from the definition.
 * LoadWorkList() copies the stored actions in, the dialog adds, changes and deletes entries, and
 * CommitWorkList() replaces the stored actions with the result. Row r of RegisteredList shows work
 * entry r + 1, so each change must touch both. The row texts come from DescribeWorkAction(), which
 * builds them with FormatItem(). The action dialog is told through AutoActionWorkIndex which entry
 * to edit.
 */
#include "persondef2.h"

#include <QCloseEvent>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QListWidget>
#include <QPushButton>
#include <QVBoxLayout>
#include <cstring>
#include <optional>

#include "autoactiondef.h"
#include "dialogkit.h"

namespace zeldesk {

using namespace dialogkit;

namespace {
const char *const kRegistrationError = "*** Registration Error ***";
}

// Appends without clearing, so the caller must pass an empty work list or entries would appear
// twice. An index without a person record loads nothing.
void LoadWorkList(const Definition &def, AutoActionWorkState &work, int16_t person) {
    const FmdPersonDef *p = def.PersonDefs.get(person);
    if (!p) return;
    for (const FmdAutoAction &a : def.AutoActions)
        if (sameName(a.szPersonName, p->szPersonName)) work.AutoActionWork.push_back(a);
}

// Deletes the person's stored actions and appends the work entries in their place. The node and
// person records must already exist, so a new approver has to be added first; if either is
// missing, the definition stays unchanged, but the work list is emptied all the same.
void CommitWorkList(Definition &def, AutoActionWorkState &work, int16_t node, int16_t person) {
    const FmdPersonDef *p = def.PersonDefs.get(person);
    const FmdNodeDef *n = def.NodeDefs.get(node);
    if (p && n) {
        for (int i = 1; i <= def.AutoActions.count();) {
            if (sameName(def.AutoActions(i).szPersonName, p->szPersonName)) {
                def.DeleteAutoActionRecord(i);
                // A deletion shifts the indexes, so the scan starts again from the first record.
                i = 1;
            } else {
                ++i;
            }
        }
        for (const FmdAutoAction &e : work.AutoActionWork) {
            FmdAutoAction &a = def.AppendRecord(def.AutoActions, e);
            // Entries are given their owner here, because a new approver has no szPersonName while
            // its actions are being edited.
            std::memcpy(a.szPersonName, p->szPersonName, sizeof a.szPersonName);
            // A notice to the supervisor stores the name of the approver's own node as its target.
            if (isNoticeAction(a.sActionKind) && a.sTimeKind == kToSupervisor)
                setField(a.szTarget, fieldText(n->szNodeName));
        }
    }
    work.AutoActionWork.clear();
    work.AutoActionWork.shrink_to_fit();
}

// k counts from 1, so k = 2 erases element 1. An index outside the list is ignored.
void DeleteWorkAutoAction(AutoActionWorkState &work, int16_t k) {
    if (k < 1 || k > work.AutoActionWorkCount()) return;
    work.AutoActionWork.erase(work.AutoActionWork.begin() + (k - 1));
    if (work.AutoActionWork.empty()) work.AutoActionWork.shrink_to_fit();
}

// Fills %s, %t and %a in a template with the object, the time and the action. With
// showDaysAndHours 0, 30 hours reads "30 hours"; otherwise it reads "1 days and 6 hours", 48 reads
// "2 days" and 5 reads "5 hours".
std::string FormatItem(int16_t showDaysAndHours, std::string_view targetStr, std::string_view object, int hours,
                       std::string_view action) {
    std::string time;
    if (showDaysAndHours == 0) {
        time = std::to_string(hours) + " hours";
    } else {
        int d = hours / 24, h = hours % 24;
        if (d == 0) time = std::to_string(h) + " hours";
        else if (h == 0) time = std::to_string(d) + " days";
        else time = std::to_string(d) + " days and " + std::to_string(h) + " hours";
    }
    std::string out(targetStr);
    struct Slot {
        const char *mark;
        std::string_view with;
        // All marks are located before any text goes in, so a "%a" inside a node's comment is kept
        // as text and not replaced.
        std::size_t at;
    } marks[] = {{"%s", object, out.rfind("%s")}, {"%t", time, out.rfind("%t")}, {"%a", action, out.rfind("%a")}};
    for (Slot &s : marks) {
        if (s.at == std::string::npos) continue;
        out.replace(s.at, 2, s.with);
        // Each insertion moves the marks behind it. In "%t after %s has processed: %a" the %a is
        // at 27; putting "Sales" for %s moves it by 3 to 30, and "30 hours" for %t moves it by 6
        // to 36.
        const std::ptrdiff_t shift = static_cast<std::ptrdiff_t>(s.with.size()) - 2;
        for (Slot &later : marks)
            if (later.at != std::string::npos && &later != &s && later.at > s.at) later.at += shift;
    }
    return out;
}

// Turns work entry i, counted from 1, into its list text. An entry that cannot be described raises
// a message and yields the error text, so the caller still gets a row and the rows stay in step
// with the entries.
std::string DescribeWorkAction(const Definition &def, const AutoActionWorkState &work, int16_t i,
                               MessageBoxService &messages) {
    auto fail = [&](const char *text) {
        messages.messageBox(PersonDef2::kCaption, text, MsgButtons::Ok, MsgIcon::Exclamation);
        return std::string(kRegistrationError);
    };
    if (i < 1 || i > work.AutoActionWorkCount())
        return fail("ZEL6586 Invalid value in the data of automatic action exists.");
    const FmdAutoAction &e = work.entry(i);
    const int16_t show = work.ShowDaysAndHours;

    std::string action;
    // sTimeKind decides how szTarget is read: not at all for the supervisor, as a node name whose
    // comment is shown, or as the literal text to show.
    auto target = [&]() -> std::optional<std::string> {
        if (e.sTimeKind == kToSupervisor) return std::string("Supervisor");
        if (e.sTimeKind == kToNode) {
            const FmdNodeDef *n = def.NodeDefs.get(def.FindNode(fieldText(e.szTarget)));
            if (!n) return std::nullopt;
            return fieldText(n->szComment);
        }
        return fieldText(e.szTarget);
    };
    switch (e.sActionKind) {
    case kActApprove: action = "Automatic Approval"; break;
    case kActReject: action = "Automatic Rejection"; break;
    case kActCancel: action = "Automatic Cancel"; break;
    case kActForward:
    case kActRemind:
        if (auto t = target())
            action = FormatItem(show,
                                e.sActionKind == kActForward ? "Automatic Forwarding to %s"
                                                             : "Automatic Sending of reminder mail to %s",
                                *t, 0, "");
        break;
    default: break;
    }
    // Catches both an unknown action kind and a target node that no longer exists, since each
    // leaves action empty.
    if (action.empty()) return fail("ZEL6586 Invalid value in the data of automatic action exists.");

    // The time unit also decides what szFieldName refers to: a node after processing, a date field
    // before a date, and nothing after receiving.
    switch (e.sTimeUnit) {
    case kAfterProcessed: {
        const FmdNodeDef *n = def.NodeDefs.get(def.FindNode(fieldText(e.szFieldName)));
        if (!n) return fail("ZEL6582 The node that is object of automatic action does not exist.");
        return FormatItem(show, "%t after %s has processed: %a", fieldText(n->szComment), e.sTimeValue, action);
    }
    case kAfterReceiving: return FormatItem(show, "%t after receiving the form: %a", "", e.sTimeValue, action);
    case kBeforeDateField: {
        const FmdFieldDef *f = def.FieldDefs.get(def.FindField(fieldText(e.szFieldName)));
        if (!f) return fail("ZEL6584 The field that is object of automatic action does not exist.");
        return FormatItem(show, "%t before the date field %s: %a", fieldText(f->szComment), e.sTimeValue, action);
    }
    default: return fail("ZEL6586 Invalid value in the data of automatic action exists.");
    }
}

PersonDef2::PersonDef2(Definition &def, AutoActionWorkState &work, const DesignerServices &services,
                       QWidget *mainWindow)
    : QDialog(mainWindow), def_(def), work_(work), services_(services), main_(mainWindow) {
    setUpDialog(this, "PersonDef2", kCaption);

    auto *frame = new QGroupBox("Registered Automatic Action", this);
    frame->setObjectName("Frame2");
    RegisteredList = new QListWidget(frame);
    RegisteredList->setObjectName("RegisteredList");
    RegisteredList->setMinimumSize(460, 90);
    auto *frameLayout = new QVBoxLayout(frame);
    frameLayout->addWidget(RegisteredList);

    C_ADD = button(this, "C_ADD", "Add");
    C_OPEN = button(this, "C_OPEN", "Change");
    C_DELETE = button(this, "C_DELETE", "Delete");
    C_CLOSE = button(this, "C_CLOSE", "Close");
    auto *top = new QVBoxLayout(this);
    top->addWidget(frame);
    top->addLayout(buttonRow({C_ADD, C_OPEN, C_DELETE}, {C_CLOSE}));
    QMetaObject::connectSlotsByName(this);

    adjustSize();
    setFixedSize(size());
    centreOver(this, mainWindow);
}

// Defined here, where autoactiondef.h is included, because destroying action_ needs the complete
// type.
PersonDef2::~PersonDef2() = default;

// Builds the action dialog at its first use and keeps it for later calls.
AutoActionDef *PersonDef2::actionDialog() {
    if (!action_) action_ = std::make_unique<AutoActionDef>(def_, work_, services_, main_);
    return action_.get();
}

int16_t PersonDef2::showModal() {
    activate();
    centreOver(this, parentWidget());
    exec();
    return def_.DialogRC;
}

// Fills the list once per use; closing clears activated_ so that the next use reads the work list
// again. Each entry that cannot be described brings up its own message while the list is filled.
void PersonDef2::activate() {
    if (activated_) return;
    def_.DialogRC = 2;
    RegisteredList->clear();
    for (int i = 1; i <= work_.AutoActionWorkCount(); ++i)
        RegisteredList->addItem(fromSjis(DescribeWorkAction(def_, work_, i, *services_.messages)));
    C_CLOSE->setEnabled(true);
    C_ADD->setEnabled(true);
    C_OPEN->setEnabled(false);
    C_DELETE->setEnabled(false);
    activated_ = true;
}

void PersonDef2::on_RegisteredList_itemSelectionChanged() {
    // The current row can remain set when nothing is selected, so both are tested.
    const bool selected = RegisteredList->currentRow() >= 0 && !RegisteredList->selectedItems().isEmpty();
    C_OPEN->setEnabled(selected);
    C_DELETE->setEnabled(selected);
}

void PersonDef2::on_RegisteredList_itemDoubleClicked(QListWidgetItem *) { on_C_OPEN_clicked(); }

int16_t PersonDef2::runActionDialog() {
    AutoActionDef *d = actionDialog();
    int16_t rc = d->showModal();
    // rc is taken before this, because reset() destroys the dialog d points to. The next call then
    // builds a new one.
    if (d->closedByWindowMenu()) action_.reset();
    return rc;
}

void PersonDef2::on_C_ADD_clicked() {
    if (RegisteredList->count() >= 3) {
        refuse(services_, kCaption, "ZEL6581 Cannot add. The maximum of actions that can be regitered is 3.");
        return;
    }
    const int16_t saved = def_.DialogRC;
    // -1 asks the action dialog for a new entry. After a result of 1 that entry is expected at the
    // end of the work list: with two rows shown, entry 3 is described.
    work_.AutoActionWorkIndex = -1;
    if (runActionDialog() == 1)
        RegisteredList->addItem(fromSjis(
            DescribeWorkAction(def_, work_, static_cast<int16_t>(RegisteredList->count() + 1), *services_.messages)));
    def_.DialogRC = saved;
}

void PersonDef2::on_C_OPEN_clicked() {
    const int row = RegisteredList->currentRow();
    // A double click comes here without passing through the Change button's enabled state, so the
    // row is checked again.
    if (row < 0 || row >= RegisteredList->count()) return;
    work_.AutoActionWorkIndex = static_cast<int16_t>(row + 1);
    const int16_t saved = def_.DialogRC;
    if (runActionDialog() == 1) {
        RegisteredList->item(row)->setText(
            fromSjis(DescribeWorkAction(def_, work_, work_.AutoActionWorkIndex, *services_.messages)));
        RegisteredList->setCurrentRow(row);
    }
    def_.DialogRC = saved;
}

void PersonDef2::on_C_DELETE_clicked() {
    const int row = RegisteredList->currentRow();
    if (row < 0 || row >= RegisteredList->count()) return;
    DeleteWorkAutoAction(work_, static_cast<int16_t>(row + 1));
    // takeItem() hands ownership of the item to the caller, so it must be deleted here.
    delete RegisteredList->takeItem(row);
    // Qt may make a neighbouring row current after a removal. Clearing it means another Delete
    // needs a fresh selection.
    RegisteredList->setCurrentRow(-1);
    RegisteredList->clearSelection();
    C_OPEN->setEnabled(false);
    C_DELETE->setEnabled(false);
}

void PersonDef2::on_C_CLOSE_clicked() {
    // This 1 makes PersonDef commit the work list when its own OK is pressed.
    def_.DialogRC = 1;
    activated_ = false;
    hide();
}

void PersonDef2::closeEvent(QCloseEvent *e) {
    // Closing through the window menu leaves DialogRC as it is.
    activated_ = false;
    e->accept();
}

}  // namespace zeldesk
