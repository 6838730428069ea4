// A layout program with seal controls: it writes an exchange file with an
// approval log beside itself, loads TQStamp from libzelcseal.so, selects log
// entries and looks at what the seals draw.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <filesystem>
#include <unistd.h>

#include <QApplication>
#include <QImage>
#include <QWidget>
#include <cstdlib>
#include <ctime>
#include <string>
#include <vector>

#include "cchost.h"
#include "cchost_qt.h"
#include "exchange_fixture.h"

// Checks the seal library by what the host can observe: property values after an entry is
// selected, and the drawing operations recorded while a seal paints. exchangeWith() builds the
// file, load() stores it and loads the library, create() makes a seal, select() chooses a log
// entry and paint() returns the operations in drawing order. The log belongs to the library, so
// the seals of one program share it, whereas the selection is the seal's own. The hook here
// switches off AddressSanitizer's leak report.
extern "C" const char *__asan_default_options() { return "detect_leaks=0"; }

namespace {

using cchost::Op;
using cchost::OpKind;
using Record = std::vector<std::string>;  // tag, then the items

// A "91" record: mark, date, action, person, preferred name, deputy, preferred deputy.
Record logRecord(const std::string &action, const std::string &person, const std::string &name = "",
                 const std::string &deputy = "", const std::string &deputyName = "", const std::string &mark = "",
                 const std::string &date = "20240102030405") {
    // Counting the tag as 0, the action is item 4, the deputy 8 and the preferred deputy 10. The x
    // items at 6, 9 and 11 are fillers that no test expects to read back.
    return {"91", "1", mark, date, action, person, "x", name, deputy, "x", deputyName, "x"};
}

std::vector<char> exchangeWith(const std::vector<Record> &log, bool withLog = true,
                               const std::vector<std::string> &header = {"AA", "AB", "AC", "AD", "AE"}) {
    xtest::Bytes b;
    size_t logOffsetAt = 0;
    for (const std::string &tag : header) {
        // Remembers where AB's ten-digit offset will stand, 8 bytes into the record about to be
        // written; the log's position is not known until the header is complete.
        if (tag == "AB") logOffsetAt = b.size() + 8;
        b.rec(tag, {"0000000000"});
    }
    if (withLog) {
        // Points AB at the start of the 90 record. Without a log the offset stays all zeros.
        b.setOffset(logOffsetAt, b.size());
        b.rec("90", {std::to_string(log.size())});
        for (const Record &r : log) b.rec(r[0], Record(r.begin() + 1, r.end()));
        b.rec("99", {});
    }
    return b.data;
}

class Stamp : public ::testing::Test {
protected:
    void SetUp() override {
        // Static, because QApplication keeps references to argc and argv for its whole life.
        static int argc = 1;
        static char name[] = "sealctl_tests";
        static char *argv[] = {name, nullptr};
        if (!QApplication::instance()) {
            if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
            new QApplication(argc, argv);
        }
        // mkdtemp writes the chosen name into this array, so it cannot be a string literal.
        char t[] = "/tmp/sealctl_XXXXXX";
        dir = mkdtemp(t);
        exchange = dir + "/ORDER.QVB";
        CcSetProgramFileName((dir + "/ORDER.EXE").c_str());
        CcSetHostMode(2);
        form = CcCreateForm(nullptr);
    }
    void TearDown() override {
        // Tests that free the library themselves set hinst to 0, so it is not freed twice.
        if (hinst) CcFreeControlLibrary(hinst);
        CcDestroyWindow(form);
        CcSetProgramFileName(nullptr);
        std::filesystem::remove_all(dir);
    }
    void load(const std::vector<char> &file, int16_t runtime = 1) {
        xtest::writeFile(exchange, file);
        hinst = CcLoadControlLibrary("libzelcseal.so", runtime);
        // Inside a helper a failed ASSERT leaves just the helper; the test itself goes on.
        ASSERT_NE(hinst, 0) << CcLoadError();
    }
    HCTL create(int cx = 200, int cy = 100) { return CcCreateControl("TQSTAMP", form, 0, 0, cx, cy); }
    intptr_t get(HCTL c, const char *prop) {
        intptr_t v = -99;
        CcGetProperty(c, CcFindProperty(c, prop), 0, &v);
        return v;
    }
    std::string text(HCTL c, const char *prop) {
        char buf[256];
        CcGetPropertyText(c, CcFindProperty(c, prop), 0, buf, sizeof buf);
        return buf;
    }
    void select(HCTL c, int v) { CcSetProperty(c, CcFindProperty(c, "TQInkanNumber"), 0, v); }
    std::vector<Op> paint(HCTL c, int cx = 200, int cy = 100) {
        CCHDC dc = CcCreateRecordingDC(cx, cy);
        CcPaintControl(c, dc);
        std::vector<Op> ops = cchost::recordedOps(dc);
        CcDeleteDC(dc);
        return ops;
    }
    static std::vector<Op> texts(const std::vector<Op> &ops) {
        std::vector<Op> t;
        for (const Op &o : ops)
            if (o.kind == OpKind::TextOut) t.push_back(o);
        return t;
    }
    std::string dir, exchange;
    CCHWND form = 0;
    CCHINST hinst = 0;
};

TEST_F(Stamp, ModelAndProperties) {
    load(exchangeWith({}));
    HCTL c = create();
    ASSERT_NE(c, 0u);
    const CCMODEL *m = CcControlModel(c);
    EXPECT_EQ((int)m->usVersion, 0x0200);
    EXPECT_EQ((int)m->fl, 0);
    // Six 16-bit numbers and two 4-byte string handles, packed: 12 + 8 = 20.
    EXPECT_EQ((int)m->cbCtlExtra, 20);
    EXPECT_STREQ(m->npszClassName, "TQSTAMP");
    EXPECT_STREQ(m->npszDefCtlName, "TQStamp");
    EXPECT_EQ(CC_STD_NUMBER(m->npproplist[12]), 2);
    struct Case {
        int index;
        const char *name;
        int32_t flags;
    };
    for (Case k : {Case{13, "TQInkanNumber", 0x2C02}, Case{14, "TQDrawInkan", 0x0804}, Case{15, "TQNumberSet", 0x0804},
                   Case{16, "TQInkanRC", 0x2C02}, Case{19, "TQInkanName", 0x2C01}, Case{20, "TQInkanDate", 0x2C01}}) {
        EXPECT_STREQ(m->npproplist[k.index]->npszName, k.name);
        EXPECT_EQ((int32_t)m->npproplist[k.index]->fl, k.flags) << k.name;
    }
    EXPECT_EQ(m->npproplist[21], nullptr);
}

TEST_F(Stamp, SelectingEntriesOfTheLog) {
    load(exchangeWith({logRecord("0001", "Sato"), logRecord("0002", "Kato", "", "", "", "R"),  // left out
                       logRecord("0002", "Ito", "Ito Jiro", "", "", "", "20231231"),
                       logRecord("0003", "Abe", "", "Deputy8", ""),  // deputy, item 10 empty
                       logRecord("0008", "Abe", "", "Deputy8", "Deputy10"), logRecord("0005", "Mori")}));
    HCTL c = create();
    ASSERT_NE(c, 0u);
    struct Case {
        int number;
        int event, daiko;
        const char *name, *date;
    };
    // Positions count the entries kept: the record marked R is dropped, so position 1 is Ito, the
    // third record. A preferred name goes before the plain one, a deputy before the person, and
    // item 10 before item 8. Action 0005 gives event 0, yet the entry can still be selected and
    // drawn.
    const Case cases[] = {{0, 1, 0, "Sato", "20240102030405"},
                          {1, 2, 0, "Ito Jiro", "20231231"},
                          {2, 3, 1, "Deputy8", "20240102030405"},
                          {3, 8, 1, "Deputy10", "20240102030405"},
                          {4, 0, 0, "Mori", "20240102030405"}};
    for (const Case &k : cases) {
        select(c, k.number);
        EXPECT_EQ(get(c, "TQInkanRC"), 0);
        EXPECT_EQ(get(c, "TQInkanNumber"), k.number);
        EXPECT_EQ(get(c, "TQDrawInkan"), 1);
        EXPECT_EQ(get(c, "TQNumberSet"), 1);
        EXPECT_EQ(get(c, "TQInkanEvent"), k.event) << k.number;
        EXPECT_EQ(get(c, "TQDaiko"), k.daiko) << k.number;
        EXPECT_EQ(text(c, "TQInkanName"), k.name) << k.number;
        EXPECT_EQ(text(c, "TQInkanDate"), k.date) << k.number;
    }
    // Outside the log (which has 5 entries after the left-out one).
    for (int v : {5, -1}) {
        // 5 is one past the last entry. Such a selection switches the drawing off without an error
        // code, and the number stays at 4, the last valid choice.
        select(c, v);
        EXPECT_EQ(get(c, "TQDrawInkan"), 0) << v;
        EXPECT_EQ(get(c, "TQInkanRC"), 0);
        EXPECT_EQ(get(c, "TQInkanNumber"), 4);
    }
    for (const char *ro : {"TQInkanEvent", "TQDaiko", "TQInkanName", "TQInkanDate"}) {
        CcSetProperty(c, CcFindProperty(c, ro), 0, (intptr_t) "x");
        EXPECT_EQ(get(c, "TQInkanRC"), 13) << ro;
    }
    EXPECT_EQ(text(c, "TQInkanName"), "Mori");
    uint16_t owner = (uint16_t)(c >> 16);
    CcDestroyControl(c);
    EXPECT_EQ(CcStringCount(owner), 0);
}

// The log is found by its header record wherever that stands, and every log
// record is read by its own count.
TEST_F(Stamp, LogFoundByItsTagAndRecordsReadByTheirCounts) {
    // The records differ in length: 92 has three items, an ordinary 91 has eleven and the fourth
    // record twelve. A reader that assumed one fixed length would lose its place and miss Ito, Abe
    // or Last.
    const std::vector<Record> log = {logRecord("0001", "Sato"),
                                     {"92", "a", "b", "c"},  // another kind: an empty entry
                                     logRecord("0002", "Ito"),
                                     {"91", "1", "", "20240102", "0003", "Abe", "x", "", "", "x", "", "x", "more"},
                                     logRecord("0002", "Last")};
    struct Case {
        const char *what;
        std::vector<std::string> header;
    };
    const Case cases[] = {
        {"AE before AB", {"AA", "AE", "AB", "AC", "AD"}},
        {"AF before AB", {"AF", "AE", "AD", "AC", "AB", "AA"}},
    };
    for (const Case &k : cases) {
        load(exchangeWith(log, true, k.header));
        HCTL c = create();
        ASSERT_NE(c, 0u) << k.what;
        // The 92 record takes position 1 with an empty name, so the entries behind it keep their
        // positions.
        const char *names[] = {"Sato", "", "Ito", "Abe", "Last"};
        for (int i = 0; i < 5; ++i) {
            select(c, i);
            EXPECT_EQ(get(c, "TQDrawInkan"), 1) << k.what << " " << i;
            EXPECT_EQ(text(c, "TQInkanName"), names[i]) << k.what << " " << i;
        }
        select(c, 3);
        EXPECT_EQ(get(c, "TQInkanEvent"), 3) << k.what;
        EXPECT_EQ(text(c, "TQInkanDate"), "20240102") << k.what;
        select(c, 5);
        EXPECT_EQ(get(c, "TQDrawInkan"), 0) << k.what;
        CcDestroyControl(c);
        CcFreeControlLibrary(hinst);
        hinst = 0;
    }
}

TEST_F(Stamp, SealGeometry) {
    load(exchangeWith({logRecord("0002", "Sato")}));
    HCTL c = create(200, 100);
    ASSERT_NE(c, 0u);
    select(c, 0);
    std::vector<Op> ops = paint(c);
    ASSERT_FALSE(ops.empty());
    EXPECT_EQ(ops[0].kind, OpKind::Ellipse);
    // The diameter is the smaller side, 100, centred in the width: (200 - 100) / 2 = 50.
    EXPECT_EQ(ops[0].rect.left, 50);
    EXPECT_EQ(ops[0].rect.top, 0);
    EXPECT_EQ(ops[0].rect.right, 150);
    EXPECT_EQ(ops[0].rect.bottom, 100);
    std::vector<std::vector<int>> lines;
    for (const Op &o : ops)
        if (o.kind == OpKind::Line) lines.push_back({o.pts[0].x, o.pts[0].y, o.pts[1].x, o.pts[1].y});
    // With r = 50 the bars lie 50 / 3 = 16 above and below the centre, at y = 34 and 66. Half
    // their length is the half chord there, sqrt(50*50 - 16*16) = 47 rounded down, giving x = 53
    // to 147.
    EXPECT_EQ(lines, (std::vector<std::vector<int>>{{53, 66, 147, 66}, {53, 34, 147, 34}}));
    std::vector<Op> t = texts(ops);
    ASSERT_EQ(t.size(), 3u);
    struct Want {
        const char *text;
        int x, y, height, width;
    };
    // The y values are the lower edges of the texts, as the flags checked below say, so the word
    // ends on the upper line at 34. The date 20240102030405 is shown as 24.01.02, in letters half
    // as wide as the others.
    const Want want[] = {{"Appr", 100, 34, 16, 16}, {"Sato", 100, 87, 16, 16}, {"24.01.02", 100, 62, 16, 8}};
    for (size_t i = 0; i < 3; ++i) {
        EXPECT_EQ(t[i].text, want[i].text);
        EXPECT_EQ(t[i].pts[0].x, want[i].x) << want[i].text;
        EXPECT_EQ(t[i].pts[0].y, want[i].y) << want[i].text;
        EXPECT_EQ(t[i].logFont.height, want[i].height) << want[i].text;
        EXPECT_EQ(t[i].logFont.width, want[i].width) << want[i].text;
        EXPECT_EQ(t[i].logFont.charSet, 128);
        EXPECT_EQ(t[i].flags, (uint32_t)(CC_TA_CENTER | CC_TA_BOTTOM));
    }
    // A tall control: the circle is centred vertically.
    CcMoveWindow(CcControlWindow(c), 0, 0, 60, 100);
    ops = paint(c, 60, 100);
    // Now the width is the smaller side: 60 across, (100 - 60) / 2 = 20 from the top.
    EXPECT_EQ(ops[0].rect.top, 20);
    EXPECT_EQ(ops[0].rect.bottom, 80);
}

TEST_F(Stamp, NamesAreCutWithoutSplittingCharacters) {
    const std::string kanji = "\x88\xC9";  // one double-byte character
    std::string ten, oneThenMany = "A";
    // The first text has 20 bytes, the second 21. At most 8 bytes are shown: that is four whole
    // characters of the first, but 1 + 3 * 2 = 7 bytes of the second, as byte 8 would be half a
    // character.
    for (int i = 0; i < 10; ++i) ten += kanji, oneThenMany += kanji;
    // Shorter names get wider letters: after a normal word, 4 bytes give 16, 5 bytes 10, and 7 or
    // 8 bytes 8. A blank ends the shown name, be it a space or the double-byte blank 81 40.
    struct Case {
        std::string name;
        std::string action;
        std::string shown;
        int width;
    };
    // r = 50: t = 16, r/5 = 10, r/6 = 8
    const Case cases[] = {
        {"ABCD EFGH", "0002", "ABCD", 16},
        {"ABCD"
         "\x81\x40"
         "EF",
         "0002", "ABCD", 16},
        {"\x88\x81"
         "@AB",
         "0002",
         "\x88\x81"
         "@AB",
         10},  // trail byte 0x81, then "@": no blank
        {"ABCDE", "0002", "ABCDE", 10},
        {"ABCDEFGHIJ", "0002", "ABCDEFGH", 8},
        {ten, "0002", ten.substr(0, 8), 8},
        {oneThenMany, "0002", oneThenMany.substr(0, 7), 8},
        {"Abe", "0007", "Abe", 10},  // after an automatic action's narrow word
    };
    std::vector<Record> log;
    for (const Case &k : cases) log.push_back(logRecord(k.action, k.name));
    load(exchangeWith(log));
    HCTL c = create(200, 100);
    ASSERT_NE(c, 0u);
    for (size_t i = 0; i < log.size(); ++i) {
        select(c, (int)i);
        std::vector<Op> t = texts(paint(c));
        ASSERT_EQ(t.size(), 3u);
        // Texts come in drawing order: word, name, date.
        EXPECT_EQ(t[1].text, cases[i].shown) << i;
        EXPECT_EQ(t[1].logFont.width, cases[i].width) << i;
    }
    select(c, (int)log.size() - 1);
    std::vector<Op> t = texts(paint(c));
    EXPECT_EQ(t[0].text, "AutoAppr");
    EXPECT_EQ(t[0].logFont.width, 10);
}

TEST_F(Stamp, DeputyMarkAndNoWordForOtherActions) {
    load(exchangeWith({logRecord("0003", "Abe", "", "Ono"), logRecord("0009", "Mori")}));
    HCTL c = create(200, 100);
    ASSERT_NE(c, 0u);
    select(c, 0);
    std::vector<Op> t = texts(paint(c));
    // A deputy's seal has one more text, the mark Dl at the lower left corner, drawn between the
    // word and the name.
    ASSERT_EQ(t.size(), 4u);
    EXPECT_EQ(t[0].text, "Rjct");
    EXPECT_EQ(t[1].text, "Dl");
    EXPECT_EQ(t[1].pts[0].x, 0);
    EXPECT_EQ(t[1].pts[0].y, 100);
    EXPECT_EQ(t[1].flags, (uint32_t)(CC_TA_LEFT | CC_TA_BOTTOM));
    EXPECT_EQ(t[2].text, "Ono");
    select(c, 1);
    t = texts(paint(c));
    ASSERT_EQ(t.size(), 2u);
    EXPECT_EQ(t[0].text, "Mori");
    // Every font made for a paint is deleted again.
    int32_t objects = CcGdiObjectCount();
    // The count was taken after earlier paints, so objects the library keeps are already in it and
    // this paint must add none.
    paint(c);
    EXPECT_EQ(CcGdiObjectCount(), objects);
}

TEST_F(Stamp, RunningSealIsRedOnlyOnceAnEntryIsSelected) {
    load(exchangeWith({logRecord("0002", "Sato")}));
    QWidget top;
    top.resize(220, 120);
    cchost::ControlWidget *w = cchost::ControlWidget::create("TQSTAMP", form, &top, 0, 0, 200, 100);
    ASSERT_NE(w, nullptr);
    auto redPixels = [&] {
        QImage img = w->grab().toImage();
        int n = 0;
        for (int y = 0; y < img.height(); ++y)
            for (int x = 0; x < img.width(); ++x) {
                QColor px = img.pixelColor(x, y);
                // Adds 1 for a clearly red pixel; the margins allow for blended edges.
                n += px.red() > 200 && px.green() < 80 && px.blue() < 80;
            }
        return n;
    };
    EXPECT_EQ(redPixels(), 0);
    select(w->control(), 0);
    EXPECT_GT(redPixels(), 100);
}

TEST_F(Stamp, DesignTimeShowsAnUnsetSealWithToday) {
    unlink(exchange.c_str());
    hinst = CcLoadControlLibrary("libzelcseal.so", 0);
    ASSERT_NE(hinst, 0);
    CcSetHostMode(1);
    HCTL c = create(200, 100);
    ASSERT_NE(c, 0u) << "no file is read at design time";
    std::vector<Op> t = texts(paint(c));
    // Without an entry there is no name, just the sample word and the date.
    ASSERT_EQ(t.size(), 2u);
    EXPECT_EQ(t[0].text, "Appr");
    time_t now = time(nullptr);
    struct tm lt;
    localtime_r(&now, &lt);
    char today[16];
    // tm_year counts from 1900, so 2024 is 124 and gives 24; tm_mon starts at 0.
    snprintf(today, sizeof today, "%02d.%02d.%02d", lt.tm_year % 100, lt.tm_mon + 1, lt.tm_mday);
    EXPECT_EQ(t[1].text, today);
}

TEST_F(Stamp, LogLifecycle) {
    load(exchangeWith({logRecord("0001", "Sato"), logRecord("0002", "Ito")}));
    HCTL a = create(), b = create();
    ASSERT_NE(a, 0u);
    ASSERT_NE(b, 0u);
    select(a, 1);
    EXPECT_EQ(text(a, "TQInkanName"), "Ito");
    // Destroying a seal reads the log again, from the file as it is now.
    xtest::writeFile(exchange, exchangeWith({logRecord("0003", "Abe")}));
    CcDestroyControl(b);
    // Seal a was not touched, but position 1 has gone from the shared log, which now holds Abe
    // alone.
    select(a, 1);
    EXPECT_EQ(get(a, "TQDrawInkan"), 0);
    select(a, 0);
    EXPECT_EQ(text(a, "TQInkanName"), "Abe");
    // Back in design mode the log is forgotten and the selection cleared.
    CcSetHostMode(1);
    CcSetProperty(a, CcFindProperty(a, "TQInkanRC"), 0, 0);
    EXPECT_EQ(get(a, "TQNumberSet"), 0);
    CcSetHostMode(2);
    // Written before the creation, which has to read the log afresh now that it is forgotten.
    xtest::writeFile(exchange, exchangeWith({logRecord("0001", "New"), logRecord("0002", "Two")}));
    HCTL c = create();
    ASSERT_NE(c, 0u);
    select(c, 1);
    EXPECT_EQ(text(c, "TQInkanName"), "Two");
}

TEST_F(Stamp, CreationFailures) {
    load(exchangeWith({}, false));  // no log: a seal without entries
    HCTL c = create();
    ASSERT_NE(c, 0u);
    select(c, 0);
    EXPECT_EQ(get(c, "TQDrawInkan"), 0);
    CcDestroyControl(c);
    CcFreeControlLibrary(hinst);
    hinst = 0;

    std::vector<char> wrong = exchangeWith({logRecord("0001", "Sato")});
    // AB starts at byte 19 and its offset 8 bytes later, at 27, so + 9 hits the last of the ten
    // digits.
    wrong[27 + 9] = '1';  // AB offset 1...: not at a "90" record
    std::vector<char> emptyFile;
    struct Case {
        const char *what;
        const std::vector<char> *file;
        int32_t err;
        const char *text;
    };
    // Of the four files the empty one is accepted: error 0 means that a seal is created.
    const Case cases[] = {
        {"AB at another record", &wrong, 25001, "ZEL7005E Format of temporary file invalid."},
        {"empty file", &emptyFile, 0, ""},
        {"missing file", nullptr, 25003, "ZEL7007E Cannot open temporary file.\n"},
        {"FIFO", nullptr, 25003, "ZEL7007E Cannot open temporary file.\n"},  // would block the reader
    };
    for (const Case &k : cases) {
        // The library is loaded with a good file, so the fault is met by the creation and not by
        // the load.
        load(exchangeWith({}));
        if (k.file) xtest::writeFile(exchange, *k.file);
        else unlink(exchange.c_str());
        if (std::string(k.what) == "FIFO") ASSERT_EQ(mkfifo(exchange.c_str(), 0600), 0);
        alarm(30);
        HCTL h = create();
        alarm(0);
        char err[256] = "";
        if (k.err) {
            EXPECT_EQ(h, 0u) << k.what;
            EXPECT_EQ(CcCreateError(err, sizeof err), k.err) << k.what;
            // The open error carries the path behind its text; the format error does not.
            EXPECT_EQ(std::string(err), k.err == 25003 ? k.text + exchange : std::string(k.text)) << k.what;
        } else {
            EXPECT_NE(h, 0u) << k.what;
            CcDestroyControl(h);
        }
        CcFreeControlLibrary(hinst);
        hinst = 0;
    }
}

}  // namespace
