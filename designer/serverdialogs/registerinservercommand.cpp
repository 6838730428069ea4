#include "registerinservercommand.h"

#include <cstring>

#include "fixedtext.h"

namespace zeldesk {

void RegisterInServerCommand(Registration &registration, RegistForm &dialog) {
    ServerContext &ctx = registration.context();
    ErrorReport::Command command(ctx.errors);
    Definition &d = ctx.def;
    d.DialogRC = 2;
    if (registration.CheckDefinitionForRegistration() != 0) return;
    d.SessionState = ctx.session.EnsureServerSession();
    if (d.SessionState != 1) return;
    char id[ZELB_SERVERID_WIDTH];
    std::memset(id, ' ', sizeof id);
    WaitCursor wait;
    int16_t st = ctx.bridge().ZELIVBGetServerID(id);
    wait.restore();
    if (st != 0) {
        if (st == kServerDownStatus || st == kShownStatus) ctx.report(RegistForm::kCaption, "ZELDGetServerID", st);
        else
            ctx.ask("ZELDESK", "ZEL6538 Server-specific character strings could not be acquired. RC=" + numberText(st),
                    MsgButtons::Ok, MsgIcon::Stop);
        d.DialogRC = 2;
        return;
    }
    std::memcpy(ctx.session.CurrentServerID, id, sizeof id);
    if (dialog.showModal() == 1)
        ctx.ask(RegistForm::kCaption, "ZEL6509 A form definition was registered in the server.", MsgButtons::Ok,
                MsgIcon::Information);
}

}  // namespace zeldesk
