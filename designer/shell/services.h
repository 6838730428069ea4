// Designer services: every message box, common dialog and help request goes
// through one of these, so that a test can answer it and see what was asked.
// Texts are Shift-JIS bytes; the Qt implementations decode them for display.
#ifndef ZELDESK_SERVICES_H
#define ZELDESK_SERVICES_H

#include <cstdint>
#include <optional>
#include <string>

namespace zeldesk {

enum class MsgIcon { None, Stop, Question, Exclamation, Information };
enum class MsgButtons { Ok, OkCancel, YesNo, YesNoCancel };
enum class MsgAnswer { Ok, Cancel, Yes, No };

class MessageBoxService {
public:
    virtual ~MessageBoxService() = default;
    virtual MsgAnswer messageBox(const std::string &caption, const std::string &text, MsgButtons buttons,
                                 MsgIcon icon) = 0;
};

struct FileDialogRequest {
    enum Mode { Open, Save } mode = Open;
    std::string title;
    // "Form Definition (*.FMD)|*.FMD|All Files (*.*)|*.*||": description and
    // pattern pairs separated by "|".
    std::string filter;
    std::string fileName;  // preset
    bool hideReadOnly = true;
    bool fileMustExist = false;
    bool pathMustExist = false;
    bool overwritePrompt = false;
};

class FileDialogService {
public:
    virtual ~FileDialogService() = default;
    // The chosen path, or nothing when the user cancelled.
    virtual std::optional<std::string> chooseFile(const FileDialogRequest &request) = 0;
};

class ColourDialogService {
public:
    virtual ~ColourDialogService() = default;
    // Colours are 0x00BBGGRR.  Nothing when cancelled.
    virtual std::optional<uint32_t> chooseColour(uint32_t initial) = 0;
};

struct FontChoice {
    std::string name;
    double size = 9.0;
    bool bold = false;
    bool italic = false;
    bool operator==(const FontChoice &) const = default;
};

class FontDialogService {
public:
    virtual ~FontDialogService() = default;
    virtual std::optional<FontChoice> chooseFont(const FontChoice &initial) = 0;
};

struct HelpRequest {
    enum Command { Context, Contents, KeywordSearch } command = Contents;
    std::string helpFile = "ZELDESK.hlp";
    int32_t context = 0;  // help context number for Context
    std::string keyword;  // for KeywordSearch (empty: no keyword)
};

class HelpService {
public:
    virtual ~HelpService() = default;
    virtual void showHelp(const HelpRequest &request) = 0;
};

// The set of services one designer uses.
struct DesignerServices {
    MessageBoxService *messages = nullptr;
    FileDialogService *files = nullptr;
    ColourDialogService *colours = nullptr;
    FontDialogService *fonts = nullptr;
    HelpService *help = nullptr;
};

}  // namespace zeldesk

#endif
