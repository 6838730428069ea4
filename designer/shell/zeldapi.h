// The designer's declarations of the form-definition library's functions.
// ZeldApi is the interface the designer calls; BoundZeldLib binds the real
// library through LibraryBinder at the first call of each function.
#ifndef ZELDESK_ZELDAPI_H
#define ZELDESK_ZELDAPI_H

#include <cstdint>

#include "binder.h"
#include "fmdrec.h"
#include "zeldlib.h"

namespace zeldesk {

// The library's return type of export f.
template <class F>
struct ZeldResult;
// Matches a plain function pointer and picks out R. The primary template has no body, so an export
// of another shape, a variadic function for instance, stops the build instead of getting a wrong
// type.
template <class R, class... P>
struct ZeldResult<R (*)(P...)> {
    using type = R;
};
// Used with decltype(&::exp), so a method returns exactly what zeldlib.h declares for its export.
// The parameter lists in the table below are typed by hand; the compiler checks them where the
// bodies in zeldapi.cpp pass the arguments on through the export's own pointer type.
template <class F>
using ZeldResultT = typename ZeldResult<F>::type;

// declared name, export name, parameters, arguments.
#define ZELDESK_ZELD_CALLS(X)                                                                                        \
    X(ZELDSetGlobalVariable, ZELDSETGLOBALVARIABLE, (const char *name, const char *value), (name, value))            \
    X(ZELDGetGlobalVariable, ZELDGETGLOBALVARIABLE, (const char *name, char *buffer256), (name, buffer256))          \
    X(ZELDTrim, ZELDTRIM, (char *text, int16_t width), (text, width))                                                \
    X(ZELDPad, ZELDPAD, (char *text, int16_t width), (text, width))                                                  \
    X(ZELDBeginGet, ZELDBEGINGET, (char *fileName), (fileName))                                                      \
    X(ZELDEndGet, ZELDENDGET, (), ())                                                                                \
    X(ZELDGetHeader, ZELDGETHEADER, (FmdHeader * h), (h))                                                            \
    X(ZELDGetFieldDef, ZELDGETFIELDDEF, (int16_t n, FmdFieldDef * r), (n, r))                                        \
    X(ZELDGetFieldInitialValue, ZELDGETFIELDINITIALVALUE, (const char *fieldId, int16_t i, FmdFieldInitialValue *r), \
      (fieldId, i, r))                                                                                               \
    X(ZELDGetNodeDef, ZELDGETNODEDEF, (int16_t n, FmdNodeDef * r), (n, r))                                           \
    X(ZELDGetControlDef, ZELDGETCONTROLDEF, (int16_t n, FmdControlDef * r), (n, r))                                  \
    X(ZELDGetProgramDef, ZELDGETPROGRAMDEF, (int16_t n, FmdProgramDef * r), (n, r))                                  \
    X(ZELDGetPersonDef, ZELDGETPERSONDEF, (int16_t n, FmdPersonDef * r), (n, r))                                     \
    X(ZELDGetAutoAction, ZELDGETAUTOACTION, (int16_t n, FmdAutoAction * r), (n, r))                                  \
    X(ZELDGetTenkiNode, ZELDGETTENKINODE, (int16_t n, FmdTenkiNode * r), (n, r))                                     \
    X(ZELDGetTenkiFLD, ZELDGETTENKIFLD, (int16_t n, FmdTenkiFld * r), (n, r))                                        \
    X(ZELDGetMandatoryField, ZELDGETMANDATORYFIELD, (const char *route, int16_t routeId, int16_t i, FmdFieldRef *r), \
      (route, routeId, i, r))                                                                                        \
    X(ZELDGetOptionalField, ZELDGETOPTIONALFIELD, (const char *route, int16_t routeId, int16_t i, FmdFieldRef *r),   \
      (route, routeId, i, r))                                                                                        \
    X(ZELDGetConditionDef, ZELDGETCONDITIONDEF, (int16_t n, FmdConditionDef * r), (n, r))                            \
    X(ZELDGetLayoutDef, ZELDGETLAYOUTDEF, (int16_t n, FmdLayoutDef * r), (n, r))                                     \
    X(ZELDBeginPut, ZELDBEGINPUT, (const FmdHeader *h), (h))                                                         \
    X(ZELDEndPut, ZELDENDPUT, (char *fileName, int16_t type), (fileName, type))                                      \
    X(ZELDPutFieldDef, ZELDPUTFIELDDEF, (int16_t i, const FmdFieldDef *r), (i, r))                                   \
    X(ZELDPutFieldInitialValue, ZELDPUTFIELDINITIALVALUE, (int16_t i, const FmdFieldInitialValue *r), (i, r))        \
    X(ZELDPutNodeDef, ZELDPUTNODEDEF, (int16_t i, const FmdNodeDef *r), (i, r))                                      \
    X(ZELDPutControlDef, ZELDPUTCONTROLDEF, (int16_t i, const FmdControlDef *r), (i, r))                             \
    X(ZELDPutProgramDef, ZELDPUTPROGRAMDEF, (int16_t i, const FmdProgramDef *r), (i, r))                             \
    X(ZELDPutPersonDef, ZELDPUTPERSONDEF, (int16_t i, const FmdPersonDef *r), (i, r))                                \
    X(ZELDPutAutoAction, ZELDPUTAUTOACTION, (int16_t i, const FmdAutoAction *r), (i, r))                             \
    X(ZELDPutTenkiNode, ZELDPUTTENKINODE, (int16_t i, const FmdTenkiNode *r), (i, r))                                \
    X(ZELDPutTenkiFLD, ZELDPUTTENKIFLD, (int16_t i, const FmdTenkiFld *r), (i, r))                                   \
    X(ZELDPutMandatoryField, ZELDPUTMANDATORYFIELD, (int16_t i, const FmdFieldRef *r), (i, r))                       \
    X(ZELDPutOptionalField, ZELDPUTOPTIONALFIELD, (int16_t i, const FmdFieldRef *r), (i, r))                         \
    X(ZELDPutConditionDef, ZELDPUTCONDITIONDEF, (int16_t i, const FmdConditionDef *r), (i, r))                       \
    X(ZELDPutLayoutDef, ZELDPUTLAYOUTDEF, (int16_t i, const FmdLayoutDef *r), (i, r))                                \
    X(ZELDCalcPath, ZELDCALCPATH, (FmdHeader * h, FmdNodeDef * nodes, FmdControlDef * routes), (h, nodes, routes))

// Gets one pure virtual method per row of ZELDESK_ZELD_CALLS. A new row therefore adds a method
// here and in BoundZeldLib together, and another class that implements the interface stays
// abstract until it defines that method too.
class ZeldApi {
public:
    // Lets an implementation be deleted through a ZeldApi pointer with its own members, such as a
    // binder, destroyed as well.
    virtual ~ZeldApi() = default;
// The args column is unused in a declaration; only the bodies in zeldapi.cpp need it. The leading
// :: makes the export name resolve at global scope, outside zeldesk.
#define ZELDESK_ZELD_DECLARE(name, exp, params, args) virtual ZeldResultT<decltype(&::exp)> name params = 0;
    ZELDESK_ZELD_CALLS(ZELDESK_ZELD_DECLARE)
#undef ZELDESK_ZELD_DECLARE
};

// The library file of the form-definition library.
inline constexpr const char *kZeldlibFile = "libzeldlib.so";

// Any call may throw BindError when the library or the function is missing.
class BoundZeldLib final : public ZeldApi {
public:
    // Hands the file name to the binder and looks up no function. The slots start out null, so a
    // missing function shows up at its first call, not here.
    explicit BoundZeldLib(const char *fileName = kZeldlibFile) : binder_(fileName) {}
    // The same binder that the wrappers resolve through, valid as long as this object. An address
    // already held in slots_ is not looked up again, so a later change to the binder does not
    // reach functions that have been called before.
    LibraryBinder &binder() { return binder_; }

// The same rows and return types as the interface; override makes the build fail if the two
// expansions ever differ.
#define ZELDESK_ZELD_BOUND(name, exp, params, args) ZeldResultT<decltype(&::exp)> name params override;
    ZELDESK_ZELD_CALLS(ZELDESK_ZELD_BOUND)
#undef ZELDESK_ZELD_BOUND

private:
    LibraryBinder binder_;
    // One address per table row, in row order: ZELDSetGlobalVariable has slot 0 and ZELDCalcPath
    // slot 35. Null means not resolved yet, which is why the array must start zeroed. If resolve
    // throws, the assignment does not happen, the slot stays null and the next call tries again.
    // The size is the row count that the static_assert in zeldapi.cpp also states, so a new row
    // means changing both numbers.
    void *slots_[36] = {};
};

}  // namespace zeldesk

#endif
