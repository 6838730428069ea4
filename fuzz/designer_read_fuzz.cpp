// Reads arbitrary bytes as a definition file into the designer's model, and
// saves what was read.
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <string>

#include "deffile.h"
#include "scratch_dir.h"
#include "doubles.h"
#include "zeldlib.h"

using namespace zeldesk;

namespace {

// The library linked in, so that its code is instrumented with the designer's.
class DirectZeld final : public ZeldApi {
public:
    // The leading :: takes each name from global scope, where the linked library's functions live.
    // Arguments and results pass through unchanged, so the statuses DefinitionFile sees are the
    // library's own.
    int16_t ZELDSetGlobalVariable(const char *name, const char *value) override {
        return ::ZELDSETGLOBALVARIABLE(name, value);
    }
    int16_t ZELDGetGlobalVariable(const char *name, char *buffer256) override {
        return ::ZELDGETGLOBALVARIABLE(name, buffer256);
    }
    char *ZELDTrim(char *text, int16_t width) override { return ::ZELDTRIM(text, width); }
    char *ZELDPad(char *text, int16_t width) override { return ::ZELDPAD(text, width); }
    // The get calls take no handle and this class has no fields, so whatever is open between
    // ZELDBeginGet and ZELDEndGet is state of the library, shared by all DirectZeld objects in the
    // process.
    int16_t ZELDBeginGet(char *fileName) override { return ::ZELDBEGINGET(fileName); }
    int16_t ZELDEndGet() override { return ::ZELDENDGET(); }
    int16_t ZELDGetHeader(FmdHeader *h) override { return ::ZELDGETHEADER(h); }
    int16_t ZELDGetFieldDef(int16_t n, FmdFieldDef *r) override { return ::ZELDGETFIELDDEF(n, r); }
    int16_t ZELDGetFieldInitialValue(const char *fieldId, int16_t i, FmdFieldInitialValue *r) override {
        return ::ZELDGETFIELDINITIALVALUE(fieldId, i, r);
    }
    int16_t ZELDGetNodeDef(int16_t n, FmdNodeDef *r) override { return ::ZELDGETNODEDEF(n, r); }
    int16_t ZELDGetControlDef(int16_t n, FmdControlDef *r) override { return ::ZELDGETCONTROLDEF(n, r); }
    int16_t ZELDGetProgramDef(int16_t n, FmdProgramDef *r) override { return ::ZELDGETPROGRAMDEF(n, r); }
    int16_t ZELDGetPersonDef(int16_t n, FmdPersonDef *r) override { return ::ZELDGETPERSONDEF(n, r); }
    int16_t ZELDGetAutoAction(int16_t n, FmdAutoAction *r) override { return ::ZELDGETAUTOACTION(n, r); }
    int16_t ZELDGetTenkiNode(int16_t n, FmdTenkiNode *r) override { return ::ZELDGETTENKINODE(n, r); }
    int16_t ZELDGetTenkiFLD(int16_t n, FmdTenkiFld *r) override { return ::ZELDGETTENKIFLD(n, r); }
    int16_t ZELDGetMandatoryField(const char *route, int16_t routeId, int16_t i, FmdFieldRef *r) override {
        return ::ZELDGETMANDATORYFIELD(route, routeId, i, r);
    }
    int16_t ZELDGetOptionalField(const char *route, int16_t routeId, int16_t i, FmdFieldRef *r) override {
        return ::ZELDGETOPTIONALFIELD(route, routeId, i, r);
    }
    int16_t ZELDGetConditionDef(int16_t n, FmdConditionDef *r) override { return ::ZELDGETCONDITIONDEF(n, r); }
    int16_t ZELDGetLayoutDef(int16_t n, FmdLayoutDef *r) override { return ::ZELDGETLAYOUTDEF(n, r); }
    // The put side opens with the header alone; the file name is given only at ZELDEndPut.
    int16_t ZELDBeginPut(const FmdHeader *h) override { return ::ZELDBEGINPUT(h); }
    int16_t ZELDEndPut(char *fileName, int16_t type) override { return ::ZELDENDPUT(fileName, type); }
    int16_t ZELDPutFieldDef(int16_t i, const FmdFieldDef *r) override { return ::ZELDPUTFIELDDEF(i, r); }
    int16_t ZELDPutFieldInitialValue(int16_t i, const FmdFieldInitialValue *r) override {
        return ::ZELDPUTFIELDINITIALVALUE(i, r);
    }
    int16_t ZELDPutNodeDef(int16_t i, const FmdNodeDef *r) override { return ::ZELDPUTNODEDEF(i, r); }
    int16_t ZELDPutControlDef(int16_t i, const FmdControlDef *r) override { return ::ZELDPUTCONTROLDEF(i, r); }
    int16_t ZELDPutProgramDef(int16_t i, const FmdProgramDef *r) override { return ::ZELDPUTPROGRAMDEF(i, r); }
    int16_t ZELDPutPersonDef(int16_t i, const FmdPersonDef *r) override { return ::ZELDPUTPERSONDEF(i, r); }
    int16_t ZELDPutAutoAction(int16_t i, const FmdAutoAction *r) override { return ::ZELDPUTAUTOACTION(i, r); }
    int16_t ZELDPutTenkiNode(int16_t i, const FmdTenkiNode *r) override { return ::ZELDPUTTENKINODE(i, r); }
    int16_t ZELDPutTenkiFLD(int16_t i, const FmdTenkiFld *r) override { return ::ZELDPUTTENKIFLD(i, r); }
    int16_t ZELDPutMandatoryField(int16_t i, const FmdFieldRef *r) override { return ::ZELDPUTMANDATORYFIELD(i, r); }
    int16_t ZELDPutOptionalField(int16_t i, const FmdFieldRef *r) override { return ::ZELDPUTOPTIONALFIELD(i, r); }
    int16_t ZELDPutConditionDef(int16_t i, const FmdConditionDef *r) override { return ::ZELDPUTCONDITIONDEF(i, r); }
    int16_t ZELDPutLayoutDef(int16_t i, const FmdLayoutDef *r) override { return ::ZELDPUTLAYOUTDEF(i, r); }
    // The arrays come without lengths. Their counts travel in the header, as sNumNode and
    // sNumControl, and must not exceed what nodes and routes hold.
    int16_t ZELDCalcPath(FmdHeader *h, FmdNodeDef *nodes, FmdControlDef *routes) override {
        return ::ZELDCALCPATH(h, nodes, routes);
    }
};

}  // namespace

