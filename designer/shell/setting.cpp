/*
 * Lets the user try colours and fonts on four sample labels and two pairs of lines, then stores
 * the result. Each show copies settings_.look into the samples, the buttons change the samples
 * alone, and Close reads them back into settings_.look before writing the values out. The index in
 * the target list steers the handlers: 0 to 3 is a label, 4 or 5 a pair of lines, and the rest
 * means the canvas background. A timer blinks the chosen target by flipping its visibility, so the
 * handlers end in refresh(), which shows everything again.
 */
#include "setting.h"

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

// The position in this list is the target index. The first four entries must keep the order of
// kSampleNames, kDesign, kCaptions and the Sample enum, since one index is used for all of them.
const char *const kTargets[] = {"Node", "Active Node", "Route", "Active", "Line", "Active Line", "Screen BackGround"};
const char *const kSampleNames[] = {"NodeLabel", "ActiveNodeLabel", "ControlLabel", "ActiveControlLabel"};

// Red sits in the low byte, so 0x00FF0000 becomes QColor(0, 0, 255), which is blue.
QColor qcolour(uint32_t c) { return QColor(c & 0xFF, (c >> 8) & 0xFF, (c >> 16) & 0xFF); }

// The rectangles use the same coordinates as the sample lines: the first node label spans x 10 to
// 74, and Line1 starts at 74. Move a label and the line ends in SamplePicture's constructor must
// follow.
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

// Takes pixels and stores twips, the unit a LineElement holds here; paintEvent divides by the same
// factor. One y serves both ends, so the line is horizontal.
LineElement sampleLine(float x1, float x2, float y, uint32_t colour) {
    float t = CC_TWIPS_PER_PIXEL;
    return {x1 * t, y * t, x2 * t, y * t, colour, 2, true};
}

}  // namespace

// Line1 bridges the gap between the node label's right edge (10 + 64 = 74) and the route label's
// left edge (110), at the node's mid height (12 + 56 / 2 = 40). These colours last until the first
// show, when the settings replace them.
SamplePicture::SamplePicture(QWidget *parent) : QWidget(parent) {
    setObjectName("Picture1");
    Line1 = sampleLine(74, 110, 40, CC_RGB(0, 255, 0));
    LIne2 = sampleLine(170, 210, 40, CC_RGB(0, 255, 0));
    ActiveLine1 = sampleLine(74, 110, 120, CC_RGB(0, 0, 255));
    ActiveLine2 = sampleLine(170, 210, 120, CC_RGB(0, 0, 255));
}

void SamplePicture::paintEvent(QPaintEvent *) {
    QPainter p(this);
    p.fillRect(rect(), qcolour(back));
    for (const LineElement *l : {&Line1, &LIne2, &ActiveLine1, &ActiveLine2}) {
        // Skipping a hidden line is what makes a line target blink: the timer clears visible and
        // asks for a repaint.
        if (!l->visible) continue;
        p.setPen(QPen(qcolour(l->colour), l->borderWidth));
        const qreal t = CC_TWIPS_PER_PIXEL;
        p.drawLine(QPointF(l->x1 / t, l->y1 / t), QPointF(l->x2 / t, l->y2 / t));
    }
}

void SamplePicture::mousePressEvent(QMouseEvent *) { emit clicked(); }

