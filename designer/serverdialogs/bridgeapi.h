// The designer's declarations of the bridge and generator exports.  BridgeApi
// is what the server dialogs call; BoundBridge binds libzelbridg.so through
// LibraryBinder at the first call of each function, BoundFormGen likewise
// libzelgen.so.
#ifndef ZELDESK_SERVERDIALOGS_BRIDGEAPI_H
#define ZELDESK_SERVERDIALOGS_BRIDGEAPI_H

#include <cstdint>
#include <functional>

#include "binder.h"
#include "errorreport.h"
#include "fmdrec.h"
#include "zelbridg.h"
#include "zelgen.h"
#include "zelserv.h"  // ZELSETMESSAGESINK, which the bridge brings

namespace zeldesk {

// declared name, export name, parameters, arguments.
#define ZELDESK_BRIDGE_CALLS(X)                                                                                        \
    X(ZELIVBLedraInit, ZELIVBLEDRAINIT, (), ())                                                                        \
    X(ZELIVBLedraTerm, ZELIVBLEDRATERM, (), ())                                                                        \
    X(ZELIVBCheckServerName, ZELIVBCHECKSERVERNAME, (char *name), (name))                                              \
    X(ZELIVBSetServerName, ZELIVBSETSERVERNAME, (const char *name), (name))                                            \
    X(ZELIVBGetServerID, ZELIVBGETSERVERID, (char *serverId), (serverId))                                              \
    X(ZELIVBGetNewFormID, ZELIVBGETNEWFORMID, (char *formId), (formId))                                                \
    X(ZELIVBGetNewLayoutID, ZELIVBGETNEWLAYOUTID, (char *layoutId), (layoutId))                                        \
    X(ZELIVBRegistFormdef, ZELIVBREGISTFORMDEF, (ZELIVBFORMDEF * def, char *path), (def, path))                        \
    X(ZELIVBRegistLayout, ZELIVBREGISTLAYOUT, (ZELLAYOUTREC * layout), (layout))                                       \
    X(ZELIVBExtractLayout, ZELIVBEXTRACTLAYOUT, (char *formId, char *layoutId, char *path), (formId, layoutId, path))  \
    X(ZELIVBGetFormdef, ZELIVBGETFORMDEF, (int32_t noteId, ZELIVBFORMDEF * def, char *path), (noteId, def, path))      \
    X(ZELIVBGetFormdefByID, ZELIVBGETFORMDEFBYID, (char *formId, ZELIVBFORMDEF *def, char *path), (formId, def, path)) \
    X(ZELIVBCopyLayout, ZELIVBCOPYLAYOUT, (char *srcForm, char *srcLayout, char *dstForm, char *dstLayout),            \
      (srcForm, srcLayout, dstForm, dstLayout))                                                                        \
    X(ZELIVBDeleteFormdef, ZELIVBDELETEFORMDEF, (char *formId), (formId))                                              \
    X(ZELIVBDeleteLayout, ZELIVBDELETELAYOUT, (char *formId, char *layoutId), (formId, layoutId))                      \
    X(ZELIVBStartFormdef, ZELIVBSTARTFORMDEF, (ZELIVBFORMDEF * def, char *path), (def, path))                          \
    X(ZELIVBKeepLayout, ZELIVBKEEPLAYOUT, (char *formId, char *layoutId), (formId, layoutId))                          \
    X(ZELIVBRestoreLayout, ZELIVBRESTORELAYOUT, (char *formId, char *layoutId), (formId, layoutId))                    \
    X(ZELIVBStartPutBlankform, ZELIVBSTARTPUTBLANKFORM, (int32_t * handle, ZELIVBBLANKFORM * form, char *path),        \
      (handle, form, path))                                                                                            \
    X(ZELIVBSetUserItem, ZELIVBSETUSERITEM, (int32_t handle, char *name, const char *value, int16_t type),             \
      (handle, name, value, type))                                                                                     \
    X(ZELIVBEndPutBlankform, ZELIVBENDPUTBLANKFORM, (int32_t handle), (handle))                                        \
    X(ZELIVBSetLedraForm, ZELIVBSETLEDRAFORM, (int32_t handle, char *formName), (handle, formName))                    \
    X(ZELIVBStartFDView, ZELIVBSTARTFDVIEW, (int32_t * handle, int16_t * count, char *header),                         \
      (handle, count, header))                                                                                         \
    X(ZELIVBListFDView, ZELIVBLISTFDVIEW, (int16_t index, int32_t * noteId, char *row), (index, noteId, row))          \
    X(ZELIVBEndFDView, ZELIVBENDFDVIEW, (int32_t handle), (handle))                                                    \
    X(ZELIVBStartListIdTitle, ZELIVBSTARTLISTIDTITLE, (int32_t * handle, int16_t * count), (handle, count))            \
    X(ZELIVBListIdTitle, ZELIVBLISTIDTITLE, (int16_t index, char *id, char *title), (index, id, title))                \
    X(ZELIVBEndListIdTitle, ZELIVBENDLISTIDTITLE, (int32_t handle), (handle))                                          \
    X(ZELIVBBeginGetServerList, ZELIVBBEGINGETSERVERLIST, (int16_t * count), (count))                                  \
    X(ZELIVBGetServerList, ZELIVBGETSERVERLIST, (int16_t index, char *name), (index, name))                            \
    X(ZELIVBEndGetServerList, ZELIVBENDGETSERVERLIST, (), ())                                                          \
    X(ZELIVBBeginGetDBList, ZELIVBBEGINGETDBLIST, (const char *server, const char *dir, int16_t *count),               \
      (server, dir, count))                                                                                            \
    X(ZELIVBGetDBList, ZELIVBGETDBLIST, (int16_t index, ZELIVBDBINFO * info), (index, info))                           \
    X(ZELIVBEndGetDBList, ZELIVBENDGETDBLIST, (), ())

// Every call may throw BindError when the library or the function is missing.
class BridgeApi {
public:
    virtual ~BridgeApi() = default;
#define ZELDESK_BRIDGE_DECLARE(name, exp, params, args) virtual int16_t name params = 0;
    ZELDESK_BRIDGE_CALLS(ZELDESK_BRIDGE_DECLARE)
#undef ZELDESK_BRIDGE_DECLARE
    // Where the server library that the bridge brings shows its error boxes
    // (ZELSETMESSAGESINK); nullptr gives them back to its default.
    virtual void ZELSetMessageSink(ZELMESSAGESINK, void *) {}
};

inline constexpr const char *kBridgeFile = "libzelbridg.so";
inline constexpr const char *kFormGenFile = "libzelgen.so";

class BoundBridge final : public BridgeApi {
public:
    explicit BoundBridge(const char *fileName = kBridgeFile) : binder_(fileName) {}
    LibraryBinder &binder() { return binder_; }
#define ZELDESK_BRIDGE_BOUND(name, exp, params, args) int16_t name params override;
    ZELDESK_BRIDGE_CALLS(ZELDESK_BRIDGE_BOUND)
#undef ZELDESK_BRIDGE_BOUND
    // Found through the bridge, which loads the server library with it.
    void ZELSetMessageSink(ZELMESSAGESINK sink, void *context) override;

private:
    LibraryBinder binder_;
    void *slots_[40] = {};
    void *sink_ = nullptr;
};

// The status a guarded call returns when its function could not be bound
// (the binding failure has been shown already; the error report passes
// this status over in silence).
inline constexpr int16_t kUnboundStatus = kShownStatus;

// Passes every call on; a binding failure is handed to shown and the call
// returns kUnboundStatus.
class GuardedBridge final : public BridgeApi {
public:
    GuardedBridge(BridgeApi &inner, std::function<void(const BindError &)> shown)
        : inner_(inner), shown_(std::move(shown)) {}
#define ZELDESK_BRIDGE_GUARD(name, exp, params, args)   \
    int16_t name params override {                      \
        return guard([&] { return inner_.name args; }); \
    }
    ZELDESK_BRIDGE_CALLS(ZELDESK_BRIDGE_GUARD)
#undef ZELDESK_BRIDGE_GUARD
    void ZELSetMessageSink(ZELMESSAGESINK sink, void *context) override {
        guard([&] {
            inner_.ZELSetMessageSink(sink, context);
            return int16_t{0};
        });
    }

private:
    template <class F>
    int16_t guard(F f) {
        try {
            return f();
        } catch (const BindError &e) {
            if (shown_) shown_(e);
            return kUnboundStatus;
        }
    }
    BridgeApi &inner_;
    std::function<void(const BindError &)> shown_;
};

// The platform form generator.  May throw BindError.
class FormGenApi {
public:
    virtual ~FormGenApi() = default;
    virtual int16_t ZELCreateLedraForm(int16_t nFields, const FmdFieldDef *fields, const char *server,
                                       const char *formName, int16_t overwrite) = 0;
    // Takes back a form that a failed registration created.  A generator
    // that never creates a form has none to delete.
    virtual int16_t ZELDeleteLedraForm(const char *, const char *) { return ZELG_ENOFORM; }
};

class BoundFormGen final : public FormGenApi {
public:
    explicit BoundFormGen(const char *fileName = kFormGenFile) : binder_(fileName) {}
    int16_t ZELCreateLedraForm(int16_t nFields, const FmdFieldDef *fields, const char *server, const char *formName,
                               int16_t overwrite) override;
    int16_t ZELDeleteLedraForm(const char *server, const char *formName) override;

private:
    LibraryBinder binder_;
    void *create_ = nullptr;
    void *delete_ = nullptr;
};

}  // namespace zeldesk

#endif
