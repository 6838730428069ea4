// The exchange file of the program that loaded a control. For the control
// libraries, which link the host; zelexchange itself does not call it.
#ifndef ZELEXCHANGE_HOSTEXCHANGE_H
#define ZELEXCHANGE_HOSTEXCHANGE_H

#include <string>

#include "cchost.h"
#include "tokenfile.h"

namespace zelexchange {

// ExchangePathFor of the host program's file; false (out untouched) when that
// name gives no exchange path.
inline bool HostExchangePath(std::string *out) {
    char prog[4096];
    CcGetModuleFileName(GetHostInstance(), prog, sizeof prog);
    return ExchangePathFor(prog, out);
}

}  // namespace zelexchange

#endif
