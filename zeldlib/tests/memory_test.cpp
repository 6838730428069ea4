// Every export of the library run out of memory: each call is repeated with
// its nth allocation failing, for n = 0, 1, ... until a run in which none
// failed.  No run may throw (a C caller would end), and with every allocation
// failing an export that allocates gives status 1 with errno ENOMEM.
#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <string>

#include "failing_new.h"
#include "fmdtest.h"
#include "zeldlib.h"

namespace {

using fmdtest::set;

// A status and the errno the library reported with it.
struct Outcome {
    // Holds the export's return code, or the returned number itself for a value export, so that
    // one table can mix both kinds.
    long status;
    long err;
    // Both members count: status 1 with an errno other than ENOMEM does not equal kOutOfMemory.
    bool operator==(const Outcome &) const = default;
};
// gtest prints the two sides of a failed comparison through this operator.
std::ostream &operator<<(std::ostream &os, const Outcome &o) { return os << o.status << "/errno " << o.err; }

// A status export's outcome: the errno only for status 1 (allocates nothing).
Outcome Status(int16_t rc) { return {rc, rc == ZELD_ESYSTEM ? std::atol(ZELDGETVALUE("lZELDErrno")) : 0}; }
// A value export's result.
Outcome Value(long v) { return {v, 0}; }

// The one outcome accepted from an export that needed memory and did not get it.
const Outcome kOutOfMemory{ZELD_ESYSTEM, ENOMEM};

// A definition of two routes between three nodes, with one record of every other kind.
struct Definition {
    // The records start zeroed, so members the constructor does not set are zero in each
    // Definition made.
    FmdHeader h{};
    FmdFieldDef field{};
    FmdFieldInitialValue initial{};
    FmdNodeDef nodes[3]{};
    FmdControlDef routes[2]{};
    FmdProgramDef program{};
    FmdPersonDef person{};
    FmdAutoAction action{};
    FmdTenkiNode tenkiNode{};
    FmdTenkiFld tenkiField{};
    FmdFieldRef mandatory{}, optional{};
    FmdConditionDef condition{};
    FmdLayoutDef layout{};

    Definition() {
        set(h.szTitle, "Expense");
        set(h.szStartNode, "START");
        // ZELDCALCPATH gets bare pointers and this header, so the node and route counts must match
        // the arrays above: 3 nodes and 2 routes. The other kinds have a single record each.
        h.sNumField = h.sNumInitialFieldValue = h.sNumPerson = h.sNumProgram = h.sNumMandatory = h.sNumOptional =
            h.sNumCondition = h.sNumLayout = h.sNumTenkiNode = h.sNumTenkiField = h.sNumAutoAction = 1;
        h.sNumNode = 3;
        h.sNumControl = 2;
        set(field.szFieldName, "AMOUNT");
        set(field.szType, "INTEGER");
        set(initial.szFieldName, "AMOUNT");
        set(initial.szValue, "10");
        const char *names[3] = {"START", "APPROVE", "END"};
        for (int i = 0; i < 3; ++i) {
            set(nodes[i].szNodeName, names[i]);
            set(nodes[i].szNodeType, "P");
        }
        // Route r runs from names[r] to names[r + 1]: ISSUE with ID 1 goes from START to APPROVE,
        // FINISH with ID 2 from APPROVE to END. The loop must therefore stop one short of the
        // number of names.
        for (int r = 0; r < 2; ++r) {
            routes[r].sControlID = int16_t(r + 1);
            set(routes[r].szControlName, r ? "FINISH" : "ISSUE");
            set(routes[r].szFromNode, names[r]);
            set(routes[r].szToNode, names[r + 1]);
            set(routes[r].szEvent, "OK");
        }
        set(program.szProgramName, "PROG");
        set(person.szPersonName, "CLERK");
        set(action.szPersonName, "CLERK");
        set(tenkiNode.szTenkiName, "COPY");
        set(tenkiField.szTenkiName, "COPY");
        // Name and ID together point at a route, so these two must repeat the ID and the name
        // given to routes[0] above.
        mandatory.sControlID = optional.sControlID = 1;
        set(mandatory.szControlName, "ISSUE");
        set(mandatory.szFieldName, "AMOUNT");
        set(optional.szControlName, "ISSUE");
        set(optional.szFieldName, "AMOUNT");
        set(condition.szConditionName, "ISSUE");
        set(layout.szLayoutName, "SHEET");
    }
};

// One row of a test table. An expected status of 0 says that the export gets by without memory: it
// must do its work even in the run where an allocation would fail.
struct Case {
    const char *name;
    std::function<Outcome()> call;
    Outcome starved;  // with every allocation failing
};

class ZeldMemory : public ::testing::Test {
protected:
    // The loaded file and the pad character are global to the library, so both are put back here,
    // or the next test would start with them.
    void TearDown() override {
        ZELDENDGET();
        ZELDSETGLOBALVARIABLE("chZELDPadChar", "");
    }

