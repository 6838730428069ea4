// The designer's declarations of the form-definition library's functions.
// ZeldApi is the interface the designer calls; BoundZeldLib binds the real
// library through LibraryBinder at the first call of each function.
#ifndef ZELDESK_ZELDAPI_H
#define ZELDESK_ZELDAPI_H

#include <cstdint>

#include "binder.h"
#include "fmdrec.h"

namespace zeldesk {

class ZeldApi {
public:
    virtual ~ZeldApi() = default;
    virtual int16_t ZELDSetGlobalVariable(const char *name, const char *value) = 0;
    virtual int16_t ZELDGetGlobalVariable(const char *name, char *buffer256) = 0;
    virtual char *ZELDTrim(char *text, int16_t width) = 0;
    virtual char *ZELDPad(char *text, int16_t width) = 0;

    virtual int16_t ZELDBeginGet(char *fileName) = 0;
    virtual int16_t ZELDEndGet() = 0;
    virtual int16_t ZELDGetHeader(FmdHeader *h) = 0;
    virtual int16_t ZELDGetFieldDef(int16_t n, FmdFieldDef *r) = 0;
    virtual int16_t ZELDGetFieldInitialValue(const char *fieldId, int16_t i, FmdFieldInitialValue *r) = 0;
    virtual int16_t ZELDGetNodeDef(int16_t n, FmdNodeDef *r) = 0;
    virtual int16_t ZELDGetControlDef(int16_t n, FmdControlDef *r) = 0;
    virtual int16_t ZELDGetProgramDef(int16_t n, FmdProgramDef *r) = 0;
    virtual int16_t ZELDGetPersonDef(int16_t n, FmdPersonDef *r) = 0;
    virtual int16_t ZELDGetAutoAction(int16_t n, FmdAutoAction *r) = 0;
    virtual int16_t ZELDGetTenkiNode(int16_t n, FmdTenkiNode *r) = 0;
    virtual int16_t ZELDGetTenkiFLD(int16_t n, FmdTenkiFld *r) = 0;
    virtual int16_t ZELDGetMandatoryField(const char *route, int16_t routeId, int16_t i, FmdFieldRef *r) = 0;
    virtual int16_t ZELDGetOptionalField(const char *route, int16_t routeId, int16_t i, FmdFieldRef *r) = 0;
    virtual int16_t ZELDGetConditionDef(int16_t n, FmdConditionDef *r) = 0;
    virtual int16_t ZELDGetLayoutDef(int16_t n, FmdLayoutDef *r) = 0;

    virtual int16_t ZELDBeginPut(const FmdHeader *h) = 0;
    virtual int16_t ZELDEndPut(char *fileName, int16_t type) = 0;
    virtual int16_t ZELDPutFieldDef(int16_t i, const FmdFieldDef *r) = 0;
    virtual int16_t ZELDPutFieldInitialValue(int16_t i, const FmdFieldInitialValue *r) = 0;
    virtual int16_t ZELDPutNodeDef(int16_t i, const FmdNodeDef *r) = 0;
    virtual int16_t ZELDPutControlDef(int16_t i, const FmdControlDef *r) = 0;
    virtual int16_t ZELDPutProgramDef(int16_t i, const FmdProgramDef *r) = 0;
    virtual int16_t ZELDPutPersonDef(int16_t i, const FmdPersonDef *r) = 0;
    virtual int16_t ZELDPutAutoAction(int16_t i, const FmdAutoAction *r) = 0;
    virtual int16_t ZELDPutTenkiNode(int16_t i, const FmdTenkiNode *r) = 0;
    virtual int16_t ZELDPutTenkiFLD(int16_t i, const FmdTenkiFld *r) = 0;
    virtual int16_t ZELDPutMandatoryField(int16_t i, const FmdFieldRef *r) = 0;
    virtual int16_t ZELDPutOptionalField(int16_t i, const FmdFieldRef *r) = 0;
    virtual int16_t ZELDPutConditionDef(int16_t i, const FmdConditionDef *r) = 0;
    virtual int16_t ZELDPutLayoutDef(int16_t i, const FmdLayoutDef *r) = 0;

