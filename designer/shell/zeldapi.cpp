#include "zeldapi.h"

namespace zeldesk {

namespace {
enum Slot {
#define ZELDESK_ZELD_SLOT(name, exp, params, args) slot_##name,
    ZELDESK_ZELD_CALLS(ZELDESK_ZELD_SLOT)
#undef ZELDESK_ZELD_SLOT
        slotCount
};
static_assert(slotCount == 36);
}  // namespace

// Each function is resolved at its first call and called through the type
// that zeldlib.h gives its export.
#define ZELDESK_ZELD_DEFINE(name, exp, params, args)          \
    ZeldResultT<decltype(&::exp)> BoundZeldLib::name params { \
        void *&slot = slots_[slot_##name];                    \
        if (!slot) slot = binder_.resolve(#name);             \
        return reinterpret_cast<decltype(&::exp)>(slot) args; \
    }
ZELDESK_ZELD_CALLS(ZELDESK_ZELD_DEFINE)
#undef ZELDESK_ZELD_DEFINE

}  // namespace zeldesk
