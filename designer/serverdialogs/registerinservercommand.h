#ifndef ZELDESK_SERVERDIALOGS_REGISTERINSERVERCOMMAND_H
#define ZELDESK_SERVERDIALOGS_REGISTERINSERVERCOMMAND_H

#include "registform.h"
#include "registration.h"

namespace zeldesk {

// The Register in Server command once the shell's checks passed: the
// definition checks, the session, the server ID, the dialog and the
// success message.  DialogRC is 1 when the definition was registered.
void RegisterInServerCommand(Registration &registration, RegistForm &dialog);

}  // namespace zeldesk

#endif