    // Runs each case in turn, after prepare(): every run with an allocation
    // failing gives the case's outcome.
    void Run(
        const std::vector<Case> &cases, const std::function<void()> &prepare = [] {}) {
        for (const Case &c : cases) {
            // Called once per case and not before each failing run, so a later run of the same
            // case meets whatever state the failed one left behind.
            prepare();
            // Must come back as -1, meaning that no run threw; a value from 0 up is the number of
            // the allocation whose failure caused the exception. Starting at 0 makes the check
            // fail unless the helper sets it.
            long threw = 0;
            auto results = ledra::testing::RunFailingEveryAllocation<Outcome>(c.call, &threw);
            EXPECT_EQ(threw, -1) << c.name << " threw with allocation " << threw << " failing";
            // After an exception the outcomes are not compared, and the remaining cases still run.
            if (threw >= 0) continue;
            ASSERT_LT(long(results.size()), ledra::testing::kMostAllocations) << c.name;
            // The last run is the one in which nothing failed, unless it allocates nothing.
            size_t failing = std::max<size_t>(results.size() - 1, 1);
            // With 3 results, runs 0 and 1 had a failing allocation and are compared, while run 2
            // is left out. With a single result the export allocated nothing, and that one run is
            // compared, which is how the rows expecting 0 are checked at all.
            for (size_t n = 0; n < failing; ++n) EXPECT_EQ(results[n], c.starved) << c.name << " " << n;
        }
    }

    // The route layout of d; one that fails must leave the records as they were.
    Outcome Layout() {
        // Works on d itself, so a successful run changes the records. That is harmless only
        // because success ends the repetition and no later case in the table lays out d again.
        int16_t rc = ZELDCALCPATH(&d.h, d.nodes, d.routes);
        // Compared byte for byte with the untouched twin, header included, so even a half-finished
        // column or count shows up.
        bool kept = !memcmp(&d.h, &original.h, sizeof d.h) && !memcmp(d.nodes, original.nodes, sizeof d.nodes) &&
                    !memcmp(d.routes, original.routes, sizeof d.routes);
        // A failure that altered the records becomes status -1, which cannot equal kOutOfMemory,
        // so the table reports it. A success skips the comparison, since the layout is meant to
        // write its numbers.
        return rc && !kept ? Outcome{-1, 0} : Status(rc);
    }