// Builds the whole dialog without showing it. def and settings are kept by reference and the
// services as plain pointers, so all of them must outlive the dialog.
Setting::Setting(Definition &def, Settings &settings, const DesignerServices &services, QWidget *mainWindow)
    : QDialog(mainWindow), def_(def), settings_(settings), services_(services), main_(mainWindow) {
    setObjectName("Setting");
    setWindowTitle("Setting");
    setModal(true);
    setFixedSize(420, 200);

    Picture1 = new SamplePicture(this);
    Picture1->setGeometry(10, 10, 230, 170);
    connect(Picture1, &SamplePicture::clicked, this, [this] { refresh(); });

    // The samples are created on this form but placed in Picture1, so the form has to exist first
    // and is destroyed last.
    form_ = CcCreateForm(nullptr);
    // The samples' font is every label's default: small enough for the
    // captions of the default label sizes, with Japanese glyphs.
    const FontChoice dialogFont{kDefaultFontName, kDefaultFontSize, false, false};
    for (int i = 0; i < 4; ++i) {
        const SampleDesign &d = kDesign[i];
        auto *w = cchost::ControlWidget::create(d.cls, form_, Picture1, d.rect.x(), d.rect.y(), d.rect.width(),
                                                d.rect.height());
        // The code after this uses w unchecked, and later methods use samples_ the same way, so a
        // control that cannot be created ends construction here.
        if (!w) throw CanvasError(std::string("cannot create a ") + d.cls + " control");
        w->setObjectName(kSampleNames[i]);
        samples_[i] = w;
        HCTL c = w->control();
        label::setCaption(c, kCaptions[i]);
        label::setColours(c, d.back, d.fore);
        label::setFont(c, dialogFont);
        // i is captured by value because the loop variable is gone when a click arrives.
        // TargetList is read only at that time, so it may be created after this loop.
        connect(w, &cchost::ControlWidget::hostEvent, this, [this, i](int event, int, int, int, int) {
            if (event != CC_EV_CLICK) return;
            TargetList->setCurrentIndex(i);
            // setCurrentIndex does not emit activated, which comes from user picks alone, so
            // refresh() has to be called directly.
            refresh();
        });
    }

    TargetList = new QComboBox(this);
    TargetList->setObjectName("TargetList");
    TargetList->setGeometry(250, 10, 160, 26);
    // The object name is more than a label: connectSlotsByName uses it to find the slot, so
    // "C_SET_BC" is tied to on_C_SET_BC_clicked.
    auto button = [this](const char *name, const char *text, int y) {
        auto *b = new QPushButton(text, this);
        b->setObjectName(name);
        b->setGeometry(250, y, 160, 28);
        return b;
    };
    C_SET_BC = button("C_SET_BC", "Background Color", 46);
    C_SET_FC = button("C_SET_FC", "Font Color", 80);
    C_SET_FONT = button("C_SET_FONT", "Set Font", 114);
    C_CLOSE = button("C_CLOSE", "Close", 152);
    Timer1 = new QTimer(this);
    Timer1->setObjectName("Timer1");
    // Has to run after the list, buttons and timer exist and carry their names, because it looks
    // only at the children present now.
    QMetaObject::connectSlotsByName(this);

    // Load: centred over the main window, the target list filled.
    centreOver(this, main_);
    QApplication::setOverrideCursor(Qt::WaitCursor);
    for (const char *t : kTargets) TargetList->addItem(t);
    TargetList->setCurrentIndex(0);
    QApplication::restoreOverrideCursor();
}

// Deletes the samples before the form they were created on. Deleting a child widget also removes
// it from its parent, so Picture1 does not delete it a second time.
Setting::~Setting() {
    for (auto *w : samples_) delete w;
    CcDestroyWindow(form_);
}

// Blocks until the dialog is hidden. The result of exec() is not used; what the user chose is
// found in settings_.look.
void Setting::showModal() { exec(); }

HCTL Setting::sample(Sample s) const { return samples_[s]->control(); }

QString Setting::target() const { return TargetList->currentText(); }

// Also gives -1 when the list has no current entry. "Active" at index 3 gives 3, while "Line" at
// index 4 gives -1.
int Setting::labelTarget() const {
    int i = TargetList->currentIndex();
    return i >= 0 && i < 4 ? i : -1;
}

