#include "zeldapi.h"

namespace zeldesk {

int16_t BoundZeldLib::ZELDSetGlobalVariable(const char *name, const char *value) {
    return call<int16_t, const char *, const char *>(slots_[0], "ZELDSetGlobalVariable", name, value);
}

int16_t BoundZeldLib::ZELDGetGlobalVariable(const char *name, char *buffer256) {
    return call<int16_t, const char *, char *>(slots_[1], "ZELDGetGlobalVariable", name, buffer256);
}

char *BoundZeldLib::ZELDTrim(char *text, int16_t width) {
    return call<char *, char *, int16_t>(slots_[2], "ZELDTrim", text, width);
}

char *BoundZeldLib::ZELDPad(char *text, int16_t width) {
    return call<char *, char *, int16_t>(slots_[3], "ZELDPad", text, width);
}

int16_t BoundZeldLib::ZELDBeginGet(char *fileName) {
    return call<int16_t, char *>(slots_[4], "ZELDBeginGet", fileName);
}

int16_t BoundZeldLib::ZELDEndGet() {
    return call<int16_t>(slots_[5], "ZELDEndGet");
}

int16_t BoundZeldLib::ZELDGetHeader(FmdHeader *h) {
    return call<int16_t, FmdHeader *>(slots_[6], "ZELDGetHeader", h);
}

int16_t BoundZeldLib::ZELDGetFieldDef(int16_t n, FmdFieldDef *r) {
    return call<int16_t, int16_t, FmdFieldDef *>(slots_[7], "ZELDGetFieldDef", n, r);
}

int16_t BoundZeldLib::ZELDGetFieldInitialValue(const char *fieldId, int16_t i, FmdFieldInitialValue *r) {
    return call<int16_t, const char *, int16_t, FmdFieldInitialValue *>(slots_[8], "ZELDGetFieldInitialValue", fieldId, i, r);
}

int16_t BoundZeldLib::ZELDGetNodeDef(int16_t n, FmdNodeDef *r) {
    return call<int16_t, int16_t, FmdNodeDef *>(slots_[9], "ZELDGetNodeDef", n, r);
}

int16_t BoundZeldLib::ZELDGetControlDef(int16_t n, FmdControlDef *r) {
    return call<int16_t, int16_t, FmdControlDef *>(slots_[10], "ZELDGetControlDef", n, r);
}

int16_t BoundZeldLib::ZELDGetProgramDef(int16_t n, FmdProgramDef *r) {
    return call<int16_t, int16_t, FmdProgramDef *>(slots_[11], "ZELDGetProgramDef", n, r);
}

int16_t BoundZeldLib::ZELDGetPersonDef(int16_t n, FmdPersonDef *r) {
    return call<int16_t, int16_t, FmdPersonDef *>(slots_[12], "ZELDGetPersonDef", n, r);
}

int16_t BoundZeldLib::ZELDGetAutoAction(int16_t n, FmdAutoAction *r) {
    return call<int16_t, int16_t, FmdAutoAction *>(slots_[13], "ZELDGetAutoAction", n, r);
}

int16_t BoundZeldLib::ZELDGetTenkiNode(int16_t n, FmdTenkiNode *r) {
    return call<int16_t, int16_t, FmdTenkiNode *>(slots_[14], "ZELDGetTenkiNode", n, r);
}

int16_t BoundZeldLib::ZELDGetTenkiFLD(int16_t n, FmdTenkiFld *r) {
    return call<int16_t, int16_t, FmdTenkiFld *>(slots_[15], "ZELDGetTenkiFLD", n, r);
}

int16_t BoundZeldLib::ZELDGetMandatoryField(const char *route, int16_t routeId, int16_t i, FmdFieldRef *r) {
    return call<int16_t, const char *, int16_t, int16_t, FmdFieldRef *>(slots_[16], "ZELDGetMandatoryField", route, routeId, i, r);
}

int16_t BoundZeldLib::ZELDGetOptionalField(const char *route, int16_t routeId, int16_t i, FmdFieldRef *r) {
    return call<int16_t, const char *, int16_t, int16_t, FmdFieldRef *>(slots_[17], "ZELDGetOptionalField", route, routeId, i, r);
}

int16_t BoundZeldLib::ZELDGetConditionDef(int16_t n, FmdConditionDef *r) {
    return call<int16_t, int16_t, FmdConditionDef *>(slots_[18], "ZELDGetConditionDef", n, r);
}

int16_t BoundZeldLib::ZELDGetLayoutDef(int16_t n, FmdLayoutDef *r) {
    return call<int16_t, int16_t, FmdLayoutDef *>(slots_[19], "ZELDGetLayoutDef", n, r);
}

int16_t BoundZeldLib::ZELDBeginPut(const FmdHeader *h) {
    return call<int16_t, const FmdHeader *>(slots_[20], "ZELDBeginPut", h);
}

int16_t BoundZeldLib::ZELDEndPut(char *fileName, int16_t type) {
    return call<int16_t, char *, int16_t>(slots_[21], "ZELDEndPut", fileName, type);
}

int16_t BoundZeldLib::ZELDPutFieldDef(int16_t i, const FmdFieldDef *r) {
    return call<int16_t, int16_t, const FmdFieldDef *>(slots_[22], "ZELDPutFieldDef", i, r);
}

int16_t BoundZeldLib::ZELDPutFieldInitialValue(int16_t i, const FmdFieldInitialValue *r) {
    return call<int16_t, int16_t, const FmdFieldInitialValue *>(slots_[23], "ZELDPutFieldInitialValue", i, r);
}

int16_t BoundZeldLib::ZELDPutNodeDef(int16_t i, const FmdNodeDef *r) {
    return call<int16_t, int16_t, const FmdNodeDef *>(slots_[24], "ZELDPutNodeDef", i, r);
}

int16_t BoundZeldLib::ZELDPutControlDef(int16_t i, const FmdControlDef *r) {
    return call<int16_t, int16_t, const FmdControlDef *>(slots_[25], "ZELDPutControlDef", i, r);
}

int16_t BoundZeldLib::ZELDPutProgramDef(int16_t i, const FmdProgramDef *r) {
    return call<int16_t, int16_t, const FmdProgramDef *>(slots_[26], "ZELDPutProgramDef", i, r);
}

int16_t BoundZeldLib::ZELDPutPersonDef(int16_t i, const FmdPersonDef *r) {
    return call<int16_t, int16_t, const FmdPersonDef *>(slots_[27], "ZELDPutPersonDef", i, r);
}

int16_t BoundZeldLib::ZELDPutAutoAction(int16_t i, const FmdAutoAction *r) {
    return call<int16_t, int16_t, const FmdAutoAction *>(slots_[28], "ZELDPutAutoAction", i, r);
}

int16_t BoundZeldLib::ZELDPutTenkiNode(int16_t i, const FmdTenkiNode *r) {
    return call<int16_t, int16_t, const FmdTenkiNode *>(slots_[29], "ZELDPutTenkiNode", i, r);
}

int16_t BoundZeldLib::ZELDPutTenkiFLD(int16_t i, const FmdTenkiFld *r) {
    return call<int16_t, int16_t, const FmdTenkiFld *>(slots_[30], "ZELDPutTenkiFLD", i, r);
}

int16_t BoundZeldLib::ZELDPutMandatoryField(int16_t i, const FmdFieldRef *r) {
    return call<int16_t, int16_t, const FmdFieldRef *>(slots_[31], "ZELDPutMandatoryField", i, r);
}

int16_t BoundZeldLib::ZELDPutOptionalField(int16_t i, const FmdFieldRef *r) {
    return call<int16_t, int16_t, const FmdFieldRef *>(slots_[32], "ZELDPutOptionalField", i, r);
}

int16_t BoundZeldLib::ZELDPutConditionDef(int16_t i, const FmdConditionDef *r) {
    return call<int16_t, int16_t, const FmdConditionDef *>(slots_[33], "ZELDPutConditionDef", i, r);
}

int16_t BoundZeldLib::ZELDPutLayoutDef(int16_t i, const FmdLayoutDef *r) {
    return call<int16_t, int16_t, const FmdLayoutDef *>(slots_[34], "ZELDPutLayoutDef", i, r);
}

int16_t BoundZeldLib::ZELDCalcPath(FmdHeader *h, FmdNodeDef *nodes, FmdControlDef *routes) {
    return call<int16_t, FmdHeader *, FmdNodeDef *, FmdControlDef *>(slots_[35], "ZELDCalcPath", h, nodes, routes);
}

}  // namespace zeldesk
