// TQForm in the design environment: the developer picks a definition file
// (written here by the designer's own library) or an exchange file, and a run
// inside the design environment tries values out without finishing.
#include <gtest/gtest.h>

#include <unistd.h>

#include <climits>
#include <cstring>
#include <string>
#include <vector>

#include "cchost.h"
#include "exchange_fixture.h"
#include "layout_fixture.h"
#include "zeldlib.h"

using namespace layout;

namespace {

// One field of a definition to be written. size is the number of array elements, from and to are
// the range, and values holds the initial values from the first element on.
struct DefField {
    std::string id, type;
    int size = 1, width = 0;
    std::string from, to;
    std::vector<std::string> values;
};

// N is deduced from the destination array, so the bound fits each header or field member; longer
// text is cut and still ends in a null byte.
template <size_t N>
void put(char (&dst)[N], const std::string &s) {
    std::snprintf(dst, N, "%s", s.c_str());
}

// A definition file as the designer writes it.
void writeDefinition(const std::string &path, const std::vector<DefField> &fields, bool withNode = true) {
    FmdHeader h{};
    put(h.szTitle, "Order");
    put(h.szStartNode, "S");
    h.sNumField = (int16_t)fields.size();
    // The header needs the total over all fields before any field is put. The fixture's four
    // fields give 1 + 3 + 0 + 1 = 5, and v below counts through the same five.
    for (auto &f : fields) h.sNumInitialFieldValue = (int16_t)(h.sNumInitialFieldValue + f.values.size());
    h.sNumNode = withNode ? 1 : 0;
    ASSERT_EQ(ZELDBEGINPUT(&h), 0);
    int16_t v = 0;
    for (size_t i = 0; i < fields.size(); ++i) {
        FmdFieldDef d{};
        d.sArraySize = (int16_t)fields[i].size;
        d.sWidth = (int16_t)fields[i].width;
        put(d.szFieldName, fields[i].id);
        put(d.szType, fields[i].type);
        put(d.szComment, "comment");
        put(d.szFromValue, fields[i].from);
        put(d.szToValue, fields[i].to);
        ASSERT_EQ(ZELDPUTFIELDDEF((int16_t)i, &d), 0);
        for (size_t j = 0; j < fields[i].values.size(); ++j) {
            FmdFieldInitialValue iv{};
            // Array indexes in the definition start at 1, whereas the field and value numbers
            // passed to the library start at 0.
            iv.sArrayIndex = (int16_t)(j + 1);
            put(iv.szFieldName, fields[i].id);
            put(iv.szValue, fields[i].values[j]);
            ASSERT_EQ(ZELDPUTFIELDINITIALVALUE(v++, &iv), 0);
        }
    }
    if (withNode) {
        FmdNodeDef n{};
        put(n.szNodeName, "S");
        put(n.szNodeType, "P");
        ASSERT_EQ(ZELDPUTNODEDEF(0, &n), 0);
    }
    std::vector<char> name(path.begin(), path.end());
    name.push_back(0);
    ASSERT_EQ(ZELDENDPUT(name.data(), ZELD_FULL_DEFINITION), 0);
}

// Scripts the file dialog's answer and keeps what the library asked for. mustExist starts at -1 so
// that a dialog that never ran can be told from one that passed 0 or 1.
struct Picker {
    std::string answer;  // "" cancels
    std::string title, initial, defExt, filter;
    int32_t mustExist = -1;
};

int16_t pick(CCOPENFILE *ofn, void *user) {
    auto *p = static_cast<Picker *>(user);
    p->title = ofn->title;
    p->initial = ofn->file;
    p->defExt = ofn->defExt;
    // The filter is a run of null-terminated strings closed by an empty one. Each piece is joined
    // with a bar, so the whole list can be compared as one string.
    const char *f = ofn->filter;
    while (*f) {
        p->filter += std::string(f) + "|";
        f += std::strlen(f) + 1;
    }
    p->mustExist = ofn->mustExist;
    // Changing the directory here lets a test check that loading the library puts the old one
    // back.
    EXPECT_EQ(chdir("/"), 0);  // the dialog wanders off
    if (p->answer.empty()) return 0;
    std::snprintf(ofn->file, (size_t)ofn->fileSize, "%s", p->answer.c_str());
    return 1;
}

// Starts each test in host mode 1 with the dialog answering ORDER.FMD. The file itself is not
// written here, so a test calls writeDefinition before loadDesign, which is when the dialog runs
// and the definition is read.
class DesignTime : public LayoutProgram {
protected:
    void SetUp() override {
        LayoutProgram::SetUp();
        definition = dir + "/ORDER.FMD";
        picker.answer = definition;
        CcSetOpenFileHook(pick, &picker);
        CcSetHostMode(1);
        // The four fields cover a plain value, an array with a range and a gap in its values, a
        // field without a value, and a fixed width of 4.
        fields = {{"CNAME", "STRING", 1, 0, "", "", {"Taro"}},
                  {"QTY", "INTEGER", 3, 0, "1", "99", {"1", "", "3"}},
                  {"DAY", "DATE", 1, 0, "", "", {}},
                  {"CODE", "DIGIT", 1, 4, "", "", {"0042"}}};
    }
    bool loadDesign() {
        hinst = CcLoadControlLibrary("libzelcform.so", 0);
        return hinst != 0;
    }
    std::string dirNow() {
        char b[PATH_MAX];
        return getcwd(b, sizeof b) ? b : "";
    }
    std::string definition;
    Picker picker;
    std::vector<DefField> fields;
};

TEST_F(DesignTime, DefinitionGivesTheFieldProperties) {
    writeDefinition(definition, fields);
    std::string cwd = dirNow();
    ASSERT_TRUE(loadDesign()) << CcLoadError();
    EXPECT_EQ(dirNow(), cwd);
    EXPECT_EQ(picker.title, "Select Form Definition File");
    EXPECT_EQ(picker.initial, "tqform.fmd");
    EXPECT_EQ(picker.defExt, "fmd");
    EXPECT_EQ(picker.filter, "FMD Files (*.FMD)|*.fmd|All Files (*.*)|*.*|");
    EXPECT_EQ(picker.mustExist, 1);
    ASSERT_NE(create(), 0u) << "design mode reads no file";
    const CCMODEL *m = CcControlModel(ctl);
    struct Case {
        int index;
        const char *name;
        int32_t flags;
    };
    // Field properties begin at index 27 in definition order. QTY, the only array, differs from
    // the others by 0x100 in its flags, and index 31 has no name because only four fields were
    // defined.
    for (Case c : {Case{27, "CNAME", 0x4C01}, Case{28, "QTY", 0x4D01}, Case{29, "DAY", 0x4C01},
                   Case{30, "CODE", 0x4C01}, Case{31, nullptr, 0x4C01}}) {
        if (c.name) EXPECT_STREQ(m->npproplist[c.index]->npszName, c.name);
        else EXPECT_EQ((const char *)m->npproplist[c.index]->npszName, nullptr);
        EXPECT_EQ((int32_t)m->npproplist[c.index]->fl, c.flags) << c.index;
    }
    // In host mode 1 the initial value "Taro" is not shown; the next test gets it in mode 2.
    EXPECT_EQ(text("CNAME"), "");
}

TEST_F(DesignTime, RunInsideTheDesignEnvironment) {
    writeDefinition(definition, fields);
    std::vector<char> before = xtest::readFile(definition);
    ASSERT_TRUE(loadDesign()) << CcLoadError();
    // The library is loaded in mode 1, which asks for the definition, and the control is created
    // in mode 2, which fills in the initial values.
    CcSetHostMode(2);
    ASSERT_NE(create(), 0u) << [] {
        char b[128];
        CcCreateError(b, sizeof b);
        return std::string(b);
    }();
    EXPECT_EQ(text("CNAME"), "Taro");
    // Element 2 is the third value, as elements are counted from 0 here; the empty second value
    // does not move it up.
    EXPECT_EQ(text("QTY", 2), "3");
    EXPECT_EQ(text("CODE"), "0042");
    EXPECT_EQ(getInt("TQFormStatus"), 0);
    EXPECT_EQ(text("TQFormNumber"), "");
    struct Step {
        const char *prop;
        int32_t element;
        const char *value;
        intptr_t rc;
    };
    // The steps run in order on one control. "20000101" lies within the date range but has 8
    // characters instead of 14, so it gives 9; "100" is above QTY's maximum of 99; "123" misses
    // CODE's width of 4.
    for (Step s :
         {Step{"DAY", 0, "19691231235959", 8},  // default range, length 14
          Step{"DAY", 0, "20000101000000", 0}, Step{"DAY", 0, "20000101", 9}, Step{"QTY", 1, "100", 4},
          Step{"QTY", 1, "50", 0}, Step{"CODE", 0, "123", 22}, Step{"CODE", 0, "1234", 0}, Step{"CNAME", 0, "", 0}})
        EXPECT_EQ(assign(s.prop, s.element, s.value), s.rc) << s.prop << " = " << s.value;
    CcSetProperty(ctl, idx("TQFieldName"), 0, (intptr_t) "QTY");
    EXPECT_EQ(setInt("TQAttAction", 1), 0);
    EXPECT_EQ(getInt("TQAttAttribute"), 5);
    // Finishing only tries things out; the end dialog offers Cancel alone.
    for (int v = 1; v <= 4; ++v) EXPECT_EQ(setInt("TQFinished", v), 0) << v;
    EXPECT_EQ(setInt("TQFinished", 5), 24);
    std::string message;
    int16_t shown = 0;
    struct Seen {
        std::string *message;
        int16_t *shown;
    } seen{&message, &shown};
    // The hook keeps the message, counts which of the buttons 1002 to 1007 were visible and
    // presses button 2, which makes TQFinished return -1. The lambda captures nothing, so its
    // results go out through the user pointer.
    CcSetDialogHook(
        [](CCHWND dlg, const char *, void *user) {
            auto *s = static_cast<Seen *>(user);
            char b[512];
            CcGetDlgItemText(dlg, 1001, b, sizeof b);
            *s->message = b;
            for (int id = 1002; id <= 1007; ++id)
                *s->shown = (int16_t)(*s->shown + (CcShowWindow(CcGetDlgItem(dlg, id), 0) != 0));
            CcDlgClickButton(dlg, 2);
        },
        &seen);
    EXPECT_EQ(setInt("TQFinished", 6), -1);
    EXPECT_EQ(message,
              "You can select only [Cancel] button during the form design time.\n"
              "You can select various buttons during the execution time.");
    EXPECT_EQ(shown, 0);
    CcDestroyControl(ctl);
    CcDispatchPosted();
    EXPECT_TRUE(g_got.empty());
    // After all the finishing attempts and the end of the control, the definition is unchanged and
    // no exchange file has appeared.
    EXPECT_EQ(xtest::readFile(definition), before);
    EXPECT_NE(access(exchange.c_str(), F_OK), 0);
}

TEST_F(DesignTime, ChangedDefinitionKeepsWhatLoadingFound) {
    writeDefinition(definition, fields);
    ASSERT_TRUE(loadDesign()) << CcLoadError();
    // The file now lists the names the other way round with other types. Names, types and array
    // sizes stay as they were at loading, and only the values are taken anew: the first property,
    // CNAME, gets "x", and QTY gets "7" and "8" with its third element empty.
    writeDefinition(definition,
                    {{"QTY", "STRING", 1, 0, "", "", {"x"}}, {"CNAME", "INTEGER", 2, 0, "", "", {"7", "8"}}});
    CcSetHostMode(2);
    ASSERT_NE(create(), 0u);
    EXPECT_EQ(text("CNAME"), "x");  // values by position; the first property stays single
    EXPECT_EQ(text("QTY", 0), "7");
    EXPECT_EQ(text("QTY", 2), "");
    EXPECT_EQ(assign("QTY", 2, "5"), 0);  // still an array of 3, an INTEGER
    EXPECT_EQ(assign("QTY", 1, "x"), 3);
}

TEST_F(DesignTime, LoadingRefused) {
    struct Case {
        const char *what;
        std::vector<DefField> fields;
        std::string pick;
        std::string box;
    };
    // One field more than the 100 properties, 27 to 126, that the control has for fields.
    std::vector<DefField> many(101, {"F", "STRING", 1, 0, "", "", {}});
    const Case cases[] = {
        {"cancelled", fields, "", "VB_Init_CC|ZEL7001I Form defintion file not selected."},
        {"missing", fields, dir + "/NONE.FMD", "ZELCFORM.VBX|ZEL7007E Cannot open temporary file.\n" + dir + "/NONE.FMD"},
        {"fields", many, definition, "ZELCFORM.VBX|ZEL7015E Number of defined fields exceeds maximum number."},
        {"array",
         {{"A", "STRING", 51, 0, "", "", {}}},
         definition,
         "ZELCFORM.VBX|ZEL7017E Size of array exceeds maximum size."},
        {"type",
         {{"A", "NUMBER", 1, 0, "", "", {}}},
         definition,
         "ZELCFORM.VBX|ZEL7019E Specified field type invalid."},
    };
    for (const Case &c : cases) {
        writeDefinition(definition, c.fields);
        picker.answer = c.pick;
        // Emptied for each case, since exactly one message box is expected from every refused
        // load.
        g_boxes.clear();
        EXPECT_FALSE(loadDesign()) << c.what;
        EXPECT_EQ(g_boxes, std::vector<std::string>{c.box}) << c.what;
    }
}

// An empty definition is no error, with or without a node: the control is created and all 100
// field properties stay nameless. Unloading lets the next round read its own file.
TEST_F(DesignTime, DefinitionWithoutFields) {
    for (bool node : {true, false}) {
        writeDefinition(definition, {}, node);
        ASSERT_TRUE(loadDesign()) << CcLoadError();
        ASSERT_NE(create(), 0u);
        const CCMODEL *m = CcControlModel(ctl);
        for (int i = 27; i <= 126; ++i) EXPECT_EQ((const char *)m->npproplist[i]->npszName, nullptr) << i;
        CcDestroyControl(ctl);
        unload();
    }
}

TEST_F(DesignTime, PickedExchangeFile) {
    // "RR" makes the first field required and it starts empty, so finishing gives 17 below until
    // CUST has a value.
    input.fields[0].access = "RR";
    input.fields[0].values = {""};
    xtest::writeFile(exchange, xtest::build(input));
    std::vector<char> before = xtest::readFile(exchange);

    // The same file under a lower-case extension is taken for a definition.
    std::string lower = dir + "/ORDER.qvb";
    xtest::writeFile(lower, before);
    picker.answer = lower;
    g_boxes.clear();
    EXPECT_FALSE(loadDesign());
    EXPECT_EQ(g_boxes, std::vector<std::string>{"ZELCFORM.VBX|ZEL7005E Format of temporary file invalid."});

    picker.answer = exchange;
    ASSERT_TRUE(loadDesign()) << CcLoadError();
    ASSERT_NE(create(), 0u);  // read even in design mode
    EXPECT_EQ(text("QTY"), "1");
    EXPECT_EQ(setInt("TQFinished", 1), 17);
    EXPECT_EQ(assign("CUST", 0, "Suzuk"), 0);
    EXPECT_EQ(setInt("TQFinished", 1), 0);
    // Destroying the control in mode 2 must leave the file alone as well, so the comparison comes
    // after it.
    CcSetHostMode(2);
    CcDestroyControl(ctl);
    CcDispatchPosted();
    EXPECT_TRUE(g_got.empty());
    EXPECT_EQ(xtest::readFile(exchange), before);  // validated, never written
}

}  // namespace
