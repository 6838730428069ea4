/*
 * Edits one route between two nodes of a definition: its ends, type, branch condition and the
 * fields that are mandatory or optional on it. activate loads the route at CIndex, or prepares a
 * new one, into the widgets and marks_, with open_ false so that the slots hold their checks.
 * After that, a new start or end is tested at once against the other routes, and a refused choice
 * returns to the last accepted row. The definition's records are written on OK alone, in an order
 * that matters: record, nodes, name and ID, condition, field lists.
 */
#include "controldef.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QSignalBlocker>
#include <QTimer>
#include <QVBoxLayout>
#include <cstring>

#include "dialogkit.h"

namespace zeldesk {

using namespace dialogkit;

namespace {

const char *const kNone = "-- None --";
// The first text is what the user sees as the last target; the second is what the condition record
// stores for it.
const char *const kApproverLevel = "Approver Level";
const char *const kPersonLevel = "_QVPersonLevel";
const char *const kCaption = "Route";

// Fallback for a missing routeTypeName. Numbers outside 1 to 3 are shown as digits, for example
// "7".
std::string defaultRouteType(int16_t n) {
    static const char *const names[] = {"Issue", "Approve", "Reject"};
    return n >= 1 && n <= 3 ? names[n - 1] : std::to_string(n);
}

}  // namespace

// Builds the widgets and loads the route types, which do not change between showings. The rest is
// filled by activate. The object names must match the slot names, as connectSlotsByName binds by
// them.
ControlDef::ControlDef(Definition &def, const DesignerServices &services, QWidget *mainWindow,
                       std::function<std::string(int16_t)> routeTypeName)
    : QDialog(mainWindow), def_(def), services_(services) {
    setUpDialog(this, "ControlDef", kCaption);

    FromNode = new QListWidget(this);
    FromNode->setObjectName("FromNode");
    ToNode = new QListWidget(this);
    ToNode->setObjectName("ToNode");
    EventLabel = new QLabel("Route Type", this);
    EventLabel->setObjectName("EventLabel");
    EventList = new QComboBox(this);
    EventList->setObjectName("EventList");
    RCValue = lineEdit(this, "RCValue", 4);
    limitBytes(RCValue, 4);
    SynchroControl = checkBox(this, "SynchroControl", "Synchronize with Another Route");
    FieldList = new QListWidget(this);
    FieldList->setObjectName("FieldList");
    FieldList->setSelectionMode(QAbstractItemView::ExtendedSelection);
    // fieldRow lines up its columns with padding.
    FieldList->setFont(terminalFont());
    FieldList->setMinimumWidth(420);
    C_MANDATORY = button(this, "C_MANDATORY", "Mandatory");
    C_OPTIONAL = button(this, "C_OPTIONAL", "Optional");
    C_FREE = button(this, "C_FREE", "Deselect");
    ConditionFrame = new QGroupBox("Branch Condition", this);
    TargetField = new QComboBox(ConditionFrame);
    TargetField->setObjectName("TargetField");
    OperatorList = new QComboBox(ConditionFrame);
    OperatorList->setObjectName("OperatorList");
    ConditionValue = new QLineEdit(ConditionFrame);
    ConditionValue->setObjectName("ConditionValue");
    // The limit is in bytes because the value is stored in a fixed char array; one byte is left
    // for the terminator.
    limitBytes(ConditionValue, static_cast<int>(sizeof(FmdConditionDef::szValue)) - 1);
    C_OK = button(this, "C_OK", "OK");
    C_CANCEL = button(this, "C_CANCEL", "Cancel");
    C_HELP = button(this, "C_HELP", "Help");

    auto *nodes = new QGridLayout;
    nodes->addWidget(new QLabel("From", this), 0, 0);
    nodes->addWidget(new QLabel("To", this), 0, 1);
    nodes->addWidget(FromNode, 1, 0);
    nodes->addWidget(ToNode, 1, 1);
    auto *type = new QHBoxLayout;
    type->addWidget(EventLabel);
    type->addWidget(EventList);
    type->addWidget(RCValue);
    type->addStretch();
    type->addWidget(SynchroControl);
    // In this constructor marks_ is a local layout and hides the member of that name, which
    // elsewhere holds one mark per field.
    auto *marks_ = new QHBoxLayout;
    marks_->addWidget(C_MANDATORY);
    marks_->addWidget(C_OPTIONAL);
    marks_->addWidget(C_FREE);
    marks_->addStretch();
    auto *cond = new QHBoxLayout(ConditionFrame);
    cond->addWidget(TargetField);
    cond->addWidget(OperatorList);
    cond->addWidget(ConditionValue);
    auto *top = new QVBoxLayout(this);
    top->addLayout(nodes);
    top->addLayout(type);
    top->addWidget(FieldList);
    top->addLayout(marks_);
    top->addWidget(ConditionFrame);
    top->addLayout(buttonRow({}, {C_OK, C_CANCEL, C_HELP}));

    // Load: the route types, once.
    for (int n = 1; n <= 3; ++n) EventList->addItem(fromSjis(routeTypeName ? routeTypeName(n) : defaultRouteType(n)));
    QMetaObject::connectSlotsByName(this);

    // A return code may be negative, so the minus sign is let through along with digits and
    // Backspace.
    new EditHooks(RCValue, [](QChar c) { return isAsciiDigit(c) || c == '-' || c == '\b'; });
    // The accepted keys depend on the target at the moment of typing: digits for the approver
    // level, anything while no field is chosen, otherwise what the field's type and width allow.
    new EditHooks(
        ConditionValue,
        [this](QChar c) {
            if (approverLevel()) return isAsciiDigit(c) || c == '\b';
            int f = targetField();
            if (f == 0) return true;
            return valueKeyAccepted(targetType(), def_.FieldDefs(f).sWidth, ConditionValue, c);
        },
        [this] { conditionValueLeft(); });

    // The start node's kind and the condition hide boxes; nothing moves.
    for (QWidget *w : std::initializer_list<QWidget *>{EventLabel, EventList, RCValue, OperatorList, ConditionValue})
        keepPlaceWhenHidden(w);
    adjustSize();
    centreOver(this, mainWindow);
}

// The buttons hide the dialog, which ends exec; the outcome is read from DialogRC.
int ControlDef::showModal() {
    activate();
    centreOver(this, parentWidget());
    exec();
    return def_.DialogRC;
}

// List rows count from 0 and records from 1, hence the + 1. A missing node or an empty type gives
// 0, which equals none of the kinds tested here.
char ControlDef::kindOf(int row) const {
    const FmdNodeDef *n = def_.NodeDefs.get(row + 1);
    if (!n) return 0;
    std::string t = fieldText(n->szNodeType);
    return t.empty() ? 0 : t[0];
}

// FindNode gives 0 for an unknown name, so a route end whose node is gone becomes row -1, the
// lists' value for no selection.
int ControlDef::nodeRow(const char (&name)[16]) const { return def_.FindNode(fieldText(name)) - 1; }

// Counts the routes that satisfy pred. The route's number is passed along so that a caller can
// leave out the one being edited.
int ControlDef::routeCount(const std::function<bool(int16_t, const FmdControlDef &)> &pred) const {
    int n = 0;
    for (int r = 1; r <= def_.ControlDefs.count(); ++r)
        if (pred(r, def_.ControlDefs(r))) ++n;
    return n;
}

// A P node offers the list of route types, other nodes a return code. OK looks at which of the two
// is hidden to decide what to store, so visibility is part of the state here. The value -1 leaves
// the list's choice as it is.
void ControlDef::setRouteTypeInput(int row, int value) {
    const bool person = kindOf(row) == 'P';
    EventLabel->setHidden(!person);
    EventList->setHidden(!person);
    RCValue->setHidden(person);
    if (person) {
        if (value > 0 && value <= EventList->count()) EventList->setCurrentIndex(value - 1);
    } else {
        RCValue->setText(QString::number(value));
    }
}

void ControlDef::activate() {
    // The cancelled result is preset, and OK replaces it.
    def_.DialogRC = 2;
    open_ = false;  // no checks while filling
    // One mark per field: 0 for none, 1 for mandatory, 2 for optional.
    marks_.assign(static_cast<std::size_t>(def_.FieldDefs.count()), 0);
    {
        QSignalBlocker b1(FromNode), b2(ToNode), b3(TargetField);
        FromNode->clear();
        ToNode->clear();
        for (const FmdNodeDef &n : def_.NodeDefs) {
            FromNode->addItem(fromSjis(fieldText(n.szComment)));
            ToNode->addItem(fromSjis(fieldText(n.szComment)));
        }
        // The position in this list carries meaning: 0 is no condition, 1 to n are the field
        // numbers, and n + 1 is the approver level. targetField and approverLevel depend on it.
        TargetField->clear();
        TargetField->addItem(kNone);
        for (const FmdFieldDef &f : def_.FieldDefs) TargetField->addItem(fromSjis(fieldText(f.szFieldName)));
        TargetField->addItem(kApproverLevel);
    }

    route_ = def_.CIndex;
    // A CIndex that names no route asks for a new one.
    isNew_ = !def_.ControlDefs.valid(route_);
    // Blocked until the end of the function, so that setting the rows and the value does not run
    // the slots for user input.
    QSignalBlocker b1(FromNode), b2(ToNode), b3(TargetField), b4(ConditionValue);
    if (isNew_) {
        int start = -1;
        // The first route has to leave the definition's start node.
        if (def_.ControlDefs.empty()) {
            start = def_.FindNode(fieldText(def_.DefinitionHeader.szStartNode)) - 1;
        } else {
            // Otherwise the new route continues from the latest route whose end exists and is not
            // of kind T. With routes A to B and B to a T node, the last is passed over and the new
            // route starts at B.
            for (int r = def_.ControlDefs.count(); r >= 1; --r) {
                int end = nodeRow(def_.ControlDefs(r).szToNode);
                if (end < 0 || kindOf(end) == 'T') continue;
                // Index 1 is the second route type, "Approve" by default. The later call with -1
                // leaves it selected.
                if (kindOf(end) == 'P') EventList->setCurrentIndex(1);
                start = end;
                break;
            }
        }
        FromNode->setCurrentRow(start);
        setRouteTypeInput(start, -1);
        ToNode->setCurrentRow(-1);
        ToNode->clearSelection();
        // The last accepted rows: on_FromNode_currentRowChanged and on_ToNode_currentRowChanged go
        // back to them after a refusal.
        prevStart_ = start;
        prevEnd_ = -1;
        TargetField->setCurrentIndex(0);
        OperatorList->hide();
        ConditionValue->hide();
        ConditionValue->clear();
        SynchroControl->setChecked(false);
    } else {
        const FmdControlDef &c = def_.ControlDefs(route_);
        prevStart_ = nodeRow(c.szFromNode);
        prevEnd_ = nodeRow(c.szToNode);
        FromNode->setCurrentRow(prevStart_);
        ToNode->setCurrentRow(prevEnd_);
        setRouteTypeInput(prevStart_, c.sSynchro);
        // References belong to a route by name and ID together, because synchronised routes share
        // a name. A reference to a field that no longer exists is passed over.
        auto markRefs = [&](const RecordArray<FmdFieldRef> &refs, int mark) {
            for (const FmdFieldRef &r : refs) {
                if (!sameName(r.szControlName, c.szControlName) || r.sControlID != c.sControlID) continue;
                int f = def_.FindField(fieldText(r.szFieldName));
                if (f > 0) marks_[static_cast<std::size_t>(f - 1)] = mark;
            }
        };
        // A field found in both lists ends up optional, since the second call overwrites the mark.
        markRefs(def_.MandatoryFields, 1);
        markRefs(def_.OptionalFields, 2);
        showCondition(fieldText(c.szEvent));
        SynchroControl->setChecked(c.sControlID != 0);
    }
    // With no node chosen, the list taking the focus chooses none either.
    if (FromNode->currentRow() < 0) FromNode->setCurrentIndex(QModelIndex());
    writeRows();
    // Called by hand because writeRows blocks the list's signals while it rebuilds the rows.
    on_FieldList_itemSelectionChanged();
    // A new route has no end node yet; OK becomes available through updateOk once one is chosen.
    if (isNew_) C_OK->setEnabled(false);
    else updateOk();
    open_ = true;
}

// Offers the ordering operators only for targets that can be ordered. An operator that is not in
// the list falls back to the first, "==".
void ControlDef::fillOperators(bool ordered, const std::string &selected) {
    OperatorList->clear();
    if (ordered)
        for (const char *op : {"==", "!=", "<=", "<", ">=", ">"}) OperatorList->addItem(op);
    else
        for (const char *op : {"==", "!="}) OperatorList->addItem(op);
    int i = OperatorList->findText(QString::fromStdString(selected));
    OperatorList->setCurrentIndex(i >= 0 ? i : 0);
}

// Shows the condition record that a route's szEvent names. An empty name, a missing record or a
// target field that is gone is shown as no condition.
void ControlDef::showCondition(const std::string &event) {
    const FmdConditionDef *c = event.empty() ? nullptr : def_.ConditionDefs.get(def_.FindCondition(event));
    auto hideBoth = [&] {
        TargetField->setCurrentIndex(0);
        OperatorList->hide();
        ConditionValue->hide();
        ConditionValue->clear();
    };
    if (!c) return hideBoth();
    const std::string target = fieldText(c->szTargetField);
    const std::string op = fieldText(c->szOperator);
    QString value = fromSjis(fieldText(c->szValue));
    if (target == kPersonLevel) {
        // The approver level is the last item.
        TargetField->setCurrentIndex(TargetField->count() - 1);
        fillOperators(true, op);
    } else {
        int f = def_.FindField(target);
        if (f == 0) return hideBoth();
        // Works without an offset because item 0 is "-- None --" and so field f stands at index f.
        TargetField->setCurrentIndex(f);
        const std::string type = fieldText(def_.FieldDefs(f).szType);
        fillOperators(type == "INTEGER" || type == "DATE", op);
        if (type == "DATE" && !value.isEmpty()) value = ToSlashedDate(value);
    }
    ConditionValue->setText(value);
    OperatorList->show();
    ConditionValue->show();
}

// The chosen field's number, or 0 both for no condition and for the approver level.
int ControlDef::targetField() const {
    int i = TargetField->currentIndex();
    return i >= 1 && i <= def_.FieldDefs.count() ? i : 0;
}

bool ControlDef::approverLevel() const { return TargetField->currentIndex() == def_.FieldDefs.count() + 1; }

// The approver level is no field but is handled as an integer; no condition gives an empty type.
std::string ControlDef::targetType() const {
    if (approverLevel()) return "INTEGER";
    int f = targetField();
    return f ? fieldText(def_.FieldDefs(f).szType) : std::string();
}

// i counts from 1, while marks_ counts from 0. The widths 16, 18 and 11 form the columns.
std::string ControlDef::fieldRow(int i) const {
    const FmdFieldDef &f = def_.FieldDefs(i);
    int mark = marks_[static_cast<std::size_t>(i - 1)];
    const char *m = mark == 1 ? " Mandatory" : mark == 2 ? " Optional" : "";
    return padded(fieldText(f.szFieldName), 16) + fitted(fieldText(f.szComment), 18) + padded(m, 11);
}

void ControlDef::writeRows() {
    QSignalBlocker b(FieldList);
    FieldList->clear();
    for (int i = 1; i <= def_.FieldDefs.count(); ++i) FieldList->addItem(fromSjis(fieldRow(i)));
}

// Rewrites the text of each selected item in place. A rebuild through writeRows would lose the
// selection that the user may want to mark again.
void ControlDef::markSelected(int mark) {
    for (int i = 0; i < FieldList->count(); ++i) {
        QListWidgetItem *item = FieldList->item(i);
        if (!item->isSelected()) continue;
        marks_[static_cast<std::size_t>(i)] = mark;
        item->setText(fromSjis(fieldRow(i + 1)));
    }
}

void ControlDef::on_C_MANDATORY_clicked() { markSelected(1); }
void ControlDef::on_C_OPTIONAL_clicked() { markSelected(2); }
void ControlDef::on_C_FREE_clicked() { markSelected(0); }

void ControlDef::on_FieldList_itemDoubleClicked(QListWidgetItem *item) {
    int i = FieldList->row(item);
    if (i < 0) return;
    int &m = marks_[static_cast<std::size_t>(i)];
    // Steps through none, mandatory, optional and back to none: 0, 1, 2, 0.
    m = (m + 1) % 3;
    item->setText(fromSjis(fieldRow(i + 1)));
}

void ControlDef::on_FieldList_itemSelectionChanged() {
    bool any = !FieldList->selectedItems().isEmpty();
    for (QPushButton *b : {C_MANDATORY, C_OPTIONAL, C_FREE}) b->setEnabled(any);
}

// Tests that an end node is chosen and that a condition, if there is one, has a value. Whether the
// value is valid is left to entriesAccepted.
void ControlDef::updateOk() {
    bool end = ToNode->currentRow() >= 0;
    bool none = TargetField->currentIndex() <= 0;
    C_OK->setEnabled(end && (none || !ConditionValue->text().trimmed().isEmpty()));
}

// activated comes from the user's choice alone, so showCondition can set the index without its
// value being cleared here.
void ControlDef::on_TargetField_activated(int index) {
    if (index <= 0) {
        OperatorList->hide();
        ConditionValue->hide();
    } else {
        const std::string t = targetType();
        fillOperators(t == "INTEGER" || t == "DATE", "==");
        {
            // Blocked because updateOk runs once at the end, when the target and its boxes are
            // settled.
            QSignalBlocker b(ConditionValue);
            ConditionValue->clear();
        }
        OperatorList->show();
        ConditionValue->show();
    }
    updateOk();
}

void ControlDef::on_ConditionValue_textChanged(const QString &) { updateOk(); }

void ControlDef::conditionValueLeft() {
    // The box also loses the focus while the dialog is filled or hidden; the text must not be
    // rewritten then.
    if (!open_) return;
    if (approverLevel() || targetType() == "INTEGER")
        ConditionValue->setText(QString::number(leadingNumber(ConditionValue->text())));
}

// Puts a refused choice back. put copies list and row, as it runs a second time after this
// function has returned, and blocks the signals so that the restored row is not checked like a new
// choice.
void ControlDef::restoreRow(QListWidget *list, int row) {
    auto put = [list, row] {
        QSignalBlocker b(list);
        if (row < 0) {
            list->setCurrentRow(-1);
            list->clearSelection();
        } else {
            list->setCurrentRow(row, QItemSelectionModel::ClearAndSelect);
        }
    };
    put();
    // A mouse press selects the row it hit after telling that it became
    // current; once the press is over, the selection is put back again.
    QTimer::singleShot(0, list, put);
}

// prevStart_ moves on only after an accepted choice, so it remains the row to return to.
void ControlDef::on_FromNode_currentRowChanged(int row) {
    if (!open_ || row == prevStart_) return;
    if (!startChosen(row)) {
        restoreRow(FromNode, prevStart_);
        return;
    }
    prevStart_ = row;
}

// Checks row k as the new start. The checks read the stored routes, with the edited one still as
// it was before the dialog opened.
bool ControlDef::startChosen(int k) {
    auto refuse = [&](const char *text) {
        dialogkit::refuse(services_, kCaption, text);
        return false;
    };
    // Comes before the route-type input is switched, so this refusal has nothing to put back.
    if (kindOf(k) == 'T') return refuse("ZEL6559 A route cannot start from an form post node.");

    // The route-type input follows the node; a refusal puts it back.
    const bool listShown = !EventList->isHidden();
    const QString rc = RCValue->text();
    // The list's own choice needs no restoring, because setRouteTypeInput with -1 does not alter
    // it.
    auto restoreInput = [&] {
        EventLabel->setHidden(!listShown);
        EventList->setHidden(!listShown);
        RCValue->setHidden(listShown);
        RCValue->setText(rc);
        return false;
    };
    setRouteTypeInput(k, -1);

    const int startNode = def_.FindNode(fieldText(def_.DefinitionHeader.szStartNode)) - 1;
    const FmdControlDef *self = isNew_ ? nullptr : &def_.ControlDefs(route_);
    const int oldStart = self ? nodeRow(self->szFromNode) : -1;
    const int oldEnd = self ? nodeRow(self->szToNode) : -1;
    // For a new route no stored record is its own, so all of them count as others.
    auto others = [&](int16_t r) { return isNew_ || r != route_; };

    // The last route leaving the start node may not move away. The count includes this route, so 1
    // means there is no other.
    if (self && oldStart == startNode && k != oldStart &&
        routeCount([&](int16_t, const FmdControlDef &c) { return nodeRow(c.szFromNode) == startNode; }) == 1) {
        refuse("ZEL6527 A route that starts from a begin node cannot be changed.");
        return restoreInput();
    }
    // A start other than the start node must already be the end of another route, or nothing would
    // lead to it.
    if (k != startNode &&
        routeCount([&](int16_t r, const FmdControlDef &c) { return others(r) && nodeRow(c.szToNode) == k; }) == 0) {
        refuse(isNew_ ? "ZEL6528 A route that does not start from a begin node cannot be added."
                      : "ZEL6554 A route cannot be changed to another one starting from more than one begin node.");
        return restoreInput();
    }
    // Keeps the old end node connected when further routes leave it and no parallel route replaces
    // this one. Take S to A, A to B and B to C: moving the start of A to B over to C passes the
    // test above, since B to C ends there, but B could then be reached only from C, which itself
    // depends on B. That is refused.
    if (self && oldStart != oldEnd && oldEnd != startNode &&
        routeCount([&](int16_t r, const FmdControlDef &c) {
            return r != route_ && nodeRow(c.szFromNode) == oldStart && nodeRow(c.szToNode) == oldEnd;
        }) == 0 &&
        routeCount([&](int16_t r, const FmdControlDef &c) { return r != route_ && nodeRow(c.szFromNode) == oldEnd; }) >
            0 &&
        !reachableFrom(k)) {
        refuse("ZEL6554 A route cannot be changed to another one starting from more than one begin node.");
        return restoreInput();
    }
    return true;
}

// Whether this route's end node is still reached from the start node when
// the route starts at newStart instead.
bool ControlDef::reachableFrom(int newStart) const {
    // Searches level by level. mark holds the level at which a node was first reached, 0 for not
    // yet; the start node has level 1. The edited route is left out and replaced by a step from
    // newStart to its end. It reads the record at route_, so it is for existing routes only.
    const int n = def_.NodeDefs.count();
    const FmdControlDef &self = def_.ControlDefs(route_);
    const int end = nodeRow(self.szToNode);
    int root = def_.FindNode(fieldText(def_.DefinitionHeader.szStartNode)) - 1;
    // Without a known start node the search begins at the first node.
    if (root < 0) root = 0;
    if (end < 0 || n == 0) return true;
    std::vector<int> mark(static_cast<std::size_t>(n), 0);
    mark[static_cast<std::size_t>(root)] = 1;
    for (int level = 1; mark[static_cast<std::size_t>(end)] == 0; ++level) {
        bool added = false;
        auto reach = [&](int node) {
            if (node >= 0 && mark[static_cast<std::size_t>(node)] == 0) {
                mark[static_cast<std::size_t>(node)] = level + 1;
                added = true;
            }
        };
        for (int i = 0; i < n; ++i) {
            if (mark[static_cast<std::size_t>(i)] != level) continue;
            for (int r = 1; r <= def_.ControlDefs.count(); ++r)
                if (r != route_ && nodeRow(def_.ControlDefs(r).szFromNode) == i)
                    reach(nodeRow(def_.ControlDefs(r).szToNode));
            if (i == newStart) reach(end);
        }
        // A level that reaches no new node ends the search, so it stops even when routes form a
        // circle.
        if (!added) break;
    }
    return mark[static_cast<std::size_t>(end)] != 0;
}

void ControlDef::on_ToNode_currentRowChanged(int row) {
    if (!open_ || row == prevEnd_) return;
    if (!endChosen(row)) {
        restoreRow(ToNode, prevEnd_);
        return;
    }
    prevEnd_ = row;
    updateOk();
}

// Checks row k as the new end. A new route has no old end that could be cut off, so any row will
// do.
bool ControlDef::endChosen(int k) {
    if (isNew_) return true;
    const FmdControlDef &self = def_.ControlDefs(route_);
    const int startNode = def_.FindNode(fieldText(def_.DefinitionHeader.szStartNode)) - 1;
    const int oldStart = nodeRow(self.szFromNode), oldEnd = nodeRow(self.szToNode);
    // Nothing can be cut off when the old end is the start node, when the route leads back to its
    // own start, or when the end is unchanged.
    if (oldEnd == startNode || oldStart == oldEnd || k == oldEnd) return true;
    auto column = [&](int row) {
        const FmdNodeDef *n = def_.NodeDefs.get(row + 1);
        return n ? n->sColumn : 0;
    };
    bool leaves = routeCount([&](int16_t, const FmdControlDef &c) { return nodeRow(c.szFromNode) == oldEnd; }) > 0;
    // Another route counts as a replacement only if it comes from a lower column. With S in column
    // 0, A in 1 and B in 2, a route from B back to A does not count, so the end of S to A cannot
    // move while A has routes leaving it.
    bool forward = routeCount([&](int16_t r, const FmdControlDef &c) {
                       return r != route_ && nodeRow(c.szToNode) == oldEnd &&
                              column(nodeRow(c.szFromNode)) < column(nodeRow(c.szToNode));
                   }) > 0;
    if (leaves && !forward) {
        refuse(services_, kCaption,
               "ZEL6556 The end point cannot be changed because there is another route starting from the node "
               "defined as the end point.");
        return false;
    }
    return true;
}

// Gives the lowest free number: with CONTROL1 and CONTROL3 taken the result is CONTROL2. The route
// itself is left out, so its present name does not block it.
std::string ControlDef::freeRouteName(int16_t self) const {
    for (int j = 1;; ++j) {
        std::string name = "CONTROL" + std::to_string(j);
        bool taken = false;
        for (int r = 1; r <= def_.ControlDefs.count() && !taken; ++r)
            taken = r != self && fieldText(def_.ControlDefs(r).szControlName) == name;
        if (!taken) return name;
    }
}

// OK: every check comes first, and a refusal leaves the definition as it
// was; then the route record is taken (a new one, or the open one without
// its field lists), given its nodes, type and name, and its condition and
// field lists are written from the dialog.
void ControlDef::on_C_OK_clicked() {
    const int from = FromNode->currentRow(), to = ToNode->currentRow();
    if (from < 0 || to < 0 || !def_.NodeDefs.valid(from + 1) || !def_.NodeDefs.valid(to + 1)) return;
    ConditionEntry entry;
    if (!entriesAccepted(entry)) return;

    int16_t cond = 0;
    const int16_t k = takeRouteRecord(entry.present, cond);
    // Fetched after takeRouteRecord, which may have added the record.
    FmdControlDef &c = def_.ControlDefs(k);
    // The visible input decides: the list's position from 1, or the typed return code.
    c.sSynchro = !EventList->isHidden() ? static_cast<int16_t>(EventList->currentIndex() + 1)
                                        : static_cast<int16_t>(leadingNumber(RCValue->text()));
    std::memcpy(c.szFromNode, def_.NodeDefs(from + 1).szNodeName, 16);
    std::memcpy(c.szToNode, def_.NodeDefs(to + 1).szNodeName, 16);
    // Needs szToNode, set just above, to find the group; writeFieldLists in turn copies the name
    // and ID given here.
    nameRoute(k);
    if (entry.present && def_.ConditionDefs.valid(cond)) writeCondition(def_.ConditionDefs(cond), entry);
    writeFieldLists(c);

    def_.DialogRC = 1;
    def_.NeedToSave = def_.NeedToRegist = True;
    // Cleared before hiding, so that the focus leaving the value box does not rewrite it.
    open_ = false;
    hide();
}

// The return code, the condition value and a condition date; false after
// the refusal of the first that is wrong (the box it was typed in has the
// focus).
bool ControlDef::entriesAccepted(ConditionEntry &entry) {
    entry.present = TargetField->currentIndex() > 0;
    entry.field = targetField();
    entry.type = targetType();
    const QString value = ConditionValue->text().trimmed();
    if (refuseBoxText(services_, kCaption, RCValue, [](QChar c) { return isAsciiDigit(c) || c == '-'; })) return false;
    if (entry.present) {
        if (approverLevel() ? refuseBoxText(services_, kCaption, ConditionValue, isAsciiDigit)
                            : refuseBoxText(services_, kCaption, ConditionValue))
            return false;
        // entry.field is 0 for the approver level, which has no field width to be measured against
        // and has passed the digit check above. Dates are tested separately below.
        if (entry.field && entry.type != "DATE" &&
            !valueTextAccepted(entry.type, def_.FieldDefs(entry.field).sWidth, value)) {
            refuse(services_, kCaption, entry.type == "INTEGER" ? kOutOfRange : kBadCharacters);
            ConditionValue->setFocus();
            ConditionValue->selectAll();
            return false;
        }
    }
    // The parsed date is kept in entry, so writeCondition need not parse it again.
    if (entry.field && entry.type == "DATE" && !value.isEmpty() && !(entry.date = parseDate(ToSlashedDate(value)))) {
        refuse(services_, kCaption, "ZEL6512 This is an unrecognizable date format.");
        ConditionValue->setFocus();
        return false;
    }
    return true;
}

// The route's record: a new one, or the open route's with its field lists
// removed (the dialog writes them again).  Its szEvent names its condition
// record, given in cond, when hasCondition (a new one when it had none or
// named one that is gone); without a condition the old one is deleted and
// szEvent is empty.
int16_t ControlDef::takeRouteRecord(bool hasCondition, int16_t &cond) {
    cond = 0;
    if (isNew_) {
        def_.AddControlRecord();
        const int16_t k = def_.ControlDefs.count();
        if (hasCondition) {
            def_.AddConditionRecord();
            cond = def_.ConditionDefs.count();
            // The link between the two records is the condition's name, copied into the route's
            // szEvent.
            std::memcpy(def_.ControlDefs(k).szEvent, def_.ConditionDefs(cond).szConditionName, 16);
        } else {
            setField(def_.ControlDefs(k).szEvent, "");
        }
        return k;
    }
    FmdControlDef &c = def_.ControlDefs(route_);
    const std::string event = fieldText(c.szEvent);
    if (!hasCondition) {
        if (!event.empty()) def_.DeleteConditionRecord(def_.FindCondition(event));
        setField(c.szEvent, "");
    } else {
        cond = event.empty() ? 0 : def_.FindCondition(event);
        if (cond == 0) {  // none yet, or szEvent named a condition that is gone
            def_.AddConditionRecord();
            cond = def_.ConditionDefs.count();
            std::memcpy(c.szEvent, def_.ConditionDefs(cond).szConditionName, 16);
        }
    }
    // Must run while the route still has its old name and ID, because its references are found by
    // them. nameRoute may change both.
    auto removeOwn = [&](RecordArray<FmdFieldRef> &refs) {
        std::vector<FmdFieldRef> kept;
        for (const FmdFieldRef &r : refs)
            if (!sameName(r.szControlName, c.szControlName) || r.sControlID != c.sControlID) kept.push_back(r);
        def_.ReplaceRecords(refs, std::move(kept));
    };
    removeOwn(def_.MandatoryFields);
    removeOwn(def_.OptionalFields);
    // writeFieldLists counts up from here as it adds the marked fields.
    c.sMandatoryCount = c.sOptionalCount = 0;
    return route_;
}

// Name and ID of route k, whose end node is set.  A synchronised route joins
// the group of routes into the same node that have an ID: the group is
// numbered 1, 2, ... again (their field references with them), the route
// takes the group's name and the next ID.  Any other route gets a free name
// and ID 0.
void ControlDef::nameRoute(int16_t k) {
    FmdControlDef &c = def_.ControlDefs(k);
    if (!SynchroControl->isChecked()) {
        setField(c.szControlName, freeRouteName(k));
        c.sControlID = 0;
        return;
    }
    // Renumber the group from its references' current keys, all taken
    // before any is changed, so that two routes never share a key midway.
    struct Member {
        int route;
        std::vector<FmdFieldRef *> refs;
    };
    // The pointers into the two field lists stay usable because nothing is added or removed until
    // they have been written through. References of route k are not among them; takeRouteRecord
    // has removed those.
    std::vector<Member> group;
    for (int r = 1; r <= def_.ControlDefs.count(); ++r) {
        FmdControlDef &o = def_.ControlDefs(r);
        if (r == k || o.sControlID == 0 || !sameName(o.szToNode, c.szToNode)) continue;
        Member m{r, {}};
        for (auto *refs : {&def_.MandatoryFields, &def_.OptionalFields})
            for (FmdFieldRef &ref : *refs)
                if (sameName(ref.szControlName, o.szControlName) && ref.sControlID == o.sControlID)
                    m.refs.push_back(&ref);
        group.push_back(std::move(m));
    }
    // Members with IDs 1 and 3 become 1 and 2, and route k then gets 3.
    int16_t n = 0;
    std::string name;
    for (Member &m : group) {
        ++n;
        FmdControlDef &o = def_.ControlDefs(m.route);
        o.sControlID = n;
        for (FmdFieldRef *ref : m.refs) ref->sControlID = n;
        name = fieldText(o.szControlName);
    }
    // The first synchronised route into a node finds no group: it takes a free name and ID 1. The
    // ID must not be 0, since activate reads 0 as not synchronised.
    setField(c.szControlName, n == 0 ? freeRouteName(k) : name);
    c.sControlID = static_cast<int16_t>(n + 1);
}

// The condition as the dialog shows it; a date is stored as yyyymmdd000000.
void ControlDef::writeCondition(FmdConditionDef &cd, const ConditionEntry &entry) {
    std::string v = toSjis(ConditionValue->text());
    // The reverse of showCondition: the approver level is stored under its internal name, a field
    // under its own.
    if (approverLevel()) {
        putText(cd.szTargetField, kPersonLevel);
    } else {
        putText(cd.szTargetField, fieldText(def_.FieldDefs(entry.field).szFieldName));
        if (entry.type == "DATE" && entry.date) v = storedDate(*entry.date, "000000");
    }
    putText(cd.szValue, v);
    putText(cd.szOperator, OperatorList->currentText().toStdString());
}

// The marked fields, in field order, as the route's mandatory and optional
// fields under its (final) name and ID.
void ControlDef::writeFieldLists(FmdControlDef &c) {
    for (int i = 1; i <= def_.FieldDefs.count(); ++i) {
        int mark = marks_[static_cast<std::size_t>(i - 1)];
        if (mark == 0) continue;
        FmdFieldRef ref;
        // Zeroed so that the bytes not set below have a defined value in the stored record.
        std::memset(&ref, 0, sizeof ref);
        std::memcpy(ref.szControlName, c.szControlName, 16);
        ref.sControlID = c.sControlID;
        std::memcpy(ref.szFieldName, def_.FieldDefs(i).szFieldName, 16);
        if (mark == 1) {
            def_.AppendRecord(def_.MandatoryFields, ref);
            ++c.sMandatoryCount;
        } else {
            def_.AppendRecord(def_.OptionalFields, ref);
            ++c.sOptionalCount;
        }
    }
}

// Nothing has to be undone, because marks and choices live in the dialog until OK.
void ControlDef::on_C_CANCEL_clicked() {
    open_ = false;
    def_.DialogRC = 2;
    hide();
}

// Esc and the window's close button arrive here, so they take the same way out as Cancel.
void ControlDef::reject() { on_C_CANCEL_clicked(); }

void ControlDef::on_C_HELP_clicked() { helpAt(services_, kHelpContext); }

// The help key is tried first; any other key keeps its usual meaning in a dialog.
void ControlDef::keyPressEvent(QKeyEvent *e) {
    if (!helpKey(e, services_, kHelpContext)) QDialog::keyPressEvent(e);
}

}  // namespace zeldesk
