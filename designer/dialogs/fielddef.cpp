/*
 * Edits one field of a definition in a modal dialog, and shows the field list from which fields
 * are added, changed and deleted. The list passes its choice through def_.FIndex, a record number
 * from 1 or -1 for a new field, and the result comes back in def_.DialogRC. While the dialog is
 * open, slotValues_ holds the initial values of all array slots as text and InitialValue shows one
 * of them, so leaving a box moves its text into that state. OK stores pending edits, checks the
 * boxes, then runs the checks of store() before the first record changes.
 */
#include "fielddef.h"

#include <QApplication>
#include <QComboBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QSignalBlocker>
#include <QVBoxLayout>
#include <cstring>

#include "dialogkit.h"
#include "reservedids.h"

namespace zeldesk {

using namespace dialogkit;

namespace {

// Turns "no limit" (0 or less) into 32767, the usual maximum length of a QLineEdit. Without it, a
// field whose type is not in the list, with maxWidth_ 0, would have value boxes that take no text.
int lengthLimit(int n) { return n > 0 ? n : 32767; }

// These texts are compared literally in applyType() and the checks, and are written to szType, so
// a changed spelling must change everywhere. The first entry is the type a new field starts with.
const char *const kFieldTypes[] = {"STRING", "ALPHA", "ALNUM", "DIGIT", "INTEGER", "DATE"};

}  // namespace

// --- Field dialog -----------------------------------------------------------

// The dialog is built in steps: the boxes, their places, then (with the type
// list filled before the slots connect, so that filling it changes nothing)
// the key rules and byte limits each box keeps while open.
FieldDef::FieldDef(Definition &def, const DesignerServices &services, QWidget *mainWindow)
    : QDialog(mainWindow), def_(def), services_(services) {
    setUpDialog(this, "FieldDef", "Field Definition");
    createBoxes();
    layOut();

    // Load: the type list, centred on the main window.
    for (const char *t : kFieldTypes) FieldType->addItem(t);
    // Finds the on_<name>_<signal> slots through the object names of the child widgets, so every
    // box must exist and be named by now.
    QMetaObject::connectSlotsByName(this);

    installKeyRules();

    // Every box counts its limit in Shift-JIS bytes; the type rules change
    // the limits later, and hide labels without moving anything.
    for (QLineEdit *box : {FieldName, ArraySize, Comment, ColumnWidth, RangeFrom, RangeTo, InitialValue})
        limitBytes(box, box->maxLength());
    keepPlaceWhenHidden(WidthLabel);
    keepPlaceWhenHidden(RangeLabel1);
    // The size is measured once and then fixed, so the two labels must already be set to keep
    // their place.
    adjustSize();
    setFixedSize(size());
    centreOver(this, mainWindow);
}

void FieldDef::createBoxes() {
    FieldName = lineEdit(this, "FieldName", 15);
    ArraySize = lineEdit(this, "ArraySize", 2);
    // The box called Comment stands beside the label "Field Name" and holds the field's name;
    // FieldName holds the ID. Their limits, 59 and 15, are the lengths store() cuts the two texts
    // to.
    Comment = lineEdit(this, "Comment", 59);
    FieldType = new QComboBox(this);
    FieldType->setObjectName("FieldType");
    ColumnWidth = lineEdit(this, "ColumnWidth", 4);
    WidthLabel = new QLabel("Number of Digits", this);
    WidthLabel->setObjectName("WidthLabel");
    RangeLabel1 = new QLabel("Allowable Data Range", this);
    RangeLabel1->setObjectName("RangeLabel1");
    RangeFrom = lineEdit(this, "RangeFrom", 15);
    RangeTo = lineEdit(this, "RangeTo", 15);
    ArrayIndex = new QComboBox(this);
    ArrayIndex->setObjectName("ArrayIndex");
    InitialValue = lineEdit(this, "InitialValue", 1023);
    C_OK = button(this, "C_OK", "OK");
    C_CANCEL = button(this, "C_CANCEL", "Cancel");
    C_HELP = button(this, "C_HELP", "Help");
}

void FieldDef::layOut() {
    auto *grid = new QGridLayout;
    grid->addWidget(new QLabel("Field ID", this), 0, 0);
    grid->addWidget(FieldName, 0, 1);
    grid->addWidget(new QLabel("Array Size", this), 0, 2);
    grid->addWidget(ArraySize, 0, 3);
    grid->addWidget(new QLabel("Field Name", this), 1, 0);
    grid->addWidget(Comment, 1, 1, 1, 3);
    grid->addWidget(new QLabel("Field Type", this), 2, 0);
    grid->addWidget(FieldType, 2, 1);
    grid->addWidget(WidthLabel, 2, 2);
    grid->addWidget(ColumnWidth, 2, 3);
    grid->addWidget(RangeLabel1, 3, 0);
    auto *range = new QHBoxLayout;
    range->addWidget(RangeFrom);
    range->addWidget(new QLabel("-", this));
    range->addWidget(RangeTo);
    grid->addLayout(range, 3, 1, 1, 3);
    grid->addWidget(new QLabel("Initial Value", this), 4, 0);
    grid->addWidget(ArrayIndex, 4, 1);
    grid->addWidget(InitialValue, 4, 2, 1, 2);
    auto *top = new QVBoxLayout(this);
    top->addLayout(grid);
    top->addLayout(buttonRow({}, {C_OK, C_CANCEL, C_HELP}));
}

// What each box takes while typing, and what leaving it (or Enter) stores.
void FieldDef::installKeyRules() {
    // A typed blank is dropped with a beep because an ID may not contain one. A pasted blank does
    // not pass through here and is found in boxesAccepted().
    new EditHooks(FieldName, [](QChar c) {
        if (c != ' ') return true;
        QApplication::beep();
        return false;
    });
    new EditHooks(
        ArraySize,
        [this](QChar c) {
            if (c == '\b') return true;
            // Enter applies the size just as leaving the box does, and is then dropped so that it
            // goes no further.
            if (c == '\r') {
                arraySizeLeft();
                return false;
            }
            if (!isAsciiDigit(c)) return false;
            // Tests the text as it would stand after the key: "9" followed by 9 gives 99 and is
            // taken, while 0 in an empty box gives 0 and is refused.
            long long v = leadingNumber(textAfterKey(ArraySize, c));
            if (v >= 1 && v <= 99) return true;
            QApplication::beep();
            return false;
        },
        [this] { arraySizeLeft(); });
    new EditHooks(
        ColumnWidth,
        [this](QChar c) {
            if (c == '\b') return true;
            // Enter is no digit either, so it is dropped here without applying the width; that
            // happens when the box is left.
            if (!isAsciiDigit(c)) return false;
            long long v = leadingNumber(textAfterKey(ColumnWidth, c));
            // maxWidth_ follows the type. With INTEGER it is 9, so "1" followed by 0 would give 10
            // and is refused; with STRING the same keys are accepted.
            if (v >= 1 && v <= maxWidth_) return true;
            QApplication::beep();
            return false;
        },
        [this] { columnWidthLeft(); });
    for (QLineEdit *box : {RangeFrom, RangeTo})
        new EditHooks(
            box,
            [this, box](QChar c) {
                if (c == '\r') {
                    rangeLeft(box);
                    return false;
                }
                return valueKey(box, c);
            },
            [this, box] { rangeLeft(box); });
    new EditHooks(
        InitialValue,
        [this](QChar c) {
            if (c == '\r') {
                StoreSlotValue();
                return false;
            }
            return valueKey(InitialValue, c);
        },
        [this] { StoreSlotValue(); });
}

// A blank width is passed on as 0, which the INTEGER rules take as nine digits.
bool FieldDef::valueKey(QLineEdit *box, QChar c) {
    return valueKeyAccepted(currentType(), static_cast<int>(leadingNumber(ColumnWidth->text())), box, c);
}

// Empty when no type is selected, as after loading a record whose type is not in the list. The
// callers must cope with that: applyType() then sets no width limit and writeField() leaves the
// stored type alone.
std::string FieldDef::currentType() const {
    int i = FieldType->currentIndex();
    return i >= 0 ? FieldType->itemText(i).toStdString() : std::string();
}

int FieldDef::showModal() {
    activate();
    centreOver(this, parentWidget());
    // Returns once the dialog is hidden, which both store() and Cancel do. DialogRC is then 1
    // after a successful store and otherwise still the 2 set by activate().
    exec();
    return def_.DialogRC;
}

// Loads the dialog from the record at FIndex; an index without a record means a new field.
// DialogRC is set to 2 first, so every way out other than store() counts as cancelled.
void FieldDef::activate() {
    def_.DialogRC = 2;
    // With signals blocked, setting the type does not run applyType(). It is called by hand below,
    // at the point where its clearing does no harm and also when the index happens not to change.
    QSignalBlocker blockType(FieldType), blockSlots(ArrayIndex);
    const FmdFieldDef *f = def_.FieldDefs.get(def_.FIndex);
    if (!f) {
        ++def_.FieldCount;
        FieldName->clear();
        Comment->clear();
        // slotValues_ must have slotCount_ entries throughout; the loops over the slots index it
        // without a further check.
        slotCount_ = 1;
        slotValues_.assign(1, QString());
        ArraySize->setText("1");
        FieldType->setCurrentIndex(0);
        applyType();
        ColumnWidth->clear();
        RangeFrom->clear();
        RangeTo->clear();
        InitialValue->clear();
        rebuildSlotList();
    } else {
        FieldName->setText(shown(f->szFieldName));
        Comment->setText(shown(f->szComment));
        ColumnWidth->setText(f->sWidth == 0 ? QString() : QString::number(f->sWidth));
        // A size outside 1..99 in a file is taken as the nearest allowed.
        slotCount_ = f->sArraySize < 1 ? 1 : f->sArraySize > 99 ? 99 : f->sArraySize;
        slotValues_.assign(static_cast<std::size_t>(slotCount_), QString());
        // applyType() empties the range boxes and all slots, so these are filled after it. Setting
        // them earlier would lose the stored values.
        FieldType->setCurrentIndex(FieldType->findText(QString::fromStdString(fieldText(f->szType))));
        applyType();
        const bool date = currentType() == "DATE";
        // The width is handed over separately because the array has become a pointer here and no
        // longer carries its size.
        auto range = [&](QLineEdit *box, const char *stored, std::size_t width) {
            QString v = fromSjis(fieldText(stored, width));
            box->setText(date && !v.isEmpty() ? ToSlashedDate(v) : v);
        };
        range(RangeFrom, f->szFromValue, sizeof f->szFromValue);
        range(RangeTo, f->szToValue, sizeof f->szToValue);
        const std::string id = trimmedOf(FieldName->text());
        for (int s = 1; s <= slotCount_; ++s) {
            // Initial values belong to a field by its ID and slot number, not by record position.
            // A record with sArrayIndex 3 fills slotValues_[2]; the first match counts, and a slot
            // without a record stays blank.
            for (const FmdFieldInitialValue &v : def_.FieldInitialValues) {
                if (v.sArrayIndex == s && fieldText(v.szFieldName) == id) {
                    slotValues_[static_cast<std::size_t>(s - 1)] = fromSjis(fieldText(v.szValue));
                    break;
                }
            }
        }
        ArraySize->setText(QString::number(slotCount_));
        rebuildSlotList();
    }
    // From here on, leaving a box stores its content. Before this, focus changes must not touch
    // the half-loaded state.
    open_ = true;
    updateOk();
}

// Adapts the boxes to the chosen type and discards the range and all initial values, since text
// entered for one type may break the rules of the next.
void FieldDef::applyType() {
    const std::string t = currentType();
    const bool text = t == "STRING" || t == "ALPHA" || t == "ALNUM" || t == "DIGIT";
    if (text) {
        maxWidth_ = 1023;
    } else if (t == "INTEGER") {
        maxWidth_ = 9;
    } else if (t == "DATE") {
        // The length of "yyyy/mm/dd".
        maxWidth_ = 10;
    } else {
        maxWidth_ = 0;
    }
    if (t == "DATE") {
        ColumnWidth->setEnabled(false);
        ColumnWidth->clear();
        WidthLabel->setVisible(false);
    } else {
        ColumnWidth->setEnabled(true);
        ColumnWidth->setMaxLength(t == "INTEGER" ? 2 : 4);
        WidthLabel->setVisible(true);
    }
    long long w = leadingNumber(ColumnWidth->text());
    // Drops a width the new type cannot have: going from STRING to INTEGER clears 20 but keeps 5.
    // A blank width reads as 0 and simply stays blank.
    if (w > maxWidth_ || w < 1) ColumnWidth->clear();
    const bool range = t == "INTEGER" || t == "DATE";
    RangeLabel1->setVisible(range);
    RangeFrom->setEnabled(range);
    RangeTo->setEnabled(range);
    for (QLineEdit *box : {RangeFrom, RangeTo, InitialValue}) {
        box->setMaxLength(lengthLimit(maxWidth_));
        box->clear();
    }
    for (QString &s : slotValues_) s.clear();
    // The value box was just cleared along with the slots, so going back to slot 1 needs no signal
    // to refresh it.
    if (ArrayIndex->currentIndex() >= 0) {
        QSignalBlocker b(ArrayIndex);
        ArrayIndex->setCurrentIndex(0);
    }
    // Replaces the type's general limit set above by the one that follows from a width still in
    // the box.
    ApplyWidthLimits();
}

// Sets how long a value may be: the entered width, or the type's maximum when it is blank. INTEGER
// gets one more for the minus sign, so width 5 allows the six characters of "-99999" and a blank
// width allows 10.
void FieldDef::ApplyWidthLimits() {
    const bool blank = ColumnWidth->text().trimmed().isEmpty();
    int n = blank ? maxWidth_ : static_cast<int>(leadingNumber(ColumnWidth->text()));
    if (currentType() == "INTEGER") ++n;
    for (QLineEdit *box : {RangeFrom, RangeTo, InitialValue}) box->setMaxLength(lengthLimit(n));
}

// Fills the slot list to match slotCount_ and shows slot 1. A field with a single value has an
// empty, disabled list. Signals are blocked so that the slot is shown once, by the explicit call
// at the end.
void FieldDef::rebuildSlotList() {
    QSignalBlocker b(ArrayIndex);
    ArrayIndex->clear();
    if (slotCount_ > 1) {
        for (int s = 1; s <= slotCount_; ++s) ArrayIndex->addItem(QString::number(s));
        ArrayIndex->setEnabled(true);
        ArrayIndex->setCurrentIndex(0);
    } else {
        ArrayIndex->setEnabled(false);
    }
    showSlot(1);
}

// Slots count from 1. A field with one value has no list entry to select, so it is always slot 1;
// an array with nothing selected gives 0, which showSlot() and StoreSlotValue() ignore.
int FieldDef::selectedSlot() const {
    if (slotCount_ <= 1) return 1;
    int i = ArrayIndex->currentIndex();
    return i >= 0 && i < slotCount_ ? i + 1 : 0;
}

void FieldDef::showSlot(int slot) {
    if (slot < 1 || slot > static_cast<int>(slotValues_.size())) return;
    const QString &v = slotValues_[static_cast<std::size_t>(slot - 1)];
    // A date slot may hold plain digits from the record or slashed text typed by the user;
    // ToSlashedDate() takes both.
    InitialValue->setText(currentType() == "DATE" && !v.isEmpty() ? ToSlashedDate(v) : v);
}

// Copies the box into the selected slot. Moving the focus to the slot list runs this first, so the
// text goes to the slot it was typed for. INTEGER text is reduced to its number, so "007" becomes
// "7" in both places.
void FieldDef::StoreSlotValue() {
    if (!open_) return;
    int s = selectedSlot();
    if (s < 1 || s > static_cast<int>(slotValues_.size())) return;
    QString v = InitialValue->text();
    // An empty box stays empty: it means no initial value.
    if (currentType() == "INTEGER" && !v.trimmed().isEmpty()) {
        v = QString::number(leadingNumber(v));
        InitialValue->setText(v);
    }
    slotValues_[static_cast<std::size_t>(s - 1)] = v;
}

void FieldDef::rangeLeft(QLineEdit *box) {
    if (!open_ || currentType() != "INTEGER") return;
    box->setText(QString::number(leadingNumber(box->text())));
}

// Cancel discards the entries, so a bad size or width must not hold the user up with a message on
// the way to that button.
bool FieldDef::leavingForCancel() const { return QApplication::focusWidget() == C_CANCEL; }

void FieldDef::arraySizeLeft() {
    if (!open_ || leavingForCancel()) return;
    const QString t = ArraySize->text().trimmed();
    bool digits = !t.isEmpty();
    // leadingNumber() would read "12x" as 12, so all characters must be digits before the number
    // counts; otherwise it is taken as 0 and refused.
    for (QChar c : t) digits = digits && isAsciiDigit(c);
    long long v = digits ? leadingNumber(t) : 0;
    if (v < 1 || v > 99) {
        dialogkit::refuse(services_, "Field Definition",
                          "ZEL6524 A value from 1 to 99 can be specified as the size of an array.");
        // slotCount_ and the slots are left as they are; the 1 takes effect when the box is left
        // again.
        ArraySize->setText("1");
        ArraySize->setFocus();
        return;
    }
    // Rebuilding would jump back to slot 1, so an unchanged size leaves the list and the selection
    // alone.
    if (v == slotCount_) return;
    slotCount_ = static_cast<int>(v);
    // Going from 5 to 3 drops the values of slots 4 and 5; growing keeps the present values and
    // adds blank slots.
    slotValues_.resize(static_cast<std::size_t>(slotCount_));
    rebuildSlotList();
}

// False means a width was refused, and OK must then stop. A blank width is accepted for every type
// and is stored as 0.
bool FieldDef::columnWidthLeft() {
    if (!open_ || leavingForCancel()) return true;
    const QString t = ColumnWidth->text().trimmed();
    if (t.isEmpty()) return true;
    const std::string type = currentType();
    long long v = leadingNumber(t);
    const char *msg = nullptr;
    if (type == "INTEGER" && (v < 1 || v > 9))
        msg = "ZEL6525 A value from 1 to 9 can be specified as the size of a numeric field.";
    else if ((type == "STRING" || type == "ALPHA" || type == "ALNUM" || type == "DIGIT") && (v < 1 || v > 1023))
        msg = "ZEL6526 A value from 1 to 1023 can be specified as the size of a character field.";
    if (msg) {
        dialogkit::refuse(services_, "Field Definition", msg);
        ColumnWidth->clear();
        ColumnWidth->setFocus();
        return false;
    }
    ApplyWidthLimits();
    return true;
}

void FieldDef::on_FieldType_currentIndexChanged(int) { applyType(); }

void FieldDef::on_ArrayIndex_currentIndexChanged(int) { showSlot(selectedSlot()); }

// Asks only that the three boxes are not blank; whether their content is valid is decided when OK
// is pressed.
void FieldDef::updateOk() {
    C_OK->setEnabled(!FieldName->text().trimmed().isEmpty() && !ArraySize->text().trimmed().isEmpty() &&
                     !Comment->text().trimmed().isEmpty());
}

void FieldDef::on_FieldName_textChanged(const QString &) { updateOk(); }
void FieldDef::on_Comment_textChanged(const QString &) { updateOk(); }
void FieldDef::on_ArraySize_textChanged(const QString &) { updateOk(); }

// This member hides the function of the same name in dialogkit, hence the qualified call. The
// focus moves after the message has been answered; null leaves that to the caller, as when
// showRefusedSlot() follows.
void FieldDef::refuse(const std::string &title, const std::string &text, QWidget *focus) {
    dialogkit::refuse(services_, title, text);
    if (focus) focus->setFocus();
}

// Enter on OK can come while a box still holds what its focus loss would
// store; store it first, as leaving the box would.
void FieldDef::commitPendingEdits(bool &ok) {
    // When OK was clicked the focus has usually moved to the button and the box has stored its
    // text already. When Enter triggered it, the focus is still in the box.
    QWidget *f = focusWidget();
    if (f == RangeFrom || f == RangeTo) rangeLeft(static_cast<QLineEdit *>(f));
    if (f == InitialValue) StoreSlotValue();
    if (f == ColumnWidth && !columnWidthLeft()) ok = false;
    // A size that differs from slotCount_ has not been applied yet, whatever has the focus. With
    // "3" in the box and one slot, the slots grow to 3 here, before they are checked; if the two
    // still differ afterwards, OK stops.
    if (f == ArraySize || leadingNumber(ArraySize->text()) != slotCount_) {
        arraySizeLeft();
        if (leadingNumber(ArraySize->text()) != slotCount_) ok = false;
    }
}

void FieldDef::on_C_OK_clicked() {
    bool ok = true;
    commitPendingEdits(ok);
    if (ok && boxesAccepted()) store();
}

// Every box by the rules its key filter applies while typing, for what a
// paste or a stored record brought in.
bool FieldDef::boxesAccepted() {
    const std::string caption = "Field Definition";
    // Blanks around the ID go when it is stored; none may stand inside.
    const bool innerBlank = FieldName->text().trimmed().contains(' ');
    if (innerBlank || refuseBoxText(services_, caption, FieldName)) {
        // refuseBoxText() shows its own message, so only the inner blank needs one here.
        if (innerBlank) refuse(caption, kBadCharacters, FieldName);
        return false;
    }
    // The digit check comes before columnWidthLeft(), which reads just the leading number. For a
    // width that is given, that call also renews the length limit the slots are compared with
    // below.
    if (refuseBoxText(services_, caption, Comment) || refuseBoxText(services_, caption, ColumnWidth, isAsciiDigit) ||
        !columnWidthLeft())
        return false;
    const std::string type = currentType();
    const int width = static_cast<int>(leadingNumber(ColumnWidth->text()));
    if (type == "INTEGER")
        for (QLineEdit *box : {RangeFrom, RangeTo})
            if (!valueTextAccepted(type, width, box->text().trimmed())) {
                refuse(caption, "ZEL6513 Incorrect values are specified in the allowable range field.", box);
                return false;
            }
    // Dates are read whole by the checks of store.
    if (type == "DATE") return true;
    // Goes through the stored slots rather than the box, which shows one of them. Slots out of
    // view were not cut when the limit shrank, so their byte length is compared here.
    for (int s = 1; s <= slotCount_; ++s) {
        const QString v = slotValues_[static_cast<std::size_t>(s - 1)];
        const char *msg = nullptr;
        if (!storable(v)) msg = kBadCharacters;
        else if (!valueTextAccepted(type, width, v.trimmed()))
            msg = type == "INTEGER" ? "ZEL6514 The initial value exceeds the allowable range." : kBadCharacters;
        else if (static_cast<int>(bytesOf(v).size()) > InitialValue->maxLength()) msg = kTooLong;
        if (!msg) continue;
        refuse(caption, msg, nullptr);
        showRefusedSlot(s);
        return false;
    }
    return true;
}

// Shows initial value slot s in its box, for a refusal of its value.
void FieldDef::showRefusedSlot(int s) {
    // Selecting the entry makes its slot handler put the value into the box. If it is already
    // selected no signal comes, and the box shows that slot as it is.
    if (slotCount_ > 1) ArrayIndex->setCurrentIndex(s - 1);
    InitialValue->setFocus();
}

// OK after the box checks.  Every check comes before any change, so that a
// refusal leaves the definition as it was: the ID is not reserved, the range
// and the initial values fit the type, and ID and name are unique.  Then the
// field record is written (a new one, or the open one with its references
// renamed) and its initial values replace the old ones.
bool FieldDef::store() {
    // Both texts are trimmed and cut before the checks, so that uniqueness is tested on what will
    // be stored.
    const std::string id(sjisCut(trimmedOf(FieldName->text()), 15));
    const std::string name(sjisCut(trimmedOf(Comment->text()), 59));
    const std::string type = currentType();
    DateRange dates;
    // rangeAccepted() also fills dates, which writeField() needs below; it stays empty for types
    // other than DATE.
    if (!idAvailable(id) || !rangeAccepted(type, dates) || !namesUnique(id, name)) return false;

    const int16_t k = takeFieldRecord(id);
    writeField(def_.FieldDefs(k), id, name, type, dates);
    def_.FieldDefs(k).sNumValue = writeInitialValues(id, type);

    def_.NeedToSave = def_.NeedToRegist = True;
    def_.DialogRC = 1;
    // Cleared before hiding, because hiding takes the focus from a box and its leave handler must
    // no longer act.
    open_ = false;
    hide();
    return true;
}

bool FieldDef::idAvailable(const std::string &id) {
    if (IsReservedFieldID(id) == 0) return true;
    refuse(
        fieldText(def_.DefinitionHeader.szTitle),
        "ZEL6551 The field ID " + id + " is unavailable because it is a reserved word.  Use another character string.",
        nullptr);
    return false;
}

// The text types have no range, so there is nothing to check for them.
bool FieldDef::rangeAccepted(const std::string &type, DateRange &dates) {
    if (type == "DATE") return datesAccepted(dates);
    if (type == "INTEGER") return numbersAccepted();
    return true;
}

// Both ends and every initial value must read as dates; a value must lie
// within the ends given.  dates gets the ends.
bool FieldDef::datesAccepted(DateRange &dates) {
    const std::string caption = "Field Definition";
    const QString fromText = RangeFrom->text().trimmed(), toText = RangeTo->text().trimmed();
    // The assignment inside the condition keeps the parsed end; an empty result means the text is
    // no date. "20240305" is read as "2024/03/05". A blank end leaves dates.from empty, which
    // means no lower limit.
    if (!fromText.isEmpty() && !(dates.from = parseDate(ToSlashedDate(fromText)))) {
        refuse(caption, "ZEL6512 This is an unrecognizable date format.", RangeFrom);
        return false;
    }
    if (!toText.isEmpty() && !(dates.to = parseDate(ToSlashedDate(toText)))) {
        refuse(caption, "ZEL6512 This is an unrecognizable date format.", RangeTo);
        return false;
    }
    for (int s = 1; s <= slotCount_; ++s) {
        const QString v = slotValues_[static_cast<std::size_t>(s - 1)].trimmed();
        if (v.isEmpty()) continue;
        std::optional<QDate> d = parseDate(ToSlashedDate(v));
        // Both ends are inclusive: a value on the same day as an end is accepted.
        const char *msg = !d ? "ZEL6512 This is an unrecognizable date format."
                          : (dates.from && *d < *dates.from) || (dates.to && *d > *dates.to)
                              ? "ZEL6514 The initial value exceeds the allowable range."
                              : nullptr;
        if (msg) {
            refuse(caption, msg, nullptr);
            showRefusedSlot(s);
            return false;
        }
    }
    return true;
}

// The ends, when both are given, in order; every initial value within them.
bool FieldDef::numbersAccepted() {
    const std::string caption = "Field Definition";
    const QString fromText = RangeFrom->text().trimmed(), toText = RangeTo->text().trimmed();
    // A blank end reads as 0 here, so the tests below look at the text as well. With a blank lower
    // end and an upper end of 10, the value -5 is accepted although from is 0.
    const long long from = leadingNumber(fromText), to = leadingNumber(toText);
    if (!fromText.isEmpty() && !toText.isEmpty() && from > to) {
        refuse(caption, "ZEL6513 Incorrect values are specified in the allowable range field.", RangeFrom);
        return false;
    }
    for (int s = 1; s <= slotCount_; ++s) {
        const QString v = slotValues_[static_cast<std::size_t>(s - 1)].trimmed();
        if (v.isEmpty()) continue;
        long long n = leadingNumber(v);
        if ((!fromText.isEmpty() && n < from) || (!toText.isEmpty() && n > to)) {
            refuse(caption, "ZEL6514 The initial value exceeds the allowable range.", nullptr);
            showRefusedSlot(s);
            return false;
        }
    }
    return true;
}

// No other field has this ID or this name.
bool FieldDef::namesUnique(const std::string &id, const std::string &name) {
    const bool isNew = !def_.FieldDefs.valid(def_.FIndex);
    for (int i = 1; i <= def_.FieldDefs.count(); ++i) {
        // The open field must not count as its own duplicate, or it could not be saved with its ID
        // unchanged.
        if (!isNew && i == def_.FIndex) continue;
        const FmdFieldDef &o = def_.FieldDefs(i);
        if (fieldText(o.szFieldName) == id || fieldText(o.szComment) == name) {
            services_.messages->messageBox("Field Definition", "ZEL6504 A duplicate name is specified.", MsgButtons::Ok,
                                           MsgIcon::Question);
            return false;
        }
    }
    return true;
}

// The record OK writes: a new one at the end, or the open field's, whose old
// ID its references then change to id.  Its initial values go either way.
int16_t FieldDef::takeFieldRecord(const std::string &id) {
    const bool isNew = !def_.FieldDefs.valid(def_.FIndex);
    int16_t k;
    if (isNew) {
        def_.AddFieldRecord();
        // Records count from 1, so after the append the count is the new record's number.
        k = def_.FieldDefs.count();
        def_.FieldDefs(k).sNumValue = 0;
    } else {
        k = def_.FIndex;
    }
    // These calls need the record as it was: the old ID is read from it for the renaming, and
    // writeField() overwrites it right afterwards.
    def_.DeleteInitialValueRecords(k);
    if (!isNew) def_.RenameFieldReferences(fieldText(def_.FieldDefs(k).szFieldName), id);
    return k;
}

void FieldDef::writeField(FmdFieldDef &f, const std::string &id, const std::string &name, const std::string &type,
                          const DateRange &dates) {
    putText(f.szFieldName, id);
    putText(f.szComment, name);
    f.sArraySize = static_cast<int16_t>(slotCount_);
    // With no type selected, the record keeps the type it had.
    if (!type.empty()) putText(f.szType, type);
    if (type == "INTEGER") {
        putText(f.szFromValue, toSjis(RangeFrom->text()));
        putText(f.szToValue, toSjis(RangeTo->text()));
    } else if (type == "DATE") {
        putText(f.szFromValue, dates.from ? storedDate(*dates.from, "000000") : std::string());
        // The upper end is stored as the last second of its day, so the whole day belongs to the
        // range: 2024/03/31 becomes "20240331235959".
        putText(f.szToValue, dates.to ? storedDate(*dates.to, "235959") : std::string());
    }
    // A blank box is stored as 0, which activate() shows as blank again.
    f.sWidth = static_cast<int16_t>(leadingNumber(ColumnWidth->text()));
}

// One record per slot that holds a value; returns how many.
int16_t FieldDef::writeInitialValues(const std::string &id, const std::string &type) {
    int16_t n = 0;
    for (int s = 1; s <= slotCount_; ++s) {
        const QString v = slotValues_[static_cast<std::size_t>(s - 1)];
        // Blank slots get no record, but the others keep their slot number: values in slots 1 and
        // 3 give two records with indexes 1 and 3, and the result is 2.
        if (v.trimmed().isEmpty()) continue;
        FmdFieldInitialValue rec;
        std::memset(&rec, 0, sizeof rec);
        putText(rec.szFieldName, id);
        rec.sArrayIndex = static_cast<int16_t>(s);
        // The parsed date is used without a test. This relies on datesAccepted() having read the
        // same slots successfully, so writing must not happen without that check.
        putText(rec.szValue, type == "DATE" ? storedDate(*parseDate(ToSlashedDate(v.trimmed())), "000000") : toSjis(v));
        def_.AppendRecord(def_.FieldInitialValues, rec);
        ++n;
    }
    return n;
}

void FieldDef::on_C_CANCEL_clicked() {
    // Cleared first, so that the focus loss caused by hiding neither stores a value nor shows a
    // message for entries being thrown away.
    open_ = false;
    slotValues_.clear();
    hide();
}

// Escape and the window's close button arrive here, and so end the dialog in the same way as
// Cancel.
void FieldDef::reject() { on_C_CANCEL_clicked(); }

void FieldDef::on_C_HELP_clicked() { helpAt(services_, kHelpContext); }

void FieldDef::keyPressEvent(QKeyEvent *e) {
    // Keys other than F1 go on to QDialog, which handles Enter and Escape.
    if (!helpKey(e, services_, kHelpContext)) QDialog::keyPressEvent(e);
}

// --- Field list -------------------------------------------------------------

FieldDefList::FieldDefList(Definition &def, const DesignerServices &services, QWidget *mainWindow,
                           std::function<void(int16_t)> drawRoutes)
    : QDialog(mainWindow), def_(def), services_(services), drawRoutes_(std::move(drawRoutes)) {
    setUpDialog(this, "FieldDefList", "Field List");

    FieldList = new QListWidget(this);
    FieldList->setObjectName("FieldList");
    FieldList->setFont(terminalFont());
    FieldList->setMinimumSize(420, 240);
    C_UPDATE = button(this, "C_UPDATE", "Change");
    C_ADD = button(this, "C_ADD", "Add");
    C_DELETE = button(this, "C_DELETE", "Delete");
    C_CLOSE = button(this, "C_CLOSE", "Close");

    auto *side = new QVBoxLayout;
    for (QPushButton *b : {C_UPDATE, C_ADD, C_DELETE, C_CLOSE}) side->addWidget(b);
    side->addStretch();
    auto *top = new QHBoxLayout(this);
    top->addWidget(FieldList);
    top->addLayout(side);

    // One dialog serves every add and change. Its parent is the main window, not this list, so it
    // is centred there and Qt deletes it with that window.
    field_ = new FieldDef(def, services, mainWindow);
    QMetaObject::connectSlotsByName(this);
    adjustSize();
    centreOver(this, mainWindow);
}

std::string FieldDefList::rowText(const FmdFieldDef &f) {
    std::string id = fieldText(f.szFieldName);
    if (f.sArraySize > 1) id += "[" + std::to_string(f.sArraySize) + "]";
    // 19 columns hold the longest ID of 15 bytes plus "[99]", so the names line up.
    return padded(id, 19) + " " + fieldText(f.szComment);
}

int FieldDefList::showModal() {
    activate();
    centreOver(this, parentWidget());
    exec();
    return def_.DialogRC;
}

void FieldDefList::setButtons(bool enabled) {
    C_UPDATE->setEnabled(enabled);
    C_DELETE->setEnabled(enabled);
}

// Rows follow the records in order, row 0 being record 1; change and delete turn a row into a
// record number on that basis. The buttons go off first because the cleared list has no selection
// and its signals are blocked.
void FieldDefList::RefreshFieldList() {
    setButtons(false);
    QSignalBlocker b(FieldList);
    FieldList->clear();
    for (const FmdFieldDef &f : def_.FieldDefs) FieldList->addItem(fromSjis(rowText(f)));
}

void FieldDefList::activate() {
    RefreshFieldList();
    // A positive FIndex selects its row, -1 selects the last row, where an added field stands, and
    // 0 selects nothing.
    int row = -1;
    if (def_.FIndex > 0 && def_.FIndex <= FieldList->count()) row = def_.FIndex - 1;
    else if (def_.FIndex == -1) row = FieldList->count() - 1;
    if (row >= 0) FieldList->setCurrentRow(row);
    on_FieldList_itemSelectionChanged();
}

void FieldDefList::on_FieldList_itemSelectionChanged() { setButtons(!FieldList->selectedItems().isEmpty()); }

void FieldDefList::on_C_ADD_clicked() {
    def_.FIndex = -1;
    if (field_->showModal() == 1) {
        const FmdFieldDef &f = def_.FieldDefs(def_.FieldDefs.count());
        FieldList->addItem(fromSjis(padded(fieldText(f.szFieldName), 15) + " " + fieldText(f.szComment)));
        FieldList->setCurrentRow(FieldList->count() - 1);
    }
    // Rebuilds the list from the records, which also replaces the row just added, and updates the
    // buttons.
    activate();
}

void FieldDefList::on_C_UPDATE_clicked() {
    int row = FieldList->currentRow();
    // A list can have a current row that is not selected, so both are tested.
    if (row < 0 || FieldList->selectedItems().isEmpty()) return;
    def_.FIndex = static_cast<int16_t>(row + 1);
    field_->showModal();
    FieldList->setCurrentRow(def_.FIndex - 1);
    activate();
}

void FieldDefList::on_FieldList_itemDoubleClicked(QListWidgetItem *) { on_C_UPDATE_clicked(); }

// Deletes the selected field with everything that refers to it. The refusals and the question come
// before the first change, so stopping there leaves the definition untouched.
void FieldDefList::on_C_DELETE_clicked() {
    int row = FieldList->currentRow();
    if (row < 0 || FieldList->selectedItems().isEmpty()) return;
    const int16_t fi = static_cast<int16_t>(row + 1);
    if (!def_.FieldDefs.valid(fi)) return;
    // A copy, because the ID is needed while references are being removed and the record itself
    // goes at the end.
    const std::string id = fieldText(def_.FieldDefs(fi).szFieldName);
    MessageBoxService &mb = *services_.messages;

    for (const FmdTenkiFld &t : def_.TenkiFields) {
        if (fieldText(t.szSourceKind) == "F" && fieldText(t.szSource) == id) {
            dialogkit::refuse(services_, "Field List",
                              "ZEL6567 This filed cannot be deleted. Because this is destination field of form post.");
            return;
        }
    }
    for (const FmdAutoAction &a : def_.AutoActions) {
        if (a.sTimeUnit == 3 && fieldText(a.szFieldName) == id) {
            // The person may not be found; the message then simply carries no name.
            const FmdPersonDef *p = def_.PersonDefs.get(def_.FindPerson(fieldText(a.szPersonName)));
            mb.messageBox("Delete",
                          "ZEL6585 cannot delete the selected field. Because it is thr object of automatic action at "
                          "the other node " +
                              (p ? fieldText(p->szComment) : std::string()) + ".",
                          MsgButtons::Ok, MsgIcon::Information);
            return;
        }
    }
    auto testsField = [&](const FmdConditionDef &c) { return fieldText(c.szTargetField) == id; };
    bool conditions = false;
    for (const FmdConditionDef &c : def_.ConditionDefs) conditions = conditions || testsField(c);
    // Asked only when a condition tests the field; entries in the mandatory and optional lists go
    // without a question. Any answer but Yes ends the deletion.
    if (conditions &&
        mb.messageBox("Delete Field",
                      "ZEL6521 Any conditional expression containing this field will also be deleted.  Do you wish "
                      "to delete them?",
                      MsgButtons::YesNo, MsgIcon::Question) != MsgAnswer::Yes)
        return;

    // Each removal closes the array up; scan again from the first entry.
    for (bool mandatory : {true, false}) {
        RecordArray<FmdFieldRef> &refs = mandatory ? def_.MandatoryFields : def_.OptionalFields;
        for (int j = 1; j <= refs.count();) {
            if (fieldText(refs(j).szFieldName) != id) {
                ++j;
                continue;
            }
            if (mandatory) def_.DeleteMandatoryFieldRecord(j);
            else def_.DeleteOptionalFieldRecord(j);
            j = 1;
        }
    }

    for (bool again = true; again;) {
        again = false;
        for (int j = 1; j <= def_.ConditionDefs.count(); ++j) {
            if (!testsField(def_.ConditionDefs(j))) continue;
            // Routes refer to a condition by its name in szEvent, so the name is copied before the
            // record is deleted.
            const std::string cond = fieldText(def_.ConditionDefs(j).szConditionName);
            for (int r = 1; r <= def_.ControlDefs.count(); ++r) {
                FmdControlDef &route = def_.ControlDefs(r);
                if (fieldText(route.szEvent) != cond) continue;
                // The route itself stays and just loses its condition; it is redrawn to show that,
                // if a drawing function was given.
                setField(route.szEvent, "");
                if (drawRoutes_) drawRoutes_(r);
            }
            def_.DeleteConditionRecord(j);
            // Deleting shifts the numbers of the later conditions, so the scan stops and starts
            // over until a pass finds none.
            again = true;
            break;
        }
    }

    def_.ClearHeaderFieldReferences(id);
    // Must come before the field record goes: afterwards fi would stand for the following field,
    // or for none.
    def_.DeleteInitialValueRecords(fi);
    def_.DeleteFieldRecord(fi);
    RefreshFieldList();
    def_.NeedToSave = def_.NeedToRegist = True;
}

void FieldDefList::on_C_CLOSE_clicked() {
    // With 0, the next opening of the list starts without a selected row.
    def_.FIndex = 0;
    hide();
}

void FieldDefList::reject() { on_C_CLOSE_clicked(); }

}  // namespace zeldesk
