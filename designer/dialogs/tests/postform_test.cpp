/*
 * Drives the post-form dialog and the field mapping dialog it opens through their real widgets,
 * and checks the helpers that format mapping lines and compare types and ranges. A fake server
 * lists in-memory form models and writes a requested one to a real definition file, which the
 * mapping dialog reads back through the library. A harness holds the edited definition, that
 * server, scripted message boxes and the dialog. Tests set up forms and fields, load the dialog,
 * queue an action for the modal mapping dialog, click, then compare the stored records and the
 * messages shown.
 */
#include <gtest/gtest.h>

#include <QApplication>
#include <QComboBox>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <filesystem>
#include <map>

#include "deffile.h"
#include "dialogtest.h"
#include "doubles.h"
#include "fixedtext.h"
#include "fmdfixture.h"
#include "fmdtenki.h"
#include "tenkifield.h"

using namespace zeldesk;
using namespace zeldesk::dialogtest;
using zeldesk::testing::FailingZeld;
using zeldesk::testing::RecordingCanvas;
using zeldesk::testing::RecordingErrorInfo;

namespace {

// The session and bridge: registered definitions held as models, each
// handed out as a real definition file written through the library.
struct FakeServer final : ServerSession {
    Definition &designer;
    ZeldApi &zeld;
    // State 1 lets the dialog go on to list the forms; the tests use 2 for a session in which no
    // listing is started.
    int16_t state = 1;
    int16_t startStatus = 0, endStatus = 0;
    // Zero-based entry at which ZELIVBListIdTitle fails; -1 matches no entry, so listing succeeds
    // by default.
    int listFailAt = -1;
    int ensureCalls = 0, startCalls = 0, endCalls = 0, endViewCalls = 0, fetchCalls = 0;
    // The order of this vector is the order of the lines in the destination list, which is why
    // tests can choose a form by number.
    std::vector<std::pair<std::string, std::string>> forms;  // id, title
    std::map<std::string, Definition> registered;
    // Keeps the path of each file handed out, so a test can check that the file is gone after the
    // dialog has read it.
    std::vector<std::string> files;
    fixture::TempDir scratch;  // the fetched definition files
    // Bound to the member above, so scratch must stay declared before it.
    const std::filesystem::path &dir = scratch.path;

    FakeServer(Definition &d, ZeldApi &z) : designer(d), zeld(z) {}

    // Registers a form in both places: forms feeds the list and registered feeds the fetch.
    // Calling it twice with one ID would add a second list line but append the fields to the same
    // model. The returned reference stays valid when more forms are added, because std::map does
    // not move its elements.
    Definition &form(const std::string &id, const std::string &title, std::initializer_list<FieldSpec> fields) {
        forms.emplace_back(id, title);
        Definition &d = registered[id];
        setField(d.DefinitionHeader.szTitle, title);
        setField(d.DefinitionHeader.szFormID, id);
        for (const FieldSpec &f : fields) addField(d, f);
        return d;
    }
    int16_t EnsureServerSession() override {
        ++ensureCalls;
        // The state is stored in the edited definition as well as returned, so both places agree
        // for code that looks at either.
        designer.SessionState = state;
        return state;
    }
    // The count comes from forms, not from registered, so a test can list a form that cannot be
    // fetched or clear the list altogether. The handle 77 is a marker that the two closing calls
    // check.
    int16_t ZELIVBStartListIdTitle(int32_t *handle, int16_t *count) override {
        ++startCalls;
        *handle = 77;
        *count = static_cast<int16_t>(forms.size());
        return startStatus;
    }
    int16_t ZELIVBListIdTitle(int16_t i, char *id, char *title) override {
        // Fails before writing anything, so the caller's buffers are left as they were. With
        // listFailAt 2, entries 0 and 1 are delivered and entry 2 returns 4.
        if (i == listFailAt) return 4;
        setField(id, 8, forms[i].first);
        setField(title, 59, forms[i].second);
        return 0;
    }
    int16_t ZELIVBEndListIdTitle(int32_t h) override {
        EXPECT_EQ(h, 77);
        ++endCalls;
        return endStatus;
    }
    // Closing call expected after a failed list entry; a listing that runs to its end is closed
    // with ZELIVBEndListIdTitle. Separate counters let a test tell the two paths apart.
    int16_t ZELIVBEndFDView(int32_t h) override {
        EXPECT_EQ(h, 77);
        ++endViewCalls;
        return 0;
    }
    // Writes the registered model to a new file and returns its path. The file is made at fetch
    // time, so changes a test makes to the model before that are included.
    int16_t ZELIVBGetFormdefByID(char *formId, ZELIVBFORMDEF *rec, char *path) override {
        ++fetchCalls;
        // Exactly eight bytes are read, so formId needs no terminator. The ID ends at the first
        // blank: "DEST0001" has none and is taken whole, while a shorter ID loses its padding.
        std::string id = trimBlanks(std::string_view(formId, 8).substr(0, std::string_view(formId, 8).find(' ')));
        auto it = registered.find(id);
        if (it == registered.end()) return 4;
        // The name uses the number of files so far and the path is stored right after, giving
        // tmp0, tmp1 and so on without reuse.
        std::string file = (dir / ("tmp" + std::to_string(files.size()))).string();
        files.push_back(file);
        Definition &d = it->second;
        RecordingCanvas canvas;
        // The writer gets its own message boxes and error report, so nothing it says is counted
        // among the messages a test expects from the dialog. It does share zeld, so its library
        // calls pass through the same failure and call counters.
        zeldesk::testing::ScriptedMessageBoxes boxes;
        ErrorReport errors(zeld, boxes);
        DefinitionFile writer(d, zeld, canvas, errors, boxes);
        d.CurrentFN = file;
        d.NeedToSave = True;
        EXPECT_EQ(writer.WriteDefinitionFile(), WriteOutcome::Written);
        // A message raised while writing means the test's own form model is bad; it is turned into
        // a failure that shows the text.
        for (const auto &a : boxes.asked) ADD_FAILURE() << a.caption << ": " << a.text;
        setField(rec->FormID, id);
        setField(rec->FormTitle, fieldText(d.DefinitionHeader.szTitle));
        setField(path, 261, file);
        return 0;
    }
};

// The definition being edited (form ID "SELF0001") with approvers Boss (the
// start node) and Clerk, and fields of every kind the checks need.
struct Harness {
    // Members are built in this order and destroyed in reverse. The error report refers to zeld
    // and the services, and the server to def, so those come first. The dialog is last because it
    // is handed references to nearly everything above and main as its parent, and must be gone
    // before they are.
    AppFirst appFirst;
    BoundZeldLib lib;
    FailingZeld zeld{lib};
    zeldesk::testing::ScriptedServices services;
    RecordingErrorInfo info;
    ErrorReport errors{zeld, services.messages, &info};
    Definition def;
    FakeServer server{def, zeld};
    QWidget main;
    std::unique_ptr<FMDTenki> dlg;

