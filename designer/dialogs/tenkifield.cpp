/*
 * Pairs a source, either a field of this form or a typed constant, with a field of the destination
 * form, and lets OK through only when type, size and range fit. The destination's fields come from
 * the server as a temporary definition file, which is read into the shared PostFormWork and
 * listed. Beside each drop-down a hidden list holds the bare IDs; its rows must stay in step with
 * the visible lines, and the target lines also with DestFieldDefs. activate prepares each showing,
 * and after OK the choice is read through the accessors, as the mapping list is not written here.
 */
#include "tenkifield.h"

#include <QApplication>
#include <QCloseEvent>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "dialogkit.h"

namespace zeldesk {

using namespace dialogkit;

void PostDropDownList::showPopup() {
    // The signal goes out before the popup opens, so a connected slot can still fill an empty list
    // in time.
    emit DropDown();
    QComboBox::showPopup();
}

namespace {

bool asciiLetter(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }
bool asciiDigit(char c) { return c >= '0' && c <= '9'; }

// The numeric value of a bound or constant: its leading number, 0 when none.
double number(std::string_view text) {
    std::string t = trimBlanks(text);
    return std::strtod(t.c_str(), nullptr);
}

// The hourglass pointer, restored before any message.
struct Hourglass {
    // Qt stacks override cursors, so each push needs exactly one pop. The flag lets restore run
    // before a message and again from the destructor without popping twice.
    bool on = false;
    void show() {
        if (!on) QApplication::setOverrideCursor(Qt::WaitCursor);
        on = true;
    }
    void restore() {
        if (on) QApplication::restoreOverrideCursor();
        on = false;
    }
    ~Hourglass() { restore(); }
};

}  // namespace

// Empty or blank text passes, as no character fails, so ConstantType calls it ALPHA.
bool IsAlphaText(std::string_view text) {
    for (char c : trimBlanks(text))
        if (!asciiLetter(c)) return false;
    return true;
}

bool IsAlnumText(std::string_view text) {
    for (char c : trimBlanks(text))
        if (!asciiLetter(c) && !asciiDigit(c)) return false;
    return true;
}

bool IsNumericText(std::string_view text) {
    std::string t = trimBlanks(text);
    std::size_t i = !t.empty() && (t[0] == '+' || t[0] == '-') ? 1 : 0;
    // Refuses empty text and a lone sign, which have no digit left to test.
    if (i == t.size()) return false;
    for (; i < t.size(); ++i)
        if (!asciiDigit(t[i])) return false;
    return true;
}

std::optional<std::string> DateDigits(std::string_view text) {
    std::string t = trimBlanks(text);
    int y = 0, m = 0, d = 0;
    char s1 = 0, s2 = 0;
    int used = 0;
    // %n is not counted in the result, so a full match gives 5. It stores how many characters were
    // read, which the next test uses to refuse trailing text.
    if (std::sscanf(t.c_str(), "%4d%c%2d%c%2d%n", &y, &s1, &m, &s2, &d, &used) != 5) return std::nullopt;
    if (used != static_cast<int>(t.size()) || s1 != s2 || (s1 != '/' && s1 != '-' && s1 != '.')) return std::nullopt;
    // The year takes four digits, month and day one or two.
    std::size_t firstSep = t.find(s1);
    // sscanf also takes signs, leading blanks and short years. A separator at index 4 forces a
    // four-character year, and the loop below refuses strays such as the plus in "2024/+1/05".
    if (firstSep != 4 || !asciiDigit(t[0])) return std::nullopt;
    for (char c : t)
        if (!asciiDigit(c) && c != s1) return std::nullopt;
    static const int days[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    if (y < 100 || m < 1 || m > 12 || d < 1) return std::nullopt;
    // By this rule 2000 and 2024 are leap years and 1900 is not, so "2024/2/29" passes and
    // "1900/2/29" is refused.
    const bool leap = (y % 4 == 0 && y % 100 != 0) || y % 400 == 0;
    if (d > days[m - 1] + (m == 2 && leap ? 1 : 0)) return std::nullopt;
    char out[16];
    // Month and day are filled to two digits: "2024/2/9" becomes "20240209".
    std::snprintf(out, sizeof out, "%04d%02d%02d", y, m, d);
    return std::string(out);
}

std::string ConstantType(std::string_view constant) {
    // The length includes a sign: "123456789" has 9 characters and is INTEGER, "1234567890" has 10
    // and is DIGIT. The tests run from narrow to wide, so letters alone must be tried before the
    // mix of letters and digits.
    if (IsNumericText(constant)) return trimBlanks(constant).size() > 9 ? "DIGIT" : "INTEGER";
    if (IsAlphaText(constant)) return "ALPHA";
    if (IsAlnumText(constant)) return "ALNUM";
    if (DateDigits(constant)) return "DATE";
    return "STRING";
}

// The rule works in one direction only: INTEGER may go into DIGIT, but DIGIT may not go into
// INTEGER. STRING takes every source type.
int16_t CheckPostTypes(std::string_view sourceType, std::string_view destType) {
    const std::string s = trimBlanks(sourceType), d = trimBlanks(destType);
    if (s == d || d == "STRING") return 0;
    if (s == "ALPHA" && d == "ALNUM") return 0;
    if (s == "DIGIT" && d == "ALNUM") return 0;
    if (s == "INTEGER" && (d == "ALNUM" || d == "DIGIT")) return 0;
    return 1;
}

int16_t HaveNoCommonRange(std::string_view sourceFrom, std::string_view sourceTo, std::string_view destFrom,
                          std::string_view destTo) {
    const bool sf = !trimBlanks(sourceFrom).empty(), st = !trimBlanks(sourceTo).empty();
    const bool df = !trimBlanks(destFrom).empty(), dt = !trimBlanks(destTo).empty();
    // A source of 1 to 10 and a destination of 20 to 30 fail here, as 10 < 20. Ranges that only
    // touch, such as 1 to 10 and 10 to 20, share the value 10 and pass.
    if (st && df && number(sourceTo) < number(destFrom)) return 1;
    if (sf && dt && number(sourceFrom) > number(destTo)) return 1;
    return 0;
}

std::string FieldLine(std::string_view id, std::string_view label) {
    return padded(trimBlanks(id), 16) + std::string(label);
}

TenKiField::TenKiField(Definition &def, PostFormWork &work, ServerSession &server, ZeldApi &zeld, ErrorReport &errors,
                       const DesignerServices &services, QWidget *mainWindow)
    : QDialog(mainWindow), def_(def), work_(work), server_(server), zeld_(zeld), errors_(errors), services_(services) {
    setUpDialog(this, "TenKiField", kCaption);
    const QFont fixed = systemFixedFont();

    auto *frame1 = new QGroupBox("Post Source", this);
    frame1->setObjectName("Frame1");
    SourceType_Field = option(frame1, "SourceType_Field", "Field");
    SourceType_Field->setChecked(true);
    SourceFieldList = new PostDropDownList(frame1);
    SourceFieldList->setObjectName("SourceFieldList");
    // The fixed-pitch font makes the labels line up after the 16-byte ID column that FieldLine
    // pads.
    SourceFieldList->setFont(fixed);
    SourceFieldList->setMinimumWidth(360);
    SourceFieldIDList = new QListWidget(frame1);
    SourceFieldIDList->setObjectName("SourceFieldIDList");
    SourceFieldIDList->hide();
    SourceType_Constant = option(frame1, "SourceType_Constant", "Constant");
    SourceConstant = new QLineEdit(frame1);
    SourceConstant->setObjectName("SourceConstant");
    limitBytes(SourceConstant, 255);
    auto *g1 = new QGridLayout(frame1);
    g1->addWidget(SourceType_Field, 0, 0);
    g1->addWidget(SourceFieldList, 0, 1);
    g1->addWidget(SourceType_Constant, 1, 0);
    g1->addWidget(SourceConstant, 1, 1);

    auto *frame2 = new QGroupBox("Post Field", this);
    frame2->setObjectName("Frame2");
    auto *label1 = new QLabel("Field", frame2);
    label1->setObjectName("Label1");
    TargetFieldList = new PostDropDownList(frame2);
    TargetFieldList->setObjectName("TargetFieldList");
    TargetFieldList->setFont(fixed);
    TargetFieldList->setMinimumWidth(360);
    TargetFieldIDlist = new QListWidget(frame2);
    TargetFieldIDlist->setObjectName("TargetFieldIDlist");
    TargetFieldIDlist->hide();
    auto *g2 = new QGridLayout(frame2);
    g2->addWidget(label1, 0, 0);
    g2->addWidget(TargetFieldList, 0, 1);

    C_OK = button(this, "C_OK", "OK");
    C_CANCEL = button(this, "C_CANCEL", "Cancel");
    auto *top = new QVBoxLayout(this);
    top->addWidget(frame1);
    top->addWidget(frame2);
    top->addLayout(buttonRow({}, {C_OK, C_CANCEL}));
    // Connects the on_... slots by object name, the DropDown ones included, so the names set above
    // are part of the wiring. The radio button was checked earlier, so its slot did not run on
    // half-built widgets.
    QMetaObject::connectSlotsByName(this);
    adjustSize();
    setFixedSize(size());
    centreOver(this, mainWindow);

    // Load.
    SourceFieldList->clear();
    SourceFieldIDList->clear();
    TargetFieldList->clear();
    TargetFieldIDlist->clear();
    FillSourceFieldList();
    ReadDestinationFields();
    // Keeps the first activate from fetching the same definition again. It is cleared even after a
    // failed read; a target list left empty is read again when the user opens it.
    work_.ReloadDestFields = 0;
}

int16_t TenKiField::showModal() {
    activate();
    centreOver(this, parentWidget());
    exec();
    return def_.DialogRC;
}

// Both lists follow the order of FieldDefs, so line i stands for field i + 1; OK and sourceType
// rely on this.
void TenKiField::FillSourceFieldList() {
    SourceFieldList->clear();
    SourceFieldIDList->clear();
    for (const FmdFieldDef &f : def_.FieldDefs) {
        SourceFieldList->addItem(fromSjis(FieldLine(fieldText(f.szFieldName), fieldText(f.szComment))));
        SourceFieldIDList->addItem(shown(f.szFieldName));
    }
    // A combo box selects its first item by itself when it is filled, so the choice is taken back
    // here.
    SourceFieldList->setCurrentIndex(-1);
}

void TenKiField::ReadDestinationFields() {
    // EnsureServerSession has already told the user what went wrong, so the method leaves quietly
    // with the old list in place.
    if (server_.EnsureServerSession() != 1) return;
    // A failure before the first field is listed leaves this list empty, and opening the drop-down
    // then tries again.
    TargetFieldList->clear();
    TargetFieldIDlist->clear();
    Hourglass pointer;
    pointer.show();

    char id[9];
    setField(id, work_.SelectedDestFormID);
    ZELIVBFORMDEF rec;
    std::memset(&rec, ' ', sizeof rec);
    char path[262];
    std::memset(path, ' ', 261);
    // One byte beyond the 261 that the bridge fills, so the array always ends in a terminator.
    path[261] = '\0';
    int16_t rc = server_.ZELIVBGetFormdefByID(id, &rec, path);
    if (rc == 4) {
        pointer.restore();
        refuse(services_, kCaption, "ZEL6570 The destination form definition is not found.");
        return;
    }
    if (rc != 0) {
        pointer.restore();
        errors_.ReportApiError(kCaption, "ZELDGetFormdef", rc, 0, "", 0);
        return;
    }
    work_.SelectedDestFormID = fieldText(rec.FormID);
    work_.SelectedDestTitle = fieldText(rec.FormTitle);

    // The temporary file is ours from here on; it goes however the read ends.
    const std::string file = fieldText(path, 261);
    struct RemoveFile {
        // Only a reference is held, so file must be declared before this object and outlive it.
        // The destructor runs on every return below, after ZELDEndGet where that is called.
        const std::string &name;
        ~RemoveFile() {
            if (!name.empty()) std::remove(name.c_str());
        }
    } removeFile{file};
    const char *readTitle = "Read Form Definition";
    std::string name = file;
    // The call gets a writable, blank-padded copy of at least 256 bytes, while file keeps the
    // exact name for the removal.
    if (name.size() < 256) name.append(256 - name.size(), ' ');
    rc = zeld_.ZELDBeginGet(name.data());
    if (rc != 0) {
        pointer.restore();
        if (rc == 8) refuse(services_, readTitle, "ZEL6503 The initial file is not found.");
        else errors_.ReportApiError(readTitle, "ZELDBeginGet", rc, 0, "", 0);
        return;
    }
    // From here on the definition file is open, so each early return has to call ZELDEndGet first.
    FmdHeader header;
    std::memset(&header, 0, sizeof header);
    rc = zeld_.ZELDGetHeader(&header);
    if (rc != 0) {
        pointer.restore();
        errors_.ReportApiError(readTitle, "ZELDGetHeader", rc, 0, "", 0);
        zeld_.ZELDEndGet();
        return;
    }
    const int16_t n = header.sNumField > 0 ? header.sNumField : 0;
    // Sized before the loop, so that element i belongs to target line i even when reading stops
    // early. A negative count was turned into 0 and gives an empty list.
    work_.DestFieldDefs.assign(static_cast<std::size_t>(n), FmdFieldDef{});
    for (int i = 1; i <= n; ++i) {
        FmdFieldDef &f = work_.DestFieldDefs[static_cast<std::size_t>(i - 1)];
        rc = zeld_.ZELDGetFieldDef(static_cast<int16_t>(i - 1), &f);
        if (rc != 0) {
            pointer.restore();
            errors_.ReportApiError(readTitle, "ZELDGetFieldDef", rc, 0, "", 0);
            zeld_.ZELDEndGet();
            return;
        }
        TargetFieldList->addItem(fromSjis(FieldLine(fieldText(f.szFieldName), fieldText(f.szComment))));
        TargetFieldIDlist->addItem(shown(f.szFieldName));
    }
    TargetFieldList->setCurrentIndex(-1);
    // A failed close is reported, but the fields already listed stay usable.
    rc = zeld_.ZELDEndGet();
    if (rc != 0) {
        pointer.restore();
        errors_.ReportApiError(readTitle, "ZELDEndGet", rc, 0, "", 0);
    }
}

// The result is 1-based; callers subtract 1, which turns "not found" into -1, the value for no
// selection.
int TenKiField::FindDestinationField(std::string_view id) const {
    const QString want = fromSjis(trimBlanks(id));
    for (int i = 0; i < TargetFieldIDlist->count(); ++i)
        if (TargetFieldIDlist->item(i)->text() == want) return i + 1;
    return 0;
}

// Selecting from code does not emit activated, so the hidden ID list has to be moved along here.
void TenKiField::selectSource(int line) {
    SourceFieldList->setCurrentIndex(line);
    SourceFieldIDList->setCurrentRow(line);
}

void TenKiField::selectTarget(int line) {
    TargetFieldList->setCurrentIndex(line);
    TargetFieldIDlist->setCurrentRow(line);
}

void TenKiField::activate() {
    // Every way out but OK leaves this value standing, so Cancel and closing the window need not
    // set it.
    def_.DialogRC = 2;
    if (work_.ReloadDestFields == -1) {
        ReadDestinationFields();
        work_.ReloadDestFields = 0;
    }
    // Nothing of the previous use stays selected, whatever stops the fill.
    selectSource(-1);
    selectTarget(-1);
    C_OK->setEnabled(false);
    const int16_t k = def_.TFIndex;
    // TFIndex is 1-based; any value outside the work list, not just -1, opens an empty dialog for
    // a new mapping.
    if (k < 1 || k > static_cast<int>(work_.TenkiFieldWork.size())) {
        SourceConstant->clear();
        SourceType_Field->setChecked(true);
        // Called directly because toggled is not emitted when the button was already checked, and
        // the constant box must be cleared and disabled either way.
        on_SourceType_Field_toggled(true);
        return;
    }
    const FmdTenkiFld &e = work_.TenkiFieldWork[static_cast<std::size_t>(k - 1)];
    if (fieldText(e.szSourceKind) == "F") {
        SourceType_Field->setChecked(true);
        SourceFieldList->setEnabled(true);
        SourceConstant->setEnabled(false);
        // FindField counts from 1, so a missing field gives -1 here. The fill then stops with OK
        // still disabled.
        const int line = def_.FindField(fieldText(e.szSource)) - 1;
        if (line < 0) {
            refuse(services_, kCaption, "ZEL6568 The post source field is not found.");
            return;
        }
        selectSource(line);
    } else {
        SourceType_Constant->setChecked(true);
        SourceFieldList->setEnabled(false);
        SourceConstant->setEnabled(true);
        const std::string v = fieldText(e.szSource);
        // OK turns a date into digits only, which ConstantType would class as DIGIT. Shown with
        // separators, the unchanged value passes as DATE again.
        SourceConstant->setText(fromSjis(fieldText(e.szTargetType) == "DATE" ? slashedDate(v) : v));
    }
    const int target = FindDestinationField(fieldText(e.szTargetField)) - 1;
    if (target < 0) {
        refuse(services_, kCaption, "ZEL6569 The post destination field is not found.");
        return;
    }
    selectTarget(target);
    UpdatePostFieldOkButton();
}

bool TenKiField::fieldSource() const { return SourceType_Field->isChecked(); }
int TenKiField::sourceLine() const { return SourceFieldList->currentIndex(); }
int TenKiField::targetLine() const { return TargetFieldList->currentIndex(); }
int TenKiField::targetLineCount() const { return TargetFieldIDlist->count(); }
QString TenKiField::constantText() const { return SourceConstant->text(); }

void TenKiField::UpdatePostFieldOkButton() {
    const bool target = TargetFieldList->currentIndex() >= 0;
    // Only the side whose radio button is checked counts, so leftovers on the other side cannot
    // enable OK.
    const bool source = (SourceType_Field->isChecked() && SourceFieldList->currentIndex() >= 0) ||
                        (SourceType_Constant->isChecked() && !SourceConstant->text().isEmpty());
    C_OK->setEnabled(target && source);
}

void TenKiField::on_SourceType_Field_toggled(bool on) {
    // Both radio buttons emit toggled on a switch; only the one turned on acts, and it clears the
    // other side's input.
    if (!on) return;
    SourceFieldList->setEnabled(true);
    SourceConstant->clear();
    SourceConstant->setEnabled(false);
    UpdatePostFieldOkButton();
}

void TenKiField::on_SourceType_Constant_toggled(bool on) {
    if (!on) return;
    selectSource(-1);
    SourceFieldList->setEnabled(false);
    SourceConstant->setEnabled(true);
    UpdatePostFieldOkButton();
}

void TenKiField::on_SourceFieldList_activated(int line) {
    if (SourceFieldIDList->count() > 0) SourceFieldIDList->setCurrentRow(line);
    UpdatePostFieldOkButton();
}

void TenKiField::on_SourceFieldList_DropDown() {
    if (SourceFieldIDList->count() == 0) FillSourceFieldList();
}

void TenKiField::on_TargetFieldList_DropDown() {
    if (TargetFieldIDlist->count() == 0) ReadDestinationFields();
}

void TenKiField::on_TargetFieldList_activated(int line) {
    if (line >= 0 && line < TargetFieldIDlist->count()) {
        const std::string id = toSjis(TargetFieldIDlist->item(line)->text());
        for (std::size_t j = 0; j < work_.TenkiFieldWork.size(); ++j) {
            // Each destination field may be the target of one mapping only. The mapping being
            // edited is skipped, or choosing its own field again would be refused: with TFIndex 2,
            // j = 1 is passed over.
            if (static_cast<int>(j + 1) == def_.TFIndex) continue;
            if (fieldText(work_.TenkiFieldWork[j].szTargetField) == id) {
                refuse(services_, kCaption, "ZEL6563 The selected field is already another post desination");
                const int16_t k = def_.TFIndex;
                int previous = -1;
                if (k >= 1 && k <= static_cast<int>(work_.TenkiFieldWork.size()))
                    previous = FindDestinationField(fieldText(work_.TenkiFieldWork[k - 1].szTargetField)) - 1;
                // A refused choice goes back to the target stored for this mapping, or to no
                // selection for a new one. line follows, so that the hidden list ends on the same
                // row.
                TargetFieldList->setCurrentIndex(previous);
                line = previous;
                break;
            }
        }
    }
    TargetFieldIDlist->setCurrentRow(line);
    UpdatePostFieldOkButton();
}

void TenKiField::on_SourceConstant_textChanged(const QString &) { UpdatePostFieldOkButton(); }

std::string TenKiField::sourceType() const {
    if (fieldSource()) {
        // List lines count from 0 and FieldDefs from 1. With no field selected the type is empty,
        // which CheckPostTypes lets into STRING or an equally empty type only.
        const FmdFieldDef *f = def_.FieldDefs.get(sourceLine() + 1);
        return f ? fieldText(f->szType) : std::string();
    }
    return ConstantType(toSjis(SourceConstant->text()));
}

void TenKiField::on_C_OK_clicked() {
    const int line = targetLine();
    if (line < 0 || line >= static_cast<int>(work_.DestFieldDefs.size())) return;
    const FmdFieldDef &dest = work_.DestFieldDefs[static_cast<std::size_t>(line)];
    const std::string destType = fieldText(dest.szType);
    const FmdFieldDef *src = fieldSource() ? def_.FieldDefs.get(sourceLine() + 1) : nullptr;
    // Past this point a null src means that the source is a constant; the tests below depend on
    // it.
    if (fieldSource() && !src) return;
    if (!fieldSource() && refuseBoxText(services_, kCaption, SourceConstant)) return;
    const std::string constant = trimBlanks(toSjis(SourceConstant->text()));

    // A constant also keeps to what the destination's boxes accept ("-5" is
    // a number, but no DIGIT text).
    if (CheckPostTypes(sourceType(), destType) != 0 ||
        (!fieldSource() && destType != "DATE" && !valueTextAccepted(destType, 0, fromSjis(constant)))) {
        refuse(services_, kCaption, "ZEL6560 Data type is different between post source and post destination.");
        return;
    }
    // A constant's size is its trimmed length in Shift-JIS bytes. Sizes must be equal, not merely
    // fit: width 8 refuses "ABCDE", which has 5. A destination width of 0 turns the test off.
    const int size = src ? src->sWidth : static_cast<int>(constant.size());
    if (dest.sWidth != 0 && dest.sWidth != size) {
        refuse(services_, kAppTitle, "ZEL6561 Data size is different between post source and post destination.");
        return;
    }
    const std::string from = fieldText(dest.szFromValue), to = fieldText(dest.szToValue);
    // Bounds are inclusive and an empty one is no limit: an upper bound of 100 accepts 100 and
    // refuses 101.
    auto outOfRange = [&](double v) { return (!from.empty() && number(from) > v) || (!to.empty() && number(to) < v); };
    // Reads src without a test, so it may be called for a field source only. True means the user
    // has been told and OK must stop.
    auto noCommonRange = [&] {
        if (!HaveNoCommonRange(fieldText(src->szFromValue), fieldText(src->szToValue), from, to)) return false;
        refuse(services_, kAppTitle,
               "ZEL6578 There is no common allowable range between the source and the destionation.");
        return true;
    };
    const char *exceeds = "ZEL6579 The value of the post source exceeds the allowable range of the post destination.";
    // Only INTEGER and DATE destinations have their range checked. A field source needs just an
    // overlap, as its value is not known yet: 1 to 10 may go into 5 to 20. A constant must itself
    // lie within the bounds.
    if (destType == "INTEGER") {
        if (src) {
            if (noCommonRange()) return;
        } else if (outOfRange(number(constant))) {
            refuse(services_, kAppTitle, exceeds);
            return;
        }
    } else if (destType == "DATE") {
        if (src) {
            if (noCommonRange()) return;
        } else {
            std::optional<std::string> digits = DateDigits(constant);
            if (!digits) return;  // the type check lets only dates through
            // "2024/1/31" gives "20240131" and then "20240131000000", which is compared with the
            // bounds as a number. A double holds 14 digits exactly.
            const std::string stamp = *digits + "000000";
            if (outOfRange(number(stamp))) {
                refuse(services_, kAppTitle, exceeds);
                return;
            }
            // constantText returns the text of this box after OK, so the stamp has to replace what
            // was typed.
            SourceConstant->setText(QString::fromLatin1(stamp.c_str()));
        }
    }
    def_.DialogRC = 1;
    hide();
}

// DialogRC has been 2 since activate, so hiding the window is enough to report a cancel.
void TenKiField::on_C_CANCEL_clicked() { hide(); }

void TenKiField::closeEvent(QCloseEvent *e) { e->accept(); }

}  // namespace zeldesk