// An input that reads successfully is saved under a second name, the model is cleared and the
// saved file is read back. The outcomes of the save and of the second read are not compared;
// problems show as a crash or a sanitizer report.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    static const std::string &dir = ScratchDir("fuzz_designer_read");
    const std::string in = dir + "/in.fmd", out = dir + "/out.fmd";
    // Mode wb truncates, so a 10-byte input after a 500-byte one leaves exactly 10 bytes. An empty
    // input still creates the file, and closing it flushes the buffered bytes before the read
    // below.
    if (FILE *f = std::fopen(in.c_str(), "wb")) {
        if (size) std::fwrite(data, 1, size, f);
        std::fclose(f);
    }
    // Built anew for each input so that no model carries over. The order matters: errors and file
    // are built from the objects above them and, being declared later, are destroyed first.
    DirectZeld zeld;
    testing::ScriptedMessageBoxes boxes;
    testing::RecordingCanvas canvas;
    ErrorReport errors(zeld, boxes);
    Definition def;
    DefinitionFile file(def, zeld, canvas, errors, boxes);
    // Replaces the hook with one that returns, so a path that calls terminate carries on in its
    // caller instead of ending the fuzzing process.
    file.terminate = [](int) {};
    if (file.ReadDefinitionFile(in) == ReadOutcome::Read) {
        // Points the save at out.fmd and marks the model as changed by hand, since nothing has
        // edited it after the read.
        def.CurrentFN = out;
        def.NeedToSave = True;
        file.WriteDefinitionFile();
        // Empties the model so that the second read starts without the records of the first.
        def.ClearDefinition();
        file.ReadDefinitionFile(out);
    }
    return 0;
}
