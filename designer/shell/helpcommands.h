// Help: the help file "ZELDESK.hlp" beside the program, opened at a context,
// its contents or its keyword search.  Without the file the user is told
// that help is not installed.
#ifndef ZELDESK_HELPCOMMANDS_H
#define ZELDESK_HELPCOMMANDS_H

#include <cstdint>
#include <string>

#include "services.h"

namespace zeldesk {

class HelpCommands {
public:
    static constexpr const char *kHelpFile = "ZELDESK.hlp";

    // appDirectory ends with "/"; caption titles the message.
    HelpCommands(const DesignerServices &services, std::string appDirectory, std::string caption)
        : services_(services), appDir_(std::move(appDirectory)), caption_(std::move(caption)) {}

    std::string helpFilePath() const { return appDir_ + kHelpFile; }
    static std::string notInstalledText();

    // F1: the topic of context, or the contents for context 0.
    void contextHelp(int32_t context);
    void contents() { contextHelp(0); }
    // The keyword search, without a keyword.
    void search();

private:
    void show(HelpRequest r);
    DesignerServices services_;
    std::string appDir_, caption_;
};

}  // namespace zeldesk

#endif