// Fills every field of Appearance, so the result can replace a whole set. One line of each pair is
// enough, because both lines are always coloured together. A sample hidden by the blink still
// yields its values.
Appearance Setting::sampleValues() const {
    Appearance a;
    a.NodeLabelBC = label::backColour(sample(NodeLabel));
    a.NodeLabelFC = label::foreColour(sample(NodeLabel));
    a.ActiveNodeLabelBC = label::backColour(sample(ActiveNodeLabel));
    a.ActiveNodeLabelFC = label::foreColour(sample(ActiveNodeLabel));
    // The Route samples feed the Control fields; ColtrolBC is spelled as Appearance declares it.
    a.ColtrolBC = label::backColour(sample(ControlLabel));
    a.ControlFC = label::foreColour(sample(ControlLabel));
    a.ActiveNodeControlBC = label::backColour(sample(ActiveControlLabel));
    a.ActiveNodeControlFC = label::foreColour(sample(ActiveControlLabel));
    a.LineColor = Picture1->Line1.colour;
    a.ActiveLineColor = Picture1->ActiveLine1.colour;
    a.FormColor = Picture1->back;
    a.NodeLabelFont = label::font(sample(NodeLabel));
    a.ActiveNodeLabelFont = label::font(sample(ActiveNodeLabel));
    a.ControlLabelFont = label::font(sample(ControlLabel));
    a.ActiveControlLabelFont = label::font(sample(ActiveControlLabel));
    return a;
}

// The reverse of sampleValues(). It overwrites every sample, so changes left by a dialog dismissed
// without Close are gone at the next show.
void Setting::samplesFromSettings() {
    const Appearance &a = settings_.look;
    label::setColours(sample(NodeLabel), a.NodeLabelBC, a.NodeLabelFC);
    label::setFont(sample(NodeLabel), a.NodeLabelFont);
    label::setColours(sample(ControlLabel), a.ColtrolBC, a.ControlFC);
    label::setFont(sample(ControlLabel), a.ControlLabelFont);
    label::setColours(sample(ActiveNodeLabel), a.ActiveNodeLabelBC, a.ActiveNodeLabelFC);
    label::setFont(sample(ActiveNodeLabel), a.ActiveNodeLabelFont);
    label::setColours(sample(ActiveControlLabel), a.ActiveNodeControlBC, a.ActiveNodeControlFC);
    label::setFont(sample(ActiveControlLabel), a.ActiveControlLabelFont);
    Picture1->Line1.colour = Picture1->LIne2.colour = a.LineColor;
    Picture1->ActiveLine1.colour = Picture1->ActiveLine2.colour = a.ActiveLineColor;
    Picture1->back = a.FormColor;
    // The line colours and back are plain fields, and setting them repaints nothing by itself.
    Picture1->update();
}

// Loads the samples and makes them visible before the timer starts, so the first tick, after 500
// ms, hides the target and the second shows it. The list keeps its selection from the previous
// show.
void Setting::activate() {
    def_.DialogRC = 2;
    samplesFromSettings();
    refresh();
    Timer1->setInterval(500);
    Timer1->start();
}

void Setting::showEvent(QShowEvent *e) {
    QDialog::showEvent(e);
    activate();
}

// Stops the timer before changing its interval: on a running timer, an interval of 0 would fire as
// fast as the event loop allows.
void Setting::hideEvent(QHideEvent *e) {
    Timer1->stop();
    Timer1->setInterval(0);
    QDialog::hideEvent(e);
}

// The timer touches only the current target, so one left hidden in mid blink would stay hidden
// after another is picked. Making everything visible prevents that.
void Setting::refresh() {
    for (int i = 0; i < 4; ++i) label::setVisible(samples_[i]->control(), true);
    for (LineElement *l : {&Picture1->Line1, &Picture1->LIne2, &Picture1->ActiveLine1, &Picture1->ActiveLine2})
        l->visible = true;
    Picture1->update();
    // Lines and the background have one colour and no text, so only labels enable the font
    // buttons.
    bool labelOnly = labelTarget() >= 0;
    C_SET_BC->setEnabled(true);
    C_SET_FC->setEnabled(labelOnly);
    C_SET_FONT->setEnabled(labelOnly);
}

void Setting::on_TargetList_activated(int) { refresh(); }

