/*
 * Implements the bound bridge and form generator as thin forwarders that look up each library
 * function at its first call and keep the pointer for later ones.
 */
#include "bridgeapi.h"

#include "zelgen.h"

namespace zeldesk {

namespace {
enum Slot {
#define ZELDESK_BRIDGE_SLOT(name, exp, params, args) slot_##name,
    ZELDESK_BRIDGE_CALLS(ZELDESK_BRIDGE_SLOT)
#undef ZELDESK_BRIDGE_SLOT
        slotCount
};
// slots_ in the header has 40 entries, so a longer call list must enlarge both numbers together.
static_assert(slotCount <= 40);
}  // namespace

// The function is looked up under name, while exp only supplies the type for the cast. If resolve
// throws, the slot stays null and the next call tries again.
#define ZELDESK_BRIDGE_DEFINE(name, exp, params, args)        \
    int16_t BoundBridge::name params {                        \
        void *&slot = slots_[slot_##name];                    \
        if (!slot) slot = binder_.resolve(#name);             \
        return reinterpret_cast<decltype(&::exp)>(slot) args; \
    }
ZELDESK_BRIDGE_CALLS(ZELDESK_BRIDGE_DEFINE)
#undef ZELDESK_BRIDGE_DEFINE

void BoundBridge::ZELSetMessageSink(ZELMESSAGESINK sink, void *context) {
    if (!sink_) sink_ = binder_.resolve("ZELSetMessageSink");
    reinterpret_cast<decltype(&::ZELSETMESSAGESINK)>(sink_)(sink, context);
}

int16_t BoundFormGen::ZELCreateLedraForm(int16_t nFields, const FmdFieldDef *fields, const char *server,
                                         const char *formName, int16_t overwrite) {
    if (!create_) create_ = binder_.resolve("ZELCreateLedraForm");
    return reinterpret_cast<decltype(&::ZELCREATELEDRAFORM)>(create_)(nFields, fields, server, formName, overwrite);
}

int16_t BoundFormGen::ZELDeleteLedraForm(const char *server, const char *formName) {
    if (!delete_) delete_ = binder_.resolve("ZELDeleteLedraForm");
    return reinterpret_cast<decltype(&::ZELDELETELEDRAFORM)>(delete_)(server, formName);
}

}  // namespace zeldesk
