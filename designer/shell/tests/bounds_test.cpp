// Definitions whose counts stand at the 16-bit top (32,767): the window opens,
// draws, selects, deletes and saves them, and the file reads back.  A loop
// whose index cannot pass the count hangs here; CTest's time-out ends it.
#include <gtest/gtest.h>

#include <QApplication>
#include <QMouseEvent>
#include <algorithm>
#include <cstdio>
#include <vector>
#include <filesystem>
#include <functional>

#include "cchost_qt.h"
#include "deffile.h"
#include "editcommands.h"
#include "doubles.h"
#include "fixedtext.h"
#include "fmdfixture.h"
#include "labels.h"
#include "mainwindow.h"
#include "menubar.h"
#include "qtapp.h"
#include "windowtest.h"

using namespace zeldesk;
using fixture::Fmd;
using fixture::TempDir;
using zeldesk::testing::ScriptedServices;

extern "C" const char *__asan_default_options() { return "detect_leaks=0"; }

namespace {

using windowtest::Loaded;

constexpr int kTop = 32767;
// A record holds at most 32,767 fields, and a field record carries 9 members
// before its slot values.
constexpr int kLastStoredSlot = kTop - 9;

std::string num(int n) { return std::to_string(n); }

void rec(std::string &out, int code, const std::vector<std::string> &fields) {
    char head[16];
    std::snprintf(head, sizeof head, "%02d\x11%04d\x11", code, static_cast<int>(fields.size()));
    out += head;
    for (const std::string &f : fields) out += f + '\x11';
}

void click(QWidget *w) {
    QPointF at(w->width() / 2.0, w->height() / 2.0);
    for (QEvent::Type t : {QEvent::MouseButtonPress, QEvent::MouseButtonRelease}) {
        QMouseEvent e(t, at, w->mapToGlobal(at), Qt::LeftButton,
                      t == QEvent::MouseButtonPress ? Qt::LeftButton : Qt::NoButton, Qt::NoModifier);
        QApplication::sendEvent(w, &e);
    }
}

// A definition of `nodes` approvers N1..Nn in a chain joined by `routes`
// routes (route k from N(k) to N(k+1), the rest N1 -> N2), with one field
// whose array has `arraySize` slots and a value in the last one its record
// can hold.
std::string definition(int nodes, int routes, int arraySize) {
    Fmd f;
    f.header("Bounds", "N1");
    std::string &b = f.bytes;
    std::vector<std::string> field{"F", num(arraySize), "STRING", "10", "F", "", "", "", ""};
    field.resize(field.size() + size_t(std::min(arraySize, kLastStoredSlot)));
    field.back() = "last";
    rec(b, 30, {"1"});
    rec(b, 31, field);
    rec(b, 39, {});
    rec(b, 40, {num(nodes)});
    for (int k = 1; k <= nodes; ++k) rec(b, 41, {"N" + num(k), "P", "N" + num(k), "N" + num(k)});
    rec(b, 49, {});
    rec(b, 60, {num(nodes)});
    for (int k = 1; k <= nodes; ++k) rec(b, 61, {"N" + num(k), "N" + num(k), "user", "", "", ""});
    rec(b, 69, {});
    if (routes > 0) {
        rec(b, 70, {num(routes)});
        for (int k = 1; k <= routes; ++k) {
            int from = k < nodes - 1 ? k : 1;
            rec(b, 71, {"R" + num(k), "", "R" + num(k), "N" + num(from), "N" + num(from + 1), "1"});
        }
        rec(b, 79, {});
    }
    return b;
}

struct Window : windowtest::WindowHarness {
    std::unique_ptr<EditCommands> edit;

    Window() {
        edit = std::make_unique<EditCommands>(def, zeld, w->errors(), *w->canvas(), svc.messages, EditDialogs{});
        w->menus()->setCommand("M_DELETE", [this] { edit->Delete(); });
    }
};

TEST(Bounds, CountsAtTheTopOpenDrawSelectDeleteAndSave) {
    struct Case {
        const char *what;
        int nodes, routes, arraySize;
    } cases[] = {
        {"array slots", 2, 1, kTop},
        {"nodes", kTop, 0, 1},
        {"routes", 3, kTop, 1},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        Window h;
        std::string in = h.dir.file("in.fmd"), out = h.dir.file("out.fmd");
        Fmd f{definition(c.nodes, c.routes, c.arraySize)};
        f.save(in);
        h.w->startUp(in);
        ASSERT_EQ(h.def.DefinitionHeader.sNumNode, c.nodes);
        ASSERT_EQ(h.def.DefinitionHeader.sNumControl, c.routes);
        ASSERT_EQ(h.def.FieldDefs(1).sArraySize, c.arraySize);
        QApplication::processEvents();

        // A click on the last node selects it; then the last route is
        // selected and deleted.
        click(h.w->canvas()->NodeLabel(c.nodes)->widget);
        EXPECT_EQ(h.def.NodeDefs(c.nodes).sSelected, True);
        if (c.routes > 1) {
            click(h.w->canvas()->ControlLabel(c.routes)->widget);
            ASSERT_EQ(h.def.ControlDefs(c.routes).sSelected, True);
            h.w->menus()->run("M_DELETE");
            EXPECT_EQ(h.def.DefinitionHeader.sNumControl, c.routes - 1);
            h.svc.messages.asked.clear();  // the delete question
        }

        // A field record of 32,767 slots no longer fits a record: the save is
        // refused whole (details declined), and nothing is written.
        h.svc.messages.answers = {MsgAnswer::No};
        h.svc.files.answers = {out};
        h.w->menus()->run("M_SAVE_AS");
        if (c.arraySize > kLastStoredSlot) {
            EXPECT_FALSE(std::filesystem::exists(out));
            ASSERT_EQ(h.svc.messages.asked.size(), 1u);
            EXPECT_EQ(h.svc.messages.asked[0].text.substr(0, 8), "ZEL6508 ");
            EXPECT_EQ(h.def.NeedToSave, True);
            continue;
        }
        EXPECT_TRUE(h.svc.messages.asked.empty());
        Loaded back(out);
        EXPECT_EQ(back.def.DefinitionHeader.sNumNode, c.nodes);
        EXPECT_EQ(back.def.DefinitionHeader.sNumControl, c.routes > 1 ? c.routes - 1 : c.routes);
        ASSERT_EQ(back.def.FieldDefs.count(), 1);
        EXPECT_EQ(back.def.FieldDefs(1).sArraySize, c.arraySize);
        ASSERT_EQ(back.def.FieldInitialValues.count(), 1);
        EXPECT_EQ(back.def.FieldInitialValues(1).sArrayIndex, std::min(c.arraySize, kLastStoredSlot));
        EXPECT_EQ(fieldText(back.def.FieldInitialValues(1).szValue), "last");
    }
}

}  // namespace
