/*
 * Fills in a help request and passes it to the help service once the help file is found on disk.
 */
#include "helpcommands.h"

#include <sys/stat.h>

namespace zeldesk {

std::string HelpCommands::notInstalledText() {
    return std::string("Help is not installed: ") + kHelpFile + " was not found beside the program.";
}

void HelpCommands::show(HelpRequest r) {
    r.helpFile = helpFilePath();
    struct stat st {};
    // A directory of that name counts as not installed, because only a regular file passes.
    if (::stat(r.helpFile.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) {
        services_.messages->messageBox(caption_, notInstalledText(), MsgButtons::Ok, MsgIcon::Information);
        return;
    }
    services_.help->showHelp(r);
}

void HelpCommands::contextHelp(int32_t context) {
    HelpRequest r;
    // Context 0 asks for the contents page.
    r.command = context == 0 ? HelpRequest::Contents : HelpRequest::Context;
    r.context = context;
    show(r);
}

void HelpCommands::search() {
    HelpRequest r;
    r.command = HelpRequest::KeywordSearch;
    show(r);
}

}  // namespace zeldesk
