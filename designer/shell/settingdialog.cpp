/*
 * Shows a modal preview of the route canvas whose colours and fonts can be changed and saved. Data
 * goes in a circle: showing the dialog loads settings_.look into the sample labels and lines, the
 * three set buttons edit those samples, and Close gathers them into settings_.look and writes the
 * keys. Nothing reaches the settings before Close. The selected list index is the shared state
 * that tells the buttons and the blink timer what to act on, and refresh() brings visibility and
 * button states back in line with it.
 */
#include "settingdialog.h"

#include <QApplication>
#include <QComboBox>
#include <QMouseEvent>
#include <QPainter>
#include <QPushButton>
#include <QTimer>

#include "cchost_qt.h"
#include "labels.h"
#include "placement.h"
#include "sjis.h"

namespace zeldesk {

namespace {

// Indexes 0 to 3 are labels, 4 and 5 the line pairs and 6 the background. Handlers test these
// numbers, so inserting or moving an entry means changing them too.
const char *const kTargets[] = {"Node", "Active Node", "Route", "Active", "Line", "Active Line", "Screen BackGround"};
const char *const kSampleNames[] = {"NodeLabel", "ActiveNodeLabel", "ControlLabel", "ActiveControlLabel"};

// Unpacks from the low byte up: 0x0000FFFF gives red 255, green 255 and blue 0, which is yellow.
QColor qcolour(uint32_t c) { return QColor(c & 0xFF, (c >> 8) & 0xFF, (c >> 16) & 0xFF); }

// One row per sample label, in the order of the Sample enum: the control class to create, its
// place in the picture and its colours until the settings are loaded.
struct SampleDesign {
    const char *cls;
    QRect rect;
    uint32_t back, fore;
};
const SampleDesign kDesign[] = {
    {kNodeDrawClass, {10, 12, 64, 56}, CC_RGB(0, 255, 255), CC_RGB(0, 0, 0)},
    {kNodeDrawClass, {10, 92, 64, 56}, CC_RGB(0, 0, 255), CC_RGB(255, 255, 255)},
    {kEventDrawClass, {110, 22, 60, 44}, CC_RGB(0, 255, 0), CC_RGB(0, 0, 0)},
    {kEventDrawClass, {110, 102, 60, 44}, CC_RGB(0, 128, 0), CC_RGB(255, 255, 255)},
};
const char *const kCaptions[] = {"Node", "Active Node", "Route", "Active"};

// LineElement coordinates are twips here, so the pixel arguments are scaled up; paintEvent scales
// them down again. The line starts visible with a border width of 2.
LineElement sampleLine(float x1, float x2, float y, uint32_t colour) {
    float t = CC_TWIPS_PER_PIXEL;
    return {x1 * t, y * t, x2 * t, y * t, colour, 2, true};
}

}  // namespace

// The line ends follow from kDesign: LIne2 starts at 170, the route label's right edge (110 + 60),
// and the lower pair lies at y 120, the middle of the active node label (92 + 56 / 2).
SamplePicture::SamplePicture(QWidget *parent) : QWidget(parent) {
    setObjectName("Picture1");
    Line1 = sampleLine(74, 110, 40, CC_RGB(0, 255, 0));
    LIne2 = sampleLine(170, 210, 40, CC_RGB(0, 255, 0));
    ActiveLine1 = sampleLine(74, 110, 120, CC_RGB(0, 0, 255));
    ActiveLine2 = sampleLine(170, 210, 120, CC_RGB(0, 0, 255));
}

// Fills the background first so that the lines stay on top of it. The labels are controls of their
// own and are not drawn here.
void SamplePicture::paintEvent(QPaintEvent *) {
    QPainter p(this);
    p.fillRect(rect(), qcolour(back));
    for (const LineElement *l : {&Line1, &LIne2, &ActiveLine1, &ActiveLine2}) {
        if (!l->visible) continue;
        p.setPen(QPen(qcolour(l->colour), l->borderWidth));
        const qreal t = CC_TWIPS_PER_PIXEL;
        p.drawLine(QPointF(l->x1 / t, l->y1 / t), QPointF(l->x2 / t, l->y2 / t));
    }
}

// Reports a press on the picture; the dialog answers with refresh(), which ends a hidden blink
// phase.
void SamplePicture::mousePressEvent(QMouseEvent *) { emit clicked(); }

// Leaves the dialog hidden, with the samples in their design colours, so sampleValues() can supply
// defaults before the first show. The settings and services passed in must live as long as the
// dialog.
SettingDialog::SettingDialog(Definition &def, Settings &settings, const DesignerServices &services, QWidget *mainWindow)
    : QDialog(mainWindow), def_(def), settings_(settings), services_(services), main_(mainWindow) {
    setObjectName("Setting");
    setWindowTitle("Setting");
    setModal(true);
    setFixedSize(420, 200);

    picture_ = new SamplePicture(this);
    picture_->setGeometry(10, 10, 230, 170);
    connect(picture_, &SamplePicture::clicked, this, [this] { refresh(); });

    // Serves as the form for the sample controls, while picture_ is where they appear. The
    // destructor releases it after the samples.
    form_ = CcCreateForm(nullptr);
    // The samples' font is every label's default: small enough for the
    // captions of the default label sizes, with Japanese glyphs.
    const FontChoice dialogFont{kDefaultFontName, kDefaultFontSize, false, false};
    for (int i = 0; i < 4; ++i) {
        const SampleDesign &d = kDesign[i];
        auto *w = cchost::ControlWidget::create(d.cls, form_, picture_, d.rect.x(), d.rect.y(), d.rect.width(),
                                                d.rect.height());
        // samples_ is used without null checks everywhere else, so creation must either fill all
        // four entries or throw.
        if (!w) throw CanvasError(std::string("cannot create a ") + d.cls + " control");
        w->setObjectName(kSampleNames[i]);
        samples_[i] = w;
        HCTL c = w->control();
        label::setCaption(c, kCaptions[i]);
        label::setColours(c, d.back, d.fore);
        label::setFont(c, dialogFont);
        // Clicking a sample selects it as the target. Other control events are ignored.
        connect(w, &cchost::ControlWidget::hostEvent, this, [this, i](int event, int, int, int, int) {
            if (event != CC_EV_CLICK) return;
            targets_->setCurrentIndex(i);
            // Changing the index from code does not trigger on_TargetList_activated, so the button
            // states are updated here.
            refresh();
        });
    }

    targets_ = new QComboBox(this);
    targets_->setObjectName("TargetList");
    targets_->setGeometry(250, 10, 160, 26);
    // Each name has to match the middle part of its slot: "C_CLOSE" leads to on_C_CLOSE_clicked. A
    // renamed button would lose its connection without a compile error.
    auto button = [this](const char *name, const char *text, int y) {
        auto *b = new QPushButton(text, this);
        b->setObjectName(name);
        b->setGeometry(250, y, 160, 28);
        return b;
    };
    setBC_ = button("C_SET_BC", "Background Color", 46);
    setFC_ = button("C_SET_FC", "Font Color", 80);
    setFont_ = button("C_SET_FONT", "Set Font", 114);
    close_ = button("C_CLOSE", "Close", 152);
    timer_ = new QTimer(this);
    timer_->setObjectName("Timer1");
    // Connects the on_..._... slots by object name. A child created or named after this call would
    // not be connected.
    QMetaObject::connectSlotsByName(this);

    // Load: centred over the main window, the target list filled.
    centreOver(this, main_);
    // Override cursors form a stack, so this call needs the matching restoreOverrideCursor()
    // below.
    QApplication::setOverrideCursor(Qt::WaitCursor);
    for (const char *t : kTargets) targets_->addItem(t);
    targets_->setCurrentIndex(0);
    QApplication::restoreOverrideCursor();
}

// Removes the controls first and their form afterwards. This runs before the base class deletes
// the remaining children, and a deleted sample has already left picture_ by then.
SettingDialog::~SettingDialog() {
    for (auto *w : samples_) delete w;
    CcDestroyWindow(form_);
}

// Returns when the dialog is hidden, by Close or by a dismissal that leaves the settings as they
// were.
void SettingDialog::showModal() { exec(); }

// Does no range check: s must be one of the four enum values.
HCTL SettingDialog::sample(Sample s) const { return samples_[s]->control(); }

QString SettingDialog::target() const { return targets_->currentText(); }

// Turns the list index into an index for samples_, or -1 when the target has no font or text
// colour. Index 6, the background, gives -1.
int SettingDialog::labelTarget() const {
    int i = targets_->currentIndex();
    return i >= 0 && i < 4 ? i : -1;
}

// Reads the colours and fonts from the samples themselves, which are the only place where unsaved
// choices are held.
Appearance SettingDialog::sampleValues() const {
    Appearance a;
    a.NodeLabelBC = label::backColour(sample(NodeLabel));
    a.NodeLabelFC = label::foreColour(sample(NodeLabel));
    a.ActiveNodeLabelBC = label::backColour(sample(ActiveNodeLabel));
    a.ActiveNodeLabelFC = label::foreColour(sample(ActiveNodeLabel));
    a.ColtrolBC = label::backColour(sample(ControlLabel));
    a.ControlFC = label::foreColour(sample(ControlLabel));
    a.ActiveNodeControlBC = label::backColour(sample(ActiveControlLabel));
    a.ActiveNodeControlFC = label::foreColour(sample(ActiveControlLabel));
    // LIne2 and ActiveLine2 are not read, since each always has the colour of its partner.
    a.LineColor = picture_->Line1.colour;
    a.ActiveLineColor = picture_->ActiveLine1.colour;
    a.FormColor = picture_->back;
    a.NodeLabelFont = label::font(sample(NodeLabel));
    a.ActiveNodeLabelFont = label::font(sample(ActiveNodeLabel));
    a.ControlLabelFont = label::font(sample(ControlLabel));
    a.ActiveControlLabelFont = label::font(sample(ActiveControlLabel));
    return a;
}

// Must cover the same fields as sampleValues(). A field missing here would show its old sample
// value, and Close would then store that over the setting.
void SettingDialog::samplesFromSettings() {
    const Appearance &a = settings_.look;
    label::setColours(sample(NodeLabel), a.NodeLabelBC, a.NodeLabelFC);
    label::setFont(sample(NodeLabel), a.NodeLabelFont);
    label::setColours(sample(ControlLabel), a.ColtrolBC, a.ControlFC);
    label::setFont(sample(ControlLabel), a.ControlLabelFont);
    label::setColours(sample(ActiveNodeLabel), a.ActiveNodeLabelBC, a.ActiveNodeLabelFC);
    label::setFont(sample(ActiveNodeLabel), a.ActiveNodeLabelFont);
    label::setColours(sample(ActiveControlLabel), a.ActiveNodeControlBC, a.ActiveNodeControlFC);
    label::setFont(sample(ActiveControlLabel), a.ActiveControlLabelFont);
    // Both lines of a pair get one colour, which lets sampleValues() read just the first.
    picture_->Line1.colour = picture_->LIne2.colour = a.LineColor;
    picture_->ActiveLine1.colour = picture_->ActiveLine2.colour = a.ActiveLineColor;
    picture_->back = a.FormColor;
    picture_->update();
}

// Runs at each show, so the preview starts from the settings in force and not from what was tried
// last time. The interval is set again each time because hideEvent leaves it at 0.
void SettingDialog::activate() {
    def_.DialogRC = 2;
    samplesFromSettings();
    refresh();
    timer_->setInterval(500);
    timer_->start();
}

// Hooking the event covers any way of showing the dialog, not just showModal().
void SettingDialog::showEvent(QShowEvent *e) {
    QDialog::showEvent(e);
    activate();
}

// The order matters: setting interval 0 on an active timer would keep it running without pause, so
// it is stopped first.
void SettingDialog::hideEvent(QHideEvent *e) {
    timer_->stop();
    timer_->setInterval(0);
    QDialog::hideEvent(e);
}

// Called after each change of target or sample. It cancels a hidden blink phase but leaves the
// timer running, so the target goes on blinking.
void SettingDialog::refresh() {
    for (int i = 0; i < 4; ++i) label::setVisible(samples_[i]->control(), true);
    for (LineElement *l : {&picture_->Line1, &picture_->LIne2, &picture_->ActiveLine1, &picture_->ActiveLine2})
        l->visible = true;
    picture_->update();
    // The background button stays enabled for all targets, because lines and the canvas use it for
    // their single colour.
    bool labelOnly = labelTarget() >= 0;
    setBC_->setEnabled(true);
    setFC_->setEnabled(labelOnly);
    setFont_->setEnabled(labelOnly);
}

void SettingDialog::on_TargetList_activated(int) { refresh(); }

// Each tick flips the target, so a full blink takes two ticks, or one second at 500 ms.
void SettingDialog::on_Timer1_timeout() {
    int i = targets_->currentIndex();
    if (i >= 0 && i < 4) {
        HCTL c = samples_[i]->control();
        label::setVisible(c, !label::visible(c));
    } else if (i == 4 || i == 5) {
        LineElement &a = i == 4 ? picture_->Line1 : picture_->ActiveLine1;
        LineElement &b = i == 4 ? picture_->LIne2 : picture_->ActiveLine2;
        // The first line decides and the second follows, so the pair cannot drift into alternate
        // blinking.
        a.visible = !a.visible;
        b.visible = a.visible;
        picture_->update();
    }
}

// Starts the colour dialog from the target's present colour. An index outside 0 to 5 falls through
// to the canvas background, both here and when storing.
void SettingDialog::on_C_SET_BC_clicked() {
    int i = targets_->currentIndex();
    uint32_t current = i >= 0 && i < 4 ? label::backColour(samples_[i]->control())
                       : i == 4        ? picture_->Line1.colour
                       : i == 5        ? picture_->ActiveLine1.colour
                                       : picture_->back;
    if (std::optional<uint32_t> c = services_.colours->chooseColour(current)) {
        if (i >= 0 && i < 4) {
            HCTL s = samples_[i]->control();
            // Only the back colour changes; the text colour is read from the sample and handed
            // back, as the setter needs both.
            label::setColours(s, *c, label::foreColour(s));
        } else if (i == 4) {
            picture_->Line1.colour = picture_->LIne2.colour = *c;
        } else if (i == 5) {
            picture_->ActiveLine1.colour = picture_->ActiveLine2.colour = *c;
        } else {
            picture_->back = *c;
        }
    }
    // Runs after a cancel too, since the blink may have left the target hidden.
    refresh();
}

// The check repeats the button's enabled rule, because a direct call of this public slot bypasses
// the button.
void SettingDialog::on_C_SET_FC_clicked() {
    int i = labelTarget();
    if (i >= 0) {
        HCTL s = samples_[i]->control();
        if (std::optional<uint32_t> c = services_.colours->chooseColour(label::foreColour(s)))
            label::setColours(s, label::backColour(s), *c);
    }
    refresh();
}

// Edits the font of the selected label sample. Without a choice from the dialog the font stays,
// and only refresh() takes effect.
void SettingDialog::on_C_SET_FONT_clicked() {
    int i = labelTarget();
    if (i >= 0) {
        HCTL s = samples_[i]->control();
        if (std::optional<FontChoice> f = services_.fonts->chooseFont(label::font(s))) label::setFont(s, *f);
    }
    refresh();
}

// Replaces the whole look at once, which loses nothing because sampleValues() sets every field.
void SettingDialog::samplesToSettings() { settings_.look = sampleValues(); }

// Writes the eleven colours and sixteen font values one key at a time. A failure is reported by
// WriteSetting and does not stop the rest, so the file may end up with some keys new and others
// old.
void SettingDialog::writeAll() {
    const Appearance &a = settings_.look;
    MessageBoxService &mb = *services_.messages;
    const std::string caption = "Setting";
    // Takes double so that colours and sizes such as 7.5 go through one path; 32-bit colours fit
    // without rounding.
    auto number = [&](const char *key, double v, const char *id) {
        WriteSetting(settings_, key, Settings::numberText(v), id, caption, mb);
    };
    auto text = [&](const char *key, const std::string &v, const char *id) {
        WriteSetting(settings_, key, v, id, caption, mb);
    };
    auto flag = [&](const char *key, bool v, const char *id) {
        WriteSetting(settings_, key, Settings::flagText(v), id, caption, mb);
    };
    number("NodeLabelBC", a.NodeLabelBC, "NodeLabelBC");
    number("NodeLabelFC", a.NodeLabelFC, "NodeLabelFC");
    number("ActiveNodeLabelBC", a.ActiveNodeLabelBC, "ActiveNodeLabelBC");
    number("ActiveNodeLabelFC", a.ActiveNodeLabelFC, "ActiveNodeLabelFC");
    // The key and the field differ in name here: ControlBC in the file is ColtrolBC in Appearance.
    number("ControlBC", a.ColtrolBC, "ControlBC");
    number("ControlFC", a.ControlFC, "ControlFC");
    number("LineColor", a.LineColor, "LineColor");
    number("ActiveControlBC", a.ActiveNodeControlBC, "ActiveControlBC");
    number("ActiveControlFC", a.ActiveNodeControlFC, "ActiveControlFC");
    number("ActiveLineColor", a.ActiveLineColor, "ActiveLineColor");
    number("FormColor", a.FormColor, "FormColor");
    // The key and the message identifier are separate: a failure on NodeLabelFontName is reported
    // as szNodeLabelFontName.
    text("NodeLabelFontName", a.NodeLabelFont.name, "szNodeLabelFontName");
    number("NodeLabelFontSize", a.NodeLabelFont.size, "sfNodeLabelFontSize");
    text("ActiveNodeLabelFontName", a.ActiveNodeLabelFont.name, "szActiveNodeLabelFontName");
    number("ActiveNodeLabelFontSize", a.ActiveNodeLabelFont.size, "sfActiveNodeLabelFontSize");
    text("ControlLabelFontName", a.ControlLabelFont.name, "szControlLabelFontName");
    number("ControlLabelFontSize", a.ControlLabelFont.size, "sfControlLabelFontSize");
    text("ActiveControlLabelFontName", a.ActiveControlLabelFont.name, "szActiveControlLabelFontName");
    number("ActiveControlLabelFontSize", a.ActiveControlLabelFont.size, "sfActiveControlLabelFontSize");
    flag("NodeLabelFontBold", a.NodeLabelFont.bold, "bNodeLabelFontBold");
    flag("NodeLabelFontItalic", a.NodeLabelFont.italic, "bNodeLabelFontItalic");
    flag("ControlLabelFontBold", a.ControlLabelFont.bold, "bControlLabelFontBold");
    flag("ControlLabelFontItalic", a.ControlLabelFont.italic, "bControlLabelFontItalic");
    flag("ActiveNodeLabelFontBold", a.ActiveNodeLabelFont.bold, "bActiveNodeLabelFontBold");
    flag("ActiveNodeLabelFontItalic", a.ActiveNodeLabelFont.italic, "bActiveNodeLabelFontItalic");
    flag("ActiveControlLabelFontBold", a.ActiveControlLabelFont.bold, "bActiveControlLabelFontBold");
    flag("ActiveControlLabelFontItalic", a.ActiveControlLabelFont.italic, "bActiveControlLabelFontItalic");
}

// Gathers, writes, then hides, in that order, because writeAll() takes its values from
// settings_.look. Route type names are dropped from memory so that the next use reads the file. A
// failed write does not keep the dialog open or undo the new look.
void SettingDialog::on_C_CLOSE_clicked() {
    samplesToSettings();
    writeAll();
    settings_.forgetRouteTypeNames();
    hide();
}

}  // namespace zeldesk