    virtual int16_t ZELDCalcPath(FmdHeader *h, FmdNodeDef *nodes, FmdControlDef *routes) = 0;
};

// The library file of the form-definition library.
inline constexpr const char *kZeldlibFile = "libzeldlib.so";

// Any call may throw BindError when the library or the function is missing.
class BoundZeldLib final : public ZeldApi {
public:
    explicit BoundZeldLib(const char *fileName = kZeldlibFile) : binder_(fileName) {}
    LibraryBinder &binder() { return binder_; }

    int16_t ZELDSetGlobalVariable(const char *name, const char *value) override;
    int16_t ZELDGetGlobalVariable(const char *name, char *buffer256) override;
    char *ZELDTrim(char *text, int16_t width) override;
    char *ZELDPad(char *text, int16_t width) override;
    int16_t ZELDBeginGet(char *fileName) override;
    int16_t ZELDEndGet() override;
    int16_t ZELDGetHeader(FmdHeader *h) override;
    int16_t ZELDGetFieldDef(int16_t n, FmdFieldDef *r) override;
    int16_t ZELDGetFieldInitialValue(const char *fieldId, int16_t i, FmdFieldInitialValue *r) override;
    int16_t ZELDGetNodeDef(int16_t n, FmdNodeDef *r) override;
    int16_t ZELDGetControlDef(int16_t n, FmdControlDef *r) override;
    int16_t ZELDGetProgramDef(int16_t n, FmdProgramDef *r) override;
    int16_t ZELDGetPersonDef(int16_t n, FmdPersonDef *r) override;
    int16_t ZELDGetAutoAction(int16_t n, FmdAutoAction *r) override;
    int16_t ZELDGetTenkiNode(int16_t n, FmdTenkiNode *r) override;
    int16_t ZELDGetTenkiFLD(int16_t n, FmdTenkiFld *r) override;
    int16_t ZELDGetMandatoryField(const char *route, int16_t routeId, int16_t i, FmdFieldRef *r) override;
    int16_t ZELDGetOptionalField(const char *route, int16_t routeId, int16_t i, FmdFieldRef *r) override;
    int16_t ZELDGetConditionDef(int16_t n, FmdConditionDef *r) override;
    int16_t ZELDGetLayoutDef(int16_t n, FmdLayoutDef *r) override;
    int16_t ZELDBeginPut(const FmdHeader *h) override;
    int16_t ZELDEndPut(char *fileName, int16_t type) override;
    int16_t ZELDPutFieldDef(int16_t i, const FmdFieldDef *r) override;
    int16_t ZELDPutFieldInitialValue(int16_t i, const FmdFieldInitialValue *r) override;
    int16_t ZELDPutNodeDef(int16_t i, const FmdNodeDef *r) override;
    int16_t ZELDPutControlDef(int16_t i, const FmdControlDef *r) override;
    int16_t ZELDPutProgramDef(int16_t i, const FmdProgramDef *r) override;
    int16_t ZELDPutPersonDef(int16_t i, const FmdPersonDef *r) override;
    int16_t ZELDPutAutoAction(int16_t i, const FmdAutoAction *r) override;
    int16_t ZELDPutTenkiNode(int16_t i, const FmdTenkiNode *r) override;
    int16_t ZELDPutTenkiFLD(int16_t i, const FmdTenkiFld *r) override;
    int16_t ZELDPutMandatoryField(int16_t i, const FmdFieldRef *r) override;
    int16_t ZELDPutOptionalField(int16_t i, const FmdFieldRef *r) override;
    int16_t ZELDPutConditionDef(int16_t i, const FmdConditionDef *r) override;
    int16_t ZELDPutLayoutDef(int16_t i, const FmdLayoutDef *r) override;
    int16_t ZELDCalcPath(FmdHeader *h, FmdNodeDef *nodes, FmdControlDef *routes) override;

private:
    template <class R, class... P, class... A>
    R call(void *&slot, const char *name, A... args) {
        if (!slot) slot = binder_.resolve(name);
        return reinterpret_cast<R (*)(P...)>(slot)(args...);
    }

    LibraryBinder binder_;
    void *slots_[36] = {};
};

}  // namespace zeldesk

#endif