    Harness() {
        // errors already holds a pointer to info, so the link back can be made only once both
        // exist.
        info.setReport(&errors);
        main.setGeometry(100, 100, 900, 600);
        setField(def.DefinitionHeader.szFormID, "SELF0001");
        // These become nodes 1 to 3, so a post-form node added later is number 4. Boss and Clerk
        // are stored as issuers under the names NODE1 and NODE2.
        node("P", "Boss");
        node("P", "Clerk");
        node("R", "Batch");
        // The ranges are chosen against D_NUM, which allows 20 to 30: QTY with 1 to 10 shares
        // nothing with it, MID with 5 to 25 shares 20 to 25, and ANY has no limits. MID must stay
        // the second field, since tests reach it as FieldDefs(2).
        addField(def, {"QTY", "INTEGER", "Quantity", 2, "1", "10"});
        addField(def, {"MID", "INTEGER", "Middle", 2, "5", "25"});
        addField(def, {"ANY", "INTEGER", "Unbounded", 2});
        addField(def, {"NAME", "STRING", "Name", 20});
        // The registration order fixes the list lines: 0 is the form being edited, recognised by
        // its equal ID, 1 is Orders and 2 is Invoices. New forms belong after these, or the
        // numbers passed to choose would shift.
        server.form("SELF0001", "This form", {{"X", "STRING", "x", 0}});
        server.form("DEST0001", "Orders",
                    {{"D_NUM", "INTEGER", "Number", 2, "20", "30"},
                     {"D_TXT", "STRING", "Text", 20},
                     {"D_WIDE", "INTEGER", "Wide", 2}});
        server.form("DEST0002", "Invoices", {{"I_NO", "STRING", "No", 0}});
    }
    void node(const char *type, const char *comment) { addNode(def, type, comment); }
    // Pass -1 and -1 for a new node, or the one-based positions in NodeDefs and TenkiNodes for a
    // stored one. Both are set before construction because the constructor already fills the
    // widgets from them. A second call replaces the dialog, so widget pointers taken earlier must
    // not be used again.
    FMDTenki &load(int16_t node, int16_t tenki) {
        def.NIndex = node;
        def.TIndex = tenki;
        dlg = std::make_unique<FMDTenki>(def, server, zeld, errors, services.services(), &main);
        return *dlg;
    }
    template <class T>
    T *c(const char *name) {
        return child<T>(dlg.get(), name);
    }
    QPushButton *button(const char *name) { return c<QPushButton>(name); }
    PostDropDownList *destinations() { return c<PostDropDownList>("DestinationFormList"); }
    QListWidget *mappings() { return c<QListWidget>("FieldMappingList"); }
    // Qt sends a combo box's activated signal for a user's choice but not for setCurrentIndex, so
    // the handler is called by hand after the line is set.
    void choose(int line) {
        destinations()->setCurrentIndex(line);
        dlg->on_DestinationFormList_activated(line);
    }
    std::vector<std::string> texts() const { return dialogtest::texts(services.messages); }
    // In the post-field dialog: the source (a field ID or a constant) and the target line.
    static void pick(TenKiField *f, const char *fieldId, const char *constant, const char *target) {
        auto *src = f->findChild<PostDropDownList *>("SourceFieldList");
        auto *dst = f->findChild<PostDropDownList *>("TargetFieldList");
        if (fieldId) {
            f->findChild<QRadioButton *>("SourceType_Field")->setChecked(true);
            // The blank after the ID makes the match exact, so "MID " would not find a field named
            // MIDDLE. If nothing matches, line stays -1 and the list ends up with no selection.
            int line = -1;
            for (int i = 0; i < src->count(); ++i)
                if (src->itemText(i).startsWith(QString(fieldId) + ' ')) line = i;
            src->setCurrentIndex(line);
            f->on_SourceFieldList_activated(line);
        } else {
            f->findChild<QRadioButton *>("SourceType_Constant")->setChecked(true);
            // Constants are given as UTF-8 here, while the strings stored in the records use a
            // double-byte code.
            f->findChild<QLineEdit *>("SourceConstant")->setText(QString::fromUtf8(constant));
        }
        int line = -1;
        for (int i = 0; i < dst->count(); ++i)
            if (dst->itemText(i).startsWith(QString(target) + ' ')) line = i;
        dst->setCurrentIndex(line);
        f->on_TargetFieldList_activated(line);
    }
    // Add through the post-field dialog; ok: press OK (else Cancel) after picking.
    void addMapping(const char *fieldId, const char *constant, const char *target, bool ok = true) {
        // The action is queued before the click, because clicking C_ADD opens a modal dialog and
        // does not return until it closes. The field dialog is fetched inside the action, since it
        // does not exist before its first opening.
        inModal([=, this] {
            TenKiField *f = dlg->fieldDialog();
            pick(f, fieldId, constant, target);
            f->findChild<QPushButton *>(ok ? "C_OK" : "C_CANCEL")->click();
            // A refused OK leaves the dialog open; without this Cancel the click on C_ADD would
            // never return.
            if (f->isVisible()) f->findChild<QPushButton *>("C_CANCEL")->click();
        });
        button("C_ADD")->click();
    }
};

// Each side of the arrow is 30 bytes: for a field, 16 for the ID and 14 for the label. A quoted
// constant of 28 characters fills the 30 exactly; one of 29 is cut to 26 and followed by three
// dots, again 30 with the opening quote. A constant bound for a DATE field is shown as a date.
TEST(FormatMappingLine, FixedWidthColumns) {
    auto entry = [](const char *kind, const char *source, const char *sourceLabel, const char *type) {
        FmdTenkiFld e;
        // The record's texts are fixed-width and padded with blanks, so it starts out all blank
        // rather than zeroed.
        std::memset(&e, ' ', sizeof e);
        setField(e.szSourceKind, kind);
        setField(e.szSource, source);
        setField(e.szSourceComment, sourceLabel);
        setField(e.szTargetField, "D_TXT");
        setField(e.szTargetComment, "A rather long destination label");
        setField(e.szTargetType, type);
        return e;
    };
    const std::string arrow = " ---> D_TXT           A rather long ";
    struct Case {
        FmdTenkiFld e;
        std::string line;
    } cases[] = {
        {entry("F", "QTY", "Quantity", "STRING"), "QTY             Quantity      " + arrow},
        {entry("C", "abc", "", "STRING"), "\"abc\"                         " + arrow},
        {entry("C", "1234567890123456789012345678", "", "STRING"), "\"1234567890123456789012345678\"" + arrow},
        {entry("C", "12345678901234567890123456789", "", "STRING"), "\"12345678901234567890123456..." + arrow},
        {entry("C", "20240102000000", "", "DATE"), "\"2024/01/02\"                  " + arrow},
        // A double-byte character is never cut in half: 13 bytes of label, one pad blank.
        {entry("F", "K", "abcdefghijklm\x93\xfa", "STRING"), "K               abcdefghijklm " + arrow},
    };
    for (const Case &c : cases) EXPECT_EQ(FormatMappingLine(c.e), c.line);
}

TEST(PostTypes, ConstantsChecksAndRanges) {
    // Ten digits are DIGIT and not INTEGER, even where the value would fit 32 bits. A date needs
    // slashes but no leading zeros, and a decimal point makes the constant a plain STRING.
    struct T {
        const char *constant, *type;
    } types[] = {{"123", "INTEGER"},       {"-5", "INTEGER"}, {"1234567890", "DIGIT"},
                 {"abc", "ALPHA"},         {"ab12", "ALNUM"}, {"2024/1/2", "DATE"},
                 {"2024-02-30", "STRING"}, {"1.5", "STRING"}, {"\x93\xfa\x96\x7b", "STRING"}};
    for (const T &t : types) EXPECT_EQ(ConstantType(t.constant), t.type) << t.constant;

    struct C {
        // A result of 0 means the source may be posted. The relation is not symmetric: INTEGER
        // into DIGIT passes but DIGIT into INTEGER does not, and ALPHA fits ALNUM but not the
        // reverse.
        const char *source, *dest;
        int16_t result;
    } checks[] = {{"INTEGER", "INTEGER", 0}, {"INTEGER", "DIGIT", 0}, {"INTEGER", "ALNUM", 0}, {"INTEGER", "STRING", 0},
                  {"DIGIT", "INTEGER", 1},   {"DIGIT", "ALNUM", 0},   {"ALPHA", "ALNUM", 0},   {"ALNUM", "ALPHA", 1},
                  {"DATE", "STRING", 0},     {"DATE", "INTEGER", 1},  {"STRING", "ALPHA", 1}};
    for (const C &c : checks) EXPECT_EQ(CheckPostTypes(c.source, c.dest), c.result) << c.source << "->" << c.dest;

    struct R {
        // An empty bound is open. From 40 upwards misses 20 to 30, giving 1, while 30 to 40
        // against 20 to 30 gives 0 because the limits are inclusive and 30 is shared.
        const char *sf, *st, *df, *dt;
        int16_t none;
    } ranges[] = {{"1", "10", "20", "30", 1}, {"1", "10", "5", "25", 0}, {"", "", "20", "30", 0},
                  {"40", "", "20", "30", 1},  {"", "10", "", "5", 0},    {"30", "40", "20", "30", 0}};
    for (const R &r : ranges) EXPECT_EQ(HaveNoCommonRange(r.sf, r.st, r.df, r.dt), r.none) << r.sf << "-" << r.st;
}

// Follows a new node from an empty dialog to the three kinds of record it stores: node, post-form
// node and field mapping.
TEST(FMDTenki, NewNodeFromDestinationToStoredMappings) {
    Harness h;
    FMDTenki &d = h.load(-1, -1);
    EXPECT_EQ(d.objectName(), "FMDTenki");
    EXPECT_EQ(d.windowTitle(), "Post Form Definition");
    EXPECT_EQ(h.server.startCalls, 1);
    EXPECT_EQ(h.server.endCalls, 1);
    ASSERT_EQ(d.destinationCount(), 3);
    EXPECT_EQ(h.destinations()->itemText(1).size(), 60) << "titles keep their blanks";
    EXPECT_EQ(h.destinations()->currentIndex(), -1);
    auto *issuer = h.c<QComboBox>("DestinationFormIssuer");
    // Boss and Clerk are offered; the R node Batch is not an issuer.
    EXPECT_EQ(issuer->count(), 2);
    EXPECT_EQ(issuer->currentText(), "Boss");
    for (const char *b : {"C_ADD", "C_CHANGE", "C_DELETE", "C_OK"}) EXPECT_FALSE(h.button(b)->isEnabled()) << b;

    h.choose(0);  // the definition being edited
    EXPECT_EQ(h.texts(), std::vector<std::string>{
                             "ZEL6571 The current form definition cannot be selected as post destination form."});
    // The refused choice is undone, and as there was no destination before it, the list goes back
    // to showing none.
    EXPECT_EQ(h.destinations()->currentIndex(), -1);
    h.choose(1);
    EXPECT_TRUE(h.button("C_ADD")->isEnabled());
    EXPECT_EQ(d.work().SelectedDestFormID, "DEST0001");

    h.c<QLineEdit>("FormTenkiName")->setText("To orders");
    EXPECT_FALSE(h.button("C_OK")->isEnabled()) << "no mapping yet";
    // Neither field has limits and both are INTEGER, so this mapping passes the type, size and
    // range checks.
    h.addMapping("ANY", nullptr, "D_WIDE");
    ASSERT_NE(d.fieldDialog(), nullptr);
    EXPECT_EQ(h.server.fetchCalls, 1);
    EXPECT_FALSE(std::filesystem::exists(h.server.files[0])) << "the temporary file is deleted";
    h.addMapping(nullptr, "hello", "D_TXT", false);  // cancelled
    ASSERT_EQ(h.mappings()->count(), 1);
    EXPECT_EQ(h.mappings()->currentRow(), 0);
    EXPECT_TRUE(h.button("C_OK")->isEnabled());
    issuer->setCurrentText("Clerk");
    h.button("C_OK")->click();

    EXPECT_EQ(h.def.DialogRC, 1);
    EXPECT_EQ(h.def.NeedToSave, True);
    EXPECT_EQ(h.def.NeedToRegist, True);
    // Positions are one-based, so the new node follows the harness's three as number 4.
    ASSERT_EQ(h.def.NodeDefs.count(), 4);
    const FmdNodeDef &n = h.def.NodeDefs(4);
    ASSERT_EQ(h.def.TenkiNodes.count(), 1);
    const FmdTenkiNode &t = h.def.TenkiNodes(1);
    EXPECT_EQ(fieldText(n.szNodeType), "T");
    // The name TENKI1 ties the records together: it appears in the node, and again in each mapping
    // that belongs to it.
    EXPECT_EQ(fieldText(n.szNodeIs), "TENKI1");
    EXPECT_EQ(n.sTermNode, -1);
    EXPECT_EQ(fieldText(n.szComment), "To orders");
    EXPECT_EQ(fieldText(t.szComment), "To orders");
    EXPECT_EQ(fieldText(t.szDestFormID), "DEST0001");
    EXPECT_EQ(fieldText(t.szDestTitle), "Orders");
    // The issuer is stored by node name, not by the text shown in the box: Clerk is the second
    // node.
    EXPECT_EQ(fieldText(t.szDestIssuer), "NODE2");
    ASSERT_EQ(h.def.TenkiFields.count(), 1);
    const FmdTenkiFld &f = h.def.TenkiFields(1);
    EXPECT_EQ(fieldText(f.szTenkiName), "TENKI1");
    EXPECT_EQ(fieldText(f.szSourceKind), "F");
    EXPECT_EQ(fieldText(f.szSource), "ANY");
    EXPECT_EQ(fieldText(f.szSourceComment), "Unbounded");
    EXPECT_EQ(fieldText(f.szTargetField), "D_WIDE");
    EXPECT_EQ(fieldText(f.szTargetComment), "Wide");
    EXPECT_EQ(fieldText(f.szTargetType), "INTEGER");
}

TEST(FMDTenki, NothingToChooseFrom) {
    // Three ways to end with 2 before any dialog is shown: no usable session, which is silent; an
    // empty list, which gives a message; and a failed start, which goes through the error report.
    // The text "reported" is only a non-null marker and is not compared.
    struct Case {
        int16_t session;
        bool noForms;
        int16_t startStatus;
        const char *message;
    } cases[] = {
        {2, false, 0, nullptr}, {1, true, 0, "ZEL6558 No form definition is registered."}, {1, false, 5, "reported"}};
    for (const Case &c : cases) {
        Harness h;
        h.server.state = c.session;
        h.server.startStatus = c.startStatus;
        if (c.noForms) h.server.forms.clear();
        h.def.NIndex = -1;
        h.def.TIndex = -1;
        EXPECT_EQ(RunPostFormDialog(h.def, h.server, h.zeld, h.errors, h.services.services(), &h.main), 2);
        EXPECT_EQ(h.server.startCalls, c.session == 1 ? 1 : 0);
        if (!c.message) {
            EXPECT_TRUE(h.services.messages.asked.empty());
        } else if (c.startStatus) {
            ASSERT_EQ(h.info.shown, 1);
            EXPECT_EQ(h.info.lastLines[0], "API   : ZELDStartListIDTitle");
            EXPECT_EQ(h.services.messages.asked[0].caption, "Post Form Definition");
        } else {
            ASSERT_EQ(h.services.messages.asked.size(), 1u);
            EXPECT_EQ(h.services.messages.asked[0].text, c.message);
            EXPECT_EQ(h.services.messages.asked[0].caption, "ZELDESK");
            // An empty list was still opened, so it has to be closed.
            EXPECT_EQ(h.server.endCalls, 1);
        }
    }
}

TEST(FMDTenki, AFailedEntryClosesTheViewAndKeepsTheLinesBefore) {
    Harness h;
    // Entries 0 and 1 of the three arrive before the failure, hence the count of 2 below.
    h.server.listFailAt = 2;
    FMDTenki &d = h.load(-1, -1);
    EXPECT_EQ(d.destinationCount(), 2);
    EXPECT_EQ(h.server.endViewCalls, 1);
    EXPECT_EQ(h.server.endCalls, 0);
    EXPECT_EQ(h.info.lastLines[0], "API   : ZELDListIDTitle");
}

// A stored post-form node TENKI1 "To orders" into DEST0001 with two mappings.
struct Stored : Harness {
    Stored() {
        // The new record brings its own name, which is copied byte for byte into node 4 below so
        // that the node and its post-form record refer to each other.
        def.AddTenkiNodeRecord();
        FmdTenkiNode &t = def.TenkiNodes(1);
        setField(t.szComment, "To orders");
        setField(t.szDestFormID, "DEST0001");
        setField(t.szDestTitle, "Orders");
        setField(t.szDestIssuer, "");
        node("T", "To orders");
        std::memcpy(def.NodeDefs(4).szNodeIs, t.szTenkiName, sizeof t.szTenkiName);
        // This mapping belongs to a different node and must neither show in the dialog nor be lost
        // on OK. It makes TenkiFields(1) foreign, so the dialog's rows 0 and 1 are records 2 and
        // 3.
        mapping("TENKI9", "C", "x", "D_TXT", "STRING");
        mapping("TENKI1", "F", "MID", "D_NUM", "INTEGER");
        mapping("TENKI1", "C", "20240102000000", "D_TXT", "DATE");
        // Cleared after the set-up, so a True seen later must come from the dialog's OK.
        def.NeedToSave = False;
    }
    void mapping(const char *tenki, const char *kind, const char *source, const char *target, const char *type) {
        FmdTenkiFld f;
        std::memset(&f, ' ', sizeof f);
        setField(f.szTenkiName, tenki);
        setField(f.szSourceKind, kind);
        setField(f.szSource, source);
        setField(f.szTargetField, target);
        setField(f.szTargetType, type);
        def.AppendRecord(def.TenkiFields, f);
    }
};

TEST(FMDTenki, ExistingNodeLoadsWithoutAskingTheServer) {
    Stored h;
    FMDTenki &d = h.load(4, 1);
    EXPECT_EQ(h.server.ensureCalls, 0);
    // Without a listing, the list holds just the stored title; the full list is read when it is
    // dropped down.
    ASSERT_EQ(d.destinationCount(), 1);
    EXPECT_EQ(h.destinations()->currentText(), "Orders");
    EXPECT_EQ(h.c<QLineEdit>("FormTenkiName")->text(), "To orders");
    EXPECT_EQ(h.mappings()->count(), 2);
    EXPECT_TRUE(h.mappings()->item(1)->text().startsWith("\"2024/01/02\""));
    EXPECT_EQ(h.c<QComboBox>("DestinationFormIssuer")->currentText(), "Boss") << "empty issuer: the start node";
    EXPECT_TRUE(h.button("C_OK")->isEnabled());
    EXPECT_FALSE(h.button("C_CHANGE")->isEnabled());

    h.button("C_OK")->click();
    EXPECT_EQ(h.def.DialogRC, 1);
    EXPECT_EQ(h.def.NeedToSave, False) << "nothing changed";
    // The empty issuer is filled in with the start node on OK, yet this alone does not count as a
    // change to save.
    EXPECT_EQ(fieldText(h.def.TenkiNodes(1).szDestIssuer), "NODE1");
    EXPECT_EQ(fieldText(h.def.TenkiFields(1).szTenkiName), "TENKI9") << "other nodes' mappings stay first";

    h.load(4, 1);
    h.c<QComboBox>("DestinationFormIssuer")->setCurrentText("Clerk");
    h.button("C_OK")->click();
    EXPECT_EQ(h.def.NeedToSave, True) << "a new issuer is a change";
    EXPECT_EQ(fieldText(h.def.TenkiNodes(1).szDestIssuer), "NODE2");
}

TEST(FMDTenki, ChangingTheDestinationAsksBeforeClearingMappings) {
    for (MsgAnswer answer : {MsgAnswer::No, MsgAnswer::Yes}) {
        Stored h;
        h.load(4, 1);
        h.dlg->on_DestinationFormList_DropDown();
        EXPECT_EQ(h.server.startCalls, 1);
        EXPECT_EQ(h.destinations()->currentIndex(), 1) << "the destination in force stays shown";
        // The answer must be in place before choose, which raises the question at once.
        h.services.messages.answers = {answer};
        h.choose(2);
        ASSERT_EQ(h.services.messages.asked.size(), 1u);
        EXPECT_EQ(h.services.messages.asked[0].caption, "Exit");
        EXPECT_EQ(h.services.messages.asked[0].buttons, MsgButtons::YesNo);
        // No restores the old line and keeps the mappings and the work copy; Yes empties the
        // mappings, which also switches OK off until a new one is added.
        if (answer == MsgAnswer::No) {
            EXPECT_EQ(h.destinations()->currentIndex(), 1);
            EXPECT_EQ(h.mappings()->count(), 2);
            EXPECT_EQ(h.dlg->work().SelectedDestFormID, "DEST0001");
            continue;
        }
        EXPECT_EQ(h.mappings()->count(), 0);
        EXPECT_FALSE(h.button("C_OK")->isEnabled());
        h.addMapping(nullptr, "ABC", "I_NO");
        ASSERT_EQ(h.mappings()->count(), 1);
        h.button("C_OK")->click();
        EXPECT_EQ(h.def.NeedToSave, True);
        const FmdTenkiNode &t = h.def.TenkiNodes(1);
        EXPECT_EQ(fieldText(t.szDestFormID), "DEST0002");
        EXPECT_EQ(fieldText(t.szDestTitle), "Invoices");
        // One foreign TENKI9 record plus the new mapping; the two old TENKI1 mappings are
        // replaced, not added to.
        ASSERT_EQ(h.def.TenkiFields.count(), 2);
        EXPECT_EQ(fieldText(h.def.TenkiFields(2).szSource), "ABC");
        EXPECT_EQ(fieldText(h.def.TenkiFields(2).szTenkiName), "TENKI1");
    }
}

TEST(FMDTenki, ChangeAndDeleteInTheWorkListOnly) {
    // Row 0 is MID into D_NUM and row 1 the date constant. Deleting and changing touch the
    // dialog's work list, and the definition is rewritten only when OK is pressed.
    Stored h;
    h.load(4, 1);
    h.mappings()->setCurrentRow(1);
    EXPECT_TRUE(h.button("C_DELETE")->isEnabled());
    h.button("C_DELETE")->click();
    EXPECT_EQ(h.mappings()->count(), 1);
    EXPECT_EQ(h.def.TenkiFields.count(), 3) << "stored only on OK";
    // Change the remaining one into a constant.
    h.mappings()->setCurrentRow(0);
    inModal([&] {
        TenKiField *f = h.dlg->fieldDialog();
        EXPECT_EQ(f->sourceLine(), 1) << "opened on MID";
        // 25 lies within D_NUM's 20 to 30, and the mapping keeps its own destination, so OK
        // accepts it.
        Harness::pick(f, nullptr, "25", "D_NUM");
        f->findChild<QPushButton *>("C_OK")->click();
    });
    h.button("C_CHANGE")->click();
    EXPECT_TRUE(h.mappings()->item(0)->text().startsWith("\"25\""));
    h.button("C_OK")->click();
    ASSERT_EQ(h.def.TenkiFields.count(), 2);
    EXPECT_EQ(fieldText(h.def.TenkiFields(1).szTenkiName), "TENKI9");
    EXPECT_EQ(fieldText(h.def.TenkiFields(2).szSource), "25");
    EXPECT_EQ(fieldText(h.def.TenkiFields(2).szSourceKind), "C");
    EXPECT_EQ(h.def.NeedToSave, True);
}

TEST(FMDTenki, DuplicateNamesAndMissingDestinations) {
    Stored h;
    h.load(4, 1);
    // Batch is the name of the R node, so names are compared with nodes of other types too.
    h.c<QLineEdit>("FormTenkiName")->setText("Batch");
    h.button("C_OK")->click();
    EXPECT_EQ(h.texts(), std::vector<std::string>{"ZEL6504 A duplicate name is specified."});
    EXPECT_EQ(fieldText(h.def.NodeDefs(4).szComment), "To orders");

    // The stored node still names DEST0001, but the fetch now returns 4. Both messages appear and
    // the field dialog is never created.
    h.server.registered.erase("DEST0001");
    h.services.messages.asked.clear();
    h.button("C_ADD")->click();
    EXPECT_EQ(h.texts(), (std::vector<std::string>{"ZEL6570 The destination form definition is not found.",
                                                   "ZEL6587 There is no field in the destination form definition."}));
    EXPECT_EQ(h.dlg->fieldDialog(), nullptr);
}

struct CheckCase {
    // Exactly one of fieldId and constant is set; pick goes by fieldId first.
    const char *fieldId, *constant, *target;
    const char *message;  // nullptr: accepted
};

TEST(TenKiField, SourceMustFitTheDestination) {
    // -5 is an INTEGER, which CheckPostTypes allows into DIGIT, yet the dialog refuses the sign.
    // Size 0 sets no limit. The two Japanese characters take six bytes in UTF-8 but fit size 4, so
    // size is counted in the double-byte code. The literal with \x1A is split because a following
    // b would be read as another hex digit.
    const CheckCase cases[] = {
        {nullptr, "123", "C_INT3", nullptr},
        {nullptr, "123", "C_DIG3", nullptr},
        {nullptr, "-5", "C_DIG3", "ZEL6560 Data type is different between post source and post destination."},
        {nullptr,
         "a\x1A"
         "b",
         "C_STR0", "ZEL6505 Characters that cannot be used are specified."},
        {nullptr, "1234567890", "C_INT10", "ZEL6560 Data type is different between post source and post destination."},
        {nullptr, "abc", "C_ALPHA3", nullptr},
        {nullptr, "abc", "C_ALNUM3", nullptr},
        {nullptr, "abc", "C_STR0", nullptr},
        {nullptr, "abcd", "C_STR3", "ZEL6561 Data size is different between post source and post destination."},
        {nullptr, "\xe6\x97\xa5\xe6\x9c\xac", "C_ALPHA3",
         "ZEL6560 Data type is different between post source and post destination."},
        {nullptr, "\xe6\x97\xa5\xe6\x9c\xac", "C_STR4", nullptr},
        {nullptr, "50", "C_INT2R",
         "ZEL6579 The value of the post source exceeds the allowable range of the post destination."},
        {nullptr, "7", "C_INT1R", nullptr},
        {nullptr, "2024/1/2", "C_DATE", nullptr},
        {nullptr, "1999/12/31", "C_DATE",
         "ZEL6579 The value of the post source exceeds the allowable range of the post destination."},
        {"QTY", nullptr, "D_NUM",
         "ZEL6578 There is no common allowable range between the source and the destionation."},
        {"MID", nullptr, "D_NUM", nullptr},
        {"ANY", nullptr, "D_NUM", nullptr},
        {"NAME", nullptr, "C_STR0", nullptr},
        {"NAME", nullptr, "C_INT2R", "ZEL6560 Data type is different between post source and post destination."},
    };
    for (const CheckCase &c : cases) {
        // A fresh harness for each case keeps messages and mappings of one case out of the next.
        Harness h;
        h.server.form("CHK00001", "Checks",
                      {{"C_INT3", "INTEGER", "i3", 3},
                       {"C_DIG3", "DIGIT", "d3", 3},
                       {"C_INT10", "INTEGER", "i10", 10},
                       {"C_ALPHA3", "ALPHA", "a3", 3},
                       {"C_ALNUM3", "ALNUM", "n3", 3},
                       {"C_STR0", "STRING", "s0", 0},
                       {"C_STR3", "STRING", "s3", 3},
                       {"C_STR4", "STRING", "s4", 4},
                       {"C_INT2R", "INTEGER", "r", 2, "1", "10"},
                       {"C_INT1R", "INTEGER", "r1", 1, "1", "10"},
                       {"C_DATE", "DATE", "date", 0, "20000101000000", ""},
                       {"D_NUM", "INTEGER", "Number", 2, "20", "30"}});
        h.load(-1, -1);
        h.choose(3);
        ASSERT_EQ(h.dlg->work().SelectedDestFormID, "CHK00001");
        QString constantAfter;
        // A value the dialog does not produce here, so an action that never ran cannot pass as 1
        // or 2.
        int16_t rc = -9;
        inModal([&] {
            TenKiField *f = h.dlg->fieldDialog();
            Harness::pick(f, c.fieldId, c.constant, c.target);
            ASSERT_TRUE(f->findChild<QPushButton *>("C_OK")->isEnabled());
            f->findChild<QPushButton *>("C_OK")->click();
            // The result and the constant are read straight after OK, before the Cancel below can
            // change them.
            rc = h.def.DialogRC;
            constantAfter = f->constantText();
            if (f->isVisible()) f->findChild<QPushButton *>("C_CANCEL")->click();
        });
        h.button("C_ADD")->click();
        const std::string label = std::string(c.fieldId ? c.fieldId : c.constant) + " -> " + c.target;
        if (c.message) {
            ASSERT_EQ(h.services.messages.asked.size(), 1u) << label;
            EXPECT_EQ(h.services.messages.asked[0].text, c.message) << label;
            EXPECT_EQ(rc, 2) << label;
            EXPECT_EQ(h.mappings()->count(), 0) << label;
        } else {
            EXPECT_TRUE(h.services.messages.asked.empty()) << label;
            EXPECT_EQ(rc, 1) << label;
            EXPECT_EQ(h.mappings()->count(), 1) << label;
        }
        // An accepted date is rewritten to 14 digits: 2024/1/2 becomes 20240102 followed by a zero
        // time.
        if (c.target == std::string("C_DATE") && !c.message) EXPECT_EQ(constantAfter, "20240102000000");
    }
}

TEST(TenKiField, ADestinationFieldIsUsedOnce) {
    Harness h;
    h.load(-1, -1);
    h.choose(1);
    h.addMapping("ANY", nullptr, "D_WIDE");
    // Second mapping onto the same field: refused, nothing chosen.
    int line = 0;
    // Starts as the opposite of the expected result, so the test fails if the queued action does
    // not run.
    bool okEnabled = true;
    inModal([&] {
        TenKiField *f = h.dlg->fieldDialog();
        EXPECT_EQ(f->targetLine(), -1) << "a new mapping starts empty";
        Harness::pick(f, "MID", nullptr, "D_WIDE");
        line = f->targetLine();
        okEnabled = f->findChild<QPushButton *>("C_OK")->isEnabled();
        f->findChild<QPushButton *>("C_CANCEL")->click();
    });
    h.button("C_ADD")->click();
    EXPECT_EQ(h.texts(), std::vector<std::string>{"ZEL6563 The selected field is already another post desination"});
    EXPECT_EQ(line, -1);
    EXPECT_FALSE(okEnabled);
    EXPECT_EQ(h.server.fetchCalls, 1) << "the destination fields are read once per destination";

    // The mapping being edited may keep its own field.
    h.services.messages.asked.clear();
    // The same destination that was refused for a new mapping is allowed here, because the one
    // using it is the row being changed.
    h.mappings()->setCurrentRow(0);
    inModal([&] {
        TenKiField *f = h.dlg->fieldDialog();
        Harness::pick(f, "MID", nullptr, "D_WIDE");
        f->findChild<QPushButton *>("C_OK")->click();
    });
    h.button("C_CHANGE")->click();
    EXPECT_TRUE(h.services.messages.asked.empty());
    EXPECT_TRUE(h.mappings()->item(0)->text().startsWith("MID "));
}

TEST(TenKiField, StoredMappingsWhoseFieldsAreGone) {
    Stored h;
    h.load(4, 1);
    // Renamed after the dialog was loaded: the source is looked up when the field dialog opens,
    // not when the list is filled.
    setField(h.def.FieldDefs(2).szFieldName, "GONE");  // MID no longer exists
    h.mappings()->setCurrentRow(0);
    inModal([&] { h.dlg->fieldDialog()->findChild<QPushButton *>("C_CANCEL")->click(); });
    h.button("C_CHANGE")->click();
    EXPECT_EQ(h.texts(), std::vector<std::string>{"ZEL6568 The post source field is not found."});

    h.services.messages.asked.clear();
    // The work list is zero-based, unlike the definition's collections, so index 1 is the date
    // constant in row 1.
    h.dlg->work().TenkiFieldWork[1].szTargetField[0] = 'Q';  // D_TXT -> Q_TXT
    h.mappings()->setCurrentRow(1);
    QString shownConstant;
    inModal([&] {
        shownConstant = h.dlg->fieldDialog()->constantText();
        h.dlg->fieldDialog()->findChild<QPushButton *>("C_CANCEL")->click();
    });
    h.button("C_CHANGE")->click();
    // The constant is still shown as a date although its destination is gone, since the type is
    // kept in the mapping itself.
    EXPECT_EQ(shownConstant, "2024/01/02");
    EXPECT_EQ(h.texts(), std::vector<std::string>{"ZEL6569 The post destination field is not found."});
}

// A stored mapping whose field is gone opens with nothing of the previous
// use selected, and OK stays off until both ends are chosen again.
TEST(TenKiField, AMissingFieldLeavesNothingOfThePreviousUse) {
    Stored h;
    h.load(4, 1);
    struct Seen {
        // -2 is neither a list line nor the -1 of an empty selection, so unset values stand out.
        int source = -2, target = -2;
        bool ok = true;
    };
    // Opens the given row for change, notes what is selected before anything is touched, and
    // cancels, leaving the mapping as it was.
    auto change = [&](int row) {
        Seen seen;
        h.mappings()->setCurrentRow(row);
        inModal([&] {
            TenKiField *f = h.dlg->fieldDialog();
            seen = {f->sourceLine(), f->targetLine(), f->findChild<QPushButton *>("C_OK")->isEnabled()};
            f->findChild<QPushButton *>("C_CANCEL")->click();
        });
        h.button("C_CHANGE")->click();
        return seen;
    };
    // The field dialog is kept between openings. This first use leaves D_TXT selected, so a
    // leftover would show in the next one.
    ASSERT_GE(change(1).target, 0);                    // the constant's destination, D_TXT
    setField(h.def.FieldDefs(2).szFieldName, "GONE");  // MID no longer exists
    Seen s = change(0);
    EXPECT_EQ(h.texts(), std::vector<std::string>{"ZEL6568 The post source field is not found."});
    EXPECT_EQ(s.source, -1);
    // D_NUM still exists, but with the source missing the destination is left unselected as well.
    EXPECT_EQ(s.target, -1);
    EXPECT_FALSE(s.ok);

    setField(h.def.FieldDefs(2).szFieldName, "MID");
    // Again fills both ends first, this time leaving D_NUM behind for the missing destination to
    // expose.
    ASSERT_GE(change(0).target, 0);  // D_NUM
    h.services.messages.asked.clear();
    h.dlg->work().TenkiFieldWork[1].szTargetField[0] = 'Q';  // D_TXT -> Q_TXT
    s = change(1);
    EXPECT_EQ(h.texts(), std::vector<std::string>{"ZEL6569 The post destination field is not found."});
    EXPECT_EQ(s.target, -1);
    EXPECT_FALSE(s.ok);
}

TEST(TenKiField, AFailedReadEndsTheLibraryReadAndDeletesTheFile) {
    Harness h;
    h.load(-1, -1);
    h.choose(1);
    // The second field read fails, so of the three fields in DEST0001 just D_NUM reaches the list.
    h.zeld.failAt("ZELDGetFieldDef", 2, 3);
    int lines = -1;
    inModal([&] {
        lines = h.dlg->fieldDialog()->targetLineCount();
        h.dlg->fieldDialog()->findChild<QPushButton *>("C_CANCEL")->click();
    });
    h.button("C_ADD")->click();
    EXPECT_EQ(lines, 1) << "the fields read before the failure";
    EXPECT_EQ(h.info.lastLines[0], "API   : ZELDGetFieldDef");
    // The read must be ended even after a failure, or the library would stay occupied and the
    // second half of this test could not read Invoices.
    EXPECT_EQ(h.zeld.calls["ZELDEndGet"], 1);
    EXPECT_FALSE(std::filesystem::exists(h.server.files[0]));

    // The library is free for the next read: another destination.
    h.choose(2);
    inModal([&] {
        lines = h.dlg->fieldDialog()->targetLineCount();
        h.dlg->fieldDialog()->findChild<QPushButton *>("C_CANCEL")->click();
    });
    h.button("C_ADD")->click();
    EXPECT_EQ(lines, 1);
    // Invoices has a single field, so the line count is 1 as before; the second fetch and the
    // title show that it is a new read.
    EXPECT_EQ(h.server.fetchCalls, 2);
    EXPECT_EQ(h.dlg->work().SelectedDestTitle, "Invoices");
}

}  // namespace