    // Must stay declared before file, whose initializer uses it; members are initialized in order
    // of declaration.
    fmdtest::TempDir dir;
    std::string file = (dir / "def.fmd").string();
    Definition d;
    // Built by the same constructor as d and never written to, so it holds what d held before any
    // call.
    const Definition original;
};

TEST_F(ZeldMemory, WriterAndRouteLayout) {
    std::string name = file;
    // Turns a put export and its record into a case that puts item 0. The inner lambda copies the
    // function and the pointer because it runs long after put has returned; the record itself
    // lives in the fixture.
    auto put = [&](auto fn, const auto *rec) { return [=] { return Status(fn(0, rec)); }; };
    // The order of the rows matters, as no prepare step is given: the last run of ZELDBEGINPUT
    // succeeds and leaves the writer open for the puts, and ZELDENDPUT then writes what they
    // collected.
    Run({
        {"ZELDBEGINPUT", [&] { return Status(ZELDBEGINPUT(&d.h)); }, kOutOfMemory},
        {"ZELDPUTFIELDDEF", put(ZELDPUTFIELDDEF, &d.field), Status(0)},
        {"ZELDPUTFIELDINITIALVALUE", put(ZELDPUTFIELDINITIALVALUE, &d.initial), Status(0)},
        {"ZELDPUTNODEDEF", put(ZELDPUTNODEDEF, &d.nodes[0]), Status(0)},
        {"ZELDPUTCONTROLDEF", put(ZELDPUTCONTROLDEF, &d.routes[0]), Status(0)},
        {"ZELDPUTPROGRAMDEF", put(ZELDPUTPROGRAMDEF, &d.program), Status(0)},
        {"ZELDPUTPERSONDEF", put(ZELDPUTPERSONDEF, &d.person), Status(0)},
        {"ZELDPUTAUTOACTION", put(ZELDPUTAUTOACTION, &d.action), Status(0)},
        {"ZELDPUTTENKINODE", put(ZELDPUTTENKINODE, &d.tenkiNode), Status(0)},
        {"ZELDPUTTENKIFLD", put(ZELDPUTTENKIFLD, &d.tenkiField), Status(0)},
        {"ZELDPUTMANDATORYFIELD", put(ZELDPUTMANDATORYFIELD, &d.mandatory), Status(0)},
        {"ZELDPUTOPTIONALFIELD", put(ZELDPUTOPTIONALFIELD, &d.optional), Status(0)},
        {"ZELDPUTCONDITIONDEF", put(ZELDPUTCONDITIONDEF, &d.condition), Status(0)},
        {"ZELDPUTLAYOUTDEF", put(ZELDPUTLAYOUTDEF, &d.layout), Status(0)},
        {"ZELDENDPUT", [&] { return Status(ZELDENDPUT(name.data(), ZELD_FULL_DEFINITION)); }, kOutOfMemory},
        {"ZELDCALCPATH", [&] { return Layout(); }, kOutOfMemory},
    });
}

TEST_F(ZeldMemory, Reader) {
    // The file is written with memory available; only the reads in the table below are starved.
    ASSERT_EQ(ZELDBEGINPUT(&d.h), 0);
    ZELDPUTFIELDDEF(0, &d.field);
    ZELDPUTFIELDINITIALVALUE(0, &d.initial);
    for (int i = 0; i < 3; ++i) ZELDPUTNODEDEF(int16_t(i), &d.nodes[i]);
    for (int r = 0; r < 2; ++r) ZELDPUTCONTROLDEF(int16_t(r), &d.routes[r]);
    // Programs, approvers, layouts and the other kinds are not put, yet the table expects item 0
    // of each to be found: the header announces one of each kind.
    ZELDPUTMANDATORYFIELD(0, &d.mandatory);
    ZELDPUTOPTIONALFIELD(0, &d.optional);
    ASSERT_EQ(ZELDENDPUT(file.data(), ZELD_FULL_DEFINITION), 0);

    std::string name = file;
    // Keys longer than a short string's own room, so that looking them up allocates.
    const std::string longField(40, 'F'), longRoute(31, 'R');  // the field ID is cut to 15
    // Targets for the reads. Only the status is checked, not what lands in them.
    FmdHeader h;
    FmdFieldDef f;
    FmdFieldInitialValue v;
    FmdNodeDef n;
    FmdControlDef r;
    FmdProgramDef p;
    FmdPersonDef pe;
    FmdAutoAction a;
    FmdTenkiNode tn;
    FmdTenkiFld tf;
    FmdFieldRef ref;
    FmdConditionDef c;
    FmdLayoutDef l;
    // The prepare step loads the file anew for each case, so a starved ZELDBEGINGET or a
    // ZELDENDGET cannot spoil the case after it. The two long keys end differently: the field ID,
    // once cut, needs no allocation and is simply not found, while the route name of 31 letters
    // has to be allocated and reports the lack of memory.
    Run(
        {
            {"ZELDBEGINGET", [&] { return Status(ZELDBEGINGET(name.data())); }, kOutOfMemory},
            {"ZELDGETHEADER", [&] { return Status(ZELDGETHEADER(&h)); }, Status(0)},
            {"ZELDGETFIELDDEF", [&] { return Status(ZELDGETFIELDDEF(0, &f)); }, Status(0)},
            {"ZELDGETFIELDINITIALVALUE", [&] { return Status(ZELDGETFIELDINITIALVALUE(longField.c_str(), 0, &v)); },
             Status(ZELD_ENOITEM)},
            {"ZELDGETNODEDEF", [&] { return Status(ZELDGETNODEDEF(0, &n)); }, Status(0)},
            {"ZELDGETCONTROLDEF", [&] { return Status(ZELDGETCONTROLDEF(0, &r)); }, Status(0)},
            {"ZELDGETPROGRAMDEF", [&] { return Status(ZELDGETPROGRAMDEF(0, &p)); }, Status(0)},
            {"ZELDGETPERSONDEF", [&] { return Status(ZELDGETPERSONDEF(0, &pe)); }, Status(0)},
            {"ZELDGETAUTOACTION", [&] { return Status(ZELDGETAUTOACTION(0, &a)); }, Status(0)},
            {"ZELDGETTENKINODE", [&] { return Status(ZELDGETTENKINODE(0, &tn)); }, Status(0)},
            {"ZELDGETTENKIFLD", [&] { return Status(ZELDGETTENKIFLD(0, &tf)); }, Status(0)},
            {"ZELDGETMANDATORYFIELD", [&] { return Status(ZELDGETMANDATORYFIELD(longRoute.c_str(), 1, 0, &ref)); },
             kOutOfMemory},
            {"ZELDGETOPTIONALFIELD", [&] { return Status(ZELDGETOPTIONALFIELD(longRoute.c_str(), 1, 0, &ref)); },
             kOutOfMemory},
            {"ZELDGETCONDITIONDEF", [&] { return Status(ZELDGETCONDITIONDEF(0, &c)); }, Status(0)},
            {"ZELDGETLAYOUTDEF", [&] { return Status(ZELDGETLAYOUTDEF(0, &l)); }, Status(0)},
            {"ZELDENDGET", [&] { return Status(ZELDENDGET()); }, Status(0)},
        },
        [&] { ASSERT_EQ(ZELDBEGINGET(name.data()), 0); });
}

TEST_F(ZeldMemory, VariablesAndStringServices) {
    // Both buffers are shared by the rows below, which build on each other's contents; other has
    // to start as the text that buf holds when ZELDSTRCMP compares them.
    char buf[256] = "AB  ", other[256] = "AB";
    // The rows must keep their order. ZELDGETVALUE finds 'A' because the first row stored "API".
    // ZELDSTRNCPY given "ABC" and 3 must leave a text of length 2, which ZELDSTRLEN then checks
    // and ZELDSTRCMP finds equal to "AB". ZELDMEMSET turns other into "xx", ZELDMEMCPY brings "AB"
    // back, and ZELDTRANSLATE then meets one 'A' in its 2 bytes.
    Run({
        {"ZELDSETGLOBALVARIABLE", [&] { return Status(ZELDSETGLOBALVARIABLE("szZELDAPIName", "API")); }, Status(0)},
        {"ZELDGETGLOBALVARIABLE", [&] { return Status(ZELDGETGLOBALVARIABLE("szZELDAPIName", buf)); }, Status(0)},
        {"ZELDGETVALUE", [&] { return Value(ZELDGETVALUE("szZELDAPIName")[0]); }, Value('A')},
        {"ZELDTRIM", [&] { return Value(ZELDTRIM(buf, 16) == buf); }, Value(1)},
        {"ZELDPAD", [&] { return Value(ZELDPAD(buf, 16) == buf); }, Value(1)},
        {"ZELDPADCHAR", [&] { return Value(ZELDPADCHAR(buf, 16, ' ') == buf); }, Value(1)},
        {"ZELDSTRCPY", [&] { return Value(ZELDSTRCPY(buf, "AB") == buf); }, Value(1)},
        {"ZELDSTRNCPY", [&] { return Value(ZELDSTRNCPY(buf, "ABC", 3) == buf); }, Value(1)},
        {"ZELDSTRLEN", [&] { return Value(ZELDSTRLEN(buf)); }, Value(2)},
        {"ZELDSTRCMP", [&] { return Value(ZELDSTRCMP(buf, other)); }, Value(0)},
        {"ZELDMEMSET", [&] { return Value(ZELDMEMSET(other, 'x', 2)); }, Value(2)},
        {"ZELDMEMCPY", [&] { return Value(ZELDMEMCPY(other, buf, 3)); }, Value(3)},
        {"ZELDTRANSLATE", [&] { return Value(ZELDTRANSLATE(2, other, 'A', 'B')); }, Value(1)},
    });
}

}  // namespace
