#include "debugforms.h"

#include <QAction>
#include <QComboBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QPushButton>
#include <QScrollBar>
#include <QVBoxLayout>
#include <functional>
#include <map>

#include "canvasinput.h"
#include "cchost_qt.h"
#include "fixedtext.h"
#include "labels.h"
#include "mainwindow.h"
#include "menubar.h"
#include "placement.h"
#include "setting.h"
#include "sjis.h"
#include "version.h"

namespace zeldesk {

namespace {

QPushButton *makeButton(QWidget *parent, const char *name, const char *caption) {
    auto *b = new QPushButton(QString::fromUtf8(caption), parent);
    // The name is what ties the button to its slot: C_UNLOAD is matched to on_C_UNLOAD_clicked.
    // Renaming one without the other leaves the button dead.
    b->setObjectName(name);
    return b;
}

QListWidget *makeList(QWidget *parent, const char *name) {
    auto *l = new QListWidget(parent);
    l->setObjectName(name);
    return l;
}

QHBoxLayout *buttonRow(std::initializer_list<QPushButton *> buttons) {
    auto *row = new QHBoxLayout;
    // The leading stretch takes the spare width and pushes the buttons to the right edge.
    row->addStretch();
    for (QPushButton *b : buttons) row->addWidget(b);
    return row;
}

// Loads w hidden and modeless, centred over the main window.
void setUpWindow(QDialog *w, const char *name, const char *caption, QWidget *mainWindow) {
    w->setObjectName(name);
    w->setWindowTitle(QString::fromUtf8(caption));
    w->setModal(false);
    // Call setUpWindow from the constructor body of the window's own class, once its children are
    // created and named: the slots are looked up in that class and the senders among the children.
    // Signals sent before this line reach no slot.
    QMetaObject::connectSlotsByName(w);
    w->adjustSize();
    centreOver(w, mainWindow);
}

void unload(QDialog *w) {
    // deleteLater waits for the event loop, because unload runs inside a slot of the window's own
    // button. Until then the object still exists, and this mark tells DebugWindows::show not to
    // bring it back.
    w->setProperty("unloaded", true);
    w->hide();
    w->deleteLater();
}

// A fixed field as it is, up to its first NUL.
template <std::size_t N>
std::string raw(const char (&f)[N]) {
    // The view is bounded by N, so a field filled to its last byte without a NUL is read whole:
    // find then gives npos and substr takes everything. A field holding "12", a NUL and leftovers
    // gives "12".
    std::string_view v(f, N);
    return std::string(v.substr(0, v.find('\0')));
}

std::string num(long v) { return std::to_string(v); }
std::string boolText(bool b) { return b ? "True" : "False"; }
// Values travel through these windows as Shift-JIS strings and become Unicode only here, on their
// way into a widget.
QString shownText(const std::string &s) { return fromSjis(s); }

}  // namespace

// ---- DebugVariable ---------------------------------------------------------

const std::vector<std::string> &DebugVariable::names() {
    // Built once and shared by all callers. The order is the order in NameList, and the spelling
    // is the key that valueOf looks up.
    static const std::vector<std::string> n = {"DefaultFMD",
                                               "szFileName",
                                               "CurrentFN",
                                               "DialogRC",
                                               "NeedToSave",
                                               "NIndex",
                                               "PIndex",
                                               "CIndex",
                                               "FIndex",
                                               "szAPIName",
                                               "szRC",
                                               "szErrno",
                                               "szErrorFileName",
                                               "szLineNumber",
                                               "NodeLabelBC",
                                               "NodeLabelFC",
                                               "ColtrolBC",
                                               "ControlFC",
                                               "ActiveNodeLabelBC",
                                               "ActiveNodeLabelFC",
                                               "ActiveNodeControlBC",
                                               "ActiveNodeControlFC",
                                               "LineColor",
                                               "ActiveLineColor",
                                               "FormColor",
                                               "FontTarget",
                                               "szNodeLabelFontName",
                                               "sfNodeLabelFontSize",
                                               "szControlFontName",
                                               "sfControlFontSize",
                                               "NodeLabelWidth",
                                               "NodeLabelHeight",
                                               "ControlWidth",
                                               "ControlHeight",
                                               "XOffset",
                                               "YOffset",
                                               "XSpace",
                                               "YSpace",
                                               "FieldCount",
                                               "NodeCount",
                                               "ControlCount",
                                               "PersonCount",
                                               "ProgramCount",
                                               "ConditionCount",
                                               "LayoutCount"};
    return n;
}

DebugVariable::DebugVariable(MainWindow &window) : QDialog(&window), window_(window) {
    NameList = new QComboBox(this);
    NameList->setObjectName("NameList");
    ValueList = makeList(this, "ValueList");
    C_UNLOAD = makeButton(this, "C_UNLOAD", "Unload");
    auto *top = new QVBoxLayout(this);
    top->addWidget(NameList);
    top->addWidget(ValueList);
    top->addLayout(buttonRow({C_UNLOAD}));
    for (const std::string &n : names()) NameList->addItem(QString::fromStdString(n));
    setUpWindow(this, "DebugVariable", "Variable", &window);
    // The first addItem already made index 0 current, before the slots were connected. Moving to 1
    // is a real change, so the signal fires and fills ValueList.
    NameList->setCurrentIndex(1);
}

std::optional<std::string> DebugVariable::valueOf(const std::string &name) const {
    const Definition &d = window_.definition();
    const Settings &s = window_.settings();
    const ErrorReport &e = window_.errors();
    // The table is rebuilt at each call, but only the function of the chosen name runs, so the
    // value is read from the live objects at that moment. FontTarget gives 0 while there is no
    // setting dialog. The casts to long drop any fraction.
    const std::map<std::string, std::function<std::string()>> values = {
        {"DefaultFMD", [&] { return d.DefaultFMD; }},
        {"CurrentFN", [&] { return d.CurrentFN; }},
        {"DialogRC", [&] { return num(d.DialogRC); }},
        {"NeedToSave", [&] { return num(d.NeedToSave); }},
        {"NIndex", [&] { return num(d.NIndex); }},
        {"PIndex", [&] { return num(d.PIndex); }},
        {"CIndex", [&] { return num(d.CIndex); }},
        {"FIndex", [&] { return num(d.FIndex); }},
        {"szAPIName", [&] { return raw(e.szAPIName); }},
        {"szRC", [&] { return raw(e.szRC); }},
        {"szErrno", [&] { return raw(e.szErrno); }},
        {"szErrorFileName", [&] { return raw(e.szErrorFileName); }},
        {"szLineNumber", [&] { return raw(e.szLineNumber); }},
        {"FontTarget",
         [&] { return num(window_.settingDialog() ? window_.settingDialog()->TargetList->currentIndex() : 0); }},
        {"szNodeLabelFontName", [&] { return s.look.NodeLabelFont.name; }},
        {"szControlFontName", [&] { return s.look.ControlLabelFont.name; }},
        {"NodeLabelWidth", [&] { return num(s.NodeLabelWidth); }},
        {"NodeLabelHeight", [&] { return num(s.NodeLabelHeight); }},
        {"ControlWidth", [&] { return num(s.ControlWidth); }},
        {"ControlHeight", [&] { return num(s.ControlHeight); }},
        {"XOffset", [&] { return num(static_cast<long>(s.XOffset)); }},
        {"YOffset", [&] { return num(static_cast<long>(s.YOffset)); }},
        {"XSpace", [&] { return num(static_cast<long>(s.XSpace)); }},
        {"FieldCount", [&] { return num(d.FieldCount); }},
        {"NodeCount", [&] { return num(d.NodeCount); }},
        {"ControlCount", [&] { return num(d.ControlCount); }},
        {"PersonCount", [&] { return num(d.PersonCount); }},
        {"ProgramCount", [&] { return num(d.ProgramCount); }},
        {"ConditionCount", [&] { return num(d.ConditionCount); }},
        {"LayoutCount", [&] { return num(d.LayoutCount); }},
    };
    auto it = values.find(name);
    // An unknown name gives nullopt, which leaves ValueList without a row; a known variable with
    // empty text still gets a blank row.
    if (it == values.end()) return std::nullopt;
    return it->second();
}

void DebugVariable::on_NameList_currentIndexChanged(int) {
    ValueList->clear();
    // The text of the entry is the key, not its position, so NameList can be reordered without
    // touching valueOf.
    if (auto v = valueOf(NameList->currentText().toStdString())) ValueList->addItem(shownText(*v));
}

void DebugVariable::on_C_UNLOAD_clicked() { unload(this); }

// ---- DebugForm ---------------------------------------------------------------

DebugForm::DebugForm(MainWindow &window) : QDialog(&window), window_(window) {
    PartList = new QComboBox(this);
    PartList->setObjectName("PartList");
    NumPart = new QLabel(this);
    NumPart->setObjectName("NumPart");
    C_UNLOAD = makeButton(this, "C_UNLOAD", "Unload");
    auto *head = new QHBoxLayout;
    head->addWidget(PartList);
    head->addWidget(NumPart);
    auto *columns = new QHBoxLayout;
    for (int i = 0; i < 5; ++i) {
        // The five lists share one object name and are told apart by the Index property; no slot
        // is bound to that name.
        PartValue[i] = makeList(this, "PartValue");
        PartValue[i]->setProperty("Index", i);
        columns->addWidget(PartValue[i]);
    }
    auto *top = new QVBoxLayout(this);
    top->addLayout(head);
    top->addLayout(columns);
    top->addLayout(buttonRow({C_UNLOAD}));
    // These texts are the keys that rows compares against. One that matches no branch there would
    // give an empty table and a count of -1.
    for (const char *k : {"Header", "Field", "Node", "Person", "Program", "Control", "Condition", "InitialFieldValue",
                          "Layout", "Mandatory", "Optional"})
        PartList->addItem(k);
    setUpWindow(this, "DebugForm", "Debug FMD", &window);
    resize(760, 360);
    // The first addItem chose entry 0 before the slots were connected, so the first table is
    // filled by a direct call.
    on_PartList_currentIndexChanged(0);
}

// Builds the table for one kind as rows of at most five cells. Row 0 holds the column headings,
// except for Header, which has plain name and value pairs and no heading row. The count in
// on_PartList_currentIndexChanged relies on this difference.
std::vector<std::vector<std::string>> DebugForm::rows(const std::string &kind) const {
    const Definition &d = window_.definition();
    using Row = std::vector<std::string>;
    std::vector<Row> out;
    // Taking the field by reference to auto keeps its array type, so fieldText still sees the size
    // of each fixed field; a plain pointer would lose it.
    auto t = [](const auto &field) { return fieldText(field); };
    if (kind == "Header") {
        const FmdHeader &h = d.DefinitionHeader;
        // n adds a row for a number and s one for a text field, each with two cells; the display
        // pads the rest.
        auto n = [&](const char *name, long v) { out.push_back({name, num(v)}); };
        auto s = [&](const char *name, const auto &f) { out.push_back({name, fieldText(f)}); };
        n("sCannotIssue", h.sCannotIssue);
        n("sEvent", h.sEvent);
        n("sNumField", h.sNumField);
        n("sNumInitialFieldValue", h.sNumInitialFieldValue);
        n("sNumNode", h.sNumNode);
        n("sNumControl", h.sNumControl);
        n("sNumPerson", h.sNumPerson);
        n("sNumProgram", h.sNumProgram);
        n("sNumMandatory", h.sNumMandatory);
        n("sNumOptional", h.sNumOptional);
        n("sNumCondition", h.sNumCondition);
        n("sNumTermNode", h.sNumTermNode);
        n("sNumCommentField", h.sNumCommentField);
        n("sNumLayout", h.sNumLayout);
        s("szFormID", h.szFormID);
        s("szTitle", h.szTitle);
        s("szFormNumber", h.szFormNumber);
        s("szStatus", h.szStatus);
        s("szStartNode", h.szStartNode);
        s("szServerUserID", h.szServerUserID);
        s("szServerNodeID", h.szServerNodeID);
        s("szCurrentNodeID", h.szCurrentNodeID);
        s("szOwnerName", h.szOwnerName);
        s("szOwnerAddress", h.szOwnerAddress);
        s("szRejectComment", h.szRejectComment);
        s("szCommentField", h.szCommentField);
        s("szIconPlace", h.szIconPlace);
        s("szIconCabinet", h.szIconCabinet);
        s("szIconDrawer", h.szIconDrawer);
        s("szIconFielName", h.szIconFielName);
        return out;
    }
    if (kind == "Field") {
        // A field of type CHAR with width 10 and array size 3 appears as CHAR[10](3) in the second
        // column.
        out.push_back({"FieldName", "Type[Width](ArraySize)", "FromValue", "ToValue", "Comment"});
        for (const FmdFieldDef &f : d.FieldDefs)
            out.push_back({t(f.szFieldName), t(f.szType) + "[" + num(f.sWidth) + "](" + num(f.sArraySize) + ")",
                           t(f.szFromValue), t(f.szToValue), t(f.szComment)});
    } else if (kind == "Node") {
        out.push_back({"S NodeName(Type)", "T NodeIs", "SP, LP", "Sibling", "Comment"});
        // One cell can hold several members: sLevel 2 and sColumn 3 appear as "SP=2/LP =3", and
        // the selection flag stands before the node name.
        for (const FmdNodeDef &n : d.NodeDefs)
            out.push_back({num(n.sSelected) + " " + t(n.szNodeName) + "(" + t(n.szNodeType) + ")",
                           num(n.sTermNode) + " " + t(n.szNodeIs), "SP=" + num(n.sLevel) + "/LP =" + num(n.sColumn),
                           "SiblingNo=" + num(n.sSibling), t(n.szComment)});
    } else if (kind == "Program") {
        out.push_back({"ProgramName", "", "", "", "Comment"});
        // The empty cells keep the comment in the fifth column, under its heading.
        for (const FmdProgramDef &p : d.ProgramDefs) out.push_back({t(p.szProgramName), "", "", "", t(p.szComment)});
    } else if (kind == "Person") {
        out.push_back({"PersonName", "ManageOf", "", "", "Comment"});
        for (const FmdPersonDef &p : d.PersonDefs)
            out.push_back({t(p.szPersonName), t(p.szManageOf), "", "", t(p.szComment)});
    } else if (kind == "Control") {
        out.push_back({"Sel Name(ID)", "FromNode/ToNode", "Sib Lvl AreaNo", "Condition", "(M/O) Event/Comment"});
        for (const FmdControlDef &c : d.ControlDefs)
            out.push_back({num(c.sSelected) + " " + t(c.szControlName) + "(" + num(c.sControlID) + ")",
                           t(c.szFromNode) + "/" + t(c.szToNode),
                           num(c.sSynchro) + " " + num(c.sLane) + " " + num(c.sAreaNo), t(c.szEvent),
                           "(" + num(c.sMandatoryCount) + "/" + num(c.sOptionalCount) + ") " + num(c.sControlID) + "/" +
                               t(c.szComment)});
    } else if (kind == "Condition") {
        out.push_back({"ConditionName", "TargetFiled(Index)", "Operator", "Value", ""});
        // The index follows the field in brackets: target field Amount with sIndex 2 appears as
        // Amount(2). The fifth cell is unused.
        for (const FmdConditionDef &c : d.ConditionDefs)
            out.push_back({t(c.szConditionName), t(c.szTargetField) + "(" + num(c.sIndex) + ")", t(c.szOperator),
                           t(c.szValue), ""});
    } else if (kind == "InitialFieldValue") {
        out.push_back({"FieldName", "ArrayIndex", "Value", "", ""});
        for (const FmdFieldInitialValue &v : d.FieldInitialValues)
            out.push_back({t(v.szFieldName), num(v.sArrayIndex), t(v.szValue), "", ""});
    } else if (kind == "Layout") {
        out.push_back({"LayoutName", "Place/Ext", "Cabinet", "Drawer", "FileName"});
        // Place and extension share the second cell, which leaves room for cabinet, drawer and
        // file name in the five columns.
        for (const FmdLayoutDef &l : d.LayoutDefs)
            out.push_back(
                {t(l.szLayoutName), t(l.szPlace) + "/" + t(l.szExt), t(l.szCabinet), t(l.szDrawer), t(l.szLayoutFile)});
    } else if (kind == "Mandatory" || kind == "Optional") {
        out.push_back({"FieldName", "ControlName(ID)", "", "", ""});
        // Both kinds have the same row layout, so one loop serves them and kind only picks the
        // array.
        for (const FmdFieldRef &f : kind == "Mandatory" ? d.MandatoryFields : d.OptionalFields)
            out.push_back({t(f.szFieldName), t(f.szControlName) + "(" + num(f.sControlID) + ")", "", "", ""});
    }
    return out;
}

void DebugForm::on_PartList_currentIndexChanged(int) {
    for (QListWidget *l : PartValue) l->clear();
    const std::string kind = PartList->currentText().toStdString();
    const auto r = rows(kind);
    // The heading row is not counted: four nodes give five rows and the label shows 4. Header is a
    // single record and shows 1, however many rows it has.
    NumPart->setText(QString::number(kind == "Header" ? 1 : static_cast<int>(r.size()) - 1));
    // Short rows are padded with blank items, so that every list gets one item per row and the
    // same position in all five belongs to the same record. A Header row of two cells gets three
    // blanks.
    for (const auto &row : r)
        for (std::size_t c = 0; c < 5; ++c) PartValue[c]->addItem(c < row.size() ? shownText(row[c]) : QString());
}

void DebugForm::on_C_UNLOAD_clicked() { unload(this); }

// ---- DebugControl ------------------------------------------------------------

namespace {

// One control of the main window as the list shows it.
struct ControlRef {
    std::string tag;
    // Set for a node or route label, with index as its number on the canvas. The pointer is
    // borrowed from the canvas and not kept after the call that built the list.
    LabelElement *label = nullptr;
    int index = 0;
    // Set for a menu entry. label and menu are not both set, and for the scroll bars both are
    // null.
    QAction *menu = nullptr;
};

// Lists the menus depth first, then node labels, route labels and the scroll bars. DebugControl
// takes its rows from this order and later finds a control by its row number, so the order must be
// the same from call to call.
std::vector<ControlRef> mainWindowControls(MainWindow &w) {
    std::vector<ControlRef> out;
    // A std::function rather than auto, because the lambda calls itself by this name for submenus.
    std::function<void(QMenu *)> walk = [&](QMenu *m) {
        for (QAction *a : m->actions()) {
            // Separators and unnamed actions are left out. The test comes before the descent, so a
            // submenu under an unnamed action is not walked either.
            if (a->objectName().isEmpty() || a->isSeparator()) continue;
            out.push_back({a->objectName().toStdString(), nullptr, 0, a});
            if (a->menu()) walk(a->menu());
        }
    };
    for (const char *top : {"M_FILE", "M_EDIT", "M_FORM", "M_SETTING", "M_HELP", "M_DEBUG"})
        if (QMenu *m = w.menus()->menu(top)) {
            // The menu's own action goes in ahead of its entries; a menu that does not exist is
            // skipped.
            out.push_back({top, nullptr, 0, m->menuAction()});
            walk(m);
        }
    RouteCanvas &c = *w.canvas();
    // Starts at the template, index 0, and ends at the first index without a label, so labels
    // beyond a gap would not be listed.
    for (int i = 0; c.NodeLabel(i); ++i) out.push_back({"NodeLabel(" + num(i) + ")", c.NodeLabel(i), i, nullptr});
    for (int i = 0; c.ControlLabel(i); ++i)
        out.push_back({"ControlLabel(" + num(i) + ")", c.ControlLabel(i), i, nullptr});
    // Only the tag is given. With label and menu null, choosing this row leaves the property lists
    // empty.
    out.push_back({"HScroll1"});
    out.push_back({"VScroll1"});
    return out;
}

}  // namespace

DebugControl::DebugControl(MainWindow &window) : QDialog(&window), window_(window) {
    ControlList = makeList(this, "ControlList");
    PName = makeList(this, "PName");
    PValue = makeList(this, "PValue");
    C_CLOSE = makeButton(this, "C_CLOSE", "Close");
    auto *lists = new QHBoxLayout;
    lists->addWidget(ControlList);
    lists->addWidget(PName);
    lists->addWidget(PValue);
    auto *top = new QVBoxLayout(this);
    top->addLayout(lists);
    top->addLayout(buttonRow({C_CLOSE}));
    for (const ControlRef &r : mainWindowControls(window)) ControlList->addItem(QString::fromStdString(r.tag));
    setUpWindow(this, "DebugControl", "List of Control", &window);
    resize(600, 360);
}

void DebugControl::on_ControlList_currentRowChanged(int row) {
    PName->clear();
    PValue->clear();
    const auto controls = mainWindowControls(window_);
    // Row -1 comes when no row is current. The upper bound matters because the list is built
    // afresh here and may be shorter than the one ControlList was filled from.
    if (row < 0 || row >= static_cast<int>(controls.size())) return;
    const ControlRef &r = controls[static_cast<std::size_t>(row)];
    std::vector<std::pair<const char *, std::string>> props;
    if (r.label) {
        const LabelElement &e = *r.label;
        // Positions and sizes are cut to whole numbers. Visible comes from the element's own flag,
        // while the enabled state comes from the widget and is False when there is none. Alignment
        // is a fixed text.
        props = {{"Top", num(static_cast<long>(e.top))},
                 {"Left", num(static_cast<long>(e.left))},
                 {"Width", num(static_cast<long>(e.width))},
                 {"Heigt", num(static_cast<long>(e.height))},
                 {"Caption", label::caption(e.ctl)},
                 {"FontName", label::font(e.ctl).name},
                 {"Index", num(r.index)},
                 {"Visible", boolText(e.visible)},
                 {"Enalbed", boolText(e.widget && e.widget->isEnabled())},
                 {"Alignment", "0"}};
    } else if (r.menu) {
        // The caption goes to Shift-JIS because shownText below converts each value back from it.
        // HelpContextID and WindowList are fixed texts; the rest is read from the action.
        props = {{"Caption", toSjis(MenuBar::captionOf(r.menu))}, {"Checked", boolText(r.menu->isChecked())},
                 {"Enabled", boolText(r.menu->isEnabled())},      {"HelpContextID", "0"},
                 {"Visible", boolText(r.menu->isVisible())},      {"WindowList", "False"}};
    }
    for (const auto &[name, value] : props) {
        PName->addItem(name);
        PValue->addItem(shownText(value));
    }
}

// Hides without the unloaded mark, so DebugWindows::show brings back this same object with the
// rows it was built with.
void DebugControl::on_C_CLOSE_clicked() { hide(); }

// ---- DebugFID ------------------------------------------------------------------

DebugFID::DebugFID(MainWindow &window) : QDialog(&window), window_(window) {
    FormID = new QLineEdit(this);
    FormID->setObjectName("FormID");
    // Starts from the current ID, so OK without an edit finds no difference and changes nothing.
    FormID->setText(shownText(fieldText(window.definition().DefinitionHeader.szFormID)));
    C_OK = makeButton(this, "C_OK", "OK");
    C_CANCEL = makeButton(this, "C_CANCEL", "CANCEL");
    auto *top = new QVBoxLayout(this);
    top->addWidget(FormID);
    top->addLayout(buttonRow({C_OK, C_CANCEL}));
    setUpWindow(this, "DebugFID", "Change FormID", &window);
}

void DebugFID::on_C_OK_clicked() {
    Definition &d = window_.definition();
    // Brought to the stored form first, without outer blanks and in Shift-JIS, so both sides
    // compare alike: typing " A1 " over a stored A1 is no change.
    const std::string id = trimBlanks(toSjis(FormID->text()));
    if (id != fieldText(d.DefinitionHeader.szFormID)) {
        setField(d.DefinitionHeader.szFormID, id);
        // Both flags are raised only for a real change, together with the new ID.
        d.NeedToSave = True;
        d.NeedToRegist = True;
    }
    unload(this);
}

void DebugFID::on_C_CANCEL_clicked() { unload(this); }

// ---- DebugTQ -------------------------------------------------------------------

DebugTQ::DebugTQ(MainWindow &window) : QDialog(&window) {
    NameList = makeList(this, "NameList");
    ValueList = makeList(this, "ValueList");
    C_UNLOAD = makeButton(this, "C_UNLOAD", "Unload");
    auto *lists = new QHBoxLayout;
    lists->addWidget(NameList);
    lists->addWidget(ValueList);
    auto *top = new QVBoxLayout(this);
    top->addLayout(lists);
    top->addLayout(buttonRow({C_UNLOAD}));
    // The main window serves DebugTQ only as parent and for the centring; no reference to it is
    // kept.
    setUpWindow(this, "DebugTQ", "Tavrin", &window);
    NameList->clear();
    ValueList->clear();
}

void DebugTQ::on_C_UNLOAD_clicked() { unload(this); }

// ---- the windows -----------------------------------------------------------------

DebugWindows::~DebugWindows() {
    // A QPointer turns null when its window is deleted elsewhere, by unload or by the parent
    // window, and deleting null does nothing. So each window is destroyed once, whichever comes
    // first.
    delete variable_.data();
    delete form_.data();
    delete control_.data();
    delete fid_.data();
    delete tq_.data();
}

template <class T>
T *DebugWindows::show(QPointer<T> &w) {
    // The null test must come first, as property() needs a live object. A marked window is dropped
    // from the pointer here; its deletion is already scheduled by unload.
    if (!w || w->property("unloaded").toBool()) w = new T(window_);
    w->show();
    // show() alone does not bring forward a window that is already open behind others.
    w->raise();
    return w;
}

// These wrappers make the compiler instantiate the show template for each window type, since its
// body is known only in this file.
DebugVariable *DebugWindows::showVariable() { return show(variable_); }
DebugForm *DebugWindows::showForm() { return show(form_); }
DebugControl *DebugWindows::showControl() { return show(control_); }
DebugFID *DebugWindows::showFormID() { return show(fid_); }
DebugTQ *DebugWindows::showTQ() { return show(tq_); }

}  // namespace zeldesk