// Blinks the current target. The background matches neither branch and stays still.
void Setting::on_Timer1_timeout() {
    int i = TargetList->currentIndex();
    if (i >= 0 && i < 4) {
        HCTL c = samples_[i]->control();
        label::setVisible(c, !label::visible(c));
    } else if (i == 4 || i == 5) {
        LineElement &a = i == 4 ? Picture1->Line1 : Picture1->ActiveLine1;
        LineElement &b = i == 4 ? Picture1->LIne2 : Picture1->ActiveLine2;
        a.visible = !a.visible;
        // Copies the state instead of flipping it, which keeps both lines of the pair in step.
        b.visible = a.visible;
        Picture1->update();
    }
}

// For a line target the "background" is the line's own colour. The index is read once, before the
// dialog opens, so the answer goes to the target whose colour was offered.
void Setting::on_C_SET_BC_clicked() {
    int i = TargetList->currentIndex();
    uint32_t current = i >= 0 && i < 4 ? label::backColour(samples_[i]->control())
                       : i == 4        ? Picture1->Line1.colour
                       : i == 5        ? Picture1->ActiveLine1.colour
                                       : Picture1->back;
    // Cancelling gives no value and leaves the sample as it was.
    if (std::optional<uint32_t> c = services_.colours->chooseColour(current)) {
        if (i >= 0 && i < 4) {
            HCTL s = samples_[i]->control();
            // setColours takes both colours, so the text colour is read back and passed along
            // unchanged.
            label::setColours(s, *c, label::foreColour(s));
        } else if (i == 4) {
            Picture1->Line1.colour = Picture1->LIne2.colour = *c;
        } else if (i == 5) {
            Picture1->ActiveLine1.colour = Picture1->ActiveLine2.colour = *c;
        } else {
            Picture1->back = *c;
        }
    }
    refresh();
}

// The button is disabled for lines and the background, but the slot is public and can be called
// directly, hence the check.
void Setting::on_C_SET_FC_clicked() {
    int i = labelTarget();
    if (i >= 0) {
        HCTL s = samples_[i]->control();
        if (std::optional<uint32_t> c = services_.colours->chooseColour(label::foreColour(s)))
            label::setColours(s, label::backColour(s), *c);
    }
    refresh();
}

// Offers the sample's present font as the starting choice and replaces it only when the user
// confirms.
void Setting::on_C_SET_FONT_clicked() {
    int i = labelTarget();
    if (i >= 0) {
        HCTL s = samples_[i]->control();
        if (std::optional<FontChoice> f = services_.fonts->chooseFont(label::font(s))) label::setFont(s, *f);
    }
    refresh();
}

void Setting::samplesToSettings() { settings_.look = sampleValues(); }

// Writes from settings_.look, so samplesToSettings() must have run. The results of WriteSetting
// are ignored on purpose of going on: one failed key shows its message and the next is still
// tried.
void Setting::writeAll() {
    const Appearance &a = settings_.look;
    MessageBoxService &mb = *services_.messages;
    const std::string caption = "Setting";
    // A double holds any 32-bit colour exactly, so colours and font sizes share this helper.
    // Green, 0x0000FF00, is written as the decimal number 65280.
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
    number("ControlBC", a.ColtrolBC, "ControlBC");
    number("ControlFC", a.ControlFC, "ControlFC");
    number("LineColor", a.LineColor, "LineColor");
    number("ActiveControlBC", a.ActiveNodeControlBC, "ActiveControlBC");
    number("ActiveControlFC", a.ActiveNodeControlFC, "ActiveControlFC");
    number("ActiveLineColor", a.ActiveLineColor, "ActiveLineColor");
    number("FormColor", a.FormColor, "FormColor");
    // The last argument is the name shown in a failure message. For fonts it carries a prefix that
    // the key in the file does not have.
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

// The samples must reach settings_.look before writeAll() reads it. Forgetting the route type
// names makes the next request read them from the file again, and hide() ends the exec() loop in
// showModal(). The dialog closes even if a write failed, with the new look kept in memory.
void Setting::on_C_CLOSE_clicked() {
    samplesToSettings();
    writeAll();
    settings_.forgetRouteTypeNames();
    hide();
}

}  // namespace zeldesk
