#include "registration.h"

#include <QApplication>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>
#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <filesystem>

#include "fixedtext.h"
#include "reservedids.h"
#include "sjis.h"
#include "zelgen.h"

namespace zeldesk {

namespace {

constexpr const char *kServerUserID = "OPOGVLAY";
constexpr const char *kPlatformFormExt = "QLF";
constexpr int kNumberWidth = 14;  // prefix and digits together, in bytes

bool isPlatformForm(const FmdLayoutDef &l) { return fieldText(l.szExt) == kPlatformFormExt; }
bool mustStore(const std::string &place) { return !place.empty() && (place[0] == 'C' || place[0] == 'R'); }

// Leading digits of a range text as a number (an empty text is 0).
unsigned long long rangeValue(const std::string &s) {
    unsigned long long v = 0;
    for (char c : s) {
        if (c < '0' || c > '9') break;
        v = v * 10 + static_cast<unsigned>(c - '0');
    }
    return v;
}

void removeFile(const std::string &path) {
    std::error_code ec;
    std::filesystem::remove(path, ec);
}

void markStored(FmdLayoutDef &l) {
    setField(l.szCabinet, "QVLAYOUT:" + fieldText(l.szLayoutName));
    setField(l.szLayoutKind, "WIN");
}

template <std::size_t N> struct Buffer {
    char text[N];
    explicit Buffer(std::string_view s = {}) { setRecordField(text, s); }
};

}  // namespace

std::string TemporaryDefinitionPath() {
    for (const char *var : {"TEMP", "TMP"}) {
        const char *v = std::getenv(var);
        if (!v || !*v) continue;
        std::string dir = v;
        if (dir.back() != '/') dir += '/';
        return dir + "$$TEMP$$";
    }
    return "$$TEMP$$";
}

// ---------------------------------------------------------------- checks

int16_t Registration::CheckDefinitionForRegistration() {
    Definition &d = ctx_.def;
    const FmdHeader &h = d.DefinitionHeader;
    std::string title = fieldText(h.szTitle);
    auto refuse = [&](const std::string &caption, const std::string &text) {
        ctx_.ask(caption, text, MsgButtons::Ok, MsgIcon::Exclamation);
        return int16_t{1};
    };
    if (title.empty()) return refuse("Form Definition", "ZEL6531 No title is specified.");

    std::string start = fieldText(h.szStartNode);
    bool issuing = false;
    for (const FmdControlDef &c : d.ControlDefs)
        if (fieldText(c.szFromNode) == start && c.sSynchro == 1) issuing = true;
    if (!issuing) return refuse(title, "ZEL6534 The issuing route defined does not start from a begin node.");

    bool ends = false;
    for (const FmdNodeDef &n : d.NodeDefs)
        if (n.sTermNode != 0 && (n.sLevel > 0 || fieldText(n.szNodeName) == start)) ends = true;
    if (!ends) return refuse(title, "ZEL6519 No end node is defined on the route.");

    if (h.sNumLayout == 0 || d.LayoutDefs.empty())
        return refuse(title, "ZEL6532 A form definition without a layout cannot be registered.");

    for (const FmdFieldDef &f : d.FieldDefs) {
        std::string id = fieldText(f.szFieldName);
        if (IsReservedFieldID(id) != 0)
            return refuse(title, "ZEL6551 The field ID " + id +
                                     " is unavailable because it is a reserved word.  Use another character string.");
    }
    return 0;
}

void Registration::ReportFormGenError(const std::string &title, int16_t status) {
    std::string text;
    switch (status) {
    case 1: text = "ZEL6572 The creation of Ledra Form failed. Because the open of Ledra database failed,"; break;
    case 2: text = "ZEL6573 The creation of Ledra Form failed."; break;
    case 3: text = "ZEL6574 The creation of Ledra Form failed. Because memory is insufficient."; break;
    default: text = "ZEL6575 This is Ledra Form creation error. RC=" + std::to_string(status); break;
    }
    ctx_.ask(title, text, MsgButtons::Ok, MsgIcon::Stop);
}

// ---------------------------------------------------------------- helpers

std::vector<Registration::SavedLayout> Registration::saveLayouts() const {
    std::vector<SavedLayout> saved;
    for (const FmdLayoutDef &l : ctx_.def.LayoutDefs) saved.push_back({fieldText(l.szLayoutName), fieldText(l.szPlace)});
    return saved;
}

void Registration::restoreLayouts(const std::vector<SavedLayout> &saved) {
    for (int i = 1; i <= ctx_.def.LayoutDefs.count() && i <= static_cast<int>(saved.size()); ++i) {
        FmdLayoutDef &l = ctx_.def.LayoutDefs(i);
        setField(l.szLayoutName, saved[i - 1].name);
        setField(l.szPlace, saved[i - 1].place);
    }
}

bool Registration::writeTemporary(const std::string &path) {
    Definition &d = ctx_.def;
    std::string oldFN = d.CurrentFN;
    d.CurrentFN = path;
    d.NeedToSave = True;
    ctx_.files.WriteDefinitionFile();
    d.CurrentFN = oldFN;
    return d.NeedToSave == False;
}

int16_t Registration::generateForm(const std::string &caption) {
    Definition &d = ctx_.def;
    // The generator always reads a first record, even for a definition without fields.
    FmdFieldDef empty;
    std::memset(&empty, 0, sizeof empty);
    const FmdFieldDef *fields = d.FieldDefs.empty() ? &empty : d.FieldDefs.data();
    int16_t count = d.FieldDefs.count();
    std::string server = trimBlanks(ctx_.session.FormServerName);
    std::string title = fieldText(d.DefinitionHeader.szTitle);

    int16_t overwrite = 0;
    for (;;) {
        int16_t st;
        try {
            WaitCursor wait;
            st = formGen_.ZELCreateLedraForm(count, fields, server.c_str(), title.c_str(), overwrite);
        } catch (const BindError &e) {
            ctx_.ask(caption, e.what(), MsgButtons::Ok, MsgIcon::Stop);
            return 1;
        }
        if (st == 0) return 0;
        if (st == ZELG_EEXISTS && overwrite == 0) {
            MsgAnswer a = ctx_.ask(caption,
                                   "ZEL6576 The same name Ledra Form already exists. Do you wish to overwite it? If "
                                   "The 'Cancel' is selected, the registration of the form definition is canceled.",
                                   MsgButtons::YesNoCancel, MsgIcon::Question);
            if (a == MsgAnswer::Yes) {
                overwrite = 1;
                continue;
            }
            if (a == MsgAnswer::No) return 0;
            return 1;
        }
        ReportFormGenError(caption, st);
        return 1;
    }
}

// ---------------------------------------------------------------- registration

bool Registration::Register(const Scheme &scheme, bool &declined) {
    declined = false;
    Definition &d = ctx_.def;
    FmdHeader &h = d.DefinitionHeader;
    BridgeApi &bridge = ctx_.bridge();
    const std::string caption = RegistForm::kCaption;

    std::string from = trimBlanks(scheme.from), to = trimBlanks(scheme.to);
    if (!from.empty() && !to.empty() && rangeValue(from) > rangeValue(to)) {
        ctx_.ask(caption, "ZEL6513 Incorrect values are specified in the allowable range field.", MsgButtons::Ok,
                 MsgIcon::Exclamation);
        return false;
    }
    setField(h.szServerUserID, kServerUserID);

    for (const FmdLayoutDef &l : d.LayoutDefs) {
        if (isPlatformForm(l) || !mustStore(fieldText(l.szPlace))) continue;
        std::error_code ec;
        std::string file = fieldText(l.szLayoutFile);
        if (file.empty() || !std::filesystem::is_regular_file(file, ec)) {
            ctx_.ask(caption, "ZEL6516 The layout is not found.", MsgButtons::Ok, MsgIcon::Exclamation);
            return false;
        }
    }

    d.ServerFormID = fieldText(h.szFormID);
    if (!d.ServerFormID.empty()) {
        MsgAnswer a = ctx_.ask(caption,
                               "ZEL6515 This form ID is already registered.  Do you wish to register the form as a "
                               "new one?",
                               MsgButtons::YesNo, MsgIcon::Question);
        if (a != MsgAnswer::Yes) {
            declined = true;
            return false;
        }
    }
    {
        Buffer<ZELB_NEWID_WIDTH> id;
        WaitCursor wait;
        int16_t st = bridge.ZELIVBGetNewFormID(id.text);
        wait.restore();
        if (st != 0) {
            ctx_.report(caption, "ZELDGetNewFormID", st);
            return false;
        }
        d.ServerFormID = fieldText(id.text);
    }

    ZELIVBFORMDEF &rec = ctx_.session.FormDef;
    std::string prefix = scheme.prefix;
    prefix.erase(0, std::min(prefix.size(), prefix.find_first_not_of(' ')));
    setRecordField(rec.NumberFormat, prefix + "%0" + trimBlanks(scheme.digits) + "ld");
    setRecordField(rec.NumberFrom, from);
    setRecordField(rec.NumberTo, to);
    setRecordField(rec.InsertPos, std::to_string(scheme.insertPos));

    // New layout IDs; the old ones are kept for the copies and for undoing.
    const std::vector<SavedLayout> saved = saveLayouts();
    for (int i = 1; i <= d.LayoutDefs.count(); ++i) {
        FmdLayoutDef &l = d.LayoutDefs(i);
        if (isPlatformForm(l)) continue;
        Buffer<ZELB_NEWID_WIDTH> id;
        WaitCursor wait;
        int16_t st = bridge.ZELIVBGetNewLayoutID(id.text);
        wait.restore();
        if (st != 0) {
            ctx_.report(caption, "ZELDGetNewLayoutID", st);
            restoreLayouts(saved);
            return false;
        }
        setField(l.szLayoutName, fieldText(id.text));
    }
    for (FmdLayoutDef &l : d.LayoutDefs) {
        setField(l.szPlace, "");
        markStored(l);
    }

    const std::string oldFormID = fieldText(h.szFormID);
    const int16_t oldNeedToSave = d.NeedToSave;
    auto undo = [&] {
        d.NeedToSave = oldNeedToSave;
        setField(h.szFormID, oldFormID);
        restoreLayouts(saved);
    };
    auto undoStored = [&] {
        Buffer<ZELB_NEWID_WIDTH> id(d.ServerFormID);
        bridge.ZELIVBDeleteFormdef(id.text);
        undo();
    };

    setField(h.szFormID, d.ServerFormID);
    const std::string temp = TemporaryDefinitionPath();
    if (!writeTemporary(temp)) {
        removeFile(temp);
        undo();
        return false;
    }
    setRecordField(rec.FormID, d.ServerFormID);
    setRecordField(rec.FormTitle, fieldText(h.szTitle));
    setRecordField(rec.AdmiName, fieldText(h.szOwnerName));
    setRecordField(rec.AdmiContact, fieldText(h.szOwnerAddress));
    {
        ZELIVBFORMDEF sent = rec;  // the bridge trims the record it is given
        Buffer<ZELB_PATH_WIDTH> path(temp);
        WaitCursor wait;
        int16_t st = temp.size() < ZELB_PATH_WIDTH
                         ? bridge.ZELIVBRegistFormdef(reinterpret_cast<::ZELIVBFORMDEF *>(&sent), path.text)
                         : int16_t{ZELB_EFILE};
        removeFile(temp);
        wait.restore();
        if (st != 0) {
            ctx_.report(caption, "ZELDRegistFormDef:", st);
            undo();
            return false;
        }
    }

    for (int i = 1; i <= d.LayoutDefs.count(); ++i) {
        FmdLayoutDef &l = d.LayoutDefs(i);
        const SavedLayout &old = saved[i - 1];
        if (isPlatformForm(l)) {
            if (generateForm(caption) != 0) {
                ctx_.ask(caption, "ZEL6577 The registration of form definition failed.", MsgButtons::Ok,
                         MsgIcon::Exclamation);
                undoStored();
                return false;
            }
            continue;
        }
        std::string layoutID = fieldText(l.szLayoutName);
        WaitCursor wait;
        if (mustStore(old.place)) {
            std::string file = fieldText(l.szLayoutFile);
            ZELLAYOUTREC lr;
            setRecordField(lr.FormID, d.ServerFormID);
            setRecordField(lr.LayoutID, layoutID);
            setRecordField(lr.Path, file);
            int16_t st = file.size() < sizeof lr.Path ? bridge.ZELIVBRegistLayout(&lr) : int16_t{ZELB_EFILE};
            wait.restore();
            if (st != 0) {
                ctx_.report(caption, "ZELDRegistLayout:" + file, st);
                undoStored();
                return false;
            }
        } else {
            Buffer<ZELB_NEWID_WIDTH> srcForm(oldFormID), srcLayout(old.name), dstForm(d.ServerFormID),
                dstLayout(layoutID);
            int16_t st = bridge.ZELIVBCopyLayout(srcForm.text, srcLayout.text, dstForm.text, dstLayout.text);
            wait.restore();
            if (st != 0) {
                ctx_.report(caption, "ZELDCopyLayout", st);
                undoStored();
                return false;
            }
        }
    }
    d.NeedToRegist = False;
    return true;
}

// ---------------------------------------------------------------- update

int16_t Registration::UpdateServerDefinition(const std::string &title) {
    Definition &d = ctx_.def;
    FmdHeader &h = d.DefinitionHeader;
    if (CheckDefinitionForRegistration() != 0) return 1;
    d.SessionState = ctx_.session.EnsureServerSession();
    if (d.SessionState != 1) return 1;
    BridgeApi &bridge = ctx_.bridge();
    d.ServerFormID = fieldText(h.szFormID);

    const std::vector<SavedLayout> saved = saveLayouts();
    for (int i = 1; i <= d.LayoutDefs.count(); ++i) {
        FmdLayoutDef &l = d.LayoutDefs(i);
        std::string place = fieldText(l.szPlace);
        if (!isPlatformForm(l) && !place.empty() && place[0] == 'C') {
            Buffer<ZELB_NEWID_WIDTH> id;
            WaitCursor wait;
            int16_t st = bridge.ZELIVBGetNewLayoutID(id.text);
            wait.restore();
            if (st != 0) {
                ctx_.report(title, "ZELDGetNewLayoutID", st);
                restoreLayouts(saved);
                return 1;
            }
            setField(l.szLayoutName, fieldText(id.text));
        }
        if (mustStore(place)) {
            setField(l.szPlace, "");
            markStored(l);
        }
    }

    const int16_t oldNeedToSave = d.NeedToSave;
    const std::string temp = TemporaryDefinitionPath();
    if (!writeTemporary(temp)) {
        removeFile(temp);
        d.NeedToSave = oldNeedToSave;
        restoreLayouts(saved);
        return 1;
    }
    auto fail = [&](const std::string &api, int16_t st) {
        ctx_.report(title, api, st);
        removeFile(temp);
        d.NeedToSave = oldNeedToSave;
        restoreLayouts(saved);
        return int16_t{1};
    };

    // The number settings are those held for this form ID; when the held
    // record belongs to another definition they are read back from the server.
    ZELIVBFORMDEF &rec = ctx_.session.FormDef;
    if (fieldText(rec.FormID) != d.ServerFormID) {
        ZELIVBFORMDEF fetched;
        Buffer<ZELB_NEWID_WIDTH> id(d.ServerFormID);
        Buffer<ZELB_PATH_WIDTH> path;
        WaitCursor wait;
        int16_t st = ctx_.session.ZELIVBGetFormdefByID(id.text, &fetched, path.text);
        wait.restore();
        if (st != 0) return fail("ZELDGetFormdef", st);
        removeFile(fieldText(path.text));
        rec = fetched;
    }
    setRecordField(rec.FormID, d.ServerFormID);
    setRecordField(rec.FormTitle, fieldText(h.szTitle));
    setRecordField(rec.AdmiName, fieldText(h.szOwnerName));
    setRecordField(rec.AdmiContact, fieldText(h.szOwnerAddress));
    {
        ZELIVBFORMDEF sent = rec;
        Buffer<ZELB_PATH_WIDTH> path(temp);
        WaitCursor wait;
        int16_t st = temp.size() < ZELB_PATH_WIDTH
                         ? bridge.ZELIVBRegistFormdef(reinterpret_cast<::ZELIVBFORMDEF *>(&sent), path.text)
                         : int16_t{ZELB_EFILE};
        wait.restore();
        if (st != 0) return fail("ZELDRegistFormDef:", st);
        removeFile(temp);
    }
    for (int i = 1; i <= d.LayoutDefs.count(); ++i) {
        FmdLayoutDef &l = d.LayoutDefs(i);
        if (isPlatformForm(l) || !mustStore(saved[i - 1].place)) continue;
        std::string file = fieldText(l.szLayoutFile);
        ZELLAYOUTREC lr;
        setRecordField(lr.FormID, d.ServerFormID);
        setRecordField(lr.LayoutID, fieldText(l.szLayoutName));
        setRecordField(lr.Path, file);
        WaitCursor wait;
        int16_t st = file.size() < sizeof lr.Path ? bridge.ZELIVBRegistLayout(&lr) : int16_t{ZELB_EFILE};
        wait.restore();
        if (st != 0) return fail("ZELDRegistLayout:" + file, st);
    }
    for (int k = 1; k <= d.ReleasedLayoutCount && k <= static_cast<int>(d.ReleasedLayoutID.size()); ++k) {
        std::string id = trimBlanks(d.ReleasedLayoutID[k - 1]);
        Buffer<ZELB_NEWID_WIDTH> form(d.ServerFormID), layout(id);
        WaitCursor wait;
        int16_t st = bridge.ZELIVBDeleteLayout(form.text, layout.text);
        wait.restore();
        if (st != 0) return fail("ZELDDeleteLayout:" + id, st);
    }
    d.ReleasedLayoutCount = 0;
    d.ReleasedLayoutID.clear();
    d.NeedToRegist = False;
    return 0;
}

// ---------------------------------------------------------------- dialog

RegistForm::RegistForm(Registration &registration, QWidget *mainWindow)
    : QDialog(mainWindow), reg_(registration), mainWindow_(mainWindow) {
    setObjectName("RegistForm");
    setWindowTitle(kCaption);
    setModal(true);
    auto label = [this](const char *name, const char *text) {
        auto *l = new QLabel(text, this);
        l->setObjectName(name);
        return l;
    };
    auto edit = [this](const char *name) {
        auto *e = new QLineEdit(this);
        e->setObjectName(name);
        e->installEventFilter(this);
        return e;
    };
    TitleLabel = label("TitleLabel", "Form Title");
    FormTitle = label("FormTitle", "");
    auto *frame = new QGroupBox("Form Number", this);
    frame->setObjectName("InvoiceNumberFrame");
    PrefixTextLabel = label("PrefixTextLabel", "Characters to Be Used");
    PrefixText = edit("PrefixText");
    DigitWidthLabel = label("DigitWidthLabel", "No. of Digits");
    DigitWidth = edit("DigitWidth");
    DigitWidth->setMaxLength(1);
    RangeLabel = label("RangeLabel", "Range");
    RangeFrom = edit("RangeFrom");
    RangeTo = edit("RangeTo");
    ServerStringLabel = label("ServerStringLabel", "Where to Insert Server ID");
    RadioPosTop = new QRadioButton("At theBeginning", frame);
    RadioPosTop->setObjectName("RadioPosTop");
    RadioPosMid = new QRadioButton("Immediately before the Serial Number", frame);
    RadioPosMid->setObjectName("RadioPosMid");
    RadioPosBottom = new QRadioButton("At the End", frame);
    RadioPosBottom->setObjectName("RadioPosBottom");
    SampleLabel = label("SampleLabel", "Sample");
    Sample = label("Sample", "");
    C_OK = new QPushButton("OK", this);
    C_OK->setObjectName("C_OK");
    C_OK->setDefault(true);
    C_CANCEL = new QPushButton("Cancel", this);
    C_CANCEL->setObjectName("C_CANCEL");
    C_HELP = new QPushButton("Help", this);
    C_HELP->setObjectName("C_HELP");

    auto *g = new QGridLayout(frame);
    g->addWidget(PrefixTextLabel, 0, 0);
    g->addWidget(PrefixText, 0, 1, 1, 3);
    g->addWidget(DigitWidthLabel, 1, 0);
    g->addWidget(DigitWidth, 1, 1);
    g->addWidget(RangeLabel, 2, 0);
    g->addWidget(RangeFrom, 2, 1);
    g->addWidget(new QLabel("-", frame), 2, 2);
    g->addWidget(RangeTo, 2, 3);
    g->addWidget(ServerStringLabel, 3, 0);
    g->addWidget(RadioPosTop, 4, 0, 1, 4);
    g->addWidget(RadioPosMid, 5, 0, 1, 4);
    g->addWidget(RadioPosBottom, 6, 0, 1, 4);
    g->addWidget(SampleLabel, 7, 0);
    g->addWidget(Sample, 7, 1, 1, 3);
    auto *v = new QVBoxLayout(this);
    auto *t = new QHBoxLayout;
    t->addWidget(TitleLabel);
    t->addWidget(FormTitle, 1);
    v->addLayout(t);
    v->addWidget(frame);
    auto *b = new QHBoxLayout;
    b->addStretch();
    b->addWidget(C_OK);
    b->addWidget(C_CANCEL);
    b->addWidget(C_HELP);
    v->addLayout(b);
    QMetaObject::connectSlotsByName(this);
}

int16_t RegistForm::showModal() {
    Definition &d = reg_.context().def;
    if (!placed_) {
        adjustSize();
        centreOverWindow(this, mainWindow_);
        placed_ = true;
    }
    FormTitle->setText(fromSjis(fieldText(d.DefinitionHeader.szTitle)));
    PrefixText->clear();
    DigitWidth->setText("9");
    RangeFrom->setText("000000001");
    RangeTo->setText("999999999");
    RadioPosMid->setChecked(true);
    activate();
    exec();
    return d.DialogRC;
}

void RegistForm::activate() {
    reg_.context().def.DialogRC = 2;
    UpdateNumberSample();
    updateOk();
}

int RegistForm::digitCount() const { return DigitWidth->text().trimmed().toInt(); }

int RegistForm::prefixLength() const { return static_cast<int>(toSjis(PrefixText->text()).size()); }

void RegistForm::UpdateNumberSample() {
    std::string s = fieldText(reg_.context().session.CurrentServerID);
    std::string p = trimBlanks(toSjis(PrefixText->text()));
    int d = digitCount();
    std::string n = d > 0 ? std::string(static_cast<std::size_t>(d - 1), '0') + "1" : "";
    std::string sample;
    if (RadioPosTop->isChecked())
        sample = s + p + n;
    else if (RadioPosBottom->isChecked())
        sample = p + n + s;
    else
        sample = p + s + n;
    Sample->setText(fromSjis(sample));
}

void RegistForm::updateOk() {
    C_OK->setEnabled(!RangeFrom->text().trimmed().isEmpty() && !RangeTo->text().trimmed().isEmpty() &&
                     !DigitWidth->text().trimmed().isEmpty());
}

bool RegistForm::eventFilter(QObject *watched, QEvent *event) {
    if (event->type() == QEvent::FocusOut && watched == PrefixText) {
        int room = kNumberWidth - prefixLength();
        if (digitCount() > room) DigitWidth->setText(QString::number(room < 0 ? 0 : room));
        return false;
    }
    if (event->type() != QEvent::KeyPress) return false;
    auto *key = static_cast<QKeyEvent *>(event);
    QString text = key->text();
    if (key->key() == Qt::Key_Backspace || text.isEmpty() || !text[0].isPrint()) return false;
    QChar c = text[0];
    if (watched == DigitWidth) {
        if (c < '1' || c > '9') return true;
        int room = kNumberWidth - static_cast<int>(trimBlanks(toSjis(PrefixText->text())).size());
        if (c.digitValue() > room) {
            QApplication::beep();
            return true;
        }
        return false;
    }
    if (watched == RangeFrom || watched == RangeTo) return c < '0' || c > '9';
    if (watched == PrefixText) {
        bool full = digitCount() + prefixLength() >= kNumberWidth;
        bool halfKana = c.unicode() >= 0xFF61 && c.unicode() <= 0xFF9F;
        if (full || halfKana || c == '%') {
            QApplication::beep();
            return true;
        }
    }
    return false;
}

void RegistForm::on_PrefixText_textChanged(const QString &) { UpdateNumberSample(); }

void RegistForm::on_DigitWidth_textChanged(const QString &) {
    updateOk();
    int n = digitCount();
    if (n <= 0) return;
    auto fit = [n](QLineEdit *e, QChar fill) {
        QString t = e->text();
        if (t.size() > n)
            t = t.right(n);
        else
            t = QString(n - t.size(), fill) + t;
        e->setMaxLength(32767);
        e->setText(t);
        e->setMaxLength(n);
    };
    fit(RangeFrom, '0');
    fit(RangeTo, '9');
    UpdateNumberSample();
}

void RegistForm::on_RangeFrom_textChanged(const QString &) { updateOk(); }
void RegistForm::on_RangeTo_textChanged(const QString &) { updateOk(); }
void RegistForm::on_RadioPosTop_clicked() { UpdateNumberSample(); }
void RegistForm::on_RadioPosMid_clicked() { UpdateNumberSample(); }
void RegistForm::on_RadioPosBottom_clicked() { UpdateNumberSample(); }

void RegistForm::on_C_OK_clicked() {
    Registration::Scheme s;
    s.prefix = toSjis(PrefixText->text());
    s.digits = toSjis(DigitWidth->text());
    s.from = toSjis(RangeFrom->text());
    s.to = toSjis(RangeTo->text());
    s.insertPos = RadioPosTop->isChecked() ? 0 : RadioPosBottom->isChecked() ? 2 : 1;
    bool declined = false;
    if (reg_.Register(s, declined)) {
        reg_.context().def.DialogRC = 1;
        hide();
    } else if (declined) {
        reg_.context().def.DialogRC = 2;
        hide();
    }
}

void RegistForm::on_C_CANCEL_clicked() {
    reg_.context().def.DialogRC = 2;
    hide();
}

void RegistForm::reject() { on_C_CANCEL_clicked(); }

void RegistForm::on_C_HELP_clicked() {
    HelpService *help = reg_.context().services.help;
    if (!help) return;
    // The dialog has no help context of its own: the contents open.
    HelpRequest r;
    r.command = HelpRequest::Contents;
    help->showHelp(r);
}

// ---------------------------------------------------------------- command

void RegisterInServerCommand(Registration &registration, RegistForm &dialog) {
    ServerContext &ctx = registration.context();
    Definition &d = ctx.def;
    d.DialogRC = 2;
    if (registration.CheckDefinitionForRegistration() != 0) return;
    d.SessionState = ctx.session.EnsureServerSession();
    if (d.SessionState != 1) return;
    char id[ZELB_SERVERID_WIDTH];
    std::memset(id, ' ', sizeof id);
    WaitCursor wait;
    int16_t st = ctx.bridge().ZELIVBGetServerID(id);
    wait.restore();
    if (st != 0) {
        if (st != 15)
            ctx.ask("ZELDESK", "ZEL6538 Server-specific character strings could not be acquired. RC=" + numberText(st),
                    MsgButtons::Ok, MsgIcon::Stop);
        d.DialogRC = 2;
        return;
    }
    std::memcpy(ctx.session.CurrentServerID, id, sizeof id);
    if (dialog.showModal() == 1)
        ctx.ask(RegistForm::kCaption, "ZEL6509 A form definition was registered in the server.", MsgButtons::Ok,
                MsgIcon::Information);
}

// ---------------------------------------------------------------- shared

void centreOverWindow(QWidget *dialog, QWidget *mainWindow) {
    if (!mainWindow) return;
    QRect m = mainWindow->geometry();
    dialog->move(m.left() + (m.width() - dialog->width()) / 2, m.top() + (m.height() - dialog->height()) / 2);
}

WaitCursor::WaitCursor() { QApplication::setOverrideCursor(Qt::WaitCursor); }

void WaitCursor::restore() {
    if (on_) QApplication::restoreOverrideCursor();
    on_ = false;
}

}  // namespace zeldesk
