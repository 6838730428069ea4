// The designer's one server session: the lazy start of the platform client,
// the form server's name (asked for in SetSvName, caption "Set Form Server
// Name", when none is set), and the server-side records kept between
// commands.
#ifndef ZELDESK_SERVERDIALOGS_DESIGNERSESSION_H
#define ZELDESK_SERVERDIALOGS_DESIGNERSESSION_H

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "bridgeapi.h"
#include "definition.h"
#include "layoutinfo.h"
#include "serversession.h"
#include "services.h"
#include "setsvname.h"

namespace zeldesk {

class DesignerSession final : public ServerSession, public LayoutServer {
public:
    // bridge: the bound bridge (or a double over it); mainWindow: the
    // window the name dialog centres over.
    DesignerSession(Definition &def, BridgeApi &bridge, MessageBoxService &messages, QWidget *mainWindow);
    ~DesignerSession() override;

    // 0 not started, 2 started without a form server, 1 ready; stored in
    // def.SessionState.  Any failure has been shown.
    int16_t EnsureServerSession() override;
    // For the shell's exit: ends the platform client when it was started.
    int16_t ZELIVBLedraTerm();

    // The bridge for every other call: a function that cannot be bound is
    // shown once and answers kUnboundStatus.
    BridgeApi &bridge() { return guarded_; }
    Definition &definition() { return def_; }
    MessageBoxService &messages() { return messages_; }
    SetSvName &nameDialog();

    // ServerSession.
    int16_t ZELIVBStartListIdTitle(int32_t *handle, int16_t *count) override;
    int16_t ZELIVBListIdTitle(int16_t index, char *id, char *title) override;
    int16_t ZELIVBEndListIdTitle(int32_t handle) override;
    int16_t ZELIVBEndFDView(int32_t handle) override;
    int16_t ZELIVBGetFormdefByID(char *formId, ZELIVBFORMDEF *record, char *path) override;
    // LayoutServer.
    int16_t ZELIVBExtractLayout(const std::string &formId, const std::string &layoutId,
                                const std::string &path) override;

    // The form server's name, trimmed (as read or as typed).
    std::string FormServerName;
    // The server ID for the number sample, blank-padded.
    char CurrentServerID[6];
    // The registration record: filled by a registration and by opening a
    // definition from the server, sent again by an update.
    ZELIVBFORMDEF FormDef;
    // The field records of the definition FormDef belongs to, as the
    // server holds them (an update regenerates the platform form when the
    // edited ones differ).
    std::vector<FmdFieldDef> FormFields;

private:
    // ZELSERV's error boxes, shown through the message service.
    static void showServerBox(const char *text, const char *caption, void *session);
    void installMessageSink();
    Definition &def_;
    BridgeApi &raw_;
    GuardedBridge guarded_;
    MessageBoxService &messages_;
    QWidget *mainWindow_;
    std::unique_ptr<SetSvName> nameDialog_;
    bool sinkInstalled_ = false;
};

// Blank-pads text into a record field of width w (cut at the width, never
// inside a double-byte character, one blank always left).
void setRecordField(char *field, std::size_t w, std::string_view text);
template <std::size_t N>
void setRecordField(char (&field)[N], std::string_view text) {
    setRecordField(field, N, text);
}

}  // namespace zeldesk

#endif
